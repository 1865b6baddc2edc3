// The node store: the arena, attachment, reparenting, reordering, removal,
// inertness and the queries that read one node; nodes are made in
// tree_new.cpp. Native views follow every structural change at once, except
// destruction, which waits for the next layout run.

#include "vyr/core/tree/tree.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "vyr/core/runtime/ambient_animation.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/overload.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/runtime.hpp"
#include "tree/gestures.hpp"

namespace vyr::core {

namespace {
constexpr std::string_view kLogTarget = "vyr_core::tree";
// Slots are added only when none is free, so capping the live nodes also keeps every new slot
// index within 32 bits.
constexpr std::uint32_t kMaxLiveNodes = 0xFFFFFFFEu;
// Bounds both chain walks, down in tree_native_node and up in tree_wrapper_chain.
constexpr int kChainLimit = 16;

}  // namespace

std::string node_id_debug(NodeId id) {
    return fmt::format("NodeId {{ index: {}, generation: {} }}", id.index, id.generation);
}

// Reverses content_value_bits. The value field of a node's content is a raw 64-bit word, so it
// must be read back the same way it was written: through this for slider numbers and optional
// numbers, but as a plain integer for a selected index.
double content_value_f64(std::uint64_t bits) noexcept {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Keeps the bit pattern and does not convert the number: 1.0 is stored as 0x3FF0000000000000, not
// as 1. The copy through memcpy avoids the undefined behaviour of reading a double through an
// integer pointer.
std::uint64_t content_value_bits(double value) noexcept {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Returns a view of one shared copy of the string, so equal kinds give views of the same
// characters. The mutex lets several threads intern at once.
std::string_view intern_kind(std::string_view kind) {
    static std::mutex mutex;
    // Allocated once and not deleted, so the views stay valid even during static destruction. An
    // unordered_set keeps its elements in place when it rehashes, so later insertions do not move
    // the characters either.
    static std::unordered_set<std::string>* kinds = new std::unordered_set<std::string>();
    std::lock_guard lock(mutex);
    return *kinds->emplace(kind).first;
}

// Copies of the returned handler share one function object, which makes them cheap to copy and
// keeps the captured state alive until the last copy is gone.
EventHandler make_event_handler(std::function<void(const NativeEvent&)> fn) {
    return std::make_shared<const std::function<void(const NativeEvent&)>>(std::move(fn));
}

// Event names and gesture names do not line up one to one: a Pan event counts as Drag, PanBy as
// Pan, and PointerFrame as Touches. Events that belong to no gesture give nullopt.
std::optional<GestureKind> gesture_kind_of(const NativeEvent& event) noexcept {
    switch (event.tag()) {
        case tag_of<ev::Tap>: return GestureKind::Tap;
        case tag_of<ev::LongPress>: return GestureKind::LongPress;
        case tag_of<ev::DoubleTap>: return GestureKind::DoubleTap;
        case tag_of<ev::Press>: return GestureKind::Press;
        case tag_of<ev::PointerFrame>: return GestureKind::Touches;
        case tag_of<ev::Pan>: return GestureKind::Drag;
        case tag_of<ev::Hover>: return GestureKind::Hover;
        case tag_of<ev::Pinch>: return GestureKind::Pinch;
        case tag_of<ev::Rotate>: return GestureKind::Rotate;
        case tag_of<ev::PanBy>: return GestureKind::Pan;
        default: return std::nullopt;
    }
}

// Builds the patch that switches a control of this kind on or off, and gives nullopt for kinds
// without such a switch. Keep the list in step with patch_enables_control: tree_update_node uses
// the two together, and an enabling patch whose kind is absent here reaches the native view
// unchanged.
std::optional<std::any> kind_value_patch(std::string_view kind, bool enabled) {
    if (kind == "vyr.text_field") return std::any(patch::TextField{patch::Enabled{enabled}});
    if (kind == "vyr.button") return std::any(patch::Button{patch::Enabled{enabled}});
    if (kind == "vyr.toggle") return std::any(patch::Toggle{patch::Enabled{enabled}});
    if (kind == "vyr.slider") return std::any(patch::Slider{patch::Enabled{enabled}});
    if (kind == "vyr.picker") return std::any(patch::Picker{patch::Enabled{enabled}});
    return std::nullopt;
}

namespace {
// The pointer form of any_cast gives null on another type instead of throwing, so a patch can be
// tried against one variant type after another. A patch that holds Enabled with false, or another
// alternative, answers false.
template <class V>
bool enables(const std::any& p) {
    if (const V* v = std::any_cast<V>(&p)) {
        const auto* e = std::get_if<patch::Enabled>(v);
        return e && e->enabled;
    }
    return false;
}
}  // namespace

// True only for a patch that would turn a control on. A disabling patch needs no special care on
// an inert node, so it answers false.
bool patch_enables_control(const std::any& p) {
    return enables<patch::TextField>(p) || enables<patch::Button>(p) || enables<patch::Toggle>(p) ||
           enables<patch::Slider>(p) || enables<patch::Picker>(p);
}

// ---------------------------------------------------------------------------
// Arena

Node* Tree::lookup(NodeId id) noexcept {
    if (id.index >= slots_.size()) return nullptr;
    Slot& s = slots_[id.index];
    // The test for a node is needed besides the generation, because a freed slot has a generation
    // of its own and an id carrying it would otherwise reach an empty optional.
    if (s.generation != id.generation || !s.node) return nullptr;
    return &*s.node;
}

const Node* Tree::lookup(NodeId id) const noexcept {
    if (id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    if (s.generation != id.generation || !s.node) return nullptr;
    return &*s.node;
}

const Node* Tree::node(NodeId id) const noexcept { return lookup(id); }

// For callers that have already established that the node exists; a stale id ends in a panic
// instead of a null to check. The reference points into the arena, so do not keep it across an
// insertion or a removal.
Node& Tree::live(NodeId id) {
    Node* n = lookup(id);
    if (!n) vyr::panic(fmt::format("vyr: stale node key {}", id));
    return *n;
}

NodeId Tree::arena_insert(Node node) {
    if (live_count_ >= kMaxLiveNodes) vyr::panic("vyr: too many live nodes in the tree");
    std::uint32_t index;
    if (!free_slots_.empty()) {
        // The slot freed last is used first.
        index = free_slots_.back();
        free_slots_.pop_back();
        // arena_remove has already raised the generation by one, and setting the low bit makes it
        // odd again: 1 becomes 2 on removal and 3 on reuse. The new id therefore differs from the
        // one that named the previous node.
        slots_[index].generation |= 1u;
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(Slot{});
    }
    slots_[index].node.emplace(std::move(node));
    ++live_count_;
    return NodeId{index, slots_[index].generation};
}

// Hands the node out instead of dropping it, because remove_subtree still needs its children,
// native view and animation after the slot is free. It touches neither the parent's child list nor
// the tables keyed by id; the caller clears those.
std::optional<Node> Tree::arena_remove(NodeId id) {
    if (!lookup(id)) return std::nullopt;
    Slot& s = slots_[id.index];
    std::optional<Node> out = std::move(s.node);
    // A moved-from optional still counts as holding a value, so without the reset lookup could
    // find a hollow node.
    s.node.reset();
    // This step makes every id handed out for the removed node stale at once.
    ++s.generation;
    free_slots_.push_back(id.index);
    --live_count_;
    return out;
}

// ---------------------------------------------------------------------------
// Content mirroring

void Tree::mirror_properties(Node& n, const std::any& p) {
    NodeContent& c = n.content;
    if (const auto* v = std::any_cast<props::StyledText>(&p)) {
        c.style = v->style;
        c.text = v->text;
    } else if (const auto* v = std::any_cast<props::OptionalIndex>(&p)) {
        // No selection is kept as -1, and the value word then holds the same bits unsigned,
        // 18446744073709551615.
        c.selected_index = v->index.value_or(-1);
        c.value = static_cast<std::uint64_t>(c.selected_index);
    } else if (const auto* v = std::any_cast<props::TextFlags>(&p)) {
        c.text = v->text;
        c.enabled = v->enabled;
        c.checked = v->checked;
    } else if (const auto* v = std::any_cast<props::Flags>(&p)) {
        c.checked = v->checked;
        c.enabled = v->enabled;
    } else if (const auto* v = std::any_cast<props::Value>(&p)) {
        c.value = content_value_bits(v->value);
        c.enabled = v->enabled;
    } else if (const auto* v = std::any_cast<props::TextFlag>(&p)) {
        c.text = v->text;
        c.enabled = v->enabled;
    } else if (const auto* v = std::any_cast<props::OptionalValue>(&p)) {
        // For an optional number, checked serves as the mark for no value: 1 when it is missing, 0
        // when it is there. The value word is then the bits of 0.0, so checked is what tells a
        // missing number from a real zero.
        c.checked = v->value ? 0 : 1;
        c.value = content_value_bits(v->value.value_or(0.0));
    } else if (const auto* v = std::any_cast<props::Options>(&p)) {
        c.selected_index = v->selected;
        c.value = static_cast<std::uint64_t>(v->selected);
        c.options = v->options;
        // The text mirrors the label of the chosen option. An index outside the list gives empty
        // text: with two options, index 2 has no label.
        c.text = (v->selected >= 0 && static_cast<std::size_t>(v->selected) < v->options.size())
                     ? v->options[static_cast<std::size_t>(v->selected)]
                     : std::string();
        c.enabled = v->enabled;
    } else if (const auto* v = std::any_cast<props::TrailingText>(&p)) {
        c.text = v->text;
    }
}

using vyr::process::Overload;

// Applies one change to the content copy, as mirror_properties does for the full set. The visits
// without a catch-all do not compile if their variant gains an alternative that no lambda accepts,
// which shows where a new patch must be mirrored.
void Tree::mirror_patch(Node& n, const std::any& p) {
    NodeContent& c = n.content;
    auto ignore = [](const auto&) {};
    if (const auto* v = std::any_cast<patch::StyledText>(&p)) {
        // Of attributed text only the plain characters are mirrored; the attributes go to the
        // native view with the patch itself.
        std::visit(Overload{[&](const patch::Text& t) { c.text = t.text; },
                            [&](const patch::AttributedText& t) { c.text = t.text; },
                            [&](const patch::Style& s) { c.style = s.style; }},
                   *v);
    } else if (const auto* v = std::any_cast<patch::Button>(&p)) {
        std::visit(Overload{[&](const patch::Text& t) { c.text = t.text; },
                            [&](const patch::AttributedText& t) { c.text = t.text; },
                            [&](const patch::Enabled& e) { c.enabled = e.enabled; },
                            [&](const patch::Checked& k) { c.checked = k.checked; }},
                   *v);
    } else if (const auto* v = std::any_cast<patch::Toggle>(&p)) {
        std::visit(Overload{[&](const patch::On& o) { c.checked = o.on; },
                            [&](const patch::Enabled& e) { c.enabled = e.enabled; }},
                   *v);
    } else if (const auto* v = std::any_cast<patch::Slider>(&p)) {
        std::visit(Overload{[&](const patch::NumberValue& x) { c.value = content_value_bits(x.value); },
                            [&](const patch::Enabled& e) { c.enabled = e.enabled; }},
                   *v);
    } else if (const auto* v = std::any_cast<patch::Picker>(&p)) {
        std::visit(Overload{[&](const patch::SelectedIndex& s) {
                                c.selected_index = s.index;
                                c.value = static_cast<std::uint64_t>(s.index);
                            },
                            [&](const patch::OptionList& o) { c.options = o.options; },
                            [&](const patch::Enabled& e) { c.enabled = e.enabled; }},
                   *v);
        // Worked out after every picker patch, since a new index and a new option list both change
        // the label. With index 2, replacing three options by one leaves the index as it is and
        // makes the text empty.
        std::size_t i = static_cast<std::size_t>(std::max<std::int64_t>(c.selected_index, 0));
        c.text = i < c.options.size() ? c.options[i] : std::string();
    } else if (const auto* v = std::any_cast<patch::TextArea>(&p)) {
        c.text = v->text;
    } else if (const auto* v = std::any_cast<patch::OptionalValue>(&p)) {
        // The two exact lambdas are preferred over the generic one, which takes the remaining
        // alternatives and changes nothing.
        std::visit(Overload{[&](const patch::NumberValue& x) {
                                c.checked = 0;
                                c.value = content_value_bits(x.value);
                            },
                            [&](const patch::NoValue&) {
                                c.checked = 1;
                                c.value = content_value_bits(0.0);
                            },
                            ignore},
                   *v);
    } else if (const auto* v = std::any_cast<patch::TextField>(&p)) {
        std::visit(Overload{[&](const patch::Text& t) { c.text = t.text; },
                            [&](const patch::Enabled& e) { c.enabled = e.enabled; }},
                   *v);
    } else if (const auto* v = std::any_cast<patch::Selection>(&p)) {
        c.selected_index = v->index.value_or(-1);
        c.value = static_cast<std::uint64_t>(c.selected_index);
    }
}

// ---------------------------------------------------------------------------
// Creation and structure

void Tree::tree_append_child(NodeId parent, NodeId child) {
    const Node* p = lookup(parent);
    attach(parent, child, p ? p->children.size() : 0);
}

void Tree::tree_insert_child(NodeId parent, NodeId child, std::size_t index) { attach(parent, child, index); }

// Finds the view that hosts the native views at or below this node; the start itself counts. A
// chain that ends without a view, or a dead start, falls back to the main root. The result always
// has a native view, and attach dereferences it on that ground.
NodeId Tree::native_ancestor(NodeId start) {
    NodeId cur = start;
    while (const Node* n = lookup(cur)) {
        if (n->native_view) return cur;
        if (n->parent.is_null()) break;
        cur = n->parent;
    }
    if (roots_.empty()) vyr::panic("vyr: the tree has no main root");
    NodeId main = roots_[0].id;
    const Node* m = lookup(main);
    if (!m || !m->native_view) vyr::panic("native ancestor");
    return main;
}

// Lists the views that hang directly from the enclosing native view, in tree order. A node with a
// view answers for its whole subtree, because the views below it are its native children and move
// along with it. For a plain group holding X and a second group with Y and Z the result is X, Y,
// Z.
std::vector<NodeId> Tree::top_native_views(NodeId node) {
    std::vector<NodeId> out;
    const Node* n = lookup(node);
    if (!n) return out;
    if (n->native_view) {
        out.push_back(node);
        return out;
    }
    // Depth first over the children in order, not below a node with a view.
    std::vector<NodeId> stack(n->children.rbegin(), n->children.rend());
    while (!stack.empty()) {
        NodeId x = stack.back();
        stack.pop_back();
        const Node* xn = lookup(x);
        if (!xn) continue;
        if (xn->native_view) {
            out.push_back(x);
            continue;
        }
        // Pushed in reverse, so the first child is popped first and the order of the tree is kept.
        stack.insert(stack.end(), xn->children.rbegin(), xn->children.rend());
    }
    return out;
}

// Adds to count the native views that come before target in tree order below node, and returns
// whether target was found. A child before it adds one if it has a view, otherwise the number of
// its top views. Only the child that holds target is entered. If target is not below node, count
// ends as the total.
bool Tree::native_count_until(NodeId node, NodeId target, std::size_t& count) {
    const Node* n = lookup(node);
    if (!n) return false;
    for (NodeId child : n->children) {
        if (child == target) return true;
        // Does the child hold the target below it?
        bool contains = false;
        for (NodeId up = target; const Node* un = lookup(up);) {
            if (un->parent == child) {
                contains = true;
                break;
            }
            // Reaching the node itself means that target sits under one of its other children, so
            // the climb can end early.
            if (un->parent.is_null() || un->parent == node) break;
            up = un->parent;
        }
        if (contains) return native_count_until(child, target, count);
        const Node* cn = lookup(child);
        if (!cn) continue;
        count += cn->native_view ? 1 : top_native_views(child).size();
    }
    return false;
}

// Turns a place in the node tree into an index among the native children of ancestor. With the
// children X, a plain group of Y and Z, and T, where all four have views, Z gets 2 and T gets 3.
// The tree must already be in its new order when this is called.
std::size_t Tree::native_index(NodeId ancestor, NodeId child) {
    std::size_t count = 0;
    native_count_until(ancestor, child, count);
    return count;
}

bool Tree::is_root(NodeId node) const {
    return std::any_of(roots_.begin(), roots_.end(), [&](const RootEntry& e) { return e.id == node; });
}

// A node counts as part of its own subtree, so attach also refuses to put a node under itself.
bool Tree::in_subtree_of(NodeId node, NodeId top) const {
    for (NodeId up = node; const Node* un = lookup(up);) {
        if (up == top) return true;
        if (un->parent.is_null() || un->parent == up) break;
        up = un->parent;
    }
    return false;
}

// Takes the subtree out of its parent and out of the native hierarchy but keeps its nodes and
// views, ready to be attached elsewhere. Only the top native views are removed, since deeper ones
// stay inside them.
void Tree::unlink_from_parent(NodeId node) {
    NodeId old_parent = live(node).parent;
    NodeId a = native_ancestor(old_parent);
    if (const Node& an = live(a); an.native_view) {
        NativeView a_view = *an.native_view;
        for (NodeId v : top_native_views(node)) {
            Node& vn = live(v);
            if (!vn.native_view) vyr::panic("native ancestor");
            backend_->remove_child(a_view, *vn.native_view);
        }
    }
    if (Node* op = lookup(old_parent)) std::erase(op->children, node);
    live(node).parent = kNullNodeId;
    // The walk starts at the old parent, because the node no longer has a link upwards and the
    // parent has to be laid out without it.
    invalidate_upward(old_parent);
    layout_needed_ = true;
}

// The one place that links a child to a parent; appending, inserting and reparenting all end here.
// Refusals come before any change, so a refused call leaves the tree as it was.
void Tree::attach(NodeId parent, NodeId child, std::size_t index) {
    if (!lookup(parent)) vyr::panic("attach to missing parent");
    if (!lookup(child)) vyr::panic("attach missing child");
    // A child above its new parent would make the parent walks circle for ever.
    if (in_subtree_of(parent, child)) {
        vyr::process::log_warn(kLogTarget, "attach of {} under {} refused: it would be its own ancestor", child,
                               parent);
        return;
    }
    // A root's view belongs to its window or popover, never under another view.
    if (is_root(child)) {
        vyr::process::log_warn(kLogTarget, "attach of {} under {} refused: it is a root", child, parent);
        return;
    }
    // A child that has a parent moves, so it is never listed twice.
    if (!live(child).parent.is_null()) unlink_from_parent(child);
    Node& p = live(parent);
    // The index counts the children after the child has left its old place. Moving A to index 2 in
    // [A, B, C] first leaves [B, C] and then gives [B, C, A]. Anything past the end is taken as
    // the end.
    std::size_t at = std::min(index, p.children.size());
    p.children.insert(p.children.begin() + static_cast<std::ptrdiff_t>(at), child);
    live(child).parent = parent;
    // Runs after the parent link is set, because is_inert climbs that link to find a blocked
    // ancestor.
    if (!blocked_.empty() && is_inert(child)) apply_inert(child);
    NodeId a = native_ancestor(parent);
    NativeView a_view = *live(a).native_view;
    for (NodeId v : top_native_views(child)) {
        Node& vn = live(v);
        if (!vn.native_view) vyr::panic("native ancestor");
        // The child list is already updated, so the index counts the views before this one,
        // including those of the same child inserted in earlier rounds.
        backend_->insert_child(a_view, *vn.native_view, native_index(a, v));
    }
    invalidate_upward(parent);
    layout_needed_ = true;
}

// Removes the subtree for good, unlike unlink_from_parent. The native views have to leave their
// parent before remove_subtree runs, since afterwards the nodes that name them can no longer be
// found.
void Tree::detach_node(NodeId node) {
    const Node* n = lookup(node);
    NodeId parent = n ? n->parent : kNullNodeId;
    if (Node* p = lookup(parent)) std::erase(p->children, node);
    if (!parent.is_null()) {
        NodeId a = native_ancestor(parent);
        const Node& an = live(a);
        if (an.native_view) {
            NativeView a_view = *an.native_view;
            for (NodeId v : top_native_views(node)) {
                Node& vn = live(v);
                if (!vn.native_view) vyr::panic("native ancestor");
                backend_->remove_child(a_view, *vn.native_view);
            }
        }
    }
    remove_subtree(node);
    if (!parent.is_null()) invalidate_upward(parent);
    layout_needed_ = true;
}

void Tree::tree_detach(NodeId node) { detach_node(node); }

// Frees a node and all that depends on it, using an explicit stack that also takes in nodes which
// are not children: popover content and realised row cells. Callers handle the parent's child list
// and the native parent first. Any new table keyed by node id needs its entry erased here.
void Tree::remove_subtree(NodeId start) {
    std::vector<NodeId> stack{start};
    while (!stack.empty()) {
        NodeId x = stack.back();
        stack.pop_back();

        // A popover anchored here goes with it.
        if (auto it = popover_anchors_.find(x); it != popover_anchors_.end()) {
            NodeId r = it->second;
            popover_anchors_.erase(it);
            // The root entry goes before the content is pushed, so when the content is popped the
            // check below finds no entry and does not dismiss the popover a second time.
            std::erase_if(roots_, [&](const RootEntry& e) { return e.id == r; });
            if (const Node* rn = lookup(r); rn && rn->native_view) backend_->dismiss_popover(*rn->native_view);
            stack.push_back(r);
        }
        // A popover's content removed on its own is dismissed too, so no root
        // entry is left behind for a dead node.
        if (lookup(x) &&
            std::any_of(roots_.begin(), roots_.end(), [&](const RootEntry& e) { return e.id == x && e.anchor; })) {
            std::erase_if(popover_anchors_, [&](const auto& kv) { return kv.second == x; });
            std::erase_if(roots_, [&](const RootEntry& e) { return e.id == x && e.anchor; });
            if (const Node* xn = lookup(x); xn && xn->native_view) backend_->dismiss_popover(*xn->native_view);
        }
        context_menus_.erase(x);
        context_menu_actions_.erase(x);
        for (auto* states : {&list_states_, &tree_view_states_}) {
            if (auto it = states->find(x); it != states->end()) {
                // The local pointer keeps the rows alive while they are walked, and with the entry
                // already erased, cleanup run by a disposed owner cannot disturb the iterator.
                std::shared_ptr<RowHostState> state = std::move(it->second);
                states->erase(it);
                for (const RealisedRow& row : state->realised_rows()) {
                    // The owner is disposed while the cell's nodes still exist; the cell itself is
                    // freed in a later round of the loop.
                    vyr::reactive::reactive_dispose_owner(row.owner);
                    stack.push_back(row.cell);
                }
            }
        }
        std::optional<Node> removed = arena_remove(x);
        // An id that is already dead, or was pushed twice, stops here, so counters and the destroy
        // queue are touched once for each node.
        if (!removed) continue;
        handlers_.erase(x);
        gestures_.erase(x);
        blocked_.erase(x);
        hit_slops_.erase(x);
        drop_targets_.erase(x);
        detail::gesture_state_forget(x);
        event_links_.erase(x);
        linked_nodes_.erase(x);
        list_cell_members_.erase(x);
        layout_directions_.erase(x);
        applied_directions_.erase(x);
        spec_registry_remove(node_id_pack(x));
        // resolve_animation skips its climb when this count is zero, so it has to follow the nodes
        // that carry an animation. The test keeps it from going below zero.
        if (removed->animation && animated_count_ > 0) --animated_count_;
        // The kind is stored with the view because the node is gone by the time the queue is
        // worked off. The views of list cells are left out of this queue.
        if (removed->native_view && removed->kind != "vyr.list_cell")
            pending_destroy_.emplace_back(removed->kind, *removed->native_view);
        // Pushed in order: the last child is taken next.
        stack.insert(stack.end(), removed->children.begin(), removed->children.end());
    }
}

// Returns true also when the node is already under that parent, and then its position does not
// change. Otherwise it becomes the last child.
bool Tree::tree_reparent(NodeId node, NodeId new_parent) {
    Node* n = lookup(node);
    if (!n || !lookup(new_parent)) return false;
    if (n->parent == new_parent) return true;
    // The same conditions as in attach, tested before the unlinking: a refusal by attach would
    // come too late and leave the node without a parent.
    if (is_root(node) || in_subtree_of(new_parent, node)) return false;
    unlink_from_parent(node);
    attach(new_parent, node, live(new_parent).children.size());
    return true;
}

void Tree::tree_set_children(NodeId node, std::vector<NodeId> children) {
    Node* n = lookup(node);
    if (!n || n->children == children) return;
    // Only a reordering of the present children is taken: anything else would
    // leave parent links and native views out of step with the child lists.
    std::vector<NodeId> a = n->children, b = children;
    // The packed id only supplies some total order. Comparing the sorted lists also catches
    // duplicates: [A, A] is refused for a node with the children [A, B].
    auto less = [](NodeId x, NodeId y) { return node_id_pack(x) < node_id_pack(y); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    if (a != b) {
        vyr::process::log_warn(kLogTarget,
                               "tree_set_children for {} ignored: the list is not a reordering of its children", node);
        return;
    }
    // Must come before the loop below, since native_index reads the positions from this list.
    n->children = children;
    NodeId anc = native_ancestor(node);
    if (const Node& an = live(anc); an.native_view) {
        NativeView a_view = *an.native_view;
        // Move each child's top views to their new native positions, in the new order.
        for (NodeId child : children) {
            for (NodeId v : top_native_views(child)) {
                Node& vn = live(v);
                if (!vn.native_view) vyr::panic("native ancestor");
                backend_->remove_child(a_view, *vn.native_view);
                // Going through the children in the new order means that all views before this one
                // are already in place, so its index is final when it is inserted.
                backend_->insert_child(a_view, *vn.native_view, native_index(anc, v));
            }
        }
    }
    invalidate_upward(node);
    layout_needed_ = true;
}

void Tree::tree_collect_native_views(std::vector<NodeId> nodes) {
    std::vector<NativeView> views;
    for (NodeId id : nodes)
        if (const Node* n = lookup(id); n && n->native_view) views.push_back(*n->native_view);
}

// ---------------------------------------------------------------------------
// Inertness: a node under a blocked one takes no input

bool Tree::is_inert(NodeId node) const {
    if (blocked_.empty()) return false;
    for (NodeId cur = node; const Node* n = lookup(cur);) {
        if (blocked_.contains(cur)) return true;
        if (n->parent.is_null()) break;
        cur = n->parent;
    }
    return false;
}

// Sends each control below the subtree its effective state: enabled only if its own content says
// so and nothing above blocks it. The content is not changed, so the state the control was given
// is not lost while it is inert.
void Tree::apply_inert(NodeId subtree) {
    std::vector<NodeId> stack{subtree};
    while (!stack.empty()) {
        NodeId x = stack.back();
        stack.pop_back();
        const Node* n = lookup(x);
        if (!n) continue;
        if (n->native_view) {
            bool on = n->content.enabled == 1 && !is_inert(x);
            if (auto p = kind_value_patch(n->kind, on))
                backend_->update_native_view(*n->native_view, n->kind, *p, std::nullopt);
        }
        // Looked up afresh, so that no pointer into the arena is trusted across the call to the
        // backend.
        n = lookup(x);
        if (n) stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
    }
}

// ---------------------------------------------------------------------------
// Invalidation

void Tree::invalidate_upward(NodeId node) {
    bool go_on = true;
    for (NodeId cur = node; Node* n = lookup(cur);) {
        n->needs_arrange = true;
        if (go_on && n->invalidation_stop && !n->baseline_cache) go_on = false;
        if (go_on) {
            n->needs_measure = true;
            n->clear_layout_caches();
        }
        if (n->parent.is_null() || n->parent == cur) break;
        cur = n->parent;
    }
}

// The downward counterpart: it marks every descendant and honours no stop. It does not touch the
// ancestors.
void Tree::invalidate_subtree(NodeId node) {
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        NodeId x = stack.back();
        stack.pop_back();
        Node* n = lookup(x);
        if (!n) continue;
        n->needs_measure = true;
        n->needs_arrange = true;  // so the next arrange does not take it for unchanged
        n->clear_layout_caches();
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
}

// ---------------------------------------------------------------------------
// Update

std::optional<AnimationSpec> Tree::resolve_animation(NodeId node) const {
    if (vyr::core::reduce_motion()) return std::nullopt;
    if (auto a = current_frame_animation()) return a;
    if (animated_count_ == 0) return std::nullopt;
    for (NodeId cur = node; const Node* n = lookup(cur);) {
        if (n->animation) return n->animation;
        if (n->parent.is_null()) break;
        cur = n->parent;
    }
    return std::nullopt;
}

// Mirrors the patch first and forwards it second. A dead node is ignored, and a node without a
// view only has its content updated.
void Tree::tree_update_node(NodeId node, std::any p, bool relayout) {
    Node* n = lookup(node);
    if (!n) return;
    mirror_patch(*n, p);
    if (n->native_view) {
        std::optional<AnimationSpec> anim = resolve_animation(node);
        if (patch_enables_control(p) && is_inert(node)) {
            // The native control stays off while something above blocks it, but the content has
            // already recorded the request, so apply_inert can honour it later.
            if (auto off = kind_value_patch(n->kind, false)) p = std::move(*off);
        }
        backend_->update_native_view(*n->native_view, n->kind, p, anim);
        n = lookup(node);
        if (n && n->kind == "vyr.button" && n->tooltip_set)
            backend_->set_tooltip(*n->native_view, n->content.tooltip.value_or(std::string()));
    }
    if (relayout) {
        // Layout is touched only if the caller asks for it, so a patch that can change the size
        // must come with relayout set.
        invalidate_upward(node);
        layout_needed_ = true;
    }
}

// ---------------------------------------------------------------------------
// Queries

std::size_t Tree::tree_child_count(NodeId node) {
    const Node* n = lookup(node);
    return n ? n->children.size() : 0;
}

std::optional<NodeId> Tree::tree_first_child(NodeId node) {
    const Node* n = lookup(node);
    if (!n || n->children.empty()) return std::nullopt;
    return n->children.front();
}

std::optional<NodeId> Tree::tree_parent(NodeId node) {
    const Node* n = lookup(node);
    if (!n || n->parent.is_null() || n->parent == node) return std::nullopt;
    return n->parent;
}

std::optional<std::string_view> Tree::tree_node_kind(NodeId node) {
    const Node* n = lookup(node);
    if (!n) return std::nullopt;
    return n->kind;
}

// A dead node and a live one without an id both give nullopt; callers cannot tell them apart from
// the result.
std::optional<std::string> Tree::tree_element_id_of(NodeId node) {
    const Node* n = lookup(node);
    if (!n) return std::nullopt;
    return n->element_id;
}

std::optional<NativeView> Tree::tree_native_view(NodeId node) {
    const Node* n = lookup(node);
    if (!n) return std::nullopt;
    return n->native_view;
}

std::optional<Rect> Tree::tree_node_frame(NodeId node) {
    const Node* n = lookup(node);
    if (!n) return std::nullopt;
    return n->frame;
}

std::optional<NodeDescription> Tree::tree_describe_node(NodeId node) {
    const Node* n = lookup(node);
    if (!n) return std::nullopt;
    const NodeContent& c = n->content;
    NodeDescription d;
    d.style = c.style;
    d.secure = n->secure;
    // The text of a secure node is left out, and the secure flag tells the reader why it is empty.
    if (!n->secure) d.text = c.text;
    d.options = c.options;
    d.tooltip = c.tooltip;
    d.value = c.value;
    d.selected_index = c.selected_index;
    d.checked = c.checked;
    // Reports the effective state: a control whose content says enabled still reads 0 while it or
    // an ancestor is blocked.
    d.enabled = is_inert(node) ? 0 : c.enabled;
    d.focused = c.focused;
    return d;
}

std::optional<AccessibilityRecord> Tree::tree_accessibility_record(NodeId node) {
    const Node* n = lookup(node);
    if (!n) return std::nullopt;
    return n->accessibility;
}

std::optional<NativeAccessibilityInfo> Tree::tree_native_accessibility_info(NodeId node) {
    const Node* n = lookup(node);
    if (!n || !n->native_view) return std::nullopt;
    return backend_->accessibility_info(*n->native_view);
}

// Gathers what the native views report from the node up to the top. Scales multiply and offsets
// add up: scales 2 and 0.5 give 1, offsets (0, 10) and (5, 20) give (5, 30). Values that no view
// reports stay unset.
std::optional<NativeProbe> Tree::tree_native_probe(NodeId node) {
    if (!lookup(node)) return std::nullopt;
    NativeProbe probe;
    for (NodeId cur = node; const Node* n = lookup(cur);) {
        if (n->native_view) {
            NativeHitInfo info = backend_->native_hit_info(*n->native_view);
            if (info.scale) probe.scale = probe.scale.value_or(1.0) * *info.scale;
            // The rectangle is taken from the node's own view only, so a node without a view has
            // none in the probe.
            if (cur == node) probe.rect = info.rect;
            if (info.offset) {
                auto sum = probe.offset.value_or(std::pair<double, double>{0, 0});
                probe.offset =
                    std::pair<double, double>{sum.first + info.offset->first, sum.second + info.offset->second};
            }
            // The view nearest to the node wins, as the climb starts there.
            if (!probe.second_rect && info.second_rect) probe.second_rect = info.second_rect;
        }
        if (n->parent.is_null()) break;
        cur = n->parent;
    }
    return probe;
}

std::vector<AccessibilitySnapshot> Tree::tree_accessibility_snapshots() {
    // Tree order: each root's subtree in the order of the roots, then the subtrees
    // under no root (row cells, views not attached yet) in slot order. A node with
    // no native view of its own is there too: what it declares reached no peer.
    std::vector<NodeId> tops;
    for (const RootEntry& e : roots_)
        if (lookup(e.id)) tops.push_back(e.id);
    for (std::size_t i = 1; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        NodeId id{static_cast<std::uint32_t>(i), s.generation};
        if (s.node && (s.node->parent.is_null() || s.node->parent == id || !lookup(s.node->parent))) tops.push_back(id);
    }
    std::vector<AccessibilitySnapshot> out;
    // A root usually has no parent, so the slot scan lists it a second time; the marks keep each
    // node to one visit.
    std::vector<bool> seen(slots_.size(), false);
    std::vector<NodeId> stack;
    for (NodeId top : tops) {
        stack.push_back(top);
        while (!stack.empty()) {
            NodeId id = stack.back();
            stack.pop_back();
            const Node* n = lookup(id);
            if (!n || seen[id.index]) continue;
            seen[id.index] = true;
            if (n->element_id)
                out.push_back(AccessibilitySnapshot{
                    *n->element_id, std::string(n->kind), n->accessibility,
                    n->native_view ? backend_->accessibility_info(*n->native_view) : NativeAccessibilityInfo{}});
            stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
        }
    }
    return out;
}

// Finds the view that stands for a node by following only children downwards. A node with no
// children or several is ambiguous and gives nullopt. At most 16 steps down are taken, so 17 nodes
// are looked at, the start included.
std::optional<NodeId> Tree::tree_native_node(NodeId node) {
    NodeId cur = node;
    for (int step = 0;; ++step) {
        const Node* n = lookup(cur);
        if (!n) return std::nullopt;
        if (n->native_view) return cur;
        if (step == kChainLimit || n->children.size() != 1) return std::nullopt;
        cur = n->children.front();
    }
}

// Climbs the other way: lists, nearest first, the ancestors that merely wrap this node, having no
// view and a single child. For a node in W1, in W2, in a stack of two children, the result is W1,
// W2.
std::vector<NodeId> Tree::tree_wrapper_chain(NodeId node) {
    std::vector<NodeId> out;
    const Node* n = lookup(node);
    if (!n) return out;
    NodeId cur = n->parent;
    while (out.size() < static_cast<std::size_t>(kChainLimit)) {
        const Node* c = lookup(cur);
        if (!c || cur == node || c->native_view || c->children.size() != 1) break;
        out.push_back(cur);
        if (c->parent.is_null()) break;
        cur = c->parent;
    }
    return out;
}

void Tree::tree_link_node(NodeId a, NodeId c) {
    if (a != c) event_links_[a] = c;
}

// The two tables run in opposite directions: linked_nodes_ leads from a to c, event_links_ from c
// back to a.
void Tree::tree_link_nodes_mutual(NodeId a, NodeId c) {
    if (a == c) return;
    linked_nodes_[a] = c;
    event_links_[c] = a;
}

// remove_subtree erases the link stored under a removed node but not links that point to it, so
// the target is checked for life here. Without a live target the node stands for itself.
NodeId Tree::tree_linked_node(NodeId node) {
    if (auto it = linked_nodes_.find(node); it != linked_nodes_.end() && lookup(it->second)) return it->second;
    return node;
}

// ---------------------------------------------------------------------------
// Roots

NodeId Tree::tree_root() {
    if (roots_.empty()) vyr::panic("vyr: the tree has no main root");
    return roots_[0].id;
}

// Binds an existing native view to the node, which makes native_ancestor stop there. If this is
// the first entry in roots_, it becomes the main root that native_ancestor falls back on.
bool Tree::tree_mount_root(NodeId node, NativeView view, double width, double height) {
    Node* n = lookup(node);
    if (!n) return false;
    n->native_view = view;
    invalidate_upward(node);
    roots_.push_back(RootEntry{node, std::nullopt, width, height});
    layout_needed_ = true;
    return true;
}

void Tree::tree_add_root(NodeId node, double width, double height) {
    // A node already listed keeps its entry and its recorded size.
    if (std::any_of(roots_.begin(), roots_.end(), [&](const RootEntry& e) { return e.id == node; })) return;
    roots_.push_back(RootEntry{node, std::nullopt, width, height});
    layout_needed_ = true;
}

// Drops only the entry; the node and its subtree stay alive, unlike with tree_remove_root.
void Tree::tree_forget_root(NodeId node) {
    std::erase_if(roots_, [&](const RootEntry& e) { return e.id == node; });
}

void Tree::tree_remove_root(NodeId node) {
    if (roots_.size() >= 2) {
        // Never drop the last remaining entry.
        std::vector<RootEntry> kept;
        for (const RootEntry& e : roots_)
            if (e.id != node) kept.push_back(e);
        if (kept.empty()) kept.push_back(roots_.front());
        roots_ = std::move(kept);
    }
    remove_subtree(node);
    layout_needed_ = true;
}

// Ignored for a dead list: remove_subtree is what drops the entry, and it would not come by again
// for a node already gone.
void Tree::set_list_state(NodeId list, std::shared_ptr<RowHostState> state) {
    if (lookup(list)) list_states_[list] = std::move(state);
}

void Tree::set_tree_view_state(NodeId tree_view, std::shared_ptr<RowHostState> state) {
    if (lookup(tree_view)) tree_view_states_[tree_view] = std::move(state);
}

// Searches the realised rows of all lists and tree views, because cells are kept in the row state
// of their host and not among its children. The cost grows with the number of realised rows; a
// cell that no host has realised gives the null id.
NodeId Tree::row_host_of_cell(NodeId cell) const {
    for (const auto* states : {&list_states_, &tree_view_states_})
        for (const auto& [host, state] : *states)
            for (const RealisedRow& row : state->realised_rows())
                if (row.cell == cell) return host;
    return kNullNodeId;
}

}  // namespace vyr::core
