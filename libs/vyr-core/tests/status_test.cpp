/*
 * Checks when a status refresh tells the backend to keep the shell window. A test sets a mode and
 * perhaps an item, triggers the refresh, and reads the keep_shell calls the recording backend
 * logged. Status state is reached through free functions, not through the tree, so the fixture
 * resets it before and after each test.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/runtime/startup.hpp"
#include "vyr/core/runtime/status.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

class Status : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        // Both resets run while a tree is installed: here after the base set-up, in TearDown
        // before the base tear-down.
        status_reset_for_tests();
    }
    void TearDown() override {
        status_reset_for_tests();
        TreeTest::TearDown();
    }
};

TEST_F(Status, TheShellWindowDecisionFollowsTheMode) {
    struct Case {
        ShellWindowMode mode;
        bool items;
        std::size_t sent;
        std::uint8_t last;
    };
    const Case cases[] = {
        {ShellWindowMode::Automatic, false, 0, 2},
        {ShellWindowMode::Automatic, true, 1, 1},
        {ShellWindowMode::Always, false, 1, 1},
        {ShellWindowMode::Never, true, 0, 2},
    };
    for (const Case& c : cases) {
        // The rows share one fixture. Without the reset and the clear, the third row would count
        // two keep_shell calls, its own and the second row's.
        status_reset_for_tests();
        log->clear();
        status_set_mode(c.mode);
        if (c.items) status_items_set({"tray"});
        status_refresh();
        EXPECT_EQ(log->count("keep_shell"), c.sent) << int(c.mode);
        EXPECT_EQ(status_last_decision(), c.last) << int(c.mode);
    }
}

TEST_F(Status, EveryRefreshSendsItsDecisionAgain) {
    status_set_mode(ShellWindowMode::Always);
    status_refresh();
    status_refresh();
    EXPECT_EQ(log->texts("keep_shell"), (std::vector<std::string>{"keep_shell(true)", "keep_shell(true)"}));
}

TEST_F(Status, TheMountsRefreshHookIsFilled) {
    status_set_mode(ShellWindowMode::Always);
    ASSERT_TRUE(startup_hooks().status_refresh);
    startup_hooks().status_refresh();
    EXPECT_EQ(log->count("keep_shell"), 1u);
}

}  // namespace
