/*
 * Checks the log functions through LogCapture, which collects records and holds the maximum level
 * it was given until it goes out of scope. The tests read the collected messages back, either
 * whole or for one target.
 */
#include <gtest/gtest.h>

#include "vyr/process/log.hpp"
#include "vyr/process/log_capture.hpp"

namespace {

using vyr::process::Level;

TEST(LogFacadeTest, RecordsPassOnlyUpToTheMaximumLevel) {
    vyr::process::LogCapture capture(Level::Warn);
    vyr::process::log_warn("t", "warn {}", 1);
    vyr::process::log_info("t", "info {}", 2);
    vyr::process::log_error("u", "error {}", 3);
    // A maximum of Warn admits Warn and Error, so the Info record written between them is dropped.
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"warn 1", "error 3"}));
    EXPECT_EQ(capture.messages("u"), (std::vector<std::string>{"error 3"}));
    EXPECT_FALSE(vyr::process::log_enabled(Level::Info));
    // Off works as a threshold only: asking for it answers false even while Warn and Error pass.
    EXPECT_FALSE(vyr::process::log_enabled(Level::Off));
}

TEST(LogFacadeTest, CaptureRestoresThePreviousLevel) {
    Level before = vyr::process::max_level();
    {
        vyr::process::LogCapture capture(Level::Trace);
        EXPECT_EQ(vyr::process::max_level(), Level::Trace);
    }
    EXPECT_EQ(vyr::process::max_level(), before);
}

TEST(LogFacadeTest, NotBuiltIsSaidOncePerTargetAndName) {
    vyr::process::LogCapture capture;
    for (int i = 0; i < 2; ++i) {
        vyr::process::log_not_built_once("seam_a", "one entry");
        vyr::process::log_not_built_once("seam_a", "another entry");
        vyr::process::log_not_built_once("seam_b", "one entry");
    }
    // The second pass of the loop adds nothing, and "one entry" under seam_b is counted apart from
    // the same name here.
    EXPECT_EQ(capture.messages("seam_a"),
              (std::vector<std::string>{"one entry: not built yet", "another entry: not built yet"}));
    EXPECT_EQ(capture.messages("seam_b"), (std::vector<std::string>{"one entry: not built yet"}));
}

}  // namespace
