// The input and view modifiers that reach the backend directly (toasts,
// announcements, cursors, drag regions, hit slop, selectable labels and secure
// fields, which rebuild the view), the image operations, and the platform's
// answers that need no backend (lifecycle events, default metrics).

#include "vyr/core/tree/layout.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/log.hpp"

namespace vyr::core {

namespace {

// Passes view modifiers and image requests to the backend, and answers a few queries from stored
// state or constants. Where the backend can replace a view, the tree must adopt the new handle at
// once, because later calls read native_view from the node. Image work is identified by numbers
// chosen by the caller, and a capture that cannot start is still answered through the pending
// queue.
constexpr std::string_view kLogTarget = "vyr_core::tree";

// A modifier made the backend replace the node's view with one of another class.
void adopt_rebuilt_view(Backend& backend, Node& node, NativeView view, std::string_view tweak_lost) {
    if (node.tweaked) vyr::process::log_warn(kLogTarget, "{}", tweak_lost);
    // The new view has not been given the tooltip, so it is sent again. A cleared tooltip is sent
    // as empty text, since tooltip_set outlives the text.
    if (node.tooltip_set) backend.set_tooltip(view, node.content.tooltip.value_or(""));
    node.native_view = view;
}

}  // namespace

void Tree::tree_show_toast(NodeId node, std::string text) {
    if (std::optional<NodeId> v = view_under(node, 15)) backend_->show_toast(*live(*v).native_view, text);
}

void Tree::tree_announce(std::string text, std::uint8_t priority) { backend_->announce(text, priority); }

void Tree::tree_set_cursor(NodeId node, std::uint8_t cursor) {
    if (std::optional<NodeId> v = tree_native_node(node)) backend_->set_cursor(*live(*v).native_view, cursor);
}

void Tree::window_drag_region(NodeId node, bool flag) {
    std::optional<NodeId> v = tree_native_node(node);
    if (!v) {
        vyr::process::log_warn(kLogTarget,
                               "window_drag_region found no native view under the target node; give the region a "
                               "piece with a native view (a background, a row)");
        return;
    }
    backend_->set_window_drag_region(*live(*v).native_view, flag);
}

void Tree::hit_slop(NodeId node, HitSlop insets) {
    std::optional<NodeId> v = view_under(node, 15);
    // Stored for a live node even when no view is found, so tree_hit_slop_of reports the insets
    // although the backend did not receive them.
    if (lookup(node)) hit_slops_[node] = insets;
    if (!v) {
        vyr::process::log_warn(kLogTarget,
                               "hit_slop found no native view under the target node — the piece keeps its own "
                               "bounds as its input area");
        return;
    }
    backend_->set_hit_slop(*live(*v).native_view, node_id_pack(node), insets);
}

void Tree::selectable(NodeId node, bool flag) {
    Node* n = lookup(node);
    if (!n || !n->native_view) return;
    auto [rebuilt, view] = backend_->set_selectable(*n->native_view, flag);
    // Without a rebuild the old handle stays valid for the node and there is nothing to adopt.
    if (!rebuilt) return;
    adopt_rebuilt_view(*backend_, live(node), view,
                       "`.selectable()` rebuilt this widget as a different native class, discarding an earlier "
                       "tweak's changes — apply `.selectable()` BEFORE the tweak so it runs against the widget that "
                       "ships (docs/tweaks.md).");
}

void Tree::secure(NodeId node, const SecureFieldOptions& options) {
    Node* n = lookup(node);
    if (!n) return;
    // Kept on the node before the view is looked at, so the setting is recorded for a node that
    // has no view.
    n->secure = options.secure;
    if (!n->native_view) return;
    auto [rebuilt, view] = backend_->make_secure_field(*n->native_view, options);
    if (!rebuilt) return;
    // Fetched again instead of reusing n, because the backend call ran in between.
    Node& field = live(node);
    adopt_rebuilt_view(*backend_, field, view,
                       "a text field's `.secure()` rebuilt this widget as a different native class, discarding an "
                       "earlier tweak's changes (docs/tweaks.md).");
    // The stored frame was that of the replaced view. It is cleared and layout is requested, so
    // the new view gets a frame of its own.
    field.frame.reset();
    tree_invalidate_layout(node);
}

void Tree::tree_load_image(std::uint64_t request, std::vector<std::uint8_t> bytes) {
    backend_->register_image(request, std::move(bytes));
}
std::optional<ImageInfo> Tree::tree_image_info(std::uint64_t id) { return backend_->image_info(id); }
void Tree::tree_image_bytes(NodeId node, std::uint64_t request) {
    Node* n = lookup(node);
    if (n == nullptr || !n->native_view) {
        // Nothing to capture: the request completes as a failure.
        pending_ops_push_many({PendingOp{kNoTarget, NativeEvent{ev::ViewCaptured{request, std::nullopt}}}});
        return;
    }
    // Only the request is started here. The method returns nothing, so the caller has to match the
    // outcome by its request number.
    backend_->capture_view(request, *n->native_view, std::nullopt);
}
void Tree::tree_registered_image_bytes(std::uint64_t key, std::uint64_t request, std::optional<Size> size) {
    // The backend takes the request first and the key second, the reverse of this method's
    // parameters. Both are 64-bit integers, so a swap would compile without complaint.
    backend_->image_bytes(request, key, ImageBytesOptions{size, false});
}
std::vector<std::uint8_t> Tree::tree_default_string() { return {0}; }
void Tree::tree_release_image(std::uint64_t request) { backend_->unregister_image(request); }
void Tree::tree_render_offscreen(std::shared_ptr<const PaintCommands> commands, Size size, std::uint64_t request) {
    backend_->render_canvas_image(request, std::move(commands), size, 1.0);
}
// Kinds 4, 5 and 6 are unsupported and the rest are accepted: 3 and 7 give true, 5 gives false.
bool Tree::tree_supports_lifecycle_event(std::uint8_t kind) { return kind < 4 || kind > 6; }

PlatformMetrics Tree::tree_platform_metrics() {
    // The metrics are filled by position, so the order must match what readers of the array
    // expect. The row values take indexes 13 to 17 as top, leading, bottom, trailing and minimum
    // height, and come from the shared constant so that the two cannot drift apart.
    const ListCellInsets& row = kListItemRowInsets;
    return PlatformMetrics{{16, 16, 16, 16, 4,       12,          4,          12,           24,
                            40, 56, 4,  0,  row.top, row.leading, row.bottom, row.trailing, row.min_height,
                            14, 14, 14, 14, 16,      10}};
}

std::optional<HitSlop> Tree::tree_hit_slop_of(NodeId node) {
    auto it = hit_slops_.find(node);
    // A stale node and a node without stored insets both give four zeros, not an empty optional.
    if (!lookup(node) || it == hit_slops_.end()) return HitSlop{0, 0, 0, 0};
    return it->second;
}
std::shared_ptr<const DropTarget> Tree::tree_drop_target_of(NodeId node) {
    auto it = drop_targets_.find(node);
    if (!lookup(node) || it == drop_targets_.end()) return nullptr;
    return it->second;
}

}  // namespace vyr::core
