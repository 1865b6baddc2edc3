/*
 * Runs per-frame callbacks window by window, asking the installed hook for one frame at a time,
 * and keeps one-shot callables until they are run or taken by id. Registering leads to
 * frame_request, whose hook call receives a closure into frame_tick; the tick runs the due
 * callbacks and then requests the next frame if one is still active. All of this shares one
 * thread-local table behind a borrow cell. Hooks, cancels and callbacks are called after the
 * borrow ends, so they can re-enter these functions. A counter ties a tick to its request, and a
 * generation ties a gathered callback to the current suspend state.
 */
#include "vyr/core/tree/frame.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "vyr/process/borrow.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/spec/helpers.hpp"

namespace vyr::core {

namespace {

// A finished callback keeps its entry, marked inactive, until its window is cancelled or the
// tables are reset.
struct PerFrameEntry {
    // While false, the next call reports a delta of 0. That holds for the first frame and for the
    // first one after a change of suspension.
    bool has_previous = false;
    double previous_time = 0;
    WindowId window;
    std::shared_ptr<PerFrameCallback> callback;
    std::uint64_t generation = 0;
    bool active = true;
};

// pending lasts from a request until its tick or withdrawal. in_frame blocks requests made by
// callbacks during a tick, since the tick makes one itself at its end.
struct WindowFrameState {
    std::optional<FrameCancel> cancel;
    std::uint64_t counter = 0;
    bool pending = false;
    bool in_frame = false;
};

struct FrameTables {
    std::uint64_t last_id = 0;
    std::unordered_map<std::uint64_t, FrameOneShot> one_shots;
    // Shared so that a request can copy it under the borrow and call it afterwards, even if
    // another hook is installed meanwhile.
    std::shared_ptr<FrameHook> hook;
    std::uint64_t next_key = 1;
    std::unordered_map<std::uint64_t, PerFrameEntry> entries;
    std::unordered_map<WindowId, WindowFrameState> windows;
    bool suspended = false;
    std::optional<double> first_frame_time;
    double latest_frame_time = 0;
};

thread_local vyr::process::BorrowCell<FrameTables> tables{"the frame tables"};

template <class F>
decltype(auto) with_frames(F&& f) {
    return tables.with(std::forward<F>(f));
}

bool window_has_active(const FrameTables& t, WindowId window) {
    return std::any_of(t.entries.begin(), t.entries.end(),
                       [&](const auto& kv) { return kv.second.window == window && kv.second.active; });
}

// A frame time a tick may use: a number, not negative, below 2^64 seconds.
bool usable_time(double t) { return std::isfinite(t) && t >= 0 && t < 18446744073709551616.0; }

// The shared pointer keeps the callable alive if a callback cancels its own window in the middle
// of a tick.
struct Due {
    std::uint64_t key;
    std::uint64_t generation;
    std::shared_ptr<PerFrameCallback> callback;
};

// Withdraws the window's outstanding request unless frames run and it still has an
// active callback; the bumped counter makes a late tick of that request stale.
void withdraw_if_idle(WindowId window) {
    std::optional<FrameCancel> withdraw;
    with_frames([&](FrameTables& t) {
        if (!t.suspended && window_has_active(t, window)) return;
        auto it = t.windows.find(window);
        if (it == t.windows.end()) return;
        it->second.counter++;
        it->second.pending = false;
        withdraw = std::move(it->second.cancel);
        it->second.cancel.reset();
    });
    if (withdraw && *withdraw) (*withdraw)();
}

void frame_tick(WindowId window, std::uint64_t counter, const FrameArgument& argument) {
    std::vector<Due> due;
    std::optional<FrameCancel> served;  // dropped, not called, outside the borrow
    with_frames([&](FrameTables& t) {
        t.latest_frame_time = argument.frame_time;
        if (!t.first_frame_time) t.first_frame_time = argument.frame_time;
        auto it = t.windows.find(window);
        // These returns leave only the borrowed block. due stays empty and the tail of the tick
        // still runs, so a current tick with an unusable time calls nothing but asks for another
        // frame.
        if (it == t.windows.end() || !it->second.pending || it->second.counter != counter) return;
        it->second.pending = false;
        served = std::move(it->second.cancel);
        it->second.cancel.reset();
        if (!usable_time(argument.frame_time)) return;
        it->second.in_frame = true;
        for (auto& [key, e] : t.entries)
            if (e.window == window && e.active) due.push_back({key, e.generation, e.callback});
        // The map has no order. Keys rise with each registration, so sorting by key calls the
        // callbacks in the order they were registered.
        std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.key < b.key; });
    });
    served.reset();

