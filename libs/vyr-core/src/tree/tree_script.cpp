// The tree accessors of the automation driver's steps.

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/tree/tree_services.hpp"

namespace vyr::core {

// Gives callers outside the tree plain functions that each open one access, ask their question and
// return the result by value. Steps that belong together, such as finding the root and reading its
// frame, run inside the same access. Failures of window checks and snapshots come back as error
// text, and missing nodes or frames as empty optionals.
std::optional<NodeId> with_tree_find_by_element_id(std::string_view id) {
    return with_tree([&](TreeOps& t) { return t.tree_find_by_element_id(id); });
}

std::vector<std::string> with_tree_element_ids() {
    return with_tree([](TreeOps& t) { return t.tree_element_ids(); });
}

std::expected<RenderCheckpoint, std::string> with_tree_check_window(NodeId window, std::uint32_t) {
    std::expected<void, std::string> live = with_tree([&](TreeOps& t) { return t.tree_check_window(window); });
    // Only the check's error is passed on. A window that passes yields NotKept, and the second
    // parameter has no influence on the result.
    if (!live) return std::unexpected(std::move(live.error()));
    return RenderCheckpoint::NotKept;
}

std::expected<std::vector<std::uint8_t>, std::string> with_tree_snapshot(NodeId window) {
    return with_tree([&](TreeOps& t) { return t.tree_snapshot(window, SnapshotOptions{}); });
}

std::expected<std::vector<std::uint8_t>, std::string> with_tree_snapshot_window_script() {
    return with_tree([](TreeOps& t) { return t.tree_snapshot_window(t.tree_root()); });
}

std::optional<std::pair<double, double>> with_tree_main_window_handles() {
    return with_tree([](TreeOps& t) { return t.tree_main_window_handles(); });
}

bool with_tree_lists_settled() {
    return with_tree([](TreeOps& t) { return t.tree_lists_settled(); });
}

std::optional<NodeId> with_tree_parent(NodeId node) {
    return with_tree([&](TreeOps& t) { return t.tree_parent(node); });
}

std::optional<Rect> with_tree_node_frame(NodeId node) {
    return with_tree([&](TreeOps& t) { return t.tree_node_frame(node); });
}

// Adds to the node's own position the frames of its ancestors that have a native view, leaving out
// the main root. A node at (5, 5) under a viewless parent at (10, 10) and a grandparent with a
// view at (20, 30) gives (25, 35), because the viewless parent is skipped. Width and height stay
// the node's own.
std::optional<Rect> with_tree_absolute_frame(NodeId node) {
    return with_tree([&](TreeOps& t) -> std::optional<Rect> {
        std::optional<Rect> own = t.tree_node_frame(node);
        if (!own) return std::nullopt;
        Rect out = *own;
        NodeId root = t.tree_root();
        for (std::optional<NodeId> a = t.tree_parent(node); a && *a != root; a = t.tree_parent(*a)) {
            if (!t.tree_native_view(*a)) continue;
            if (std::optional<Rect> f = t.tree_node_frame(*a)) {
                out.x += f->x;
                out.y += f->y;
            }
        }
        return out;
    });
}

std::optional<Rect> with_tree_root_frame() {
    return with_tree([](TreeOps& t) { return t.tree_node_frame(t.tree_root()); });
}

}  // namespace vyr::core
