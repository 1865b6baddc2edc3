#include <gtest/gtest.h>

#include <string>

#include "vyr/reactive/reactive.hpp"

namespace vr = vyr::reactive;

TEST(Signal, ReadsAndWrites) {
    auto s = vr::signal_new_core_a(std::string("a"));
    EXPECT_EQ(s.get(), "a");
    s.set("b");
    EXPECT_EQ(s.with([](const std::string& v) { return v.size(); }), 1u);
    EXPECT_EQ(*s.try_get(), "b");
    int runs = 0;
    vr::reactive_create_effect([&] { (void)s.get(); ++runs; });
    s.set("c");
    vr::reactive_drain();
    EXPECT_EQ(runs, 2);
    auto o = vr::reactive_create_child_owner();
    vr::on_cleanup_webview_a(o, [] {});
    vr::owner_keep_alive_app(o, std::make_shared<int>(1));
    vr::reactive_with_owner(o, [] { return 1; });
    vr::reactive_batch_core_a([&] { s.set("d"); });
    EXPECT_EQ(vr::reactive_batch_core_a([&] { return 3; }), 3);
    vr::untrack_core([&] { return s.get(); });
    auto job = vr::spawn_blocking([] { return 5; });
    (void)job;
}
