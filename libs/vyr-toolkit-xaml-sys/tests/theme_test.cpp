// Light and dark: the environment override, the application theme, window
// themes and theme colours.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "native_handle.hpp"
#include "shell_support.hpp"
#include "tests/support/fresh_process.hpp"
#include "tests/support/process_testing.hpp"

using namespace shell_test;
using vyr::xaml::HostWindow;

namespace {

// Compares the root's background with the one dark colour, 0x202020. False therefore means any
// other colour, not necessarily the light one.
bool shows_dark(const HostWindow* window) {
    return window->root->palette().color(QPalette::Window) == QColor(0x20, 0x20, 0x20);
}

// The environment's override and the application theme come back after each test.
class Theme : public testing::Test {
protected:
    // Removes a value inherited from the surrounding environment, so each test starts without an
    // override.
    void SetUp() override { env.emplace().unset("VYR_THEME"); }
    // The order matters: the variable is restored first and the override read again afterwards,
    // otherwise the value set by this test would stay in force for the next one.
    void TearDown() override {
        vyr_xaml_set_app_theme(0);
        env.reset();
        vyr::xaml::read_theme_override();
    }
    // Null and the empty string are different cases: null removes the variable, "" sets it to
    // nothing.
    void set_theme_variable(const char* value) {
        if (value != nullptr) env->set("VYR_THEME", value);
        else env->unset("VYR_THEME");
    }
    // Optional, so that the guard can be created in SetUp and ended in TearDown before the
    // override is read again.
    std::optional<vyr::process::testing::EnvGuard> env;
};

}  // namespace

