/*
 * Runs a posted task so that an exception it throws is logged and followed by a reset of the
 * reactive runtime, instead of leaving this noexcept function and ending the process.
 */
#include "vyr/core/runtime/posted_task.hpp"

#include <exception>
#include <string>

#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/owner.hpp"

namespace vyr::core {

void posted_task_run_guarded(PostedTask task) noexcept {
    std::exception_ptr failure;
    try {
        task();
    } catch (...) {
        failure = std::current_exception();
    }
    // Drops the task's captures before the failure is logged and the runtime reset.
    task = nullptr;
    if (!failure) return;
    std::string cause = vyr::process::panic_message(failure, "unknown panic");
    vyr::process::log_warn("vyr_core",
                           "a posted main-thread task panicked and was contained — the app continues, but "
                           "reactive/UI state may be inconsistent until the next interaction. Cause: {}",
                           cause);
    vyr::reactive::reactive_reset_runtime();
}

}  // namespace vyr::core
