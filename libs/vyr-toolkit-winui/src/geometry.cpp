// View geometry and modifiers (frames, animation records, gestures, focus,
// children and navigation stacks, popovers, frames) and intrinsic measurement.

#include <algorithm>
#include <cmath>
#include <limits>

#include "lists.hpp"
#include "vyr/core/frame.hpp"
#include "vyr/core/pieces/registries.hpp"
#include "vyr/core/theme.hpp"
#include "vyr/core/tree_services.hpp"
#include "vyr/spec/helpers.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

using vyr::core::NativeView;
using vyr::core::NativeViewKey;
namespace ev = vyr::core::ev;

// Applies layout results to native elements, keeps the parent and child records in step with the
// native tree, and measures elements for layout. Most methods turn a view into its native handle,
// convert values to the native form and make one call. Navigation containers and inspectors need
// more: their children go to inner hosts, found through tables in the shared toolkit state. Those
// tables are borrowed in short blocks, and what is needed is copied out before native calls that
// could come back into this code.
void reellipsize_label(void* label, double width);

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and pins the result to the 32-bit
// range, because converting a double outside that range is undefined. NaN becomes 0.
std::int32_t rounded_i32(double value) noexcept {
    if (std::isnan(value)) return 0;
    double r = std::round(value);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// The result is also what add_gesture compares for duplicates, so two kinds that map to the same
// native value count as one gesture on a view.
std::int32_t native_gesture_kind(std::uint8_t kind, bool canvas) noexcept {
    using vyr::core::GestureKind;
    switch (static_cast<GestureKind>(kind)) {
        case GestureKind::Tap: return VYR_GESTURE_TAP;
        case GestureKind::LongPress: return VYR_GESTURE_LONG_PRESS;
        case GestureKind::DoubleTap: return VYR_GESTURE_DOUBLE_TAP;
        case GestureKind::Press: return VYR_GESTURE_PRESS;
        case GestureKind::Touches: return VYR_GESTURE_TRACE;
        case GestureKind::Drag: return VYR_GESTURE_PAN;
        case GestureKind::Hover: return VYR_GESTURE_HOVER;
        case GestureKind::Pinch: return VYR_GESTURE_PINCH;
        case GestureKind::Rotate: return VYR_GESTURE_ROTATE;
        case GestureKind::Pan: break;
    }
    // Pan, and any byte past the last kind, is the wheel: both axes on a canvas, else sideways only.
    return canvas ? VYR_GESTURE_WHEEL : VYR_GESTURE_WHEEL_HORIZONTAL;
}

namespace {

// The stored curve at progress t, linear between its samples; none is linear.
double curve_at(const std::vector<double>& curve, double t) {
    if (curve.empty()) return t;
    if (curve.size() == 1) return curve.front();
    // Progress is spread over the gaps between samples. With samples 0, 0.2 and 1 and t at 0.75,
    // the position is 1.5, so the result lies halfway between 0.2 and 1, at 0.6.
    double at = std::clamp(t, 0.0, 1.0) * static_cast<double>(curve.size() - 1);
    auto i = static_cast<std::size_t>(std::floor(at));
    // At t of 1 the index is already the last sample and has no right neighbour to blend with.
    if (i + 1 >= curve.size()) return curve.back();
    double f = at - static_cast<double>(i);
    return curve[i] + (curve[i + 1] - curve[i]) * f;
}

// Values above the signed maximum are pinned to it, so 4000000000 becomes 2147483647 and not a
// negative time.
std::int32_t clamp_i32(std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 0x7FFFFFFF)); }

}  // namespace

// Returns null when there is no animation, and callers test for that. The result owns the samples
// its native struct points to, so a caller must hold it until the native call has returned.
std::unique_ptr<NativeAnim> anim_spec_to_c(const std::optional<vyr::core::AnimationSpec>& spec) {
    if (!spec) return nullptr;
    auto out = std::make_unique<NativeAnim>();
    // A linear curve of the same duration serves only to get the progress values of the frames;
    // curve_at then turns each into the value of the real curve.
    vyr::spec::AnimationCurve linear;
    linear.kind = static_cast<std::uint8_t>(vyr::spec::CurveKind::Linear);
    linear.duration_ms = spec->duration_ms;
    for (const auto& sample : vyr::spec::animation_frame_samples(linear))
        out->samples.push_back(curve_at(spec->curve, sample.progress));
    out->anim.delay_ms = clamp_i32(spec->delay_ms);
    out->anim.duration_ms = clamp_i32(spec->duration_ms);
    out->anim.repeat = spec->repeat;
    out->anim.reverse = spec->reverse ? 1 : 0;
    out->anim.sample_count = out->samples.size() > 0x7FFFFFFF ? 0 : static_cast<std::int32_t>(out->samples.size());
    // The pointer is taken after the last push_back, since a growing vector may move its storage.
    out->anim.samples = out->samples.data();
    return out;
}

