// Handler lists, gesture-kind redirection, the focus record, focusable and
// trapped views, inert subtrees, and the small modifiers that keep their
// state in the tree (tooltips, popovers, values shown by controls).

#include <algorithm>
#include <unordered_set>

#include "vyr/core/runtime/command_routes.hpp"
#include "vyr/core/tree/element_id.hpp"
#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/process/log.hpp"

namespace vyr::core {

namespace {
// Keeps what a node needs for input, focus, popovers and lookup, and passes the part the user can
// see to the backend. A modifier first resolves its node to a native view, often through
// view_under, because a node need not have a view of its own. Backend calls for focus and
// inertness carry the id of the node the caller named, not that of the view found. A shown popover
// becomes one more root of the tree, and the element id search then stops at it as it does at
// other roots.
constexpr std::string_view kLogTarget = "vyr_core::tree";
}

void Tree::tree_add_event_handlers(NodeId node, EventHandler handler) {
    // An empty handler is dropped here, so code that runs the list need not test each entry.
    if (!handler) return;
    handlers_[node].push_back(std::move(handler));
}

// Returns a copy of the list, so a handler that adds another while the caller iterates does not
// disturb that iteration. A stale node id gives an empty list even if an entry is still stored
// under it.
std::vector<EventHandler> Tree::tree_event_handlers(NodeId node) {
    if (!lookup(node)) return {};
    auto it = handlers_.find(node);
    if (it == handlers_.end()) return {};
    return it->second;
}

// Looks for a live node that registered this gesture kind, in order of closeness: the node itself,
// then the parents passed while following event links, then the wrappers of the last node reached.
// For example, if A links to C and A's parent B holds the kind, B is returned before C is tested.
std::optional<NodeId> Tree::tree_event_target(NodeId node, std::uint8_t kind) {
    auto holds = [&](NodeId id) {
        auto it = gestures_.find(id);
        return lookup(id) && it != gestures_.end() &&
               std::find(it->second.begin(), it->second.end(), kind) != it->second.end();
    };
    if (!lookup(node)) return std::nullopt;
    if (holds(node)) return node;
    NodeId last = node;
    std::unordered_set<NodeId> seen{node};
    for (auto link = event_links_.find(last); link != event_links_.end(); link = event_links_.find(last)) {
        NodeId target = link->second;
        // From the linked node's parent up to and including the link's end.
        const Node* n = lookup(last);
        NodeId cur = n ? n->parent : kNullNodeId;
        while (const Node* c = lookup(cur)) {
            if (holds(cur)) return cur;
            // The target is tested by holds before this stop, so the link's end can itself be the
            // answer. Reaching a parentless node also ends the climb, when the target is not an
            // ancestor.
            if (cur == target || c->parent.is_null()) break;
            cur = c->parent;
        }
        if (!lookup(target) || !seen.insert(target).second) break;  // a cycle of links ends the walk
        // Moves on only to a live target not seen before, so after a broken link or a cycle the
        // wrapper search starts from the last good node.
        last = target;
    }
    for (NodeId w : tree_wrapper_chain(last))
        if (holds(w)) return w;
    return std::nullopt;
}

// Marks the node, its wrappers and the chain of only children below it, so that whichever of them
// is asked about focus gives the same answer. The descent ends at the first native view below the
// node, at a branch or leaf, or after 16 steps.
void Tree::tree_set_focused(NodeId node, bool focused) {
    Node* n = lookup(node);
    if (n) n->content.focused = focused;
    for (NodeId w : tree_wrapper_chain(node))
        if (Node* wn = lookup(w)) wn->content.focused = focused;
    NodeId cur = node;
    for (int step = 0; step < 16; ++step) {
        const Node* c = lookup(cur);
        if (!c || (c->native_view && cur != node) || c->children.size() != 1) break;
        cur = c->children.front();
        Node* child = lookup(cur);
        if (!child) break;
        child->content.focused = focused;
        if (child->native_view) break;
    }
    focused_node_record(node, focused);
}

// Finds the first native view at the node or down its chain of only children. A node with two
// children gives nothing, since neither could stand for it. With max_steps 15 up to 16 nodes are
// tested: the node at step 0 and the fifteenth descendant at step 15.
std::optional<NodeId> Tree::view_under(NodeId node, int max_steps) {
    NodeId cur = node;
    for (int step = 0;; ++step) {
        const Node* n = lookup(cur);
        if (!n) return std::nullopt;
        if (n->native_view) return cur;
        if (step == max_steps || n->children.size() != 1) return std::nullopt;
        cur = n->children.front();
    }
}

void Tree::set_focusable(NodeId node, bool focusable) {
    std::optional<NodeId> v = view_under(node, 15);
    if (!v) {
        vyr::process::log_warn(kLogTarget,
                               "set_focusable found no native view under the target node — the piece will not "
                               "join the focus order");
        return;
    }
    backend_->set_focusable(*live(*v).native_view, node_id_pack(node), focusable);
}

void Tree::tree_trap_focus(NodeId node, bool trap) {
    if (std::optional<NodeId> v = view_under(node, 15))
        backend_->trap_focus(*live(*v).native_view, node_id_pack(node), trap);
}

void Tree::tree_set_inert(NodeId node, bool inert) {
    if (inert) {
        // The set doubles as a change test: repeating the current state returns here and the
        // backend is not called again.
        if (!blocked_.insert(node).second) return;
    } else if (blocked_.erase(node) == 0) {
        return;
    }
    for_each_nearest_view(node, [&](NativeView view) { backend_->set_inert(view, node_id_pack(node), inert); });
    apply_inert(node);
}

// ---------------------------------------------------------------------------
// Tooltips, popovers and values shown by controls

void Tree::tree_set_tooltip(NodeId node, std::string text) {
    std::optional<NodeId> v = view_under(node, 15);
    if (!v) return;
    Node& n = live(*v);
    backend_->set_tooltip(*n.native_view, text);
    // Stays true even when the text is empty and the stored tooltip is cleared. The flag records
    // that a tooltip was once set on the view, which matters when the view is rebuilt.
    n.tooltip_set = true;
    if (text.empty()) n.content.tooltip.reset();
    else n.content.tooltip = std::move(text);
}

bool Tree::tree_show_popover(NodeId anchor, NodeId content) {
    std::optional<NodeId> a = view_under(anchor, 15);
    const Node* c = lookup(content);
    if (!a || !c || !c->native_view) return false;
    // An anchor holds one popover at a time; a second request is refused until the first is
    // dismissed.
    if (popover_anchors_.contains(anchor)) return false;
    Size size = popover_size(anchor, content);
    if (!backend_->show_popover(*live(*a).native_view, *live(content).native_view, size.width, size.height,
                                node_id_pack(content)))
        return false;
    // Recorded only after the backend agreed, so a refusal leaves neither an anchor entry nor a
    // root behind.
    popover_anchors_[anchor] = content;
    roots_.push_back(RootEntry{content, anchor, size.width, size.height});
    layout_needed_ = true;
    layout_pass(content, Rect{0, 0, size.width, size.height}, 0, 0, true);
    return true;
}

void Tree::tree_dismiss_popover(NodeId anchor, NodeId content) {
    auto it = popover_anchors_.find(anchor);
    if (it == popover_anchors_.end() || it->second != content) return;
    // The content must match the recorded one, so a late dismissal of an earlier popover cannot
    // close its successor. The entry goes before the backend call, which makes a repeated
    // dismissal return early.
    popover_anchors_.erase(it);
    std::erase_if(roots_, [&](const RootEntry& e) { return e.id == content; });
    if (const Node* c = lookup(content); c && c->native_view) backend_->dismiss_popover(*c->native_view);
}

void Tree::tree_set_selected_index(NodeId node, bool present, std::int64_t index) {
    Node* n = lookup(node);
    if (!n) return;
    // No selection is stored as -1, which the unsigned value below holds as 18446744073709551615.
    n->content.selected_index = present ? index : -1;
    n->content.value = static_cast<std::uint64_t>(n->content.selected_index);
}

void Tree::tree_set_number_value(NodeId node, double value, std::string text) {
    Node* n = lookup(node);
    if (!n) return;
    n->content.value = content_value_bits(value);
    n->content.text = std::move(text);
}

// Element ids: the node keeps the id, the tree the families in use, and the
// native view carries the id as its automation name.
void Tree::tree_set_element_id(NodeId node, std::string id) {
    Node* n = lookup(node);
    if (!n) return;
    // The key must be taken before id is moved into the node below.
    element_registry_.insert(std::string(element_id_key(id)));
    n->accessibility.name = id;
    n->element_id = std::move(id);
    if (!n->native_view) return;
    backend_->set_accessibility(*n->native_view, n->accessibility);
    if (n->tooltip_set && n->content.tooltip) backend_->set_tooltip(*n->native_view, *n->content.tooltip);
}

void Tree::tree_set_second_element_id(NodeId node, std::string id) {
    Node* n = lookup(node);
    if (!n) return;
    element_registry_.insert(std::string(element_id_key(id)));
    n->second_element_id = std::move(id);
}

void Tree::tree_register_element_family(std::string_view id) {
    element_registry_.insert(std::string(element_id_key(id)));
}

std::vector<std::string> Tree::tree_element_ids() {
    return std::vector<std::string>(element_registry_.begin(), element_registry_.end());
}

// Prefers a match under the focused window's root, or under the first root when no focused window
// is known. Otherwise the first match in slot order is returned. With matches in slot 3 under
// another root and slot 9 under the preferred one, slot 9 wins.
std::optional<NodeId> Tree::tree_find_by_element_id(std::string_view id) {
    NodeId preferred = roots_.empty() ? kNullNodeId : roots_.front().id;
    if (auto focused_window = command_routes().focused_window)
        if (std::optional<WindowId> focused = focused_window()) preferred = window_root(*focused);
    auto is_root = [&](NodeId x) {
        return std::any_of(roots_.begin(), roots_.end(), [&](const RootEntry& e) { return e.id == x; });
    };
    std::optional<NodeId> fallback;
    for (std::size_t i = 1; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (!s.node) continue;
        if (!(s.node->element_id && *s.node->element_id == id) &&
            !(s.node->second_element_id && *s.node->second_element_id == id))
            continue;
        NodeId match{static_cast<std::uint32_t>(i), s.generation};
        if (!fallback) fallback = match;
        NodeId cur = match;
        // The bound exceeds the number of slots, so it cuts off only a climb that goes round in a
        // loop.
        for (std::size_t guard = 0; guard < slots_.size() + 1; ++guard) {
            if (is_root(cur)) {
                if (cur == preferred) return match;
                break;
            }
            const Node* n = lookup(cur);
            if (!n) break;
            if (!n->parent.is_null()) {
                cur = n->parent;
                continue;
            }
            // A list cell has no parent link to its list, so the climb continues from the row's
            // host. Other parentless nodes end it.
            if (n->kind != "vyr.list_cell") break;
            NodeId host = row_host_of_cell(cur);
            if (host.is_null()) break;
            cur = host;
        }
    }
    return fallback;
}

}  // namespace vyr::core
