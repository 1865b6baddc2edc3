// A view's frame and modifiers: size, opacity, hit slop, focus, gestures,
// selection, scrolling, layout direction, frame requests, tooltips and the taskbar badge.

#include <algorithm>
#include <cmath>

#include "lists.hpp"
#include "vyr/core/tree/frame.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

using vyr::core::NativeView;
using vyr::core::NativeViewKey;
namespace ev = vyr::core::ev;

void reellipsize_label(void* label, double width);

namespace {

bool is_sidebar_content(void* view) {
    auto navs = toolkit_state().nav_containers.borrow();
    for (const auto& [_, record] : *navs)
        if (record.pane_content == view) return true;
    return false;
}

}  // namespace

void WinuiBackend::set_frame(NativeView native, const vyr::core::Rect& frame,
                             const std::optional<vyr::core::AnimationSpec>& animation) {
    void* view = native_handle(native);
    if (is_sidebar_content(view)) {
        vyr_xaml_set_geometry(view, 0, 0, rounded_i32(frame.width), 60);
        return;
    }
    std::int32_t x = rounded_i32(frame.x), y = rounded_i32(frame.y), w = rounded_i32(frame.width),
                 h = rounded_i32(frame.height);
    if (auto anim = anim_spec_to_c(animation)) vyr_xaml_set_geometry_animated(view, x, y, w, h, anim->get());
    else vyr_xaml_set_geometry(view, x, y, w, h);
    if (toolkit_state().native_lists.borrow()->contains(view)) list_resized(view, w, h);
    double stored = -1;
    {
        auto entries = toolkit_state().label_ellipsis.borrow();
        if (auto it = entries->find(view); it != entries->end()) stored = it->second.width;
    }
    if (stored >= 0 && std::fabs(stored - w) > 0.25) reellipsize_label(view, w);
}

void WinuiBackend::set_size(NativeView view, double width, double height) {
    vyr_xaml_resize(native_handle(view), width, height);
}

void WinuiBackend::set_opacity(NativeView view, double opacity,
                               const std::optional<vyr::core::AnimationSpec>& animation) {
    auto anim = anim_spec_to_c(animation);
    vyr_xaml_set_opacity(native_handle(view), opacity, anim ? anim->get() : nullptr);
}

void WinuiBackend::set_transform(NativeView view, const vyr::core::Transform& t,
                                 const std::optional<vyr::core::AnimationSpec>& animation) {
    auto anim = anim_spec_to_c(animation);
    vyr_xaml_set_transform(native_handle(view), t.translate_x, t.translate_y, t.scale_x, t.scale_y, t.rotation,
                           anim ? anim->get() : nullptr);
}

void WinuiBackend::set_visible(NativeView view, bool visible) {
    vyr_xaml_set_visible(native_handle(view), visible ? 1 : 0);
}

void WinuiBackend::set_hit_slop(NativeView view, NativeViewKey, const vyr::core::HitSlop& insets) {
    double left = insets[1], right = insets[3];
    if (vyr::core::rtl_layout()) std::swap(left, right);
    vyr_xaml_set_hit_slop(native_handle(view), left, insets[0], right, insets[2]);
}

void WinuiBackend::set_manipulation_axes(NativeView view, NativeViewKey, std::uint8_t mode) {
    using vyr::core::DragAxis;
    std::int32_t native = VYR_DRAG_VERTICAL;  // also for a byte past the last axis
    switch (static_cast<DragAxis>(mode)) {
        case DragAxis::Horizontal: native = VYR_DRAG_HORIZONTAL; break;
        case DragAxis::Free: native = VYR_DRAG_FREE; break;
        case DragAxis::Vertical: break;
    }
    vyr_xaml_set_drag_mode(native_handle(view), native);
}

void WinuiBackend::set_focusable(NativeView view, NativeViewKey key, bool focusable) {
    if (!focusable) return;
    vyr_xaml_set_focusable(native_handle(view), key, &key_accepts_query, &text_input_query, &on_canvas_key,
                           &on_focus_changed);
}

void WinuiBackend::add_gesture(NativeView native, NativeViewKey key, std::uint8_t kind) {
    void* view = native_handle(native);
    bool canvas = toolkit_state().canvas_views.borrow()->contains(view);
    std::int32_t native_kind = native_gesture_kind(kind, canvas);
    {
        auto table = toolkit_state().gestures.borrow();
        auto& kinds = (*table)[view];
        if (std::find(kinds.begin(), kinds.end(), native_kind) != kinds.end()) return;
        kinds.push_back(native_kind);
    }
    vyr_xaml_enable_gesture(view, key, native_kind, &on_gesture);
}

