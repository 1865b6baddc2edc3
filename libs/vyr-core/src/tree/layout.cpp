// Measure and arrange. Measures are cached per node under keys at tenths of a
// unit; native frames are sent only for moves above 0.25; a node whose inputs
// are unchanged and that nothing invalidated is not arranged again.

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "vyr/core/tree/layout.hpp"
#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/panic.hpp"

namespace vyr::core {

namespace {
constexpr double kFrameThreshold = 0.25;

LayoutDirection ambient_direction() { return vyr::core::rtl_layout() ? LayoutDirection::Rtl : LayoutDirection::Ltr; }

// The comparison is strict, so a shift of exactly 0.25 is not a move. A NaN difference compares
// false and does not count as a move either.
bool moved(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) > kFrameThreshold || std::abs(a.y - b.y) > kFrameThreshold ||
           std::abs(a.width - b.width) > kFrameThreshold || std::abs(a.height - b.height) > kFrameThreshold;
}

// Any difference counts, NaN included.
bool same_exact(double a, double b) { return a == b; }
}  // namespace

// Sizes that round to the same tenth share a key: 12.26 and 12.34 both give 123. A missing
// dimension has the largest value as its key, apart from the 0 that stands for NaN, zero and
// negative sizes.
std::uint64_t layout_cache_key(std::optional<double> dimension) noexcept {
    constexpr std::uint64_t absent = std::numeric_limits<std::uint64_t>::max();
    if (!dimension) return absent;
    double v = std::round(*dimension * 10.0);
    if (std::isnan(v) || v <= 0) return 0;
    // The literal rounds to 2^64 as a double, and casting a value that large to the integer would
    // be undefined. Such sizes, infinity among them, share the key of a missing dimension.
    if (v >= 18446744073709551615.0) return absent;
    return static_cast<std::uint64_t>(v);
}

// ---------------------------------------------------------------------------
// Behaviours

std::optional<double> LayoutBehaviour::baseline(LayoutContext&, const std::vector<NodeId>&, double, double) {
    return std::nullopt;
}

namespace {

// For nodes sized by their native view. It leaves any children unplaced, so a node that has
// children to show needs another behaviour.
class DefaultBehaviour final : public LayoutBehaviour {
public:
    Size measure(LayoutContext& context, const std::vector<NodeId>&, const LayoutProposal& proposal) override {
        return context.intrinsic_size(proposal);
    }
    void arrange(LayoutContext&, const std::vector<NodeId>&, const Rect&) override {}
};

class RootBehaviour final : public LayoutBehaviour {
public:
    Size measure(LayoutContext& context, const std::vector<NodeId>& children, const LayoutProposal& p) override {
        if (children.empty()) return Size{};
        return context.measure_child(children.front(), p);
    }
    void arrange(LayoutContext& context, const std::vector<NodeId>& children, const Rect& bounds) override {
        if (children.empty()) return;
        Size s = context.measure_child(children.front(), LayoutProposal{bounds.width, bounds.height});
        // The child keeps its own measured size, which may be smaller or larger than the root.
        context.place_child(children.front(), Rect{0, 0, s.width, s.height});
    }
};

class ListCellBehaviour final : public LayoutBehaviour {
public:
    explicit ListCellBehaviour(ListCellInsets insets) : insets_(insets) {}

    Size measure(LayoutContext& context, const std::vector<NodeId>& children, const LayoutProposal& p) override {
        if (children.empty()) return Size{};
        ListCellInsets in = effective(context, children.front());
        LayoutProposal q;
        // With a width of 300 and insets of 16 on each side the child is offered 268, and the
        // insets are added back to its answer below. A missing dimension stays missing, so the
        // child is still free on that axis.
        if (p.width) q.width = std::max(0.0, *p.width - in.leading - in.trailing);
        if (p.height) q.height = std::max(0.0, *p.height - in.top - in.bottom);
        Size c = context.measure_child(children.front(), q);
        double h = c.height + in.top + in.bottom;
        // A NaN minimum stands for no minimum. Otherwise the minimum applies to the whole cell,
        // insets included.
        if (!std::isnan(in.min_height)) h = std::max(h, in.min_height);
        return Size{c.width + in.leading + in.trailing, h};
    }

