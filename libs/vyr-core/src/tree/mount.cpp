// Node mount helpers for custom layouts and pieces.

#include "vyr/core/tree/mount.hpp"

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/runtime.hpp"

namespace vyr::core {

// The node comes back without a parent, and the caller attaches it, as layout_node_mount does. Its
// owner is whichever reactive owner is current at the moment of the call, so this has to run
// inside the scope the node should belong to.
NodeId in_tree_create_layout_node(TreeOps& tree, std::shared_ptr<LayoutBehaviour> behaviour,
                                  const TextStyle& text_style, bool invalidation_stop) {
    return tree.tree_create_node("vyr.layout", std::any{}, std::move(behaviour), text_style, false, invalidation_stop,
                                 vyr::reactive::reactive_current_owner());
}

NodeId in_tree_create_piece_node(TreeOps& tree, std::string_view kind, const std::any& properties,
                                 const TextStyle& text_style) {
    return tree.tree_create_node(kind, properties, nullptr, text_style, true, false,
                                 vyr::reactive::reactive_current_owner());
}

NodeId layout_node_mount(NodeId parent, std::shared_ptr<LayoutBehaviour> behaviour, const TextStyle& text_style,
                         bool invalidation_stop) {
    // with_tree pumps what the creation queued before the node is attached.
    NodeId node = with_tree(
        [&](TreeOps& t) { return in_tree_create_layout_node(t, std::move(behaviour), text_style, invalidation_stop); });
    with_tree_append_child(parent, node);
    return node;
}

// Works in the same two steps as layout_node_mount: create, then append. The lambda holds kind,
// properties and text_style by reference, which is enough because with_tree must run it before it
// can return the node id.
NodeId piece_mount_node(NodeId parent, std::string_view kind, const std::any& properties, const TextStyle& text_style) {
    NodeId node = with_tree([&](TreeOps& t) { return in_tree_create_piece_node(t, kind, properties, text_style); });
    with_tree_append_child(parent, node);
    return node;
}

}  // namespace vyr::core
