// Paint-command replay on QPainter. One pass over the records; state opcodes only
// change the replay state, drawing opcodes go through one compositing step that
// applies the clips, the shadow and the blend mode.

#include "paint/paint_replay.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "elements/controls.hpp"
#include "paint/blur.hpp"

namespace vyr::xaml {

namespace {

constexpr double kDegree = 0.017453292;
// Device coordinates past this are outside every canvas: geometry reaching that
// far is cut to the canvas first, so no size reaches Qt's integer rasterizer
// out of range.
constexpr double kMaxDevice = 1e6;
constexpr double kCutMargin = 1e4;

enum Op : int32_t {
    // clang-format off
    kFillRect = 0, kStrokeRect, kFillRounded, kFillEllipse, kStrokeEllipse, kArc, kLine, kText, kSave, kRestore,
    kTransform, kFillPolygon, kStrokePolygon, kStrokeRounded, kGradient, kFillPath, kStrokePath, kClip,
    kStrokeStyle, kFont, kPointList, kPoints, kImage, kImageSource, kShadow, kBlend,
    // clang-format on
};

// How opcode 25 has a drawn item combine with what is below it.
enum Blend : int32_t {
    // clang-format off
    kBlendNormal = 0, kBlendMultiply, kBlendScreen, kBlendOverlay, kBlendDarken, kBlendLighten,
    // clang-format on
    kBlendAdd,    // colours add
    kBlendErase,  // what is drawn erases what is below, by its alpha
};

// Opcode 7's alignment code: the horizontal alignment times 4 plus the vertical anchor.
enum TextAlign : int32_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };
enum TextAnchor : int32_t { kAnchorTop = 0, kAnchorMiddle = 1, kAnchorBaseline = 2, kAnchorBottom = 3 };
constexpr int32_t kAnchorCount = 4;

bool is_fill(int32_t op) {
    return op == kFillRect || op == kFillRounded || op == kFillEllipse || op == kFillPolygon || op == kFillPath;
}
bool is_stroke(int32_t op) {
    return op == kStrokeRect || op == kStrokeEllipse || op == kArc || op == kLine || op == kStrokePolygon ||
           op == kStrokeRounded || op == kStrokePath;
}
bool is_state(int32_t op) {
    return op == kSave || op == kRestore || op == kTransform || op == kGradient ||
           (op >= kStrokeStyle && op <= kPoints) || op == kImageSource || op == kShadow || op == kBlend;
}

QColor colour_of(uint32_t packed) {
    return QColor((packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF, packed >> 24);
}

bool finite_rect(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

bool within_device_range(const QRectF& r) {
    return finite_rect(r) && std::abs(r.left()) <= kMaxDevice && std::abs(r.right()) <= kMaxDevice &&
           std::abs(r.top()) <= kMaxDevice && std::abs(r.bottom()) <= kMaxDevice;
}

QPainter::CompositionMode composition_of(int32_t blend) {
    switch (blend) {
        case kBlendMultiply: return QPainter::CompositionMode_Multiply;
        case kBlendScreen: return QPainter::CompositionMode_Screen;
        case kBlendOverlay: return QPainter::CompositionMode_Overlay;
        case kBlendDarken: return QPainter::CompositionMode_Darken;
        case kBlendLighten: return QPainter::CompositionMode_Lighten;
        case kBlendAdd: return QPainter::CompositionMode_Plus;
        case kBlendErase: return QPainter::CompositionMode_DestinationOut;
        default: return QPainter::CompositionMode_SourceOver;
    }
}

struct Shadow {
    QColor colour;
    double dx = 0, dy = 0, blur = 0;
    bool on = false;
};

struct ClipEntry {
    QPainterPath device;  // the shape mapped through the transform current at opcode 17
};

struct Saved {
    QTransform transform;
    std::size_t clips;
    Shadow shadow;
    int32_t blend;
};

struct StrokeStyle {
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miter = 10;
    std::vector<float> dashes;
    double dash_offset = 0;
};

struct Gradient {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t kind = 0;
    std::vector<paint::GradientStop> stops;
};

class Replay {
public:
    Replay(QPainter& painter, const DisplayList& list, QSizeF size, float scale)
        : painter_(painter), list_(list), scale_(scale) {
        transform_ = QTransform::fromScale(scale, scale);
        base_transform_ = painter.worldTransform();
        device_rect_ = QRectF(QPointF(0, 0), QSizeF(size.width() * scale, size.height() * scale));
    }

    void run() {
        painter_.save();
        painter_.setCompositionMode(mode_);
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto& c = list_.commands;
        for (std::size_t at = 0; at + 8 < c.size(); at += 9) command(&c[at]);
        painter_.restore();
    }

private:
    // ---- strings
    const std::string& take_string() {
        static const std::string empty;
        if (cursor_ >= list_.strings.size()) return empty;
        return list_.strings[cursor_++];
    }

    // ---- commands
    void command(const double* k) {
        const int32_t op = saturate_i32(k[0]);
        if (is_state(op)) {
            state(op, k);
            return;
        }
        const std::size_t string_at = cursor_;
        if (points_.empty()) {
            draw(op, k, transform_);
        } else {
            for (const paint::Point& p : points_) {
                cursor_ = string_at;
                draw(op, k, QTransform::fromTranslate(p.x, p.y) * transform_);
            }
        }
        // Every instance read the same string; the cursor now stands after it.
        reset_modifiers();
    }

    void reset_modifiers() {
        points_.clear();
        gradient_.stops.clear();
        stroke_style_.reset();
        font_family_.clear();
        font_weight_ = 0;
        font_italic_ = false;
        image_source_.reset();
    }

    void state(int32_t op, const double* k) {
        switch (op) {
            case kSave: saved_.push_back({transform_, clips_.size(), shadow_, blend_}); break;
            case kRestore: {
                if (saved_.empty()) break;
                Saved top = saved_.back();
                saved_.pop_back();
                if (clips_.size() > top.clips) {
                    clips_.resize(top.clips);
                    clip_dirty_ = true;
                }
                transform_ = top.transform;
                shadow_ = top.shadow;
                blend_ = top.blend;
                break;
            }
            case kTransform: {
                const QTransform a(to_f32(k[1]), to_f32(k[2]), to_f32(k[3]), to_f32(k[4]), to_f32(k[5]), to_f32(k[6]));
                transform_ = a * transform_;
                break;
            }
            case kGradient:
                gradient_.x0 = to_f32(k[1]);
                gradient_.y0 = to_f32(k[2]);
                gradient_.x1 = to_f32(k[3]);
                gradient_.y1 = to_f32(k[4]);
                gradient_.kind = saturate_i32(to_f32(k[6]));
                gradient_.stops = paint::parse_stops(take_string());
                std::stable_sort(gradient_.stops.begin(), gradient_.stops.end(),
                                 [](const auto& a, const auto& b) { return a.offset < b.offset; });
                break;
            case kStrokeStyle: {
                StrokeStyle style;
                const int32_t cap = saturate_i32(to_f32(k[1])), join = saturate_i32(to_f32(k[2]));
                style.cap = cap == 1 ? Qt::RoundCap : cap == 2 ? Qt::SquareCap : Qt::FlatCap;
                style.join = join == 1 ? Qt::RoundJoin : join == 2 ? Qt::BevelJoin : Qt::MiterJoin;
                style.miter = to_f32(k[3]);
                style.dash_offset = to_f32(k[4]);
                style.dashes = paint::parse_dashes(take_string());
                stroke_style_ = std::move(style);
                break;
            }
            case kFont: {
                font_weight_ = saturate_i32(to_f32(k[1]));
                const float italic = to_f32(k[2]);
                font_italic_ = italic != 0 || std::isnan(italic);
                font_family_ = take_string();
                break;
            }
            case kPointList:
                points_.clear();
                point_capacity_ = saturate_u64(to_f32(k[1]));
                break;
            case kPoints:
                for (int i = 0; i < 4; ++i)
                    if (points_.size() < point_capacity_)
                        points_.push_back({to_f32(k[1 + 2 * i]), to_f32(k[2 + 2 * i])});
                break;
            case kImageSource: image_source_ = QRectF(to_f32(k[1]), to_f32(k[2]), to_f32(k[3]), to_f32(k[4])); break;
            case kShadow: {
                const uint32_t colour = static_cast<uint32_t>(saturate_i64(k[8]));
                shadow_.colour = colour_of(colour);
                shadow_.dx = to_f32(k[1]);
                shadow_.dy = to_f32(k[2]);
                const float blur = to_f32(k[3]);
                shadow_.blur = blur > 0 ? blur : 0;  // NaN gives 0 too
                shadow_.on = (colour >> 24) != 0;
                break;
            }
            case kBlend: {
                const int32_t mode = saturate_i32(to_f32(k[1]));
                blend_ = mode >= kBlendNormal && mode <= kBlendErase ? mode : kBlendNormal;
                break;
            }
            default: break;
        }
    }

    // ---- geometry
    std::optional<QPainterPath> geometry(int32_t op, const double* k) {
        const float x = to_f32(k[1]), y = to_f32(k[2]), w = to_f32(k[3]), h = to_f32(k[4]);
        QPainterPath path;
        switch (op) {
            case kFillRect:
            case kStrokeRect: path.addRect(QRectF(x, y, w, h)); return path;
            case kFillRounded:
            case kStrokeRounded: {
                const float r = to_f32(k[5]);
                path.addRoundedRect(QRectF(x, y, w, h), r, r);
                return path;
            }
            case kFillEllipse:
            case kStrokeEllipse: path.addEllipse(QPointF(x + w * 0.5f, y + h * 0.5f), w * 0.5f, h * 0.5f); return path;
            case kArc: {
                const float cx = x + w * 0.5f, cy = y + h * 0.5f, rx = w * 0.5f, ry = h * 0.5f;
                const double a = to_f32(k[5]) * kDegree, sweep = to_f32(k[6]);
                path.moveTo(cx + rx * std::cos(a), cy + ry * std::sin(a));
                // Qt's angles turn counter-clockwise; the commands' clockwise.
                path.arcTo(QRectF(x, y, w, h), -to_f32(k[5]), -sweep);
                return path;
            }
            case kLine:
                path.moveTo(to_f32(k[1]), to_f32(k[2]));
                path.lineTo(to_f32(k[3]), to_f32(k[4]));
                return path;
            case kFillPolygon:
            case kStrokePolygon: return painter_path(paint::parse_points_path(take_string()));
            case kFillPath:
            case kStrokePath:
                return painter_path(paint::parse_path_commands(take_string(), saturate_i32(to_f32(k[6]))));
            case kClip: {
                const int32_t shape = saturate_i32(to_f32(k[6]));
                if (shape == 0) path.addRect(QRectF(x, y, w, h));
                else if (shape == 1) path.addRoundedRect(QRectF(x, y, w, h), to_f32(k[5]), to_f32(k[5]));
                else if (shape == 2) path.addEllipse(QPointF(x + w * 0.5f, y + h * 0.5f), w * 0.5f, h * 0.5f);
                else if (shape == 3)
                    path = painter_path(paint::parse_path_commands(take_string(), saturate_i32(to_f32(k[5]))));
                else path = painter_path(paint::parse_points_path(take_string()));
                return path;
            }
            default: return std::nullopt;
        }
    }

    QPen pen_for(int32_t op, float width, const QBrush& brush) const {
        QPen pen(brush, width);
        if (stroke_style_) {
            pen.setCapStyle(stroke_style_->cap);
            pen.setJoinStyle(stroke_style_->join);
            // Qt counts the miter limit in pen widths, the commands in half widths.
            if (std::isfinite(stroke_style_->miter)) pen.setMiterLimit(std::max(0.0, stroke_style_->miter * 0.5));
            const auto& dashes = stroke_style_->dashes;
            const bool usable = !dashes.empty() && std::all_of(dashes.begin(), dashes.end(), [](float d) {
                return std::isfinite(d) && d >= 0;
            }) && std::any_of(dashes.begin(), dashes.end(), [](float d) { return d > 0; });
            if (usable) {
                QList<qreal> pattern;
                for (float d : dashes) pattern.push_back(d / width);
                // Qt needs dash and gap pairs; an odd list repeats once.
                if (pattern.size() % 2 == 1) pattern.append(QList<qreal>(pattern));
                pen.setDashPattern(pattern);
                if (std::isfinite(stroke_style_->dash_offset)) pen.setDashOffset(stroke_style_->dash_offset / width);
            }
        } else {
            pen.setCapStyle(op == kArc || op == kLine ? Qt::RoundCap : Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setMiterLimit(5);
        }
        return pen;
    }

    std::vector<ConicStop> conic_stops() const {
        std::vector<ConicStop> stops;
        for (const auto& s : gradient_.stops) stops.push_back({s.offset, s.color});
        return stops;
    }

    // The brush of a fill or stroke; none for a conic gradient.
    std::optional<QBrush> brush_for(const QRectF& b, uint32_t colour) const {
        if (gradient_.stops.size() < 2) return QBrush(colour_of(colour));
        QGradientStops stops;
        for (const auto& s : gradient_.stops)
            if (std::isfinite(s.offset)) stops.push_back({std::clamp<double>(s.offset, 0, 1), colour_of(s.color)});
        if (stops.size() < 2) return QBrush(colour_of(colour));
        if (gradient_.kind == 2) return std::nullopt;
        if (gradient_.kind == 1) {
            const double rx = b.width() * gradient_.x1, ry = b.height() * gradient_.y1;
            if (!(rx > 0 && ry > 0)) return QBrush(stops.back().second);
            QRadialGradient radial(QPointF(0, 0), 1);
            radial.setStops(stops);
            QBrush brush(radial);
            brush.setTransform(
                QTransform::fromScale(rx, ry) *
                QTransform::fromTranslate(b.x() + b.width() * gradient_.x0, b.y() + b.height() * gradient_.y0));
            return brush;
        }
        QLinearGradient linear(b.x() + b.width() * gradient_.x0, b.y() + b.height() * gradient_.y0,
                               b.x() + b.width() * gradient_.x1, b.y() + b.height() * gradient_.y1);
        linear.setStops(stops);
        return QBrush(linear);
    }

    // The box of the shapes that are drawn from their box alone.
    static std::optional<QRectF> simple_box(int32_t op, const double* k) {
        const float x = to_f32(k[1]), y = to_f32(k[2]), w = to_f32(k[3]), h = to_f32(k[4]);
        switch (op) {
            case kFillRect:
            case kStrokeRect:
            case kFillRounded:
            case kStrokeRounded:
            case kFillEllipse:
            case kStrokeEllipse: return QRectF(x, y, w, h);
            case kLine: return QRectF(QPointF(x, y), QPointF(w, h)).normalized();
            default: return std::nullopt;
        }
    }

    void draw(int32_t op, const double* k, const QTransform& t) {
        if (op == kText) return draw_text(k, t);
        if (op == kImage) return draw_image(k, t);
        const bool stroke = is_stroke(op);
        if (op != kClip && !is_fill(op) && !stroke) return;
        const std::optional<QRectF> box = op == kClip ? std::nullopt : simple_box(op, k);
        std::optional<QPainterPath> shape;
        if (!box) {
            shape = geometry(op, k);
            if (!shape) return;
        }
        if (op == kClip) {
            clips_.push_back({t.map(*shape)});
            clip_dirty_ = true;
            return;
        }
        const float width = to_f32(k[7]);
        if (stroke && !(width > 0)) return;
        const uint32_t colour = static_cast<uint32_t>(saturate_i64(k[8]));
        const QRectF bounds = box ? box->normalized() : shape->boundingRect();
        std::optional<QBrush> brush = brush_for(bounds, colour);
        const double pad = stroke ? width : 0;
        const bool in_range = within_device_range(t.mapRect(bounds).adjusted(-pad, -pad, pad, pad));
        auto device_bounds = [&] { return t.mapRect(bounds.adjusted(-pad, -pad, pad, pad)); };
        if (!brush || !in_range) {
            // A conic fill paints an outline; so does geometry cut to the canvas.
            QPainterPath area = shape ? *shape : geometry(op, k).value_or(QPainterPath());
            if (stroke) {
                QPainterPathStroker stroker(pen_for(op, width, Qt::black));
                area = stroker.createStroke(area);
            }
            if (!in_range && !cut_to_canvas(area, t)) return;
            const QRectF area_bounds = t.mapRect(area.boundingRect());
            if (!brush) {
                const std::vector<ConicStop> stops = conic_stops();
                const double cx = gradient_.x0, cy = gradient_.y0, angle = gradient_.x1;
                composite([&](QPainter& p) { conic_fill(p, area, bounds, cx, cy, angle, stops); },
                          [&] { return area_bounds; }, t);
            } else {
                composite([&](QPainter& p) { p.fillPath(area, *brush); }, [&] { return area_bounds; }, t);
            }
            return;
        }
        if (stroke) {
            const QPen pen = pen_for(op, width, *brush);
            composite(
                [&](QPainter& p) {
                    if (!box) return p.strokePath(*shape, pen);
                    p.setPen(pen);
                    p.setBrush(Qt::NoBrush);
                    const float r = to_f32(k[5]);
                    if (op == kLine)
                        p.drawLine(QPointF(to_f32(k[1]), to_f32(k[2])), QPointF(to_f32(k[3]), to_f32(k[4])));
                    else if (op == kStrokeRect) p.drawRect(*box);
                    else if (op == kStrokeEllipse) p.drawEllipse(*box);
                    else p.drawRoundedRect(*box, r, r);
                },
                device_bounds, t);
            return;
        }
        composite(
            [&](QPainter& p) {
                if (!box) return p.fillPath(*shape, *brush);
                if (op == kFillRect) return p.fillRect(bounds, *brush);
                p.setPen(Qt::NoPen);
                p.setBrush(*brush);
                const float r = to_f32(k[5]);
                if (op == kFillEllipse) p.drawEllipse(*box);
                else p.drawRoundedRect(*box, r, r);
            },
            device_bounds, t);
    }

    // Geometry mapped to device pixels and cut to the canvas grown by a margin;
    // false when nothing finite remains. The path is then in device pixels and
    // drawn with the identity transform.
    bool cut_to_canvas(QPainterPath& area, const QTransform& t) {
        if (!t.isInvertible()) return false;
        QPainterPath device = t.map(area);
        if (!finite_rect(device.boundingRect())) return false;
        QPainterPath canvas;
        canvas.addRect(device_rect_.adjusted(-kCutMargin, -kCutMargin, kCutMargin, kCutMargin));
        device = device.intersected(canvas);
        area = t.inverted().map(device);
        return !device.isEmpty();
    }

    struct TextLayout {
        QFont font;
        QStringList lines;
        double width = 0, height = 0, baseline = 0, line_height = 0;
    };

    TextLayout make_text_layout(const std::string& text, float size) const {
        TextLayout layout;
        layout.font = QGuiApplication::font();
        // A packaged font comes as its file's address ("file:///…#Family"), loaded once.
        if (!font_family_.empty()) layout.font.setFamily(font_family_from(QString::fromStdString(font_family_)));
        layout.font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(size, 1e5f)))));
        const int weight = font_weight_ == 0 ? 400 : static_cast<uint16_t>(font_weight_);
        layout.font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
        layout.font.setItalic(font_italic_);
        const QFontMetricsF metrics(layout.font);
        layout.lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split('\n');
        for (const QString& line : layout.lines) layout.width = std::max(layout.width, metrics.horizontalAdvance(line));
        layout.line_height = metrics.lineSpacing();
        layout.height = metrics.height() + metrics.lineSpacing() * (layout.lines.size() - 1);
        layout.baseline = metrics.ascent();
        return layout;
    }

