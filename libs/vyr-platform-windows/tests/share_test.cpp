/*
 * Checks that sharing answers false with or without a title, and that each refused call logs its
 * own line, so the message is repeated rather than reported once.
 */
#include <gtest/gtest.h>

#include "vyr/platform/share.hpp"
#include "vyr/process/log_capture.hpp"

namespace {

TEST(ShareTest, AnswersUnavailableAndSaysSo) {
    vyr::process::LogCapture capture;
    EXPECT_FALSE(vyr::platform::show_share_ui("https://example.org/a", "A page"));
    EXPECT_FALSE(vyr::platform::show_share_ui("https://example.org/b", ""));
    EXPECT_EQ(capture.messages("vyr_platform_windows::share"),
              (std::vector<std::string>{"sharing is not available on this system",
                                        "sharing is not available on this system"}));
}

}  // namespace
