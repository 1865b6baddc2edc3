#include <gtest/gtest.h>

#include <cstdlib>

#include "vyr/core/runtime_ports.hpp"
#include "vyr/core/theme.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/test_poster.hpp"

namespace {

TEST(ThemeTest, LanguageDirection) {
    struct Case {
        const char* tag;
        bool rtl;
    } cases[] = {
        {"ar", true},     {"AR-eg", true}, {"he_IL", true}, {"fa", true}, {"ku", true}, {"iw", true},
        {"ara", false},   {"arabic", false}, {"en", false}, {"", false},  {"-ar", false}, {"fr-CA", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vyr::core::language_is_rtl(c.tag), c.rtl) << c.tag;
}

class ThemeStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        vyr::reactive::testing::TestPoster::install();
        vyr::core::theme_reset_for_tests();
        vyr::core::runtime_ports() = {};
        ::unsetenv("VYR_LOCALE");
        ::unsetenv("VYR_APP_TINT");
        ::unsetenv("VYR_THEME");
    }
    // A tree whose system answers come from these fields.
    void install_tree() {
        auto& p = vyr::core::runtime_ports();
        p.tree_installed = [] { return true; };
        p.tree_free = [this] { return tree_free_; };
        p.system_dark = [this] { return dark_; };
        p.theme_color = [this](std::uint8_t slot) {
            return vyr::geometry::Rgba{dark_ ? 0.1 : 0.9, slot / 16.0, 0, 1};
        };
        p.system_reduce_motion = [this] { return reduce_; };
        p.pump_and_flush = [this] { ++pumps_; };
    }
    bool dark_ = false, reduce_ = false, tree_free_ = true;
    int pumps_ = 0;
};

TEST_F(ThemeStateTest, DirectionFromTheLocaleUntilSetExplicitly) {
    ::setenv("VYR_LOCALE", "ar", 1);
    EXPECT_TRUE(vyr::core::rtl_layout());
    vyr::core::rtl_flag_set(false);  // the negotiated locale was French
    EXPECT_FALSE(vyr::core::rtl_layout());
}

TEST_F(ThemeStateTest, ThemeChangeReachesEffectsAndThePalette) {
    install_tree();
    std::vector<bool> seen;
    auto owner = vyr::reactive::reactive_create_root_owner();
    vyr::reactive::reactive_with_owner(owner, [&] {
        vyr::reactive::reactive_create_effect([&] { seen.push_back(vyr::core::system_dark_mode()); }, 0);
    });
    EXPECT_EQ(vyr::core::theme_palette().dark, 0);
    dark_ = true;
    vyr::core::theme_refresh();
    vyr::reactive::reactive_drain_now();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    auto palette = vyr::core::theme_palette();
    EXPECT_EQ(palette.dark, 1);
    EXPECT_DOUBLE_EQ(palette.colors[4].g, 4 / 16.0);
    EXPECT_EQ(vyr::spec::theme_current(), palette) << "the computed palette is installed";
}

TEST_F(ThemeStateTest, RefreshWithoutTreeOrWhileBusyDoesNothing) {
    vyr::core::theme_refresh();  // no tree: nothing, no stop
    install_tree();
    tree_free_ = false;
    vyr::core::theme_refresh();
    EXPECT_EQ(pumps_, 0);
    // Without a reachable tree the palette falls back to the current one, asking nothing.
    EXPECT_EQ(vyr::core::theme_palette(), vyr::spec::theme_current());
    EXPECT_EQ(pumps_, 0);
}

TEST_F(ThemeStateTest, DarkModeSignalNeedsATree) {
    try {
        (void)vyr::core::system_dark_mode();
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
    vyr::core::reduce_motion_refresh();
    EXPECT_FALSE(vyr::core::reduce_motion());
}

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
    struct Case {
        const char* fast;
        const char* reduce;
        bool reduced;
    } cases[] = {{"1", nullptr, true}, {"true", nullptr, false}, {"1 ", nullptr, false}, {"0", "1", true}, {nullptr, "yes", false}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                if (c.fast) ::setenv("VYR_TEST_FAST", c.fast, 1); else ::unsetenv("VYR_TEST_FAST");
                if (c.reduce) ::setenv("VYR_REDUCE_MOTION", c.reduce, 1); else ::unsetenv("VYR_REDUCE_MOTION");
                std::exit(vyr::core::reduce_motion() == c.reduced ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << (c.fast ? c.fast : "-") << " " << (c.reduce ? c.reduce : "-");
    }
}

}  // namespace