    void draw_text(const double* k, const QTransform& t) {
        const std::string& text = take_string();
        const float size = to_f32(k[5]);
        if (!(size > 0) || !std::isfinite(size)) return;
        const float x = to_f32(k[1]), y = to_f32(k[2]);
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        TextLayout layout = make_text_layout(text, size);
        const int32_t code = saturate_i32(to_f32(k[6]));
        double left = x, top = y;
        switch (code / kAnchorCount) {
            case kAlignCentre: left = x - layout.width * 0.5; break;
            case kAlignRight: left = x - layout.width; break;
            default: break;  // left, and codes past the table
        }
        switch (code % kAnchorCount) {  // a negative code leaves a negative remainder: the top
            case kAnchorMiddle: top = y - layout.height * 0.5; break;
            case kAnchorBaseline: top = y - layout.baseline; break;
            case kAnchorBottom: top = y - layout.height; break;
            default: break;
        }
        const QRectF box(left, top, layout.width, layout.height);
        if (!within_device_range(t.mapRect(box))) return;
        const QColor colour = colour_of(static_cast<uint32_t>(saturate_i64(k[8])));
        composite(
            [&](QPainter& p) {
                p.setFont(layout.font);
                p.setPen(colour);
                double baseline = top + layout.baseline;
                for (const QString& line : layout.lines) {
                    p.drawText(QPointF(left, baseline), line);
                    baseline += layout.line_height;
                }
            },
            [&] { return t.mapRect(box).adjusted(-2, -2, 2, 2); }, t);
    }

