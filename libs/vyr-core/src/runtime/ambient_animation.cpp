#include "vyr/core/runtime/ambient_animation.hpp"

#include <utility>

namespace vyr::core {

namespace {
thread_local std::optional<AnimationSpec> ambient_animation;
}

std::optional<AnimationSpec> current_frame_animation() { return ambient_animation; }

std::optional<AnimationSpec> current_frame_animation_set(std::optional<AnimationSpec> animation) {
    return std::exchange(ambient_animation, std::move(animation));
}

}  // namespace vyr::core
