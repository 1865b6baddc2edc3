#pragma once
// Effects, batches and the drain. An effect runs once when created and again
// whenever a source it read in its previous run changed. Writes only queue
// effects; reactive_drain runs them ordered by (priority, owner depth, age),
// with a cap of 100 runs of one effect per round and at most 8 rounds.

#include <cstdint>
#include <source_location>
#include <type_traits>
#include <utility>

#include "vyr/reactive/runtime.hpp"

namespace vyr::reactive {

// Re-runs of one effect allowed per drain round, and rounds per drain.
inline constexpr std::uint32_t kEffectRerunCap = 100;
inline constexpr std::uint32_t kDrainRoundLimit = 8;

namespace detail {
// Takes over one reference to `fn`.
NodeKey create_effect(EffectFn* fn, std::uint8_t priority, std::source_location location);
void batch_begin();
// Ends a batch normally: drains when it was the outermost one and work is pending.
void batch_finish();
}  // namespace detail

// Creates an effect under the current owner and runs it once at once.
// Priority 0 runs before 1 within a wave; the framework's own few effects use 0.
template <class F>
NodeKey reactive_create_effect(F&& callback, std::uint8_t priority = 1,
                               std::source_location location = std::source_location::current()) {
    auto* fn = new detail::EffectFnImpl<std::decay_t<F>>(std::forward<F>(callback));
    return detail::create_effect(fn, priority, location);
}

// Runs the pending effects, then the turn-end hooks, for up to 8 rounds.
// Returns at once when a drain is already in progress.
void reactive_drain();
// A drain with the batch depth set to 0 for its duration.
void reactive_drain_now();

// The decrement alone (never below 0), for a batch whose callback failed.
void reactive_batch_end();

// Runs f with writes deferred; the outermost batch drains when it ends.
template <class F>
decltype(auto) reactive_batch_core_a(F&& f) {
    detail::batch_begin();
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        try {
            std::forward<F>(f)();
        } catch (...) {
            reactive_batch_end();
            throw;
        }
        detail::batch_finish();
    } else {
        std::invoke_result_t<F> result = [&]() -> std::invoke_result_t<F> {
            try {
                return std::forward<F>(f)();
            } catch (...) {
                reactive_batch_end();
                throw;
            }
        }();
        detail::batch_finish();
        return result;
    }
}

}  // namespace vyr::reactive