// ---- frames and modifiers ----

namespace {

// The pointer leads into the map itself, so it may be used only while the caller still holds the
// borrow and the entry is not erased.
std::optional<NavContainer*> nav_of(std::unordered_map<void*, NavContainer>& navs, void* view) {
    if (auto it = navs.find(view); it != navs.end()) return &it->second;
    return std::nullopt;
}

// Scans the navigation records one by one, because the pane content is stored as a value and not
// as a key.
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
    // Pane content of a navigation container stays at the origin with a fixed height; only the
    // width follows the layout. The animation and the list and label steps below are skipped for
    // it.
    if (is_sidebar_content(view)) {
        vyr_xaml_set_geometry(view, 0, 0, rounded_i32(frame.width), 60);
        return;
    }
    std::int32_t x = rounded_i32(frame.x), y = rounded_i32(frame.y), w = rounded_i32(frame.width),
                 h = rounded_i32(frame.height);
    if (auto anim = anim_spec_to_c(animation)) vyr_xaml_set_geometry_animated(view, x, y, w, h, anim->get());
    else vyr_xaml_set_geometry(view, x, y, w, h);
    // The borrow ends with the condition, so the table is free again while list_resized runs.
    if (toolkit_state().native_lists.borrow()->contains(view)) list_resized(view, w, h);
    // Stays negative when the view has no ellipsis record, which turns off the check below.
    double stored = -1;
    {
        auto entries = toolkit_state().label_ellipsis.borrow();
        if (auto it = entries->find(view); it != entries->end()) stored = it->second.width;
    }
    // The text is fitted again only when the width really changed: a stored 120.2 against a new
    // 120 is left alone, while 121 is fitted again. The borrow above has ended by then.
    if (stored >= 0 && std::fabs(stored - w) > 0.25) reellipsize_label(view, w);
}

void WinuiBackend::set_size(NativeView view, double width, double height) {
    vyr_xaml_resize(native_handle(view), width, height);
}

void WinuiBackend::set_opacity(NativeView view, double opacity, const std::optional<vyr::core::AnimationSpec>& animation) {
    auto anim = anim_spec_to_c(animation);
    // The local keeps the samples alive for the length of the call; null means the opacity is set
    // without animation.
    vyr_xaml_set_opacity(native_handle(view), opacity, anim ? anim->get() : nullptr);
}

void WinuiBackend::set_transform(NativeView view, const vyr::core::Transform& t,
                                 const std::optional<vyr::core::AnimationSpec>& animation) {
    auto anim = anim_spec_to_c(animation);
    vyr_xaml_set_transform(native_handle(view), t.translate_x, t.translate_y, t.scale_x, t.scale_y, t.rotation,
                           anim ? anim->get() : nullptr);
}

void WinuiBackend::set_visible(NativeView view, bool visible) { vyr_xaml_set_visible(native_handle(view), visible ? 1 : 0); }

void WinuiBackend::set_hit_slop(NativeView view, NativeViewKey, const vyr::core::HitSlop& insets) {
    double left = insets[1], right = insets[3];
    // The insets are given by reading direction, so the sides change places in a right-to-left
    // layout: 4 and 10 at indexes 1 and 3 become left 10 and right 4.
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
    // Whether the view is a canvas is read now and fixes the native kind, so a canvas must be in
    // the table before its gestures are added.
    bool canvas = toolkit_state().canvas_views.borrow()->contains(view);
    std::int32_t native_kind = native_gesture_kind(kind, canvas);
    {
        auto table = toolkit_state().gestures.borrow();
        auto& kinds = (*table)[view];
        // A native kind is enabled once per view; a repeated request ends here and does not reach
        // the native layer.
        if (std::find(kinds.begin(), kinds.end(), native_kind) != kinds.end()) return;
        kinds.push_back(native_kind);
    }
    vyr_xaml_enable_gesture(view, key, native_kind, &on_gesture);
}

