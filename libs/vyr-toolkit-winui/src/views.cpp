// Native views of the built-in kinds: the factory, the property updater and
// destruction. Piece kinds go to their renderer; a kind nothing can draw
// becomes a visible placeholder.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vyr/core/pieces/registries.hpp"
#include "vyr/core/theme.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/platform/fonts.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/overload.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

#include <fstream>
#include <sstream>

namespace vyr::winui {

using vyr::core::NativeView;
using vyr::core::NativeViewKey;
using vyr::core::PieceKind;
namespace ev = vyr::core::ev;

constexpr std::string_view log_target = "vyr_toolkit_winui";

std::pair<std::string, bool> label_full_text(void* label);
void refresh_nav_stack(void* nav);
void show_selected_page(void* nav);

void* placeholder_view(std::string_view kind) {
    vyr::core::spec_placeholder_warning(kind, "xaml");
    return placeholder_label(kind);
}

std::int32_t progress_milli(double value) noexcept {
    if (std::isnan(value)) return 0;
    return rounded_i32(std::clamp(value, 0.0, 1.0) * 1000.0);
}

namespace {

template <class T>
const T* props_of(const std::any& props) {
    return std::any_cast<T>(&props);
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += items[i];
    }
    return out;
}

void focus(void* view, NativeViewKey key) { vyr_xaml_enable_focus(view, key, &on_focus_changed); }

void remember_key(void* view, NativeViewKey key) { (*toolkit_state().view_keys.borrow())[view] = key; }

// ---- images and icon files ----

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

std::optional<std::string> icon_geometry_text(const std::string& name) {
    auto path = vyr::platform::xaml_geometry_asset_path(name);
    if (!path) return std::nullopt;
    return read_text_file(*path);
}

std::string image_asset_path_text(const std::string& name) {
    auto path = vyr::platform::image_asset_path(name);
    return path ? native_text(path->string().c_str()) : std::string();
}

std::string image_asset_file_name(const std::string& name) {
    auto path = vyr::platform::image_asset_path(name);
    return path ? native_text(path->filename().string().c_str()) : std::string();
}

void* new_vector_icon(const std::string& text, std::int32_t mode, const std::optional<ThemeColor>& tint,
                      std::int32_t kind) {
    CText c = to_c_string(text);
    return vyr_xaml_vector_image_new(c.c_str(), mode, packed_optional_color(tint), kind);
}

void* named_image(const ImageProps& p, const std::string& name) {
    std::int32_t mode = p.rendering;
    std::int32_t kind = (p.template_image ? 2 : 0) + (p.tint ? 1 : 0);
    if (auto geometry = icon_geometry_text(name)) {
        if (void* view = new_vector_icon(*geometry, mode, p.tint, kind)) return view;
    }
    if (p.tint && !p.template_image) {
        std::string path = image_asset_path_text(name);
        if (!path.empty()) {
            CText c = to_c_string(path);
            if (void* view = vyr_xaml_image_load(c.c_str(), mode)) {
                vyr_xaml_image_set_template(view, packed_color(*p.tint), 1);
                return view;
            }
        }
    }
    if (p.tint || p.template_image) {
        std::string file = image_asset_file_name(name);
        if (!file.empty()) {
            CText c = to_c_string(file);
            if (void* view = vyr_xaml_image_with_name(c.c_str(), mode, packed_optional_color(p.tint), kind))
                return view;
        }
    }
    CText c = to_c_string(image_asset_path_text(name));
    return vyr_xaml_image_load(c.c_str(), mode);
}

void* image_create(const ImageProps& p) {
    void* view = nullptr;
    if (auto* bytes = std::get_if<ImageSource::Bytes>(&p.source.value)) {
        auto length = static_cast<std::int32_t>(std::min<std::size_t>(bytes->data.size(), 0x7FFFFFFF));
        view = vyr_xaml_image_from_bytes(bytes->data.data(), length, p.rendering);
        if (view && p.tint) vyr_xaml_image_set_template(view, packed_color(*p.tint), 1);
    } else if (auto* record = std::get_if<ImageSource::Record>(&p.source.value)) {
        view = vyr_xaml_image_from_kept(record->id, p.rendering);
        if (view && p.tint) vyr_xaml_image_set_template(view, packed_color(*p.tint), 1);
    } else {
        view = named_image(p, std::get<ImageSource::Named>(p.source.value).name);
    }
    return view;
}

// ---- labels ----

void label_font_family(void* label, const std::string& family) {
    std::optional<std::optional<std::string>> cached;
    {
        auto uris = toolkit_state().label_font_uris.borrow();
        if (auto it = uris->find(family); it != uris->end()) cached = it->second;
    }
    if (!cached) {
        std::optional<std::string> uri;
        if (auto path = vyr::platform::fonts_find_local(family)) uri = font_source_uri(path->string(), family);
        if (!uri) {
            vyr::process::log_warn(log_target,
                                   "unknown font family {} \u2014 falling back to the system font (is the file in "
                                   "the project's fonts/ directory?)",
                                   family);
        }
        (*toolkit_state().label_font_uris.borrow())[family] = uri;
        cached = uri;
    }
    if (*cached) {
        CText c = to_c_string(**cached);
        vyr_xaml_label_set_font_name(label, c.c_str());
    }
}

void apply_label_style(void* label, const LabelTextStyle& style) {
    LabelFont font = label_font_for_style(style);
    vyr_xaml_label_set_text_style(label, font.size, font.weight, font.italic, font.tabular);
    if (style.kind == 12 && style.family) label_font_family(label, *style.family);
    vyr_xaml_label_set_typography(label, style.small_caps, style.old_style);
}

std::int32_t native_alignment(std::uint8_t logical) {
    bool rtl = vyr::core::rtl_layout();
    switch (logical) {
        case 0: return rtl ? 2 : 0;
        case 2: return rtl ? 0 : 2;
        default: return logical;
    }
}

void* label_create(const LabelProps& p, NativeViewKey key) {
    CText text = to_c_string(p.text);
    void* label = vyr_xaml_label_new(text.c_str(), p.wrap ? 1 : 0);
    apply_label_style(label, p.style);
    vyr_xaml_label_set_alignment(label, native_alignment(p.alignment));
    (*toolkit_state().label_alignments.borrow())[label] = p.alignment;
    if (p.selectable) {
        (*toolkit_state().selectable_label_texts.borrow())[key] = p.text;
        vyr_xaml_label_report_selection(label, key, &on_label_selection);
    }
    if (p.secondary) vyr_xaml_label_set_secondary(label);
    if (p.color) set_label_color(label, p.color);
    (*toolkit_state().label_keys.borrow())[label] = key;
    if (!p.runs.empty()) set_label_runs(label, key, p.text, p.runs);
    set_label_lines(label, p.wrap, p.lines, p.text, p.runs.empty());
    return label;
}

// ---- the other kinds ----

void* button_create(const ButtonProps& p, NativeViewKey key) {
    CText title = to_c_string(p.title);
    void* button = vyr_xaml_button_new(title.c_str(), key, &on_button_click);
    if (p.plain) vyr_xaml_button_set_style(button, 5, 0, 0);
    else set_button_style(button, p.style);
    if (p.icon) winui_not_built("button_icon_content");
    focus(button, key);
    vyr_xaml_set_enabled(button, p.enabled ? 1 : 0);
    vyr_xaml_button_set_prominent(button, p.prominent ? 1 : 0);
    return button;
}

void* text_field_create(const TextFieldProps& p, NativeViewKey key) {
    vyr_xaml_set_escape_callback(&on_text_field_key);
    CText text = to_c_string(p.text), placeholder = to_c_string(p.placeholder);
    void* field = vyr_xaml_text_field_new(text.c_str(), placeholder.c_str(), key, &on_text_changed);
    focus(field, key);
    vyr_xaml_set_enabled(field, p.enabled ? 1 : 0);
    if (p.submit) vyr_xaml_text_field_set_plain(field);
    bool rtl = vyr::core::rtl_layout();
    std::optional<std::int32_t> alignment;
    if (p.alignment == 3 || p.alignment == 0) {
        if (rtl) alignment = 2;
    } else if (p.alignment == 1) {
        alignment = 1;
    } else if (p.alignment == 2) {
        if (!rtl) alignment = 2;
    }
    if (alignment) vyr_xaml_label_set_alignment(field, *alignment);
    (*toolkit_state().callback_tokens.borrow())[field] = key;
    return field;
}

LabelFont text_area_font(std::uint8_t kind, double size) {
    static constexpr double sizes[11] = {28, 20, 18, 16, 14, 12, 14, 13, 12, 12, 11};
    double s = kind < 11 ? sizes[kind] : size;
    std::int32_t weight = (kind == 0 || kind == 1 || kind == 3 || kind == 4) ? 600 : 400;
    if (!(s >= 1.0)) s = 1.0;
    return LabelFont{s, weight, 0, 0};
}

void* text_area_create(const std::any& props, NativeViewKey key) {
    TextAreaProps converted;
    const auto* p = props_of<TextAreaProps>(props);
    if (p == nullptr) {
        if (const auto* t = props_of<vyr::core::props::TrailingText>(props)) {
            converted.text = t->text;
            p = &converted;
        }
    }
    if (p == nullptr) return placeholder_view("vyr.text_area");
    CText placeholder = to_c_string(p->placeholder), text = to_c_string(p->text);
    void* area = vyr_textarea_xaml_new(placeholder.c_str(), text.c_str(), key, &on_text_area_changed);
    vyr_textarea_xaml_set_editable(area, p->editable ? 1 : 0);
    vyr_textarea_xaml_set_selectable(area, p->selectable ? 1 : 0);
    vyr_textarea_xaml_set_spellcheck(area, p->spellcheck ? 1 : 0);
    LabelFont font = text_area_font(p->style_kind, p->size);
    vyr_textarea_xaml_set_font(area, font.size, font.weight, 0);
    (*toolkit_state().text_area_metrics.borrow())[area] =
        TextAreaMetrics{p->min_lines, p->max_lines, font.size * 1.4285714285714286};
    return area;
}

void* picker_create(const std::any& props, NativeViewKey key) {
    PickerProps p;
    if (const auto* given = props_of<PickerProps>(props)) {
        p = *given;
    } else if (const auto* options = props_of<vyr::core::props::Options>(props)) {
        p.items = options->options;
        p.selected = static_cast<std::int32_t>(std::clamp<std::int64_t>(options->selected, -1, 0x7FFFFFFF));
        p.enabled = options->enabled;
    } else {
        return placeholder_view("vyr.picker");
    }
    CText items = to_c_string(join(p.items, "\n"));
    void* picker = vyr_picker_xaml_new(p.style, items.c_str(), p.selected, key, &on_picker_selection);
    if (!p.enabled) vyr_picker_xaml_set_enabled(picker, 0);
    return picker;
}

void* scroll_create(const std::any& props, NativeViewKey key) {
    ScrollProps p;
    bool given = false;
    if (const auto* s = props_of<ScrollProps>(props)) {
        p = *s;
        given = true;
    }
    void* content = nullptr;
    void* scroll = vyr_xaml_scroll_new(&content, given ? p.axes : 0);
    if (content != nullptr) (*toolkit_state().content_hosts.borrow())[scroll] = content;
    if (given) {
        vyr_xaml_scroll_configure(scroll, key, p.hide_bars ? 1 : 0, p.indicator_mode,
                                  p.indicator_mode == 2 ? p.indicator_value : 0.0, p.zoom ? p.min_zoom : 0.0,
                                  p.zoom ? p.max_zoom : 0.0, p.report_offsets ? 1 : 0, p.report_phases ? 1 : 0,
                                  &on_scroll);
    } else {
        vyr_xaml_scroll_configure(scroll, key, 0, 0, 0.0, 0.0, 0.0, 0, 0, &on_scroll);
    }
    return scroll;
}

}  // namespace

