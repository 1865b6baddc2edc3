// The paint-command replay, checked by its pixels: shapes, strokes, gradients
// (conic included), text, images, clips, shadows, blend modes; offscreen
// rendering and export read back through the driver's own PNG reader.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "paint/paint_replay.hpp"
#include "element_support.hpp"
#include "vyr/script/png.hpp"
#include "vyr_xaml.h"

using namespace vyr::xaml;
using element_test::png_of;

namespace {

// Colours are 0xAARRGGBB values held as doubles, because they travel in the ninth slot of a record
// next to coordinates. A double holds any 32-bit integer exactly, so no colour bit is lost; a
// float would round values this large.
constexpr double kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Builds the two inputs the replay takes: a flat array of doubles, nine per record with the opcode
// first, and a list of strings that certain commands take in order. The calls chain, but the link
// between the two lists is purely positional, so text() has to be called in the order in which the
// commands that read strings are added.
struct Commands {
    std::vector<double> values;
    std::vector<std::string> strings;
    Commands& op(std::vector<double> record) {
        // Pads short records with zeros, so a case writes out only the leading slots it needs. A
        // record that needs a colour must reach the ninth slot: left out, the colour becomes 0,
        // which has alpha 0.
        record.resize(9, 0.0);
        values.insert(values.end(), record.begin(), record.end());
        return *this;
    }
    Commands& text(std::string s) {
        strings.push_back(std::move(s));
        return *this;
    }
    std::string joined() const {
        std::string out;
        // The separator goes between strings only, never at the end. Spaces and commas would not
        // serve, since the point lists, paths and stops contain both.
        for (std::size_t i = 0; i < strings.size(); ++i) out += (i ? "\x1f" : "") + strings[i];
        return out;
    }
};

// Replays the commands on a transparent canvas and returns the pixels. The width and height are in
// command units and the image is that size times the scale, with fractions cut off.
QImage render(const Commands& c, int width = 40, int height = 40, float scale = 1) {
    shell_test::start_main();  // fonts need the application
    // Kept in a named variable because make_display_list gets a bare pointer into it.
    const std::string strings = c.joined();
    DisplayList list = make_display_list(c.values.data(), static_cast<int32_t>(c.values.size()), strings.c_str());
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint_canvas(painter, list, QSizeF(width, height), scale);
    // The painter has to let go of the image before its pixels are read and converted.
    painter.end();
    // pixel() hands out the stored channels, so the premultiplied form would show half-transparent
    // green as (0, 128, 0, 128). After the conversion it reads (0, 255, 0, 128), which is how the
    // tests write their expectations.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }

// Compares each channel by itself, alpha included, and the tolerance is inclusive: with 8, a
// channel of 247 still matches 255 and 246 does not.
bool near(QRgb a, QRgb b, int tolerance = 8) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

QImage solid(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

}  // namespace

TEST(PaintReplay, RecordsAndColours) {
    Commands blue;
    blue.op({0, 0, 0, 40, 40, 0, 0, 0, kBlue});
    EXPECT_EQ(at(render(blue), 5, 5), qRgba(0, 0, 255, 255));

    // Trailing floats that do not fill a record are ignored; fewer than nine draw nothing.
    Commands seventeen = blue;
    // One value short of two records: 17 / 9 gives one whole record, the blue fill.
    seventeen.values.resize(17, 0.0);
    EXPECT_EQ(at(render(seventeen), 5, 5), qRgba(0, 0, 255, 255));
    Commands eight = blue;
    // Cuts off the ninth slot, the colour, so not even one record is complete.
    eight.values.resize(8);
    EXPECT_EQ(qAlpha(at(render(eight), 5, 5)), 0);

    Commands clear;
    // White with alpha 0, so the colour bits are set but nothing may reach the canvas.
    clear.op({0, 0, 0, 40, 40, 0, 0, 0, double(0x00FFFFFFu)});
    EXPECT_EQ(qAlpha(at(render(clear), 5, 5)), 0);
}

TEST(PaintReplay, ShapesAndStrokes) {
    struct Case {
        const char* name;
        Commands commands;
        std::vector<std::pair<QPoint, QRgb>> expect;
    };
    const QRgb blue = qRgba(0, 0, 255, 255), none = qRgba(0, 0, 0, 0);
    std::vector<Case> cases;
    // The slots give the bounding box, so the ellipse has radius 20 around (20, 20). The corner
    // pixel (1, 1) is about 26 away from the centre and stays empty.
    cases.push_back({"ellipse", Commands().op({3, 0, 0, 40, 40, 0, 0, 0, kBlue}), {{{20, 20}, blue}, {{1, 1}, none}}});
    // The stroke straddles the edge: width 4 on the edge at x = 10 covers 8 to 12, and the inside
    // stays empty.
    cases.push_back(
        {"stroke rect", Commands().op({1, 10, 10, 20, 20, 0, 0, 4, kBlue}), {{{10, 20}, blue}, {{20, 20}, none}}});
    // QPen takes width 0 as a cosmetic pen and draws a line one pixel wide, so the replay may not
    // simply pass the width on.
    cases.push_back(
        {"stroke of width 0 draws nothing", Commands().op({1, 10, 10, 20, 20, 0, 0, 0, kBlue}), {{{10, 20}, none}}});
    cases.push_back({"stroke of NaN width draws nothing",
                     Commands().op({6, 0, 20, 40, 20, 0, 0, kNaN, kBlue}),
                     {{{20, 20}, none}}});
    cases.push_back({"polygon",
                     Commands().op({11, 0, 0, 0, 0, 0, 0, 0, kBlue}).text("0,0 40,0 0,40"),
                     {{{5, 5}, blue}, {{35, 35}, none}}});
    // Both squares run in the same direction, so a point in the inner one has winding number 2 but
    // an even number of crossings. That makes this path tell the two fill rules apart; the seventh
    // slot picks the rule, 1 for even-odd and 0 for non-zero.
    cases.push_back({"even-odd path leaves the inner square empty",
                     Commands()
                         .op({15, 0, 0, 0, 0, 0, 1, 0, kBlue})
                         .text("M 0 0 L 40 0 L 40 40 L 0 40 Z M 10 10 L 30 10 L 30 30 L 10 30 Z"),
                     {{{5, 5}, blue}, {{20, 20}, none}}});
    cases.push_back({"non-zero path fills it",
                     Commands()
                         .op({15, 0, 0, 0, 0, 0, 0, 0, kBlue})
                         .text("M 0 0 L 40 0 L 40 40 L 0 40 Z M 10 10 L 30 10 L 30 30 L 10 30 Z"),
                     {{{20, 20}, blue}}});
    // The letter must stand apart from its number. Were "M0" read as a move, the triangle would
    // cover (5, 5).
    cases.push_back({"M0 is no command",
                     Commands().op({15, 0, 0, 0, 0, 0, 0, 0, kBlue}).text("M0 0 L 40 0 L 0 40 Z"),
                     {{{5, 5}, none}}});
    // The scale applies inside the shifted system: the 20-wide rectangle shrinks to 10 and then
    // moves by 20, covering x 20 to 30. In the opposite order it would cover 10 to 20, and the
    // pixel at x = 15 would be blue.
    cases.push_back(
        {"transform acts in the current system",
         Commands().op({10, 1, 0, 0, 1, 20, 0}).op({10, 0.5, 0, 0, 0.5, 0, 0}).op({0, 0, 0, 20, 20, 0, 0, 0, kBlue}),
         {{{25, 5}, blue}, {{15, 5}, none}, {{35, 5}, none}}});
    // The points are offsets added to the shape's own position: the square at 0 to 10 appears
    // again at 20 to 30. They serve one shape only, and the next is drawn once, where it stands.
    cases.push_back({"two points draw the shape twice, then once",
                     // clang-format off
                     Commands().op({20, 2}).op({21, 0, 0, 20, 20}).op({0, 0, 0, 10, 10, 0, 0, 0, kBlue}).op(
                         {0, 0, 30, 5, 5, 0, 0, 0, kBlue}),
                     // clang-format on
                     {{{5, 5}, blue}, {{25, 25}, blue}, {{25, 5}, none}, {{2, 32}, blue}, {{22, 32}, none}}});
    // The string position moves on once per command, not once per copy. If each copy took a
    // string, the second copy would use the triangle meant for the next command and (22, 2) would
    // stay empty.
    cases.push_back({"instances read one string; the next command reads the following one",
                     Commands()
                         .op({20, 2})
                         .op({21, 0, 0, 20, 0})
                         .op({11, 0, 0, 0, 0, 0, 0, 0, kBlue})
                         .text("0,0 10,0 0,10")
                         .op({11, 0, 0, 0, 0, 0, 0, 0, kBlue})
                         .text("0,30 10,30 0,40"),
                     {{{2, 2}, blue}, {{22, 2}, blue}, {{2, 32}, blue}, {{22, 32}, none}}});
    // The first record announces one point, the second carries two. The count wins and the point
    // (20, 20) is dropped.
    cases.push_back({"the point list keeps its capacity",
                     Commands().op({20, 1}).op({21, 0, 0, 20, 20}).op({0, 0, 0, 10, 10, 0, 0, 0, kBlue}),
                     {{{5, 5}, blue}, {{25, 25}, none}}});
    cases.push_back({"a clip inside save and restore clips only between them",
                     Commands()
                         .op({8})
                         .op({17, 0, 0, 20, 40, 0, 0})
                         .op({0, 0, 0, 40, 20, 0, 0, 0, kBlue})
                         .op({9})
                         .op({0, 0, 20, 40, 20, 0, 0, 0, kBlue}),
                     {{{5, 5}, blue}, {{30, 5}, none}, {{30, 30}, blue}}});
    // The clips span x 0 to 30 and 10 to 40, which leaves 10 to 30. If the second replaced the
    // first, (35, 5) would be blue.
    cases.push_back(
        {"two clips meet in their intersection",
         Commands().op({17, 0, 0, 30, 40, 0, 0}).op({17, 10, 0, 30, 40, 0, 0}).op({0, 0, 0, 40, 40, 0, 0, 0, kBlue}),
         {{{5, 5}, none}, {{20, 5}, blue}, {{35, 5}, none}}});
    // A gradient applies to the command right after it, even one the replay does not know. The
    // rectangle therefore shows its own blue at both ends instead of a run from red to green.
    cases.push_back({"an unknown opcode uses up the gradient",
                     // clang-format off
                     Commands().op({14, 0, 0, 1, 0, 0, 0}).text("0,ffff0000 1,ff00ff00").op({99}).op(
                         {0, 0, 0, 40, 40, 0, 0, 0, kBlue}),
                     // clang-format on
                     {{{2, 20}, blue}, {{38, 20}, blue}}});
    cases.push_back({"non-finite and huge coordinates refuse or cut",
                     // clang-format off
                     Commands().op({0, kNaN, 0, 40, 40, 0, 0, 0, kRed}).op({0, 0, 0, kInf, 40, 0, 0, 0, kRed}).op(
                         {0, -1e30, -1e30, 2e30, 2e30, 0, 0, 0, kBlue}).op({3, 0, 0, 1e300, 1e300, 0, 0, 0, kBlue}),
                     // clang-format on
                     {{{20, 20}, blue}}});
    for (const Case& c : cases) {
        const QImage image = render(c.commands);
        // The coordinates are printed before std::hex is set, so a failure shows them in decimal
        // and only the pixel in hexadecimal.
        for (const auto& [point, colour] : c.expect)
            EXPECT_TRUE(near(at(image, point.x(), point.y()), colour))
                << c.name << " at " << point.x() << "," << point.y() << ": " << std::hex
                << at(image, point.x(), point.y());
    }
}

TEST(PaintReplay, DashesFollowTheStrokeWidth) {
    // Dashes 4 and gaps 2 pixels long on a stroke of width 2.
    const QImage image = render(Commands().op({18, 0, 0, 10, 0}).text("4 2").op({6, 0, 20, 40, 20, 0, 0, 2, kBlue}));
    std::string pattern;
    // Reads one row along the middle of the line. A pixel counts as drawn above half alpha, so
    // soft dash ends do not blur the pattern.
    for (int x = 0; x < 12; ++x) pattern += qAlpha(at(image, x, 20)) > 128 ? '#' : '.';
    // QPen measures dashes in pen widths, so at width 2 the pattern 4 2 has to reach it as 2 1;
    // unscaled, the first dash would be 8 pixels long. Its default square cap would also add 1
    // pixel at both ends of a dash and close the 2-pixel gaps.
    EXPECT_EQ(pattern, "####..####..");
}

TEST(PaintReplay, Gradients) {
    // Stops written out of order are sorted: green at 0, blue at 1.
    const QImage linear = render(
        Commands().op({14, 0, 0, 1, 0, 0, 0}).text("1,ff0000ff 0,ff00ff00").op({0, 0, 0, 40, 40, 0, 0, 0, kRed}));
    // Gradient positions are fractions of the shape, so 0 to 1 spans the 40 pixels of the
    // rectangle. The first and last pixels lie slightly inside the ends, hence the wider
    // tolerance.
    EXPECT_TRUE(near(at(linear, 0, 20), qRgb(0, 255, 0), 16));
    EXPECT_TRUE(near(at(linear, 39, 20), qRgb(0, 0, 255), 16));
    // One stop leaves the solid colour.
    EXPECT_EQ(
        at(render(Commands().op({14, 0, 0, 1, 0}).text("0,ff00ff00").op({0, 0, 0, 40, 40, 0, 0, 0, kRed})), 20, 20),
        qRgb(255, 0, 0));
    const QImage radial = render(Commands()
                                     .op({14, 0.5, 0.5, 0.5, 0.5, 0, 1})
                                     .text("0,ffff0000 1,ff0000ff")
                                     .op({0, 0, 0, 40, 40, 0, 0, 0, kWhite}));
    EXPECT_TRUE(near(at(radial, 20, 20), qRgb(255, 0, 0), 16));
    // The centre is at 0.5 and the radius is 0.5 of 40, that is 20 pixels, so the left edge is
    // almost at the last stop.
    EXPECT_TRUE(near(at(radial, 0, 20), qRgb(0, 0, 255), 16));
    // Conic: red at the start (3 o'clock), turning clockwise to blue.
    const QImage conic = render(
        Commands().op({14, 0.5, 0.5, 0, 0, 0, 2}).text("0,ffff0000 1,ff0000ff").op({0, 0, 0, 40, 40, 0, 0, 0, kWhite}));
    EXPECT_TRUE(near(at(conic, 38, 21), qRgb(255, 0, 0), 12));   // just past the start
    // At a quarter of the way red has dropped to 255 * 0.75 = 191 and blue has risen to 255 * 0.25
    // = 64.
    EXPECT_TRUE(near(at(conic, 20, 38), qRgb(191, 0, 64), 12));  // a quarter turn: 6 o'clock
    EXPECT_TRUE(near(at(conic, 2, 20), qRgb(128, 0, 127), 12));  // half
    EXPECT_TRUE(near(at(conic, 38, 19), qRgb(0, 0, 255), 12));   // just before the end
    // A start angle of 90 turns the whole gradient a quarter turn clockwise.
    const QImage turned = render(Commands()
                                     .op({14, 0.5, 0.5, 90, 0, 0, 2})
                                     .text("0,ffff0000 1,ff0000ff")
                                     .op({0, 0, 0, 40, 40, 0, 0, 0, kWhite}));
    // With the start moved to 6 o'clock, clockwise means towards smaller x there. Column 19 is
    // just past the start and red; column 20 is just before it, at the blue end.
    EXPECT_TRUE(near(at(turned, 19, 38), qRgb(255, 0, 0), 12));
}

TEST(PaintReplay, ConicWedges) {
    const std::vector<ConicStop> stops{{0, 0xFFFF0000}, {1, 0xFF0000FF}};
    // Both channels land on 127.5 and become 128, which is 0x80.
    EXPECT_EQ(gradient_colour_at(stops, 0.5), 0xFF800080u);  // 127.5 rounds away from zero
    // Positions outside 0 to 1 take the colour of the nearest end stop, and an empty list gives
    // transparent black.
    EXPECT_EQ(gradient_colour_at(stops, -1), 0xFFFF0000u);
    EXPECT_EQ(gradient_colour_at(stops, 2), 0xFF0000FFu);
    EXPECT_EQ(gradient_colour_at({}, 0.5), 0u);
    // A distance of about 7 still gets one segment per degree; at 1000 it is four per degree.
    EXPECT_EQ(conic_segments(std::hypot(5, 5)), 360);
    EXPECT_EQ(conic_segments(1000), 1440);
    const std::vector<ConicStop> quarter{{0, 0xFFFF0000}, {0.25, 0xFF00FF00}, {1, 0xFF0000FF}};
    const std::vector<double> bounds = conic_boundaries(quarter, 3);
    // The edges of three equal segments are merged with the stop positions and sorted, and 0 and
    // 1, found in both, appear once. The stop at 0.25 needs an edge of its own because it lies
    // inside the first segment. The comparison is exact, so the thirds must be the same doubles as
    // 1.0 / 3 and 2.0 / 3.
    EXPECT_EQ(bounds, (std::vector<double>{0, 0.25, 1.0 / 3, 2.0 / 3, 1}));
}

TEST(PaintReplay, Text) {
    // Code 5 centres horizontally and vertically on the anchor.
    const QImage centred = render(Commands().op({7, 50, 20, 0, 0, 16, 5, 0, kBlue}).text("MMMM"), 100, 40);
    // The box starts inside out, so the first inked pixel sets all four sides. With no ink, right
    // stays at -1 and the assertion below stops the test before the centre is computed from
    // meaningless bounds.
    int left = 100, right = -1, top = 40, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if (qAlpha(at(centred, x, y)) > 100) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left) << "no text drawn";
    EXPECT_NEAR((left + right) / 2.0, 50, 3);
    // Measures the ink, not the line height. The letter M has no descender, so its ink need not
    // sit exactly in the middle of the line.
    EXPECT_NEAR((top + bottom) / 2.0, 20, 4);
    // Size 0 draws nothing but still takes its string: the next text reads the following one.
    // clang-format off
    const QImage skipped = render(
        Commands().op({7, 0, 0, 0, 0, 0, 0, 0, kBlue}).text("A").op({11, 0, 0, 0, 0, 0, 0, 0, kBlue}).text("0,0 40,0 0,40"));
    // clang-format on
    EXPECT_EQ(at(skipped, 5, 5), qRgb(0, 0, 255));
}

TEST(PaintReplay, KeptImages) {
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0));
    // Columns 2 and 3 turn green, so the left half is red and the right half green, and a pixel
    // tells which part of the source was drawn.
    for (int y = 0; y < 2; ++y) picture.setPixel(2, y, qRgb(0, 255, 0)), picture.setPixel(3, y, qRgb(0, 255, 0));
    const std::vector<uint8_t> bytes = png_of(picture);
    // An id past 2^24, which a float would confuse with its neighbour.
    const uint64_t id = (uint64_t{1} << 24) + 1, neighbour = uint64_t{1} << 24;
    ASSERT_EQ(vyr_xaml_image_keep(id, bytes.data(), static_cast<int32_t>(bytes.size())), 1);
    // A length of 0 is refused even though the pointer is good, so the neighbouring id stays
    // unkept; the lookup further down depends on that.
    ASSERT_EQ(vyr_xaml_image_keep(neighbour, png_of(solid(4, 2, Qt::blue)).data(), 0), 0);
    // A 64-bit id does not fit a double exactly, so it is split: the low 32 bits go in the sixth
    // slot and the high 32 bits in the ninth, where other commands have their colour. Here 2^24 +
    // 1 gives 16777217 and 0.
    auto image_op = [&](uint64_t key, double opacity) {
        return std::vector<double>{22, 0, 0, 40, 20, double(key & 0xFFFFFFFFu), opacity, 0, double(key >> 32)};
    };
    Commands whole;
    whole.op(image_op(id, 1));
    QImage drawn = render(whole);
    EXPECT_TRUE(near(at(drawn, 5, 10), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(at(drawn, 35, 10), qRgb(0, 255, 0)));
    // A source rectangle reaching past the right edge narrows the destination.
    Commands part;
    // The source asks for 4 columns from column 2, but the image has only 2 left. The destination
    // shrinks by the same ratio, 40 * 2 / 4 = 20, so the green half ends at x = 20 instead of
    // being stretched.
    part.op({23, 2, 0, 4, 2}).op(image_op(id, 0.5));
    drawn = render(part);
    EXPECT_TRUE(near(at(drawn, 5, 10), qRgba(0, 255, 0, 128), 3));
    EXPECT_EQ(qAlpha(at(drawn, 25, 10)), 0);
    // An id that is not kept draws nothing.
    Commands unknown;
    // If ids were rounded to float anywhere on the way, this one would find the picture kept under
    // 2^24 + 1.
    unknown.op(image_op(neighbour, 1));
    EXPECT_EQ(qAlpha(at(render(unknown), 5, 10)), 0);
    vyr_xaml_image_release(id);
    EXPECT_EQ(qAlpha(at(render(whole), 5, 10)), 0);
}

