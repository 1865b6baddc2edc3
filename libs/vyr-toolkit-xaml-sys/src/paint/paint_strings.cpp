// Readers of the paint-command texts. Lenient by design: the painter draws what
// was readable rather than failing a whole frame on one bad string.

#include "paint/paint_strings.hpp"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vyr::xaml::paint {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is folded to lower case, so word must already be written in lower case.
bool starts_with_word(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[i]) != word[i]) return false;
    return true;
}

// Converting a finite double beyond the float range is undefined in C++, so the bounds are tested
// before the cast: 1e39 becomes infinity. NaN returns first because both comparisons are false for
// it.
float to_float(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace

// Scans the extent of the number by hand, then has std::from_chars convert exactly that stretch.
// On success used is at least 1, which the loops of the list readers rely on to move forward; on
// failure it is 0.
std::optional<float> read_number(std::string_view text, std::size_t& used) {
    used = 0;
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    const std::string_view rest = text.substr(at);
    // The longer word comes first: with "inf" in front, "infinity" would match after three
    // characters and leave "inity" unread.
    for (std::string_view word : {std::string_view("infinity"), std::string_view("inf")}) {
        if (starts_with_word(rest, word)) {
            used = at + word.size();
            return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        }
    }
    if (starts_with_word(rest, "nan")) {
        used = at + 3;
        return std::numeric_limits<float>::quiet_NaN();
    }
    const std::size_t digits_start = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    bool any_digit = at > digits_start;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction = ++at;
        while (at < text.size() && is_digit(text[at])) ++at;
        any_digit = any_digit || at > fraction;
    }
    // One digit on either side of the point is enough, so "5." and ".5" are numbers, while "-",
    // "." and "e5" are not.
    if (!any_digit) return std::nullopt;
    const std::size_t mantissa_end = at;
    bool negative_exponent = false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) {
            negative_exponent = text[exponent] == '-';
            ++exponent;
        }
        const std::size_t exponent_digits = exponent;
        while (exponent < text.size() && is_digit(text[exponent])) ++exponent;
        // An exponent without digits is not part of the number: "2e+" gives 2 with used at 1, and
        // the caller finds "e+" next.
        at = exponent > exponent_digits ? exponent : mantissa_end;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + at, value);
    used = at;
    if (error == std::errc::result_out_of_range) {
        // Only the exponent can take a number out of range here.
        value = negative_exponent ? 0.0 : std::numeric_limits<double>::infinity();
        if (negative) value = -value;
    } else if (error != std::errc() || end != text.data() + at) {
        used = 0;
        return std::nullopt;
    }
    // The value may still fit a double but not a float, so the narrowing makes its own range
    // check.
    return to_float(value);
}

// A number ends where its characters stop, so no space is needed before a minus: "4-2" gives 4 and
// -2. In "4 2,3" the comma ends the reading after 4 and 2.
std::vector<float> parse_dashes(std::string_view text) {
    std::vector<float> dashes;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t used = 0;
        auto number = read_number(text.substr(at), used);
        if (!number) break;
        dashes.push_back(*number);
        at += used;
    }
    return dashes;
}

// A stop is stored only once its offset and colour are both read, so a broken last pair leaves
// nothing behind. "0,80FF0000 1,FF" gives 0x80FF0000 at 0 and 0x000000FF at 1; short colours fill
// from the low end, here with alpha 0.
std::vector<GradientStop> parse_stops(std::string_view text) {
    std::vector<GradientStop> stops;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t used = 0;
        auto offset = read_number(text.substr(at), used);
        if (!offset) break;
        at += used;
        if (at >= text.size()) break;
        ++at;  // the separator, whatever it is
        std::uint32_t color = 0;
        std::size_t digits = 0;
        bool overflow = false;
        while (at < text.size()) {
            const char c = lower(text[at]);
            int digit = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            if (digit < 0) break;
            // Above this value the top four bits are in use and another shift would push them out.
            // Leading zeros therefore don't count towards the eight digits, but a ninth
            // significant digit ends the list without this stop.
            if (color > 0x0FFFFFFFu) {
                overflow = true;
                break;
            }
            color = (color << 4) | static_cast<std::uint32_t>(digit);
            ++digits;
            ++at;
        }
        if (digits == 0 || overflow) break;
        stops.push_back({*offset, color});
    }
    return stops;
}

