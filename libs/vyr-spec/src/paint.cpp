/*
 * Turns a list of paint commands into two parallel streams: fixed-width records of doubles and the
 * strings that some of those records need. Each command is visited by an encoder, which writes
 * state records such as gradient, stroke style, font or point list before the shape or text record
 * they apply to. Strings carry no index, so they must be pushed in the same order as the records
 * that own them. Polygons and paths travel as text plus a hash key, and the other shapes as plain
 * numbers. Theme colours are resolved against one palette during encoding, so the output holds
 * only packed colours.
 */
#include "vyr/spec/paint.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "vyr/geometry/text.hpp"

namespace vyr::spec {

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
// The low 53 bits. A double represents each integer in this range exactly, so a key survives being
// stored in a record slot.
constexpr std::uint64_t kKeyMask = (std::uint64_t{1} << 53) - 1;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Per-kind seeds keep a polygon and a path over the same numbers apart.
constexpr std::uint64_t kPolygonSeed = 0x5059'4c47'0000'0001ull;
constexpr std::uint64_t kPathSeed = 0x5041'5448'0000'0002ull;

// FNV-1a over bytes: xor first, then multiply. The seed is mixed into the starting state, so equal
// input under different seeds starts from different states.
struct Fnv {
    std::uint64_t h;
    explicit Fnv(std::uint64_t seed) : h(kFnvOffset ^ seed) {}
    void byte(std::uint8_t b) {
        h ^= b;
        h *= kFnvPrime;
    }
    void f64(double v) {
        // Hashes the exact bit pattern, so 0.0 and -0.0 give different input although they compare
        // equal. Shifting out the low byte first makes the byte order independent of the host.
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    std::uint64_t key() const {
        const std::uint64_t k = h & kKeyMask;
        // Zero is never returned as a key; a masked hash of 0 becomes 1.
        return k == 0 ? 1 : k;
    }
};

using Record = std::array<double, kPaintRecordSlots>;

// Appends one whole record. Adding only full records keeps the vector's length a multiple of
// kPaintRecordSlots, so record n starts at n * kPaintRecordSlots.
void push(std::vector<double>& records, const Record& r) { records.insert(records.end(), r.begin(), r.end()); }

double op(PaintOp o) { return static_cast<double>(static_cast<std::uint8_t>(o)); }

// Swaps the two control characters 0x1E and 0x1F for spaces, one for one, so the length stays the
// same. It is applied to font family names.
std::string replace_separators(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\x1e' || c == '\x1f') c = ' ';
    }
    return out;
}

// Joins the dash lengths with single spaces and no trailing one. An empty list gives an empty
// string.
std::string dashes_text(const std::vector<double>& dashes) {
    std::string out;
    for (std::size_t i = 0; i < dashes.size(); ++i) {
        if (i) out.push_back(' ');
        vyr::geometry::float_text_append(out, dashes[i]);
    }
    return out;
}

// Returns a pointer into the brush itself, valid only while that brush lives, or nullptr for a
// solid brush. Callers use the null result as the test for "not a gradient".
const std::vector<GradientStop>* gradient_stops(const Brush& brush) {
    return std::visit(
        [](const auto& b) -> const std::vector<GradientStop>* {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, Brush::Solid>) {
                return nullptr;
            } else {
                return &b.stops;
            }
        },
        brush.value);
}

// Collects records and strings for one run over a command list. It keeps a reference to the
// palette, which must outlive it, and take() moves the buffer out, so it is meant to be the last
// call.
class Encoder {
public:
    Encoder(const ThemePalette& palette, std::size_t commands) : palette_(palette) {
        // Room for one record per command. This is only a starting size: a gradient stroke with a
        // custom style writes three records, and the vector grows as needed.
        buffer_.records.reserve(commands * kPaintRecordSlots);
    }

    void command(const PaintCommand& c) {
        std::visit([this](const auto& v) { encode(v); }, c.value);
    }

    PaintBuffer take() { return std::move(buffer_); }

private:
    // Gives the packed colour for slot 8 of a shape record. Only a solid brush has a single colour
    // to resolve against the palette.
    std::uint32_t brush_colour(const Brush& brush) const {
        if (const auto* solid = std::get_if<Brush::Solid>(&brush.value)) {
            return color_pack_argb(theme_resolve_color(solid->color, palette_));
        }
        return kOpaqueWhite;  // the gradient itself travels in the record before
    }