void sync_nav_index(void* nav) {
    NavRecord index;
    NativeViewKey key = 0;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        auto it = navs->find(nav);
        if (it == navs->end()) return;
        key = it->second.key;
        index.menu_key = it->second.menu_key;
        for (const auto& page : it->second.pages) index.page_keys.push_back(page.key);
        if (!it->second.pages.empty()) {
            std::size_t shown = it->second.stack ? it->second.pages.size() - 1
                                                 : std::min(it->second.selected, it->second.pages.size() - 1);
            index.current_page = it->second.pages[shown].key;
        }
    }
    (*toolkit_state().nav_views.borrow())[key] = std::move(index);
}

namespace {

void* nav_create(const NavProps& p, NativeViewKey key) {
    bool tabs = p.style == 1;
    void* pane = nullptr;
    CText title = to_c_string(p.title.value_or(""));
    void* nav = vyr_xaml_nav_new(key, &on_nav_selection, &on_nav_pane_size, &on_nav_back, &pane, 0,
                                 vyr::core::rtl_layout() ? 1 : 0, tabs ? 1 : 0, p.title ? p.title_flag : 0,
                                 title.c_str(), &on_tab_command);
    if (p.style == 2 || p.style == 3) vyr_xaml_nav_set_pane_mode(nav, p.style);
    NavContainer record;
    record.key = key;
    record.pane = pane;
    record.root_title = tabs ? p.tab_text : std::string();
    record.selection = p.style >= 1;
    record.stack = p.style == 0;
    (*toolkit_state().nav_containers.borrow())[nav] = std::move(record);
    (*toolkit_state().nav_by_key.borrow())[key] = nav;
    sync_nav_index(nav);
    if (!tabs) *toolkit_state().pending_sidebar_nav.borrow() = nav;
    return nav;
}

std::optional<void*> take_pending_nav() {
    return std::exchange(*toolkit_state().pending_sidebar_nav.borrow(), std::nullopt);
}

void attach_to_sidebar(std::optional<void*> nav) {
    if (!nav) return;
    std::optional<void*> attachment;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        if (auto it = navs->find(*nav); it != navs->end()) attachment = it->second.attachment;
    }
    if (!attachment) return;
    toolkit_state().nav_sidebar_items.borrow()->insert(*attachment);
    vyr_xaml_nav_set_pane_content(*nav, *attachment);
}

