// Tree operations whose bodies come with the modules for windows, platform
// services, images, menus and toolbar, lists and tree views, gestures and
// input modifiers. Until those are in place each logs "not built yet" once
// and answers its neutral value.

#include "vyr/core/runtime_hooks.hpp"
#include "vyr/core/tree.hpp"

namespace vyr::core {

namespace {
// For operations whose return type can carry an error. It reports the hook and also gives the
// caller a text: "tree_treeview_spec" becomes "tree_treeview_spec: not built yet". The name is
// copied into a new string, so the error doesn't depend on the view passed in.
std::unexpected<std::string> not_built(std::string_view name) {
    hook_missing(name);
    return std::unexpected(std::string(name) + ": not built yet");
}
}  // namespace

// A void operation gives its caller no sign that nothing happened; the name handed to hook_missing
// is the only trace. The name is a plain literal, so renaming a method means changing it by hand
// as well.
void Tree::tree_register_in_list_cell(NodeId) { hook_missing("tree_register_in_list_cell"); }
void Tree::tree_show_toast(NodeId, std::string) { hook_missing("tree_show_toast"); }
void Tree::tree_announce(std::string, std::uint8_t) { hook_missing("tree_announce"); }
void Tree::context_menu(NodeId, std::shared_ptr<const ContextMenuItems>) { hook_missing("context_menu"); }
void Tree::selectable(NodeId, bool) { hook_missing("selectable"); }
void Tree::secure(NodeId, const SecureFieldOptions&) { hook_missing("secure"); }
void Tree::tree_set_cursor(NodeId, std::uint8_t) { hook_missing("tree_set_cursor"); }
void Tree::window_drag_region(NodeId, bool) { hook_missing("window_drag_region"); }
void Tree::tree_load_image(std::uint64_t, const ImageSource&) { hook_missing("tree_load_image"); }
std::optional<ImageInfo> Tree::tree_image_info(std::uint64_t) {
    // The comma operator runs hook_missing first and then yields the right-hand side as the
    // result. The other operations here that return a neutral value after the report use the same
    // form. Swapping the two sides would return the wrong expression.
    return hook_missing("tree_image_info"), std::nullopt;
}
void Tree::tree_image_bytes(NodeId, std::uint64_t) { hook_missing("tree_image_bytes"); }
// The answer is one zero byte, not an empty vector, so a caller that tests for emptiness sees
// content. This one answers without reporting a hook.
std::vector<std::uint8_t> Tree::tree_default_string() { return {0}; }
void Tree::tree_release_image(std::uint64_t) { hook_missing("tree_release_image"); }
void Tree::tree_render_offscreen(std::shared_ptr<const PaintCommands>, Size, std::uint64_t) {
    hook_missing("tree_render_offscreen");
}
// Answers from the number alone: 4, 5 and 6 are unsupported and every other value counts as
// supported. So 3 and 7 give true, 5 gives false, and a kind that nobody has defined, such as 200,
// also gives true.
bool Tree::tree_supports_lifecycle_event(std::uint8_t kind) { return kind < 4 || kind > 6; }

void Tree::tree_create_list(NodeId, std::shared_ptr<ListSpec>) { hook_missing("tree_create_list"); }
// No cell is made, so callers have to cope with nullopt before they use the id.
std::optional<NodeId> Tree::tree_create_list_cell(NodeId, std::uint64_t) {
    return hook_missing("tree_create_list_cell"), std::nullopt;
}
void Tree::tree_list_insert_row(NodeId, std::uint64_t, std::shared_ptr<ListRowRecord>) {
    hook_missing("tree_list_insert_row");
}
void Tree::tree_list_apply_row_size(NodeId, std::uint64_t) { hook_missing("tree_list_apply_row_size"); }
// False tells the caller that no row size changed, so it has no reason to expect new positions.
bool Tree::tree_list_set_row_size(NodeId, std::uint64_t, double) {
    return hook_missing("tree_list_set_row_size"), false;
}
// nullopt means that no height is known, which differs from a row of height 0.
std::optional<double> Tree::tree_list_row_height(NodeId, std::uint64_t) {
    return hook_missing("tree_list_row_height"), std::nullopt;
}
// An empty result here looks the same as a list without rows, so it can't be used to tell whether
// a list exists.
std::vector<std::uint64_t> Tree::tree_list_row_keys(NodeId) {
    return hook_missing("tree_list_row_keys"), std::vector<std::uint64_t>{};
}
// False means that no row was marked, whatever key is passed; tree_list_remove_row answers in the
// same way.
bool Tree::tree_list_invalidate_row(NodeId, std::uint64_t) { return hook_missing("tree_list_invalidate_row"), false; }
bool Tree::tree_list_remove_row(NodeId, std::uint64_t) { return hook_missing("tree_list_remove_row"), false; }
void Tree::tree_list_mark_row_dirty(NodeId, std::uint64_t) { hook_missing("tree_list_mark_row_dirty"); }
void Tree::tree_list_refresh(NodeId) { hook_missing("tree_list_refresh"); }
void Tree::tree_list_sync(NodeId, std::shared_ptr<const ListChanges>) { hook_missing("tree_list_sync"); }
void Tree::tree_list_update(NodeId, std::shared_ptr<const ListChanges>) { hook_missing("tree_list_update"); }
std::vector<NodeId> Tree::tree_list_cell_nodes(NodeId) {
    return hook_missing("tree_list_cell_nodes"), std::vector<NodeId>{};
}
void Tree::hit_slop(NodeId, HitSlop) { hook_missing("hit_slop"); }
// Two things are needed for an answer: a live node and an entry in hit_slops_. The lookup keeps an
// entry that outlived its node from being returned, and the test against end() must come before
// the iterator is read.
std::optional<HitSlop> Tree::tree_hit_slop_of(NodeId node) {
    auto it = hit_slops_.find(node);
    if (!lookup(node) || it == hit_slops_.end()) return std::nullopt;
    return it->second;
}
void Tree::tree_set_pointer_mode(NodeId, std::uint8_t) { hook_missing("tree_set_pointer_mode"); }
// Follows the rule of tree_hit_slop_of: a dead node gives nullptr even when drop_targets_ still
// has an entry for it. The caller shares ownership of the target, so it stays alive if the entry
// is erased while in use.
std::shared_ptr<const DropTarget> Tree::tree_drop_target_of(NodeId node) {
    auto it = drop_targets_.find(node);
    if (!lookup(node) || it == drop_targets_.end()) return nullptr;
    return it->second;
}
// nullopt reads as "no such ancestor", so a caller that searches for a gesture handler simply
// finds none.
std::optional<NodeId> Tree::tree_gesture_ancestor(NodeId, std::uint8_t) {
    return hook_missing("tree_gesture_ancestor"), std::nullopt;
}
// nullopt keeps the answer apart from a real rectangle at the origin with no size.
std::optional<Rect> Tree::tree_frame_relative(NodeId, NodeId) {
    return hook_missing("tree_frame_relative"), std::nullopt;
}
void Tree::tree_list_scroll_anchor(NodeId, std::uint64_t, const ListScrollOptions&) {
    hook_missing("tree_list_scroll_anchor");
}
void Tree::tree_list_update_items(NodeId, std::shared_ptr<const ListChanges>) { hook_missing("tree_list_update_items"); }
void Tree::tree_list_update_byte(NodeId, std::uint8_t) { hook_missing("tree_list_update_byte"); }
// The result is a null pointer, so callers must test it before they read any rows.
std::shared_ptr<const ListState> Tree::tree_list_state(NodeId) { return hook_missing("tree_list_state"), nullptr; }
void Tree::tree_create_treeview(NodeId, std::shared_ptr<TreeViewSpec>) { hook_missing("tree_create_treeview"); }
// As with list cells, nullopt stands for "no cell", and there is no id to build row content in.
std::optional<NodeId> Tree::tree_create_treeview_cell(NodeId, std::uint64_t) {
    return hook_missing("tree_create_treeview_cell"), std::nullopt;
}
void Tree::tree_treeview_insert_row(NodeId, std::uint64_t, std::shared_ptr<TreeViewRowRecord>) {
    hook_missing("tree_treeview_insert_row");
}
void Tree::tree_treeview_apply_row_size(NodeId, std::uint64_t) { hook_missing("tree_treeview_apply_row_size"); }
bool Tree::tree_treeview_set_row_size(NodeId, std::uint64_t, double) {
    return hook_missing("tree_treeview_set_row_size"), false;
}
// False reports that the measured height changed nothing, so a caller that lays out again on true
// doesn't start another pass.
bool Tree::tree_treeview_apply_measured(NodeId, std::uint64_t, double) {
    return hook_missing("tree_treeview_apply_measured"), false;
}
// Same meaning as tree_list_row_height: an unknown height, not a height of zero.
std::optional<double> Tree::tree_treeview_row_height(NodeId, std::uint64_t) {
    return hook_missing("tree_treeview_row_height"), std::nullopt;
}
bool Tree::tree_treeview_invalidate_row(NodeId, std::uint64_t) {
    return hook_missing("tree_treeview_invalidate_row"), false;
}
void Tree::tree_treeview_reload(NodeId) { hook_missing("tree_treeview_reload"); }
void Tree::tree_treeview_update_node_flag(NodeId, std::uint64_t, bool) {
    hook_missing("tree_treeview_update_node_flag");
}
void Tree::tree_treeview_update_keys(NodeId, std::shared_ptr<const TreeViewChanges>) {
    hook_missing("tree_treeview_update_keys");
}
void Tree::tree_treeview_update_node(NodeId, std::uint64_t) { hook_missing("tree_treeview_update_node"); }
// The one operation here that goes through not_built, because its std::expected can carry the
// reason. The caller sees a failed move with a text instead of a silent success.
std::expected<void, std::string> Tree::tree_treeview_spec(NodeId, const TreeViewMove&) {
    return not_built("tree_treeview_spec");
}
void Tree::tree_set_drag_source(NodeId, std::shared_ptr<const DragSource>) { hook_missing("tree_set_drag_source"); }
void Tree::tree_set_drop_target(NodeId, std::shared_ptr<const DropTarget>) { hook_missing("tree_set_drop_target"); }
void Tree::context_menu_fn(NodeId, std::shared_ptr<const ContextMenuProvider>) { hook_missing("context_menu_fn"); }
void Tree::tree_set_menu_action_handler(NodeId, MenuActionHandler) { hook_missing("tree_set_menu_action_handler"); }
// A null pointer means that the node has no context menu to show.
std::shared_ptr<const ContextMenu> Tree::tree_context_menu_of(NodeId) {
    return hook_missing("tree_context_menu_of"), nullptr;
}

}  // namespace vyr::core
