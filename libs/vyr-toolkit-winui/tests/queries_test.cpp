/*
 * Checks the values WinuiBackend and the capability functions give back, with a fake in place of
 * the native layer. A typical test opens a FakeScope, scripts an answer under a native function's
 * name, then compares the result or reads the arguments the fake recorded. The capability tests
 * hold their own copy of the support table and its exceptions, so a level changed in the library
 * has to be changed here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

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
    // Only a finite scale above zero is passed on. Zero, negative, infinite and NaN answers all
    // become 1, so layout never multiplies by them.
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
    // Kinds 0, 1 and 2 pass through unchanged; a value outside that range, such as 7 or -1, falls
    // back to 1.
    for (auto [native, kind] : {std::pair{0, 0}, {1, 1}, {2, 2}, {7, 1}, {-1, 1}}) {
        fake().answer("vyr_xaml_primary_pointer", native);
        EXPECT_EQ(backend.primary_input_kind(), kind) << native;
    }
    fake().answer("vyr_xaml_is_dark_theme", 1);
    EXPECT_TRUE(backend.system_dark());
    fake().answer("vyr_xaml_reduce_motion", 1);
    EXPECT_TRUE(backend.reduce_motion());
    // The two sides number the schemes differently: 0 becomes 1, 1 becomes 2, and 2 wraps round to
    // 0.
    for (auto [scheme, native] : {std::pair{0, 1u}, {1, 2u}, {2, 0u}}) {
        backend.set_color_scheme(static_cast<std::uint8_t>(scheme));
        EXPECT_EQ(fake().last("vyr_xaml_set_app_theme").u(0), native) << scheme;
    }
}

TEST(Queries, MeasureTextReordersTheNativeMetrics) {
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;
    // All eight numbers differ, so a swapped pair would show. The native struct's last four
    // values, 1, 2, 98 and 17, come first in the backend's struct, followed by 100, 20, 15 and 11.
    fake().set_text_metrics(VyrTextMetrics{100, 20, 15, 11, 1, 2, 98, 17});
    WinuiBackend::Font font;
    font.size = 13;
    font.weight = 6;
    auto metrics = backend.measure_text_metrics("Hello", font);
    ASSERT_TRUE(metrics.has_value());
    EXPECT_EQ(*metrics, (WinuiBackend::TextMetrics{1, 2, 98, 17, 100, 20, 15, 11}));
    auto call = fake().last("vyr_xaml_measure_text");
    EXPECT_EQ(call.f(1), 13);
    // The weight is converted on the way: 6 arrives as 700. An empty family goes through as an
    // empty string.
    EXPECT_EQ(call.i(2), 700);
    EXPECT_EQ(call.s(4), "");
    // A nonzero answer from the native call means failure, and the caller gets no metrics at all.
    fake().answer("vyr_xaml_measure_text", 1);
    EXPECT_FALSE(backend.measure_text_metrics("Hello", font).has_value());
}

TEST(Queries, UnknownFamilyResolvesToItsNameOnce) {
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;
    WinuiBackend::Font font;
    font.family = "No Such Family 7";
    // Called only for the arguments it leaves in the fake. A family that cannot be resolved must
    // reach the native side under the name it was given.
    backend.measure_text_metrics("x", font);
    EXPECT_EQ(fake().last("vyr_xaml_measure_text").s(4), "No Such Family 7");
    EXPECT_EQ(resolve_font_family("No Such Family 7"), "No Such Family 7");
}

// The separators are split into their own string literals because a hex escape takes in every hex
// digit after it: "\x1FB" would be read as one character.
TEST(Queries, FontFamiliesAreParsedAndReleased) {
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;
    EXPECT_TRUE(backend.font_families().empty());
    // clang-format off
    fake().set_font_families("DejaVu Sans\x1F" "Book\x1F" "3\x1F" "0\x1E" "Mono\x1F" "Bold\x1F" "6\x1F" "1");
    // clang-format on
    auto families = backend.font_families();
    // \x1E divides the records and \x1F the fields within one. Only the first field of each record
    // is kept, so two records of four fields give two names.
    EXPECT_EQ(families, (std::vector<std::string>{"DejaVu Sans", "Mono"}));
    EXPECT_TRUE(fake().faults().empty());
}

// The framework's table, code by code.
std::uint8_t table_level(int cap, bool modern_windows) {
    static const std::set<int> level_one{2, 5, 6, 20, 28, 46, 50, 61, 90, 94};
    static const std::set<int> unsupported{7,  14, 15, 17, 18, 23, 24, 26, 31, 32, 36, 37, 38,
                                           47, 48, 55, 60, 67, 69, 73, 74, 82, 87, 91, 96, 97};
    // Codes from 105 up give 2 before the sets matter: 104 gives 0, 105 gives 2. Code 83 is the
    // only one that depends on the Windows answer.
    if (cap >= 105 || unsupported.contains(cap)) return 2;
    if (cap == 83) return modern_windows ? 0 : 2;
    return level_one.contains(cap) ? 1 : 0;
}

// What Linux has none of, or what is not shown yet.
const std::set<int> kExceptions{22, 52, 72, 81, 83};

TEST(Capabilities, TheFrameworksTableForEveryCode) {
    vyr::xaml::FakeScope scope;
    for (bool modern : {false, true}) {
        fake().answer("vyr_xaml_modern_windows", modern ? 1 : 0);
        // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the
        // loop.
        for (int cap = 0; cap <= 255; ++cap)
            EXPECT_EQ(framework_capability_level(static_cast<std::uint8_t>(cap)), table_level(cap, modern))
                << cap << " modern " << modern;
    }
}

TEST(Capabilities, ThisPlatformAnswersTheTableSaveItsListedExceptions) {
    vyr::xaml::FakeScope scope;
    std::set<int> listed;
    for (const CapabilityException& e : capability_exceptions()) {
        listed.insert(e.cap);
        EXPECT_EQ(e.level, 2) << capability_name(e.cap);
    }
    // Compares whole sets, so both a missing and an extra exception fail.
    EXPECT_EQ(listed, kExceptions);
    for (bool modern : {false, true}) {
        fake().answer("vyr_xaml_modern_windows", modern ? 1 : 0);
        for (int cap = 0; cap <= 255; ++cap) {
            // The exception wins over the table: 83 stays at 2 even when the modern answer lowers
            // the table's level to 0.
            std::uint8_t expected = kExceptions.contains(cap) ? 2 : table_level(cap, modern);
            EXPECT_EQ(winui_capability_support(static_cast<std::uint8_t>(cap)), expected)
                << capability_name(static_cast<std::uint8_t>(cap)) << " (" << cap << ")";
        }
    }
}

TEST(Capabilities, Names) {
    EXPECT_EQ(capability_name(0), "SearchField");
    EXPECT_EQ(capability_name(46), "Cover");
    EXPECT_EQ(capability_name(83), "WindowMaterial");
    EXPECT_EQ(capability_name(104), "HitSlop");
    EXPECT_EQ(capability_name(108), "NavLargeTitle");
    // Names end at 108. Having one does not imply support, as the table gives 2 from 105 on.
    EXPECT_EQ(capability_name(109), "");
}

TEST(Queries, EmptyReportIsOneZeroByte) {
    // The braces make a vector with one element of value zero, not an empty vector.
    WinuiBackend backend;
    EXPECT_EQ(backend.empty_report(), std::vector<std::uint8_t>{0});
}

}  // namespace
}  // namespace vyr::winui
