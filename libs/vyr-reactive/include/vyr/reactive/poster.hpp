#pragma once
// Process-wide posters that carry jobs to the UI thread, installed once by the
// backend start, and the timer list that keeps delayed jobs in deadline order
// whatever order the native timers fire in.

#include <chrono>
#include <cstdint>
#include <functional>

namespace vyr::reactive {

// A one-shot callback that may be sent to another thread.
using Job = std::move_only_function<void()>;

// Runs the job on the UI thread as soon as its loop gets to it. Any thread calls it.
using MainPoster = std::function<void(Job)>;
// Runs the job on the UI thread once the delay (ms) has passed; may run it early.
using DelayedPoster = std::function<void(std::uint32_t, Job)>;

// Stores the poster when none is stored yet; a later call is ignored.
void install_main_poster(MainPoster poster);
void install_delayed_poster(DelayedPoster poster);
bool main_poster_installed();
bool delayed_poster_installed();

// Hands the job to the main poster; stops the program before one is installed.
void post_to_main(Job job);
inline void post_to_main_script(Job job) { post_to_main(std::move(job)); }

// Registers a timer for the job and hands its token to the delayed poster;
// stops the program before one is installed.
void post_delayed(std::uint32_t ms, Job job);
inline void post_delayed_core(std::uint32_t ms, Job job) { post_delayed(ms, std::move(job)); }

using TimerClock = std::chrono::steady_clock;

// What the native timer carries: running it runs the due jobs of its thread.
struct TimerToken {
    std::uint64_t id = 0;
    TimerClock::time_point deadline{};
    void operator()() const;
};

TimerToken reactive_register_timer(std::uint32_t ms, Job job);
// Runs, earliest deadline first (then lowest id), the job of `id` and every job
// registered by this thread that is due by max(now, deadline).
void reactive_run_due_timers(std::uint64_t id, TimerClock::time_point deadline);

// Entries still waiting in the timer list (any thread).
std::size_t reactive_timer_count();

}  // namespace vyr::reactive