    void draw_image(const double* k, const QTransform& t) {
        const float x = to_f32(k[1]), y = to_f32(k[2]), w = to_f32(k[3]), h = to_f32(k[4]);
        if (!(w > 0 && h > 0)) return;
        // The id arrives as its low and high 32 bits, each exact in a double.
        const uint64_t id = (saturate_u64(k[8]) << 32) | (saturate_u64(k[5]) & 0xFFFFFFFFu);
        const QImage* bitmap = kept_image_bitmap(id);
        if (bitmap == nullptr) return;
        QRectF dest(x, y, w, h);
        QRectF source(0, 0, bitmap->width(), bitmap->height());
        if (image_source_) {
            const QRectF s = *image_source_;
            if (!(s.width() > 0 && s.height() > 0)) return;
            const double left = std::max(s.x(), 0.0), right = std::min(s.x() + s.width(), double(bitmap->width()));
            const double top = std::max(s.y(), 0.0), bottom = std::min(s.y() + s.height(), double(bitmap->height()));
            if (!(right > left && bottom > top)) return;
            const double kx = w / s.width(), ky = h / s.height();
            dest = QRectF(x + (left - s.x()) * kx, y + (top - s.y()) * ky, (right - left) * kx, (bottom - top) * ky);
            source = QRectF(left, top, right - left, bottom - top);
        }
        if (!within_device_range(t.mapRect(dest))) return;
        const float opacity = to_f32(k[6]);
        const double alpha = std::isnan(opacity) ? 0.0 : std::clamp<double>(opacity, 0, 1);
        composite(
            [&](QPainter& p) {
                p.setOpacity(alpha);
                p.drawImage(dest, *bitmap, source);
                p.setOpacity(1);
            },
            [&] { return t.mapRect(dest); }, t);
    }