// The first pair becomes the start and each later pair a line: "0,0 10,0 10,10" gives start (0,0)
// and two segments, with closed standing for the way back. An x without a y is dropped. Empty text
// still yields one closed figure at (0,0) without segments.
PathModel parse_points_path(std::string_view text) {
    PathModel model;
    Figure figure;
    figure.closed = true;
    std::size_t at = 0;
    auto skip = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == ',')) ++at;
    };
    bool first = true;
    while (true) {
        skip();
        if (at >= text.size()) break;
        std::size_t used = 0;
        auto x = read_number(text.substr(at), used);
        if (!x) break;
        at += used;
        skip();
        auto y = read_number(text.substr(at), used);
        if (!y) break;
        at += used;
        if (first) {
            figure.start = {*x, *y};
            first = false;
        } else {
            Segment segment;
            segment.points[0] = {*x, *y};
            figure.segments.push_back(segment);
        }
    }
    model.figures.push_back(std::move(figure));
    return model;
}

// Splits the text into tokens first, then walks them with one cursor that commands and their
// operands share. "M 0 0 L 10 0 Z" gives one closed figure with a single line.
PathModel parse_path_commands(std::string_view text, std::int32_t fill_rule) {
    PathModel model;
    model.even_odd = fill_rule == 1;
    // These are views into text, so nothing is copied and they hold only while text does.
    std::vector<std::string_view> tokens;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t space = text.find(' ', at);
        if (space == std::string_view::npos) space = text.size();
        if (space > at) tokens.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    std::size_t cursor = 0;
    // Takes one token per call, readable or not; an unreadable or absent operand counts as 0. What
    // follows the number within a token is ignored, so "1,2" reads as 1.
    auto number = [&]() -> float {
        if (cursor >= tokens.size()) return 0;
        std::size_t used = 0;
        auto value = read_number(tokens[cursor++], used);
        return value.value_or(0.0f);
    };
    auto point = [&]() -> Point {
        // x is read in its own statement because each call moves the cursor; y must come second.
        const float x = number();
        return {x, number()};
    };
    Figure* current = nullptr;
    while (cursor < tokens.size()) {
        const std::string_view token = tokens[cursor++];
        // Surplus operands are passed over here or in the default case, so "L 1 2 3 4" draws one
        // line and does not repeat the command.
        if (token.size() != 1) continue;
        const char command = token[0];
        if (command == 'M') {
            Figure figure;
            figure.start = point();
            model.figures.push_back(std::move(figure));
            // Adding a figure can move the vector's storage, so the pointer is taken anew after
            // every push.
            current = &model.figures.back();
            continue;
        }
        // Nothing can be drawn before the first M has opened a figure.
        if (current == nullptr) continue;
        Segment segment;
        switch (command) {
            case 'L': segment.points[0] = point(); break;
            case 'Q':
                segment.kind = Segment::Kind::Quad;
                segment.points[0] = point();
                segment.points[1] = point();
                break;
            case 'C':
                segment.kind = Segment::Kind::Cubic;
                segment.points[0] = point();
                segment.points[1] = point();
                segment.points[2] = point();
                break;
            // This continue belongs to the while loop and so skips the push_back below. The figure
            // stays current, and a later L without an M still adds to it.
            case 'Z': current->closed = true; continue;
            default: continue;
        }
        current->segments.push_back(segment);
    }
    return model;
}

}  // namespace vyr::xaml::paint
