// Tree views in the tree: the tree-view state, the callbacks record handed to
// the backend, and the move through the application's guard.

#include <unordered_map>

#include "vyr/core/runtime_hooks.hpp"
#include "vyr/core/tree_view.hpp"

namespace vyr::core {

namespace {

// Tree-view states by node, for the automation driver. Weak: a state lives as
// long as the tree keeps it for its node.
std::unordered_map<std::uint64_t, std::weak_ptr<const TreeViewState>>& treeview_registry() {
    thread_local std::unordered_map<std::uint64_t, std::weak_ptr<const TreeViewState>> states;
    return states;
}

}  // namespace

std::shared_ptr<TreeViewNativeCallbacks> treeview_build(NodeId, const std::shared_ptr<const TreeViewSpec>& spec) {
    auto c = std::make_shared<TreeViewNativeCallbacks>();
    c->child_count = [spec](std::optional<std::uint64_t> parent) {
        return spec->child_count ? spec->child_count(parent) : 0;
    };
    c->child_key = [spec](std::optional<std::uint64_t> parent, std::uint64_t position) {
        return spec->child_key ? spec->child_key(parent, position) : 0;
    };
    c->has_unrealized_children = [spec](std::uint64_t key) {
        return spec->has_unrealized_children && spec->has_unrealized_children(key);
    };
    c->in_key_set = [spec](std::uint64_t key) { return spec->in_key_set && spec->in_key_set(key); };
    c->expanded = [spec](std::uint64_t key) { return spec->expanded && spec->expanded(key); };
    c->label = [spec](std::uint64_t key) { return spec->label ? spec->label(key) : std::string(); };
    // Row cells and their row layout are not built yet: nothing is put into a container.
    c->create_cell = [](std::uint64_t, std::uint64_t) { hook_missing("tree-view row cells"); };
    c->invalidate_row = [](std::uint64_t) { hook_missing("tree-view row cells"); };
    c->set_row_size = [](std::uint64_t, double) { hook_missing("tree-view row cells"); };
    c->apply_measured = [](std::uint64_t, double, double) { hook_missing("tree-view row cells"); };
    c->row_height = [](std::uint64_t) { return 0.0; };
    if (spec->movable()) {
        c->move_guard = spec->move_guard;
        c->move_node = spec->move_node;
    }
    return c;
}

void Tree::tree_create_treeview(NodeId node, std::shared_ptr<TreeViewSpec> spec_in) {
    if (!lookup(node) || !spec_in) return;
    auto state = std::make_shared<TreeViewState>();
    state->spec = std::move(spec_in);
    state->callbacks = treeview_build(node, state->spec);
    set_tree_view_state(node, state);
    treeview_registry()[node_id_pack(node)] = state;
    const Node* n = lookup(node);
    if (n && n->native_view) backend_->tree_view_set_content(*n->native_view, state->callbacks);
}

std::shared_ptr<const TreeViewSpec> tree_move_request(NodeId tree_view) {
    auto& states = treeview_registry();
    auto it = states.find(node_id_pack(tree_view));
    if (it == states.end()) return nullptr;
    std::shared_ptr<const TreeViewState> state = it->second.lock();
    if (!state) {
        states.erase(it);
        return nullptr;
    }
    return state->spec;
}

std::expected<void, std::string> tree_move_checked(NodeId tree_view, std::uint64_t key,
                                                   std::optional<std::uint64_t> parent,
                                                   std::optional<std::uint64_t> index) {
    std::shared_ptr<const TreeViewSpec> spec = tree_move_request(tree_view);
    if (!spec) return std::unexpected("no tree at this node");
    if (!spec->movable()) return std::unexpected("tree is not movable");
    if (spec->move_guard(key, parent, index)) return std::unexpected("move denied by the guard");
    spec->move_node(key, parent, index);
    return {};
}

}  // namespace vyr::core