    void arrange(LayoutContext& context, const std::vector<NodeId>& children, const Rect& bounds) override {
        if (children.empty()) return;
        ListCellInsets in = effective(context, children.front());
        double aw = std::max(0.0, bounds.width - in.leading - in.trailing);
        double ah = std::max(0.0, bounds.height - in.top - in.bottom);
        // The height is left open to learn what the child wants at this width, which decides
        // between the two placements below.
        Size c = context.measure_child(children.front(), LayoutProposal{aw, std::nullopt});
        // The child fits between the insets and is centred there: height 44 with insets of 8
        // leaves 28, so a child of 20 sits at y 8 + 4 = 12.
        if (c.height <= ah) {
            context.place_child(children.front(), Rect{in.leading, in.top + (ah - c.height) * 0.5, aw, c.height});
        } else {
            // Too tall for the insets, so they are given up and the child is centred in the full
            // height: in 44, a child of 36 sits at y 4, and one of 60 is cut to 44 at y 0. With a
            // NaN height the child keeps its own, and std::max turns the NaN offset into 0.
            double h = std::isnan(bounds.height) ? c.height : std::min(c.height, bounds.height);
            double y = std::max(0.0, (bounds.height - h) * 0.5);
            context.place_child(children.front(), Rect{in.leading, y, aw, h});
        }
    }

    std::optional<double> baseline(LayoutContext& context, const std::vector<NodeId>& children, double width,
                                   double height) override {
        if (children.empty()) return std::nullopt;
        Size c = context.measure_child(children.front(), LayoutProposal{width, height});
        // The baseline is asked for at the size the child measured, not at the size offered.
        return context.child_baseline(children.front(), c.width, c.height);
    }

private:
    // A child (or its only-child chain, 8 nodes in all) with the copied style
    // flag sits without top and bottom insets or minimum height.
    ListCellInsets effective(LayoutContext& context, NodeId child) const {
        NodeId cur = child;
        for (int i = 0; i < 8; ++i) {
            if (context.text_style(cur).copied_flag) {
                ListCellInsets in = insets_;
                // Leading and trailing insets are kept; a minimum of 0 has no effect on a height
                // that is not negative.
                in.top = in.bottom = in.min_height = 0;
                return in;
            }
            std::vector<NodeId> kids = context.children(cur);
            if (kids.size() != 1) break;
            cur = kids.front();
        }
        return insets_;
    }

    ListCellInsets insets_;
};

class TreeViewCellBehaviour final : public LayoutBehaviour {
public:
    Size measure(LayoutContext& context, const std::vector<NodeId>& children, const LayoutProposal& p) override {
        if (children.empty()) return Size{};
        return context.measure_child(children.front(), p);
    }
    void arrange(LayoutContext& context, const std::vector<NodeId>& children, const Rect& bounds) override {
        if (children.empty()) return;
        Size c = context.measure_child(children.front(), LayoutProposal{bounds.width, bounds.height});
        // The height is capped at the cell, and the offset is centred but held at 0 or more: in a
        // cell of 40, a child of 24 sits at y 8, while one of 50 is cut to 40 at y 0. The width
        // stays the child's own.
        double h = std::isnan(bounds.height) ? c.height : std::min(c.height, bounds.height);
        context.place_child(children.front(), Rect{0, std::max(0.0, (bounds.height - c.height) * 0.5), c.width, h});
    }
    std::optional<double> baseline(LayoutContext& context, const std::vector<NodeId>& children, double width,
                                   double height) override {
        if (children.empty()) return std::nullopt;
        Size c = context.measure_child(children.front(), LayoutProposal{width, height});
        return context.child_baseline(children.front(), c.width, c.height);
    }
};

}  // namespace

std::shared_ptr<LayoutBehaviour> default_layout_behaviour() {
    // The behaviour has no fields, so one instance can serve every node. The list cell behaviour
    // holds its insets and is made anew for each call.
    static const std::shared_ptr<LayoutBehaviour> instance = std::make_shared<DefaultBehaviour>();
    return instance;
}

std::shared_ptr<LayoutBehaviour> root_layout_behaviour() {
    static const std::shared_ptr<LayoutBehaviour> instance = std::make_shared<RootBehaviour>();
    return instance;
}

std::shared_ptr<LayoutBehaviour> list_cell_layout_behaviour(ListCellInsets insets) {
    return std::make_shared<ListCellBehaviour>(insets);
}

std::shared_ptr<LayoutBehaviour> tree_view_cell_layout_behaviour() {
    static const std::shared_ptr<LayoutBehaviour> instance = std::make_shared<TreeViewCellBehaviour>();
    return instance;
}

// ---------------------------------------------------------------------------
// Context