std::pair<bool, NativeView> WinuiBackend::set_selectable(NativeView view, bool flag) {
    vyr_xaml_label_set_selectable(native_handle(view), flag ? 1 : 0);
    // The label is changed in place, so the view handed back is the one passed in.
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
    // A view without a content host has nothing to size, and the call does nothing.
    if (host != nullptr) vyr_xaml_scroll_size_content(host, rounded_i32(width), rounded_i32(height));
}

void WinuiBackend::scroll_to(NativeView view, const vyr::core::Rect& r, bool animated) {
    vyr_xaml_scroll_reveal(native_handle(view), r.x, r.y, r.width, r.height, animated ? 1 : 0);
}

void WinuiBackend::set_inert(NativeView view, NativeViewKey, bool inert) {
    vyr_xaml_set_inert(native_handle(view), inert ? 0 : 1);
}

void WinuiBackend::set_layout_direction(NativeView native, std::string_view kind, vyr::core::LayoutDirection direction) {
    // For these kinds the direction is not passed on to the native element at all.
    if (kind == "vyr.nav" || kind == "vyr.list" || kind == "vyr.scroll" || kind == "vyr.nav_page" ||
        kind == "vyr.container")
        return;
    void* view = native_handle(native);
    std::int32_t rtl = direction == vyr::core::LayoutDirection::Rtl ? 1 : 0;
    if (kind == "vyr.label") {
        // The label call takes direction and alignment together, so the stored alignment is sent
        // again; 0 is used when none was recorded.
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
    // The callback is registered before the native frame is requested, so that the token can
    // already be resolved when the frame arrives. The handle keeps only the token, which is enough
    // to cancel the request.
    std::uint64_t token = vyr::core::frame_callback_insert([shared](const vyr::core::FrameArgument& argument) {
        // An empty callback is allowed and simply does nothing on its frame.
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
    // The first native argument picks the form: 0 for no badge, 1 for a number, 2 for a dot. The
    // second argument matters only for the number.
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

// ---- children and navigation stacks ----

void show_selected_page(void* nav) {
    // Pages are copied with their visibility so that the borrow is over before native calls are
    // made.
    std::vector<std::pair<void*, bool>> pages;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        auto record = nav_of(*navs, nav);
        if (!record || (*record)->pages.empty()) return;
        // The selection may point past the end after pages were removed; it then falls back to the
        // last page. With three pages, a selection of 7 shows index 2. The check for an empty list
        // above keeps the subtraction from wrapping.
        std::size_t shown = std::min((*record)->selected, (*record)->pages.size() - 1);
        for (std::size_t i = 0; i < (*record)->pages.size(); ++i) pages.emplace_back((*record)->pages[i].view, i == shown);
    }
    for (auto [page, visible] : pages) vyr_xaml_set_visible(page, visible ? 1 : 0);
}

// Brings the native side in line with the record and must follow each change to the pages. A stack
// shows its last page, with that page's title as header and a back button once there are two
// pages. A container that only has a selection shows the selected page, and one with neither is
// left alone.
void refresh_nav_stack(void* nav) {
    bool stack = false, selection = false;
    std::vector<void*> pages;
    std::string title;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        auto record = nav_of(*navs, nav);
        if (!record) return;
        stack = (*record)->stack;
        selection = (*record)->selection;
        for (const auto& page : (*record)->pages) pages.push_back(page.view);
        if (!(*record)->pages.empty()) title = (*record)->pages.back().title;
    }
    if (!stack) {
        if (selection) show_selected_page(nav);
        return;
    }
    // Comparing i + 1 with the size marks the last page without subtracting from a size that may
    // be zero.
    for (std::size_t i = 0; i < pages.size(); ++i) vyr_xaml_set_visible(pages[i], i + 1 == pages.size() ? 1 : 0);
    vyr_xaml_nav_set_back_visible(nav, pages.size() > 1 ? 1 : 0);
    CText c = to_c_string(title);
    vyr_xaml_nav_set_header(nav, c.c_str());
}

void sync_nav_index(void* nav);

namespace {

void report_page_size(void* nav, void* page, NativeViewKey key) {
    // Runs later on the UI thread, when the container or the page may be gone. Both are therefore
    // looked up again, and the page pointer is only compared, never followed.
    winui_post_to_ui([nav, page, key] {
        void* host = nullptr;
        {
            auto navs = toolkit_state().nav_containers.borrow();
            auto record = nav_of(*navs, nav);
            if (!record) return;
            auto& pages = (*record)->pages;
            if (std::none_of(pages.begin(), pages.end(), [&](const NavPage& p) { return p.view == page; })) return;
            host = (*record)->pane;
        }
        double w = 0, h = 0;
        // The size is that of the pane hosting the page, not of the page itself.
        vyr_xaml_actual_size(host, &w, &h);
        // A pane that has not been laid out yet has no size, and a zero size is not reported.
        if (w > 0 && h > 0) dispatch_native_event(key, ev::Resized{w, h});
    });
}

}  // namespace

// The parent decides the path: a navigation container, an inspector, a view with a content host,
// or a plain element. The first two also record the child, which later sizing, syncing and removal
// rely on.
void WinuiBackend::insert_child(NativeView parent_view, NativeView child_view, std::size_t index) {
    void* parent = native_handle(parent_view);
    void* child = native_handle(child_view);
    // This is a copy for choosing the path. Changes go to the record in the table, which is
    // borrowed again below.
    std::optional<NavContainer> nav;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        if (auto record = nav_of(*navs, parent)) nav = **record;
    }
    if (nav) {
        // In a stack each child is a page. Otherwise index 0 is the pane content and higher
        // indexes are pages.
        if (nav->stack || index != 0) {
            vyr_xaml_add_child(nav->pane, child);
            NativeViewKey key = view_key_of(child).value_or(0);
            {
                auto navs = toolkit_state().nav_containers.borrow();
                auto& record = (*navs)[parent];
                // The first page of a stack takes over the root title; later pages start with an
                // empty one.
                std::string title = record.stack && record.pages.empty() ? record.root_title : std::string();
                record.pages.push_back(NavPage{child, key, std::move(title)});
            }
            (*toolkit_state().nav_by_key.borrow())[key] = parent;
            // The page has to be in the record before these calls, since they work from the
            // container's record and report_page_size drops pages it cannot find there.
            sync_nav_index(parent);
            report_page_size(parent, child, key);
            refresh_nav_stack(parent);
        } else {
            vyr_xaml_nav_set_pane(parent, child);
            (*toolkit_state().nav_containers.borrow())[parent].pane_content = child;
            // The child is also remembered by itself, and remove_child takes it out again. The
            // pane_content field set above is what set_frame uses to treat this view differently.
            toolkit_state().nav_sidebar_items.borrow()->insert(child);
        }
        return;
    }
    std::optional<InspectorRecord> inspector;
    {
        auto table = toolkit_state().inspectors.borrow();
        if (auto it = table->find(parent); it != table->end()) inspector = it->second;
    }
    if (inspector) {
        // A child without a pane record counts as side 0, the content side, with its own key, or
        // key 0 if it has none.
        std::pair<NativeViewKey, std::uint8_t> pane{view_key_of(child).value_or(0), 0};
        {
            auto panes = toolkit_state().inspector_pane_views.borrow();
            if (auto it = panes->find(child); it != panes->end()) pane = it->second;
        }
        vyr_xaml_add_child(pane.second == 1 ? inspector->pane : inspector->content, child);
        auto table = toolkit_state().inspector_panes.borrow();
        // The pair holds the content key first and the pane key second, matching sides 0 and 1.
        auto& entry = (*table)[inspector->key];
        (pane.second == 1 ? entry.second : entry.first) = pane.first;
        return;
    }
    void* host = nullptr;
    {
        auto hosts = toolkit_state().content_hosts.borrow();
        if (auto it = hosts->find(parent); it != hosts->end()) host = it->second;
    }
    vyr_xaml_add_child(host != nullptr ? host : parent, child);
}

void WinuiBackend::remove_child(NativeView parent_view, NativeView child_view) {
    void* parent = native_handle(parent_view);
    void* child = native_handle(child_view);
    void* page_host = nullptr;
    bool is_nav = false;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        if (auto record = nav_of(*navs, parent)) {
            is_nav = true;
            // The record is cleaned before the native removal, so the refresh at the end no longer
            // sees the child and a stack shows the page below it.
            std::erase_if((*record)->pages, [&](const NavPage& p) { return p.view == child; });
            if ((*record)->pane_content == child) (*record)->pane_content = nullptr;
            page_host = (*record)->pane;
        }
    }
    if (is_nav) {
        // Erasing does nothing for a child that was a page and never in this set.
        toolkit_state().nav_sidebar_items.borrow()->erase(child);
        vyr_xaml_remove_child(page_host, child);
        sync_nav_index(parent);
        refresh_nav_stack(parent);
        return;
    }
    void* host = nullptr;
    {
        auto table = toolkit_state().inspectors.borrow();
        if (auto it = table->find(parent); it != table->end()) {
            auto panes = toolkit_state().inspector_pane_views.borrow();
            auto pane = panes->find(child);
            // This must choose the same side as insert_child, including content for a child
            // without a pane record, or the child would be looked for in the wrong host.
            host = pane != panes->end() && pane->second.second == 1 ? it->second.pane : it->second.content;
        }
    }
    // Reached without a host when the parent is no inspector; the content host is tried next, then
    // the parent itself.
    if (host == nullptr) {
        auto hosts = toolkit_state().content_hosts.borrow();
        if (auto it = hosts->find(parent); it != hosts->end()) host = it->second;
    }
    vyr_xaml_remove_child(host != nullptr ? host : parent, child);
}

