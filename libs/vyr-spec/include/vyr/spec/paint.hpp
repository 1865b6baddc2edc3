#pragma once
// The paint-command buffer: a canvas's drawing commands encoded as flat records of
// nine doubles plus a list of strings, the contract with the native painter.
//
// Record slot 0 is the opcode, slots 1-8 its operands; for drawing records slot 7
// is the stroke width (0 for fills) and slot 8 the packed colour 0xAARRGGBB.
// Records marked "string" in the table consume the next string, in order. An
// image record carries its 64-bit key as the low 32 bits in slot 5 and the high
// 32 bits in slot 8, each exact in a double.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "vyr/spec/theme.hpp"

namespace vyr::spec {

inline constexpr std::size_t kPaintRecordSlots = 9;

enum class PaintOp : std::uint8_t {
    FillRect = 0,
    StrokeRect = 1,
    FillRoundedRect = 2,
    FillEllipse = 3,
    StrokeEllipse = 4,
    Arc = 5,
    Line = 6,
    Text = 7,
    Save = 8,
    Restore = 9,
    Transform = 10,
    FillPolygon = 11,
    StrokePolygon = 12,
    StrokeRoundedRect = 13,
    Gradient = 14,
    FillPath = 15,
    StrokePath = 16,
    Clip = 17,
    StrokeStyle = 18,
    Font = 19,
    PointList = 20,
    Points = 21,
    Image = 22,
    ImageSource = 23,
    Shadow = 24,
    Blend = 25,
};

struct PaintPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const PaintPoint&, const PaintPoint&) = default;
};

struct PaintRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const PaintRect&, const PaintRect&) = default;
};

struct PathCommand {
    struct MoveTo {
        double x = 0.0, y = 0.0;
        friend bool operator==(const MoveTo&, const MoveTo&) = default;
    };
    struct LineTo {
        double x = 0.0, y = 0.0;
        friend bool operator==(const LineTo&, const LineTo&) = default;
    };
    struct QuadTo {
        double cx = 0.0, cy = 0.0, x = 0.0, y = 0.0;
        friend bool operator==(const QuadTo&, const QuadTo&) = default;
    };
    struct CubicTo {
        double c1x = 0.0, c1y = 0.0, c2x = 0.0, c2y = 0.0, x = 0.0, y = 0.0;
        friend bool operator==(const CubicTo&, const CubicTo&) = default;
    };
    struct Close {
        friend bool operator==(const Close&, const Close&) = default;
    };

    std::variant<MoveTo, LineTo, QuadTo, CubicTo, Close> value;
    friend bool operator==(const PathCommand&, const PathCommand&) = default;
};

struct Shape {
    struct Rect {
        PaintRect rect;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    struct RoundedRect {
        double radius = 0.0;
        PaintRect rect;
        friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
    };
    struct Ellipse {
        PaintRect rect;
        friend bool operator==(const Ellipse&, const Ellipse&) = default;
    };
    // Angles in degrees; rect bounds the arc's ellipse.
    struct Arc {
        double start = 0.0;
        double sweep = 0.0;
        PaintRect rect;
        friend bool operator==(const Arc&, const Arc&) = default;
    };
    struct Line {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Polygon {
        std::vector<PaintPoint> points;
        friend bool operator==(const Polygon&, const Polygon&) = default;
    };
    struct Path {
        std::vector<PathCommand> commands;
        std::uint8_t even_odd = 0;  // 1 even-odd filling, 0 non-zero winding
        friend bool operator==(const Path&, const Path&) = default;
    };

    std::variant<Rect, RoundedRect, Ellipse, Arc, Line, Polygon, Path> value;
    friend bool operator==(const Shape&, const Shape&) = default;
};

struct Brush {
    struct Solid {
        ThemeColor color;
        friend bool operator==(const Solid&, const Solid&) = default;
    };
    struct Linear {
        std::vector<GradientStop> stops;
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        friend bool operator==(const Linear&, const Linear&) = default;
    };
    struct Radial {
        std::vector<GradientStop> stops;
        double cx = 0.0, cy = 0.0, radius = 0.0;
        friend bool operator==(const Radial&, const Radial&) = default;
    };
    // The third gradient form: a point and one number, passed on to the painter.
    struct Sweep {
        std::vector<GradientStop> stops;
        double x = 0.0, y = 0.0, number = 0.0;
        friend bool operator==(const Sweep&, const Sweep&) = default;
    };

    std::variant<Solid, Linear, Radial, Sweep> value;

