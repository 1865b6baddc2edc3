/*
 * Checks the number writer and reader against tables of exact texts and values, and the splitter
 * with mixed white space. The largest double is also written and read back, which ties the two
 * directions together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vyr/geometry/text.hpp"

namespace {

using vyr::geometry::float_text;
using vyr::geometry::parse_float;

TEST(FloatText, ShortestRoundTripWithoutExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // Covers the three placements of the decimal point, both zeros and the non-finite values. 0.1
    // + 0.2 needs 17 digits to read back as the same double.
    const Case cases[] = {
        {1.0, "1"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {-2.25, "-2.25"},
        {1e21, "1000000000000000000000"},
        {1e23, "100000000000000000000000"},  // not exactly 1e23, but its shortest digits are "1"
        {123.456, "123.456"},
        {-0.0, "-0"},
        {0.0, "0"},
        {1e-7, "0.0000001"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;

    // The digits "15" with exponent 300 put the point after 301 places, leaving 299 zeros to add.
    EXPECT_EQ(float_text(1.5e300), "15" + std::string(299, '0'));
    // The smallest positive double has exponent -324, so 323 zeros stand between the point and the
    // "5".
    EXPECT_EQ(float_text(5e-324), "0." + std::string(323, '0') + "5");

    const double max = std::numeric_limits<double>::max();
    const std::string big = float_text(max);
    // The largest double is about 1.8e308, which takes 309 digits before the point.
    EXPECT_EQ(big.size(), 309u);
    EXPECT_EQ(parse_float(big), max);
}

TEST(ParseFloat, AcceptsDecimalFormsAndRejectsTheRest) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        // clang-format off
        {"1", 1.0},   {"+1.5", 1.5}, {"-0.25", -0.25}, {".5", 0.5}, {"5.", 5.0}, {"1e3", 1000.0},
        {"1E-2", 0.01}, {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0}, {"INF", HUGE_VAL},
        {"-infinity", -HUGE_VAL}, {"", std::nullopt}, {"+", std::nullopt}, {"--1", std::nullopt},
        {"1e", std::nullopt}, {"0x10", std::nullopt}, {" 1", std::nullopt}, {"1,5", std::nullopt},
        // clang-format on
        {"e5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_float(c.text), c.value) << c.text;
    // NaN is not equal to itself, so it cannot be a row of the table above.
    const auto nan = parse_float("NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(WhiteSpace, SplitsOnUnicodeSpace) {
    using vyr::geometry::split_white_space;
    // The no-break space is two bytes long and must be skipped whole, or a stray byte would appear
    // in a piece.
    EXPECT_EQ(split_white_space("  1\u00a0 2\t3  "), (std::vector<std::string_view>{"1", "2", "3"}));
    EXPECT_TRUE(split_white_space(" \n ").empty());
}

}  // namespace
