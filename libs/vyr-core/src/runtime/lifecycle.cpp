/*
 * Stores lifecycle handlers per phase in a thread-local registry and delivers phases to them
 * inside a reactive batch. lifecycle_emit is the entry: for termination and exit it adds work such
 * as saving window frames, shutting down tasks and logging a closing line, and it passes phases on
 * to lifecycle_deliver. Delivery also suspends or resumes frames and contains exceptions thrown by
 * handlers. A separate check warns about handlers whose phase the backend does not deliver.
 * Handlers must be registered on the thread that delivers, because another thread sees its own
 * registry.
 */
#include "vyr/core/runtime/lifecycle.hpp"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "vyr/core/tree/frame.hpp"
#include "vyr/core/runtime/memory_profile.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/task.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/process/log.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"

namespace vyr::core {

namespace {

struct Registry {
    std::map<LifecyclePhase, std::vector<std::shared_ptr<LifecycleHandler>>> handlers;
    std::set<LifecyclePhase> warned;
};

// Destroyed with the thread; the flag outlives it because it is trivially destructible.
thread_local bool registry_gone = false;
struct RegistryCell {
    vyr::process::BorrowCell<Registry> cell{"the lifecycle registry"};
    ~RegistryCell() { registry_gone = true; }
};
thread_local RegistryCell registry;

// Process-wide, unlike the registry, so the exit work runs once even when two threads emit
// DidExit.
std::atomic<bool> did_exit{false};

constexpr std::string_view kLogTarget = "vyr_core::lifecycle";

}  // namespace

std::string_view lifecycle_phase_name(LifecyclePhase phase) {
    switch (phase) {
        case LifecyclePhase::WillLaunch: return "WillLaunch";
        case LifecyclePhase::DidLaunch: return "DidLaunch";
        case LifecyclePhase::DidBecomeActive: return "DidBecomeActive";
        case LifecyclePhase::WillResignActive: return "WillResignActive";
        case LifecyclePhase::WillEnterForeground: return "WillEnterForeground";
        case LifecyclePhase::DidEnterBackground: return "DidEnterBackground";
        case LifecyclePhase::DidReceiveMemoryWarning: return "DidReceiveMemoryWarning";
        case LifecyclePhase::WillTerminate: return "WillTerminate";
        case LifecyclePhase::DidExit: return "DidExit";
    }
    return "Unknown";
}

void lifecycle_register(LifecyclePhase phase, LifecycleHandler handler) {
    registry.cell.with(
        [&](Registry& r) { r.handlers[phase].push_back(std::make_shared<LifecycleHandler>(std::move(handler))); });
}

void lifecycle_deliver(LifecyclePhase phase) {
    // Frames change state before the handlers run, and also when none is registered, so a
    // DidBecomeActive handler already finds frames resumed.
    if (phase == LifecyclePhase::DidBecomeActive || phase == LifecyclePhase::WillEnterForeground)
        frames_set_suspended(false);
    else if (phase == LifecyclePhase::DidEnterBackground) frames_set_suspended(true);

    // Copies the shared pointers and leaves the cell before calling anything. A handler can then
    // register another one without borrowing the cell twice; the addition takes part from the next
    // delivery on.
    auto handlers = registry.cell.with([&](Registry& r) {
        auto it = r.handlers.find(phase);
        return it == r.handlers.end() ? std::vector<std::shared_ptr<LifecycleHandler>>{} : it->second;
    });
    if (handlers.empty()) return;
    bool failed = false;
    vyr::reactive::reactive_batch_core_a([&] {
        for (auto& h : handlers) {
            try {
                (*h)(phase);
            } catch (...) {
                failed = true;
                vyr::process::log_warn(kLogTarget,
                                       "an on_lifecycle({}) handler panicked and was contained — the app continues.",
                                       lifecycle_phase_name(phase));
                // As after any other contained failure, before the next handler runs.
                if (vyr::process::ResetHook hook = vyr::process::reset_hook()) hook();
            }
        }
    });
    // The reset waits until the batch has returned, so the runtime is not reset underneath a batch
    // that is still open.
    if (failed) vyr::reactive::reactive_reset_runtime();
}

// Each gap in the recorded data has a fallback: "the app" for an empty name, VYR_APP_VERSION and
// then nothing for the version, "an unknown time" when no start was recorded.
std::string lifecycle_exit_line() {
    WorkingSet ws = process_working_set();
    RecordedApp app = recorded_app();
    std::string name = app.name.empty() ? std::string("the app") : app.name;
    std::string version;
    if (app.version && !app.version->empty()) {
        version = " v" + *app.version;
    } else if (const char* env = std::getenv("VYR_APP_VERSION"); env && *env) {
        version = std::string(" v") + env;
    }
    std::string elapsed = "an unknown time";
    if (app.start) {
        auto secs =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - *app.start).count();
        // 3725 seconds give 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "01:02:05". Two
        // digits are a minimum width, so 100 hours print as 100.
        elapsed = fmt::format("{:02}:{:02}:{:02}", secs / 3600, (secs / 60) % 60, secs % 60);
    }
    std::string memory = ws.ok ? megabytes_text(ws.bytes) + " MB" : std::string("unknown");
    std::string line =
        fmt::format("Clean exit for {}{} ({}) after {}. Memory usage: {}", name, version, "release", elapsed, memory);
    // This call also closes the memory profile, which makes the sampling thread stop. It yields no
    // text when profiling was not started.
    if (auto report = memory_profile_finish(ws)) line += ". " + *report;
    return line;
}