TEST(PaintReplay, ShadowsAndBlendModes) {
    const QImage shadow =
        render(Commands().op({24, 10, 10, 0, 0, 0, 0, 0, double(0xFF000000u)}).op({0, 5, 5, 15, 15, 0, 0, 0, kBlue}));
    // The square covers 5 to 20 and its shadow, moved by 10, covers 15 to 30. So (27, 27) is
    // shadow alone, and (35, 5) is outside both.
    EXPECT_EQ(at(shadow, 10, 10), qRgb(0, 0, 255));  // the item on top
    EXPECT_EQ(at(shadow, 27, 27), qRgb(0, 0, 0));    // the shadow below, offset
    EXPECT_EQ(qAlpha(at(shadow, 35, 5)), 0);
    // A blurred shadow fades out; alpha 0 turns it off.
    const QImage blurred = render(
        Commands().op({24, 0, 0, 8, 0, 0, 0, 0, double(0xFF000000u)}).op({0, 15, 15, 10, 10, 0, 0, 0, kBlue}), 40, 40);
    // Two pixels left of the square, where only the shadow can draw. The two limits require a
    // partial value: neither no shadow nor a solid one.
    const int fade = qAlpha(at(blurred, 13, 20));
    EXPECT_GT(fade, 20);
    EXPECT_LT(fade, 250);
    const QImage off =
        render(Commands().op({24, 10, 10, 0, 0, 0, 0, 0, double(0x00000000u)}).op({0, 5, 5, 15, 15, 0, 0, 0, kBlue}));
    EXPECT_EQ(qAlpha(at(off, 27, 27)), 0);

    const double grey = 0xFF808080u;
    struct Case {
        int mode;
        QRgb expect;
    };
    // Over opaque grey 128: multiply and screen by red, add grey, erase.
    for (const Case& c : {Case{1, qRgba(128, 0, 0, 255)}, Case{2, qRgba(255, 128, 128, 255)},
                          Case{6, qRgba(255, 255, 255, 255)}, Case{12, qRgba(255, 0, 0, 255)}}) {
        // Adding red to the grey would give (255, 128, 128), the same as screen, so the add case
        // draws grey: 128 + 128 is 256, which must stop at 255 and not wrap. Multiply gives 255 *
        // 128 / 255 = 128 in red and 0 elsewhere.
        const double colour = c.mode == 6 ? grey : kRed;
        const QImage image = render(Commands()
                                        .op({0, 0, 0, 40, 40, 0, 0, 0, grey})
                                        .op({25, double(c.mode)})
                                        .op({0, 10, 10, 20, 20, 0, 0, 0, colour}));
        EXPECT_TRUE(near(at(image, 20, 20), c.expect, 2)) << "mode " << c.mode << std::hex << " " << at(image, 20, 20);
        // Outside the square the grey must be untouched: a blend mode acts only where the shape
        // draws.
        EXPECT_TRUE(near(at(image, 2, 2), qRgba(128, 128, 128, 255), 1)) << "mode " << c.mode;
    }
    const QImage erased =
        render(Commands().op({0, 0, 0, 40, 40, 0, 0, 0, grey}).op({25, 7}).op({3, 10, 10, 20, 20, 0, 0, 0, kBlue}));
    EXPECT_EQ(qAlpha(at(erased, 20, 20)), 0);
    EXPECT_EQ(qAlpha(at(erased, 2, 2)), 255);
    // Restore brings the mode back.
    const QImage restored = render(Commands().op({8}).op({25, 7}).op({9}).op({0, 0, 0, 40, 40, 0, 0, 0, kBlue}));
    EXPECT_EQ(at(restored, 20, 20), qRgb(0, 0, 255));
}