TEST_F(Theme, OnlyExactlyDarkOrLightOverrides) {
    struct Case {
        const char* value;  // null: unset
        int32_t expected;
    };
    // 2 stands for dark, 1 for light and 0 for no override. Case and trailing spaces count, and
    // the repeated words begin with a valid value but are longer, so a comparison of the beginning
    // alone would wrongly accept them.
    const Case cases[] = {
        // clang-format off
        {"dark", 2},          {"light", 1},        {"Dark", 0},  {"dark ", 0}, {"", 0},
        {"darkdarkdarkdark", 0}, {"lightlightlightlight", 0}, {nullptr, 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        set_theme_variable(c.value);
        vyr::xaml::read_theme_override();
        EXPECT_EQ(vyr::xaml::theme_override(), c.expected) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(Theme, TheOverrideWinsOverTheApplicationTheme) {
    set_theme_variable("dark");
    // The override is not read explicitly here: the test relies on the start to pick the variable
    // up.
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(vyr_xaml_is_dark_theme(), 1);
    EXPECT_TRUE(shows_dark(window));
    // Asks for light, which would win if there were no override.
    vyr_xaml_set_app_theme(1);
    EXPECT_EQ(vyr_xaml_is_dark_theme(), 1);
    EXPECT_TRUE(shows_dark(window));
}

TEST_F(Theme, ApplicationThemeAppliesToEveryWindowThatFollowsIt) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    auto* second = static_cast<HostWindow*>(vyr_xaml_window_new2("Second", 200, 100, 3, 0, nullptr));
    ASSERT_NE(second, nullptr);
    // Going back to dark at the end shows that a switch works in both directions and more than
    // once.
    const std::pair<uint32_t, bool> steps[] = {{2, true}, {1, false}, {2, true}};
    for (const auto& [theme, dark] : steps) {
        vyr_xaml_set_app_theme(theme);
        EXPECT_EQ(vyr_xaml_is_dark_theme(), dark ? 1 : 0);
        EXPECT_EQ(shows_dark(window), dark);
        EXPECT_EQ(shows_dark(second), dark);
        EXPECT_EQ(window->palette().color(QPalette::WindowText), dark ? QColor(Qt::white) : QColor(Qt::black));
        // Menus and dialogs, windows of their own, follow too.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, dark);
    }
}

TEST_F(Theme, AWindowWithItsOwnThemeKeepsIt) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    auto* second = static_cast<HostWindow*>(vyr_xaml_window_new2("Second", 200, 100, 3, 0, nullptr));
    ASSERT_NE(second, nullptr);
    void* main_element = vyr_xaml_window_root(window);
    void* second_element = vyr_xaml_window_handle(second);

    // The numbers differ from those of the application theme: for a window 0 is light and 1 is
    // dark, while the application uses 1 for light and 2 for dark.
    vyr_xaml_window_set_theme(second, 0);
    vyr_xaml_set_app_theme(2);
    EXPECT_TRUE(shows_dark(window));
    EXPECT_FALSE(shows_dark(second));
    EXPECT_EQ(vyr_xaml_element_is_dark(main_element), 1);
    EXPECT_EQ(vyr_xaml_element_is_dark(second_element), 0);

    // The same check with the sides swapped, so a window that merely stayed light would not pass.
    vyr_xaml_window_set_theme(second, 1);
    vyr_xaml_set_app_theme(1);
    EXPECT_EQ(vyr_xaml_element_is_dark(second_element), 1);
    EXPECT_EQ(vyr_xaml_element_is_dark(main_element), 0);
    // Back to following the application.
    vyr_xaml_window_set_theme(second, 9);
    // 9 is neither of the window's own themes, so the window takes the application's, which has
    // been light since the last change.
    EXPECT_EQ(vyr_xaml_element_is_dark(second_element), 0);
    // No element: the effective theme answers.
    vyr_xaml_set_app_theme(2);
    EXPECT_EQ(vyr_xaml_element_is_dark(nullptr), 1);
}

// The tint is taken only before the process's first main window: a fresh one.
TEST_F(Theme, ResourcesAnswerPerThemeAndLeaveTheOutputAloneWhenMissing) {
    vyr::process::testing::in_fresh_process([] {
        const uint32_t tint[7] = {0x336699, 1, 2, 3, 4, 5, 6};
        vyr_xaml_set_tint_colors(tint);
        ASSERT_NE(start_main(), nullptr);
        uint32_t out = 0;
        ASSERT_EQ(vyr_xaml_theme_resource("SystemAccentColor", 0, &out), 1);
        // The first tint entry, 0x336699, comes back with full opacity added in the top byte:
        // 0xFF336699.
        EXPECT_EQ(out, 0xFF336699u);
        ASSERT_EQ(vyr_xaml_theme_resource("TextFillColorPrimaryBrush", 1, &out), 1);
        EXPECT_EQ(out, 0xFFFFFFFFu);
        ASSERT_EQ(vyr_xaml_theme_resource("TextFillColorPrimaryBrush", 0, &out), 1);
        // Only the colour bits are compared: the light theme's text is black, and its opacity is
        // left open.
        EXPECT_EQ(out & 0xFFFFFFu, 0u);
        uint32_t light = 0, dark = 0;
        ASSERT_EQ(vyr_xaml_theme_resource("SolidBackgroundFillColorBaseBrush", 0, &light), 1);
        ASSERT_EQ(vyr_xaml_theme_resource("SolidBackgroundFillColorBaseBrush", 1, &dark), 1);
        EXPECT_NE(light, dark);

        // A recognisable value, to show that a failed lookup does not write to the output, not
        // even a zero.
        out = 0xDEADBEEF;
        EXPECT_EQ(vyr_xaml_theme_resource("NoSuchBrush", 0, &out), 0);
        EXPECT_EQ(out, 0xDEADBEEFu);
        EXPECT_EQ(vyr_xaml_theme_resource(nullptr, 0, &out), 0);
        // Even a known name answers 0 when there is nowhere to put the colour.
        EXPECT_EQ(vyr_xaml_theme_resource("SystemAccentColor", 0, nullptr), 0);
    });
}

TEST_F(Theme, TintAfterStartChangesNothing) {
    // The start comes first on purpose: from here on a tint is ignored.
    ASSERT_NE(start_main(), nullptr);
    uint32_t before = 0;
    ASSERT_EQ(vyr_xaml_theme_resource("SystemAccentColor", 0, &before), 1);
    const uint32_t tint[7] = {0x112233, 0, 0, 0, 0, 0, 0};
    vyr_xaml_set_tint_colors(tint);
    uint32_t after = 0;
    ASSERT_EQ(vyr_xaml_theme_resource("SystemAccentColor", 0, &after), 1);
    // Comparing with the earlier value keeps the test independent of which accent colour the
    // process happens to have.
    EXPECT_EQ(after, before);
}