// ---- measurement ----

namespace {

// An axis left at -1 has no given size, so the default call asks for the natural size.
vyr::core::Size desired(void* view, double width = -1, double height = -1) {
    double w = 0, h = 0;
    vyr_xaml_piece_measure(view, width, height, &w, &h);
    return {w, h};
}

}  // namespace

vyr::core::Size text_area_measure(void* view, const vyr::core::LayoutProposal& proposal) {
    // A proposed width below 160 is raised to 160, and 300 is used when none is proposed.
    double width = proposal.width ? std::max(*proposal.width, 160.0) : 300.0;
    std::optional<TextAreaMetrics> metrics;
    {
        auto table = toolkit_state().text_area_metrics.borrow();
        if (auto it = table->find(view); it != table->end()) metrics = it->second;
    }
    // With a line height of 20, a minimum of 2 lines and a maximum of 5, the height stays between
    // 52 and 112. A maximum of 0 lines means no upper limit, and without metrics only the floor of
    // 32 applies.
    double minimum = metrics ? metrics->min_lines * metrics->line_height + 12.0 : 32.0;
    double maximum = metrics && metrics->max_lines != 0 ? metrics->max_lines * metrics->line_height + 12.0
                                                        : std::numeric_limits<double>::max();
    // Measured at the final width, because wrapping makes the height depend on it.
    double h = desired(view, width, -1).height;
    // The maximum is applied last and so wins should the two limits cross.
    return {width, std::min(maximum, std::max(h, minimum))};
}