TEST(PaintOffscreen, RenderKeepsAPngTheDriversReaderReadsBack) {
    shell_test::start_main();
    Commands c;
    c.op({0, 0, 0, 100, 50, 0, 0, 0, kBlue}).op({3, 20, 10, 40, 30, 0, 0, 0, double(0x80FF0000u)});
    const std::string strings = c.joined();
    // Scale 2: command units cover two pixels each.
    ASSERT_EQ(vyr_xaml_canvas_image(501, c.values.data(), static_cast<int32_t>(c.values.size()), strings.c_str(), 200,
                                    100, 2.0),
              0);
    int32_t length = 0;
    uint8_t* png = vyr_xaml_export_canvas(501, 0, 0, &length);
    ASSERT_NE(png, nullptr);
    // The exported buffer belongs to the caller and is released with free, so the bytes are copied
    // first and both readers work from the copy.
    const std::vector<uint8_t> bytes(png, png + length);
    std::free(png);
    const QImage qt = QImage::fromData(bytes.data(), length, "png").convertToFormat(QImage::Format_ARGB32);
    auto decoded = vyr::script::png::decode_png(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    ASSERT_EQ(decoded->width, 200u);
    ASSERT_EQ(decoded->height, 100u);
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 200; x += 7) {
            auto pixel = vyr::script::png::png_unfilter(*decoded, x, y);
            // The result has two layers, and both must hold a value before the double dereference
            // below.
            ASSERT_TRUE(pixel && *pixel) << x << "," << y;
            const QRgb q = qt.pixel(x, y);
            // The driver's reader packs red into the lowest byte, whereas QRgb has blue there, so
            // the channels are reordered first. Opaque blue is 0xFF0000FF as a QRgb and 0xFFFF0000
            // here.
            ASSERT_EQ(**pixel, uint32_t(qRed(q)) | uint32_t(qGreen(q)) << 8 | uint32_t(qBlue(q)) << 16 |
                                   uint32_t(qAlpha(q)) << 24)
                << x << "," << y;
        }
    EXPECT_EQ(qt.pixel(199, 99), qRgb(0, 0, 255));  // the fill covers the whole image
    // Straight alpha: half-transparent red over blue stays half red.
    const QRgb middle = qt.pixel(80, 50);
    // Pixel (80, 50) is command position (40, 25), the centre of the ellipse. Alpha 0x80 gives 128
    // parts red and leaves 127 parts of the blue below.
    EXPECT_NEAR(qRed(middle), 128, 2);
    EXPECT_NEAR(qBlue(middle), 127, 2);

    // Rendering again replaces the bytes; a canvas command drawing the id reads the old ones.
    Commands again;
    again.op({22, 0, 0, 10, 10, 501, 1}).op({0, 5, 0, 5, 10, 0, 0, 0, kGreen});
    const std::string none;
    // 18 values are the two records: the old image under id 501, then green over its right half.
    // The id is both source and target, so the old bytes must stay readable until the new render
    // is done.
    ASSERT_EQ(vyr_xaml_canvas_image(501, again.values.data(), 18, none.c_str(), 10, 10, 1.0), 0);
    png = vyr_xaml_export_canvas(501, 0, 0, &length);
    const QImage second = QImage::fromData(png, length, "png").convertToFormat(QImage::Format_ARGB32);
    std::free(png);
    EXPECT_EQ(second.size(), QSize(10, 10));
    EXPECT_TRUE(near(second.pixel(1, 1), qRgb(0, 0, 255), 40));
    EXPECT_EQ(second.pixel(7, 5), qRgb(0, 255, 0));
}

