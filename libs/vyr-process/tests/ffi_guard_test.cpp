#include <gtest/gtest.h>

#include "vyr/process/ffi_guard.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/process/panic.hpp"

namespace {

int resets = 0;
void count_reset() { ++resets; }
void other_reset() { resets += 100; }

// The hook slot is process-wide and written once, so one test walks the whole story.
TEST(FfiGuardTest, ContainsLogsResetsAndReturnsTheFallback) {
    vyr::process::LogCapture capture;

    // Before a hook is installed: logged, fallback, no reset.
    EXPECT_EQ(vyr::process::ffi_guard(7, []() -> int { vyr::panic("before hook"); }), 7);
    EXPECT_EQ(resets, 0);

    vyr::process::set_reset_hook(count_reset);
    vyr::process::set_reset_hook(other_reset);  // ignored

    EXPECT_EQ(vyr::process::ffi_guard(false, []() -> bool { throw std::string("owned text"); }), false);
    EXPECT_EQ(vyr::process::ffi_guard(-1, []() -> int { throw 42; }), -1);
    EXPECT_EQ(resets, 2);

    // A normal return passes the callback's result through, with no log and no reset.
    EXPECT_EQ(vyr::process::ffi_guard(0, [] { return 5; }), 5);
    bool ran = false;
    vyr::process::ffi_guard([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(resets, 2);

    EXPECT_EQ(capture.messages("vyr_process::ffi_guard"),
              (std::vector<std::string>{"panic contained at an FFI boundary: before hook",
                                        "panic contained at an FFI boundary: owned text",
                                        "panic contained at an FFI boundary: <non-string panic>"}));
    for (const auto& r : capture.records()) EXPECT_EQ(r.level, vyr::process::Level::Error);
}

TEST(FfiGuardTest, NotLoggedWhenLoggingIsOff) {
    vyr::process::LogCapture capture(vyr::process::Level::Off);
    vyr::process::ffi_guard([] { vyr::panic("quiet"); });
    EXPECT_TRUE(capture.records().empty());
}

}  // namespace