std::optional<LabelMetrics> LayoutContext::label_metrics(NodeId node) { return tree_.layout_label_metrics(node); }

Size LayoutContext::measure_child(NodeId node, const LayoutProposal& proposal) {
    return tree_.layout_measure_node(node, proposal);
}

void LayoutContext::place_child(NodeId node, const Rect& rect) {
    Rect r = rect;
    // Behaviours place children as if left to right, and the mirroring happens here: in a parent
    // 300 wide, a child at x 10 with width 80 goes to 300 - 10 - 80 = 210. This needs size_ to be
    // the arranged size, which only layout_pass supplies; measuring contexts have an empty one.
    if (direction_ == LayoutDirection::Rtl) r.x = size_.width - rect.x - rect.width;
    tree_.layout_pass(node, r, origin_x_, origin_y_, false);
}

// For rectangles that are already in final coordinates and must not be flipped in a right-to-left
// parent.
void LayoutContext::place_child_unmirrored(NodeId node, const Rect& rect) {
    tree_.layout_pass(node, rect, origin_x_, origin_y_, false);
}

TextStyle LayoutContext::text_style(NodeId node) {
    const Node* n = tree_.node(node);
    return n ? n->text_style : TextStyle{};
}

std::vector<NodeId> LayoutContext::children(NodeId node) {
    const Node* n = tree_.node(node);
    return n ? n->children : std::vector<NodeId>{};
}

Size LayoutContext::intrinsic_size(const LayoutProposal& proposal) {
    return tree_.layout_intrinsic_size(node_, proposal);
}

std::optional<double> LayoutContext::child_baseline(NodeId node, double width, double height) {
    return tree_.layout_child_baseline(node, width, height);
}

void LayoutContext::set_content_size(double width, double height) {
    tree_.layout_set_content_size(node_, direction_, width, height);
}

// ---------------------------------------------------------------------------
// Direction: a node's own, else its parent's (a row cell's is its list's), else
// the ambient one; the native view is told only of a change

LayoutDirection Tree::effective_direction(NodeId node) const {
    NodeId cur = node;
    // The bound ends the walk even if parent and host links were to form a ring, and the ambient
    // direction then applies.
    for (std::size_t guard = 0; guard < 4096; ++guard) {
        const Node* n = lookup(cur);
        if (!n) break;
        if (auto it = layout_directions_.find(cur); it != layout_directions_.end()) return it->second;
        if (!n->parent.is_null()) {
            cur = n->parent;
            continue;
        }
        // A row's cell has no parent link, so the walk goes on from the list or tree view that
        // hosts it.
        NodeId host = row_host_of_cell(cur);
        if (host.is_null()) break;
        cur = host;
    }
    return ambient_direction();
}

void Tree::apply_direction(NodeId node, LayoutDirection direction) {
    Node* n = lookup(node);
    if (!n) return;
    LayoutDirection amb = ambient_direction();
    auto it = applied_directions_.find(node);
    // The map holds only directions that differ from the ambient one, so a missing entry means the
    // view already has the ambient direction. Going back to ambient therefore erases the entry.
    if (it != applied_directions_.end() ? it->second == direction : direction == amb) return;
    if (direction == amb) applied_directions_.erase(node);
    else applied_directions_[node] = direction;
    if (n->native_view) backend_->set_layout_direction(*n->native_view, n->kind, direction);
}

// ---------------------------------------------------------------------------
// A popover's size: its content measured within the anchor's window

std::pair<double, double> Tree::popover_window_size(NodeId anchor) const {
    NodeId cur = anchor;
    for (std::size_t guard = 0; guard < 4096; ++guard) {
        // Roots are checked before parents. A root with an anchor is a popover, and the walk goes
        // on from that anchor, so a popover opened from another popover still ends at the window's
        // root.
        auto entry = std::find_if(roots_.begin(), roots_.end(), [&](const RootEntry& e) { return e.id == cur; });
        if (entry != roots_.end()) {
            if (!entry->anchor) return {entry->width, entry->height};
            cur = *entry->anchor;
            continue;
        }
        const Node* n = lookup(cur);
        if (!n) break;
        if (!n->parent.is_null()) {
            cur = n->parent;
            continue;
        }
        NodeId host = row_host_of_cell(cur);
        if (host.is_null()) break;
        cur = host;
    }
    // The anchor led to no root, so the first root's size stands in, or zero when there are none.
    if (roots_.empty()) return {0, 0};
    return {roots_[0].width, roots_[0].height};
}

