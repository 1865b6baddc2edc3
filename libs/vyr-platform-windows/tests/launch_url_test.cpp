/*
 * Checks the process-wide slot that holds the latest launch URL, and the hook that runs when a new
 * one is set. Both outlive a single test, so each test empties the slot first.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "vyr/platform/launch_url.hpp"

namespace {

using vyr::platform::launch_url_peek;
using vyr::platform::launch_url_set;
using vyr::platform::launch_url_take;

TEST(LaunchUrlTest, SlotKeepsTheLastUrlUntilTaken) {
    launch_url_take();
    EXPECT_EQ(launch_url_peek(), std::nullopt);
    launch_url_set("first");
    launch_url_set("second");
    launch_url_set("");  // ignored
    EXPECT_EQ(launch_url_peek(), "second");
    EXPECT_EQ(launch_url_peek(), "second");
    EXPECT_EQ(launch_url_take(), "second");
    EXPECT_EQ(launch_url_take(), std::nullopt);
}

TEST(LaunchUrlTest, HookIsInstalledOnceAndCalledOutsideTheLock) {
    launch_url_take();
    launch_url_set("before");  // set before the hook: stays in the slot
    // Static, so the captureless lambdas can reach them and they stay valid for as long as the
    // hook remains installed.
    static std::atomic<int> first_calls{0};
    static std::atomic<int> second_calls{0};
    static std::optional<std::string> seen;
    vyr::platform::set_url_hook_once([] {
        ++first_calls;
        seen = launch_url_peek();  // would deadlock if called under the slot's lock
    });
    vyr::platform::set_url_hook_once([] { ++second_calls; });
    EXPECT_EQ(first_calls, 0);
    EXPECT_EQ(launch_url_peek(), "before");

    // An empty URL neither runs the hook nor replaces "before" in the slot.
    launch_url_set("");
    EXPECT_EQ(first_calls, 0);

    launch_url_set("editor://open");
    EXPECT_EQ(first_calls, 1);
    EXPECT_EQ(second_calls, 0);
    EXPECT_EQ(seen, "editor://open");
    EXPECT_EQ(launch_url_take(), "editor://open");
}

}  // namespace
