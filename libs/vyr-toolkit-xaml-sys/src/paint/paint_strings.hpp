#pragma once
// The texts that paint commands carry: dash lists, gradient stops, point lists
// and path data. The readers never fail: they keep what they read before the
// first fault. No Qt here, so the fuzz build takes this file alone.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vyr::xaml::paint {

struct Point {
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Segment {
    enum class Kind : std::uint8_t { Line, Quad, Cubic } kind = Kind::Line;
    // One point for a line, control and end for a quadratic curve, two controls
    // and the end for a cubic one.
    Point points[3] = {};
    bool operator==(const Segment&) const = default;
};

struct Figure {
    Point start;
    bool closed = false;
    std::vector<Segment> segments;
    bool operator==(const Figure&) const = default;
};

struct PathModel {
    bool even_odd = false;
    std::vector<Figure> figures;
};

struct GradientStop {
    float offset = 0;
    std::uint32_t color = 0;  // 0xAARRGGBB
    bool operator==(const GradientStop&) const = default;
};

// The longest number at the start of text: an optional minus, digits with an
// optional fraction and exponent, or inf, infinity or nan in any case. Sets
// used to the characters it took; none when text starts with no number.
std::optional<float> read_number(std::string_view text, std::size_t& used);

// Numbers separated by spaces, up to the first other character.
std::vector<float> parse_dashes(std::string_view text);
// "offset,AARRGGBB" pairs separated by spaces, in the order written.
std::vector<GradientStop> parse_stops(std::string_view text);
// One closed figure through the x, y pairs (separated by spaces and commas).
PathModel parse_points_path(std::string_view text);
// Space-separated M, L, Q, C and Z commands; fill rule 1 is even-odd.
PathModel parse_path_commands(std::string_view text, std::int32_t fill_rule);

}  // namespace vyr::xaml::paint