struct MenuTexts {
    std::string titles, automation_joined, titles_joined, icons, icon_geometries, icon_tints, trailing,
        trailing_geometries, trailing_tints, sections;
    std::size_t headers = 0;
};

std::string join_lines(const std::vector<std::string>& lines) { return join(lines, "\n"); }

std::string geometry_line(const std::optional<std::string>& icon) {
    if (!icon) return {};
    auto text = icon_geometry_text(*icon);
    if (!text) return {};
    std::string out;
    for (char c : *text) {
        if (c == '\n') out += "\u001F";
        else out.push_back(c);
    }
    return out;
}

std::string tint_line(const std::optional<ThemeColor>& tint) {
    return tint ? std::to_string(packed_color(*tint)) : std::string("0");
}

MenuTexts menu_texts(const NavMenuProps& p) {
    MenuTexts t;
    std::vector<std::string> titles, automation, icons, geometries, tints, trailing, trailing_geo, trailing_tints,
        sections;
    for (const auto& item : p.items) {
        titles.push_back(item.title);
        automation.push_back(item.automation);
        icons.push_back(item.icon.value_or(""));
        geometries.push_back(geometry_line(item.icon));
        tints.push_back(tint_line(item.icon_tint));
        trailing.push_back(item.trailing_icon.value_or(""));
        trailing_geo.push_back(geometry_line(item.trailing_icon));
        trailing_tints.push_back(tint_line(item.trailing_tint));
        sections.push_back(item.section.value_or(""));
        if (item.section) ++t.headers;
    }
    t.titles = join_lines(titles);
    t.titles_joined = join(titles, "\u001F");
    t.automation_joined = join(automation, "\u001F");
    t.icons = join_lines(icons);
    t.icon_geometries = join_lines(geometries);
    t.icon_tints = join_lines(tints);
    t.trailing = join_lines(trailing);
    t.trailing_geometries = join_lines(trailing_geo);
    t.trailing_tints = join_lines(trailing_tints);
    t.sections = join_lines(sections);
    return t;
}

void fill_nav_items(void* nav, const MenuTexts& t, std::int32_t selected) {
    CText titles = to_c_string(t.titles_joined), keys = to_c_string(t.automation_joined);
    vyr_xaml_doc_tab_set_items(nav, titles.c_str(), keys.c_str());
    CText a = to_c_string(t.titles), b = to_c_string(t.icons), c = to_c_string(t.icon_geometries),
          d = to_c_string(t.icon_tints), e = to_c_string(t.trailing), f = to_c_string(t.trailing_geometries),
          g = to_c_string(t.trailing_tints), h = to_c_string(t.sections);
    vyr_xaml_nav_set_items(nav, a.c_str(), b.c_str(), c.c_str(), d.c_str(), e.c_str(), f.c_str(), g.c_str(),
                           h.c_str());
    vyr_xaml_nav_set_tab(nav, selected);
}

std::int32_t index_or_none(const std::optional<std::int32_t>& index) { return index.value_or(-1); }

void* nav_menu_create(const NavMenuProps& p, NativeViewKey key) {
    MenuTexts t = menu_texts(p);
    if (auto nav = take_pending_nav()) {
        fill_nav_items(*nav, t, index_or_none(p.selected));
        {
            auto navs = toolkit_state().nav_containers.borrow();
            if (auto it = navs->find(*nav); it != navs->end()) {
                it->second.menu_key = key;
                it->second.selected = static_cast<std::size_t>(std::max(0, p.selected.value_or(0)));
            }
        }
        sync_nav_index(*nav);
        refresh_nav_stack(*nav);
        void* view = vyr_xaml_container_new();
        (*toolkit_state().nav_menu_navs.borrow())[view] = *nav;
        return view;
    }
    void* list = vyr_xaml_navlist_new(key, &on_picker_selection);
    CText titles = to_c_string(t.titles), sections = to_c_string(t.sections);
    vyr_xaml_navlist_set_items(list, titles.c_str(), sections.c_str());
    vyr_xaml_navlist_set_selected(list, index_or_none(p.selected));
    (*toolkit_state().navlists.borrow())[list] = {p.items.size(), t.headers};
    return list;
}

