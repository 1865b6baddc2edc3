#include <gtest/gtest.h>

#include "support.hpp"
#include "vyr/core/startup.hpp"
#include "vyr/core/tree_driver.hpp"

namespace vyr::winui {
namespace {

using vyr::xaml::fake;

// The framework's start-up reaches this backend by name and mounts the window
// content through it; the main window's reports then reach the tree's queue.
TEST(Startup, RunAppMountsThroughTheBackendAndReportsReachTheTree) {
    vyr::xaml::FakeScope scope;
    test::EnvScope autodrive("VYR_AUTODRIVE", std::nullopt);
    bool tree_during_loop = false;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> seen;
    fake().on_run([&] {
        tree_during_loop = vyr::core::tree_installed();
        vyr::core::tree_set_observer(
            [&](std::uint64_t target, const vyr::core::NativeEvent& e) { seen.emplace_back(target, e.tag()); });
        fake().fire_request_close();
        fake().fire_menu(12);
        vyr::core::tree_set_observer(std::nullopt);
    });
    vyr::core::AppDescriptor descriptor;
    descriptor.window_title = "Notes";
    int code = vyr::core::run_app(descriptor, {}, "winui");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fake().last("vyr_xaml_window_new").s(0), "Notes");
    EXPECT_TRUE(tree_during_loop);
    std::vector<std::pair<std::uint64_t, std::uint8_t>> expected = {{kMainWindowKey, 51}, {kMainWindowKey, 44}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace vyr::winui