    // ---- compositing
    void apply_clip() {
        if (!clip_dirty_) return;
        clip_dirty_ = false;
        painter_.setWorldTransform(base_transform_);
        if (clips_.empty()) {
            painter_.setClipping(false);
            return;
        }
        QPainterPath clip = clips_.front().device;
        for (std::size_t i = 1; i < clips_.size(); ++i) clip = clip.intersected(clips_[i].device);
        painter_.setClipPath(clip);
    }

    // Draws one item (a callable painting in the instance coordinates) with the
    // clips, the shadow below it and the blend mode. Painter state is set only
    // when it changes: the plain path costs no more than the drawing itself.
    template <class Draw, class Bounds>
    void composite(Draw&& draw, Bounds&& device_bounds, const QTransform& t) {
        apply_clip();
        const QPainter::CompositionMode mode = composition_of(blend_);
        if (mode != mode_) painter_.setCompositionMode(mode_ = mode);
        if (shadow_.on) draw_shadow(draw, device_bounds(), t);
        const QTransform world = t * base_transform_;
        if (world != painter_.worldTransform()) painter_.setWorldTransform(world);
        draw(painter_);
    }

    // The item's alpha, blurred and tinted, drawn below it at the scaled offset.
    template <class Draw>
    void draw_shadow(Draw& draw, QRectF bounds, const QTransform& t) {
        const double sigma = std::min(shadow_.blur * 0.5 * scale_, 250.0);
        const double spread = std::ceil(sigma * 3);
        QRectF area = bounds.adjusted(-1, -1, 1, 1) & device_rect_.adjusted(-spread, -spread, spread, spread);
        if (!within_device_range(area) || area.isEmpty()) return;
        area = area.adjusted(-spread, -spread, spread, spread).toAlignedRect();
        QImage layer(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        if (layer.isNull()) return;
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.setWorldTransform(t * QTransform::fromTranslate(-area.x(), -area.y()));
            draw(p);
        }
        QImage shadow = shadow_of(layer, sigma, shadow_.colour);
        painter_.setWorldTransform(base_transform_);
        painter_.drawImage(QPointF(area.x() + shadow_.dx * scale_, area.y() + shadow_.dy * scale_), shadow);
    }

