#pragma once
// The gesture state the tree keeps per node for the two input rules the native
// recognisers do not apply: presses arrive in down and up pairs, and a drag on
// a single-axis view is held back until its direction is known. Per thread,
// keyed by the node; the pump feeds the rules, node removal forgets the state.

#include <cstdint>
#include <vector>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/tree/tree_types.hpp"

namespace vyr::core::detail {

// A translation shorter than this does not tell a drag's direction yet.
inline constexpr double kDragAxisThreshold = 3.0;

void gesture_state_ensure(NodeId node);
void gesture_set_drag_axis(NodeId node, std::uint8_t mode);
void gesture_state_forget(NodeId node);
void gesture_states_clear();

// Each answers the events to deliver to node for one press (17) or drag (22) event.
std::vector<PendingOp> gesture_press_rule(NodeId node, const NativeEvent& event);
std::vector<PendingOp> gesture_drag_rule(NodeId node, const NativeEvent& event);

}  // namespace vyr::core::detail