    // Writes the gradient record and its stops string, or nothing for a solid brush. It has to run
    // before the shape record is pushed. Slot 6 tells the kinds apart (0 linear, 1 radial, 2
    // sweep) and decides how slots 1 to 4 are read; slot 5 holds the number of stops.
    void gradient(const Brush& brush) {
        const auto* stops = gradient_stops(brush);
        if (!stops) return;
        Record r{};
        r[0] = op(PaintOp::Gradient);
        if (const auto* lin = std::get_if<Brush::Linear>(&brush.value)) {
            r[1] = lin->x0, r[2] = lin->y0, r[3] = lin->x1, r[4] = lin->y1, r[6] = 0;
        } else if (const auto* rad = std::get_if<Brush::Radial>(&brush.value)) {
            r[1] = rad->cx, r[2] = rad->cy, r[3] = rad->radius, r[6] = 1;
        } else {
            // The solid case has already returned, so only Sweep is left and std::get cannot throw
            // here.
            const auto& sw = std::get<Brush::Sweep>(brush.value);
            r[1] = sw.x, r[2] = sw.y, r[3] = sw.number, r[6] = 2;
        }
        r[5] = static_cast<double>(stops->size());
        push(buffer_.records, r);
        buffer_.strings.push_back(gradient_stops_text(*stops, palette_));
    }

    // Writes cap, join, miter limit and dashes, and stays silent for the default style. The width
    // is not part of this record; it goes into slot 7 of the shape record.
    void stroke_style(const StrokeStyle& s) {
        if (s.is_default()) return;
        push(buffer_.records, Record{op(PaintOp::StrokeStyle), static_cast<double>(s.cap), static_cast<double>(s.join),
                                     s.miter_limit, s.dash_offset, static_cast<double>(s.dashes.size()), 0, 0, 0});
        // Pushed even when there are no dashes, so each StrokeStyle record owns exactly one string
        // and later strings stay aligned.
        buffer_.strings.push_back(dashes_text(s.dashes));
    }

    // A fill has no stroke width, so slot 7 is sent as 0.
    void encode(const PaintCommand::Fill& c) {
        gradient(c.brush);
        paint_encode_shape(ShapeForm::Fill, c.shape, 0.0, brush_colour(c.brush), buffer_.records, buffer_.strings);
    }

    // The record order is style, gradient, shape, and the strings follow it: dashes, then stops,
    // then any geometry text. Reordering these calls changes both streams.
    void encode(const PaintCommand::Stroke& c) {
        stroke_style(c.style);
        gradient(c.brush);
        paint_encode_shape(ShapeForm::Stroke, c.shape, c.style.width, brush_colour(c.brush), buffer_.records,
                           buffer_.strings);
    }

    // Writes an optional Font record followed by the Text record. With no italic, family or weight
    // set, no Font record is sent. The colour is packed directly, without a palette lookup.
    void encode(const PaintCommand::Text& c) {
        if (c.italic || c.family || c.weight) {
            // Maps a zero-based weight step to hundreds: 0 gives 100, 3 gives 400, 8 gives 900. A
            // weight of 0 in the record therefore means that none was set.
            const double weight = c.weight ? (static_cast<double>(*c.weight) + 1.0) * 100.0 : 0.0;
            push(buffer_.records, Record{op(PaintOp::Font), weight, c.italic ? 1.0 : 0.0, 0, 0, 0, 0, 0, 0});
            // A missing family still pushes an empty string, so a Font record has one string in
            // either case.
            buffer_.strings.push_back(c.family ? replace_separators(*c.family) : std::string());
        }
        // Slot 6 packs two small values as align * 4 + anchor: align 2 with anchor 1 gives 9. They
        // can be separated again only while anchor stays below 4.
        push(buffer_.records, Record{op(PaintOp::Text), c.x, c.y, 0, 0, c.size,
                                     static_cast<double>(c.align) * 4.0 + static_cast<double>(c.anchor), 0,
                                     static_cast<double>(color_pack_argb(c.color))});
        buffer_.strings.push_back(c.text);
    }

