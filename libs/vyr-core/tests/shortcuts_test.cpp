/*
 * Checks how shortcut URLs become menu commands: each URL has one stable command id, and invoking
 * it queues the URL for the registered handler. Commands live in process-wide menu and shortcut
 * state, so the fixture resets both before and after each test.
 */
#include <gtest/gtest.h>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/shortcuts.hpp"
#include "vyr/core/runtime/urls.hpp"
#include "vyr/reactive/test_poster.hpp"

using namespace vyr::core;

namespace {

class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        vyr::reactive::testing::TestPoster::install();
        menu_reset_for_tests();
        shortcuts_reset_for_tests();
    }
    void TearDown() override {
        shortcuts_reset_for_tests();
        menu_reset_for_tests();
    }
};

TEST_F(Shortcuts, OneCommandPerUrlThatPostsIt) {
    std::uint64_t a = shortcut_command_for("editor://new");
    EXPECT_EQ(shortcut_command_for("editor://new"), a);
    EXPECT_NE(shortcut_command_for("editor://other"), a);
    std::vector<std::string> taken;
    urls_register_handler([&](std::string_view url) {
        taken.emplace_back(url);
        return true;
    });
    menu_invoke_action(a);
    // Invoking the command only posts the URL; the handler receives it when the queue is drained.
    drain_urls();
    EXPECT_EQ(taken, (std::vector<std::string>{"editor://new"}));
}

TEST_F(Shortcuts, MenuEntriesListRunTimeShortcutsFirst) {
    // Entries are listed in the order they were added, so b comes before a.
    shortcut_add({"editor://b", "Second"});
    shortcut_add({"editor://a", "First"});
    std::vector<MenuItem> items = shortcuts_for_menu();
    ASSERT_EQ(items.size(), 2u);  // the system declares no static shortcuts
    const auto& first = std::get<MenuAction>(items[0].value);
    EXPECT_EQ(first.label, "Second");
    EXPECT_EQ(first.action, shortcut_command_for("editor://b"));
    EXPECT_FALSE(first.shortcut);
    EXPECT_TRUE(shortcuts_slice().empty());
}

}  // namespace
