// What the backend reads back from a view's automation peer.

#include <gtest/gtest.h>

#include "vyr/winui/backend.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/xaml/fake.hpp"

namespace {

using vyr::winui::WinuiBackend;
using vyr::xaml::AccessibilityAnswer;
using vyr::xaml::fake;

// The fake's scope is declared before the backend, so it is set up first and torn down last.
// Reading goes through the core Backend interface, as the core itself would call it.
class AccessibilityInfo : public ::testing::Test {
protected:
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;
    vyr::core::NativeAccessibilityInfo read(void* view) {
        vyr::core::Backend& core = backend;
        return core.accessibility_info(vyr::winui::native_view(view));
    }
};

TEST_F(AccessibilityInfo, RolesAndHeadingLevels) {
    void* view = vyr_xaml_container_new();
    // Role 5 is the only one here that keeps a level: a missing level reads as 1, 4 stays 4 and 30
    // is capped at 9. Roles 13 and -1 are not passed on and read as 0, and role 0 drops its level
    // of 2.
    struct Case {
        std::int32_t role, level;
        std::uint8_t role_read, level_read;
    } cases[] = {{3, 0, 3, 0},  {12, 0, 12, 0}, {5, 0, 5, 1},  {5, 4, 5, 4},
                 {5, 30, 5, 9}, {13, 0, 0, 0},  {-1, 0, 0, 0}, {0, 2, 0, 0}};
    for (const Case& c : cases) {
        AccessibilityAnswer answer;
        answer.role = c.role;
        answer.heading_level = c.level;
        fake().set_accessibility(view, answer);
        auto info = read(view);
        EXPECT_TRUE(info.present);
        EXPECT_EQ(info.role, c.role_read) << c.role;
        EXPECT_EQ(info.heading_level, c.level_read) << c.role << " " << c.level;
    }
}

TEST_F(AccessibilityInfo, TextsStatesAndBoundsAreCopiedOut) {
    void* view = vyr_xaml_container_new();
    AccessibilityAnswer answer;
    answer.name = "Save";
    answer.automation_id = "editor::save";
    answer.value_text = std::string("ok \xff");
    // The native states have three values: 0 is false, 1 is true and -1 is unknown, which must
    // come out as an empty optional and not as false.
    answer.toggled = 0;
    answer.enabled = 1;
    answer.shown = -1;
    answer.has_number = 1;
    answer.number = 0.25;
    answer.has_bounds = 1;
    // Only x and width are set; y and height are expected as 0.
    answer.x = 4;
    answer.width = 30;
    fake().set_accessibility(view, answer);
    auto info = read(view);
    EXPECT_EQ(info.name, "Save");
    EXPECT_EQ(info.status, std::nullopt);
    EXPECT_EQ(info.automation_id, "editor::save");
    EXPECT_EQ(info.text, "ok \xEF\xBF\xBD") << "invalid UTF-8 is replaced";
    EXPECT_EQ(info.toggled, false);
    EXPECT_EQ(info.enabled, true);
    EXPECT_EQ(info.shown, std::nullopt);
    EXPECT_TRUE(info.has_number);
    EXPECT_EQ(info.number, 0.25);
    EXPECT_TRUE(info.has_bounds);
    EXPECT_EQ(info.bounds, (vyr::core::Rect{4, 0, 30, 0}));
}

// The full text in the ellipsis table wins over what the native label shows. Once the entry is
// erased, the same view reads as its shortened text again.
TEST_F(AccessibilityInfo, AShortenedLabelSaysItsWholeText) {
    void* label = vyr_xaml_container_new();
    AccessibilityAnswer answer;
    answer.value_text = "A long na…";
    fake().set_accessibility(label, answer);
    vyr::winui::toolkit_state().label_ellipsis.borrow()->insert({label, {"A long name", 60, 0}});
    EXPECT_EQ(read(label).text, "A long name");
    vyr::winui::toolkit_state().label_ellipsis.borrow()->erase(label);
    EXPECT_EQ(read(label).text, "A long na…");
}

// An absent view must give empty optionals and not default values, so that a caller can tell
// "unknown" from "disabled" or "hidden".
TEST_F(AccessibilityInfo, AViewTheNativeLayerDoesNotHoldReadsAsAbsent) {
    void* view = vyr_xaml_container_new();  // no answer set: the record stays unfilled
    auto info = read(view);
    EXPECT_FALSE(info.present);
    EXPECT_EQ(info.role, 0);
    EXPECT_EQ(info.name, std::nullopt);
    EXPECT_EQ(info.text, std::nullopt);
    EXPECT_EQ(info.enabled, std::nullopt);
    EXPECT_EQ(info.shown, std::nullopt);
    EXPECT_FALSE(info.has_bounds);
}

}  // namespace