    // Draws one shape at many points: a PointList record with the total, Points records with up to
    // four points each, then the shape once. Ten points take three Points records holding 4, 4 and
    // 2.
    void encode(const PaintCommand::ShapeInstances& c) {
        // Returns before the gradient is written, so an empty list leaves no state record without
        // a shape to use it.
        if (c.points.empty()) return;
        gradient(c.brush);
        push(buffer_.records,
             Record{op(PaintOp::PointList), static_cast<double>(c.points.size()), 0, 0, 0, 0, 0, 0, 0});
        for (std::size_t i = 0; i < c.points.size(); i += 4) {
            // Zeroed for each group, so unused slots of a short last group are 0. A reader must
            // take the real count from the PointList record, since (0, 0) is also a valid point.
            Record r{};
            r[0] = op(PaintOp::Points);
            for (std::size_t k = 0; k < 4 && i + k < c.points.size(); ++k) {
                r[1 + 2 * k] = c.points[i + k].x;
                r[2 + 2 * k] = c.points[i + k].y;
            }
            push(buffer_.records, r);
        }
        // The presence of a style selects stroke over fill. Here the style record comes after the
        // gradient and the points, unlike in a plain stroke, and the strings follow that order
        // too.
        if (c.style) {
            stroke_style(*c.style);
            paint_encode_shape(ShapeForm::Stroke, c.shape, c.style->width, brush_colour(c.brush), buffer_.records,
                               buffer_.strings);
        } else {
            paint_encode_shape(ShapeForm::Fill, c.shape, 0.0, brush_colour(c.brush), buffer_.records, buffer_.strings);
        }
    }

    void encode(const PaintCommand::Image& c) {
        // The source rectangle is sent only when one is set, and ahead of the Image record it
        // belongs to.
        if (c.source) {
            push(buffer_.records, Record{op(PaintOp::ImageSource), c.source->x, c.source->y, c.source->width,
                                         c.source->height, 0, 0, 0, 0});
        }
        // The key travels as its low and high 32 bits (slots 5 and 8): a double
        // holds each exactly, so no two keys meet on the way.
        push(buffer_.records,
             Record{op(PaintOp::Image), c.dest.x, c.dest.y, c.dest.width, c.dest.height,
                    static_cast<double>(c.key & 0xFFFFFFFFu), c.opacity, 0, static_cast<double>(c.key >> 32)});
    }

    // Encodes the clip in one record. Slot 6 selects the form: 1 rounded rectangle, 2 ellipse, 3
    // path, 4 polygon, and 0 for the others. Slot 5 holds the corner radius for form 1 and the
    // even-odd flag for form 3.
    void encode(const PaintCommand::Clip& c) {
        Record r{};
        r[0] = op(PaintOp::Clip);
        auto rect = [&r](const PaintRect& q) { r[1] = q.x, r[2] = q.y, r[3] = q.width, r[4] = q.height; };
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, Shape::Rect>) {
                    rect(s.rect), r[6] = 0;
                } else if constexpr (std::is_same_v<S, Shape::RoundedRect>) {
                    rect(s.rect), r[5] = s.radius, r[6] = 1;
                } else if constexpr (std::is_same_v<S, Shape::Ellipse>) {
                    rect(s.rect), r[6] = 2;
                } else if constexpr (std::is_same_v<S, Shape::Arc>) {
                    // An arc clips by its whole rectangle; its start and sweep angles are not
                    // sent.
                    rect(s.rect), r[6] = 0;
                } else if constexpr (std::is_same_v<S, Shape::Line>) {
                    r[1] = std::min(s.x0, s.x1), r[2] = std::min(s.y0, s.y1);
                    r[3] = std::max(s.x0, s.x1), r[4] = std::max(s.y0, s.y1), r[6] = 0;
                } else if constexpr (std::is_same_v<S, Shape::Path>) {
                    // Uses the same key function as drawing, so a path that is both clipped to and
                    // filled carries the same key in both records. Note that the even-odd flag
                    // sits in slot 5 here but in slot 6 of a drawn path.
                    r[1] = static_cast<double>(paint_geometry_key(c.shape)), r[5] = s.even_odd ? 1 : 0, r[6] = 3;
                    buffer_.strings.push_back(path_data_write(s.commands));
                } else {
                    r[1] = static_cast<double>(paint_geometry_key(c.shape)), r[6] = 4;
                    buffer_.strings.push_back(path_data_write_points(s.points));
                }
            },
            c.shape.value);
        push(buffer_.records, r);
    }

    // With no shadow set, the record is still written, with every slot after the opcode at 0. A
    // negative blur is raised to 0, so -3 is sent as 0.
    void encode(const PaintCommand::Shadow& c) {
        Record r{};
        r[0] = op(PaintOp::Shadow);
        if (c.shadow) {
            r[1] = c.shadow->dx, r[2] = c.shadow->dy, r[3] = c.shadow->blur < 0 ? 0.0 : c.shadow->blur;
            r[8] = static_cast<double>(color_pack_argb(theme_resolve_color(c.shadow->color, palette_)));
        }
        push(buffer_.records, r);
    }

    void encode(const PaintCommand::Blend& c) {
        push(buffer_.records, Record{op(PaintOp::Blend), static_cast<double>(c.mode), 0, 0, 0, 0, 0, 0, 0});
    }
    // Only the opcode is given; aggregate initialisation sets the remaining slots to 0, so the
    // record keeps its full width.
    void encode(const PaintCommand::Save&) { push(buffer_.records, Record{op(PaintOp::Save)}); }
    void encode(const PaintCommand::Restore&) { push(buffer_.records, Record{op(PaintOp::Restore)}); }
    void encode(const PaintCommand::Transform& c) {
        push(buffer_.records, Record{op(PaintOp::Transform), c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5], 0, 0});
    }

    // Held by reference, not copied: the caller's palette must stay alive for as long as the
    // encoder is used.
    const ThemePalette& palette_;
    PaintBuffer buffer_;
};

