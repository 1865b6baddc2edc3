/*
 * Drives the lifecycle registry, the exit line and the memory profile through their public
 * functions, then checks what handlers saw and what was logged. Handlers write into locals
 * captured by reference, the emit call runs them before it returns, and the expectations then read
 * those locals. Registrations, tasks, ports and environment variables are process-wide, so the
 * fixture resets them before each of its tests. Cases that depend on a process ending run in a
 * death-test child, where the exit code and stderr carry the result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "vyr/core/runtime/lifecycle.hpp"
#include "vyr/core/runtime/log.hpp"
#include "vyr/core/runtime/memory_profile.hpp"
#include "tests/support/recording_backend.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/task.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/reactive/test_poster.hpp"

namespace {

using vyr::core::LifecyclePhase;

// Stays pending and ignores its waker, so when such a task is found done, something other than its
// own progress has ended it.
struct Forever final : vyr::core::UiTask {
    vyr::core::Poll poll(const vyr::core::Waker&) override { return vyr::core::Poll::Pending; }
};

class LifecycleTest : public ::testing::Test {
protected:
    // Handlers capture test locals by reference, so registrations from one test must be gone
    // before the next one emits.
    void SetUp() override {
        vyr::reactive::testing::TestPoster::install();
        vyr::core::lifecycle_reset_for_tests();
        vyr::core::tasks_reset_for_tests();
        // Drops port callbacks set by an earlier test; one test below stores a callback that
        // refers to its own local.
        vyr::core::runtime_ports() = {};
        ::unsetenv("VYR_APP_VERSION");
        ::unsetenv("VYR_MEMORY_PROFILE");
    }
};

TEST_F(LifecycleTest, PhasesReachTheirHandlersInRegistrationOrder) {
    std::vector<std::string> seen;
    // Two handlers per phase, told apart by the suffix 1 or 2, so one list shows the order both
    // across phases and within a phase.
    for (auto phase : {LifecyclePhase::WillLaunch, LifecyclePhase::DidLaunch, LifecyclePhase::WillTerminate,
                       LifecyclePhase::DidExit}) {
        vyr::core::lifecycle_register(
            phase, [&](LifecyclePhase p) { seen.push_back(std::string(vyr::core::lifecycle_phase_name(p)) + "1"); });
        vyr::core::lifecycle_register(
            phase, [&](LifecyclePhase p) { seen.push_back(std::string(vyr::core::lifecycle_phase_name(p)) + "2"); });
    }
    vyr::process::LogCapture capture;
    vyr::core::lifecycle_emit(LifecyclePhase::WillLaunch);
    vyr::core::lifecycle_emit(LifecyclePhase::DidLaunch);
    vyr::core::lifecycle_emit(LifecyclePhase::WillTerminate);
    vyr::core::lifecycle_emit(LifecyclePhase::DidExit);
    vyr::core::lifecycle_emit(LifecyclePhase::DidExit);  // the exit hook after a normal return
    // Five emits give eight entries: the repeated DidExit reaches no handler, and the exit line is
    // logged once as well.
    EXPECT_EQ(seen, (std::vector<std::string>{"WillLaunch1", "WillLaunch2", "DidLaunch1", "DidLaunch2",
                                              "WillTerminate1", "WillTerminate2", "DidExit1", "DidExit2"}));
    EXPECT_EQ(capture.count_containing("Clean exit for "), 1u);
}

TEST_F(LifecycleTest, WillTerminateSavesFramesAndStopsTasksFirst) {
    bool saved = false;
    vyr::core::runtime_ports().windows_save_frames = [&] { saved = true; };
    vyr::core::TaskId waiting = vyr::core::spawn_on_ui(std::make_unique<Forever>());
    bool saw_saved = false, saw_no_task = false;
    vyr::core::lifecycle_register(LifecyclePhase::WillTerminate, [&](LifecyclePhase) {
        // Both flags are sampled inside the handler, because a check after the emit would pass
        // even if the saving and stopping came later than the handlers.
        saw_saved = saved;
        saw_no_task = vyr::core::task_is_done(waiting);
    });
    vyr::core::lifecycle_emit(LifecyclePhase::WillTerminate);
    EXPECT_TRUE(saw_saved);
    EXPECT_TRUE(saw_no_task);
}

TEST_F(LifecycleTest, FailingHandlerIsContainedAndTheNextStillRuns) {
    vyr::process::LogCapture capture;
    int after = 0;
    // Throws an int, not a std::exception, so containment must not depend on the exception's type.
    vyr::core::lifecycle_register(LifecyclePhase::DidLaunch, [](LifecyclePhase) { throw 1; });
    vyr::core::lifecycle_register(LifecyclePhase::DidLaunch, [&](LifecyclePhase) { ++after; });
    vyr::core::lifecycle_emit(LifecyclePhase::DidLaunch);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(capture.messages("vyr_core::lifecycle"),
              (std::vector<std::string>{
                  "an on_lifecycle(DidLaunch) handler panicked and was contained — the app continues."}));
}

TEST_F(LifecycleTest, AFailingHandlerRunsTheAfterFailureHookBeforeTheNextHandler) {
    // The hook start-up installs: the reactive runtime's reset, which also ends the batch it was in.
    vyr::process::set_reset_hook(&vyr::reactive::reactive_reset_runtime);
    ASSERT_EQ(vyr::process::reset_hook(), &vyr::reactive::reactive_reset_runtime);
    std::vector<std::uint32_t> depths;
    // Runs on both sides of the throwing handler and notes the batch depth it finds each time.
    auto look = [&](LifecyclePhase) { depths.push_back(vyr::reactive::reactive_runtime_get().batch_depth); };
    vyr::core::lifecycle_register(LifecyclePhase::DidLaunch, look);
    vyr::core::lifecycle_register(LifecyclePhase::DidLaunch, [](LifecyclePhase) { throw 1; });
    vyr::core::lifecycle_register(LifecyclePhase::DidLaunch, look);
    vyr::core::lifecycle_emit(LifecyclePhase::DidLaunch);
    // Depth 1 shows that handlers run inside a batch. The hook has reset it to 0 by the time the
    // third handler runs, although the same emit is still in progress.
    EXPECT_EQ(depths, (std::vector<std::uint32_t>{1, 0}));
}

TEST_F(LifecycleTest, UndeliveredPhaseWarnsOncePerPhase) {
    vyr::process::LogCapture capture;
    // Two handlers for one phase and two checks must still give a single warning, so neither
    // handlers nor calls are what is counted.
    vyr::core::lifecycle_register(LifecyclePhase::DidEnterBackground, [](LifecyclePhase) {});
    vyr::core::lifecycle_register(LifecyclePhase::DidEnterBackground, [](LifecyclePhase) {});
    vyr::core::lifecycle_register(LifecyclePhase::DidLaunch, [](LifecyclePhase) {});
    vyr::core::lifecycle_check_supported();
    vyr::core::lifecycle_check_supported();
    ASSERT_EQ(capture.messages("vyr_core::lifecycle").size(), 1u);
    EXPECT_NE(capture.messages()[0].find("an `on_lifecycle(DidEnterBackground)` handler was registered"),
              std::string::npos);

    // With a tree, the tree's answer decides, asked once per phase.
    auto log = std::make_shared<vyr::core::testing::RecordingBackend::Log>();
    vyr::core::tree_install(
        vyr::core::tree_new(std::make_unique<vyr::core::testing::RecordingBackend>(log), 1, 800, 600));
    vyr::core::lifecycle_register(LifecyclePhase::DidReceiveMemoryWarning, [](LifecyclePhase) {});
    vyr::core::lifecycle_check_supported();
    // No fatal assertion stands between the install and this line, so a failed expectation cannot
    // leave the tree installed for later tests.
    vyr::core::tree_uninstall_for_tests();
    EXPECT_EQ(capture.count_containing("on_lifecycle(DidReceiveMemoryWarning)"), 1u);
    EXPECT_EQ(capture.count_containing("on_lifecycle(DidLaunch)"), 0u);
    EXPECT_EQ(capture.count_containing("on_lifecycle(DidEnterBackground)"), 1u) << "warned once, not again";
}

TEST_F(LifecycleTest, ExitLineNamesTheAppVersionElapsedTimeAndMemory) {
    vyr::core::memory_profile_start("Vyr Editor", "0.1.1");
    // regex_match needs the whole line to fit, so nothing may follow the MB figure. The time
    // pattern leaves room for 0 to 9 seconds.
    std::regex form(R"(Clean exit for Vyr Editor v0\.1\.1 \(release\) after 00:00:0\d\. Memory usage: \d+\.\d\d MB)");
    EXPECT_TRUE(std::regex_match(vyr::core::lifecycle_exit_line(), form)) << vyr::core::lifecycle_exit_line();

    // An empty name becomes "the app". With no version passed, VYR_APP_VERSION supplies it, and
    // once that is unset too the version is left out.
    vyr::core::memory_profile_start("", std::nullopt);
    ::setenv("VYR_APP_VERSION", "2.0", 1);
    // rfind from position 0 is a prefix test, which keeps the varying time and memory out of the
    // comparison.
    EXPECT_EQ(vyr::core::lifecycle_exit_line().rfind("Clean exit for the app v2.0 (release)", 0), 0u);
    ::unsetenv("VYR_APP_VERSION");
    EXPECT_EQ(vyr::core::lifecycle_exit_line().rfind("Clean exit for the app (release)", 0), 0u);
}

TEST(MemoryProfileTest, MegabytesAndWorkingSet) {
    EXPECT_EQ(vyr::core::megabytes_text(183'420'000), "183.42");
    EXPECT_EQ(vyr::core::megabytes_text(0), "0.00");
    // An exact tie must round up. A plain two-decimal print of the double 1.005 would give 1.00,
    // since that double lies just below the tie.
    EXPECT_EQ(vyr::core::megabytes_text(1'005'000), "1.01");
    auto ws = vyr::core::process_working_set();
    EXPECT_TRUE(ws.ok);
    EXPECT_GT(ws.bytes, 1'000'000u);
}

TEST(MemoryProfileDeathTest, ShortRunReportsTwoSamples) {
    // The child process keeps the variable and the exit away from other tests. The report's
    // general form is matched on stderr, while the sample count is checked with a plain find and
    // returned as the exit code.
    EXPECT_EXIT(
        {
            ::setenv("VYR_MEMORY_PROFILE", "1", 1);
            vyr::core::memory_profile_start("x", std::nullopt);
            auto report = vyr::core::memory_profile_finish(vyr::core::process_working_set());
            std::fprintf(stderr, "%s\n", report ? report->c_str() : "none");
            std::exit(report && report->find("(2 samples; 1s interval)") != std::string::npos ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Memory profile: min .* MB, max .* MB, avg .* MB, end .* MB");
}

TEST(MemoryProfileDeathTest, UnsetVariableGivesNoReport) {
    // The empty pattern matches any stderr, so the exit code alone decides: 1 would mean that a
    // report was made.
    EXPECT_EXIT(
        {
            ::unsetenv("VYR_MEMORY_PROFILE");
            vyr::core::memory_profile_start("x", std::nullopt);
            std::exit(vyr::core::memory_profile_finish(vyr::core::process_working_set()) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// The exit hook runs after the UI thread's thread-locals are gone: it writes the
// exit line and touches no UI state (the handler must not run).
TEST(LifecycleExitDeathTest, ExitHookAfterThreadStorageIsGoneWritesOnlyTheExitLine) {
    // std::exit destroys the calling thread's thread-local objects before it runs atexit
    // callbacks, which is what places the emit after the UI thread's storage is gone.
    // std::_Exit(3) ends the process on the spot, so a handler that did run would turn the
    // expected code 0 into 3. CLICOLOR_FORCE is unset because colour codes around the level would
    // break the match.
    EXPECT_EXIT(
        {
            ::setenv("VYR_LOG", "info", 1);
            ::unsetenv("CLICOLOR_FORCE");
            vyr::core::init_logger();
            vyr::core::memory_profile_start("Probe", "1.0");
            vyr::core::lifecycle_register(LifecyclePhase::DidExit, [](LifecyclePhase) { std::_Exit(3); });
            std::atexit([] { vyr::core::lifecycle_emit(LifecyclePhase::DidExit); });
            std::exit(0);
        },
        testing::ExitedWithCode(0), "INFO  vyr_core::lifecycle: Clean exit for Probe v1.0 \\(release\\)");
}

}  // namespace
