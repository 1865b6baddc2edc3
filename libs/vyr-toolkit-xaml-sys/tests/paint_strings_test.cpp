// The readers of paint-command texts: lenient, keeping what precedes a fault.

#include <gtest/gtest.h>

#include <cmath>

#include "paint/paint_strings.hpp"

using namespace vyr::xaml::paint;

// These tests hand short texts to the number, dash, stop, point and path readers and compare the
// returned values, with no window and no state shared between tests. read_number also reports how
// many characters it took, while the other readers return a list or a model. A fault ends the
// reading but keeps what came before it, so many cases check where the reading stops rather than
// whether it fails.
TEST(PaintStrings, Numbers) {
    struct Case {
        const char* text;
        std::optional<float> value;
        std::size_t used;
    };
    // The count tells where reading ended: "1e" takes only the 1, since no digit follows the e,
    // and "0x10" takes only the 0. A leading plus gives no value. Too large an exponent gives
    // infinity and too small a one gives zero, both with the whole text taken. The comparison
    // treats -0 and 0 as equal, so the sign of that zero is not checked.
    const Case cases[] = {
        {"12.5x", 12.5f, 4},     {"-.5", -0.5f, 3},      {"1e1,5", 10.f, 3},   {"1e", 1.f, 1},
        {"+1", std::nullopt, 0}, {"0x10", 0.f, 1},       {"INF", INFINITY, 3}, {"-Infinity", -INFINITY, 9},
        {".", std::nullopt, 0},  {"1e999", INFINITY, 5}, {"-1e-999", -0.f, 7}, {"3e38", 3e38f, 4},
        {"1e39", INFINITY, 4},
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that the count is written even when no number is found, where 0
        // is expected.
        std::size_t used = 99;
        EXPECT_EQ(read_number(c.text, used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    std::size_t used = 0;
    // NaN is unequal to itself, so it can't sit in the table above.
    EXPECT_TRUE(std::isnan(*read_number("nAn", used)));
}

TEST(PaintStrings, DashesAndStops) {
    EXPECT_EQ(parse_dashes("4 2 1"), (std::vector<float>{4, 2, 1}));
    // A comma does not separate dashes: the reading keeps 4 and ends there.
    EXPECT_EQ(parse_dashes("4,2"), (std::vector<float>{4}));
    EXPECT_TRUE(parse_dashes("").empty());

    const std::vector<GradientStop> two{{0, 0xff0000ff}, {1, 0xffff0000}};
    EXPECT_EQ(parse_stops("0,ff0000ff 1,ffff0000"), two);
    EXPECT_EQ(parse_stops("0:ff0000ff 1;FFFF0000"), two);
    EXPECT_TRUE(parse_stops("0,#ff0000ff").empty());
    EXPECT_TRUE(parse_stops("0,1ff0000ff").empty());  // nine significant digits
    // A leading zero is not counted as significant, so these nine digits still fit the eight of a
    // colour.
    EXPECT_EQ(parse_stops("0,0ff0000ff"), (std::vector<GradientStop>{{0, 0xff0000ff}}));
    EXPECT_EQ(parse_stops("0.5,ff 1"), (std::vector<GradientStop>{{0.5f, 0xff}}));  // stops at the lone offset
}

TEST(PaintStrings, Points) {
    PathModel triangle = parse_points_path("0,0 10,0 10,10");
    // The first point becomes the start of the figure, so three points give two segments and
    // segments[1] ends at the third point.
    ASSERT_EQ(triangle.figures.size(), 1u);
    EXPECT_TRUE(triangle.figures[0].closed);
    EXPECT_EQ(triangle.figures[0].segments.size(), 2u);
    EXPECT_EQ(triangle.figures[0].segments[1].points[0], (Point{10, 10}));

    // The 10 has no partner and is dropped, which leaves a start and no segment.
    PathModel lone = parse_points_path("0 0 10");
    EXPECT_TRUE(lone.figures[0].segments.empty());
    EXPECT_EQ(parse_points_path("1e1,5").figures[0].start, (Point{10, 5}));
    // Even empty text gives one figure.
    EXPECT_EQ(parse_points_path("").figures.size(), 1u);
}

TEST(PaintStrings, Paths) {
    PathModel triangle = parse_path_commands("M 0 0 L 10 0 L 0 10 Z", 0);
    ASSERT_EQ(triangle.figures.size(), 1u);
    EXPECT_TRUE(triangle.figures[0].closed);
    EXPECT_EQ(triangle.figures[0].segments.size(), 2u);
    EXPECT_FALSE(triangle.even_odd);
    // Only 1 among the tried values 0, 1 and 2 selects the even-odd rule.
    EXPECT_TRUE(parse_path_commands("M 0 0", 1).even_odd);
    EXPECT_FALSE(parse_path_commands("M 0 0", 2).even_odd);

    // Missing numbers read 0; a figure stays current after Z.
    PathModel short_line = parse_path_commands("M 0 0 L 10", 0);
    EXPECT_EQ(short_line.figures[0].segments[0].points[0], (Point{10, 0}));
    PathModel after_close = parse_path_commands("M 0 0 Z L 5 5", 0);
    EXPECT_TRUE(after_close.figures[0].closed);
    EXPECT_EQ(after_close.figures[0].segments.size(), 1u);

    // Lower-case m opens no figure, so the L after it has nothing to extend. "M0" in the next
    // check is a single token and fails the same way.
    EXPECT_TRUE(parse_path_commands("m 0 0 L 5 5", 0).figures.empty());
    EXPECT_TRUE(parse_path_commands("M0 0 L 10 10", 0).figures.empty());
    PathModel quad = parse_path_commands("M 0 0 Q 5 10 10 0", 0);
    EXPECT_EQ(quad.figures[0].segments[0].kind, Segment::Kind::Quad);
    // points[0] of a quad holds the control point and points[1] the end.
    EXPECT_EQ(quad.figures[0].segments[0].points[1], (Point{10, 0}));
    // Only a space separates: a tab stays inside its token.
    EXPECT_TRUE(parse_path_commands("M\t0 0", 0).figures.empty());
}