// Writes the separating space before the number, so a command letter followed by its numbers needs
// no other spacing.
void append_number(std::string& out, double v) {
    out.push_back(' ');
    path_number_format(v, out);
}

}  // namespace

// Width and dash offset are left out on purpose of the test: the width travels with the shape
// record, and an offset has nothing to shift when there are no dashes.
bool StrokeStyle::is_default() const noexcept { return cap == 0 && join == 0 && dashes.empty() && miter_limit == 10.0; }

PaintBuffer paint_encode_commands(std::span<const PaintCommand> commands, const ThemePalette& palette) {
    Encoder encoder(palette, commands.size());
    for (const auto& c : commands) encoder.command(c);
    return encoder.take();
}

// Takes one copy of the current palette for the whole list, so all commands resolve against the
// same theme. The local copy outlives the encoder that refers to it.
PaintBuffer paint_encode(std::span<const PaintCommand> commands) {
    const ThemePalette palette = theme_current();
    return paint_encode_commands(commands, palette);
}

// Appends exactly one record, plus one string when the shape is a polygon or a path. Slots 7 and 8
// hold width and colour for every shape; the meaning of slots 1 to 6 depends on the opcode.
// Gradient and style records must already have been pushed by the caller.
void paint_encode_shape(ShapeForm form, const Shape& shape, double width, std::uint32_t color,
                        std::vector<double>& records, std::vector<std::string>& strings) {
    const bool fill = form == ShapeForm::Fill;
    // Any 32-bit value fits a double exactly, so the packed colour can be read back without loss.
    const double colour = static_cast<double>(color);
    Record r{};
    r[7] = width;
    r[8] = colour;
    auto rect = [&r](const PaintRect& q) { r[1] = q.x, r[2] = q.y, r[3] = q.width, r[4] = q.height; };
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Shape::Rect>) {
                r[0] = op(fill ? PaintOp::FillRect : PaintOp::StrokeRect);
                rect(s.rect);
            } else if constexpr (std::is_same_v<S, Shape::RoundedRect>) {
                r[0] = op(fill ? PaintOp::FillRoundedRect : PaintOp::StrokeRoundedRect);
                rect(s.rect);
                r[5] = s.radius;
            } else if constexpr (std::is_same_v<S, Shape::Ellipse>) {
                r[0] = op(fill ? PaintOp::FillEllipse : PaintOp::StrokeEllipse);
                rect(s.rect);
            } else if constexpr (std::is_same_v<S, Shape::Arc>) {
                // Arcs and lines have a single opcode each, so the form makes no difference to it.
                // Only the width in slot 7 varies, and it is 0 when the caller asked for a fill.
                r[0] = op(PaintOp::Arc);
                rect(s.rect);
                r[5] = s.start;
                r[6] = s.sweep;
            } else if constexpr (std::is_same_v<S, Shape::Line>) {
                r[0] = op(PaintOp::Line);
                r[1] = s.x0, r[2] = s.y0, r[3] = s.x1, r[4] = s.y1;
            } else if constexpr (std::is_same_v<S, Shape::Polygon>) {
                r[0] = op(fill ? PaintOp::FillPolygon : PaintOp::StrokePolygon);
                r[1] = static_cast<double>(paint_geometry_key(shape));
                strings.push_back(path_data_write_points(s.points));
            } else {
                r[0] = op(fill ? PaintOp::FillPath : PaintOp::StrokePath);
                r[1] = static_cast<double>(paint_geometry_key(shape));
                r[6] = s.even_odd ? 1.0 : 0.0;
                strings.push_back(path_data_write(s.commands));
            }
        },
        shape.value);
    push(records, r);
}