    vyr::reactive::reactive_batch_core_a([&] {
        for (auto& d : due) {
            std::optional<FrameInfo> info = with_frames([&](FrameTables& t) -> std::optional<FrameInfo> {
                // Checked again right before each call, because an earlier callback in this tick
                // may have cancelled the window or changed the suspension.
                auto it = t.entries.find(d.key);
                if (it == t.entries.end() || !it->second.active || it->second.generation != d.generation)
                    return std::nullopt;
                PerFrameEntry& e = it->second;
                double time = argument.frame_time;
                double delta = 0;
                if (e.has_previous) {
                    // Time does not run backwards for a callback: after 10.0, a tick at 9.5 is
                    // reported as time 10.0 with delta 0.
                    time = std::max(time, e.previous_time);
                    delta = time - e.previous_time;
                }
                FrameInfo out;
                out.time = std::chrono::duration<double>(time);
                out.delta = std::chrono::duration<double>(delta);
                // The target is compared with the clamped time, so a target of 9.8 is left out
                // when the time was held at 10.0.
                if (argument.target_time && std::isfinite(*argument.target_time) && *argument.target_time >= 0 &&
                    *argument.target_time >= time)
                    out.target = std::chrono::duration<double>(*argument.target_time);
                e.has_previous = true;
                e.previous_time = time;
                return out;
            });
            if (!info) continue;
            bool finished = vyr::process::ffi_guard(true, [&] { return (*d.callback)(*info); });
            if (finished) {
                with_frames([&](FrameTables& t) {
                    // Looked up afresh, since the callback may have erased its own entry.
                    auto it = t.entries.find(d.key);
                    if (it != t.entries.end() && it->second.generation == d.generation) {
                        it->second.active = false;
                        it->second.has_previous = false;
                    }
                });
            }
        }
    });
    vyr::reactive::reactive_drain_now();

    with_frames([&](FrameTables& t) {
        // Must be cleared before the frame_request below, which would otherwise refuse.
        if (auto it = t.windows.find(window); it != t.windows.end()) it->second.in_frame = false;
    });
    withdraw_if_idle(window);
    frame_request(window);
}

}  // namespace

void frame_hook_install(FrameHook hook) {
    with_frames([&](FrameTables& t) { t.hook = std::make_shared<FrameHook>(std::move(hook)); });
}

std::uint64_t frame_callback_insert(FrameOneShot callable) {
    return with_frames([&](FrameTables& t) {
        std::uint64_t id = ++t.last_id;
        t.one_shots.insert_or_assign(id, std::move(callable));
        return id;
    });
}

// The callable is erased before it is called, so an id runs at most once and the callable can
// insert new ones. An unknown id does nothing.
void frame_callback_run_guarded(std::uint64_t id, const FrameArgument& argument) {
    std::optional<FrameOneShot> callable = with_frames([&](FrameTables& t) -> std::optional<FrameOneShot> {
        auto it = t.one_shots.find(id);
        if (it == t.one_shots.end()) return std::nullopt;
        FrameOneShot f = std::move(it->second);
        t.one_shots.erase(it);
        return f;
    });
    if (!callable) return;
    vyr::process::ffi_guard([&] { (*callable)(argument); });
}

