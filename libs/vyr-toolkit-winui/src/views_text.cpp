// Text views: labels (fonts, alignment, runs, lines), text fields and text
// areas.

#include <algorithm>

#include "view_kinds.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/platform/fonts.hpp"
#include "vyr/process/log.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui::kinds {

namespace {

// ---- labels ----

void label_font_family(void* label, const std::string& family) {
    // Two levels of optional keep two questions apart: the outer one is empty when the family was
    // not looked up yet, the inner one is empty when the lookup found no usable font.
    std::optional<std::optional<std::string>> cached;
    {
        // The borrow ends with this block, before the table is borrowed again further down to
        // store a new result.
        auto uris = toolkit_state().label_font_uris.borrow();
        if (auto it = uris->find(family); it != uris->end()) cached = it->second;
    }
    if (!cached) {
        // A miss is stored like a hit. Later labels with the same unknown family then take the
        // cached empty result and skip both the file lookup and the warning.
        std::optional<std::string> uri;
        if (auto path = vyr::platform::fonts_find_local(family)) uri = font_source_uri(path->string(), family);
        if (!uri) {
            vyr::process::log_warn(kLogTarget,
                                   "unknown font family {} \u2014 falling back to the system font (is the file in "
                                   "the project's fonts/ directory?)",
                                   family);
        }
        (*toolkit_state().label_font_uris.borrow())[family] = uri;
        cached = uri;
    }
    // Without a source URI the font name is not touched, so the label stays on the font it already
    // has.
    if (*cached) {
        CText c = to_c_string(**cached);
        vyr_xaml_label_set_font_name(label, c.c_str());
    }
}

// Used on creation and again by style patches. The typography flags are therefore pushed even when
// they are false, so that a patch can turn small caps or old-style figures off as well as on.
void apply_label_style(void* label, const LabelTextStyle& style) {
    LabelFont font = label_font_for_style(style);
    vyr_xaml_label_set_text_style(label, font.size, font.weight, font.italic, font.tabular);
    if (style.kind == kTextStyleOwnFamily && style.family) label_font_family(label, *style.family);
    vyr_xaml_label_set_typography(label, style.small_caps, style.old_style);
}

// Centre and justified go to the native layer as they are.
static_assert(static_cast<int>(LabelProps::kCentre) == VYR_ALIGN_CENTRE &&
              static_cast<int>(LabelProps::kJustified) == VYR_ALIGN_JUSTIFY);

// Leading and trailing depend on the reading direction: leading is left in a left-to-right layout
// and right in a right-to-left one, trailing the reverse. Other values are returned as they came,
// which relies on the static_assert above for centre and justified.
std::int32_t native_alignment(std::uint8_t logical) {
    bool rtl = vyr::core::rtl_layout();
    switch (logical) {
        case LabelProps::kLeading: return rtl ? VYR_ALIGN_RIGHT : VYR_ALIGN_LEFT;
        case LabelProps::kTrailing: return rtl ? VYR_ALIGN_LEFT : VYR_ALIGN_RIGHT;
        default: return logical;
    }
}

// A failed native creation returns before any table is written, so no entry is left behind for a
// label that does not exist. Afterwards the label pointer keys the alignment and key tables, while
// the selectable text is filed under the view key.
void* label_create(const LabelProps& p, NativeViewKey key) {
    CText text = to_c_string(p.text);
    void* label = vyr_xaml_label_new(text.c_str(), p.wrap ? 1 : 0);
    if (label == nullptr) return nullptr;
    apply_label_style(label, p.style);
    // The native label gets the resolved side, but the table keeps the logical alignment, from
    // which the side can be worked out again.
    vyr_xaml_label_set_alignment(label, native_alignment(p.alignment));
    (*toolkit_state().label_alignments.borrow())[label] = p.alignment;
    // The text is stored before reporting is switched on, because on_label_selection needs it to
    // turn the reported UTF-16 offsets into byte offsets.
    if (p.selectable) {
        (*toolkit_state().selectable_label_texts.borrow())[key] = p.text;
        vyr_xaml_label_report_selection(label, key, &on_label_selection);
    }
    if (p.secondary) vyr_xaml_label_set_secondary(label);
    if (p.color) set_label_color(label, p.color);
    (*toolkit_state().label_keys.borrow())[label] = key;
    // Runs go in before the line limit, which is told in its last argument whether the label is
    // plain, that is, has no runs.
    if (!p.runs.empty()) set_label_runs(label, key, p.text, p.runs);
    set_label_lines(label, p.wrap, p.lines, p.text, p.runs.empty());
    return label;
}

// The key callback is registered without a field and is set again on each creation. The field's
// own token travels with on_text_changed and is also filed under the field pointer, where
// update_text_field looks it up.
void* text_field_create(const TextFieldProps& p, NativeViewKey key) {
    vyr_xaml_set_escape_callback(&on_text_field_key);
    CText text = to_c_string(p.text), placeholder = to_c_string(p.placeholder);
    void* field = vyr_xaml_text_field_new(text.c_str(), placeholder.c_str(), key, &on_text_changed);
    if (field == nullptr) return nullptr;
    focus(field, key);
    vyr_xaml_set_enabled(field, p.enabled ? 1 : 0);
    if (p.submit) vyr_xaml_text_field_set_plain(field);
    bool rtl = vyr::core::rtl_layout();
    // Only what differs from the native default, left.
    std::optional<std::int32_t> alignment;
    // An unset alignment counts as leading. Right is sent for leading in a right-to-left layout
    // and for trailing in a left-to-right one; trailing in a right-to-left layout is left, which
    // the field already has, so nothing is sent.
    switch (p.alignment) {
        case TextFieldProps::kAlignmentUnset:
        case LabelProps::kLeading:
            if (rtl) alignment = VYR_ALIGN_RIGHT;
            break;
        case LabelProps::kCentre: alignment = VYR_ALIGN_CENTRE; break;
        case LabelProps::kTrailing:
            if (!rtl) alignment = VYR_ALIGN_RIGHT;
            break;
        default: break;
    }
    if (alignment) vyr_xaml_label_set_alignment(field, *alignment);
    (*toolkit_state().callback_tokens.borrow())[field] = key;
    return field;
}

LabelFont text_area_font(std::uint8_t kind, double size) {
    LabelFont font = text_style_font(kind, size);
    // Written as a negated comparison so that NaN is caught too: NaN, 0 and 0.5 all become 1,
    // while 14 stays 14.
    if (!(font.size >= 1.0)) font.size = 1.0;
    return font;
}

// The props come in two forms. TextAreaProps is used directly; TrailingText supplies only a text,
// and the other settings keep their defaults. Anything else gives a visible placeholder view
// instead of a null result.
void* text_area_create(const std::any& props, NativeViewKey key) {
    // Declared at function level because p may point to it until the end of the function.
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
    if (area == nullptr) return nullptr;
    vyr_textarea_xaml_set_editable(area, p->editable ? 1 : 0);
    vyr_textarea_xaml_set_selectable(area, p->selectable ? 1 : 0);
    vyr_textarea_xaml_set_spellcheck(area, p->spellcheck ? 1 : 0);
    // The clamped size feeds both the native font and the stored metrics, so the two agree. The
    // metrics take about 1.4286 times the size, so size 14 gives 20.
    LabelFont font = text_area_font(p->style_kind, p->size);
    vyr_textarea_xaml_set_font(area, font.size, font.weight, 0);
    (*toolkit_state().text_area_metrics.borrow())[area] =
        TextAreaMetrics{p->min_lines, p->max_lines, font.size * 1.4285714285714286};
    return area;
}

// A patch holds one alternative, and the visitor applies just that one. Where a table is read
// first, the value is copied out in an inner block so that the borrow has ended before a helper is
// called that may need the same table.
void apply_label_patch(void* view, const patches::Label& patch) {
    std::visit(Overload{
                   [&](const patches::Text& t) {
                       // New text makes the label plain again: the theme hook in slot 2 and the
                       // rich-text mark are dropped before the text is replaced.
                       set_theme_hook(view, 2, nullptr);
                       toolkit_state().rich_text_labels.borrow()->erase(view);
                       CText c = to_c_string(t.text);
                       vyr_xaml_label_set_text(view, c.c_str());
                       refresh_label_text(view, t.text);
                   },
                   [&](const patches::LabelColor& c) { set_label_color(view, c.color); },
                   [&](const patches::LabelStyle& s) {
                       apply_label_style(view, s.style);
                       // A new font changes how much text fits, so a shortened label is cut again
                       // for its recorded width. The width stays 0 when the label has no ellipsis
                       // entry, and the step is skipped.
                       double width = 0;
                       {
                           auto entries = toolkit_state().label_ellipsis.borrow();
                           if (auto it = entries->find(view); it != entries->end()) width = it->second.width;
                       }
                       if (width > 0) reellipsize_label(view, width);
                   },
                   [&](const patches::LabelRuns& r) {
                       // Stays empty for a label that has no recorded key; the runs are set all
                       // the same.
                       std::optional<std::uint64_t> token;
                       {
                           auto keys = toolkit_state().label_keys.borrow();
                           if (auto it = keys->find(view); it != keys->end()) token = it->second;
                       }
                       set_label_runs(view, token, r.text, r.runs);
                       refresh_label_text(view, r.text);
                   },
                   [&](const LabelLines& lines) {
                       // The native label may be showing a shortened text, so the limit is worked
                       // out from the full one. The patch carries only the line settings, hence
                       // wrapping is read back from the label.
                       auto [full, plain] = label_full_text(view);
                       set_label_lines(view, vyr_xaml_label_wraps(view) != 0, lines, full, plain);
                   },
               },
               patch);
}

// Caps at the largest signed 32-bit value instead of wrapping to a negative one: 5000000000
// becomes 2147483647. The input is unsigned, so no lower bound is needed.
std::int32_t saturated_i32(std::uint64_t value) {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(value, 0x7FFFFFFF));
}

}  // namespace

