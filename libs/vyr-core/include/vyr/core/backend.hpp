#pragma once
// What the tree needs of a backend: one virtual per backend operation. The
// tree owns its backend and calls these directly for every native effect of a
// tree operation; the WinUI backend implements them over the native C layer,
// tests use a recording backend.

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vyr/core/native_event.hpp"
#include "vyr/core/tree_types.hpp"
#include "vyr/spec/paint.hpp"

namespace vyr::core {

// Paint commands handed to a canvas.
using PaintCommands = std::vector<vyr::spec::PaintCommand>;

class Backend {
public:
    virtual ~Backend() = default;

    // Creation, update and destruction of native views.
    virtual NativeView create_native_view(std::string_view kind, const std::any& properties, NativeViewKey key) = 0;
    virtual void update_native_view(NativeView view, std::string_view kind, const std::any& patch,
                                    const std::optional<AnimationSpec>& animation) = 0;
    virtual void destroy_native_view(NativeView view) = 0;
    // The removal hook registered for the kind; nothing when the kind has none.
    virtual void call_kind_hook(std::string_view kind, NativeView view) = 0;
    virtual void insert_child(NativeView parent, NativeView child, std::size_t index) = 0;
    virtual void remove_child(NativeView parent, NativeView child) = 0;

    // Measurement and geometry.
    virtual Size measure_view(NativeView view, std::string_view kind, const LayoutProposal& proposal) = 0;
    // First-baseline offset at a height; negative means none.
    virtual std::optional<double> measure_height_for_width(NativeView view, std::string_view kind, double height) = 0;
    virtual void set_frame(NativeView view, const Rect& frame, const std::optional<AnimationSpec>& animation) = 0;
    virtual void set_size(NativeView view, double width, double height) = 0;
    virtual void set_scroll_extent(NativeView view, double width, double height) = 0;
    virtual void scroll_to(NativeView view, const Rect& rect, bool animated) = 0;
    virtual void set_layout_direction(NativeView view, std::string_view kind, LayoutDirection direction) = 0;

    // Visual modifiers.
    virtual void set_opacity(NativeView view, double opacity, const std::optional<AnimationSpec>& animation) = 0;
    virtual void set_transform(NativeView view, const Transform& transform,
                               const std::optional<AnimationSpec>& animation) = 0;
    virtual FrameRequestHandle request_frame(NativeView view, FrameCallback callback) = 0;
    virtual void paint_canvas(NativeView view, const std::shared_ptr<const PaintCommands>& commands, double width,
                              double height) = 0;
    virtual double text_scale() = 0;

    // Focus and input.
    virtual void set_focusable(NativeView view, NativeViewKey key, bool focusable) = 0;
    virtual void trap_focus(NativeView view, NativeViewKey key, bool trap) = 0;
    virtual void set_inert(NativeView view, NativeViewKey key, bool inert) = 0;
    virtual void add_gesture(NativeView view, NativeViewKey key, std::uint8_t kind) = 0;
    virtual std::uint8_t primary_input_kind() = 0;

    // Popovers, tooltips, accessibility.
    virtual bool show_popover(NativeView anchor, NativeView content, double width, double height,
                              NativeViewKey content_key) = 0;
    virtual void dismiss_popover(NativeView content) = 0;
    virtual void set_tooltip(NativeView view, std::string_view text) = 0;
    virtual NativeAccessibilityInfo accessibility_info(NativeView view) = 0;
    virtual NativeHitInfo native_hit_info(NativeView view) = 0;
};

}  // namespace vyr::core
