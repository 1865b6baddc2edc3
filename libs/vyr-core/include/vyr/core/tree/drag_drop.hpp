#pragma once
// What a node offers when a drag starts on it, and what it accepts as a drop
// target. The acceptance rules and the payload's blob form are vyr::spec's.

#include <functional>
#include <optional>

#include "vyr/spec/transfer.hpp"

namespace vyr::core {

struct DragSource {
    // The payload for a drag starting at (x, y) in the view, or none to start no drag.
    std::function<std::optional<vyr::spec::TransferPayload>(double x, double y)> provide;
};

struct DropTarget : vyr::spec::DropTarget {};

}  // namespace vyr::core
