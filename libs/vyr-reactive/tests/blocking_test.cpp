/*
 * Tests the pool that runs blocking work on its own threads and reports each result to a waiter
 * that polls. The helpers stand in for an async executor: a waker counts its calls, and a loop
 * polls, waits for the count to rise and polls again. Gates hold jobs inside workers so that queue
 * and thread counts can be checked at a known moment. The pool is shared by the whole process, so
 * threads started by one test can still be alive in the next, and several tests first wait for a
 * known state.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vyr/process/panic.hpp"
#include "vyr/reactive/blocking.hpp"

namespace {

namespace vr = vyr::reactive;
using namespace std::chrono_literals;

// Waits (bounded) until the condition holds.
template <class F>
bool eventually(F f, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!f()) {
        // The condition is tried before the clock, so one that already holds passes whatever the
        // limit is.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A waker that counts wakes and lets the test wait for one.
struct TestWaker {
    // Shared, because a pool thread may still hold a waker after the test's own object has gone.
    std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
    vr::Waker waker() const {
        return [w = wakes] { w->fetch_add(1); };
    }
};

template <class T>
std::expected<T, vr::BlockingJobError> wait_ready(vr::BlockingJob<T>& job, const TestWaker& w) {
    for (;;) {
        // Read before polling: a wake that arrives between the poll and the wait below then still
        // counts as new. Reading it afterwards could miss that wake and wait for one that never
        // comes.
        int wakes_before = w.wakes->load();
        if (auto ready = vr::blocking_job_poll(job, w.waker())) return *ready;
        // The counter may be shared by several jobs, so a rise does not prove that this job is
        // ready; the loop simply polls again.
        EXPECT_TRUE(eventually([&] { return w.wakes->load() > wakes_before; })) << "never woken";
    }
}

// A gate that holds jobs until opened.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return open; });
    }
    void release() {
        {
            // The flag changes under the mutex, so a job that has just found the gate closed
            // cannot miss the notification before it sleeps. The gate stays open afterwards, and
            // later waits return at once.
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

std::size_t blocking_threads_in_proc() {
    std::size_t n = 0;
    // Lists this process's threads through Linux's /proc. A thread that ends before its name is
    // read yields an empty string and is not counted.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "vyr-blocking") ++n;
    }
    return n;
}

TEST(BlockingPoolTest, MaximumIsTheProcessorCountClampedToFourAndThirtyTwo) {
    struct Case {
        unsigned processors, expected;
    };
    // The 0 case matters because hardware_concurrency() may return 0 when the count is unknown. In
    // between the count is used as it is: 6 gives 6, while 64 is cut to 32.
    for (Case c : {Case{0, 4}, Case{1, 4}, Case{2, 4}, Case{4, 4}, Case{6, 6}, Case{32, 32}, Case{64, 32}})
        EXPECT_EQ(vr::blocking_pool_max_threads_for(c.processors), c.expected) << c.processors;
    EXPECT_EQ(vr::blocking_pool_stats().max_threads,
              vr::blocking_pool_max_threads_for(std::thread::hardware_concurrency()));
}

TEST(BlockingPoolTest, ErrorTexts) {
    EXPECT_EQ(vr::blocking_job_error_text(vr::BlockingJobError::Panicked), "the blocking job panicked");
    EXPECT_EQ(vr::blocking_job_error_text(vr::BlockingJobError::NeverRan),
              "the blocking job never ran: no pool thread could start");
}

TEST(BlockingPoolTest, WorkRunsOnAVyrBlockingThreadAndWakesTheWaiter) {
    TestWaker w;
    auto job = vr::spawn_blocking([] {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        return std::string(name);
    });
    auto outcome = wait_ready(job, w);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, "vyr-blocking");
}

TEST(BlockingPoolTest, PendingUntilTheWorkFinishesThenReadyOnce) {
    Gate gate;
    TestWaker w;
    auto job = vr::spawn_blocking([&] {
        gate.wait();
        return 42;
    });
    // The gate is closed, so this poll must find nothing; it also leaves the waker that the
    // finished job calls exactly once.
    EXPECT_FALSE(vr::blocking_job_poll(job, w.waker()).has_value());
    gate.release();
    EXPECT_TRUE(eventually([&] { return w.wakes->load() == 1; }));
    auto outcome = vr::blocking_job_poll(job, w.waker());
    ASSERT_TRUE(outcome.has_value());
    // The outer dereference opens the optional that says the job is done, the inner one the
    // expected value that says it succeeded.
    EXPECT_EQ(**outcome, 42);
}

TEST(BlockingPoolTest, FailingWorkResolvesPanickedAndThePoolKeepsServing) {
    TestWaker w;
    auto failing = vr::spawn_blocking([]() -> int { vyr::panic("disk on fire"); });
    // Throws an int, not a std::exception, so the worker has to catch everything for this to end
    // as Panicked.
    auto thrown = vr::spawn_blocking([]() -> int { throw 7; });
    auto fine = vr::spawn_blocking([] { return std::string("still here"); });
    auto a = wait_ready(failing, w);
    auto b = wait_ready(thrown, w);
    auto c = wait_ready(fine, w);
    ASSERT_FALSE(a.has_value());
    EXPECT_EQ(a.error(), vr::BlockingJobError::Panicked);
    EXPECT_EQ(vr::blocking_job_error_text(a.error()), "the blocking job panicked");
    ASSERT_FALSE(b.has_value());
    EXPECT_EQ(b.error(), vr::BlockingJobError::Panicked);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, "still here");
}

TEST(BlockingPoolTest, ThreadsStayWithinTheMaximumAndEveryJobRuns) {
    const std::size_t max = vr::blocking_pool_stats().max_threads;
    Gate gate;
    std::atomic<int> ran{0};
    std::vector<vr::BlockingJob<int>> jobs;
    // The closed gate ties up each worker with one job. With a maximum of 4 that is 11 jobs: 4
    // running and 7, or max + 3, left in the queue.
    for (std::size_t i = 0; i < 2 * max + 3; ++i)
        jobs.push_back(vr::spawn_blocking([&] {
            gate.wait();
            return ++ran;
        }));
    EXPECT_TRUE(eventually([&] { return vr::blocking_pool_stats().threads == max; }));
    EXPECT_LE(blocking_threads_in_proc(), max);
    EXPECT_TRUE(eventually([&] { return vr::blocking_pool_stats().queued == max + 3; }));
    gate.release();
    TestWaker w;
    for (auto& job : jobs) EXPECT_TRUE(wait_ready(job, w).has_value());
    EXPECT_EQ(ran.load(), static_cast<int>(2 * max + 3));
    EXPECT_LE(vr::blocking_pool_stats().threads, max);
}

TEST(BlockingPoolTest, WaiterDroppedBeforeItsJobStartedSkipsTheJob) {
    const std::size_t max = vr::blocking_pool_stats().max_threads;
    Gate gate;
    std::vector<vr::BlockingJob<int>> blockers;
    for (std::size_t i = 0; i < max; ++i)
        blockers.push_back(vr::spawn_blocking([&] {
            gate.wait();
            return 0;
        }));
    // An empty queue means the blockers occupy every thread the pool may have, so the job spawned
    // next cannot start before its waiter is dropped at the end of the block.
    ASSERT_TRUE(eventually([&] { return vr::blocking_pool_stats().queued == 0; }));  // all taken by workers
    std::atomic<bool> ran{false};
    {
        auto dropped = vr::spawn_blocking([&] {
            ran = true;
            return 1;
        });
    }
    gate.release();
    TestWaker w;
    for (auto& b : blockers) EXPECT_TRUE(wait_ready(b, w).has_value());
    auto after = vr::spawn_blocking([] { return 2; });  // queued behind the skipped one
    EXPECT_EQ(*wait_ready(after, w), 2);
    EXPECT_FALSE(ran.load());
}

TEST(BlockingPoolTest, IdleWorkerRetiresAfterTwoSecondsAndTheNextSubmitStartsOne) {
    TestWaker w;
    auto first = vr::spawn_blocking([] { return 1; });
    ASSERT_TRUE(wait_ready(first, w).has_value());
    // A result can be visible before its worker has gone idle. Without this wait, the second job
    // might find no idle worker and start another thread.
    ASSERT_TRUE(eventually([] { return vr::blocking_pool_stats().idle == vr::blocking_pool_stats().threads; }));
    const std::size_t threads = vr::blocking_pool_stats().threads;
    ASSERT_GE(threads, 1u);

    // One job for an idle pool starts no new thread.
    auto second = vr::spawn_blocking([] { return 2; });
    ASSERT_TRUE(wait_ready(second, w).has_value());
    EXPECT_EQ(vr::blocking_pool_stats().threads, threads);

    // Stays under the 2 s idle time counted from the second job, which restarted it. The wait of
    // up to 2.5 s that follows then reaches past it.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(vr::blocking_pool_stats().threads, threads) << "retired before 2 s";
    EXPECT_TRUE(eventually([] { return vr::blocking_pool_stats().threads == 0; }, 2500ms));
    EXPECT_EQ(blocking_threads_in_proc(), 0u);

    auto third = vr::spawn_blocking([] { return 3; });
    EXPECT_EQ(*wait_ready(third, w), 3);
    EXPECT_EQ(vr::blocking_pool_stats().threads, 1u);
}

TEST(BlockingPoolTest, NoThreadCanStartAndNoneExistsTheWaiterSeesNeverRan) {
    // A live worker would accept the job, so the test needs an empty pool; 3 s leaves room for an
    // idle worker from an earlier test to retire.
    ASSERT_TRUE(eventually([] { return vr::blocking_pool_stats().threads == 0; }, 3000ms));
    vr::detail::blocking_pool_fail_thread_start_for_tests(true);
    std::atomic<bool> ran{false};
    TestWaker w;
    auto job = vr::spawn_blocking([&] {
        ran = true;
        return 1;
    });
    // Polled once, without waiting: with no thread to run the job, the failure must be known as
    // soon as the spawn returns.
    auto outcome = vr::blocking_job_poll(job, w.waker());
    // Reset before the assertions, because a failing ASSERT returns from the test and would leave
    // thread starts broken for the ones after it.
    vr::detail::blocking_pool_fail_thread_start_for_tests(false);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->has_value());
    EXPECT_EQ(outcome->error(), vr::BlockingJobError::NeverRan);
    EXPECT_EQ(vr::blocking_pool_stats().queued, 0u);
    EXPECT_FALSE(ran.load());

    auto later = vr::spawn_blocking([] { return 5; });
    EXPECT_EQ(*wait_ready(later, w), 5);
}

TEST(BlockingPoolTest, FailedStartWithLiveThreadsLeavesTheJobQueuedForThem) {
    Gate gate;
    auto blocker = vr::spawn_blocking([&] {
        gate.wait();
        return 0;
    });
    // Ensures the blocker already sits in a worker, so a live thread exists when the next start
    // fails.
    ASSERT_TRUE(eventually([] { return vr::blocking_pool_stats().queued == 0; }));
    vr::detail::blocking_pool_fail_thread_start_for_tests(true);
    TestWaker w;
    auto waiting = vr::spawn_blocking([] { return 9; });
    vr::detail::blocking_pool_fail_thread_start_for_tests(false);
    EXPECT_FALSE(vr::blocking_job_poll(waiting, w.waker()).has_value());
    gate.release();
    EXPECT_EQ(*wait_ready(waiting, w), 9);
    EXPECT_TRUE(wait_ready(blocker, w).has_value());
}

TEST(BlockingPoolTest, SubmittedJobsRunFromAnyThread) {
    std::atomic<int> ran{0};
    std::thread([&] {
        // These jobs have no waiter, and the submitting thread may be gone before they run; only
        // the counter shows that all ten did.
        for (int i = 0; i < 10; ++i) vr::blocking_pool_submit([&] { ++ran; });
    }).join();
    EXPECT_TRUE(eventually([&] { return ran.load() == 10; }));
}

}  // namespace
