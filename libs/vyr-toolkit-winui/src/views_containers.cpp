// Container views: plain containers, scrolls, covers (shown over the main
// window or as a sheet) and inspectors with their panes.

#include <cmath>
#include <tuple>

#include "view_kinds.hpp"
#include "vyr/process/log.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui::kinds {

namespace ev = vyr::core::ev;

namespace {

// Makes a scroll whether or not the props match. Without ScrollProps it passes axes 0 and zero for
// each option, yet still connects on_scroll under the key.
void* scroll_create(const std::any& props, NativeViewKey key) {
    ScrollProps p;
    bool given = false;
    if (const auto* s = props_of<ScrollProps>(props)) {
        p = *s;
        given = true;
    }
    void* content = nullptr;
    void* scroll = vyr_xaml_scroll_new(&content, given ? p.axes : 0);
    // The control hands back its inner content view through the out pointer. The map leads from
    // the scroll to that view, and a null content leaves no entry.
    if (content != nullptr) (*toolkit_state().content_hosts.borrow())[scroll] = content;
    if (given) {
        // A number goes through only when its switch is on. An indicator_value of 40 is sent as
        // 0.0 unless the mode is VYR_SNAP_INTERVAL, and the zoom limits are both 0.0 without zoom.
        vyr_xaml_scroll_configure(scroll, key, p.hide_bars ? 1 : 0, p.indicator_mode,
                                  p.indicator_mode == VYR_SNAP_INTERVAL ? p.indicator_value : 0.0,
                                  p.zoom ? p.min_zoom : 0.0, p.zoom ? p.max_zoom : 0.0, p.report_offsets ? 1 : 0,
                                  p.report_phases ? 1 : 0, &on_scroll);
    } else {
        vyr_xaml_scroll_configure(scroll, key, 0, 0, 0.0, 0.0, 0.0, 0, 0, &on_scroll);
    }
    return scroll;
}

// The cover starts hidden and waits for a CoverShow patch. Its key is stored by view because
// show_cover and hide_cover receive only the pointer and need the key for their events.
void* cover_create(const std::any& props, NativeViewKey key) {
    void* cover = vyr_xaml_container_new();
    vyr_xaml_set_visible(cover, 0);
    (*toolkit_state().cover_keys.borrow())[cover] = key;
    if (const auto* p = props_of<CoverProps>(props)) {
        // Being a sheet wins over the dismiss flags: a sheet gets no escape handler here, even
        // with dismiss_a or dismiss_b set. Other covers get one if either flag is set.
        if (p->sheet) toolkit_state().sheet_covers.borrow()->insert(cover);
        else if (p->dismiss_a || p->dismiss_b) vyr_xaml_cover_escape(cover, key, &on_cover_escape);
    } else {
        vyr::process::log_warn(kLogTarget, "vyr.cover: props are not CoverProps; a plain cover is used");
    }
    return cover;
}

// Props of another type leave the defaults of InspectorProps in force, so an inspector is still
// made.
void* inspector_create(const std::any& props, NativeViewKey key) {
    InspectorProps p;
    if (const auto* given = props_of<InspectorProps>(props)) p = *given;
    void* content = nullptr;
    void* pane = nullptr;
    // The call fills content and pane through its last two arguments, so the record can only be
    // stored after it. An empty pane entry is set up under the same key.
    void* inspector =
        vyr_xaml_inspector_new(key, p.width, p.open ? 1 : 0, p.pane_left ? 1 : 0, &on_inspector_pane, &content, &pane);
    (*toolkit_state().inspectors.borrow())[inspector] = InspectorRecord{key, pane, content};
    (*toolkit_state().inspector_panes.borrow())[key] = {};
    return inspector;
}

// Paints the cover, moves it into the main window, sizes it, makes it visible, records it and only
// then sends the event. A handler of that event therefore finds the cover already in place.
void show_cover(WinuiBackend& backend, void* cover, const std::optional<ThemeColor>& background) {
    // The key with all bits set stands for "not found". A cover without an entry is still shown,
    // and its event goes out under that value.
    NativeViewKey key = ~NativeViewKey{0};
    {
        // The block limits the borrow to the lookup, so it is over before the event is dispatched
        // at the end.
        auto keys = toolkit_state().cover_keys.borrow();
        if (auto it = keys->find(cover); it != keys->end()) key = it->second;
    }
    vyr_xaml_hit_testable(cover);
    if (background) {
        vyr_xaml_container_set_background(cover, packed_color(*background));
        // A theme color is packed now for the first paint and again by the hook with the palette
        // it is given. A fixed color needs no repaint, so null goes into slot 0 in place of a hook
        // from an earlier show.
        if (background->uses_theme()) {
            // The hook outlives this call, so it captures its own copy of the color and not the
            // reference to the patch.
            ThemeColor c = *background;
            set_theme_hook(
                cover, 0,
                std::make_shared<const std::function<void(void*, const ThemePalette&)>>(
                    [c](void* v, const ThemePalette& p) { vyr_xaml_container_set_background(v, packed_color(c, p)); }));
        } else {
            set_theme_hook(cover, 0, nullptr);
        }
    } else {
        vyr_xaml_default_background(cover);
        set_theme_hook(cover, 0,
                       std::make_shared<const std::function<void(void*, const ThemePalette&)>>(
                           [](void* v, const ThemePalette&) { vyr_xaml_default_background(v); }));
    }
    // Lifted above everything else of the main window.
    if (backend.main_window != nullptr) {
        // The root must stay usable until the cover has been moved under it, so it is given to
        // vyr_xaml_destroy last.
        void* root = vyr_xaml_window_root_canvas(backend.main_window);
        vyr_xaml_reparent(root, cover);
        vyr_xaml_destroy(root);
    }
    double width = 0, height = 0;
    vyr_xaml_window_get_size(nullptr, &width, &height);
    // The negated tests also catch NaN. If either side is unusable, both are replaced by the last
    // known content size, so width and height come from the same source.
    if (!(width > 0) || !(height > 0)) std::tie(width, height) = *toolkit_state().last_content_size.borrow();
    bool sheet = toolkit_state().sheet_covers.borrow()->contains(cover);
    double top = 0, cover_height = height;
    if (sheet) {
        // A sheet takes the lower half. With a height of 701, half is 350, top is 351 and the
        // sheet ends exactly at 701; taking top as the remainder leaves no gap at the bottom.
        double half = std::floor(height * 0.5);
        top = height - half;
        cover_height = half;
    }
    vyr_xaml_set_geometry(cover, 0, rounded_i32(top), rounded_i32(width), rounded_i32(cover_height));
    vyr_xaml_set_visible(cover, 1);
    toolkit_state().presented_covers.borrow()->push_back(CoverEntry{cover, key});
    // Reports the size before rounding, and for a sheet the half height, not that of the window.
    dispatch_native_event(key, ev::Resized{width, cover_height});
}

// Only hides the view. Its entries in cover_keys and sheet_covers stay, so the same cover can be
// shown again later.
void hide_cover(void* cover) {
    vyr_xaml_set_visible(cover, 0);
    NativeViewKey key = ~NativeViewKey{0};
    {
        auto keys = toolkit_state().cover_keys.borrow();
        if (auto it = keys->find(cover); it != keys->end()) key = it->second;
    }
    // Removes every entry for this view, so one hide is enough even after several shows.
    std::erase_if(*toolkit_state().presented_covers.borrow(), [&](const CoverEntry& e) { return e.view == cover; });
    // Sent after the list is updated, so a handler no longer finds this cover among the presented
    // ones.
    dispatch_native_event(key, ev::CoverHidden{});
}

}  // namespace

