/*
 * Covers start-up from small parsers to a whole `run_app`. Window size text and size classes are
 * table tests, and frame requests are checked against a recording backend. For full runs a backend
 * registered as "mock" creates its window at once, then works through posted jobs until none is
 * left, which lets `run_app` return. Its functions find the current test's queues through the
 * global `loop`, which must be set before the run starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>

#include "support/recording_backend.hpp"
#include "support/tree_fixture.hpp"
#include "tests/support/fresh_process.hpp"
#include "vyr/core/tree/ambient.hpp"
#include "vyr/core/runtime/documents.hpp"
#include "vyr/core/runtime/lifecycle.hpp"
#include "vyr/core/runtime/startup.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/platform/launch_url.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/poster.hpp"

namespace {

using namespace vyr::core;

// Both numbers must be finite and above zero, around a lowercase x. Spaces around the numbers are
// accepted, and so are fractions.
TEST(StartupTest, WindowSizeText) {
    struct Case {
        const char* text;
        std::optional<WindowSize> size;
    } cases[] = {
        // clang-format off
        {"1024x768", WindowSize{1024, 768}}, {" 1024 x 768 ", WindowSize{1024, 768}}, {"1024.5x768", WindowSize{1024.5, 768}},
        {"1024X768", std::nullopt},          {"1024", std::nullopt},                 {"0x768", std::nullopt},
        {"-5x768", std::nullopt},            {"axb", std::nullopt},                  {"infx768", std::nullopt},
        {"1024xnan", std::nullopt},          {"x", std::nullopt},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(window_size_from_text(c.text), c.size) << c.text;
}

// The pair is the width class, then the height class, and a bound belongs to the class it opens:
// width 599 is 0 and 600 is 1, height 479 is 0 and 480 is 1. NaN falls into class 0 on both axes.
TEST(StartupTest, SizeClassBreakpoints) {
    struct Case {
        double w, h;
        SizeClass classes;
    } cases[] = {
        // clang-format off
        {1199, 479, {2, 0}}, {1600, 900, {4, 2}}, {1599, 899, {3, 1}}, {599, 480, {0, 1}},
        {600, 0, {1, 0}},    {840, 900, {2, 2}},  {std::nan(""), std::nan(""), {0, 0}},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(size_classes_for(c.w, c.h), c.classes) << c.w << "x" << c.h;
}

class FrameHookTest : public vyr::core::testing::TreeTest {};

TEST_F(FrameHookTest, AsksForTheWindowsOwnFrameAndTakesTheNativeRequestBack) {
    NodeId second = view("vyr.container");
    tree->tree_add_root(second, 300, 200);
    // Two roots are tried so that a request wrongly tied to the first window would show up.
    for (NodeId window : {root, second}) {
        log->clear();
        std::optional<double> time;
        FrameCancel cancel =
            request_window_frame(window_id_of(window), [&](const FrameArgument& a) { time = a.frame_time; });
        ASSERT_EQ(log->texts(), (std::vector<std::string>{fmt::format("request_frame({})", view_of(window))}));
        log->frame_callbacks.back()(2.5);
        EXPECT_EQ(time, 2.5);
        // The recorded request's id equals the number of callbacks logged so far. Cancelling is
        // passed on with that id even though the callback has already run.
        std::string id = std::to_string(log->frame_callbacks.size());
        cancel();
        EXPECT_EQ(log->texts("cancel_frame"), (std::vector<std::string>{"cancel_frame(" + id + ")"}));
    }
}

// A backend that mounts at once on a recording backend and runs posted jobs
// (delayed ones in due order) until none is left.
struct MockLoop {
    // `seq` is the posting order and breaks ties between jobs with equal delays.
    struct Delayed {
        std::uint32_t ms;
        std::uint64_t seq;
        PostedJob job;
    };
    std::deque<PostedJob> jobs;
    std::vector<Delayed> delayed;
    std::uint64_t seq = 0;
    std::vector<std::string> trace;
    std::shared_ptr<vyr::core::testing::RecordingBackend::Log> log =
        std::make_shared<vyr::core::testing::RecordingBackend::Log>();
    WindowSize mounted_size;

    void run_all() {
        for (;;) {
            while (!jobs.empty()) {
                // Moved out and popped before it runs, since a job may post more jobs to the same
                // queue.
                PostedJob job = std::move(jobs.front());
                jobs.pop_front();
                job();
            }
            if (delayed.empty()) return;
            // No time passes here: `ms` only ranks the waiting jobs, and one is taken only when no
            // immediate job is left.
            auto it = std::min_element(delayed.begin(), delayed.end(), [](const Delayed& a, const Delayed& b) {
                return a.ms != b.ms ? a.ms < b.ms : a.seq < b.seq;
            });
            trace.push_back("delayed " + std::to_string(it->ms));
            PostedJob job = std::move(it->job);
            // Erased before the job runs, because a job that posts another delayed one could
            // invalidate `it`.
            delayed.erase(it);
            job();
        }
    }
};
// The backend is registered as plain function pointers, which cannot capture a test's loop, so
// they reach it here.
MockLoop* loop = nullptr;

void mock_run(const AppDescriptor& descriptor, const WindowCreated& window_created) {
    loop->mounted_size = descriptor.default_size;
    window_created(std::make_unique<vyr::core::testing::RecordingBackend>(loop->log), 1, descriptor.default_size.width,
                   descriptor.default_size.height);
    // Returns only when both queues are empty; a job that kept posting itself again would never
    // let the run end.
    loop->run_all();
}
void mock_post(PostedJob job) { loop->jobs.push_back(std::move(job)); }
void mock_post_delayed(std::uint32_t ms, PostedJob job) { loop->delayed.push_back({ms, loop->seq++, std::move(job)}); }

}  // namespace

VYR_REGISTER(vyr::core::BackendRegistry,
             vyr::core::BackendRegistration{"mock", &mock_run, &mock_post, &mock_post_delayed})

namespace {

// A start-up installs the process-wide posters and keeps its backend for good:
// each runs in a fresh child process.
class StartupRunTest : public ::testing::Test {
protected:
    template <class F>
    static void in_fresh_process(F body) {
        vyr::process::testing::in_fresh_process([&] {
            // Confirms that the child really starts without a poster, which the runs depend on.
            ASSERT_FALSE(vyr::reactive::main_poster_installed());
            // Variables inherited from the surrounding environment would change the window size or
            // launch URL, so each body sets just what it needs.
            for (const char* v : {"VYR_WINDOW", "VYR_OPEN_URL", "VYR_AUTODRIVE", "VYR_DEEPLINK"}) ::unsetenv(v);
            MockLoop fresh;
            // Valid only while `body` runs, as the loop is local to this call.
            loop = &fresh;
            body(fresh);
        });
    }
};

TEST_F(StartupRunTest, RunsPhasesAndFirstWorkInOrder) {
    in_fresh_process([](MockLoop& loop_) {
        ::setenv("VYR_WINDOW", "1599 x 899", 1);
        ::setenv("VYR_OPEN_URL", "editor://settings/theme?x=1", 1);
        ::setenv("VYR_AUTODRIVE", "", 1);
        ::setenv("VYR_LOG", "debug", 1);
        vyr::process::LogCapture capture;
        std::vector<std::string>& trace = loop_.trace;
        for (auto phase : {LifecyclePhase::WillLaunch, LifecyclePhase::DidLaunch, LifecyclePhase::DidExit})
            lifecycle_register(phase, [&](LifecyclePhase p) { trace.push_back(std::string(lifecycle_phase_name(p))); });
        documents_wake({"queued.txt"});  // waits: no poster, no handler yet

        std::optional<NodeId> mounted_under;
        AppDescriptor descriptor;
        descriptor.window_title = "";
        // The window title above is empty, so the stored titles checked at the end can only come
        // from this callback.
        descriptor.title_callback = [] { return std::string("Titled"); };
        int code = run_app(
            descriptor,
            [&] {
                RootView view;
                view.inner.build = [&](NodeId parent) {
                    mounted_under = parent;
                    trace.push_back("root view built");
                    // The handler is installed while the view is being built, after the document
                    // was queued, so delivery has to wait for it.
                    documents_install_handler(
                        [&](std::vector<std::string> batch) { trace.push_back("documents " + batch.at(0)); });
                    return parent;
                };
                return view;
            },
            "mock");

        EXPECT_EQ(code, 0);
        EXPECT_EQ(backend_name(), "mock");
        // The size comes from VYR_WINDOW, spaces included, not from the descriptor's default.
        EXPECT_EQ(loop_.mounted_size, (WindowSize{1599, 899}));
        ASSERT_TRUE(mounted_under);
        // The view is built while the window is being created, hence before DidLaunch. The queued
        // document follows, then the job delayed by 800, and DidExit comes once the loop is idle.
        EXPECT_EQ(trace, (std::vector<std::string>{"WillLaunch", "root view built", "DidLaunch", "documents queued.txt",
                                                   "delayed 800", "DidExit"}));
        // 1599 by 899 lies just below the next step on both axes, which gives classes 3 and 1.
        EXPECT_EQ(ambient_read_root(), (SizeClass{3, 1}));
        // The URL's path becomes the launch deep link, tried once after mounting.
        EXPECT_EQ(capture.count_containing("\"settings/theme?x=1\""), 1u);
        // Both counts are 1, so the message about the unmatched route is the only one that quotes
        // the path, and the link was tried once.
        EXPECT_EQ(capture.count_containing("launch deep link \"settings/theme?x=1\" did not match a route"), 1u);
        EXPECT_EQ(stored_descriptor()->window_title, "Titled");
        EXPECT_EQ(stored_descriptor()->app_name, "Titled");
    });
}

TEST_F(StartupRunTest, UnknownBackendIsAnError) {
    in_fresh_process([](MockLoop&) {
        vyr::process::LogCapture capture;
        // An unknown name is logged and reported through the exit code, not by a panic.
        EXPECT_EQ(run_app(
                      AppDescriptor{}, [] { return RootView{}; }, "nope"),
                  1);
        EXPECT_EQ(capture.count_containing("no backend named nope"), 1u);
    });
}

}  // namespace
