// Per-widget placement and the render effect that draws opacity, scale, rotation
// and the container's drop shadow.

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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

// A shadow fades out over its blur radius; past about a screen's size nothing of
// the fade shows, and the bound keeps every size below in int range.
constexpr double kMaxShadowRadius = 1000;
// The fade is drawn at a scale where it spans at most this many pixels, so one
// shadow costs the same for every radius, and in at most this many pixels.
constexpr double kMaxFadePixels = 16;
constexpr double kMaxShadowPixels = 1 << 20;

static double shadow_radius(const Looks& looks) { return std::min(looks.shadow_blur, kMaxShadowRadius); }

// A box blur of the given radius along rows and then columns of an alpha mask;
// its cost does not depend on the radius.
static void box_blur(QImage& mask, int radius) {
    const int w = mask.width(), h = mask.height();
    const int window = 2 * radius + 1;
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    auto pass = [&](int lines, int length, auto&& at) {
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < length; ++i) line[i] = at(l, i);
            int sum = 0;
            for (int i = 0; i < std::min(radius, length); ++i) sum += line[i];
            for (int i = 0; i < length; ++i) {
                if (i + radius < length) sum += line[i + radius];
                if (i - radius - 1 >= 0) sum -= line[i - radius - 1];
                at(l, i) = static_cast<uchar>((sum + window / 2) / window);
            }
        }
    };
    pass(h, w, [&](int y, int x) -> uchar& { return mask.scanLine(y)[x]; });
    pass(w, h, [&](int x, int y) -> uchar& { return mask.scanLine(y)[x]; });
}

QImage ElementEffect::shadow_image(const QPainterPath& shape, double radius, QColor colour, QRectF& target) {
    const QRectF bounds = shape.boundingRect().adjusted(-radius, -radius, radius, radius);
    if (!shadow_cache_.isNull() && shape == cached_shape_ && radius == cached_radius_ && colour == cached_colour_) {
        target = cached_target_;
        return shadow_cache_;
    }
    // The shape grown by half the radius, blurred by the other half: full colour at
    // the shape's edge, fading to nothing at the radius.
    const double area = std::max(1.0, bounds.width() * bounds.height());
    const double scale = std::min({1.0, kMaxFadePixels / radius, std::sqrt(kMaxShadowPixels / area)});
    const int blur = std::max(1, static_cast<int>(std::lround(radius * scale * 0.5)));
    const QSize size(static_cast<int>(std::ceil(bounds.width() * scale)) + 2,
                     static_cast<int>(std::ceil(bounds.height() * scale)) + 2);
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.translate(-bounds.topLeft());
        painter.fillPath(shape, Qt::black);
        painter.strokePath(shape, QPen(Qt::black, radius, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    box_blur(mask, blur);
    // The mask holds the share of the radius still left at each pixel. The fade is
    // that of rings one pixel apart, each adding colour of alpha a / (rings + 1).
    const double rings = std::ceil(radius);
    const double keep = 1.0 - colour.alphaF() / (rings + 1);
    std::array<uchar, 256> fade{};
    for (int i = 0; i < 256; ++i)
        fade[i] = static_cast<uchar>(std::lround(255 * (1.0 - std::pow(keep, rings * i / 255.0))));
    for (int y = 0; y < size.height(); ++y)
        for (uchar *pixel = mask.scanLine(y), *end = pixel + size.width(); pixel != end; ++pixel) *pixel = fade[*pixel];
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, mask);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor opaque = colour;
        opaque.setAlpha(255);
        painter.fillRect(image.rect(), opaque);
        // The shape itself in full colour, as it shows past the surface's edge.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.translate(-bounds.topLeft());
        painter.fillPath(shape, colour);
    }
    shadow_cache_ = image;
    cached_shape_ = shape;
    cached_radius_ = radius;
    cached_colour_ = colour;
    // The image's extra pixels map back at the same scale.
    target = QRectF(bounds.topLeft(), QSizeF(size.width() / scale, size.height() / scale));
    cached_target_ = target;
    return image;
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
        const double spread = shadow_radius(looks);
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
        const Looks& looks = container->looks;
        const QPainterPath shape = container->surface_path().translated(looks.shadow_dx, looks.shadow_dy);
        const double radius = shadow_radius(looks);
        painter->setRenderHint(QPainter::Antialiasing);
        if (radius < 0.5) {
            painter->fillPath(shape, looks.shadow_color);
        } else {
            QRectF target;
            const QImage image = shadow_image(shape, radius, looks.shadow_color, target);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, image);
        }
    }
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

}  // namespace vyr::xaml
