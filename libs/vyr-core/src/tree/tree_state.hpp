#pragma once
// The thread's tree cell and event state, shared by the access layer
// (tree_access.cpp) and the pump above it (tree_driver.cpp).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/signal.hpp"

namespace vyr::core::detail {

struct TreeThreadState {
    detail::TreeCell tree{"vyr: the tree"};
    std::deque<PendingOp> queue;
    std::shared_ptr<const TreeEventObserver> observer;
    std::uint64_t drain_count = 0;
    NodeId focused{0, 0};  // generation 0: none
    bool ops_queued = false;
    bool pump_running = false;
    bool flushing = false;
    std::vector<std::move_only_function<void()>> deferred;
    std::optional<vyr::reactive::Signal<std::uint8_t>> pointer_kind;
};

// This thread's state, made on first use; stops once the thread's storage is gone.
TreeThreadState& tree_state();
// Null before the first use and once the thread's storage is gone.
TreeThreadState* tree_state_if_alive();
// True once the thread's storage is gone.
bool tree_state_gone();

// The access layer runs the pump after an access that queued an operation and
// after an event delivered while the tree is free; the pump fills this at load.
void tree_state_set_pump(void (*pump)());

}  // namespace vyr::core::detail