void lifecycle_emit(LifecyclePhase phase) {
    if (phase == LifecyclePhase::WillTerminate) {
        // Frames are saved and tasks shut down before the handlers hear of the termination. The
        // port may be unset, hence the test.
        if (auto& save = runtime_ports().windows_save_frames) save();
        tasks_shutdown();
        lifecycle_deliver(phase);
        return;
    }
    if (phase == LifecyclePhase::DidExit) {
        // exchange sets the flag and returns its old value, so later DidExit calls leave here
        // without a second line.
        if (did_exit.exchange(true)) return;
        // After the UI thread's state is gone only the exit line is written.
        if (!registry_gone) {
            tasks_shutdown();
            lifecycle_deliver(phase);
        }
        // With Info disabled the line is not built at all, and the memory profile is then not
        // closed from here either.
        if (vyr::process::log_enabled(vyr::process::Level::Info))
            vyr::process::log_text(vyr::process::Level::Info, kLogTarget, lifecycle_exit_line());
        return;
    }
    lifecycle_deliver(phase);
}

void lifecycle_check_supported() {
    // The phases are copied out first because the loop below borrows the cell again to record its
    // warnings.
    std::vector<LifecyclePhase> phases = registry.cell.with([](Registry& r) {
        std::vector<LifecyclePhase> out;
        for (auto& [phase, list] : r.handlers)
            if (!list.empty()) out.push_back(phase);
        return out;
    });
    for (LifecyclePhase phase : phases) {
        bool delivered;
        if (tree_installed()) {
            delivered = with_tree(
                [&](TreeOps& t) { return t.tree_supports_lifecycle_event(static_cast<std::uint8_t>(phase)); });
        } else {
            // With no tree installed there is no backend to ask, so these three phases count as
            // undelivered and the others as delivered.
            delivered = phase != LifecyclePhase::WillEnterForeground && phase != LifecyclePhase::DidEnterBackground &&
                        phase != LifecyclePhase::DidReceiveMemoryWarning;
        }
        if (delivered) continue;
        // insert reports true just for a new element, so repeated checks warn once per phase.
        bool first = registry.cell.with([&](Registry& r) { return r.warned.insert(phase).second; });
        if (first)
            vyr::process::log_warn(kLogTarget,
                                   "an `on_lifecycle({})` handler was registered, but this backend never delivers that "
                                   "phase, so it will not run. Guard it with `vyr::lifecycle_supported(..)` or a "
                                   "`vyr::require_lifecycle!(..)` compile-time check (docs/lifecycle.md).",
                                   lifecycle_phase_name(phase));
    }
}

void lifecycle_reset_for_tests() {
    registry.cell.with([](Registry& r) { r = Registry{}; });
    did_exit.store(false);
}

}  // namespace vyr::core