std::pair<bool, NativeView> WinuiBackend::set_selectable(NativeView view, bool flag) {
    vyr_xaml_label_set_selectable(native_handle(view), flag ? 1 : 0);
    return {false, view};
}

bool WinuiBackend::toggle_nav_pane(NativeView) { return vyr_xaml_toggle_sidebar() != 0; }

void WinuiBackend::set_window_drag_region(NativeView native, bool flag) {
    void* view = native_handle(native);
    if (flag) toolkit_state().drag_regions.borrow()->insert(view);
    else toolkit_state().drag_regions.borrow()->erase(view);
    vyr_xaml_set_drag_region(view, flag ? 1 : 0);
}

void WinuiBackend::set_scroll_extent(NativeView view, double width, double height) {
    void* host = nullptr;
    {
        auto hosts = toolkit_state().content_hosts.borrow();
        if (auto it = hosts->find(native_handle(view)); it != hosts->end()) host = it->second;
    }
    if (host != nullptr) vyr_xaml_scroll_size_content(host, rounded_i32(width), rounded_i32(height));
}

void WinuiBackend::scroll_to(NativeView view, const vyr::core::Rect& r, bool animated) {
    vyr_xaml_scroll_reveal(native_handle(view), r.x, r.y, r.width, r.height, animated ? 1 : 0);
}

void WinuiBackend::set_inert(NativeView view, NativeViewKey, bool inert) {
    vyr_xaml_set_inert(native_handle(view), inert ? 0 : 1);
}

void WinuiBackend::set_layout_direction(NativeView native, std::string_view kind,
                                        vyr::core::LayoutDirection direction) {
    if (kind == "vyr.nav" || kind == "vyr.list" || kind == "vyr.scroll" || kind == "vyr.nav_page" ||
        kind == "vyr.container")
        return;
    void* view = native_handle(native);
    std::int32_t rtl = direction == vyr::core::LayoutDirection::Rtl ? 1 : 0;
    if (kind == "vyr.label") {
        std::uint8_t alignment = 0;
        {
            auto table = toolkit_state().label_alignments.borrow();
            if (auto it = table->find(view); it != table->end()) alignment = it->second;
        }
        vyr_xaml_label_set_direction(view, rtl, alignment);
        return;
    }
    vyr_xaml_set_flow_direction(view, rtl);
}

void WinuiBackend::trap_focus(NativeView view, NativeViewKey, bool trap) {
    vyr_xaml_cover_capture_focus(native_handle(view), trap ? 1 : 0);
}

bool WinuiBackend::show_popover(NativeView anchor, NativeView content, double width, double height,
                                NativeViewKey content_key) {
    return vyr_xaml_popover(native_handle(anchor), native_handle(content), width, height, content_key,
                            &on_popover_dismissed) != 0;
}

void WinuiBackend::dismiss_popover(NativeView content) { vyr_xaml_close_popover(native_handle(content)); }

vyr::core::FrameRequestHandle WinuiBackend::request_frame(NativeView, vyr::core::FrameCallback callback) {
    auto shared = std::make_shared<vyr::core::FrameCallback>(std::move(callback));
    std::uint64_t token = vyr::core::frame_callback_insert([shared](const vyr::core::FrameArgument& argument) {
        if (*shared) (*shared)(argument.frame_time);
    });
    frame_request_native(token);
    return vyr::core::FrameRequestHandle{token, [token] { cancel_frame_request(token); }};
}

void WinuiBackend::set_tooltip(NativeView view, std::string_view text) {
    CText c = to_c_string(text);
    vyr_xaml_set_tooltip(native_handle(view), c.c_str());
}

void WinuiBackend::set_taskbar_badge(const vyr::core::TaskbarBadge& badge) {
    std::visit(
        [](const auto& b) {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, vyr::core::TaskbarBadge::None>) vyr_xaml_set_app_badge(0, 0);
            else if constexpr (std::is_same_v<B, std::uint32_t>) vyr_xaml_set_app_badge(1, b);
            else if constexpr (std::is_same_v<B, vyr::core::TaskbarBadge::Dot>) vyr_xaml_set_app_badge(2, 0);
            // A badge with text has no native form.
        },
        badge.value);
}
}  // namespace vyr::winui
