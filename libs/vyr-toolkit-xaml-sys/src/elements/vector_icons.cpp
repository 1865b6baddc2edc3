// The vector-icon text: a design size and paths with fill, stroke and outline
// data; parsed here, drawn by icon widgets and merged into single outlines.

#include <QApplication>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPalette>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "elements/elements.hpp"
#include "elements/icons.hpp"
#include "paint/paint_strings.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// A scanner of the head fields with the C library's conversions, but without
// its locale: the numbers always use a point.
class Fields {
public:
    explicit Fields(std::string_view text) : text_(text) {}

    // Gives the next run of non-space characters, cut at max. The tail of a longer run stays for
    // the next read: with max 31, a word of 40 characters comes out as 31 and then 9. At the end
    // of the text it returns false and leaves out alone.
    bool token(std::size_t max, std::string& out) {
        skip_space();
        std::size_t end = pos_;
        while (end < text_.size() && end - pos_ < max && !std::isspace(static_cast<unsigned char>(text_[end]))) ++end;
        if (end == pos_) return false;
        out.assign(text_.substr(pos_, end - pos_));
        pos_ = end;
        return true;
    }
    // from_chars accepts a minus but no plus, so a plus is stepped over by hand. When no digits
    // follow, pos_ stays at the start of the field and the result is false.
    bool integer(int& out) {
        skip_space();
        std::size_t at = pos_;
        if (at < text_.size() && text_[at] == '+') ++at;
        long long value = 0;
        auto [end, error] = std::from_chars(text_.data() + at, text_.data() + text_.size(), value);
        if (end == text_.data() + at) return false;
        // A value too large for the type still counts as read and is pinned to the nearest limit:
        // 99999999999 gives INT32_MAX. Digits beyond even long long set error, and then the sign
        // picks the limit.
        out = error == std::errc() ? static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX))
                                   : (text_[at] == '-' ? INT32_MIN : INT32_MAX);
        pos_ = static_cast<std::size_t>(end - text_.data());
        return true;
    }
    bool number(double& out) {
        skip_space();
        std::size_t at = pos_;
        if (at < text_.size() && text_[at] == '+') ++at;
        std::size_t used = 0;
        auto value = paint::read_number(text_.substr(at), used);
        if (!value) return false;
        out = *value;
        pos_ = at + used;
        return true;
    }

private:
    void skip_space() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Expects # and eight hex digits with alpha first: "#80FF0000" gives 0x80FF0000, a
// half-transparent red once packed() splits it. A token of another length gives 0, which the
// drawing code takes as "do not paint".
uint32_t colour_token(const std::string& token) {
    if (token.size() != 9 || token[0] != '#') return 0;
    uint32_t value = 0;
    std::from_chars(token.data() + 1, token.data() + 9, value, 16);
    return value;
}

QColor packed(uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24); }

// A name other than the two known ones, the empty one included, falls back to a flat cap; join_of
// falls back to a miter in the same way.
Qt::PenCapStyle cap_of(const std::string& cap) {
    return cap == "Round" ? Qt::RoundCap : cap == "Square" ? Qt::SquareCap : Qt::FlatCap;
}
Qt::PenJoinStyle join_of(const std::string& join) {
    return join == "Round" ? Qt::RoundJoin : join == "Bevel" ? Qt::BevelJoin : Qt::MiterJoin;
}

// The colour a path part shows for the element's kind.
QColor part_colour(uint32_t own, int32_t kind, uint32_t tint, const QPalette& palette) {
    // Kind 0 keeps the path's own colour. Kind 2 takes the palette's text colour and drops the
    // path's alpha. Other kinds take the tint and keep the path's alpha as a factor.
    if (kind == 0) return packed(own);
    if (kind == 2) return palette.color(QPalette::WindowText);
    QColor c = packed(tint);
    // Multiplies the two alphas on the 0 to 255 scale; adding 127 rounds to nearest. 128 with 128
    // gives 16511 / 255 = 64, and 255 leaves the other alpha unchanged.
    c.setAlpha(static_cast<int>(((own >> 24) * (tint >> 24) + 127) / 255));
    return c;
}

// Keeps the parsed geometry beside its record, so a repaint does not read the path text again.
struct PreparedPath {
    QPainterPath outline;
    VectorPath record;
};

