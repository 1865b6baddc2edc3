/*
 * Drives UI tasks step by step through a test poster. Spawning polls a task once before it
 * returns; after that a wake posts a job, and the poll happens when the test runs the pending
 * jobs. Timers wait in a separate delayed queue whose entries a test fires by index. Task state is
 * shared between tests, so the fixture resets it first. The later tests put coroutines on the same
 * machinery.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vyr/core/runtime/task.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/test_poster.hpp"

namespace {

using vyr::core::Poll;
using vyr::core::TaskId;
using vyr::core::Waker;

// A hand-written task whose poll runs a test's lambda; records its drop.
class ScriptedTask final : public vyr::core::UiTask {
public:
    using Body = std::function<Poll(const Waker&, int poll_number)>;
    // The flag may be null. If given, it must outlive the task, because the destructor writes to
    // it.
    ScriptedTask(Body body, bool* dropped) : body_(std::move(body)), dropped_(dropped) {}
    ~ScriptedTask() override {
        if (dropped_) *dropped_ = true;
    }
    // Counts before calling, so the body sees 1 on its first poll.
    Poll poll(const Waker& waker) override { return body_(waker, ++polls_); }

private:
    Body body_;
    bool* dropped_;
    int polls_ = 0;
};

// Returns the new task's id, or 0 when spawning is refused after a shutdown.
TaskId spawn(ScriptedTask::Body body, bool* dropped = nullptr) {
    return vyr::core::spawn_on_ui(std::make_unique<ScriptedTask>(std::move(body), dropped));
}

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        poster_ = &vyr::reactive::testing::TestPoster::install();
        // Tasks of an earlier test are dropped before their posted wakes run.
        vyr::core::tasks_reset_for_tests();
        // Empties the queue of leftovers, so that the job counts in a test cover only its own
        // wakes.
        poster_->run_pending();
    }
    vyr::reactive::testing::TestPoster* poster_ = nullptr;
};

TEST_F(TaskTest, IdsStartAtOneAndAFinishedTaskIsDoneOnReturn) {
    TaskId a = spawn([](const Waker&, int) { return Poll::Ready; });
    TaskId b = spawn([](const Waker&, int) { return Poll::Pending; });
    TaskId c = spawn([](const Waker&, int) { return Poll::Ready; });
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(c, 3u);
    // The task was ready on its first poll, which ran inside spawn, so no posted job is needed.
    EXPECT_TRUE(vyr::core::task_is_done(a));
    EXPECT_FALSE(vyr::core::task_is_done(b));
    // An id that was never handed out counts as done, just like a finished one.
    EXPECT_TRUE(vyr::core::task_is_done(999));
}

TEST_F(TaskTest, SelfWakeIsPolledAgainOnlyThroughThePostedJob) {
    int polls = 0;
    TaskId id = spawn([&](const Waker& w, int n) {
        polls = n;
        if (n == 1) {
            w.wake();
            return Poll::Pending;
        }
        return Poll::Ready;
    });
    EXPECT_EQ(polls, 1);
    EXPECT_FALSE(vyr::core::task_is_done(id));
    // The wake during the first poll left exactly one job, and running it makes the second poll.
    EXPECT_EQ(poster_->run_pending(), 1u);
    EXPECT_EQ(polls, 2);
    EXPECT_TRUE(vyr::core::task_is_done(id));
}

TEST_F(TaskTest, ReentrantPollIsTurnedIntoAnImmediateRepoll) {
    std::vector<int> seen;
    TaskId self = 0;
    // The id is not assigned to self until spawn returns, so the first poll has to take it from
    // the waker.
    self = spawn([&](const Waker& w, int n) {
        seen.push_back(n);
        if (n == 1) {
            vyr::core::task_poll(w.id());  // re-entered: only records the wake
            return Poll::Pending;
        }
        return Poll::Pending;
    });
    // Both polls happened inside spawn: the re-entered call was remembered, and the loop polled
    // again once the first poll returned Pending. The empty main queue below shows that no job was
    // posted for it.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(vyr::core::task_is_done(self));
    EXPECT_EQ(poster_->main_count(), 0u);

    // On Ready the recorded wake is discarded.
    std::vector<int> other;
    spawn([&](const Waker& w, int n) {
        other.push_back(n);
        vyr::core::task_poll(w.id());
        return Poll::Ready;
    });
    EXPECT_EQ(other, (std::vector<int>{1}));
}

TEST_F(TaskTest, CancelDuringOwnPollDropsTheTaskAfterThePoll) {
    bool dropped = false;
    bool dropped_during_poll = true;
    TaskId id = spawn(
        [&](const Waker& w, int) {
            vyr::core::task_cancel(w.id());
            // Sampled while the body is still running. Dropping the task at this point would
            // destroy the very lambda being executed.
            dropped_during_poll = dropped;
            return Poll::Pending;
        },
        &dropped);
    EXPECT_FALSE(dropped_during_poll);
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(vyr::core::task_is_done(id));
}

// Wakes are not merged. The poll in spawn is the first, and two wakes post two jobs that make
// polls two and three, the last of which returns Ready.
TEST_F(TaskTest, TwoWakesGiveTwoPolls) {
    int polls = 0;
    Waker saved;
    spawn([&](const Waker& w, int n) {
        polls = n;
        // The clone lets the test wake the task from outside its poll.
        saved = w.clone();
        return n < 3 ? Poll::Pending : Poll::Ready;
    });
    saved.wake();
    saved.wake();
    EXPECT_EQ(poster_->run_pending(), 2u);
    EXPECT_EQ(polls, 3);
    saved.wake();  // finished: the poll finds nothing
    poster_->run_pending();
    EXPECT_EQ(polls, 3);
}

TEST_F(TaskTest, ShutdownDropsTasksOnceAndRefusesNewOnes) {
    bool dropped = false;
    TaskId from_drop = 12345;
    // Tries to spawn from its destructor, which runs while the shutdown is dropping tasks. The
    // result must be 0, and from_drop starts at another value so that the write is visible.
    struct SpawnOnDrop final : vyr::core::UiTask {
        TaskId* out;
        explicit SpawnOnDrop(TaskId* o) : out(o) {}
        ~SpawnOnDrop() override {
            *out = spawn([](const Waker&, int) { return Poll::Pending; });
        }
        Poll poll(const Waker&) override { return Poll::Pending; }
    };
    TaskId waiting = spawn([](const Waker&, int) { return Poll::Pending; }, &dropped);
    vyr::core::spawn_on_ui(std::make_unique<SpawnOnDrop>(&from_drop));
    vyr::core::tasks_shutdown();
    EXPECT_TRUE(dropped);
    EXPECT_EQ(from_drop, 0u);
    EXPECT_TRUE(vyr::core::task_is_done(waiting));
    vyr::core::tasks_shutdown();  // harmless
    bool late_dropped = false;
    // A refused task is destroyed before spawn returns, not kept for later.
    EXPECT_EQ(spawn([](const Waker&, int) { return Poll::Pending; }, &late_dropped), 0u);
    EXPECT_TRUE(late_dropped);
}

TEST_F(TaskTest, FailingTaskIsRemovedAndLogged) {
    vyr::process::LogCapture capture;
    TaskId id = 0;
    Waker saved;
    id = spawn([&](const Waker& w, int n) -> Poll {
        saved = w.clone();
        // The first poll, inside spawn, returns Pending; the second runs from the posted job, so
        // the exception comes out of run_pending.
        if (n == 2) throw std::runtime_error("boom");
        return Poll::Pending;
    });
    saved.wake();
    EXPECT_THROW(poster_->run_pending(), std::runtime_error);
    EXPECT_TRUE(vyr::core::task_is_done(id));
    EXPECT_EQ(capture.count_containing("boom"), 1u);
    // Later wakes find nothing and grow nothing.
    saved.wake();
    // The wake still posts its job, hence the count of 1, but the job finds no task to poll.
    EXPECT_EQ(poster_->run_pending(), 1u);
    EXPECT_TRUE(vyr::core::task_is_done(id));
}

TEST_F(TaskTest, TimerArmsOnceAndCompletesOnlyFromTheDelayedQueue) {
    // Even a delay of 0 goes through the delayed queue, so the task is still pending after spawn.
    vyr::core::UiTimer timer(0);
    int polls = 0;
    TaskId id = spawn([&](const Waker& w, int n) {
        polls = n;
        return timer.poll(w) ? Poll::Ready : Poll::Pending;
    });
    EXPECT_FALSE(vyr::core::task_is_done(id));
    ASSERT_EQ(poster_->delayed_count(), 1u);
    EXPECT_EQ(poster_->delayed_ms(0), 0u);
    poster_->fire_delayed(0);  // completes and wakes
    EXPECT_FALSE(vyr::core::task_is_done(id)) << "the wake is posted, not run inline";
    poster_->run_pending();
    EXPECT_TRUE(vyr::core::task_is_done(id));
    // One poll armed the timer and one saw it complete.
    EXPECT_EQ(polls, 2);
}

// The parameters are taken by value and so live in the coroutine frame across the wait.
vyr::core::Task<int> add_later(int a, int b) {
    co_await vyr::core::UiTimer(5);
    co_return a + b;
}

// A future that is ready once `ready` is set; records how often it was polled.
struct Flag {
    bool ready = false;
    int polls = 0;
    // An empty optional means still pending; a value becomes the result of co_await. The waker is
    // not kept, so setting ready wakes nobody and the test must poll the task itself.
    std::optional<std::string> poll(const Waker&) {
        ++polls;
        if (!ready) return std::nullopt;
        return std::string("value");
    }
};

TEST_F(TaskTest, CoroutinesAwaitFuturesTimersAndNestedTasks) {
    Flag flag;
    std::vector<std::string> log;
    // The captures live in this lambda object, not in the coroutine frame, so it must stay alive
    // until the coroutine ends.
    auto body = [&]() -> vyr::core::Task<void> {
        log.push_back("start");
        std::string v = co_await flag;
        log.push_back(v);
        int sum = co_await add_later(2, 3);
        log.push_back(std::to_string(sum));
    };
    TaskId id = vyr::core::spawn_on_ui(body());
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    EXPECT_EQ(flag.polls, 1);

    // A spurious poll re-polls the future and does not resume the coroutine.
    vyr::core::task_poll(id);
    EXPECT_EQ(flag.polls, 2);
    EXPECT_EQ(log.size(), 1u);

    flag.ready = true;
    // This one poll finishes the flag, resumes the body, and runs on into add_later until its 5 ms
    // timer is armed.
    vyr::core::task_poll(id);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "value"}));
    ASSERT_EQ(poster_->delayed_count(), 1u);
    EXPECT_EQ(poster_->delayed_ms(0), 5u);
    poster_->fire_delayed(0);
    poster_->run_pending();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "value", "5"}));
    EXPECT_TRUE(vyr::core::task_is_done(id));
}

TEST_F(TaskTest, CancellingACoroutineDestroysItsFrames) {
    // Lives in a coroutine frame and reports when that frame is destroyed.
    struct Probe {
        bool* gone;
        ~Probe() { *gone = true; }
    };
    bool outer_gone = false, inner_gone = false;
    Flag never;
    auto inner = [&]() -> vyr::core::Task<int> {
        Probe p{&inner_gone};
        // The flag is never set, so both coroutines stay suspended with their probes alive until
        // the cancel.
        co_await never;
        co_return 1;
    };
    auto outer = [&]() -> vyr::core::Task<void> {
        Probe p{&outer_gone};
        co_await inner();
    };
    TaskId id = vyr::core::spawn_on_ui(outer());
    EXPECT_FALSE(inner_gone);
    // Destroys the outer frame and with it the inner task it awaits, so both probes have reported
    // by the time the call returns.
    vyr::core::task_cancel(id);
    EXPECT_TRUE(inner_gone);
    EXPECT_TRUE(outer_gone);
}

}  // namespace
