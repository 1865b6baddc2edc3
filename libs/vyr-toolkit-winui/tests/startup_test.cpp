#include <gtest/gtest.h>

#include "support.hpp"
#include "vyr/core/runtime/startup.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/tree/tree_services.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/reactive/owner.hpp"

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

// A second start's open request comes to the active window, else to the mounted
// (main) one: its native window is raised, the runtime marks it active and the
// windows signal moves.
TEST(Startup, AForwardedOpenBringsTheRightWindowForward) {
    struct Case {
        const char* name;
        bool second_closing;  // the second window, active since it opened, is being closed
        bool second_raised;
    };
    const Case cases[] = {{"the active second window", false, true},
                          {"a closing window is passed over for the main one", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Window records outlive a run on this thread: each case starts without any.
        vyr::core::windows_reset_for_tests();
        vyr::xaml::FakeScope scope;
        test::EnvScope autodrive("VYR_AUTODRIVE", std::nullopt);
        bool ran = false;
        fake().on_run([&] {
            using namespace vyr::core;
            const WindowId main = *mounted_window_id();
            WindowSpec spec;
            spec.title = "Second";
            auto opened = with_tree([&](TreeOps& t) { return t.tree_open_window(spec); });
            ASSERT_TRUE(opened.has_value());
            const WindowId second = window_id_of(*opened);
            window_record_register(second, "second", false,
                                   vyr::reactive::reactive_create_child_owner_of(vyr::reactive::reactive_root_owner()));
            void* main_native = fake().last("vyr_xaml_window_new").result_handle();
            void* second_native = fake().last("vyr_xaml_window_new2").result_handle();
            ASSERT_EQ(focused_window_id(), second);
            ASSERT_FALSE(window_record(main)->active);
            if (c.second_closing) vyr::core::window_close(second);
            const std::uint64_t revision = windows_revision().get_untracked();
            fake().clear_calls();

            using namespace std::string_literals;
            fake().fire_forward("--vyr-open-url\0editor://from-a-second-start"s);
            for (int turn = 0; turn < 3; ++turn) {
                fake().run_posts();
                pump_pending_ops();
            }

            std::vector<vyr::xaml::Call> raised = fake().calls("vyr_xaml_window_raise");
            ASSERT_EQ(raised.size(), 1u);
            EXPECT_EQ(raised[0].h(0), c.second_raised ? second_native : main_native);
            EXPECT_EQ(window_record(main)->active, !c.second_raised);
            if (!c.second_closing) {
                EXPECT_TRUE(window_record(second)->active);
            }
            EXPECT_EQ(focused_window_id(), c.second_raised ? second : main);
            EXPECT_GT(windows_revision().get_untracked(), revision);
            ran = true;
        });
        EXPECT_EQ(vyr::core::run_app(vyr::core::AppDescriptor{}, {}, "winui"), 0);
        EXPECT_TRUE(ran);
    }
}

}  // namespace
}  // namespace vyr::winui