// Drops the callable without calling it. It is destroyed after the borrow ends, so destructors of
// its captures can reach the tables.
void frame_callback_take_keyed(std::uint64_t id) {
    std::optional<FrameOneShot> dropped = with_frames([&](FrameTables& t) -> std::optional<FrameOneShot> {
        auto it = t.one_shots.find(id);
        if (it == t.one_shots.end()) return std::nullopt;
        FrameOneShot f = std::move(it->second);
        t.one_shots.erase(it);
        return f;
    });
}

std::uint64_t frame_callback_register(WindowId window, PerFrameCallback callback) {
    std::uint64_t key = with_frames([&](FrameTables& t) {
        std::uint64_t key = t.next_key++;
        PerFrameEntry entry;
        entry.window = window;
        entry.callback = std::make_shared<PerFrameCallback>(std::move(callback));
        t.entries.emplace(key, std::move(entry));
        return key;
    });
    // While frames are suspended this asks for nothing; the entry waits, and resuming makes the
    // request.
    frame_request(window);
    return key;
}

void frame_request(WindowId window) {
    std::shared_ptr<FrameHook> hook;
    std::uint64_t counter = 0;
    bool go = with_frames([&](FrameTables& t) {
        if (t.suspended || !t.hook || !window_has_active(t, window)) return false;
        WindowFrameState& state = t.windows[window];
        if (state.pending || state.in_frame) return false;
        counter = ++state.counter;
        // Marked before the hook is called, so a request made from inside the hook does not ask
        // for a second frame.
        state.pending = true;
        hook = t.hook;
        return true;
    });
    if (!go) return;
    FrameCancel cancel = (*hook)(window, [window, counter](const FrameArgument& a) { frame_tick(window, counter, a); });
    // The replaced cancel is returned so that it is destroyed, uncalled, outside the borrow.
    std::optional<FrameCancel> previous = with_frames([&](FrameTables& t) {
        auto& state = t.windows[window];
        return std::exchange(state.cancel, std::optional<FrameCancel>(std::move(cancel)));
    });
}

void frames_cancel_window(WindowId window) {
    // Holds the callbacks so that they are destroyed only after the borrow has ended.
    std::vector<std::shared_ptr<PerFrameCallback>> dropped;
    std::optional<FrameCancel> cancel;
    with_frames([&](FrameTables& t) {
        for (auto it = t.entries.begin(); it != t.entries.end();) {
            if (it->second.window == window) {
                dropped.push_back(std::move(it->second.callback));
                it = t.entries.erase(it);
            } else {
                ++it;
            }
        }
        if (auto it = t.windows.find(window); it != t.windows.end()) {
            cancel = std::move(it->second.cancel);
            t.windows.erase(it);
        }
    });
    if (cancel && *cancel) (*cancel)();
}

void frames_set_suspended(bool suspended) {
    std::vector<WindowId> windows;
    bool changed = with_frames([&](FrameTables& t) {
        if (t.suspended == suspended) return false;
        t.suspended = suspended;
        for (auto& [key, e] : t.entries) {
            // The new generation makes a tick in progress skip its remaining callbacks, and
            // clearing has_previous keeps the suspended time out of the next delta.
            e.generation++;
            e.has_previous = false;
            if (std::find(windows.begin(), windows.end(), e.window) == windows.end()) windows.push_back(e.window);
        }
        // Windows without entries may still have a request outstanding, which has to be withdrawn
        // as well.
        for (auto& [w, state] : t.windows)
            if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
        return true;
    });
    if (!changed) return;
    for (WindowId w : windows) {
        // On suspension this call withdraws and the next does nothing. On resumption a window with
        // active callbacks passes through here untouched and gets its request from the next call.
        withdraw_if_idle(w);
        frame_request(w);
    }
}

bool frames_suspended() {
    return with_frames([](FrameTables& t) { return t.suspended; });
}

double now_seconds() { return vyr::spec::clock_now_seconds(); }

void frames_reset_for_tests() {
    // The old contents are swapped out and destroyed at return, after the borrow.
    FrameTables old;
    with_frames([&](FrameTables& t) { std::swap(old, t); });
}

}  // namespace vyr::core
