#pragma once
// Frame callbacks: keyed one-shot callables behind native frame requests, and
// per-window frame driving while a window has active per-frame callbacks.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "vyr/core/tree/window_id.hpp"

namespace vyr::core {

// What the native frame notification carries, in seconds on the native clock.
struct FrameArgument {
    std::optional<double> target_time;
    double frame_time = 0;
};

struct FrameInfo {
    std::chrono::duration<double> time{};
    std::chrono::duration<double> delta{};
    std::optional<std::chrono::duration<double>> target;
};

// Answers true when the callback has finished.
using PerFrameCallback = std::function<bool(const FrameInfo&)>;
using FrameOneShot = std::move_only_function<void(const FrameArgument&)>;
using FrameCancel = std::move_only_function<void()>;

// Asks the backend for one display frame of a window; answers the withdrawal.
using FrameHook = std::function<FrameCancel(WindowId window, FrameOneShot callback)>;

void frame_hook_install(FrameHook hook);

std::uint64_t frame_callback_insert(FrameOneShot callable);
void frame_callback_run_guarded(std::uint64_t id, const FrameArgument& argument);
void frame_callback_take_keyed(std::uint64_t id);

// Adds a per-frame callback for the window and requests frames for it.
std::uint64_t frame_callback_register(WindowId window, PerFrameCallback callback);

void frame_request(WindowId window);
void frames_cancel_window(WindowId window);
void frames_set_suspended(bool suspended);
bool frames_suspended();

// Seconds since the framework clock's origin (process-wide, monotonic).
double now_seconds();

// For tests: forget every frame table of this thread.
void frames_reset_for_tests();

}  // namespace vyr::core
