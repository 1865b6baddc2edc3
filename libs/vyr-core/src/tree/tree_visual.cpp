// Geometry reads and visual modifiers: text style, layout direction,
// animation, opacity, transform, canvas drawing, frame requests, scrolling.

#include <algorithm>
#include <cmath>

#include "vyr/core/tree/list.hpp"
#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree.hpp"

namespace vyr::core {

// The packed word holds four settings: bits 0 to 15 are value, 16 to 23 byte_a, 24 to 31 byte_b,
// and bit 32 the copied flag. A value of 0, a byte of 255 or a clear flag bit means "keep what the
// node has", so several calls can each set a part. For example 0x1FF050010 sets value to 16 and
// byte_a to 5, keeps byte_b and raises the flag. A raised flag can't be lowered here;
// tree_copy_style_flag can do that.
void Tree::tree_set_text_style(NodeId node, std::uint64_t packed) {
    Node* n = lookup(node);
    if (!n) return;
    auto value = static_cast<std::uint16_t>(packed & 0xFFFF);
    auto a = static_cast<std::uint8_t>((packed >> 16) & 0xFF);
    auto b = static_cast<std::uint8_t>((packed >> 24) & 0xFF);
    if (value != 0) n->text_style.value = value;
    if (a != 255) n->text_style.byte_a = a;
    if (b != 255) n->text_style.byte_b = b;
    if ((packed >> 32) & 1) n->text_style.copied_flag = 1;
}

// The flag is overwritten in both directions, and a source that no longer exists counts as 0, so
// copying from a dead node clears it.
void Tree::tree_copy_style_flag(NodeId node, NodeId source) {
    Node* n = lookup(node);
    if (!n) return;
    const Node* s = lookup(source);
    n->text_style.copied_flag = s ? s->text_style.copied_flag : 0;
}

// The result carries sizes only, viewport first and content second, without the frame's position.
// Both must be known, so a node that has a frame but no content size still gives nullopt.
std::optional<ScrollMetrics> Tree::tree_arranged_rect(NodeId node) {
    const Node* n = lookup(node);
    if (!n || !n->frame || !n->content_size) return std::nullopt;
    return ScrollMetrics{n->frame->width, n->frame->height, n->content_size->width, n->content_size->height};
}

// Walks down from the node and adds up y offsets relative to it; the node itself is not reported.
// A child with an element id is recorded and not entered, so ids nested inside it don't appear.
// Lists and scrolls without an id are not entered either, and a child without a frame is skipped
// with its whole subtree.
void Tree::element_offsets_walk(NodeId node, double offset, std::vector<std::pair<std::string, double>>& out) {
    const Node* n = lookup(node);
    if (!n) return;
    for (NodeId child : n->children) {
        const Node* c = lookup(child);
        if (!c || !c->frame) continue;
        if (c->element_id) {
            out.emplace_back(*c->element_id, offset + c->frame->y);
        } else if (c->kind != "vyr.list" && c->kind != "vyr.scroll") {
            // Frames count from the nearest ancestor that has a native view, so a child without
            // one adds nothing. With a view at y 100, a viewless wrapper at y 20 inside it and an
            // element at y 30 inside that, the element's offset is 130.
            element_offsets_walk(child, c->native_view ? offset + c->frame->y : offset, out);
        }
    }
}

std::vector<std::pair<std::string, double>> Tree::tree_element_offsets(NodeId node) {
    std::vector<std::pair<std::string, double>> out;
    element_offsets_walk(node, 0, out);
    return out;
}

bool Tree::scroll_reveal(NodeId node, const ScrollTarget& target, bool animated) {
    bool anim = animated && !vyr::core::reduce_motion();
    if (const auto* e = std::get_if<ScrollTarget::Element>(&target.value)) {
        std::optional<NodeId> found = tree_find_by_element_id(e->id);
        // An element target is looked up by its id alone, so node plays no part here. The raw
        // animated flag is passed on because tree_scroll_to applies the reduced motion setting
        // itself.
        return found ? tree_scroll_to(*found, animated) : false;
    }
    const Node* n = lookup(node);
    if (!n) return false;
    // A list without an entry in list_states_ falls through to the next check and answers false,
    // since its kind is not vyr.scroll.
    if (n->kind == "vyr.list" && list_states_.contains(node)) return list_scroll_reveal(node, target, anim);
    if (n->kind != "vyr.scroll" || !n->native_view) return false;
    // An unknown viewport counts as 0 and unknown content as exactly the viewport, so the edge
    // targets below still get finite numbers before layout has run.
    double vw = n->frame ? n->frame->width : 0, vh = n->frame ? n->frame->height : 0;
    double cw = n->content_size ? n->content_size->width : vw;
    double ch = n->content_size ? n->content_size->height : vh;
    bool rtl = effective_direction(node) == LayoutDirection::Rtl;
    // This one-point square at the origin stays in use for a target that no branch below changes,
    // such as Leading in left-to-right or Trailing in right-to-left. The far edges use the last
    // point of the content: a height of 900 gives y 899, and the clamp keeps empty content at 0
    // instead of -1.
    Rect r{0, 0, 1, 1};
    std::visit(
        [&](const auto& t) {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, ScrollTarget::Bottom>) {
                r = Rect{0, std::max(ch - 1, 0.0), 1, 1};
            } else if constexpr (std::is_same_v<T, ScrollTarget::Leading>) {
                if (rtl) r = Rect{std::max(cw - 1, 0.0), 0, 1, 1};
            } else if constexpr (std::is_same_v<T, ScrollTarget::Trailing>) {
                if (!rtl) r = Rect{std::max(cw - 1, 0.0), 0, 1, 1};
            } else if constexpr (std::is_same_v<T, ScrollTarget::Offset>) {
                // The rectangle is as large as the viewport, so the request covers the full
                // visible area at that offset and not just one point of it.
                r = Rect{t.x, t.y, vw, vh};
            }
        },
        target.value);
    backend_->scroll_to(*n->native_view, r, anim);
    return true;
}

