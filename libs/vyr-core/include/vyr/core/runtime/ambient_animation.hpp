#pragma once
// The ambient animation of the current update: animated changes (frames,
// opacity, transform) made while it is set take it ahead of any node's own
// animation. Per thread; none unless set.

#include <optional>

#include "vyr/core/tree/tree_types.hpp"

namespace vyr::core {

std::optional<AnimationSpec> current_frame_animation();
// Answers the animation it replaces.
std::optional<AnimationSpec> current_frame_animation_set(std::optional<AnimationSpec> animation);

}  // namespace vyr::core