// Props of another type give a plain container without a style.
void* create_container(const std::any& props) {
    void* view = vyr_xaml_container_new();
    if (const auto* style = props_of<ContainerStyle>(props)) create_container_style(view, *style);
    return view;
}

void* create_scroll(const std::any& props, NativeViewKey key) { return scroll_create(props, key); }

void* create_cover(const std::any& props, NativeViewKey key) { return cover_create(props, key); }

void* create_inspector(const std::any& props, NativeViewKey key) { return inspector_create(props, key); }

// The view is an ordinary container; what makes it a pane is its entry in inspector_pane_views.
// Without matching props the mode is 0.
void* create_inspector_pane(const std::any& props, NativeViewKey key) {
    const auto* p = props_of<InspectorPaneProps>(props);
    void* view = vyr_xaml_container_new();
    (*toolkit_state().inspector_pane_views.borrow())[view] = {key, p ? p->mode : std::uint8_t{0}};
    return view;
}

// A patch holds either a whole style or just a background. The animation is used only for the
// background; a style is applied without it.
void update_container(void* view, const std::any& patch, const std::optional<vyr::core::AnimationSpec>& animation) {
    if (const auto* p = patch_of<patches::Container>(patch)) {
        if (const auto* style = std::get_if<ContainerStyle>(p)) update_container_style(view, *style);
        else set_container_background(view, std::get<patches::Background>(*p).background, animation);
    }
}

void update_scroll(void* view, const std::any& patch) {
    if (const auto* p = patch_of<patches::Scroll>(patch)) vyr_xaml_scroll_zoom(view, p->value, p->flag ? 1 : 0);
}

// Acts on a show or a hide; other patches leave the cover as it is. Only showing needs the
// backend, for its main window.
void update_cover(WinuiBackend& backend, void* view, const std::any& patch) {
    const auto* p = patch_of<patches::Cover>(patch);
    if (!p) return;
    if (const auto* show = std::get_if<patches::CoverShow>(p)) show_cover(backend, view, show->background);
    else if (std::holds_alternative<patches::CoverHide>(*p)) hide_cover(view);
}

void update_inspector(void* view, const std::any& patch) {
    if (const auto* p = patch_of<patches::InspectorPane>(patch)) vyr_xaml_inspector_set_pane(view, p->open ? 1 : 0);
}

}  // namespace vyr::winui::kinds
