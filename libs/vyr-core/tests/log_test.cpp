/*
 * Checks how the logger picks its level, when it uses colour and the exact text it writes. Parsing
 * and formatting are tested by direct calls, the rest through init_logger and captured stderr. The
 * level is process-wide and outlives a test, so each test that depends on it sets VYR_LOG and
 * calls init_logger first. The default for an unset variable needs a process with no earlier level
 * and runs in a child.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "vyr/core/runtime/log.hpp"
#include "tests/support/process_testing.hpp"

namespace {

using vyr::process::Level;
using vyr::process::Record;

// Sets or unsets a variable; a null value unsets it.
class EnvGuard : public vyr::process::testing::EnvGuard {
public:
    // Hides the base class's set, so the base call has to be qualified; without that it would call
    // itself without end.
    void set(const char* name, const char* value) {
        if (value) vyr::process::testing::EnvGuard::set(name, value);
        else unset(name);
    }
};

TEST(LoggerTest, LevelNames) {
    // Letter case is ignored, but the whole string has to match: a blank at either end or the
    // longer "warning" gives no level.
    struct Case {
        const char* value;
        std::optional<Level> level;
    } cases[] = {
        {"DEBUG", Level::Debug}, {"Warn", Level::Warn},   {"off", Level::Off},       {"TrAcE", Level::Trace},
        {"error", Level::Error}, {"info", Level::Info},   {"warning", std::nullopt}, {" warn", std::nullopt},
        {"", std::nullopt},      {"warn ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(vyr::core::parse_log_level(c.value), c.level) << c.value;
}

TEST(LoggerTest, LineFormatPadsTheLevelToFiveColumns) {
    // The padding space and the separator make two blanks after INFO, but one after ERROR.
    EXPECT_EQ(vyr::core::format_log_line(Record{Level::Info, "vyr_core::nav", "hello"}), "INFO  vyr_core::nav: hello");
    EXPECT_EQ(vyr::core::format_log_line(Record{Level::Error, "vyr_core", "x"}), "ERROR vyr_core: x");
    EXPECT_EQ(vyr::core::format_log_line(Record{Level::Warn, "t", "m"}), "WARN  t: m");
}

TEST(LoggerTest, ColourRules) {
    struct Case {
        const char* no_color;
        const char* force;
        const char* clicolor;
        const char* term;
        bool capable;
        bool colour;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, false, false},  // redirected to a file
        {nullptr, nullptr, nullptr, "xterm", true, true},
        {"1", "1", nullptr, nullptr, true, false},  // NO_COLOR wins
        {"", "", nullptr, nullptr, false, true},    // empty NO_COLOR is unset, empty FORCE is set
        {nullptr, "0", nullptr, nullptr, false, false},
        {nullptr, "0", nullptr, "xterm", true, true},
        {nullptr, nullptr, "0", "xterm", true, false},
        {nullptr, nullptr, nullptr, "dumb", true, false},
    };
    for (const auto& c : cases) {
        // A new guard for each row, with all four variables set or unset, so no row depends on the
        // outer environment.
        EnvGuard env;
        env.set("NO_COLOR", c.no_color);
        env.set("CLICOLOR_FORCE", c.force);
        env.set("CLICOLOR", c.clicolor);
        env.set("TERM", c.term);
        EXPECT_EQ(vyr::core::log_colour_wanted(c.capable), c.colour)
            << (c.no_color ? c.no_color : "-") << " " << (c.force ? c.force : "-") << " "
            << (c.clicolor ? c.clicolor : "-") << " " << (c.term ? c.term : "-") << " " << c.capable;
    }
}

TEST(LoggerTest, WritesOneLinePerRecordAndColoursOnlyTheLevel) {
    EnvGuard env;
    env.set("NO_COLOR", nullptr);
    env.set("CLICOLOR_FORCE", "1");
    env.set("VYR_LOG", "debug");
    vyr::core::init_logger();
    testing::internal::CaptureStderr();
    vyr::process::log_warn("vyr_core", "a {}", 1);
    vyr::process::log_trace("vyr_core", "hidden");
    // Colour is decided for each record, so this takes effect without another init_logger.
    env.set("CLICOLOR_FORCE", nullptr);
    vyr::process::log_debug("vyr_core::nav", "plain");
    std::string out = testing::internal::GetCapturedStderr();
    // The padding lies inside the coloured part, which keeps columns equal to those of the plain
    // line. The trace record is missing because the level is debug.
    EXPECT_EQ(out, "\x1b[33mWARN \x1b[0m vyr_core: a 1\nDEBUG vyr_core::nav: plain\n");
}

TEST(LoggerTest, InvalidValueKeepsAnEarlierLevelAndOffSilencesErrors) {
    EnvGuard env;
    env.set("VYR_LOG", "warn");
    vyr::core::init_logger();
    env.set("VYR_LOG", "bogus");
    // An unknown name leaves Warn in place and does not fall back to Info.
    vyr::core::init_logger();
    EXPECT_EQ(vyr::process::max_level(), Level::Warn);
    env.set("VYR_LOG", "OFF");
    vyr::core::init_logger();
    testing::internal::CaptureStderr();
    vyr::process::log_error("vyr_core", "never");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LoggerDeathTest, UnsetVariableGivesInfoOnAFreshProcess) {
    // gtest runs suites named *DeathTest ahead of the others, so the child does not inherit a
    // level set by LoggerTest.
    EXPECT_EXIT(
        {
            ::unsetenv("VYR_LOG");
            ::unsetenv("CLICOLOR_FORCE");
            vyr::core::init_logger();
            vyr::process::log_info("t", "shown");
            vyr::process::log_debug("t", "hidden");
            std::exit(vyr::process::max_level() == Level::Info ? 0 : 1);
        },
        testing::ExitedWithCode(0), "INFO  t: shown");
}

}  // namespace
