// Per-widget placement and the render effect that draws opacity, scale, rotation
// and the container's drop shadow.

#include <QPainter>
#include <QtMath>

#include <cmath>

#include "elements/elements.hpp"
#include "shell.hpp"

namespace vyr::xaml {

ElementState::ElementState(QWidget* owner) : QObject(owner), owner_(owner) {
    setObjectName("vyr_element_state");
    left = owner->x();
    top = owner->y();
}

ElementState& ElementState::of(QWidget* widget) {
    for (QObject* child : widget->children())
        if (auto* state = dynamic_cast<ElementState*>(child)) return *state;
    return *new ElementState(widget);
}

void ElementState::apply_position() { owner_->move(clamp_round(left + translate_x), clamp_round(top + translate_y)); }

void ElementState::apply_size() {
    const int w = std::isnan(width) ? owner_->width() : std::max(0, clamp_round(width));
    const int h = std::isnan(height) ? owner_->height() : std::max(0, clamp_round(height));
    owner_->resize(w, h);
}

static bool shadow_shown(QWidget* owner) {
    auto* container = dynamic_cast<ContainerWidget*>(owner);
    return container != nullptr && container->looks.has_shadow && container->looks.shadow_color.alpha() > 0;
}

void ElementState::apply_render() {
    const bool needed = opacity != 1.0 || scale_x != 1.0 || scale_y != 1.0 || rotation != 0.0 || shadow_shown(owner_);
    auto* effect = dynamic_cast<ElementEffect*>(owner_->graphicsEffect());
    if (!needed) {
        // Without an effect the subtree renders directly, which native children need.
        if (effect != nullptr) owner_->setGraphicsEffect(nullptr);
        return;
    }
    if (effect == nullptr) {
        effect = new ElementEffect(owner_);
        owner_->setGraphicsEffect(effect);
    }
    effect->refresh();
}

QTransform ElementEffect::render_transform() const {
    const ElementState& state = ElementState::of(owner_);
    const QPointF centre(owner_->width() * 0.5, owner_->height() * 0.5);
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(state.rotation);
    transform.scale(state.scale_x, state.scale_y);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

QRectF ElementEffect::boundingRectFor(const QRectF& rect) const {
    QRectF bounds = render_transform().mapRect(rect);
    if (auto* container = dynamic_cast<ContainerWidget*>(owner_); container && shadow_shown(owner_)) {
        const Looks& looks = container->looks;
        const double spread = looks.shadow_blur;
        QRectF shadow = rect.translated(looks.shadow_dx, looks.shadow_dy).adjusted(-spread, -spread, spread, spread);
        bounds |= render_transform().mapRect(shadow);
    }
    return bounds;
}

void ElementEffect::draw(QPainter* painter) {
    const ElementState& state = ElementState::of(owner_);
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    painter->setOpacity(painter->opacity() * std::clamp(state.opacity, 0.0, 1.0));
    painter->setTransform(render_transform(), true);
    if (auto* container = dynamic_cast<ContainerWidget*>(owner_); container && shadow_shown(owner_)) {
        // The blur is drawn as rings of falling alpha around the surface shape.
        const Looks& looks = container->looks;
        const QPainterPath shape = container->surface_path().translated(looks.shadow_dx, looks.shadow_dy);
        const int rings = std::max(1, static_cast<int>(std::ceil(looks.shadow_blur)));
        QColor colour = looks.shadow_color;
        painter->setPen(Qt::NoPen);
        painter->setRenderHint(QPainter::Antialiasing);
        for (int ring = rings; ring >= 1; --ring) {
            const double grow = looks.shadow_blur * ring / rings;
            QColor step = colour;
            step.setAlphaF(colour.alphaF() / (rings + 1));
            painter->setBrush(step);
            QPainterPathStroker stroker;
            stroker.setWidth(grow * 2);
            stroker.setJoinStyle(Qt::RoundJoin);
            painter->drawPath(shape.united(stroker.createStroke(shape)));
        }
        painter->setBrush(colour);
        painter->drawPath(shape);
    }
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

}  // namespace vyr::xaml