    QPainter& painter_;
    QPainter::CompositionMode mode_ = QPainter::CompositionMode_SourceOver;
    const DisplayList& list_;
    float scale_;
    QTransform base_transform_;
    QRectF device_rect_;
    std::size_t cursor_ = 0;
    QTransform transform_;
    Shadow shadow_;
    int32_t blend_ = kBlendNormal;
    std::vector<ClipEntry> clips_;
    bool clip_dirty_ = false;
    std::vector<Saved> saved_;
    std::vector<paint::Point> points_;
    uint64_t point_capacity_ = 0;
    Gradient gradient_;
    std::optional<StrokeStyle> stroke_style_;
    std::string font_family_;
    int32_t font_weight_ = 0;
    bool font_italic_ = false;
    std::optional<QRectF> image_source_;
};

}  // namespace

int32_t saturate_i32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int64_t saturate_i64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

uint64_t saturate_u64(double value) {
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

float to_f32(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

DisplayList make_display_list(const double* values, int32_t count, const char* strings) {
    DisplayList list;
    if (values != nullptr && count > 0) list.commands.assign(values, values + count);
    const std::string_view text = strings != nullptr ? std::string_view(strings) : std::string_view();
    for (std::size_t at = 0;;) {
        const std::size_t separator = text.find('\x1f', at);
        if (separator == std::string_view::npos) {
            list.strings.emplace_back(text.substr(at));
            break;
        }
        list.strings.emplace_back(text.substr(at, separator - at));
        at = separator + 1;
    }
    return list;
}

void paint_canvas(QPainter& painter, const DisplayList& list, QSizeF size, float scale) {
    Replay(painter, list, size, scale).run();
}

QPainterPath painter_path(const paint::PathModel& model) {
    QPainterPath path;
    path.setFillRule(model.even_odd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const paint::Figure& figure : model.figures) {
        path.moveTo(figure.start.x, figure.start.y);
        for (const paint::Segment& s : figure.segments) {
            switch (s.kind) {
                case paint::Segment::Kind::Line: path.lineTo(s.points[0].x, s.points[0].y); break;
                case paint::Segment::Kind::Quad:
                    path.quadTo(s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y);
                    break;
                case paint::Segment::Kind::Cubic:
                    path.cubicTo(s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y, s.points[2].x,
                                 s.points[2].y);
                    break;
            }
        }
        if (figure.closed) path.closeSubpath();
    }
    return path;
}

}  // namespace vyr::xaml
