/*
 * Checks how jobs reach the main thread and how delayed jobs are ordered, with a TestPoster whose
 * queues the tests run by hand. Installed posters stay for the life of the process, so checks of
 * the uninstalled state happen in death-test children. A delayed post registers a timer entry and
 * hands a token to the poster; delivering a token runs its own entry and what is due by its
 * deadline. The timer tests leave no entries waiting, because other tests count them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vyr/process/panic.hpp"
#include "vyr/reactive/poster.hpp"
#include "vyr/reactive/test_poster.hpp"

namespace {

namespace vr = vyr::reactive;
using vr::testing::TestPoster;
using namespace std::chrono_literals;

// Death tests re-execute the binary for just that test, so nothing is installed there.
class PosterDeathTest : public ::testing::Test {
protected:
    // The threadsafe style starts the child afresh instead of forking the running process, which
    // could already have a poster installed by an earlier test.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Outside a containing runner a stop ends the process with its message.
template <class F>
void outside_any_runner(F f) {
    // EXPECT_DEATH needs a process that really dies, and an exception leaving the statement would
    // not count. The message goes to stderr because that is where the pattern is matched,
    // including the prefix printed here.
    try {
        f();
    } catch (const vyr::Panic& p) {
        std::fprintf(stderr, "vyr: stopped: %s\n", p.what());
        std::abort();
    }
}

TEST_F(PosterDeathTest, PostingBeforeTheBackendStartedStops) {
    // All four entry points stop when nothing is installed, whatever the delay, 0 included. The
    // patterns are regular expressions, hence the escaped parentheses.
    EXPECT_DEATH(outside_any_runner([] { vr::post_to_main([] {}); }),
                 "vyr: stopped: vyr-reactive: no main poster installed \\(backend not started\\)");
    EXPECT_DEATH(outside_any_runner([] { vr::post_to_main_script([] {}); }), "no main poster installed");
    EXPECT_DEATH(outside_any_runner([] { vr::post_delayed(10, [] {}); }),
                 "vyr: stopped: vyr-reactive: no delayed poster installed \\(backend not started\\)");
    EXPECT_DEATH(outside_any_runner([] { vr::post_delayed_core(0, [] {}); }), "no delayed poster installed");
}

TEST_F(PosterDeathTest, NothingIsInstalledUntilTheBackendInstallsIt) {
    // The exit status carries the result: 0 only if nothing was installed before and both posters
    // are afterwards. _Exit skips static destructors and exit handlers, so nothing else can alter
    // that status.
    EXPECT_EXIT(
        {
            bool before = vr::main_poster_installed() || vr::delayed_poster_installed();
            TestPoster::install();
            std::_Exit(!before && vr::main_poster_installed() && vr::delayed_poster_installed() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PosterTest, SecondInstallationLeavesTheFirstPosterInPlace) {
    TestPoster& poster = TestPoster::install();
    // Runs whatever earlier tests left in the shared queue, so that the count of 1 below covers
    // this test's job alone.
    poster.run_pending();
    bool other_called = false;
    vr::install_main_poster([&](vr::Job) { other_called = true; });
    vr::install_delayed_poster([&](std::uint32_t, vr::Job) { other_called = true; });
    int ran = 0;
    vr::post_to_main([&] { ++ran; });
    EXPECT_EQ(poster.run_pending(), 1u);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(other_called);
}

TEST(PosterTest, PostsFromAnyThreadRunOnTheThreadThatRunsTheQueue) {
    TestPoster& poster = TestPoster::install();
    poster.run_pending();
    std::thread::id ran_on;
    // Joining first makes sure the job is queued before the queue is run, and that only this
    // thread touches ran_on afterwards.
    std::thread([&] { vr::post_to_main([&] { ran_on = std::this_thread::get_id(); }); }).join();
    EXPECT_EQ(poster.run_pending(), 1u);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// Fires the waiting token that was posted with `ms`.
void fire_token_of(TestPoster& poster, std::uint32_t ms) {
    // The first match is fired, so tests give each waiting token a delay of its own.
    for (std::size_t i = 0; i < poster.delayed_count(); ++i)
        if (poster.delayed_ms(i) == ms) return poster.fire_delayed(i);
    // FAIL returns from this helper only; the calling test records the failure and carries on with
    // its checks.
    FAIL() << "no token for " << ms << " ms";
}

TEST(TimerTest, EarlierDeadlineRunsFirstWhateverTimerFiresFirst) {
    TestPoster& poster = TestPoster::install();
    std::vector<std::string> order;
    vr::post_delayed(100, [&] { order.push_back("100ms"); });
    vr::post_delayed(50, [&] { order.push_back("50ms"); });
    ASSERT_EQ(poster.delayed_count(), 2u);
    // Both entries are due by the 100 ms deadline, so this one token runs both, sorted by deadline
    // rather than by order of posting.
    fire_token_of(poster, 100);  // the native timer of the later job fires first
    EXPECT_EQ(order, (std::vector<std::string>{"50ms", "100ms"}));
    fire_token_of(poster, 50);  // finds nothing left under its id
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(vr::reactive_timer_count(), 0u);
}

TEST(TimerTest, EarlyTokenRunsItsOwnJobAndWhatIsDueByItsDeadlineOnly) {
    TestPoster& poster = TestPoster::install();
    std::vector<std::string> order;
    vr::post_delayed(40, [&] { order.push_back("40ms"); });
    vr::post_delayed(30, [&] { order.push_back("30ms"); });
    vr::post_delayed(60000, [&] { order.push_back("1min"); });
    // The limit is the token's own deadline, not the current time. The 30 ms entry lies before it
    // and runs first; the one minute entry lies after it and stays.
    fire_token_of(poster, 40);  // delivered well before its deadline
    EXPECT_EQ(order, (std::vector<std::string>{"30ms", "40ms"}));
    EXPECT_EQ(vr::reactive_timer_count(), 1u);
    // This entry has already run with the 40 ms token, so the late token must not run it a second
    // time.
    fire_token_of(poster, 30);
    EXPECT_EQ(order.size(), 2u);
    fire_token_of(poster, 60000);
    EXPECT_EQ(order.back(), "1min");
}

TEST(TimerTest, ZeroDelayRunsWhenItsTokenIsDelivered) {
    TestPoster& poster = TestPoster::install();
    bool ran = false;
    vr::post_delayed(0, [&] { ran = true; });
    // Even a zero delay is not run inside post_delayed; the job waits as an entry until its token
    // arrives.
    EXPECT_FALSE(ran);
    EXPECT_EQ(vr::reactive_timer_count(), 1u);
    fire_token_of(poster, 0);
    EXPECT_TRUE(ran);
}

TEST(TimerTest, AnotherThreadsEntryRunsOnlyWithItsOwnToken) {
    std::vector<std::string> order;
    vr::TimerToken worker_token;
    // The registering thread has ended before the token is used, so the entry has to outlive the
    // thread that made it.
    std::thread([&] { worker_token = vr::reactive_register_timer(0, [&] { order.push_back("worker"); }); }).join();
    vr::TimerToken own = vr::reactive_register_timer(0, [&] { order.push_back("own"); });
    // Both deadlines have passed after the sleep, so the worker's job is held back by its thread
    // and not by its time.
    std::this_thread::sleep_for(2ms);
    own();
    EXPECT_EQ(order, std::vector<std::string>{"own"});
    worker_token();  // delivered on this thread: runs the worker's job
    EXPECT_EQ(order, (std::vector<std::string>{"own", "worker"}));
}

TEST(TimerTest, UndeliveredTokenStillRunsWhenALaterTokenFindsItDue) {
    std::vector<std::string> order;
    vr::reactive_register_timer(0, [&] { order.push_back("lost"); });  // its token is never delivered
    vr::TimerToken later = vr::reactive_register_timer(5, [&] { order.push_back("later"); });
    // Called without waiting the 5 ms. The entry with the lost token has the earlier deadline, so
    // it is picked up and runs first.
    later();
    EXPECT_EQ(order, (std::vector<std::string>{"lost", "later"}));
}

TEST(TimerTest, JobsMayRegisterTimersWhileRunning) {
    std::vector<int> order;
    vr::TimerToken first = vr::reactive_register_timer(0, [&] {
        order.push_back(1);
        vr::reactive_register_timer(0, [&] { order.push_back(2); });
    });
    // Puts the current time past the first deadline, so the entry registered inside the job gets a
    // clearly later one.
    std::this_thread::sleep_for(1ms);
    first();
    // The new entry's deadline lies after the running token's limit: it waits.
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_EQ(vr::reactive_timer_count(), 1u);
    // The id matches no entry here, so only the limit counts: one second ahead covers the entry
    // that was left waiting.
    vr::reactive_run_due_timers(UINT64_MAX, vr::TimerClock::now() + 1s);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(TimerTest, TokenIdsIncreaseAndDeadlinesFollowTheDelay) {
    auto before = vr::TimerClock::now();
    vr::TimerToken a = vr::reactive_register_timer(1500, [] {});
    vr::TimerToken b = vr::reactive_register_timer(1500, [] {});
    EXPECT_LT(a.id, b.id);
    // before is read ahead of the registration, so the difference cannot be under the delay; the
    // extra 100 ms allows for a slow machine.
    EXPECT_GE(a.deadline - before, 1500ms);
    EXPECT_LT(a.deadline - before, 1600ms);
    // Running the entries by id and deadline empties the table without waiting 1.5 seconds.
    vr::reactive_run_due_timers(a.id, a.deadline);
    vr::reactive_run_due_timers(b.id, b.deadline);
    EXPECT_EQ(vr::reactive_timer_count(), 0u);
}

}  // namespace
