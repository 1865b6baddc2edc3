// Native views as the tree sees them. Piece kinds go to their renderer and a
// kind nothing can draw becomes a visible placeholder; the built-in kinds, and
// the per-view operations below, belong to the native view layer, which fills
// them in through the hooks (until then each logs once and does the least).

#include "vyr/core/pieces/registries.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/run.hpp"

namespace vyr::winui {

using vyr::core::NativeView;
using vyr::core::NativeViewKey;

void* placeholder_view(std::string_view kind) {
    vyr::core::spec_placeholder_warning(kind, "xaml");
    CText text = to_c_string("\u27E8" + std::string(kind) + "\u27E9");
    return vyr_xaml_label_new(text.c_str(), 1);
}

NativeView WinuiBackend::create_native_view(std::string_view kind, const std::any& properties, NativeViewKey key) {
    auto parsed = vyr::core::piece_kind_from_name(kind);
    using vyr::core::PieceKind;
    bool built_in = parsed && *parsed != PieceKind::ListCell && *parsed != PieceKind::Split &&
                    *parsed != PieceKind::SplitPane && *parsed != PieceKind::ListItem;
    if (built_in) {
        if (auto& factory = winui_hooks().view_factory) return factory(*this, *parsed, kind, properties, key);
        winui_not_built("native view factory");
        return native_view(placeholder_view(kind));
    }
    if (!kind_hooks.empty()) {
        if (auto it = kind_hooks.find(std::string(kind)); it != kind_hooks.end() && it->second.create)
            return it->second.create(*this, properties, key);
    }
    void* view = placeholder_view(kind);
    vyr_xaml_on_control_loaded(view, key, &on_control_loaded);
    return native_view(view);
}

namespace {
void seam(std::string_view name) { winui_not_built(name); }
}  // namespace

void WinuiBackend::update_native_view(NativeView view, std::string_view kind, const std::any& patch,
                                      const std::optional<vyr::core::AnimationSpec>&) {
    if (auto it = kind_hooks.find(std::string(kind)); it != kind_hooks.end()) {
        if (it->second.update) it->second.update(*this, view, patch);
        return;
    }
    seam("update_native_view");
}

void WinuiBackend::destroy_native_view(NativeView view) {
    seam("destroy_native_view");
    // At least the element itself goes, so handles are not leaked.
    if (view != 0) vyr_xaml_destroy(native_handle(view));
}

void WinuiBackend::insert_child(NativeView parent, NativeView child, std::size_t) {
    seam("insert_child");
    vyr_xaml_add_child(native_handle(parent), native_handle(child));
}

void WinuiBackend::remove_child(NativeView parent, NativeView child) {
    seam("remove_child");
    vyr_xaml_remove_child(native_handle(parent), native_handle(child));
}

vyr::core::Size WinuiBackend::measure_view(NativeView view, std::string_view kind,
                                           const vyr::core::LayoutProposal& proposal) {
    if (auto it = kind_hooks.find(std::string(kind)); it != kind_hooks.end() && it->second.size)
        return it->second.size(*this, view, proposal.width);
    seam("measure_view");
    return {};
}

std::optional<double> WinuiBackend::measure_height_for_width(NativeView, std::string_view, double) {
    seam("measure_height_for_width");
    return std::nullopt;
}

void WinuiBackend::set_frame(NativeView, const vyr::core::Rect&, const std::optional<vyr::core::AnimationSpec>&) {
    seam("set_frame");
}
void WinuiBackend::set_size(NativeView, double, double) { seam("set_size"); }
void WinuiBackend::set_scroll_extent(NativeView, double, double) { seam("set_scroll_extent"); }
void WinuiBackend::scroll_to(NativeView, const vyr::core::Rect&, bool) { seam("scroll_to"); }
void WinuiBackend::set_layout_direction(NativeView, std::string_view, vyr::core::LayoutDirection) {
    seam("set_layout_direction");
}
void WinuiBackend::set_opacity(NativeView, double, const std::optional<vyr::core::AnimationSpec>&) {
    seam("set_opacity");
}
void WinuiBackend::set_transform(NativeView, const vyr::core::Transform&,
                                 const std::optional<vyr::core::AnimationSpec>&) {
    seam("set_transform");
}
vyr::core::FrameRequestHandle WinuiBackend::request_frame(NativeView, vyr::core::FrameCallback) {
    seam("request_frame");
    return {};
}
void WinuiBackend::paint_canvas(NativeView, const std::shared_ptr<const vyr::core::PaintCommands>&, double, double) {
    seam("paint_canvas");
}
void WinuiBackend::set_focusable(NativeView, NativeViewKey, bool) { seam("set_focusable"); }
void WinuiBackend::trap_focus(NativeView, NativeViewKey, bool) { seam("trap_focus"); }
void WinuiBackend::set_inert(NativeView, NativeViewKey, bool) { seam("set_inert"); }
void WinuiBackend::add_gesture(NativeView, NativeViewKey, std::uint8_t) { seam("add_gesture"); }
bool WinuiBackend::show_popover(NativeView, NativeView, double, double, NativeViewKey) {
    seam("show_popover");
    return false;
}
void WinuiBackend::dismiss_popover(NativeView) { seam("dismiss_popover"); }

void WinuiBackend::set_tooltip(NativeView view, std::string_view text) {
    CText c = to_c_string(text);
    vyr_xaml_set_tooltip(native_handle(view), c.c_str());
}

vyr::core::NativeAccessibilityInfo WinuiBackend::accessibility_info(NativeView) {
    seam("accessibility_info");
    return {};
}
vyr::core::NativeHitInfo WinuiBackend::native_hit_info(NativeView) {
    seam("native_hit_info");
    return {};
}

}  // namespace vyr::winui