// Accepts the toolkit's own props or the core's StyledText, of which only the text is taken over.
// Any other type gives null.
void* create_label(const std::any& props, NativeViewKey key) {
    if (const auto* p = props_of<LabelProps>(props)) return label_create(*p, key);
    if (const auto* p = props_of<vyr::core::props::StyledText>(props)) {
        LabelProps converted;
        converted.text = p->text;
        return label_create(converted, key);
    }
    return nullptr;
}

// The core's TextFlag supplies text and enabled state; placeholder, alignment and submit keep
// their defaults.
void* create_text_field(const std::any& props, NativeViewKey key) {
    if (const auto* p = props_of<TextFieldProps>(props)) return text_field_create(*p, key);
    if (const auto* p = props_of<vyr::core::props::TextFlag>(props)) {
        TextFieldProps converted;
        converted.text = p->text;
        converted.enabled = p->enabled;
        return text_field_create(converted, key);
    }
    return nullptr;
}

void* create_text_area(const std::any& props, NativeViewKey key) { return text_area_create(props, key); }

// Core patches are turned into the toolkit's Text patch, so they share its clean-up of runs. An
// attributed text is reduced to its plain characters here, and a patch of an unknown type changes
// nothing.
void update_label(void* view, const std::any& patch) {
    namespace cp = vyr::core::patch;
    if (const auto* p = patch_of<patches::Label>(patch)) {
        apply_label_patch(view, *p);
    } else if (const auto* core = patch_of<cp::StyledText>(patch)) {
        if (const auto* t = std::get_if<cp::Text>(core)) apply_label_patch(view, patches::Text{t->text});
        else if (const auto* a = std::get_if<cp::AttributedText>(core)) apply_label_patch(view, patches::Text{a->text});
    }
}