// Leaves 24 units of the window free on each axis, caps the width at 320 and keeps both sides at 1
// or more. In a window of 375 by 667, content measuring 150 by 700 at the proposed width of 320
// gives 150 by 643. In a window 200 wide the proposal is 176.
Size Tree::popover_size(NodeId anchor, NodeId content) {
    auto [w, h] = popover_window_size(anchor);
    double proposal = std::min(320.0, std::max(1.0, w - 24));
    Size measured = layout_measure_node(content, LayoutProposal{proposal, std::nullopt});
    return Size{std::min(proposal, std::max(1.0, measured.width)),
                std::min(std::max(1.0, h - 24), std::max(1.0, measured.height))};
}

// ---------------------------------------------------------------------------
// Tree layout

Size Tree::layout_intrinsic_size(NodeId node, const LayoutProposal& proposal) {
    const Node* n = lookup(node);
    // A node without a native view has no size of its own and answers zero.
    if (!n || !n->native_view) return Size{};
    return backend_->measure_view(*n->native_view, n->kind, proposal);
}

std::optional<LabelMetrics> Tree::layout_label_metrics(NodeId node) {
    NodeId cur = node;
    for (std::size_t guard = 0; guard < 4096; ++guard) {
        const Node* n = lookup(cur);
        if (!n) return std::nullopt;
        if (n->kind == "vyr.label") {
            if (!n->native_view) return std::nullopt;
            return n->label_metrics;
        }
        // Looks through wrappers down to a label, but only while there is exactly one child and
        // the behaviour agrees to forward. Otherwise the metrics would describe just part of the
        // node.
        if (n->children.size() != 1 || !n->behaviour->forwards_label_queries()) return std::nullopt;
        cur = n->children.front();
    }
    return std::nullopt;
}

// Answers from the node's cache when it can, otherwise asks the behaviour, which comes back here
// for the children through measure_child. The first proposal seen for a pair of keys decides the
// answer for others that round to the same tenths.
Size Tree::layout_measure_node(NodeId node, const LayoutProposal& proposal) {
    Node* n = lookup(node);
    if (!n) return Size{};
    std::uint64_t wk = layout_cache_key(proposal.width), hk = layout_cache_key(proposal.height);
    if (!n->needs_measure) {
        for (std::uint8_t i = 0; i < n->measure_count; ++i) {
            const MeasureEntry& e = n->measure_cache[i];
            if (e.width_key == wk && e.height_key == hk) return e.size;
        }
    }
    // The behaviour and the child list are copied because measuring can run code that changes or
    // removes the node. For the same reason the node is looked up again afterwards.
    std::shared_ptr<LayoutBehaviour> behaviour = n->behaviour;
    std::vector<NodeId> children = n->children;
    LayoutContext context(*this, node, 0, 0, Size{}, ambient_direction());
    Size size = behaviour->measure(context, children, proposal);
    n = lookup(node);
    if (!n) return size;
    // This makes the cached entries readable again. Code that sets needs_measure therefore has to
    // clear the caches too, as tree_invalidate_all_layout does, or old sizes would come back.
    n->needs_measure = false;
    // A full cache starts over from its first entry, and the older sizes are no longer seen
    // because the count bounds the search.
    if (n->measure_count == n->measure_cache.size()) n->measure_count = 0;
    n->measure_cache[n->measure_count++] = MeasureEntry{wk, hk, size};
    return size;
}

