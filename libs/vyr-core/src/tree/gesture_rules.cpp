// The gesture state the tree keeps per node and the two input rules the pump
// applies with it. It calls nothing in the tree: node removal and the pump
// both reach down to it.

#include "tree/gestures.hpp"

#include <cmath>
#include <unordered_map>

namespace vyr::core {

namespace detail {

namespace {

enum class Decision : std::uint8_t { Idle, Undecided, Accepted, Rejected };

struct GestureState {
    bool pressed = false;
    DragAxis axis = DragAxis::Free;
    Decision decision = Decision::Idle;
    double start_x = 0, start_y = 0, start_dx = 0, start_dy = 0;
};

// Thread-local like the rest of the tree's event state; reset when the thread's tree is.
std::unordered_map<std::uint64_t, GestureState>& states() {
    thread_local std::unordered_map<std::uint64_t, GestureState> map;
    return map;
}

GestureState& state_of(NodeId node) { return states()[node_id_pack(node)]; }

bool follows_axis(DragAxis axis, double dx, double dy) {
    double ax = std::abs(dx), ay = std::abs(dy);
    return axis == DragAxis::Horizontal ? ay <= ax : ay >= ax;
}

std::vector<PendingOp> deliver(NodeId node, std::initializer_list<ev::Pan> events) {
    std::vector<PendingOp> out;
    for (const ev::Pan& e : events) out.push_back(PendingOp{node_id_pack(node), NativeEvent{e}});
    return out;
}

}  // namespace

void gesture_state_ensure(NodeId node) { (void)state_of(node); }

void gesture_set_drag_axis(NodeId node, std::uint8_t mode) {
    const auto axis = static_cast<DragAxis>(mode);
    state_of(node).axis = axis == DragAxis::Horizontal || axis == DragAxis::Vertical ? axis : DragAxis::Free;
}

void gesture_state_forget(NodeId node) { states().erase(node_id_pack(node)); }

void gesture_states_clear() { states().clear(); }

std::vector<PendingOp> gesture_press_rule(NodeId node, const NativeEvent& event) {
    const auto* press = event.get_if<ev::Press>();
    if (press == nullptr) return {};
    GestureState& s = state_of(node);
    // An up whose down never reached this node (an inert subtree dropped it) is not delivered.
    if (!press->down && !s.pressed) return {};
    s.pressed = press->down;
    return {PendingOp{node_id_pack(node), event}};
}

std::vector<PendingOp> gesture_drag_rule(NodeId node, const NativeEvent& event) {
    const auto* drag = event.get_if<ev::Pan>();
    if (drag == nullptr) return {};
    GestureState& s = state_of(node);
    if (s.axis == DragAxis::Free) return deliver(node, {*drag});

    const double length = std::hypot(drag->dx, drag->dy);
    const bool decidable = length >= kDragAxisThreshold;
    const bool matches = follows_axis(s.axis, drag->dx, drag->dy);
    const ev::Pan start{s.start_x, s.start_y, s.start_dx, s.start_dy, ev::kPhaseBegan};
    switch (drag->phase) {
        case ev::kPhaseBegan:
            // A new begin overrides whatever a drag without an end left behind.
            if (!decidable) {
                s.decision = Decision::Undecided;
                s.start_x = drag->x;
                s.start_y = drag->y;
                s.start_dx = drag->dx;
                s.start_dy = drag->dy;
                return {};
            }
            s.decision = matches ? Decision::Accepted : Decision::Rejected;
            return matches ? deliver(node, {*drag}) : std::vector<PendingOp>{};
        case ev::kPhaseChanged:
            if (s.decision == Decision::Accepted) return deliver(node, {*drag});
            if (s.decision != Decision::Undecided || !decidable) return {};
            s.decision = matches ? Decision::Accepted : Decision::Rejected;
            return matches ? deliver(node, {start, *drag}) : std::vector<PendingOp>{};
        default: {  // ended, and any later phase
            Decision decided = std::exchange(s.decision, Decision::Idle);
            if (decided == Decision::Accepted) return deliver(node, {*drag});
            if (decided == Decision::Undecided && decidable && matches) return deliver(node, {start, *drag});
            return {};
        }
    }
}

}  // namespace detail

}  // namespace vyr::core
