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
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"warn 1", "error 3"}));
    EXPECT_EQ(capture.messages("u"), (std::vector<std::string>{"error 3"}));
    EXPECT_FALSE(vyr::process::log_enabled(Level::Info));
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

}  // namespace
