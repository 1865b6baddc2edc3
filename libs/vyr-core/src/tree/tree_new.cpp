// Making a tree and its nodes. The tree's table of virtual members names every
// file of Tree's members, so construction sits above them all, and a new node
// takes its default layout from layout.cpp, which itself reads the node store:
// the member files call down into the node store (tree.cpp), never back up here.

#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/layout.hpp"
#include "vyr/reactive/owner.hpp"

namespace vyr::core {

Tree::Tree(std::unique_ptr<Backend> backend, NativeView window_view, double width, double height)
    : backend_(std::move(backend)) {
    slots_.push_back(Slot{});  // slot 0: the sentinel, never a node
    Node root;
    root.kind = intern_kind("vyr.container");
    root.native_view = window_view;
    root.content.selected_index = 0;
    root.content.checked = 0;
    root.content.enabled = 0;
    root.content.focused = 0;
    root.behaviour = root_layout_behaviour();
    root.owner = vyr::reactive::reactive_root_owner();
    root.invalidation_stop = true;
    NodeId id = arena_insert(std::move(root));
    roots_.push_back(RootEntry{id, std::nullopt, width, height});
    layout_needed_ = true;
}

Tree::~Tree() = default;

std::unique_ptr<Tree> tree_new(std::unique_ptr<Backend> backend, NativeView window_view, double width, double height) {
    return std::make_unique<Tree>(std::move(backend), window_view, width, height);
}

NodeId Tree::tree_create_node(std::string_view kind, const std::any& properties,
                              std::shared_ptr<LayoutBehaviour> behaviour, const TextStyle& text_style,
                              bool create_native, bool invalidation_stop, OwnerRef owner) {
    Node n;
    n.kind = intern_kind(kind);
    n.text_style = text_style;
    n.behaviour = behaviour ? std::move(behaviour) : default_layout_behaviour();
    n.owner = owner;
    n.invalidation_stop = invalidation_stop;
    mirror_properties(n, properties);
    NodeId id = arena_insert(std::move(n));
    if (create_native) {
        NativeView view = backend_->create_native_view(kind, properties, node_id_pack(id));
        live(id).native_view = view;
    }
    return id;
}

}  // namespace vyr::core
