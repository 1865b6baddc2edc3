#pragma once
// Creating a node and hanging it under a parent in one step. The node is
// created in one tree access, whatever its creation queued is pumped, and only
// then is it appended in a second access.

#include <any>
#include <memory>
#include <string_view>

#include "vyr/core/tree/layout.hpp"
#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/tree/tree_ops.hpp"
#include "vyr/core/tree/tree_types.hpp"

namespace vyr::core {

// A "vyr.layout" node with the given behaviour and no native view.
NodeId in_tree_create_layout_node(TreeOps& tree, std::shared_ptr<LayoutBehaviour> behaviour,
                                  const TextStyle& text_style, bool invalidation_stop);
// A node of the kind with its native view and the default behaviour.
NodeId in_tree_create_piece_node(TreeOps& tree, std::string_view kind, const std::any& properties,
                                 const TextStyle& text_style);

NodeId layout_node_mount(NodeId parent, std::shared_ptr<LayoutBehaviour> behaviour, const TextStyle& text_style,
                         bool invalidation_stop);
NodeId piece_mount_node(NodeId parent, std::string_view kind, const std::any& properties, const TextStyle& text_style);

}  // namespace vyr::core