vyr::core::Size picker_measure(void* view) {
    auto d = desired(view);
    return {std::max(d.width, 120.0), std::max(d.height, 32.0)};
}

// Kinds are tested in order and the first match answers. Registered hooks come after the built-in
// kinds and so cannot replace them, and what remains gets its natural size or the proposal.
vyr::core::Size WinuiBackend::measure_view(NativeView native, std::string_view kind,
                                           const vyr::core::LayoutProposal& proposal) {
    void* view = native_handle(native);
    const auto& pw = proposal.width;
    const auto& ph = proposal.height;
    // A list is not measured: it takes the space proposed, and an axis without a proposal gives 0.
    if (kind == "vyr.list") return {pw.value_or(0.0), ph.value_or(0.0)};
    if (kind == "vyr.label") {
        auto d = desired(view);
        // The label is measured again only when its natural width does not fit. At a natural 240.3
        // and a proposed 200 it becomes 200 wide, with the height of the wrapped text; a natural
        // 99.2 that fits becomes 100.
        if (pw && d.width > *pw) return {std::ceil(*pw), std::ceil(desired(view, *pw, -1).height)};
        return {std::ceil(d.width), std::ceil(d.height)};
    }
    if (kind == "vyr.button") {
        auto d = desired(view);
        return {std::ceil(d.width), std::ceil(d.height)};
    }
    if (kind == "vyr.slider") return {pw.value_or(180.0), std::max(desired(view).height, 24.0)};
    if (kind == "vyr.picker") return picker_measure(view);
    if (kind == "vyr.divider") return {pw.value_or(0.0), 1.0};
    if (kind == "vyr.progress") {
        auto d = desired(view);
        if (vyr_xaml_progress_kind(view) == 1) {
            // This progress kind is kept square by its longer side, at least 20, so 16 by 24
            // becomes 24 by 24. A NaN height is ignored.
            double side = std::isnan(d.height) ? d.width : std::max(d.width, d.height);
            side = std::max(side, 20.0);
            return {side, side};
        }
        return {pw.value_or(std::max(d.width, 20.0)), std::max(d.height, 6.0)};
    }
    if (kind == "vyr.nav_menu") {
        // Menus in this table take no space of their own in the layout.
        if (toolkit_state().nav_menu_navs.borrow()->contains(view)) return {0.0, 0.0};
        std::pair<std::size_t, std::size_t> counts{0, 0};
        {
            auto lists = toolkit_state().navlists.borrow();
            if (auto it = lists->find(view); it != lists->end()) counts = it->second;
        }
        // Two entries in the first count and five in the second give 5 * 32 + 2 * 40 + 8 = 248,
        // used when no height is proposed.
        double height = static_cast<double>(counts.second) * 32.0 + static_cast<double>(counts.first) * 40.0 + 8.0;
        return {pw.value_or(220.0), ph.value_or(height)};
    }
    if (kind == "vyr.text_area") return text_area_measure(view, proposal);
    if (kind == "vyr.text_field") return {pw.value_or(180.0), std::max(desired(view).height, 28.0)};
    // The test for an empty table avoids building a string for the lookup on each measurement.
    if (!kind_hooks.empty()) {
        // A hook gets only the proposed width. A kind registered without a size function goes on
        // to the general case.
        if (auto it = kind_hooks.find(std::string(kind)); it != kind_hooks.end() && it->second.size)
            return it->second.size(*this, native, pw);
    }
    auto d = desired(view);
    return {std::ceil(pw.value_or(d.width)), std::ceil(ph.value_or(d.height))};
}

