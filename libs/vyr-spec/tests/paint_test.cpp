/*
 * Pins down the flat form into which paint commands are encoded: records of nine doubles with the
 * opcode in slot 0, and a separate list of strings for what does not fit in numbers. A reader has
 * to take both lists in step, so the tests fix the order of records and strings as well as their
 * content. Records that prepare something, such as a stroke style, gradient or font, come before
 * the record that uses them. Nearly all tests pass the palette explicitly; one installs themes
 * globally. The last tests cover the number format and the geometry keys used inside the encoding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "vyr/spec/paint.hpp"

namespace {

using namespace vyr::spec;
using R = std::vector<double>;

// Colours are packed as 0xAARRGGBB and stored as a double, which holds every 32-bit integer
// exactly, so they can be compared with ==.
constexpr double kWhite = 4294967295.0;
constexpr double kBlack = 4278190080.0;  // 0xFF000000

const ThemePalette kLight = theme_builtin_palette(0);

// Literal colours do not depend on the palette, so expected values built from them hold for every
// theme.
Brush solid(const Rgba& c) { return Brush::solid(ThemeColor::literal(c)); }
Brush black() { return solid(Rgba{0, 0, 0, 1}); }

Brush linear_black_to_white() {
    return Brush{Brush::Linear{
        {{0.0, ThemeColor::literal(Rgba{0, 0, 0, 1})}, {1.0, ThemeColor::literal(Rgba{1, 1, 1, 1})}}, 0, 0, 10, 0}};
}

// Passing the palette in keeps these tests independent of the theme that another test may have
// installed.
PaintBuffer encode(std::vector<PaintCommand> commands, const ThemePalette& palette = kLight) {
    return paint_encode_commands(commands, palette);
}

// The record at index i.
R record(const PaintBuffer& b, std::size_t i) {
    // There is no bounds check, so the caller must know that record i exists. With nine slots,
    // record 2 covers values 18 to 26.
    return R(b.records.begin() + static_cast<std::ptrdiff_t>(i * kPaintRecordSlots),
             b.records.begin() + static_cast<std::ptrdiff_t>((i + 1) * kPaintRecordSlots));
}

Shape rect(double x, double y, double w, double h) { return Shape{Shape::Rect{{x, y, w, h}}}; }

TEST(PaintEncode, EmptyListGivesNothing) {
    const PaintBuffer b = encode({});
    EXPECT_TRUE(b.records.empty());
    EXPECT_TRUE(b.strings.empty());
}

TEST(PaintEncode, FilledShapesOneRecordEach) {
    struct Case {
        const char* name;
        Shape shape;
        R want;
    };
    // Slots 1 to 4 hold the box or the line's two ends, 5 and 6 the radius or the arc's angles, 7
    // the stroke width and 8 the colour. A fill leaves the width at 0.
    const Case cases[] = {
        {"rect", rect(1, 2, 3, 4), {0, 1, 2, 3, 4, 0, 0, 0, kBlack}},
        {"rounded", Shape{Shape::RoundedRect{5, {1, 2, 3, 4}}}, {2, 1, 2, 3, 4, 5, 0, 0, kBlack}},
        {"ellipse", Shape{Shape::Ellipse{{1, 2, 3, 4}}}, {3, 1, 2, 3, 4, 0, 0, 0, kBlack}},
        {"arc", Shape{Shape::Arc{30, 90, {1, 2, 3, 4}}}, {5, 1, 2, 3, 4, 30, 90, 0, kBlack}},
        {"line", Shape{Shape::Line{1, 2, 3, 4}}, {6, 1, 2, 3, 4, 0, 0, 0, kBlack}},
    };
    for (const auto& c : cases) {
        const PaintBuffer b = encode({PaintCommand{PaintCommand::Fill{c.shape, black()}}});
        EXPECT_EQ(b.records, c.want) << c.name;
        EXPECT_TRUE(b.strings.empty()) << c.name;
    }
}

TEST(PaintEncode, StrokedShapesCarryTheStyleWidth) {
    struct Case {
        const char* name;
        Shape shape;
        R want;
    };
    // Rectangles, rounded rectangles and ellipses have separate opcodes for stroking. Arcs and
    // lines keep 5 and 6, so only a width other than 0 in slot 7 tells their stroke from a fill.
    const Case cases[] = {
        {"rect", rect(1, 2, 3, 4), {1, 1, 2, 3, 4, 0, 0, 2.5, kBlack}},
        {"rounded", Shape{Shape::RoundedRect{5, {1, 2, 3, 4}}}, {13, 1, 2, 3, 4, 5, 0, 2.5, kBlack}},
        {"ellipse", Shape{Shape::Ellipse{{1, 2, 3, 4}}}, {4, 1, 2, 3, 4, 0, 0, 2.5, kBlack}},
        {"arc", Shape{Shape::Arc{-45, 180, {1, 2, 3, 4}}}, {5, 1, 2, 3, 4, -45, 180, 2.5, kBlack}},
        {"line", Shape{Shape::Line{1, 2, 3, 4}}, {6, 1, 2, 3, 4, 0, 0, 2.5, kBlack}},
    };
    StrokeStyle style;
    // A changed width alone must not add a style record, because the width already travels in the
    // shape's own record.
    style.width = 2.5;
    for (const auto& c : cases) {
        const PaintBuffer b = encode({PaintCommand{PaintCommand::Stroke{c.shape, style, black()}}});
        EXPECT_EQ(b.records, c.want) << c.name;
    }
}

TEST(PaintEncode, PolygonsAndPathsTravelAsTextWithAGeometryKey) {
    const Shape polygon{Shape::Polygon{{{0, 0}, {10, 0}, {5, 8.5}}}};
    const Shape path{
        Shape::Path{{PathCommand{PathCommand::MoveTo{0, 0}}, PathCommand{PathCommand::LineTo{10, 0.25}},
                     PathCommand{PathCommand::QuadTo{1, 2, 3, 4}}, PathCommand{PathCommand::CubicTo{1, 2, 3, 4, 5, -6}},
                     PathCommand{PathCommand::Close{}}},
                    1}};
    const PaintBuffer b = encode({PaintCommand{PaintCommand::Fill{polygon, black()}},
                                  PaintCommand{PaintCommand::Stroke{polygon, StrokeStyle{}, black()}},
                                  PaintCommand{PaintCommand::Fill{path, black()}},
                                  PaintCommand{PaintCommand::Stroke{path, StrokeStyle{}, black()}}});
    // The key is stored as a double without loss because it stays below 2^53, which the geometry
    // key test checks.
    const double pk = static_cast<double>(paint_geometry_key(polygon));
    const double hk = static_cast<double>(paint_geometry_key(path));
    // For polygons and paths the key takes slot 1 and the box slots stay 0. Slot 7 again separates
    // fill from stroke, here with the default width of 1. Paths also carry their second member, 1,
    // in slot 6.
    EXPECT_EQ(record(b, 0), (R{11, pk, 0, 0, 0, 0, 0, 0, kBlack}));
    EXPECT_EQ(record(b, 1), (R{12, pk, 0, 0, 0, 0, 0, 1, kBlack}));
    EXPECT_EQ(record(b, 2), (R{15, hk, 0, 0, 0, 0, 1, 0, kBlack}));
    EXPECT_EQ(record(b, 3), (R{16, hk, 0, 0, 0, 0, 1, 1, kBlack}));
    const std::string points = "0,0 10,0 5,8.5";
    const std::string path_text = "M 0 0 L 10 0.25 Q 1 2 3 4 C 1 2 3 4 5 -6 Z";
    // Each record brings its own string, in record order, even when the same geometry was sent
    // just before; equal texts are not shared.
    EXPECT_EQ(b.strings, (std::vector<std::string>{points, points, path_text, path_text}));
}

TEST(PaintEncode, GradientFillWritesItsRecordThenOpaqueWhite) {
    const PaintBuffer b = encode({PaintCommand{PaintCommand::Fill{rect(1, 2, 3, 4), linear_black_to_white()}}});
    // In the gradient record slots 1 to 4 hold the geometry, 5 the number of stops and 6 the kind,
    // 0 for linear. The shape that follows carries opaque white in place of a colour of its own.
    EXPECT_EQ(b.records, (R{14, 0, 0, 10, 0, 2, 0, 0, 0,  //
                            0, 1, 2, 3, 4, 0, 0, 0, kWhite}));
    EXPECT_EQ(b.strings, (std::vector<std::string>{"0,ff000000 1,ffffffff"}));
}

TEST(PaintEncode, GradientKindsAndThemedStops) {
    const std::vector<GradientStop> stops{{0.5, ThemeColor::slot(PaletteSlot::accent)}};
    const PaintBuffer b =
        encode({PaintCommand{PaintCommand::Fill{rect(0, 0, 1, 1), Brush{Brush::Radial{stops, 5, 6, 7}}}},
                PaintCommand{PaintCommand::Fill{rect(0, 0, 1, 1), Brush{Brush::Sweep{stops, 8, 9, 45}}}}},
               theme_builtin_palette(1));
    // Radial is kind 1 and sweep kind 2. Both have three numbers, so slot 4 stays 0. Records 1 and
    // 3, skipped here, are the rectangles being filled.
    EXPECT_EQ(record(b, 0), (R{14, 5, 6, 7, 0, 1, 1, 0, 0}));
    EXPECT_EQ(record(b, 2), (R{14, 8, 9, 45, 0, 1, 2, 0, 0}));
    // The accent slot is resolved while encoding, against the palette passed in. That is why the
    // stop text holds a finished colour and not a reference to the theme.
    EXPECT_EQ(b.strings, (std::vector<std::string>{"0.5,ff3f83ff", "0.5,ff3f83ff"}));
}

TEST(PaintEncode, StrokeStyleRecordOnlyWhenNotDefault) {
    struct Case {
        const char* name;
        StrokeStyle style;
        // Empty when the style must not produce a record of its own.
        std::optional<R> style_record;
        std::string dashes;
    };
    StrokeStyle miter;
    miter.miter_limit = 10.5;
    StrokeStyle dashed;
    dashed.dashes = {4, 2.5};
    dashed.cap = 1;
    dashed.join = 2;
    dashed.dash_offset = 3;
    dashed.width = 2;
    StrokeStyle offset_only;  // the fourth number alone does not make a style
    offset_only.dash_offset = 7;
    StrokeStyle square;
    square.cap = 2;
    // The style record holds cap, join, miter limit, dash offset and dash count in slots 1 to 5. A
    // miter limit of 10 is the default, as the square cap row shows.
    const Case cases[] = {
        {"default", StrokeStyle{}, std::nullopt, ""},
        {"offset only", offset_only, std::nullopt, ""},
        {"miter 10.5", miter, R{18, 0, 0, 10.5, 0, 0, 0, 0, 0}, ""},
        {"square cap", square, R{18, 2, 0, 10, 0, 0, 0, 0, 0}, ""},
        {"dashed", dashed, R{18, 1, 2, 10, 3, 2, 0, 0, 0}, "4 2.5"},
    };
    for (const auto& c : cases) {
        const PaintBuffer b = encode({PaintCommand{PaintCommand::Stroke{rect(0, 0, 1, 1), c.style, black()}}});
        // A default style leaves nothing but the shape's record, and adds no string either.
        if (!c.style_record) {
            EXPECT_EQ(b.record_count(), 1u) << c.name;
            EXPECT_TRUE(b.strings.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(b.record_count(), 2u) << c.name;
        EXPECT_EQ(record(b, 0), *c.style_record) << c.name;
        EXPECT_EQ(record(b, 1), (R{1, 0, 0, 1, 1, 0, 0, c.style.width, kBlack})) << c.name;
        // A style record adds its string even when there are no dashes. The empty entry keeps the
        // string list in step with the records for a reader that takes one string per style.
        EXPECT_EQ(b.strings, (std::vector<std::string>{c.dashes})) << c.name;
    }
}

TEST(PaintEncode, GradientStrokeOrdersStyleThenGradientThenShape) {
    StrokeStyle style;
    style.cap = 1;
    style.width = 3;
    const PaintBuffer b =
        encode({PaintCommand{PaintCommand::Stroke{rect(0, 0, 1, 1), style, linear_black_to_white()}}});
    ASSERT_EQ(b.record_count(), 3u);
    EXPECT_EQ(record(b, 0)[0], 18);
    EXPECT_EQ(record(b, 1)[0], 14);
    EXPECT_EQ(record(b, 2), (R{1, 0, 0, 1, 1, 0, 0, 3, kWhite}));
    // The strings follow the same order as the records: first the style's empty dash text, then
    // the gradient's stops.
    EXPECT_EQ(b.strings, (std::vector<std::string>{"", "0,ff000000 1,ffffffff"}));
}

TEST(PaintEncode, ShapeInstancesPointRecords) {
    std::vector<PaintPoint> six{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};
    const PaintBuffer b =
        encode({PaintCommand{PaintCommand::ShapeInstances{rect(0, 0, 2, 2), six, std::nullopt, black()}}});
    // Record 20 gives the number of points, and each record 21 holds up to four of them. Six
    // points take two records, 4 + 2, with the rest filled with zeros; only the count tells that
    // filling from a real point at 0,0. The shape itself follows once, after its points.
    EXPECT_EQ(b.records, (R{20, 6, 0,  0,  0,  0, 0, 0, 0,  //
                            21, 1, 2,  3,  4,  5, 6, 7, 8,  //
                            21, 9, 10, 11, 12, 0, 0, 0, 0,  //
                            0,  0, 0,  2,  2,  0, 0, 0, kBlack}));

    // With a gradient and a non-default style: 14, 20, 21, 18, then the stroke form.
    StrokeStyle style;
    style.join = 1;
    style.width = 4;
    const PaintBuffer g = encode({PaintCommand{
        PaintCommand::ShapeInstances{Shape{Shape::Ellipse{{0, 0, 2, 2}}}, {{1, 1}}, style, linear_black_to_white()}}});
    ASSERT_EQ(g.record_count(), 5u);
    // The order differs from a plain stroke, where the style comes before the gradient: here the
    // gradient comes first and the style only after the points. The strings change places
    // accordingly.
    EXPECT_EQ(record(g, 0)[0], 14);
    EXPECT_EQ(record(g, 1), (R{20, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(record(g, 2), (R{21, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(record(g, 3), (R{18, 0, 1, 10, 0, 0, 0, 0, 0}));
    // Giving a style selects the stroked form, opcode 4 for an ellipse, with the width in slot 7.
    // Without a style, as above, the shape is filled.
    EXPECT_EQ(record(g, 4), (R{4, 0, 0, 2, 2, 0, 0, 4, kWhite}));
    EXPECT_EQ(g.strings, (std::vector<std::string>{"0,ff000000 1,ffffffff", ""}));

    // No points: nothing at all, not even the gradient.
    const PaintBuffer none =
        encode({PaintCommand{PaintCommand::ShapeInstances{rect(0, 0, 1, 1), {}, style, linear_black_to_white()}}});
    // An empty point list has to be caught before the gradient is written, or a gradient record
    // and its string would be left with no shape to use them.
    EXPECT_TRUE(none.records.empty());
    EXPECT_TRUE(none.strings.empty());
}

TEST(PaintEncode, TextAndItsFontRecord) {
    PaintCommand::Text plain;
    plain.text = "Hello\x1f";
    plain.x = 10;
    plain.y = 20;
    plain.size = 14;
    // Channels outside 0 to 1 are clamped, so 1.2 gives FF and -0.1 gives 00. For 0.5 the product
    // 127.5 gives 7F, not 80: the fraction is dropped.
    plain.color = Rgba{0.5, 1.2, -0.1, 1};
    plain.align = 2;
    plain.anchor = 3;
    const PaintBuffer b = encode({PaintCommand{plain}});
    // Align 2 and anchor 3 share slot 6 as the single number 11, and the font size is in slot 5.
    // With no family, weight or italic set, no font record is written.
    EXPECT_EQ(b.records, (R{7, 10, 20, 0, 0, 14, 11, 0, static_cast<double>(0xFF7FFF00u)}));
    EXPECT_EQ(b.strings, (std::vector<std::string>{"Hello\x1f"}));  // the text itself is not altered

    struct Case {
        const char* name;
        std::optional<std::string> family;
        std::uint8_t italic;
        std::optional<std::uint8_t> weight;
        R font;
        std::string family_text;
    };
    // Weights 0 to 8 become 100 to 900, so 0 in slot 1 is free to mean that no weight was given;
    // italic is in slot 2. In the family name the control characters \x1f and \x1e become spaces,
    // unlike in the drawn text.
    const Case cases[] = {
        {"italic", std::nullopt, 1, std::nullopt, {19, 0, 1, 0, 0, 0, 0, 0, 0}, ""},
        {"thin", std::nullopt, 0, 0, {19, 100, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"black", std::nullopt, 0, 8, {19, 900, 0, 0, 0, 0, 0, 0, 0}, ""},
        // clang-format off
        {"family", std::string("My\x1f" "Font\x1e" "X"), 0, std::nullopt, {19, 0, 0, 0, 0, 0, 0, 0, 0}, "My Font X"},
        // clang-format on
    };
    for (const auto& c : cases) {
        PaintCommand::Text t = plain;
        t.family = c.family;
        t.italic = c.italic;
        t.weight = c.weight;
        const PaintBuffer fb = encode({PaintCommand{t}});
        ASSERT_EQ(fb.record_count(), 2u) << c.name;
        EXPECT_EQ(record(fb, 0), c.font) << c.name;
        EXPECT_EQ(record(fb, 1)[0], 7) << c.name;
        // The font record comes first and adds a string even without a family, so the drawn text
        // is the second entry in every row.
        EXPECT_EQ(fb.strings, (std::vector<std::string>{c.family_text, "Hello\x1f"})) << c.name;
    }
}

TEST(PaintEncode, ImagesShadowsBlendsAndState) {
    const PaintBuffer b = encode({
        PaintCommand{PaintCommand::Image{PaintRect{1, 2, 3, 4}, 77, {5, 6, 7, 8}, 0.5}},
        PaintCommand{PaintCommand::Image{std::nullopt, 78, {5, 6, 7, 8}, 1}},
        PaintCommand{PaintCommand::Shadow{}},
        PaintCommand{PaintCommand::Shadow{PaintShadow{ThemeColor::slot(PaletteSlot::critical), -3, 2, 4}}},
        PaintCommand{PaintCommand::Blend{5}},
        PaintCommand{PaintCommand::Save{}},
        PaintCommand{PaintCommand::Restore{}},
        PaintCommand{PaintCommand::Transform{{2, 0, 0, 3, 10, 20}}},
    });
    // An image with a source rectangle puts record 23 ahead of its own record 22; without one, 22
    // stands alone. A shadow command with no shadow writes record 24 with zeros throughout, colour
    // included. In the other shadow the -3 comes out as 0 in slot 3, while 2 and 4 go to slots 1
    // and 2. The transform's six numbers keep their order.
    EXPECT_EQ(b.records, (R{23, 1, 2, 3, 4, 0,  0,   0, 0,                                 //
                            22, 5, 6, 7, 8, 77, 0.5, 0, 0,                                 //
                            22, 5, 6, 7, 8, 78, 1,   0, 0,                                 //
                            24, 0, 0, 0, 0, 0,  0,   0, 0,                                 //
                            24, 2, 4, 0, 0, 0,  0,   0, static_cast<double>(0xFFFF3B30u),  //
                            25, 5, 0, 0, 0, 0,  0,   0, 0,                                 //
                            8,  0, 0, 0, 0, 0,  0,   0, 0,                                 //
                            9,  0, 0, 0, 0, 0,  0,   0, 0,                                 //
                            10, 2, 0, 0, 3, 10, 20,  0, 0}));
    EXPECT_TRUE(b.strings.empty());
}

TEST(PaintEncode, ImageKeysKeepEveryBitInTwoHalves) {
    // Keys past 2^24 (a float's integers) and 2^53 (a double's) stay distinct.
    for (std::uint64_t key : {std::uint64_t{(1u << 24) + 1}, (std::uint64_t{1} << 53) + 1, ~std::uint64_t{0}}) {
        const PaintBuffer b = encode({PaintCommand{PaintCommand::Image{std::nullopt, key, {0, 0, 1, 1}, 1}}});
        ASSERT_EQ(b.records.size(), 9u);
        // The low 32 bits are in slot 5 and the high 32 bits in slot 8, which holds the colour in
        // shape records. For 2^53 + 1 the halves are 1 and 2097152, each exact as a double, where
        // the whole key would be rounded.
        const auto low = static_cast<std::uint64_t>(b.records[5]), high = static_cast<std::uint64_t>(b.records[8]);
        EXPECT_EQ(static_cast<double>(low), b.records[5]);
        EXPECT_EQ((high << 32) | low, key) << key;
    }
}

TEST(PaintEncode, ClipByShapeKind) {
    const Shape polygon{Shape::Polygon{{{0, 0}, {1, 1}}}};
    const Shape path{Shape::Path{{PathCommand{PathCommand::MoveTo{1, 2}}}, 1}};
    struct Case {
        const char* name;
        Shape shape;
        R want;
        std::vector<std::string> strings;
    };
    // Clips share opcode 17, and slot 6 tells the kind: 0 rectangle, 1 rounded, 2 ellipse, 3 path,
    // 4 polygon. An arc clips to its box, and its angles are dropped. A path's second member is in
    // slot 5 here, not in slot 6 as in a fill. Only paths and polygons add a string.
    const Case cases[] = {
        {"rect", rect(1, 2, 3, 4), {17, 1, 2, 3, 4, 0, 0, 0, 0}, {}},
        {"rounded", Shape{Shape::RoundedRect{5, {1, 2, 3, 4}}}, {17, 1, 2, 3, 4, 5, 1, 0, 0}, {}},
        {"ellipse", Shape{Shape::Ellipse{{1, 2, 3, 4}}}, {17, 1, 2, 3, 4, 0, 2, 0, 0}, {}},
        {"arc", Shape{Shape::Arc{10, 20, {1, 2, 3, 4}}}, {17, 1, 2, 3, 4, 0, 0, 0, 0}, {}},
        {"line", Shape{Shape::Line{5, 1, 2, 7}}, {17, 2, 1, 5, 7, 0, 0, 0, 0}, {}},
        {"path", path, {17, static_cast<double>(paint_geometry_key(path)), 0, 0, 0, 1, 3, 0, 0}, {"M 1 2"}},
        {"polygon", polygon, {17, static_cast<double>(paint_geometry_key(polygon)), 0, 0, 0, 0, 4, 0, 0}, {"0,0 1,1"}},
    };
    for (const auto& c : cases) {
        const PaintBuffer b = encode({PaintCommand{PaintCommand::Clip{c.shape}}});
        EXPECT_EQ(b.records, c.want) << c.name;
        EXPECT_EQ(b.strings, c.strings) << c.name;
    }
}

TEST(PaintEncode, EveryOpcodeOccurs) {
    StrokeStyle style;
    style.cap = 1;
    std::vector<PaintCommand> all;
    // clang-format off
    const std::vector<Shape> shapes{rect(0, 0, 1, 1), Shape{Shape::RoundedRect{1, {0, 0, 1, 1}}},
                                    Shape{Shape::Ellipse{{0, 0, 1, 1}}}, Shape{Shape::Arc{0, 1, {0, 0, 1, 1}}},
                                    Shape{Shape::Line{0, 0, 1, 1}}, Shape{Shape::Polygon{{{0, 0}}}},
                                    // clang-format on
                                    Shape{Shape::Path{{PathCommand{PathCommand::Close{}}}, 0}}};
    // Filling and stroking each shape covers both opcodes of the shapes that have two. The style
    // and the gradient on the strokes add records 18 and 14.
    for (const auto& s : shapes) {
        all.push_back(PaintCommand{PaintCommand::Fill{s, black()}});
        all.push_back(PaintCommand{PaintCommand::Stroke{s, style, linear_black_to_white()}});
    }
    PaintCommand::Text t;
    // Without italic, a weight or a family the text would write no font record, and opcode 19
    // would be absent.
    t.italic = 1;
    all.push_back(PaintCommand{t});
    all.push_back(PaintCommand{PaintCommand::ShapeInstances{rect(0, 0, 1, 1), {{0, 0}}, std::nullopt, black()}});
    // The source rectangle is needed for opcode 23; its values do not matter.
    all.push_back(PaintCommand{PaintCommand::Image{PaintRect{}, 1, {}, 1}});
    all.push_back(PaintCommand{PaintCommand::Clip{rect(0, 0, 1, 1)}});
    all.push_back(PaintCommand{PaintCommand::Shadow{}});
    all.push_back(PaintCommand{PaintCommand::Blend{1}});
    all.push_back(PaintCommand{PaintCommand::Save{}});
    all.push_back(PaintCommand{PaintCommand::Restore{}});
    all.push_back(PaintCommand{PaintCommand::Transform{}});
    const PaintBuffer b = encode(all);
    // The loop below reads slot 0 of each record, which only works when the list is made of whole
    // records.
    ASSERT_EQ(b.records.size() % kPaintRecordSlots, 0u);
    std::set<int> ops;
    for (std::size_t i = 0; i < b.record_count(); ++i) ops.insert(static_cast<int>(b.records[i * kPaintRecordSlots]));
    std::set<int> want;
    for (int i = 0; i <= 25; ++i) want.insert(i);
    // Comparing the two sets for equality catches an unexpected opcode as well as one that no
    // longer occurs. A new opcode needs both a command above and a higher limit in the loop.
    EXPECT_EQ(ops, want);
}

TEST(PaintEncode, SolidColoursResolveAgainstTheCurrentTheme) {
    const std::vector<PaintCommand> commands{
        PaintCommand{PaintCommand::Fill{rect(0, 0, 1, 1), Brush::solid(ThemeColor::slot(PaletteSlot::accent))}}};
    // paint_encode takes no palette and uses the installed theme, which is global state. The same
    // commands must give a new colour after each install, so nothing resolved earlier may be kept.
    // The second palette stays installed when the test ends.
    theme_install(theme_builtin_palette(0));
    EXPECT_EQ(paint_encode(commands).records[8], static_cast<double>(0xFF0A66FFu));
    theme_install(theme_builtin_palette(1));
    EXPECT_EQ(paint_encode(commands).records[8], static_cast<double>(0xFF3F83FFu));
}

TEST(PathNumber, FormatTable) {
    struct Case {
        double value;
        const char* text;
    };
    // Numbers are rounded to six decimals, and trailing zeros are dropped along with a bare point.
    // A value that rounds to zero loses its sign, so -0.0000004 gives "0" and not "-0".
    const Case cases[] = {
        {2.5, "2.5"},
        {0.1234567, "0.123457"},
        {3, "3"},
        {-0.0000004, "0"},
        {-0.0, "0"},
        {-1.5, "-1.5"},
        {-0.25, "-0.25"},
        {1e-7, "0"},
        {0.000001, "0.000001"},
        {1234567.125, "1234567.125"},
        {1e10, "10000000000"},
        {8.999e9, "8999000000"},
        {9e9, "9000000000"},  // 9e15 scaled: written in the plain shortest form
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        // The text already in the string shows that the function appends and does not overwrite,
        // which is what building a path piece by piece needs.
        std::string out = "x";
        path_number_format(c.value, out);
        EXPECT_EQ(out, std::string("x") + c.text) << c.text;
    }
    std::string huge;
    path_number_format(1.5e300, huge);
    // Even this value is written out in full, 301 digits with no exponent, so the output can be
    // far longer than for everyday coordinates.
    EXPECT_EQ(huge, "15" + std::string(299, '0'));
}

TEST(GeometryKey, StableEqualForEqualGeometryAndBelow2To53) {
    const Shape a{Shape::Polygon{{{0, 0}, {1, 2}}}};
    // A separate object with the same points: its key must come from the content, not from the
    // object's identity.
    const Shape a2{Shape::Polygon{{{0, 0}, {1, 2}}}};
    const Shape b{Shape::Polygon{{{0, 0}, {2, 1}}}};
    const Shape p{Shape::Path{{PathCommand{PathCommand::MoveTo{0, 0}}, PathCommand{PathCommand::LineTo{1, 2}}}, 0}};
    // Differs from p only in the second member of the path, which therefore has to be part of the
    // key.
    const Shape p_eo{Shape::Path{{PathCommand{PathCommand::MoveTo{0, 0}}, PathCommand{PathCommand::LineTo{1, 2}}}, 1}};
    const Shape empty_polygon{Shape::Polygon{}};
    EXPECT_EQ(paint_geometry_key(a), paint_geometry_key(a2));
    const std::set<std::uint64_t> keys{paint_geometry_key(a), paint_geometry_key(b), paint_geometry_key(p),
                                       paint_geometry_key(p_eo), paint_geometry_key(empty_polygon)};
    // Five different geometries must give five keys. The polygon a and the path p run through the
    // same points, so the kind of shape has to count as well.
    EXPECT_EQ(keys.size(), 5u);
    for (const auto k : keys) {
        // The key is not 0 for any of these, even the polygon without points.
        EXPECT_NE(k, 0u);
        EXPECT_LT(k, std::uint64_t{1} << 53);
        EXPECT_EQ(static_cast<std::uint64_t>(static_cast<double>(k)), k);  // exact as a float
    }
}

}  // namespace