// Hashes geometry only; colour and stroke width play no part, so a shape keeps its key when it is
// recoloured. The hash sees the full doubles while the text is rounded to six decimals, so two
// shapes with equal text can still have different keys.
std::uint64_t paint_geometry_key(const Shape& shape) noexcept {
    if (const auto* polygon = std::get_if<Shape::Polygon>(&shape.value)) {
        Fnv h(kPolygonSeed);
        for (const auto& p : polygon->points) h.f64(p.x), h.f64(p.y);
        return h.key();
    }
    if (const auto* path = std::get_if<Shape::Path>(&shape.value)) {
        Fnv h(kPathSeed);
        // The fill rule is part of the key, because the same commands can cover a different area
        // under the other rule.
        h.byte(path->even_odd ? 1 : 0);
        for (const auto& c : path->commands) {
            // The command kind goes in before its numbers. Without it, a move and a line to the
            // same point would hash alike, and a close, which has no numbers, would leave no
            // trace.
            h.byte(static_cast<std::uint8_t>(c.value.index()));
            std::visit(
                [&h](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, PathCommand::MoveTo> || std::is_same_v<V, PathCommand::LineTo>) {
                        h.f64(v.x), h.f64(v.y);
                    } else if constexpr (std::is_same_v<V, PathCommand::QuadTo>) {
                        h.f64(v.cx), h.f64(v.cy), h.f64(v.x), h.f64(v.y);
                    } else if constexpr (std::is_same_v<V, PathCommand::CubicTo>) {
                        h.f64(v.c1x), h.f64(v.c1y), h.f64(v.c2x), h.f64(v.c2y), h.f64(v.x), h.f64(v.y);
                    }
                },
                c.value);
        }
        return h.key();
    }
    // The other shapes travel as numbers; a key for them is still stable.
    Fnv h(static_cast<std::uint64_t>(shape.value.index()));
    return h.key();
}

// Writes letters and numbers separated by single spaces: a move to (1, 2), a line to (3.5, 4) and
// a close become "M 1 2 L 3.5 4 Z". An empty list gives an empty string.
std::string path_data_write(std::span<const PathCommand> commands) {
    std::string out;
    for (const auto& c : commands) {
        if (!out.empty()) out.push_back(' ');
        std::visit(
            [&out](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, PathCommand::MoveTo>) {
                    out.push_back('M'), append_number(out, v.x), append_number(out, v.y);
                } else if constexpr (std::is_same_v<V, PathCommand::LineTo>) {
                    out.push_back('L'), append_number(out, v.x), append_number(out, v.y);
                } else if constexpr (std::is_same_v<V, PathCommand::QuadTo>) {
                    out.push_back('Q');
                    for (double n : {v.cx, v.cy, v.x, v.y}) append_number(out, n);
                } else if constexpr (std::is_same_v<V, PathCommand::CubicTo>) {
                    out.push_back('C');
                    for (double n : {v.c1x, v.c1y, v.c2x, v.c2y, v.x, v.y}) append_number(out, n);
                } else {
                    out.push_back('Z');
                }
            },
            c.value);
    }
    return out;
}

// Writes each point as "x,y" with a space between points, so (1, 2) and (3, 4) become "1,2 3,4".
std::string path_data_write_points(std::span<const PaintPoint> points) {
    std::string out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i) out.push_back(' ');
        path_number_format(points[i].x, out);
        out.push_back(',');
        path_number_format(points[i].y, out);
    }
    return out;
}

// Appends the number in plain decimal form with at most six decimals and no trailing zeros,
// working on an integer count of millionths. For -1.25 the count is -1250000, which splits into 1
// and 250000 and is written as "-1.25".
void path_number_format(double value, std::string& out) {
    const double r = std::round(value * 1'000'000.0);  // half away from zero
    // NaN, infinities and values of about nine billion and up take the general formatter. The
    // limit must come before the cast below, since converting an out-of-range double to an integer
    // is undefined.
    if (std::isnan(r) || std::fabs(r) >= 9e15) {
        vyr::geometry::float_text_append(out, value);
        return;
    }
    const auto scaled = static_cast<std::int64_t>(r);
    const std::uint64_t magnitude =
        scaled < 0 ? static_cast<std::uint64_t>(-scaled) : static_cast<std::uint64_t>(scaled);
    // The sign is taken from the rounded integer, so a tiny negative such as -0.0000001 is written
    // as "0" and not "-0".
    if (scaled < 0) out.push_back('-');
    out += std::to_string(magnitude / 1'000'000u);
    std::uint64_t fraction = magnitude % 1'000'000u;
    if (fraction != 0) {
        char digits[6];
        // Filled from the right so that leading zeros are kept: 0.05 leaves a fraction of 50000,
        // stored as "050000" and trimmed to "05".
        for (int i = 5; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        int len = 6;
        while (len > 0 && digits[len - 1] == '0') --len;
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(len));
    }
}

}  // namespace vyr::spec
