// Context menus and drag and drop on nodes: what the tree keeps of them and what
// it hands to the backend.

#include "vyr/core/tree/context_menu.hpp"
#include "vyr/core/tree/drag_drop.hpp"
#include "vyr/core/tree/element_id.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/process/log.hpp"

namespace vyr::core {

namespace {

// Records menus, menu-action handlers and drop targets per node and passes to the backend what
// concerns a native view. Menus are stored both for the node they were set on and for the view
// that shows them. Lookups later walk from a node up through its parents, so a menu set on an
// ancestor also serves the nodes below it.
constexpr std::string_view kLogTarget = "vyr_core::tree";

}  // namespace

// Recurses into submenus, so the ids of actions at any depth reach the registry; a repeated id is
// stored once.
void menu_element_ids_collect(const std::vector<MenuItem>& items, std::set<std::string>& registry) {
    for (const MenuItem& item : items) {
        if (const auto* action = std::get_if<MenuAction>(&item.value)) {
            if (action->element_id) registry.insert(std::string(element_id_key(*action->element_id)));
        } else if (const auto* sub = std::get_if<MenuSubmenu>(&item.value)) {
            menu_element_ids_collect(sub->items, registry);
        }
    }
}

// A fixed list is copied out, while a provider is run again on each call. The result is empty for
// a null pointer, a provider without a build function, or a menu that holds only an action
// handler.
std::optional<std::vector<MenuItem>> ContextMenu::items() const {
    if (const auto* list = std::get_if<std::shared_ptr<const ContextMenuItems>>(&value))
        return *list ? std::optional((*list)->items) : std::nullopt;
    if (const auto* provider = std::get_if<std::shared_ptr<const ContextMenuProvider>>(&value))
        return *provider && (*provider)->build ? std::optional((*provider)->build()) : std::nullopt;
    return std::nullopt;
}

void Tree::context_menu(NodeId node, std::shared_ptr<const ContextMenuItems> items) {
    if (!items) return;
    // The node's own view, else the first top-most view of its subtree.
    std::vector<NodeId> tops = top_native_views(node);
    if (tops.empty()) {
        vyr::process::log_warn(kLogTarget, "context_menu on a subtree with no native view — menu dropped");
        return;
    }
    NodeId menu_node = tops.front();
    menu_element_ids_collect(items->items, element_registry_);
    auto copy = std::make_shared<const ContextMenuItems>(*items);
    auto menu = std::make_shared<const ContextMenu>(ContextMenu{copy});
    context_menus_[node] = menu;
    // The backend is given the id of the view, not of the node, so the menu must be found under
    // both. If the node has a view of its own, the two keys are the same.
    context_menus_[menu_node] = menu;
    backend_->set_context_menu(*live(menu_node).native_view, node_id_pack(menu_node), *copy);
}

void Tree::context_menu_fn(NodeId node, std::shared_ptr<const ContextMenuProvider> provider) {
    if (!provider) return;
    std::vector<NodeId> tops = top_native_views(node);
    if (tops.empty()) {
        vyr::process::log_warn(kLogTarget, "context_menu_fn on a subtree with no native view — menu dropped");
        return;
    }
    // A lazy menu is built only when asked.
    auto menu = std::make_shared<const ContextMenu>(ContextMenu{std::move(provider)});
    // Only the record is made here: the backend gets no items, and no element ids are collected,
    // since the items do not exist yet.
    context_menus_[node] = menu;
    context_menus_[tops.front()] = menu;
}

void Tree::tree_set_menu_action_handler(NodeId node, MenuActionHandler handler) {
    Node* n = lookup(node);
    if (n == nullptr || !handler) return;
    // The handler is kept even when the node has no native view; tree_context_menu_of then finds
    // it on the way up from a descendant.
    context_menu_actions_[node] = handler;
    if (n->native_view) backend_->register_view_callback(*n->native_view, node_id_pack(node), handler);
}

std::shared_ptr<const ContextMenu> Tree::tree_context_menu_of(NodeId node) {
    // The nearest node wins, and on one node a handler wins over a menu. If a child has a menu and
    // its parent a handler, a walk from the child returns the menu and does not get to the
    // handler. A node that no longer exists ends the walk with null.
    for (NodeId at = node; at != kNullNodeId;) {
        const Node* n = lookup(at);
        if (n == nullptr) return nullptr;
        if (auto handler = context_menu_actions_.find(at); handler != context_menu_actions_.end())
            return std::make_shared<const ContextMenu>(ContextMenu{handler->second});
        if (auto menu = context_menus_.find(at); menu != context_menus_.end()) return menu->second;
        at = n->parent;
    }
    return nullptr;
}

// Looks at this node alone: no parents, and no action handlers.
std::shared_ptr<const ContextMenu> Tree::tree_own_menu_of(NodeId node) {
    if (lookup(node) == nullptr) return nullptr;
    auto menu = context_menus_.find(node);
    return menu == context_menus_.end() ? nullptr : menu->second;
}

void Tree::tree_set_drag_source(NodeId node, std::shared_ptr<const DragSource> provider) {
    const Node* n = lookup(node);
    // A drag source is not recorded in the tree, so without a native view the call has no effect.
    if (n == nullptr || !n->native_view || !provider) return;
    backend_->set_drag_source(*n->native_view, std::move(provider));
}

void Tree::tree_set_drop_target(NodeId node, std::shared_ptr<const DropTarget> target) {
    const Node* n = lookup(node);
    if (n == nullptr || !target) return;
    auto copy = std::make_shared<const DropTarget>(*target);
    // The target is recorded even without a native view. The backend shares this same copy, which
    // is detached from the caller's object.
    drop_targets_[node] = copy;
    if (n->native_view) backend_->set_drop_target(*n->native_view, copy);
}

}  // namespace vyr::core