// rect is relative to the parent, and the origin is the parent's offset within the nearest native
// view above. hosted means that something else sets the frame of the node's native view; the frame
// is still recorded and the children are still arranged.
void Tree::layout_pass(NodeId node, const Rect& rect, double origin_x, double origin_y, bool hosted) {
    Node* n = lookup(node);
    if (!n) return;
    double px = origin_x + rect.x, py = origin_y + rect.y;
    bool has_view = n->native_view.has_value();
    // Children of a native view start again at 0, while a node without one passes its offset down.
    // A viewless node at 10 with a child at 3 gives that child's view a frame at x 13.
    double cx = has_view ? 0 : px, cy = has_view ? 0 : py;
    // With no direction set or applied anywhere the walk up the tree is skipped, since the ambient
    // direction is the answer for all nodes.
    bool directions = !layout_directions_.empty() || !applied_directions_.empty();
    LayoutDirection dir = directions ? effective_direction(node) : ambient_direction();

    // The direction is part of the inputs, so a change of direction arranges the node again even
    // when its rectangle stays the same.
    Node::ArrangeInputs inputs{rect, origin_x, origin_y, dir, hosted};
    if (!n->needs_arrange && n->last_arrange == inputs) return;

    Rect next{px, py, rect.width, rect.height};
    std::optional<Rect> previous = n->frame;
    if (has_view && !hosted && n->kind != "vyr.cover") {
        if (!previous || moved(*previous, next)) {
            std::optional<AnimationSpec> anim = resolve_animation(node);
            backend_->set_frame(*n->native_view, next, anim);
            // Resolving the animation, the backend call and the delivery of the resize event can
            // each lead to the node's removal, so the pointer is fetched again before use.
            n = lookup(node);
            if (n && n->kind == "vyr.canvas")
                tree_event_deliver(node_id_pack(node), NativeEvent{ev::Resized{rect.width, rect.height}});
            n = lookup(node);
            if (!n) return;
        }
    }
    if (n->kind == "vyr.list") {
        auto it = list_states_.find(node);
        if (it != list_states_.end()) {
            // Rows are laid out again on a change of width, but not on the list's first layout,
            // when there is no earlier width. A list with a row table also does so for a change of
            // height, its first layout included.
            bool width_changed = previous && std::abs(previous->width - next.width) > kFrameThreshold;
            bool height_rule = it->second->has_row_table() &&
                               (!previous || std::abs(previous->height - next.height) > kFrameThreshold);
            if (width_changed || height_rule) {
                // This copy keeps the row state alive if laying out a row removes the list.
                std::shared_ptr<RowHostState> state = it->second;
                for (const RealisedRow& row : state->realised_rows()) state->relayout_row(*this, node, row.key);
                n = lookup(node);
                if (!n) return;
            }
        }
    }
    // Recorded before the children are arranged, so an invalidation raised while arranging is not
    // wiped out and leads to another pass.
    n->frame = next;
    n->needs_arrange = false;
    n->last_arrange = inputs;
    if (directions) apply_direction(node, dir);
    n = lookup(node);
    if (!n) return;
    std::shared_ptr<LayoutBehaviour> behaviour = n->behaviour;
    std::vector<NodeId> children = n->children;
    LayoutContext context(*this, node, cx, cy, Size{rect.width, rect.height}, dir);
    behaviour->arrange(context, children, Rect{0, 0, rect.width, rect.height});
}

std::optional<double> Tree::layout_child_baseline(NodeId node, double width, double height) {
    Node* n = lookup(node);
    if (!n) return std::nullopt;
    std::uint64_t wk = layout_cache_key(width), hk = layout_cache_key(height);
    // A single answer is kept per node. It counts only while the measure is valid, and a cached
    // "no baseline" is returned like any other answer.
    if (!n->needs_measure && n->baseline_cache && n->baseline_cache->width_key == wk &&
        n->baseline_cache->height_key == hk)
        return n->baseline_cache->answer;
    std::optional<double> answer;
    if (n->native_view && n->children.empty()) {
        answer = backend_->measure_height_for_width(*n->native_view, n->kind, height);
        // A negative answer is treated as no baseline.
        if (answer && *answer < 0) answer.reset();
    } else {
        std::shared_ptr<LayoutBehaviour> behaviour = n->behaviour;
        std::vector<NodeId> children = n->children;
        LayoutContext context(*this, node, 0, 0, Size{}, ambient_direction());
        answer = behaviour->baseline(context, children, width, height);
    }
    // The node may have gone while its behaviour ran; the answer is still returned, just not
    // cached.
    if (Node* m = lookup(node)) m->baseline_cache = BaselineEntry{wk, hk, answer};
    return answer;
}

void Tree::layout_set_content_size(NodeId node, LayoutDirection direction, double width, double height) {
    Node* n = lookup(node);
    if (!n) return;
    double fw = n->frame ? n->frame->width : 0;
    // Right-to-left content begins at its right end, so the view scrolls there when the content
    // first outgrows the frame. With a frame of 300 and content going from 200 to 900, it scrolls
    // to x 899; going on from 900 to 1200 leaves the position alone. This has to be worked out
    // before content_size is overwritten.
    bool scroll_to_end = direction == LayoutDirection::Rtl && fw > 0 && width > fw + 0.5 &&
                         (!n->content_size || n->content_size->width <= fw + 0.5);
    n->content_size = Size{width, height};
    if (n->native_view) {
        backend_->set_scroll_extent(*n->native_view, width, height);
        if (scroll_to_end) backend_->scroll_to(*n->native_view, Rect{std::max(width - 1, 0.0), 0, 1, 1}, false);
    }
}

