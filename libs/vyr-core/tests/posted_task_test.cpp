/*
 * Tests the guard around posted main-thread tasks: it runs a closure, and if that fails it logs
 * one warning with the cause and resets the reactive runtime. The failure cases damage the runtime
 * on purpose, then probe it through the current owner and the scheduler count. A task that
 * succeeds must leave no record and keep its changes to the runtime.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vyr/core/runtime/posted_task.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/reactive.hpp"

namespace {

namespace vr = vyr::reactive;

const std::string kContainedPrefix =
    "a posted main-thread task panicked and was contained — the app continues, but reactive/UI state may be "
    "inconsistent until the next interaction. Cause: ";

struct FailureCase {
    const char* name;
    void (*fail)();
    const char* cause;
};

// Each way to fail must end in readable text; a thrown int has none and gets the fixed phrase
// "unknown panic".
const FailureCase kFailureCases[] = {
    {"panic", [] { vyr::panic("tree is borrowed"); }, "tree is borrowed"},
    {"exception", [] { throw std::runtime_error("io failed"); }, "io failed"},
    {"text", [] { throw std::string("thrown text"); }, "thrown text"},
    {"non-text", [] { throw 42; }, "unknown panic"},
};

TEST(PostedTaskTest, FailureIsLoggedWithItsCauseAndResetsTheRuntime) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        vyr::process::LogCapture capture;
        auto sig = vr::signal_new_core_a(0);
        int scheduled = 0;
        vr::reactive_set_scheduler([&] { ++scheduled; });
        sig.set(1);  // a drain is now requested
        ASSERT_EQ(scheduled, 1);
        // The closure holds a second reference, so a count of 1 afterwards proves that it was
        // destroyed even though it threw.
        auto resource = std::make_shared<int>(1);
        // The task leaves a batch open and another owner current before it fails.
        vyr::core::posted_task_run_guarded([c, r = resource] {
            vr::reactive_set_current_owner(vr::reactive_create_child_owner());
            vr::detail::batch_begin();
            c.fail();
        });
        EXPECT_EQ(resource.use_count(), 1) << "the task is released";

        ASSERT_EQ(capture.records().size(), 1u);
        EXPECT_EQ(capture.records()[0].level, vyr::process::Level::Warn);
        EXPECT_EQ(capture.records()[0].target, "vyr_core");
        EXPECT_EQ(capture.records()[0].message, kContainedPrefix + c.cause);

        // Reset: the root owner is current, no batch is open and the request
        // was forgotten, so the next write asks the scheduler again.
        EXPECT_EQ(vr::reactive_current_owner(), vr::reactive_root_owner());
        sig.set(2);
        // Without the reset the open batch or the request still marked as pending would keep this
        // write from asking, and the count would stay at 1.
        EXPECT_EQ(scheduled, 2);
        vr::reactive_drain();
        // The scheduler refers to a local of this iteration and must not outlive it.
        vr::reactive_set_scheduler({});  // it counts into this frame
    }
}

TEST(PostedTaskTest, SuccessfulTaskRunsWithoutLogOrReset) {
    vyr::process::LogCapture capture;
    auto resource = std::make_shared<int>(1);
    vr::OwnerKey child = vr::reactive_create_child_owner();
    bool ran = false;
    vyr::core::posted_task_run_guarded([&ran, child, r = resource] {
        ran = true;
        vr::reactive_set_current_owner(child);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(resource.use_count(), 1);
    EXPECT_TRUE(capture.records().empty());
    EXPECT_EQ(vr::reactive_current_owner(), child) << "no reset after success";
    // Success does not reset, so the test has to restore the root owner itself.
    vr::reactive_set_current_owner(vr::reactive_root_owner());
}

TEST(PostedTaskTest, BelowWarnLevelNothingIsLoggedButTheRuntimeStillResets) {
    // Capturing from Error upwards filters out the warning; the reset must not depend on it being
    // logged.
    vyr::process::LogCapture capture(vyr::process::Level::Error);
    vyr::core::posted_task_run_guarded([] {
        vr::reactive_set_current_owner(vr::reactive_create_child_owner());
        throw 1;
    });
    EXPECT_TRUE(capture.records().empty());
    EXPECT_EQ(vr::reactive_current_owner(), vr::reactive_root_owner());
}

}  // namespace