class VectorIconWidget : public QWidget {
public:
    // The design width and height must be above zero, because paintEvent divides by them;
    // icon_element_new checks this first.
    VectorIconWidget(VectorIcon icon, std::vector<PreparedPath> paths, int32_t mode, uint32_t color, int32_t kind)
        : icon_(std::move(icon)), paths_(std::move(paths)), mode_(mode), color_(color), kind_(kind) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("vyr_vector_icon");
    }
    QSizeF design() const { return {icon_.width, icon_.height}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double sx = width() / icon_.width, sy = height() / icon_.height;
        double kx = sx, ky = sy;
        // Mode 2 stretches each axis by itself, mode 1 covers the widget, and the rest fit inside
        // it. A 24x24 design in a 48x24 widget has sx 2 and sy 1: fitting scales by 1, covering by
        // 2, stretching by 2 and 1.
        if (mode_ != 2) kx = ky = mode_ == 1 ? std::max(sx, sy) : std::min(sx, sy);
        // Centres the drawing. It comes before scale() so that the offset counts in widget units;
        // when covering, the offset is negative and both sides are cut equally.
        painter.translate((width() - icon_.width * kx) * 0.5, (height() - icon_.height * ky) * 0.5);
        painter.scale(kx, ky);
        for (const PreparedPath& p : paths_) {
            if (p.record.fill != 0) painter.fillPath(p.outline, part_colour(p.record.fill, kind_, color_, palette()));
            if (p.record.stroke != 0 && p.record.stroke_width > 0) {
                // The width is in design units and grows with the painter's scale.
                QPen pen(part_colour(p.record.stroke, kind_, color_, palette()), p.record.stroke_width);
                pen.setCapStyle(cap_of(p.record.cap));
                pen.setJoinStyle(join_of(p.record.join));
                painter.strokePath(p.outline, pen);
            }
        }
    }

private:
    VectorIcon icon_;
    std::vector<PreparedPath> paths_;
    int32_t mode_;
    uint32_t color_;
    int32_t kind_;
};

}  // namespace

VectorIcon parse_vector_icon(const char* text) {
    VectorIcon icon;
    if (text == nullptr) return icon;
    const std::string_view all(text);
    // A final newline leaves at equal to the size, which yields one empty line that is skipped;
    // without it, at ends one past the size and the loop stops.
    for (std::size_t at = 0; at <= all.size();) {
        std::size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == 'V') {
            Fields fields(line.substr(1));
            double value = 0;
            if (fields.number(value)) {
                icon.width = value;
                if (fields.number(value)) icon.height = value;
            }
        } else if (line[0] == 'P') {
            // The tab ends the head fields; everything after it is path data. A line without a tab
            // is dropped.
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos) continue;
            Fields fields(line.substr(1, tab - 1));
            std::string fill, stroke;
            int even_odd = 0;
            VectorPath path;
            // These four fields are required, in this order. A line that lacks one is dropped and
            // the other lines still count.
            if (!fields.token(31, fill) || !fields.integer(even_odd) || !fields.token(31, stroke) ||
                !fields.number(path.stroke_width))
                continue;
            // Cap and join are optional, and a join can only follow a cap.
            if (fields.token(15, path.cap)) fields.token(15, path.join);
            path.fill = colour_token(fill);
            path.even_odd = even_odd != 0;
            path.stroke = colour_token(stroke);
            path.data = std::string(line.substr(tab + 1));
            icon.paths.push_back(std::move(path));
        }
    }
    return icon;
}

