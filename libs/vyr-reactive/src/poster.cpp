/*
 * Hands jobs from any thread to two callbacks, each installed once for the process: one for
 * immediate work, one for work after a delay. A delayed job does not travel through its callback.
 * It waits in a shared, mutex-guarded list while the callback receives a small token naming the
 * entry. Calling the token runs that entry and the calling thread's other due entries in deadline
 * order. Posting before the matching install panics.
 */
#include "vyr/reactive/poster.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "vyr/process/panic.hpp"

namespace vyr::reactive {

namespace {

// Set once and never freed: posters are read from any thread for the rest of the process.
std::atomic<const MainPoster*> main_slot{nullptr};
std::atomic<const DelayedPoster*> delayed_slot{nullptr};

template <class P>
void install_once(std::atomic<const P*>& slot, P poster) {
    auto* boxed = new P(std::move(poster));
    const P* expected = nullptr;
    // The first install wins: a later one finds the slot taken, frees its own box and changes
    // nothing, so a pointer another thread has loaded stays valid.
    if (!slot.compare_exchange_strong(expected, boxed, std::memory_order_acq_rel)) delete boxed;
}

struct TimerEntry {
    Job job;
    std::uint64_t id;
    std::thread::id thread;
    TimerClock::time_point deadline;
};

struct TimerList {
    std::mutex mutex;
    std::vector<TimerEntry> entries;
    std::uint64_t next_id = 0;
};

TimerList& timer_list() {
    static TimerList* list = new TimerList();
    return *list;
}

}  // namespace

void install_main_poster(MainPoster poster) { install_once(main_slot, std::move(poster)); }
void install_delayed_poster(DelayedPoster poster) { install_once(delayed_slot, std::move(poster)); }
bool main_poster_installed() { return main_slot.load(std::memory_order_acquire) != nullptr; }
bool delayed_poster_installed() { return delayed_slot.load(std::memory_order_acquire) != nullptr; }

void post_to_main(Job job) {
    const MainPoster* poster = main_slot.load(std::memory_order_acquire);
    if (!poster) vyr::panic("vyr-reactive: no main poster installed (backend not started)");
    (*poster)(std::move(job));
}

void post_delayed(std::uint32_t ms, Job job) {
    const DelayedPoster* poster = delayed_slot.load(std::memory_order_acquire);
    // Checked before registering, so the panic leaves no entry behind in the list.
    if (!poster) vyr::panic("vyr-reactive: no delayed poster installed (backend not started)");
    TimerToken token = reactive_register_timer(ms, std::move(job));
    (*poster)(ms, Job(token));
}

void TimerToken::operator()() const { reactive_run_due_timers(id, deadline); }

TimerToken reactive_register_timer(std::uint32_t ms, Job job) {
    TimerClock::time_point now = TimerClock::now();
    // Whole seconds and the remainder convert separately: 1500 ms becomes 1 s plus 500,000,000 ns.
    auto delay = std::chrono::duration_cast<TimerClock::duration>(std::chrono::seconds(ms / 1000)) +
                 std::chrono::duration_cast<TimerClock::duration>(
                     std::chrono::nanoseconds(std::uint64_t{ms % 1000} * 1'000'000));
    // Tested by subtraction, since computing now + delay first would already overflow.
    if (now > TimerClock::time_point::max() - delay) vyr::panic("vyr-reactive: timer deadline overflows the clock");
    TimerClock::time_point deadline = now + delay;
    TimerList& list = timer_list();
    std::lock_guard lock(list.mutex);
    std::uint64_t id = list.next_id++;
    list.entries.push_back(TimerEntry{std::move(job), id, std::this_thread::get_id(), deadline});
    return TimerToken{id, deadline};
}

void reactive_run_due_timers(std::uint64_t id, TimerClock::time_point deadline) {
    // Fixed once per call. Using the token's deadline when that is later than now lets a callback
    // that fires early still run what is due before its own timer.
    TimerClock::time_point limit = std::max(TimerClock::now(), deadline);
    std::thread::id self = std::this_thread::get_id();
    TimerList& list = timer_list();
    for (;;) {
        Job job;
        {
            std::lock_guard lock(list.mutex);
            std::vector<TimerEntry>& entries = list.entries;
            std::size_t best = entries.size();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const TimerEntry& e = entries[i];
                // The token's own entry matches whatever its thread or deadline; other entries
                // must belong to this thread and be due.
                if (e.id != id && !(e.thread == self && e.deadline <= limit)) continue;
                // Equal deadlines go to the lower id, because the removal below reorders the
                // vector and position says nothing about age.
                if (best == entries.size() || e.deadline < entries[best].deadline ||
                    (e.deadline == entries[best].deadline && e.id < entries[best].id))
                    best = i;
            }
            if (best == entries.size()) return;
            job = std::move(entries[best].job);
            if (best + 1 != entries.size()) entries[best] = std::move(entries.back());
            entries.pop_back();
        }
        // Runs with the mutex free, so a job may register timers itself. Its entry is already
        // gone, so a later token for it cannot run it again.
        job();
    }
}

std::size_t reactive_timer_count() {
    TimerList& list = timer_list();
    std::lock_guard lock(list.mutex);
    return list.entries.size();
}

}  // namespace vyr::reactive
