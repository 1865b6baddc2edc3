// The outline of a container's looks: the rounded corners its surface, border
// and drop shadow follow.

#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "elements/elements.hpp"

namespace vyr::xaml {

// Builds the closed outline of a rectangle with four separate corner radii, ordered clockwise from
// the top left, and derives those radii from a container's looks. Surface painting and masking
// share surface_path, while the border uses edge_corners with an inset rectangle.
QPainterPath corner_path(QRectF rect, const std::array<double, 4>& radii) {
    // No radius exceeds half the shorter side, so neighbouring arcs cannot overlap: in a 100 by 40
    // box, 30 becomes 20.
    const double limit = std::max(0.0, std::min(rect.width(), rect.height()) * 0.5);
    std::array<double, 4> r{};
    for (int i = 0; i < 4; ++i) r[i] = std::clamp(std::isfinite(radii[i]) ? radii[i] : 0.0, 0.0, limit);
    QPainterPath path;
    const double l = rect.left(), t = rect.top(), ri = rect.right(), b = rect.bottom();
    path.moveTo(l + r[0], t);
    path.lineTo(ri - r[1], t);
    if (r[1] > 0) path.arcTo(ri - 2 * r[1], t, 2 * r[1], 2 * r[1], 90, -90);
    path.lineTo(ri, b - r[2]);
    if (r[2] > 0) path.arcTo(ri - 2 * r[2], b - 2 * r[2], 2 * r[2], 2 * r[2], 0, -90);
    path.lineTo(l + r[3], b);
    if (r[3] > 0) path.arcTo(l, b - 2 * r[3], 2 * r[3], 2 * r[3], 270, -90);
    path.lineTo(l, t + r[0]);
    if (r[0] > 0) path.arcTo(l, t, 2 * r[0], 2 * r[0], 180, -90);
    path.closeSubpath();
    return path;
}

std::array<double, 4> ContainerWidget::surface_corners() const {
    std::array<double, 4> r{};
    // Bit i of the mask rounds corner i, so a mask of 3 rounds the two top corners.
    for (int i = 0; i < 4; ++i) r[i] = (looks.corner_mask & (1 << i)) != 0 ? looks.radius : 0.0;
    return r;
}

std::array<double, 4> ContainerWidget::edge_corners() const {
    std::array<double, 4> r{};
    // The border's centre line runs half its width inside the edge: radius 8 with width 2 gives 7.
    const double edge = std::max(0.0, looks.radius - looks.border_width * 0.5);
    for (int i = 0; i < 4; ++i) r[i] = (looks.corner_mask & (1 << i)) != 0 ? edge : 0.0;
    return r;
}

QPainterPath ContainerWidget::surface_path() const {
    if (!looks.has_surface) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), looks.bg_radius, looks.bg_radius);
        return path;
    }
    return corner_path(QRectF(rect()), surface_corners());
}

}  // namespace vyr::xaml