// Climbs from the node towards the root while moving its frame into the coordinates of each
// enclosing view. The first vyr.scroll on the way takes the request. If there is none, the topmost
// node reached is compared with the cells of the realised list rows.
bool Tree::tree_scroll_to(NodeId node, bool animated) {
    const Node* n = lookup(node);
    if (!n || !n->frame) return false;
    bool anim = animated && !vyr::core::reduce_motion();
    Rect r = *n->frame;
    NodeId last = node;
    // The loop ends at a null parent or at an ancestor that no longer exists. In both cases last
    // is the topmost live node, which is the cell when the node sits in a list row, or the node
    // itself when it has no parent.
    for (NodeId cur = n->parent; const Node* p = lookup(cur);) {
        if (p->kind == "vyr.scroll") {
            if (!p->native_view) return false;
            backend_->scroll_to(*p->native_view, r, anim);
            return true;
        }
        // Ancestors without a native view add no offset, by the same rule as in
        // element_offsets_walk; adding theirs would count it twice.
        if (p->native_view && p->frame) {
            r.x += p->frame->x;
            r.y += p->frame->y;
        }
        last = cur;
        if (p->parent.is_null()) break;
        cur = p->parent;
    }
    // A row of a list: the list scrolls to that row.
    for (const auto& [list, host] : list_states_) {
        auto state = std::dynamic_pointer_cast<const ListState>(host);
        if (!state) continue;
        for (const auto& [container, row] : state->rows) {
            if (row.cell != last) continue;
            // The request needs the row's flat position, which is found from its item key. A cell
            // can still be realised while its key has no position, and then nothing is scrolled.
            std::optional<std::uint64_t> flat = list_flat_row_of(*state, row.item_key);
            if (!flat) return false;
            send_list_scroll(list, ListScrollRequest{*flat, ListScrollRequest::kNearest, anim});
            return true;
        }
    }
    return false;
}

void Tree::tree_paint_canvas(NodeId node, std::shared_ptr<const PaintCommands> commands) {
    const Node* n = lookup(node);
    if (n && n->native_view)
        backend_->paint_canvas(*n->native_view, commands, n->frame ? n->frame->width : 0,
                               n->frame ? n->frame->height : 0);
}

// Without a native view the callback is dropped without being called, and the caller gets an empty
// handle.
FrameRequestHandle Tree::tree_request_frame(NodeId node, FrameCallback callback) {
    const Node* n = lookup(node);
    if (!n || !n->native_view) return FrameRequestHandle{};
    return backend_->request_frame(*n->native_view, std::move(callback));
}

// animated_count_ is the number of nodes that have a spec, so it moves only when a node gains or
// loses one; replacing a spec leaves it alone. The test against zero keeps it from dropping below
// that.
void Tree::tree_set_animation(NodeId node, std::optional<AnimationSpec> spec) {
    Node* n = lookup(node);
    if (!n) return;
    if (spec && !n->animation) ++animated_count_;
    if (!spec && n->animation && animated_count_ > 0) --animated_count_;
    n->animation = std::move(spec);
}

void Tree::tree_set_opacity(NodeId node, double opacity) {
    const Node* n = lookup(node);
    if (n && n->native_view) backend_->set_opacity(*n->native_view, opacity, resolve_animation(node));
}

void Tree::tree_set_transform(NodeId node, const Transform& transform) {
    const Node* n = lookup(node);
    if (n && n->native_view) backend_->set_transform(*n->native_view, transform, resolve_animation(node));
}

// Values 0 and 1 store an override for this node, 2 removes it, and larger ones are ignored.
// Setting the same override again, or removing one that isn't there, returns before the walk and
// asks for no layout.
void Tree::tree_set_layout_direction(NodeId node, std::uint8_t direction) {
    if (!lookup(node) || direction > 2) return;
    if (direction <= 1) {
        auto d = static_cast<LayoutDirection>(direction);
        auto it = layout_directions_.find(node);
        if (it != layout_directions_.end() && it->second == d) return;
        layout_directions_[node] = d;
    } else if (layout_directions_.erase(node) == 0) {
        return;
    }
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        NodeId x = stack.back();
        stack.pop_back();
        const Node* n = lookup(x);
        if (!n) continue;
        apply_direction(x, effective_direction(x));
        // The pointer from before apply_direction is not used again: the node is looked up afresh,
        // and one that is gone by now is skipped.
        n = lookup(x);
        if (!n) continue;
        stack.insert(stack.end(), n->children.begin(), n->children.end());
        // Cells of realised rows are taken from the list and tree view states as well as from
        // children, so that row content also gets the new direction.
        for (const auto* states : {&list_states_, &tree_view_states_})
            if (auto it = states->find(x); it != states->end())
                for (const RealisedRow& row : it->second->realised_rows()) stack.push_back(row.cell);
    }
    invalidate_upward(node);
    layout_needed_ = true;
}

// A scale that is NaN, infinite, zero or negative becomes 1.0, so callers can multiply or divide
// by the result.
double Tree::tree_text_scale() {
    double f = backend_->text_scale();
    return std::isfinite(f) && f > 0 ? f : 1.0;
}

void Tree::tree_mark_tweaked(NodeId node) {
    if (Node* n = lookup(node)) n->tweaked = true;
}

}  // namespace vyr::core
