#pragma once
// Callbacks from the native layer run inside ffi_guard: a failure never travels
// into the native caller. It is logged under "vyr_process::ffi_guard", the reset
// hook (the reactive runtime's reset) runs, and the caller gets its fallback.

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace vyr::process {

using ResetHook = void (*)();

// Installs the hook when none is installed; later calls are ignored.
void set_reset_hook(ResetHook hook);
ResetHook reset_hook() noexcept;

// Logs the failure and runs the reset hook: the body of a contained stop.
void contain_failure(std::exception_ptr failure) noexcept;

template <class T, class F>
T ffi_guard(T fallback, F&& callback) noexcept {
    try {
        return std::invoke(std::forward<F>(callback));
    } catch (...) {
        contain_failure(std::current_exception());
        return fallback;
    }
}

template <class F>
requires std::is_void_v<std::invoke_result_t<F>>
void ffi_guard(F&& callback) noexcept {
    try {
        std::invoke(std::forward<F>(callback));
    } catch (...) {
        contain_failure(std::current_exception());
    }
}

}  // namespace vyr::process
