/*
 * Checks the converters of value_text.hpp between spec values and plain text or numbers: file
 * filters, integer lists, dialog answers and animation curve samples. Each test passes literals
 * and compares the results; no state is shared.
 */
#include <gtest/gtest.h>

#include <limits>

#include "vyr/spec/value_text.hpp"

namespace {

using namespace vyr::spec;

TEST(FilterText, NamePipeAndPatterns) {
    EXPECT_EQ(file_filter_text({"Images", {"*.png", "*.jpg"}}), "Images|*.png,*.jpg");
    EXPECT_EQ(file_filter_text({"Text", {"*.txt"}}), "Text|*.txt");
    // The bar is written even when there are no patterns, so the name can still be split off.
    EXPECT_EQ(file_filter_text({"All", {}}), "All|");
    const std::vector<FileFilter> filters{{"A", {"*.a"}}, {"B", {"*.b", "*.bb"}}};
    EXPECT_EQ(file_filter_texts(filters), (std::vector<std::string>{"A|*.a", "B|*.b,*.bb"}));
}

TEST(IntegerListText, SignedDecimal) {
    // The minimum is included because its magnitude does not fit in an int32, so negating it
    // before printing would overflow.
    const std::vector<std::int32_t> values{0, 7, -5, std::numeric_limits<std::int32_t>::max(),
                                           std::numeric_limits<std::int32_t>::min()};
    EXPECT_EQ(integer_list_text(values), (std::vector<std::string>{"0", "7", "-5", "2147483647", "-2147483648"}));
    EXPECT_TRUE(integer_list_text({}).empty());
}

TEST(DialogAnswer, DecodingByKind) {
    using P = std::vector<std::string>;
    struct Case {
        std::int32_t kind;
        std::uint64_t number;
        std::string text;
        DialogResponse want;
    };
    // Kind 1 reads the number and ignores the text, kinds 2 and 3 do the opposite, and any other
    // kind is Cancelled. Kind 3 splits at the byte 0x1f, so three separators give four pieces. In
    // these literals the character after \x1f must not be a hex digit, or it would become part of
    // the escape.
    const Case cases[] = {
        {1, 3, "ignored", {DialogResponse::Button{3}}},
        {1,
         std::numeric_limits<std::uint64_t>::max(),
         "",
         {DialogResponse::Button{std::numeric_limits<std::uint64_t>::max()}}},
        {2, 0, "typed text", {DialogResponse::Text{"typed text"}}},
        {2, 0, "", {DialogResponse::Text{""}}},
        {3, 0, "/one/path", {DialogResponse::Paths{P{"/one/path"}}}},
        {3, 0, "/a\x1f/b c\x1f/d", {DialogResponse::Paths{P{"/a", "/b c", "/d"}}}},
        {3, 0, "/a\x1f\x1f/b\x1f", {DialogResponse::Paths{P{"/a", "", "/b", ""}}}},  // empty pieces kept
        {0, 1, "x", {DialogResponse::Cancelled{}}},
        {4, 1, "/a", {DialogResponse::Cancelled{}}},
        {-1, 1, "", {DialogResponse::Cancelled{}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spec_value_from_parts(c.kind, c.number, c.text), c.want) << c.kind << " " << c.text;
    }
}

TEST(CurveSamples, InclusiveRanges) {
    const AnimationCurve linear{0, 0, 1, 1000};
    // Sample i lies at i / 4 and both ends of the range are included, so 0 to 4 gives five
    // samples.
    const auto all = curve_samples(linear, 4, 0, 4);
    EXPECT_EQ(all, (std::vector<AnimationSample>{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}}));
    EXPECT_EQ(curve_samples(linear, 4, 2, 3), (std::vector<AnimationSample>{{0.5, 0.5}, {0.75, 0.75}}));
    EXPECT_EQ(curve_samples(linear, 4, 3, 3).size(), 1u);
    // Past the end the value stays 1.
    EXPECT_EQ(curve_samples(linear, 4, 5, 6), (std::vector<AnimationSample>{{1.25, 1}, {1.5, 1}}));
    EXPECT_TRUE(curve_samples(linear, 0, 0, 0).empty());  // no count: no samples
    // A range whose start lies after its end gives no samples.
    EXPECT_TRUE(curve_samples(linear, 4, 3, 2).empty());
}

}  // namespace
