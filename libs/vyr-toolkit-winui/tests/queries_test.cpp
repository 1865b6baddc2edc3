#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/queries.hpp"

namespace vyr::winui {
namespace {

using vyr::xaml::fake;

TEST(Queries, TextScaleFallsBackToOne) {
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double native, expected;
    } cases[] = {{1.25, 1.25}, {0, 1}, {-2, 1}, {inf, 1}, {std::nan(""), 1}};
    for (const auto& c : cases) {
        fake().answer("vyr_xaml_system_text_scale", c.native);
        EXPECT_EQ(backend.text_scale(), c.expected) << c.native;
    }
}

TEST(Queries, InputKindThemeAndScheme) {
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;
    for (auto [native, kind] : {std::pair{0, 0}, {1, 1}, {2, 2}, {7, 1}, {-1, 1}}) {
        fake().answer("vyr_xaml_primary_pointer", native);
        EXPECT_EQ(backend.primary_input_kind(), kind) << native;
    }
    fake().answer("vyr_xaml_is_dark_theme", 1);
    EXPECT_TRUE(backend.system_dark());
    fake().answer("vyr_xaml_reduce_motion", 1);
    EXPECT_TRUE(backend.reduce_motion());
    for (auto [scheme, native] : {std::pair{0, 1u}, {1, 2u}, {2, 0u}}) {
        backend.set_color_scheme(static_cast<std::uint8_t>(scheme));
        EXPECT_EQ(fake().last("vyr_xaml_set_app_theme").u(0), native) << scheme;
    }
}

TEST(Queries, MeasureTextReordersTheNativeMetrics) {
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;
    fake().set_text_metrics(VyrTextMetrics{100, 20, 15, 11, 1, 2, 98, 17});
    WinuiBackend::Font font;
    font.size = 13;
    font.weight = 6;
    auto metrics = backend.measure_text_metrics("Hello", font);
    ASSERT_TRUE(metrics.has_value());
    EXPECT_EQ(*metrics, (WinuiBackend::TextMetrics{1, 2, 98, 17, 100, 20, 15, 11}));
    auto call = fake().last("vyr_xaml_measure_text");
    EXPECT_EQ(call.f(1), 13);
    EXPECT_EQ(call.i(2), 700);
    EXPECT_EQ(call.s(4), "");
    fake().answer("vyr_xaml_measure_text", 1);
    EXPECT_FALSE(backend.measure_text_metrics("Hello", font).has_value());
}

TEST(Queries, UnknownFamilyResolvesToItsNameOnce) {
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;
    WinuiBackend::Font font;
    font.family = "No Such Family 7";
    backend.measure_text_metrics("x", font);
    EXPECT_EQ(fake().last("vyr_xaml_measure_text").s(4), "No Such Family 7");
    EXPECT_EQ(resolve_font_family("No Such Family 7"), "No Such Family 7");
}

TEST(Queries, FontFamiliesAreParsedAndReleased) {
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;
    EXPECT_TRUE(backend.font_families().empty());
    fake().set_font_families("DejaVu Sans\x1F" "Book\x1F" "3\x1F" "0\x1E" "Mono\x1F" "Bold\x1F" "6\x1F" "1");
    auto families = backend.font_families();
    EXPECT_EQ(families, (std::vector<std::string>{"DejaVu Sans", "Mono"}));
    EXPECT_TRUE(fake().faults().empty());
}

TEST(Capabilities, SupportLevels) {
    vyr::xaml::FakeScope scope;
    for (std::uint8_t cap : {2, 5, 6, 20, 28, 46, 50, 61, 90, 94}) EXPECT_EQ(winui_capability_support(cap), 1) << int(cap);
    for (std::uint8_t cap : {7, 14, 15, 17, 18, 23, 24, 26, 31, 32, 36, 37, 38, 47, 48, 55, 60, 67, 69, 73, 74, 82,
                             87, 91, 96, 97, 105, 106, 107, 108, 200, 255})
        EXPECT_EQ(winui_capability_support(cap), 2) << int(cap);
    // The search, combo, date and colour controls among them.
    for (std::uint8_t cap : {0, 1, 3, 4, 40, 42, 43, 53, 62, 63, 64, 84}) EXPECT_EQ(winui_capability_support(cap), 0) << int(cap);
    EXPECT_EQ(winui_capability_support(83), 2);
    fake().answer("vyr_xaml_modern_windows", 1);
    EXPECT_EQ(winui_capability_support(83), 0);
}

TEST(Capabilities, WhatThisBuildLacksNativelyIsUnsupported) {
    vyr::xaml::FakeScope scope;
    // List recycling, tree and hit slop.
    for (std::uint8_t cap : {16, 19, 21, 22, 25, 27, 104})
        EXPECT_EQ(winui_capability_support(cap), 2) << capability_name(cap);
    // Drag and drop, badge, toolbar, status items, progress, snapshots, image
    // decode and encode and canvas bitmaps have their entries.
    for (std::uint8_t cap : {8, 9, 10, 11, 12, 13, 54, 56, 57, 58, 85, 86, 33, 65, 66, 68})
        EXPECT_EQ(winui_capability_support(cap), 0) << capability_name(cap);
}

TEST(Capabilities, Names) {
    EXPECT_EQ(capability_name(0), "SearchField");
    EXPECT_EQ(capability_name(46), "Cover");
    EXPECT_EQ(capability_name(83), "WindowMaterial");
    EXPECT_EQ(capability_name(104), "HitSlop");
    EXPECT_EQ(capability_name(108), "NavLargeTitle");
    EXPECT_EQ(capability_name(109), "");
}

TEST(Queries, EmptyReportIsOneZeroByte) {
    WinuiBackend backend;
    EXPECT_EQ(backend.empty_report(), std::vector<std::uint8_t>{0});
}

}  // namespace
}  // namespace vyr::winui
