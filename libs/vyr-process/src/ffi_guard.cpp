/*
 * Logs a captured exception as an error, then runs a process-wide hook if one is registered.
 */
#include "vyr/process/ffi_guard.hpp"

#include <atomic>

#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"

namespace vyr::process {

namespace {
std::atomic<ResetHook> hook_slot{nullptr};
}

// The first non-null hook stays for good; later calls change nothing and get no sign of it.
void set_reset_hook(ResetHook hook) {
    ResetHook expected = nullptr;
    hook_slot.compare_exchange_strong(expected, hook);
}

ResetHook reset_hook() noexcept { return hook_slot.load(std::memory_order_acquire); }

void contain_failure(std::exception_ptr failure) noexcept {
    std::string message = panic_message(failure);
    log_error("vyr_process::ffi_guard", "panic contained at an FFI boundary: {}", message);
    if (ResetHook hook = reset_hook()) hook();
}

}  // namespace vyr::process