void* cover_create(const std::any& props, NativeViewKey key) {
    void* cover = vyr_xaml_container_new();
    vyr_xaml_set_visible(cover, 0);
    (*toolkit_state().cover_keys.borrow())[cover] = key;
    if (const auto* p = props_of<CoverProps>(props)) {
        if (p->sheet) toolkit_state().sheet_covers.borrow()->insert(cover);
        else if (p->dismiss_a || p->dismiss_b) vyr_xaml_cover_escape(cover, key, &on_cover_escape);
    } else {
        vyr::process::log_warn(log_target, "vyr.cover: props are not CoverProps; a plain cover is used");
    }
    return cover;
}

void* inspector_create(const std::any& props, NativeViewKey key) {
    InspectorProps p;
    if (const auto* given = props_of<InspectorProps>(props)) p = *given;
    void* content = nullptr;
    void* pane = nullptr;
    void* inspector = vyr_xaml_inspector_new(key, p.width, p.open ? 1 : 0, p.pane_left ? 1 : 0, &on_inspector_pane,
                                             &content, &pane);
    (*toolkit_state().inspectors.borrow())[inspector] = InspectorRecord{key, pane, content};
    (*toolkit_state().inspector_panes.borrow())[key] = {};
    return inspector;
}

ButtonProps button_props(const std::any& props, bool& ok) {
    ok = true;
    if (const auto* p = props_of<ButtonProps>(props)) return *p;
    if (const auto* p = props_of<vyr::core::props::TextFlags>(props)) {
        ButtonProps b;
        b.title = p->text;
        b.enabled = p->enabled;
        return b;
    }
    ok = false;
    return {};
}

// The view of a built-in kind; null asks for the placeholder at once.
void* build(PieceKind kind, std::string_view name, const std::any& props, NativeViewKey key, bool& loaded) {
    loaded = true;
    switch (kind) {
        case PieceKind::Container: {
            void* view = vyr_xaml_container_new();
            if (const auto* style = props_of<ContainerStyle>(props)) create_container_style(view, *style);
            return view;
        }
        case PieceKind::Label: {
            if (const auto* p = props_of<LabelProps>(props)) return label_create(*p, key);
            if (const auto* p = props_of<vyr::core::props::StyledText>(props)) {
                LabelProps converted;
                converted.text = p->text;
                return label_create(converted, key);
            }
            return nullptr;
        }
        case PieceKind::Button: {
            bool ok = false;
            ButtonProps p = button_props(props, ok);
            return ok ? button_create(p, key) : nullptr;
        }
        case PieceKind::Toggle: {
            ToggleProps p;
            if (const auto* given = props_of<ToggleProps>(props)) p = *given;
            else if (const auto* flags = props_of<vyr::core::props::Flags>(props)) p = {flags->checked, false, flags->enabled};
            else return nullptr;
            void* view = p.checkbox ? vyr_xaml_checkbox_new(p.on ? 1 : 0, key, &on_toggle_changed)
                                    : vyr_xaml_toggle_new(p.on ? 1 : 0, key, &on_toggle_changed);
            focus(view, key);
            vyr_xaml_set_enabled(view, p.enabled ? 1 : 0);
            return view;
        }
        case PieceKind::Slider: {
            SliderProps p;
            if (const auto* given = props_of<SliderProps>(props)) p = *given;
            else if (const auto* v = props_of<vyr::core::props::Value>(props)) p.value = v->value, p.enabled = v->enabled;
            else return nullptr;
            double step = p.step ? *p.step : (p.maximum - p.minimum) / 1000.0;
            if (!(step >= 1e-9)) step = 1e-9;
            void* view = vyr_xaml_slider_new(p.value, p.minimum, p.maximum, step, key, &on_slider_changed);
            focus(view, key);
            vyr_xaml_set_enabled(view, p.enabled ? 1 : 0);
            return view;
        }
        case PieceKind::TextField: {
            if (const auto* p = props_of<TextFieldProps>(props)) return text_field_create(*p, key);
            if (const auto* p = props_of<vyr::core::props::TextFlag>(props)) {
                TextFieldProps converted;
                converted.text = p->text;
                converted.enabled = p->enabled;
                return text_field_create(converted, key);
            }
            return nullptr;
        }
        case PieceKind::TextArea: return text_area_create(props, key);
        case PieceKind::Picker: return picker_create(props, key);
        case PieceKind::Divider: {
            const auto* p = props_of<DividerProps>(props);
            if (p == nullptr) vyr::process::log_warn(log_target, "vyr.divider: props are not DividerProps");
            return vyr_xaml_divider_new(p ? p->orientation : 0);
        }
        case PieceKind::Scroll: return scroll_create(props, key);
        case PieceKind::Image: {
            const auto* p = props_of<ImageProps>(props);
            if (p == nullptr) return nullptr;
            void* view = image_create(*p);
            if (view == nullptr) return placeholder_label(name);
            return view;
        }
        case PieceKind::Progress: {
            ProgressProps p;
            if (const auto* given = props_of<ProgressProps>(props)) p = *given;
            else if (const auto* v = props_of<vyr::core::props::OptionalValue>(props)) p.value = v->value;
            else return nullptr;
            if (!p.value) {
                loaded = false;
                return vyr_progress_ring_xaml_new(p.ring_large ? 1 : 0, p.ring_active ? 1 : 0);
            }
            return vyr_xaml_progress_new(1, progress_milli(*p.value));
        }
        case PieceKind::Canvas: {
            void* view = vyr_xaml_canvas_new(key, &key_accepts_query, &text_input_query, &on_canvas_key);
            focus(view, key);
            toolkit_state().canvas_views.borrow()->insert(view);
            return view;
        }
        case PieceKind::Nav: {
            const auto* p = props_of<NavProps>(props);
            return p ? nav_create(*p, key) : nullptr;
        }
        case PieceKind::NavPage: {
            void* view = vyr_xaml_container_new();
            (*toolkit_state().nav_pages.borrow())[view] = key;
            return view;
        }
        case PieceKind::NavMenu: {
            const auto* p = props_of<NavMenuProps>(props);
            return p ? nav_menu_create(*p, key) : nullptr;
        }
        case PieceKind::List: {
            const auto* p = props_of<ListProps>(props);
            if (p == nullptr) return nullptr;
            attach_to_sidebar(take_pending_nav());
            double row = p->row_height ? std::max(*p->row_height, 1.0) : 44.0;
            void* list = vyr_winui_list_new(row, p->selectable, p->activatable, p->reorderable, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
            toolkit_state().native_lists.borrow()->insert(list);
            if (auto& enter = winui_hooks().list_registry_enter) enter(list, key, props);
            else winui_not_built("list registry");
            return list;
        }
        case PieceKind::Tree: {
            const auto* p = props_of<TreeProps>(props);
            if (p == nullptr) return nullptr;
            attach_to_sidebar(take_pending_nav());
            void* tree = vyr_xaml_tree_new(key, p->row_height.value_or(36.0), p->indentation.value_or(16.0),
                                           p->selectable, p->multiple, nullptr, nullptr, nullptr);
            if (auto& enter = winui_hooks().tree_registry_enter) enter(tree, key, props);
            else winui_not_built("tree-view registry");
            return tree;
        }
        case PieceKind::Cover: return cover_create(props, key);
        case PieceKind::Inspector: return inspector_create(props, key);
        case PieceKind::InspectorPane: {
            const auto* p = props_of<InspectorPaneProps>(props);
            void* view = vyr_xaml_container_new();
            (*toolkit_state().inspector_pane_views.borrow())[view] = {key, p ? p->mode : std::uint8_t{0}};
            return view;
        }
        default: return nullptr;
    }
}

}  // namespace