    static Brush solid(const ThemeColor& c) { return Brush{Solid{c}}; }
    bool is_gradient() const noexcept { return value.index() != 0; }
    friend bool operator==(const Brush&, const Brush&) = default;
};

struct StrokeStyle {
    std::vector<double> dashes;
    double width = 1.0;
    double miter_limit = 10.0;
    double dash_offset = 0.0;  // the fourth number: copied into the record as is
    std::uint8_t cap = 0;      // 0 flat, 1 round, 2 square
    std::uint8_t join = 0;     // 0 miter, 1 round, 2 bevel

    // Cap 0, join 0, no dashes and a miter limit of exactly 10: no style record.
    bool is_default() const noexcept;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

struct PaintShadow {
    ThemeColor color;
    double blur = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    friend bool operator==(const PaintShadow&, const PaintShadow&) = default;
};

struct PaintCommand {
    struct Fill {
        Shape shape;
        Brush brush;
        friend bool operator==(const Fill&, const Fill&) = default;
    };
    struct Stroke {
        Shape shape;
        StrokeStyle style;
        Brush brush;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };
    struct Text {
        std::string text;
        std::optional<std::string> family;
        std::uint8_t italic = 0;
        std::optional<std::uint8_t> weight;  // index: 0 is 100, 8 is 900
        double x = 0.0;
        double y = 0.0;
        double size = 0.0;
        Rgba color;
        std::uint8_t align = 0;   // 0 left, 1 centre, 2 right
        std::uint8_t anchor = 0;  // 0 top, 1 middle, 2 first baseline, 3 bottom
        friend bool operator==(const Text&, const Text&) = default;
    };
    // The shape drawn once at each point.
    struct ShapeInstances {
        Shape shape;
        std::vector<PaintPoint> points;
        std::optional<StrokeStyle> style;
        Brush brush;
        friend bool operator==(const ShapeInstances&, const ShapeInstances&) = default;
    };
    struct Image {
        std::optional<PaintRect> source;
        std::uint64_t key = 0;
        PaintRect dest;
        double opacity = 1.0;
        friend bool operator==(const Image&, const Image&) = default;
    };
    struct Clip {
        Shape shape;
        friend bool operator==(const Clip&, const Clip&) = default;
    };
    struct Shadow {
        std::optional<PaintShadow> shadow;
        friend bool operator==(const Shadow&, const Shadow&) = default;
    };
    struct Blend {
        std::uint8_t mode = 0;  // 0 to 7
        friend bool operator==(const Blend&, const Blend&) = default;
    };
    struct Save {
        friend bool operator==(const Save&, const Save&) = default;
    };
    struct Restore {
        friend bool operator==(const Restore&, const Restore&) = default;
    };
    struct Transform {
        std::array<double, 6> m{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
        friend bool operator==(const Transform&, const Transform&) = default;
    };

    std::variant<Fill, Stroke, Text, ShapeInstances, Image, Clip, Shadow, Blend, Save, Restore, Transform> value;
    friend bool operator==(const PaintCommand&, const PaintCommand&) = default;
};

struct PaintBuffer {
    std::vector<double> records;  // a multiple of kPaintRecordSlots
    std::vector<std::string> strings;

    std::size_t record_count() const noexcept { return records.size() / kPaintRecordSlots; }
    friend bool operator==(const PaintBuffer&, const PaintBuffer&) = default;
};

enum class ShapeForm : std::uint8_t { Fill, Stroke };

// Encodes the commands in order; theme colours resolve against theme_current().
PaintBuffer paint_encode(std::span<const PaintCommand> commands);
// The same against a given palette.
PaintBuffer paint_encode_commands(std::span<const PaintCommand> commands, const ThemePalette& palette);

// One shape record (its string, if any, appended to strings).
void paint_encode_shape(ShapeForm form, const Shape& shape, double width, std::uint32_t color,
                        std::vector<double>& records, std::vector<std::string>& strings);

// Deterministic, equal for equal geometry, below 2^53 and never 0.
std::uint64_t paint_geometry_key(const Shape& shape) noexcept;

// "M x y L x y Q cx cy x y C ... Z", all separated by single spaces.
std::string path_data_write(std::span<const PathCommand> commands);
// "x,y x,y ...".
std::string path_data_write_points(std::span<const PaintPoint> points);
// Six decimals at most, trailing zeros removed; appended to out.
void path_number_format(double value, std::string& out);

}  // namespace vyr::spec
