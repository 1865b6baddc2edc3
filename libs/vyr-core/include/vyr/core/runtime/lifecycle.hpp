#pragma once
// Phases of the application's life, delivered to the handlers registered for them.

#include <cstdint>
#include <functional>
#include <string_view>

namespace vyr::core {

enum class LifecyclePhase : std::uint8_t {
    WillLaunch = 0,
    DidLaunch = 1,
    DidBecomeActive = 2,
    WillResignActive = 3,
    WillEnterForeground = 4,
    DidEnterBackground = 5,
    DidReceiveMemoryWarning = 6,
    WillTerminate = 7,
    DidExit = 8,
};

std::string_view lifecycle_phase_name(LifecyclePhase phase);

using LifecycleHandler = std::function<void(LifecyclePhase)>;

void lifecycle_register(LifecyclePhase phase, LifecycleHandler handler);
void lifecycle_emit(LifecyclePhase phase);
void lifecycle_deliver(LifecyclePhase phase);
void lifecycle_check_supported();

// The exit line without the profile report, e.g.
// "Clean exit for Vyr Editor v0.1.1 (release) after 00:05:07. Memory usage: 183.42 MB".
std::string lifecycle_exit_line();

// For tests: forget handlers and warned phases of this thread and the DidExit flag.
void lifecycle_reset_for_tests();

}  // namespace vyr::core