// The result is the native baseline offset of the view when laid out at the given height, or
// nothing if there is none.
std::optional<double> WinuiBackend::measure_height_for_width(NativeView view, std::string_view kind, double height) {
    auto parsed = vyr::core::piece_kind_from_name(kind);
    using vyr::core::PieceKind;
    // A kind name that does not parse is still asked, since only the native layer can tell whether
    // it has a baseline.
    bool has_baseline = !parsed || *parsed == PieceKind::Label || *parsed == PieceKind::Button ||
                        *parsed == PieceKind::TextField || *parsed == PieceKind::TextArea ||
                        *parsed == PieceKind::Picker || *parsed == PieceKind::Tree || *parsed == PieceKind::ListItem;
    // No element has no baseline; the native layer answers -1 for "none", and a
    // non-finite offset cannot be aligned to.
    if (!has_baseline || view == 0) return std::nullopt;
    double x = vyr_xaml_baseline(native_handle(view), height);
    if (std::isfinite(x) && x >= 0) return x;
    return std::nullopt;
}

vyr::core::NativeHitInfo WinuiBackend::native_hit_info(NativeView view) {
    VyrElementFacts facts{};
    // Each bit vouches for one group of facts, and groups without their bit keep the default in
    // the result. Bits of 5, for example, fill in the opacity and the geometry but not the
    // translation.
    std::int32_t bits = vyr_xaml_query_element(native_handle(view), &facts);
    vyr::core::NativeHitInfo info;
    if (bits & 1) info.scale = facts.opacity;
    if (bits & 2) info.offset = std::pair<double, double>{facts.translate_x, facts.translate_y};
    if (bits & 4) info.rect = vyr::core::Rect{facts.x, facts.y, facts.width, facts.height};
    if (bits & 8) info.second_rect = vyr::core::Rect{facts.red, facts.green, facts.blue, facts.alpha};
    return info;
}

}  // namespace vyr::winui