NativeView WinuiBackend::create_native_view(std::string_view kind, const std::any& properties, NativeViewKey key) {
    auto parsed = vyr::core::piece_kind_from_name(kind);
    bool built_in = parsed && *parsed != PieceKind::ListCell && *parsed != PieceKind::Split &&
                    *parsed != PieceKind::SplitPane && *parsed != PieceKind::ListItem;
    if (!built_in) {
        if (!kind_hooks.empty()) {
            if (auto it = kind_hooks.find(std::string(kind)); it != kind_hooks.end() && it->second.create)
                return it->second.create(*this, properties, key);
        }
        void* view = placeholder_view(kind);
        vyr_xaml_on_control_loaded(view, key, &on_control_loaded);
        return native_view(view);
    }
    bool loaded = true;
    void* view = build(*parsed, kind, properties, key, loaded);
    if (view == nullptr) return native_view(placeholder_view(kind));
    remember_key(view, key);
    if (*parsed == PieceKind::Divider || *parsed == PieceKind::Image) vyr_xaml_set_not_hit_testable(view);
    if (*parsed == PieceKind::Image) {
        if (const auto* p = props_of<ImageProps>(properties); p && p->tint) track_image_tint(view, p->tint);
    }
    if (loaded) vyr_xaml_on_control_loaded(view, key, &on_control_loaded);
    return native_view(view);
}

// ---- update ----

namespace {

using vyr::process::Overload;

void update_label(void* view, const patches::Label& patch) {
    std::visit(Overload{
                   [&](const patches::Text& t) {
                       set_theme_hook(view, 2, nullptr);
                       toolkit_state().rich_text_labels.borrow()->erase(view);
                       CText c = to_c_string(t.text);
                       vyr_xaml_label_set_text(view, c.c_str());
                       refresh_label_text(view, t.text);
                   },
                   [&](const patches::LabelColor& c) { set_label_color(view, c.color); },
                   [&](const patches::LabelStyle& s) {
                       apply_label_style(view, s.style);
                       double width = 0;
                       {
                           auto entries = toolkit_state().label_ellipsis.borrow();
                           if (auto it = entries->find(view); it != entries->end()) width = it->second.width;
                       }
                       if (width > 0) reellipsize_label(view, width);
                   },
                   [&](const patches::LabelRuns& r) {
                       std::optional<std::uint64_t> token;
                       {
                           auto keys = toolkit_state().label_keys.borrow();
                           if (auto it = keys->find(view); it != keys->end()) token = it->second;
                       }
                       set_label_runs(view, token, r.text, r.runs);
                       refresh_label_text(view, r.text);
                   },
                   [&](const LabelLines& lines) {
                       auto [full, plain] = label_full_text(view);
                       set_label_lines(view, vyr_xaml_label_wraps(view) != 0, lines, full, plain);
                   },
               },
               patch);
}

void show_cover(WinuiBackend& backend, void* cover, const std::optional<ThemeColor>& background) {
    NativeViewKey key = ~NativeViewKey{0};
    {
        auto keys = toolkit_state().cover_keys.borrow();
        if (auto it = keys->find(cover); it != keys->end()) key = it->second;
    }
    vyr_xaml_hit_testable(cover);
    if (background) {
        vyr_xaml_container_set_background(cover, packed_color(*background));
        if (background->uses_theme()) {
            ThemeColor c = *background;
            set_theme_hook(cover, 0,
                           std::make_shared<const std::function<void(void*, const ThemePalette&)>>(
                               [c](void* v, const ThemePalette& p) { vyr_xaml_container_set_background(v, packed_color(c, p)); }));
        } else {
            set_theme_hook(cover, 0, nullptr);
        }
    } else {
        vyr_xaml_default_background(cover);
        set_theme_hook(cover, 0, std::make_shared<const std::function<void(void*, const ThemePalette&)>>(
                                     [](void* v, const ThemePalette&) { vyr_xaml_default_background(v); }));
    }
    // Lifted above everything else of the main window.
    if (backend.main_window != nullptr) {
        void* root = vyr_xaml_window_root_canvas(backend.main_window);
        vyr_xaml_reparent(root, cover);
        vyr_xaml_destroy(root);
    }
    double width = 0, height = 0;
    vyr_xaml_window_get_size(nullptr, &width, &height);
    if (!(width > 0) || !(height > 0)) std::tie(width, height) = *toolkit_state().last_content_size.borrow();
    bool sheet = toolkit_state().sheet_covers.borrow()->contains(cover);
    double top = 0, cover_height = height;
    if (sheet) {
        double half = std::floor(height * 0.5);
        top = height - half;
        cover_height = half;
    }
    vyr_xaml_set_geometry(cover, 0, rounded_i32(top), rounded_i32(width), rounded_i32(cover_height));
    vyr_xaml_set_visible(cover, 1);
    toolkit_state().presented_covers.borrow()->push_back(CoverEntry{cover, key});
    dispatch_native_event(key, ev::Resized{width, cover_height});
}

void hide_cover(void* cover) {
    vyr_xaml_set_visible(cover, 0);
    NativeViewKey key = ~NativeViewKey{0};
    {
        auto keys = toolkit_state().cover_keys.borrow();
        if (auto it = keys->find(cover); it != keys->end()) key = it->second;
    }
    std::erase_if(*toolkit_state().presented_covers.borrow(), [&](const CoverEntry& e) { return e.view == cover; });
    dispatch_native_event(key, ev::CoverHidden{});
}

void update_nav_menu(void* view, const NavMenuProps& p) {
    MenuTexts t = menu_texts(p);
    std::optional<void*> nav;
    {
        auto navs = toolkit_state().nav_menu_navs.borrow();
        if (auto it = navs->find(view); it != navs->end()) nav = it->second;
    }
    if (nav) {
        fill_nav_items(*nav, t, index_or_none(p.selected));
        return;
    }
    CText titles = to_c_string(t.titles), sections = to_c_string(t.sections);
    vyr_xaml_navlist_set_items(view, titles.c_str(), sections.c_str());
    vyr_xaml_navlist_set_selected(view, index_or_none(p.selected));
    (*toolkit_state().navlists.borrow())[view] = {p.items.size(), t.headers};
}

std::int32_t saturated_i32(std::uint64_t value) {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(value, 0x7FFFFFFF));
}

