// Tree views in the tree: the tree-view state, the callbacks record handed to
// the backend, and the move through the application's guard.

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/tree/tree_view.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"

namespace vyr::core {

namespace {

// Puts node `key` into `container`: its recycled cell is rebound, a new one
// gets its content; then the row is laid out at its width.
void treeview_cell_create(NodeId tree_view, const std::shared_ptr<const TreeViewSpec>& spec, std::uint64_t key,
                          std::uint64_t container) {
    // The work is split into several short accesses so that the application's build and rebind
    // code runs while the tree is not held and may use the tree itself.
    auto made = try_with_tree([&](TreeOps& t) { return t.tree_create_treeview_cell(tree_view, container); });
    // Two layers can be empty: the access itself, when the tree could not be reached, and the
    // cell, when none was made.
    if (!made || !*made) return;
    const RowCell cell = **made;
    if (cell.reused) {
        (*cell.rebind)(key);
    } else {
        // Content is built under the cell's owner, so reactive state made by build_cell belongs to
        // that cell and not to whatever owner happens to be current. A missing build_cell yields
        // an empty rebind, which the record stores as null.
        RowRebind rebind = vyr::reactive::reactive_with_owner(
            cell.owner, [&] { return spec->build_cell ? spec->build_cell(key, cell.cell) : RowRebind{}; });
        auto record = std::make_shared<TreeViewRowRecord>(TreeViewRowRecord{
            cell.cell, cell.owner, rebind ? std::make_shared<const RowRebind>(std::move(rebind)) : nullptr});
        try_with_tree([&](TreeOps& t) { t.tree_treeview_insert_row(tree_view, container, record); });
    }
    // Pending effects run before the row is sized, so that it is measured with the content of this
    // key and not with values still waiting to be applied.
    vyr::reactive::reactive_drain();
    try_with_tree([&](TreeOps& t) { t.tree_treeview_apply_row_size(tree_view, container); });
}

}  // namespace

// Wraps the spec in callbacks the backend can call without checks of its own: absent functions
// answer 0, false or empty text. Each closure that reads the spec shares ownership of it, while
// those that act on rows hold only the node's id and look the tree up again on each call.
std::shared_ptr<TreeViewNativeCallbacks> treeview_build(NodeId tree_view,
                                                        const std::shared_ptr<const TreeViewSpec>& spec) {
    auto c = std::make_shared<TreeViewNativeCallbacks>();
    c->child_count = [spec](std::optional<std::uint64_t> parent) {
        return spec->child_count ? spec->child_count(parent) : 0;
    };
    c->child_key = [spec](std::optional<std::uint64_t> parent, std::uint64_t position) {
        return spec->child_key ? spec->child_key(parent, position) : 0;
    };
    c->has_unrealized_children = [spec](std::uint64_t key) {
        // The test for a function comes first, so an absent one gives false and is not called. The
        // two callbacks below follow the same pattern.
        return spec->has_unrealized_children && spec->has_unrealized_children(key);
    };
    c->in_key_set = [spec](std::uint64_t key) { return spec->in_key_set && spec->in_key_set(key); };
    c->expanded = [spec](std::uint64_t key) { return spec->expanded && spec->expanded(key); };
    c->label = [spec](std::uint64_t key) { return spec->label ? spec->label(key) : std::string(); };
    c->create_cell = [tree_view, spec](std::uint64_t key, std::uint64_t container) {
        treeview_cell_create(tree_view, spec, key, container);
    };
    c->invalidate_row = [tree_view](std::uint64_t container) {
        try_with_tree([&](TreeOps& t) { t.tree_treeview_invalidate_row(tree_view, container); });
    };
    c->release_row = [tree_view](std::uint64_t container) {
        // The removal may run after this callback has returned, so the inner closure takes both
        // ids by value.
        run_or_defer([tree_view, container] {
            try_with_tree([&](TreeOps& t) { t.tree_treeview_remove_row(tree_view, container); });
        });
    };
    c->set_row_size = [tree_view](std::uint64_t container, double width) {
        try_with_tree([&](TreeOps& t) { t.tree_treeview_set_row_size(tree_view, container, width); });
    };
    c->apply_measured = [tree_view](std::uint64_t container, double width, double extent) {
        try_with_tree([&](TreeOps& t) { t.tree_treeview_apply_measured(tree_view, container, width, extent); });
    };
    c->row_height = [tree_view](std::uint64_t container) {
        // The first fallback covers an access that failed, the second a row without a known
        // height. Both end as 0.0.
        return try_with_tree([&](TreeOps& t) { return t.tree_treeview_row_height(tree_view, container); })
            .value_or(std::nullopt)
            .value_or(0.0);
    };
    if (spec->node_query) c->node_query = spec->node_query;
    // The guard and the move are handed over together or not at all, so a tree that is not movable
    // leaves both unset for the backend.
    if (spec->movable()) {
        c->move_guard = spec->move_guard;
        c->move_node = spec->move_node;
    }
    return c;
}

void Tree::tree_create_treeview(NodeId node, std::shared_ptr<TreeViewSpec> spec_in) {
    // A stale node or a null spec leaves any earlier state of the node untouched.
    if (!lookup(node) || !spec_in) return;
    auto state = std::make_shared<TreeViewState>();
    state->spec = std::move(spec_in);
    state->callbacks = treeview_build(node, state->spec);
    // The state is stored before the backend receives the callbacks, so a row call arriving from
    // then on finds it. A node without a view keeps the state, but nothing is sent.
    set_tree_view_state(node, state);
    const Node* n = lookup(node);
    if (n && n->native_view) backend_->tree_view_set_content(*n->native_view, state->callbacks);
}

std::shared_ptr<const TreeViewSpec> Tree::tree_treeview_spec(NodeId tree_view) {
    std::shared_ptr<TreeViewState> state = tree_view_state_of(tree_view);
    // Null means that the node has no tree view state; tree_move_checked turns that into an error.
    return state ? state->spec : nullptr;
}

namespace {

void send_tree_view_update(Backend& backend, const Node* n, TreeViewUpdate update) {
    // An update for a node that is gone or has no view is dropped, not queued.
    if (n && n->native_view) backend.update_native_view(*n->native_view, "vyr.tree", update, std::nullopt);
}

}  // namespace

void Tree::tree_treeview_reload(NodeId tree_view) {
    // Each update is sent only for a node with tree view state, so a call on another kind of node
    // does nothing.
    if (tree_view_states_.contains(tree_view))
        send_tree_view_update(*backend_, lookup(tree_view), TreeViewUpdate{TreeViewUpdate::kRebuild});
}

void Tree::tree_treeview_update_node_flag(NodeId tree_view, std::uint64_t key, bool flag) {
    if (tree_view_states_.contains(tree_view))
        send_tree_view_update(*backend_, lookup(tree_view), TreeViewUpdate{TreeViewUpdate::kExpand, key, flag, {}});
}

void Tree::tree_treeview_update_keys(NodeId tree_view, std::shared_ptr<const TreeViewChanges> changes) {
    // A null change set is ignored. The keys go in the last field, with 0 and false merely filling
    // the single key and the flag.
    if (changes && tree_view_states_.contains(tree_view))
        send_tree_view_update(*backend_, lookup(tree_view),
                              TreeViewUpdate{TreeViewUpdate::kSelect, 0, false, changes->keys});
}

void Tree::tree_treeview_update_node(NodeId tree_view, std::uint64_t key) {
    if (tree_view_states_.contains(tree_view))
        send_tree_view_update(*backend_, lookup(tree_view), TreeViewUpdate{TreeViewUpdate::kReveal, key, false, {}});
}

// The spec is fetched inside the tree access; the application's guard and
// move run outside it.
std::shared_ptr<const TreeViewSpec> tree_move_request(NodeId tree_view) {
    // An access that failed and a node without a tree view both come back as null, so callers have
    // one case to test.
    return try_with_tree([&](TreeOps& t) { return t.tree_treeview_spec(tree_view); }).value_or(nullptr);
}

// Checks in a fixed order: a spec must exist, it must be movable, and only then is the guard
// called, since an immovable spec need not have one. The local shared pointer keeps the spec alive
// even if the guard or the move replaces the tree view.
std::expected<void, std::string> tree_move_checked(NodeId tree_view, std::uint64_t key,
                                                   std::optional<std::uint64_t> parent,
                                                   std::optional<std::uint64_t> index) {
    std::shared_ptr<const TreeViewSpec> spec = tree_move_request(tree_view);
    if (!spec) return std::unexpected("no tree at this node");
    if (!spec->movable()) return std::unexpected("tree is not movable");
    // The guard answers true to deny. A guard that returns false lets the move run with the same
    // key, parent and index it was shown.
    if (spec->move_guard(key, parent, index)) return std::unexpected("move denied by the guard");
    spec->move_node(key, parent, index);
    return {};
}

}  // namespace vyr::core
