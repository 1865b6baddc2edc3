// The conic (sweep) gradient: thin solid wedges around a centre, each in the
// gradient's colour at its middle angle, painted aliased inside the shape.

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "paint/paint_replay.hpp"

namespace vyr::xaml {

namespace {

constexpr int kMinSegments = 360;
constexpr int kMaxSegments = 1440;

int channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

}  // namespace

// Expects stops in ascending offset order. Positions outside the stops take the nearest end
// colour, and a NaN takes the first. Where two stops share an offset, say 0.5, t = 0.5 gives the
// first one's colour and anything above blends from the second, which makes a hard edge.
uint32_t gradient_colour_at(std::span<const ConicStop> stops, double t) {
    if (stops.empty()) return 0;
    if (!(t > stops.front().offset)) return stops.front().color;
    std::size_t next = 1;
    while (next < stops.size() && stops[next].offset < t) ++next;
    if (next == stops.size()) return stops.back().color;
    const ConicStop& a = stops[next - 1];
    const ConicStop& b = stops[next];
    const double f = b.offset > a.offset ? (t - a.offset) / (b.offset - a.offset) : 1.0;
    uint32_t out = 0;
    for (int shift : {24, 16, 8, 0}) {
        const double value = channel(a.color, shift) + (channel(b.color, shift) - channel(a.color, shift)) * f;
        out |= static_cast<uint32_t>(std::clamp<long>(std::lround(value), 0, 255)) << shift;
    }
    return out;
}

// Stop offsets join the even steps so that no wedge spans a stop and blurs a hard edge. The result
// ascends from 0 to 1 without duplicates, as neighbouring pairs become wedges.
std::vector<double> conic_boundaries(std::span<const ConicStop> stops, int segments) {
    std::vector<double> bounds;
    bounds.reserve(static_cast<std::size_t>(segments) + 1 + stops.size());
    for (int i = 0; i <= segments; ++i) bounds.push_back(static_cast<double>(i) / segments);
    for (const ConicStop& stop : stops)
        if (stop.offset > 0 && stop.offset < 1) bounds.push_back(stop.offset);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    return bounds;
}

// About two pixels of arc per wedge at radius r: 200 gives 629 wedges. The negated test also sends
// NaN to the minimum.
int conic_segments(double r) {
    const double n = std::ceil(r * std::numbers::pi);
    if (!(n > kMinSegments)) return kMinSegments;
    return n > kMaxSegments ? kMaxSegments : static_cast<int>(n);
}

void conic_fill(QPainter& painter, const QPainterPath& geometry, QRectF reference, double cx, double cy, double angle,
                std::span<const ConicStop> stops) {
    const QRectF b = geometry.boundingRect();
    if (!(b.width() > 0 && b.height() > 0)) return;
    const QPointF centre(reference.x() + reference.width() * cx, reference.y() + reference.height() * cy);
    double r = 0;
    for (QPointF corner : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()})
        r = std::max(r, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
    if (!std::isfinite(r) || !std::isfinite(angle)) return;
    const int n = conic_segments(r);
    const std::vector<double> bounds = conic_boundaries(stops, n);
    const double overlap = 0.25 / n;
    // A wedge's outer side is a chord, which runs nearer the centre than its corners. Dividing by
    // the cosine of half the widest wedge angle keeps even the chord's middle beyond the farthest
    // corner of the bounds.
    const double radius = (r + 1) * 1.01 / std::cos((1.0 / n + overlap) * 2 * std::numbers::pi * 0.5);
    const double a0 = angle / 360.0;
    // The wedges go into a layer of their own, each replacing what it covers, so
    // their small overlaps never blend twice; the layer is then drawn clipped to
    // the shape.
    const QTransform world = painter.worldTransform();
    // Limiting the layer to the device's pixels keeps its size bounded however large the shape is.
    const QRect device =
        world.mapRect(b).toAlignedRect() & QRect(0, 0, painter.device()->width(), painter.device()->height());
    if (device.isEmpty()) return;
    QImage layer(device.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter wedges(&layer);
        // World transform first, then the shift that puts the device rectangle's corner at the
        // layer's origin.
        wedges.setWorldTransform(world * QTransform::fromTranslate(-device.x(), -device.y()));
        wedges.setCompositionMode(QPainter::CompositionMode_Source);
        wedges.setPen(Qt::NoPen);
        // Backs any pixel the aliased wedges leave uncovered.
        wedges.fillRect(b, QColor::fromRgba(gradient_colour_at(stops, 1.0)));
        for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
            const double a = bounds[i];
            // Each wedge runs a little under the next, which then paints over the excess. The last
            // has no successor and would cover the start of the first, so it stops exactly at 1.
            const double end = i + 2 == bounds.size() ? bounds[i + 1] : bounds[i + 1] + overlap;
            const double t1 = (a + a0) * 2 * std::numbers::pi, t2 = (end + a0) * 2 * std::numbers::pi;
            const QPointF wedge[3] = {centre, centre + radius * QPointF(std::cos(t1), std::sin(t1)),
                                      centre + radius * QPointF(std::cos(t2), std::sin(t2))};
            wedges.setBrush(QColor::fromRgba(gradient_colour_at(stops, (a + bounds[i + 1]) * 0.5)));
            wedges.drawConvexPolygon(wedge, 3);
        }
    }
    painter.save();
    // The clip must be set before the transform is reset: the path is in the painter's own
    // coordinates, while the layer is already in device pixels.
    painter.setClipPath(geometry, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setWorldTransform(QTransform());
    painter.drawImage(device.topLeft(), layer);
    painter.restore();
}

}  // namespace vyr::xaml