void update_image_source(void* view, const ImageSource& source) {
    if (auto* named = std::get_if<ImageSource::Named>(&source.value)) {
        if (auto geometry = icon_geometry_text(named->name)) {
            CText c = to_c_string(*geometry);
            vyr_xaml_image_set_vector(view, c.c_str());
        } else {
            CText c = to_c_string(image_asset_path_text(named->name));
            vyr_xaml_image_set_uri(view, c.c_str());
        }
    } else if (auto* bytes = std::get_if<ImageSource::Bytes>(&source.value)) {
        vyr_xaml_image_set_image_bytes(view, bytes->data.data(),
                                       static_cast<std::int32_t>(std::min<std::size_t>(bytes->data.size(), 0x7FFFFFFF)));
    } else {
        vyr_xaml_image_set_id(view, std::get<ImageSource::Record>(source.value).id);
    }
}

template <class P>
const P* patch_of(const std::any& patch) {
    return std::any_cast<P>(&patch);
}

}  // namespace

void WinuiBackend::update_native_view(NativeView native, std::string_view kind, const std::any& patch,
                                      const std::optional<vyr::core::AnimationSpec>& animation) {
    void* view = native_handle(native);
    namespace cp = vyr::core::patch;
    if (kind == "vyr.nav") {
        const auto* p = patch_of<patches::Nav>(patch);
        if (!p) return;
        std::visit(Overload{
                       [&](const patches::TabBarVisible& v) { vyr_xaml_doc_tab_bar_show(view, v.visible ? 1 : 0); },
                       [&](const patches::Title& t) {
                           bool found = false;
                           {
                               auto navs = toolkit_state().nav_containers.borrow();
                               if (auto it = navs->find(view); it != navs->end()) {
                                   found = true;
                                   if (!it->second.pages.empty()) it->second.pages.back().title = t.text;
                               }
                           }
                           if (!found) return;
                           CText c = to_c_string(t.text);
                           vyr_xaml_nav_set_header(view, c.c_str());
                       },
                       [&](const patches::SelectedPage& s) {
                           {
                               auto navs = toolkit_state().nav_containers.borrow();
                               if (auto it = navs->find(view); it != navs->end()) it->second.selected = s.index;
                           }
                           sync_nav_index(view);
                           refresh_nav_stack(view);
                       },
                       [&](const patches::PageOrder& o) {
                           {
                               auto navs = toolkit_state().nav_containers.borrow();
                               if (auto it = navs->find(view); it != navs->end()) {
                                   std::vector<NavPage> pages;
                                   for (auto i : o.order)
                                       if (i < it->second.pages.size()) pages.push_back(it->second.pages[i]);
                                   it->second.pages = std::move(pages);
                               }
                           }
                           sync_nav_index(view);
                       },
                   },
                   *p);
    } else if (kind == "vyr.label") {
        if (const auto* p = patch_of<patches::Label>(patch)) {
            update_label(view, *p);
        } else if (const auto* core = patch_of<cp::StyledText>(patch)) {
            if (const auto* t = std::get_if<cp::Text>(core)) update_label(view, patches::Text{t->text});
            else if (const auto* a = std::get_if<cp::AttributedText>(core)) update_label(view, patches::Text{a->text});
        }
    } else if (kind == "vyr.cover") {
        const auto* p = patch_of<patches::Cover>(patch);
        if (!p) return;
        if (const auto* show = std::get_if<patches::CoverShow>(p)) show_cover(*this, view, show->background);
        else if (std::holds_alternative<patches::CoverHide>(*p)) hide_cover(view);
    } else if (kind == "vyr.image") {
        if (const auto* p = patch_of<patches::Image>(patch)) {
            if (const auto* source = std::get_if<ImageSource>(p)) {
                update_image_source(view, *source);
            } else {
                const auto& tint = std::get<patches::ImageTint>(*p).tint;
                vyr_xaml_image_set_template(view, packed_optional_color(tint), tint ? 1 : 0);
                track_image_tint(view, tint);
            }
        }
    } else if (kind == "vyr.button") {
        auto title = [&](const std::string& text) {
            CText c = to_c_string(text);
            vyr_xaml_button_set_title(view, c.c_str());
        };
        if (const auto* p = patch_of<patches::Button>(patch)) {
            std::visit(Overload{
                           [&](const patches::Title& t) { title(t.text); },
                           [&](const patches::ButtonContent&) { winui_not_built("button_icon_content"); },
                           [&](const patches::Enabled& e) { vyr_xaml_set_enabled(view, e.enabled ? 1 : 0); },
                           [&](const patches::Prominent& pr) { vyr_xaml_button_set_prominent(view, pr.prominent ? 1 : 0); },
                           [&](const ButtonStyle& s) { set_button_style(view, s); },
                       },
                       *p);
        } else if (const auto* core = patch_of<cp::Button>(patch)) {
            if (const auto* t = std::get_if<cp::Text>(core)) title(t->text);
            else if (const auto* a = std::get_if<cp::AttributedText>(core)) title(a->text);
            else if (const auto* e = std::get_if<cp::Enabled>(core)) vyr_xaml_set_enabled(view, e->enabled ? 1 : 0);
        }
    } else if (kind == "vyr.toggle") {
        if (const auto* p = patch_of<patches::Toggle>(patch)) {
            if (const auto* e = std::get_if<patches::Enabled>(p)) vyr_xaml_set_enabled(view, e->enabled ? 1 : 0);
            else vyr_xaml_toggle_set_on(view, std::get<patches::On>(*p).on ? 1 : 0);
        } else if (const auto* core = patch_of<cp::Toggle>(patch)) {
            if (const auto* e = std::get_if<cp::Enabled>(core)) vyr_xaml_set_enabled(view, e->enabled ? 1 : 0);
            else vyr_xaml_toggle_set_on(view, std::get<cp::On>(*core).on ? 1 : 0);
        }
    } else if (kind == "vyr.slider") {
        if (const auto* p = patch_of<patches::Slider>(patch)) {
            if (const auto* e = std::get_if<patches::Enabled>(p)) vyr_xaml_set_enabled(view, e->enabled ? 1 : 0);
            else vyr_xaml_slider_set_value(view, std::get<patches::Value>(*p).value);
        } else if (const auto* core = patch_of<cp::Slider>(patch)) {
            if (const auto* e = std::get_if<cp::Enabled>(core)) vyr_xaml_set_enabled(view, e->enabled ? 1 : 0);
            else vyr_xaml_slider_set_value(view, std::get<cp::NumberValue>(*core).value);
        }
    } else if (kind == "vyr.scroll") {
        if (const auto* p = patch_of<patches::Scroll>(patch)) vyr_xaml_scroll_zoom(view, p->value, p->flag ? 1 : 0);
    } else if (kind == "vyr.picker") {
        auto items = [&](const std::vector<std::string>& list) {
            CText c = to_c_string(join(list, "\n"));
            vyr_picker_xaml_set_items(view, c.c_str());
        };
        if (const auto* p = patch_of<patches::Picker>(patch)) {
            std::visit(Overload{
                           [&](const patches::PickerIndex& i) {
                               vyr_picker_xaml_set_selected(view, static_cast<std::int32_t>(i.index));
                           },
                           [&](const patches::Enabled& e) { vyr_picker_xaml_set_enabled(view, e.enabled ? 1 : 0); },
                           [&](const patches::PickerItems& i) { items(i.items); },
                       },
                       *p);
        } else if (const auto* core = patch_of<cp::Picker>(patch)) {
            if (const auto* s = std::get_if<cp::SelectedIndex>(core))
                vyr_picker_xaml_set_selected(view, static_cast<std::int32_t>(s->index));
            else if (const auto* o = std::get_if<cp::OptionList>(core)) items(o->options);
            else vyr_picker_xaml_set_enabled(view, std::get<cp::Enabled>(*core).enabled ? 1 : 0);
        }
    } else if (kind == "vyr.progress") {
        if (const auto* p = patch_of<patches::Progress>(patch)) {
            if (const auto* v = std::get_if<patches::Value>(p)) vyr_xaml_progress_set_value(view, progress_milli(v->value));
            else vyr_progress_ring_xaml_set_active(view, std::get<patches::Ring>(*p).active ? 1 : 0);
        } else if (const auto* core = patch_of<cp::OptionalValue>(patch)) {
            if (const auto* v = std::get_if<cp::NumberValue>(core)) vyr_xaml_progress_set_value(view, progress_milli(v->value));
        }
    } else if (kind == "vyr.nav_menu") {
        if (const auto* p = patch_of<patches::NavMenu>(patch)) {
            if (const auto* items = std::get_if<NavMenuProps>(p)) {
                update_nav_menu(view, *items);
            } else {
                std::int32_t index = index_or_none(std::get<patches::NavMenuSelection>(*p).index);
                std::optional<void*> nav;
                {
                    auto navs = toolkit_state().nav_menu_navs.borrow();
                    if (auto it = navs->find(view); it != navs->end()) nav = it->second;
                }
                if (nav) vyr_xaml_nav_set_tab(*nav, index);
                else vyr_xaml_navlist_set_selected(view, index);
            }
        }
    } else if (kind == "vyr.container") {
        if (const auto* p = patch_of<patches::Container>(patch)) {
            if (const auto* style = std::get_if<ContainerStyle>(p)) update_container_style(view, *style);
            else set_container_background(view, std::get<patches::Background>(*p).background, animation);
        }
    } else if (kind == "vyr.inspector") {
        if (const auto* p = patch_of<patches::InspectorPane>(patch)) vyr_xaml_inspector_set_pane(view, p->open ? 1 : 0);
    } else if (kind == "vyr.text_area") {
        auto set_text = [&](const std::string& text) {
            CText c = to_c_string(text);
            vyr_textarea_xaml_set_text(view, c.c_str());
        };
        if (const auto* p = patch_of<patches::TextArea>(patch)) {
            std::visit(Overload{
                           [&](const patches::Text& t) { set_text(t.text); },
                           [&](const patches::Editable& f) { vyr_textarea_xaml_set_editable(view, f.flag ? 1 : 0); },
                           [&](const patches::Selectable& f) { vyr_textarea_xaml_set_selectable(view, f.flag ? 1 : 0); },
                           [&](const patches::SpellCheck& f) { vyr_textarea_xaml_set_spellcheck(view, f.flag ? 1 : 0); },
                       },
                       *p);
        } else if (const auto* core = patch_of<cp::TextArea>(patch)) {
            set_text(core->text);
        }
    } else if (kind == "vyr.text_field") {
        auto set_text = [&](const std::string& text) {
            std::optional<NativeViewKey> key;
            {
                auto tokens = toolkit_state().callback_tokens.borrow();
                if (auto it = tokens->find(view); it != tokens->end()) key = it->second;
            }
            if (key) text_echo_set(*key, text);
            CText c = to_c_string(text);
            vyr_xaml_text_field_set_text(view, c.c_str());
        };
        if (const auto* p = patch_of<patches::TextField>(patch)) {
            std::visit(Overload{
                           [&](const patches::FieldText& t) {
                               if (!t.skip) set_text(t.text);
                           },
                           [&](const patches::Placeholder& t) {
                               CText c = to_c_string(t.text);
                               vyr_xaml_text_field_set_placeholder(view, c.c_str());
                           },
                           [&](const patches::Enabled& e) { vyr_xaml_set_enabled(view, e.enabled ? 1 : 0); },
                           [&](const patches::Selection& s) {
                               vyr_xaml_text_field_select(view, saturated_i32(s.start), saturated_i32(s.length));
                           },
                           [&](const patches::Other&) {},
                       },
                       *p);
        } else if (const auto* core = patch_of<cp::TextField>(patch)) {
            if (const auto* t = std::get_if<cp::Text>(core)) set_text(t->text);
            else vyr_xaml_set_enabled(view, std::get<cp::Enabled>(*core).enabled ? 1 : 0);
        }
    } else if (auto it = kind_hooks.find(std::string(kind)); it != kind_hooks.end()) {
        if (it->second.update) it->second.update(*this, native, patch);
    }
}

