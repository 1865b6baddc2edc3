/*
 * Checks the settings that shape how the interface looks: text direction, dark mode with its
 * palette, reduced motion and the application tint. Values come from environment variables or from
 * a recording backend whose log fields stand for the system's answers. For the system-backed ones
 * a test changes such a field, calls the matching refresh function and reads the value back. A
 * refresh does its work only with an installed tree that nothing else is holding, so those tests
 * install one first.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/recording_backend.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/test_poster.hpp"

namespace {

// The first subtag must match as a whole, with case ignored and either '-' or '_' ending it. So
// "AR-eg" is read as "ar", "arabic" does not pass as a longer "ar", and "-ar" fails because its
// first subtag is empty.
TEST(ThemeTest, LanguageDirection) {
    struct Case {
        const char* tag;
        bool rtl;
    } cases[] = {
        {"ar", true},   {"AR-eg", true},   {"he_IL", true}, {"fa", true}, {"ku", true},   {"iw", true},
        {"ara", false}, {"arabic", false}, {"en", false},   {"", false},  {"-ar", false}, {"fr-CA", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vyr::core::language_is_rtl(c.tag), c.rtl) << c.tag;
}

class ThemeStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        vyr::reactive::testing::TestPoster::install();
        // Theme state and environment variables outlive a single test, so both are cleared here,
        // or a locale or tint set by one test would leak into the next.
        vyr::core::theme_reset_for_tests();
        ::unsetenv("VYR_LOCALE");
        ::unsetenv("VYR_APP_TINT");
        ::unsetenv("VYR_THEME");
    }
    // Runs after tests that never installed a tree as well.
    void TearDown() override { vyr::core::tree_uninstall_for_tests(); }
    // A tree whose system answers come from the backend's log.
    void install_tree() {
        vyr::core::tree_install(
            vyr::core::tree_new(std::make_unique<vyr::core::testing::RecordingBackend>(log_), 1, 800, 600));
    }
    std::shared_ptr<vyr::core::testing::RecordingBackend::Log> log_ =
        std::make_shared<vyr::core::testing::RecordingBackend::Log>();
    // These references point into the shared log, so writing to them changes what the backend
    // answers next. They must be declared after log_, because members are initialised in
    // declaration order.
    bool& dark_ = log_->system_dark;
    bool& reduce_ = log_->reduce_motion;
};

TEST_F(ThemeStateTest, DirectionFromTheLocaleUntilSetExplicitly) {
    ::setenv("VYR_LOCALE", "ar", 1);
    EXPECT_TRUE(vyr::core::rtl_layout());
    // VYR_LOCALE still says "ar" here, so the false below shows that an explicit flag outranks the
    // variable.
    vyr::core::rtl_flag_set(false);  // the negotiated locale was French
    EXPECT_FALSE(vyr::core::rtl_layout());
}

TEST_F(ThemeStateTest, ThemeChangeReachesEffectsAndThePalette) {
    install_tree();
    std::vector<bool> seen;
    auto owner = vyr::reactive::reactive_create_root_owner();
    vyr::reactive::reactive_with_owner(owner, [&] {
        // Creating the effect runs it once, which records false and subscribes it to the signal.
        // The second entry can then come only from the refresh.
        vyr::reactive::reactive_create_effect([&] { seen.push_back(vyr::core::system_dark_mode()); }, 0);
    });
    EXPECT_EQ(vyr::core::theme_palette().dark, 0);
    dark_ = true;
    vyr::core::theme_refresh();
    // Runs the effects the refresh left pending, so that seen is complete before it is compared.
    vyr::reactive::reactive_drain_now();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    auto palette = vyr::core::theme_palette();
    EXPECT_EQ(palette.dark, 1);
    // The recording backend answers a dark slot's colour with red 0, a light one's with 1.
    EXPECT_DOUBLE_EQ(palette.colors[4].r, 0.0);
    EXPECT_DOUBLE_EQ(palette.colors[0].r, 0.0);
    EXPECT_EQ(vyr::spec::theme_current(), palette) << "the computed palette is installed";
}

TEST_F(ThemeStateTest, RefreshWithoutTreeOrWhileBusyDoesNothing) {
    vyr::core::theme_refresh();  // no tree: nothing, no stop
    install_tree();
    // The count is compared after the held access: an unchanged value shows that the ignored
    // refresh caused no pump pass, although dark_ had changed by then.
    const std::uint64_t pumps = vyr::core::pump_drain_count();
    dark_ = true;
    vyr::core::in_tree([](vyr::core::TreeOps&) {
        vyr::core::theme_refresh();
        // Without a reachable tree the palette falls back to the current one, asking nothing.
        EXPECT_EQ(vyr::core::theme_palette(), vyr::spec::theme_current());
    });
    EXPECT_EQ(vyr::core::pump_drain_count(), pumps);
}

TEST_F(ThemeStateTest, DarkModeSignalNeedsATree) {
    try {
        (void)vyr::core::system_dark_mode();
        // Reached only if the read returned normally. Unlike theme_refresh, which returns quietly
        // without a tree, reading the signal panics.
        FAIL();
    } catch (const vyr::Panic& p) {
        EXPECT_EQ(p.message(), "vyr: no tree installed on this thread");
    }
}

TEST_F(ThemeStateTest, ReducedMotionFollowsTheSystem) {
    install_tree();
    reduce_ = true;
    vyr::core::reduce_motion_refresh();
    EXPECT_TRUE(vyr::core::reduce_motion());
    reduce_ = false;
    // Refreshing a second time after the field goes back catches a setting that could be switched
    // on but never off.
    vyr::core::reduce_motion_refresh();
    EXPECT_FALSE(vyr::core::reduce_motion());
}

// The variable is read again on each call, since the result changes here without any reset. A pair
// is written light/dark, so "#ffffff/#000000" gives black as its dark half, with alpha filled in
// as 1. A word that is no hex colour gives no tint.
TEST_F(ThemeStateTest, AppTint) {
    EXPECT_FALSE(vyr::core::app_tint());
    ::setenv("VYR_APP_TINT", "#336699", 1);
    ASSERT_TRUE(vyr::core::app_tint());
    ::setenv("VYR_APP_TINT", "#ffffff/#000000", 1);
    EXPECT_EQ(vyr::core::app_tint()->dark, (vyr::geometry::Rgba{0, 0, 0, 1}));
    ::setenv("VYR_APP_TINT", "teal", 1);
    EXPECT_FALSE(vyr::core::app_tint());
}

// The test-motion flag is computed once per process: each case in its own process.
TEST(ThemeMotionDeathTest, TestFastAndReduceMotionVariables) {
    // A null entry means the variable is unset. Only the exact text "1" switches the setting on:
    // "true", "yes" and "1 " with its trailing space do not, and a VYR_TEST_FAST of "0" does not
    // cancel a VYR_REDUCE_MOTION of "1".
    struct Case {
        const char* fast;
        const char* reduce;
        bool reduced;
    } cases[] = {{"1", nullptr, true},
                 {"true", nullptr, false},
                 {"1 ", nullptr, false},
                 {"0", "1", true},
                 {nullptr, "yes", false}};
    for (const auto& c : cases) {
        // The block runs in a child process, so its environment changes never reach the parent or
        // the next case. The comparison travels back as the exit code, 0 for a match.
        EXPECT_EXIT(
            {
                if (c.fast) ::setenv("VYR_TEST_FAST", c.fast, 1);
                else ::unsetenv("VYR_TEST_FAST");
                if (c.reduce) ::setenv("VYR_REDUCE_MOTION", c.reduce, 1);
                else ::unsetenv("VYR_REDUCE_MOTION");
                std::exit(vyr::core::reduce_motion() == c.reduced ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << (c.fast ? c.fast : "-") << " " << (c.reduce ? c.reduce : "-");
    }
}

}  // namespace