TEST(PaintOffscreen, FailuresAndExportSizes) {
    shell_test::start_main();
    const std::string none;
    EXPECT_EQ(vyr_xaml_canvas_image(502, nullptr, 0, nullptr, 0, 10, 1.0), 1);
    // A null command pointer is accepted when the count is 0, while a width of 0 is a failure.
    EXPECT_EQ(vyr_xaml_canvas_image(502, nullptr, 0, nullptr, 10, 10, 1.0), 0);  // transparent 10 x 10
    // Starts at a value other than 0, so the check below proves that the failed export wrote the
    // length.
    int32_t length = 7;
    EXPECT_EQ(vyr_xaml_export_canvas(9999, 0, 0, &length), nullptr);
    EXPECT_EQ(length, 0);

    const std::vector<uint8_t> wide = png_of(solid(400, 200, Qt::red));
    ASSERT_EQ(vyr_xaml_image_keep(503, wide.data(), static_cast<int32_t>(wide.size())), 1);
    struct Case {
        int32_t max_width, max_height;
        QSize size;
    };
    // The limits shrink and never enlarge, and the proportions stay: 400 x 200 into 100 x 100
    // gives 100 x 50. A limit of 0 switches fitting off altogether, so the second case keeps its
    // height of 200 despite the 100.
    for (const Case& c : {Case{100, 100, {100, 50}}, Case{0, 100, {400, 200}}, Case{1000, 1000, {400, 200}}}) {
        uint8_t* png = vyr_xaml_export_canvas(503, c.max_width, c.max_height, &length);
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(QImage::fromData(png, length, "png").size(), c.size) << c.max_width << "x" << c.max_height;
        std::free(png);
    }
    // Between Qt's own default allocation limit (128 MiB, near 33 million
    // pixels) and the promised 64 million: decoded.
    {
        std::vector<uint8_t> big;
        {
            QImage picture(6000, 6000, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            // 36 million pixels at 4 bytes are 144 million bytes, above the 134 million of Qt's
            // default. The inner block frees this picture before the decoder allocates its own.
            big = png_of(picture);
        }
        auto decoded = decode_image_pixels(big, 0, 0);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->size(), QSize(6000, 6000));
        EXPECT_EQ(decoded->pixel(5999, 5999), qRgb(0, 0, 255));
    }
    // A header past the pixel limit is refused before decoding.
    QImage huge(20000, 1, QImage::Format_Mono);
    // The image has only 20000 pixels, far fewer than the 36 million accepted above, so the total
    // number of pixels cannot be what gets it refused.
    huge.fill(0);
    const std::vector<uint8_t> too_wide = png_of(huge);
    // Keeping succeeds although the image cannot be decoded; the refusal comes when it is
    // exported, decoded or drawn.
    ASSERT_EQ(vyr_xaml_image_keep(504, too_wide.data(), static_cast<int32_t>(too_wide.size())), 1);
    EXPECT_EQ(vyr_xaml_export_canvas(504, 0, 0, &length), nullptr);
    EXPECT_FALSE(decode_image_pixels(too_wide, 0, 0));
    // Drawing it ends the render with a failure.
    Commands c;
    c.op({22, 0, 0, 10, 10, 504, 1});
    // Unlike an id that is not kept, which just draws nothing, a kept image that cannot be decoded
    // fails the whole render, and nothing is then stored under the target id.
    EXPECT_EQ(vyr_xaml_canvas_image(505, c.values.data(), 9, none.c_str(), 10, 10, 1.0), 1);
    int32_t unused = 0;
    EXPECT_EQ(vyr_xaml_export_canvas(505, 0, 0, &unused), nullptr);
}