// Every segment needs its own letter: in "M0 0 L10 0 10 10" the second pair is read as a command
// and the result is nullopt. So are data without an M, or with an L or C before the first one.
std::optional<QPainterPath> vector_path_geometry(const VectorPath& record) {
    QPainterPath path;
    path.setFillRule(record.even_odd ? Qt::OddEvenFill : Qt::WindingFill);
    const std::string& d = record.data;
    std::size_t at = 0;
    bool figure = false, any = false;
    auto skip = [&] {
        while (at < d.size() && (d[at] == ' ' || d[at] == ',')) ++at;
    };
    auto number = [&]() -> double {
        skip();
        // strtof's grammar, without the locale: a leading plus is allowed.
        std::size_t start = at;
        if (at < d.size() && d[at] == '+') ++at;
        std::size_t used = 0;
        auto value = paint::read_number(std::string_view(d).substr(at), used);
        if (!value) {
            // A missing number reads as 0 and the position goes back, so the next character is
            // taken as a command: "L5 Z" draws to (5, 0) and then closes.
            at = start;
            return 0;
        }
        at += used;
        return *value;
    };
    while (true) {
        skip();
        if (at >= d.size()) break;
        const char command = d[at++];
        if (command == 'M') {
            // Two declarators run left to right; calling number() twice inside the moveTo
            // arguments would leave the order of x and y open.
            const double x = number(), y = number();
            path.moveTo(x, y);
            figure = any = true;
        } else if (command == 'L') {
            if (!figure) return std::nullopt;
            const double x = number(), y = number();
            path.lineTo(x, y);
        } else if (command == 'C') {
            if (!figure) return std::nullopt;
            double v[6];
            for (double& value : v) value = number();
            path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (command == 'Z' || command == 'z') {
            if (figure) path.closeSubpath();
        } else {
            return std::nullopt;
        }
    }
    if (!any) return std::nullopt;
    return path;
}

QPainterPath vector_icon_outline(const VectorIcon& icon) {
    QPainterPath outline;
    bool any = false;
    for (const VectorPath& record : icon.paths) {
        // An invisible path is passed over before its data is parsed, so bad data in it does no
        // harm.
        if (record.fill == 0 && record.stroke == 0) continue;
        auto geometry = vector_path_geometry(record);
        // One unreadable visible path empties the whole outline, whereas icon_element_new just
        // leaves such a path out.
        if (!geometry) return {};
        if (record.fill != 0) {
            outline = any ? outline.united(*geometry) : *geometry;
            any = true;
        }
        if (record.stroke != 0 && record.stroke_width > 0) {
            QPainterPathStroker stroker;
            stroker.setWidth(record.stroke_width);
            stroker.setCapStyle(cap_of(record.cap));
            stroker.setJoinStyle(join_of(record.join));
            stroker.setMiterLimit(5);
            // Turns the line into the area it covers, so that filling the outline also shows the
            // strokes.
            const QPainterPath widened = stroker.createStroke(*geometry);
            outline = any ? outline.united(widened) : widened;
            any = true;
        }
    }
    return outline.simplified();
}

QWidget* icon_element_new(const char* text, int32_t mode, uint32_t color, int32_t kind) {
    VectorIcon icon = parse_vector_icon(text);
    // Written as !(x > 0) so that NaN is rejected too. The widget is returned without a parent,
    // and null means there is nothing to draw.
    if (icon.paths.empty() || !(icon.width > 0) || !(icon.height > 0)) return nullptr;
    std::vector<PreparedPath> paths;
    for (const VectorPath& record : icon.paths) {
        auto geometry = vector_path_geometry(record);
        if (!geometry) continue;
        paths.push_back({*geometry, record});
    }
    if (paths.empty()) return nullptr;
    return new VectorIconWidget(std::move(icon), std::move(paths), mode, color, kind);
}

std::optional<QSizeF> icon_design_size(QWidget* widget) {
    if (auto* icon = dynamic_cast<VectorIconWidget*>(widget)) return icon->design();
    return std::nullopt;
}

std::optional<ScaledOutline> scaled_icon_outline(const char* text, double size) {
    VectorIcon icon = parse_vector_icon(text);
    if (icon.paths.empty() || !(icon.width > 0) || !(icon.height > 0)) return std::nullopt;
    QPainterPath outline = vector_icon_outline(icon);
    if (outline.isEmpty()) return std::nullopt;
    // The longer side becomes size: a 24x12 design at size 48 is scaled by 2 to 48x24.
    const double scale = size / std::max(icon.width, icon.height);
    if (!std::isfinite(scale) || !(scale > 0)) return std::nullopt;
    return ScaledOutline{QTransform::fromScale(scale, scale).map(outline), QSizeF(icon.width, icon.height) * scale};
}

// Restores the newline and tab that parse_vector_icon splits on.
std::string vector_icon_text_from_wire(std::string_view wire) {
    std::string text(wire);
    std::replace(text.begin(), text.end(), '\x1f', '\n');
    std::replace(text.begin(), text.end(), '\x1e', '\t');
    return text;
}

}  // namespace vyr::xaml
