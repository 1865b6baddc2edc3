/*
 * Checks frame scheduling with a fake display in place of the platform's frame source. The frame
 * code asks the installed hook for a tick, the fake keeps the request, and a test delivers it with
 * a time of its choice. Delivery runs the window's callbacks, and a new request follows as long as
 * one of them is unfinished. One-shot callables are kept apart under numeric ids and are run or
 * taken by id.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vyr/core/tree/frame.hpp"
#include "vyr/process/log_capture.hpp"

namespace {

using vyr::core::FrameArgument;
using vyr::core::FrameInfo;
using vyr::core::WindowId;

// A frame hook that keeps the outstanding requests so a test can deliver ticks.
struct FakeDisplay {
    // A request that has run has an empty tick. A withdrawn one keeps its tick, so that a test can
    // still deliver it late.
    struct Request {
        WindowId window;
        vyr::core::FrameOneShot tick;
        bool withdrawn = false;
    };
    std::vector<std::shared_ptr<Request>> requests;

    void install() {
        vyr::core::frame_hook_install([this](WindowId w, vyr::core::FrameOneShot tick) -> vyr::core::FrameCancel {
            auto r = std::make_shared<Request>(Request{w, std::move(tick)});
            requests.push_back(r);
            // The closure shares ownership of the request, so cancelling stays valid whatever
            // happens to the vector.
            return [r] { r->withdrawn = true; };
        });
    }
    std::size_t outstanding() const {
        std::size_t n = 0;
        for (auto& r : requests)
            if (r->tick && !r->withdrawn) ++n;
        return n;
    }
    // Delivers the oldest request that has not run yet (withdrawn or not).
    void tick(double time, std::optional<double> target = std::nullopt) {
        for (auto& r : requests) {
            if (r->tick) {
                // The tick is moved out and cleared before the call, because running it may ask
                // for another frame and grow the vector. That would invalidate the loop and its
                // reference, so the function returns right after the call.
                auto f = std::move(r->tick);
                r->tick = nullptr;
                f(FrameArgument{target, time});
                return;
            }
        }
        FAIL() << "no frame request to deliver";
    }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset also makes ids start from 1 again, which the one-shot test relies on.
        vyr::core::frames_reset_for_tests();
        display_.install();
    }
    FakeDisplay display_;
    WindowId window_{1, 1};
};

TEST_F(FrameTest, OneShotCallablesRunOnceWithIdsFromOne) {
    int runs = 0;
    std::uint64_t id =
        vyr::core::frame_callback_insert([&](const FrameArgument& a) { runs += static_cast<int>(a.frame_time); });
    EXPECT_EQ(id, 1u);
    vyr::core::frame_callback_run_guarded(id, FrameArgument{std::nullopt, 2});
    vyr::core::frame_callback_run_guarded(id, FrameArgument{std::nullopt, 2});
    // The frame time of 2 is added once; a second run would have made it 4.
    EXPECT_EQ(runs, 2);
    std::uint64_t taken = vyr::core::frame_callback_insert([&](const FrameArgument&) { runs = 100; });
    EXPECT_EQ(taken, 2u);
    vyr::core::frame_callback_take_keyed(taken);
    // Taking the callable removes it, so running its id afterwards does nothing and is no error.
    vyr::core::frame_callback_run_guarded(taken, FrameArgument{});
    EXPECT_EQ(runs, 2);
}

TEST_F(FrameTest, FailingOneShotIsContainedAndLogged) {
    vyr::process::LogCapture capture;
    std::uint64_t id =
        vyr::core::frame_callback_insert([](const FrameArgument&) { throw std::runtime_error("bad frame"); });
    vyr::core::frame_callback_run_guarded(id, FrameArgument{});
    EXPECT_EQ(capture.messages("vyr_process::ffi_guard"),
              (std::vector<std::string>{"panic contained at an FFI boundary: bad frame"}));
}

TEST_F(FrameTest, CallbacksRunInRegistrationOrderWithOneRequestOutstanding) {
    std::vector<std::string> order;
    std::vector<double> deltas_a;
    vyr::core::frame_callback_register(window_, [&](const FrameInfo& f) {
        order.push_back("A");
        deltas_a.push_back(f.delta.count());
        return false;
    });
    vyr::core::frame_callback_register(window_, [&](const FrameInfo&) {
        order.push_back("B");
        return false;
    });
    // Two callbacks on one window share a single request, before and after a tick.
    EXPECT_EQ(display_.outstanding(), 1u);
    display_.tick(1.0);
    EXPECT_EQ(display_.outstanding(), 1u);
    display_.tick(1.5);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "A", "B"}));
    // The first frame has no predecessor and gets a delta of 0; the second gets 1.5 - 1.0 = 0.5.
    EXPECT_EQ(deltas_a, (std::vector<double>{0.0, 0.5}));
}

TEST_F(FrameTest, FinishedCallbackStopsFramesAndTimeNeverRunsBackwards) {
    int calls = 0;
    vyr::core::frame_callback_register(window_, [&](const FrameInfo& f) {
        ++calls;
        EXPECT_EQ(f.delta.count(), 0.0);
        // Returning true ends the callback, and with none left no further frame is requested.
        return true;
    });
    display_.tick(3.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(display_.outstanding(), 0u);

    std::vector<std::pair<double, double>> seen;  // time, delta
    std::vector<bool> had_target;
    vyr::core::frame_callback_register(window_, [&](const FrameInfo& f) {
        seen.emplace_back(f.time.count(), f.delta.count());
        had_target.push_back(f.target.has_value());
        return false;
    });
    display_.tick(5.0, 6.0);
    display_.tick(4.0, 3.0);  // earlier than the previous frame; target before the frame
    // Timing starts afresh after the pause, so 5.0 has delta 0 and not 2. The tick at 4.0 is held
    // at 5.0 with delta 0, and its target of 3.0 is dropped for lying before the frame.
    EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{5.0, 0.0}, {5.0, 0.0}}));
    EXPECT_EQ(had_target, (std::vector<bool>{true, false}));
}

TEST_F(FrameTest, InvalidTimeRunsNothingButKeepsRequesting) {
    int calls = 0;
    vyr::core::frame_callback_register(window_, [&](const FrameInfo&) {
        ++calls;
        return false;
    });
    display_.tick(std::nan(""));
    display_.tick(-1.0);
    EXPECT_EQ(calls, 0);
    // A bad time uses up its request without calling anyone, so a new one must be made or the
    // callbacks would never run again.
    EXPECT_EQ(display_.outstanding(), 1u);
    display_.tick(1.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(FrameTest, SuspendWithdrawsAndResumeRestartsTiming) {
    std::vector<double> deltas;
    vyr::core::frame_callback_register(window_, [&](const FrameInfo& f) {
        deltas.push_back(f.delta.count());
        return false;
    });
    display_.tick(1.0);
    vyr::core::frames_set_suspended(true);
    EXPECT_EQ(display_.outstanding(), 0u);
    // The fake delivers withdrawn requests too, and the frame code has to ignore this one.
    display_.tick(2.0);  // the withdrawn request's tick is stale
    EXPECT_EQ(deltas.size(), 1u);
    vyr::core::frames_set_suspended(false);
    vyr::core::frames_set_suspended(false);  // no change
    EXPECT_EQ(display_.outstanding(), 1u);
    display_.tick(10.0);
    // The time spent suspended is not counted: the frame at 10.0 gets delta 0 and not 9.
    EXPECT_EQ(deltas, (std::vector<double>{0.0, 0.0}));
}

TEST_F(FrameTest, CancelWindowWithdrawsAndDropsCallbacksUncalled) {
    int calls = 0;
    vyr::core::frame_callback_register(window_, [&](const FrameInfo&) {
        ++calls;
        return false;
    });
    vyr::core::frames_cancel_window(window_);
    EXPECT_EQ(display_.outstanding(), 0u);
    // Withdrawing cannot stop a tick already on its way, so a late one must find no callbacks.
    display_.tick(1.0);
    EXPECT_EQ(calls, 0);
}

TEST_F(FrameTest, FailingPerFrameCallbackIsFinishedAndOthersGoOn) {
    vyr::process::LogCapture capture;
    int good = 0;
    vyr::core::frame_callback_register(window_, [&](const FrameInfo&) -> bool { throw std::runtime_error("x"); });
    vyr::core::frame_callback_register(window_, [&](const FrameInfo&) {
        ++good;
        return false;
    });
    display_.tick(1.0);
    display_.tick(2.0);
    EXPECT_EQ(good, 2);
    // A callback that throws is treated as finished. It therefore logs once over two ticks, while
    // the one registered after it runs both times.
    EXPECT_EQ(capture.count_containing("panic contained at an FFI boundary: x"), 1u);
}

}  // namespace