// ---- destruction ----

void WinuiBackend::destroy_native_view(NativeView native) {
    void* view = native_handle(native);
    if (view == nullptr) return;
    auto& state = toolkit_state();
    auto hook = [](auto& fn, std::string_view name, void* v) {
        if (fn) fn(v);
        else winui_not_built(name);
    };
    // 1.
    hook(winui_hooks().tree_registry_forget, "tree-view registry", view);
    // 2. Unmarked while the element still exists.
    if (state.drag_regions.borrow()->erase(view) > 0) vyr_xaml_set_drag_region(view, 0);
    // 3.
    std::vector<void*> freed;
    std::erase_if(windows, [&](const WindowEntry& e) {
        if (e.root != view) return false;
        freed.push_back(e.window);
        return true;
    });
    for (void* window : freed) vyr_xaml_window_free(window);
    // 4.
    if (main_root == view) {
        main_root = nullptr;
        vyr_xaml_destroy_main_window();
    }
    // 5.
    std::vector<ViewMenu> dropped_menus;
    {
        auto menus = state.view_menus.borrow();
        for (auto it = menus->begin(); it != menus->end();) {
            if (it->second.view == view) {
                dropped_menus.push_back(std::move(it->second));
                it = menus->erase(it);
            } else {
                ++it;
            }
        }
    }
    dropped_menus.clear();
    // 6.
    std::optional<NativeViewKey> label_key;
    {
        auto keys = state.label_keys.borrow();
        if (auto it = keys->find(view); it != keys->end()) {
            label_key = it->second;
            keys->erase(it);
        }
    }
    if (label_key) state.selectable_label_texts.borrow()->erase(*label_key);
    // 7.
    state.label_ellipsis.borrow()->erase(view);
    state.label_alignments.borrow()->erase(view);
    state.rich_text_labels.borrow()->erase(view);
    // 8. Released outside the borrow: a hook's captures may reach the tables.
    std::vector<ThemeHookEntry> hooks;
    {
        auto table = state.theme_hooks.borrow();
        for (auto it = table->begin(); it != table->end();) {
            if (it->view == view) {
                hooks.push_back(std::move(*it));
                it = table->erase(it);
            } else {
                ++it;
            }
        }
    }
    hooks.clear();
    // 9.
    state.container_styles.borrow()->erase(view);
    // 10. The field's token and the echo it waits for.
    std::optional<NativeViewKey> field_key;
    {
        auto tokens = state.callback_tokens.borrow();
        if (auto it = tokens->find(view); it != tokens->end()) {
            field_key = it->second;
            tokens->erase(it);
        }
    }
    if (field_key) state.text_echoes.borrow()->erase(*field_key);
    // 11.
    state.navlists.borrow()->erase(view);
    state.nav_pages.borrow()->erase(view);
    // 12. Split containers are drawn by their piece renderer, which keeps its own records.
    // 13.
    state.nav_menu_navs.borrow()->erase(view);
    state.nav_sidebar_items.borrow()->erase(view);
    // 14.
    std::optional<NavContainer> nav;
    {
        auto navs = state.nav_containers.borrow();
        if (auto it = navs->find(view); it != navs->end()) {
            nav = std::move(it->second);
            navs->erase(it);
        }
    }
    if (nav) {
        std::erase_if(*state.nav_by_key.borrow(), [&](const auto& e) { return e.second == view; });
        state.nav_views.borrow()->erase(nav->key);
        auto pending = state.pending_sidebar_nav.borrow();
        if (*pending == view) pending->reset();
    }
    // Pages and sidebar content that other navigation containers still list.
    {
        auto navs = state.nav_containers.borrow();
        for (auto& [_, record] : *navs) {
            std::erase_if(record.pages, [&](const NavPage& p) { return p.view == view; });
            if (record.pane_content == view) record.pane_content = nullptr;
            if (record.attachment == view) record.attachment.reset();
        }
    }
    // 15.
    hook(winui_hooks().list_registry_forget, "list registry", view);
    // 16.
    void* host = nullptr;
    {
        auto hosts = state.content_hosts.borrow();
        if (auto it = hosts->find(view); it != hosts->end()) {
            host = it->second;
            hosts->erase(it);
        }
    }
    if (host != nullptr) vyr_xaml_destroy(host);
    // 17.
    state.gestures.borrow()->erase(view);
    state.canvas_views.borrow()->erase(view);
    state.native_lists.borrow()->erase(view);
    // 18.
    std::erase_if(*state.presented_covers.borrow(), [&](const CoverEntry& e) { return e.view == view; });
    // 19.
    state.sheet_covers.borrow()->erase(view);
    state.cover_keys.borrow()->erase(view);
    // The inspector, text-area and drag-and-drop tables, and the view's key.
    std::optional<InspectorRecord> inspector;
    {
        auto table = state.inspectors.borrow();
        if (auto it = table->find(view); it != table->end()) {
            inspector = it->second;
            table->erase(it);
        }
    }
    if (inspector) state.inspector_panes.borrow()->erase(inspector->key);
    state.inspector_pane_views.borrow()->erase(view);
    state.text_area_metrics.borrow()->erase(view);
    hook(winui_hooks().drag_drop_forget, "drag-and-drop tables", view);
    state.view_keys.borrow()->erase(view);
    // 20.
    vyr::core::spec_registry_unregister_view(native);
    // 21. Last: no table refers to the element any more.
    vyr_xaml_destroy(view);
}

}  // namespace vyr::winui