// Both the toolkit's and the core's patch type are accepted; the core one can only replace the
// text.
void update_text_area(void* view, const std::any& patch) {
    namespace cp = vyr::core::patch;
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
}

void update_text_field(void* view, const std::any& patch) {
    namespace cp = vyr::core::patch;
    // The echo is recorded before the native text is set, so that on_text_changed can recognise
    // the change report that follows and not pass it on as typing. A field without a recorded key
    // gets its text without an echo.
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
                           // With skip set, neither the field nor its pending echo is touched.
                           if (!t.skip) set_text(t.text);
                       },
                       [&](const patches::Placeholder& t) {
                           CText c = to_c_string(t.text);
                           vyr_xaml_text_field_set_placeholder(view, c.c_str());
                       },
                       [&](const patches::Enabled& e) { vyr_xaml_set_enabled(view, e.enabled ? 1 : 0); },
                       [&](const patches::Selection& s) {
                           // Start and length are 64-bit in the patch and 32-bit in the native
                           // call, so large values are capped.
                           vyr_xaml_text_field_select(view, saturated_i32(s.start), saturated_i32(s.length));
                       },
                       [&](const patches::Other&) {},
                   },
                   *p);
    } else if (const auto* core = patch_of<cp::TextField>(patch)) {
        if (const auto* t = std::get_if<cp::Text>(core)) set_text(t->text);
        else vyr_xaml_set_enabled(view, std::get<cp::Enabled>(*core).enabled ? 1 : 0);
    }
}

}  // namespace vyr::winui::kinds