void Tree::tree_invalidate_layout(NodeId node) {
    invalidate_upward(node);
    // Without this flag tree_run_layout returns at once, whatever the nodes are marked with.
    layout_needed_ = true;
}

void Tree::tree_invalidate_all_layout() {
    for (Slot& s : slots_) {
        if (!s.node) continue;
        s.node->needs_measure = true;
        s.node->needs_arrange = true;
        s.node->clear_layout_caches();
    }
    // The row hosts are told separately to forget their row layouts; marking the nodes alone does
    // not reach what they keep.
    for (const auto* states : {&list_states_, &tree_view_states_})
        for (const auto& [host, state] : *states) state->forget_row_layouts(*this, host);
    layout_needed_ = true;
}

void Tree::tree_resize_main_root(double width, double height) {
    // A tree without roots panics here, whereas tree_set_root_size ignores a node that is not a
    // root.
    if (roots_.empty()) vyr::panic("vyr: main root index out of bounds (no root entry)");
    tree_set_root_size(roots_[0].id, width, height);
}

void Tree::tree_set_root_size(NodeId node, double width, double height) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const RootEntry& e) { return e.id == node; });
    if (it == roots_.end()) return;
    if (same_exact(it->width, width) && same_exact(it->height, height)) return;
    it->width = width;
    it->height = height;
    invalidate_upward(node);
    layout_needed_ = true;
}

void Tree::destroy_pending() {
    // Taken out first, so views queued by a kind hook wait for the next call and do not disturb
    // this loop.
    std::vector<std::pair<std::string_view, NativeView>> pending = std::move(pending_destroy_);
    pending_destroy_.clear();
    for (const auto& [kind, view] : pending) {
        // The hook runs before the view is destroyed, while it can still be used.
        backend_->call_kind_hook(kind, view);
        backend_->destroy_native_view(view);
    }
}

void Tree::tree_run_layout() {
    if (!layout_needed_) return;
    // Cleared before the work, so an invalidation made during the pass asks for another one.
    layout_needed_ = false;
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        // A copy, and the loop goes by index, because measuring can change roots_ and would
        // invalidate a reference or an iterator.
        RootEntry entry = roots_[i];
        if (entry.anchor) {
            if (!lookup(entry.id)) {
                // Its content went away without a dismissal: dismiss it now.
                std::erase_if(popover_anchors_, [&](const auto& kv) { return kv.second == entry.id; });
                roots_.erase(roots_.begin() + static_cast<std::ptrdiff_t>(i));
                // The next root has moved into this index. At index 0 the unsigned value wraps
                // around and the loop's increment brings it back to 0.
                --i;
                continue;
            }
            // A popover is sized again in each pass, because its content or the window may have
            // changed. Its view hears of it only when the size differs.
            Size size = popover_size(*entry.anchor, entry.id);
            if (!same_exact(size.width, entry.width) || !same_exact(size.height, entry.height)) {
                roots_[i].width = entry.width = size.width;
                roots_[i].height = entry.height = size.height;
                if (const Node* r = lookup(entry.id); r && r->native_view)
                    backend_->set_size(*r->native_view, size.width, size.height);
            }
        }
        layout_measure_node(entry.id, LayoutProposal{entry.width, entry.height});
        // Roots are passed as hosted, so layout_pass does not set their native frame.
        layout_pass(entry.id, Rect{0, 0, entry.width, entry.height}, 0, 0, true);
    }
    // Rows whose cells were invalidated since their last layout: tree views' first.
    std::vector<std::tuple<std::shared_ptr<RowHostState>, NodeId, std::uint64_t>> rows;
    // The rows are gathered before any is laid out, because relayout_row could change the maps and
    // lists being walked. The shared pointers keep each host's state alive until its turn.
    for (const auto* states : {&tree_view_states_, &list_states_})
        for (const auto& [host, state] : *states)
            for (const RealisedRow& row : state->realised_rows())
                if (const Node* c = lookup(row.cell); c && c->needs_arrange) rows.emplace_back(state, host, row.key);
    for (const auto& [state, host, key] : rows) state->relayout_row(*this, host, key);
    // Comes last, so views dropped while laying out roots and rows are destroyed in the same run.
    destroy_pending();
}

}  // namespace vyr::core
