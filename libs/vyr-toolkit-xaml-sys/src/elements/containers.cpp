// Containers: the plain background, card, corners and page background on
// "vyr_bg"; surfaces with gradients, border ("vyr_edge") and drop shadow
// ("vyr_shadow"); and the two modal-cover entries.

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRegion>
#include <QShortcut>

#include <cmath>
#include <optional>

#include "elements/elements.hpp"
#include "paint/paint_replay.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// One helper child of a container; it paints its share of the looks.
class LookChild : public QWidget {
public:
    // The container owns the helper as its Qt parent. Mouse and focus are switched off so that the
    // helper never takes input from the content. The explicit show is needed because a child added
    // to a visible parent stays hidden otherwise.
    LookChild(ContainerWidget* container, const char* name) : QWidget(container), container_(container) {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, container->width(), container->height());
        show();
    }

protected:
    // The object name selects what is painted, and a "vyr_shadow" helper matches no branch and
    // paints nothing. The looks are read at paint time, so a setter only has to change them and
    // call refresh.
    void paintEvent(QPaintEvent*) override {
        const Looks& looks = container_->looks;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        const QString name = objectName();
        if (name == "vyr_bg") {
            QPainterPath path;
            path.addRoundedRect(area, looks.bg_radius, looks.bg_radius);
            painter.fillPath(path, looks.bg_color);
        } else if (name == "vyr_surface") {
            const QPainterPath path = container_->surface_path();
            switch (looks.fill) {
                case Looks::Fill::Solid: painter.fillPath(path, looks.surface_color); break;
                case Looks::Fill::Linear:
                case Looks::Fill::Radial: painter.fillPath(path, looks.gradient); break;
                case Looks::Fill::Conic: {
                    // The stops in the order the backend gave them.
                    std::vector<ConicStop> stops;
                    for (const GradientStop& stop : looks.conic_stops) stops.push_back({stop.offset, stop.color});
                    conic_fill(painter, path, area, looks.conic_cx, looks.conic_cy, looks.conic_angle, stops);
                    break;
                }
            }
        } else if (name == "vyr_edge" && looks.border_width > 0) {
            // A pen is centred on its path, so the path moves in by half the width. With a width
            // of 4 it runs 2 units inside, and the outer half of the stroke is not cut off at the
            // widget's edge.
            const double half = looks.border_width * 0.5;
            QPen pen(looks.border_color, looks.border_width);
            // Corners left square by the mask stay sharp; Qt's default join would bevel them.
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(corner_path(area.adjusted(half, half, -half, -half), container_->edge_corners()));
        }
    }

private:
    ContainerWidget* container_;
};

// Turns NaN and infinities from callers into 0 before they reach geometry or gradients.
double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

// Deleting at once, not later, takes the helper out of the children list, so the next child_named
// call no longer finds it.
void remove_child_named(ContainerWidget* container, const char* name) {
    if (QWidget* child = container->child_named(name)) delete child;
}

// Callers check the arrays and the count first. Offsets are forced into the range Qt accepts for
// gradient stops: 1.4 becomes 1, and NaN becomes 0.
QGradientStops make_stops(const double* offsets, const uint32_t* colors, int32_t count) {
    QGradientStops stops;
    for (int32_t i = 0; i < count; ++i)
        stops.append({std::clamp(finite_or_zero(offsets[i]), 0.0, 1.0), color_from_packed(colors[i])});
    return stops;
}

// Runs the body inside the entry guard. A handle that does not lead to a container makes the call
// do nothing.
template <class F>
void with_container(void* element, F&& body) {
    entry_guard([&] {
        if (ContainerWidget* container = container_of(element)) body(container);
    });
}

// Lives as a child of the cover widget and is destroyed with it. vyr_xaml_cover_escape finds it
// again among the children, so a cover has one shortcut however many callbacks are registered.
struct CoverEscape : public QObject {
    CoverEscape(QWidget* owner) : QObject(owner), shortcut(new QShortcut(QKeySequence(Qt::Key_Escape), owner)) {
        // Escape reacts only while focus is on the owner or inside it, so the cover needs to hold
        // focus for the key to work.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] {
            // The callback runs from a Qt signal, and an exception must not travel through Qt's
            // event dispatch.
            try {
                // The first accelerator handles the key, as in a list of accelerators.
                if (!callbacks.empty()) callbacks.front().second(callbacks.front().first);
            } catch (...) {}
        });
    }
    QShortcut* shortcut;
    std::vector<std::pair<uint64_t, VyrTokenFn>> callbacks;
};

}  // namespace

// Alpha is in the top byte, followed by red, green and blue: 0x80FF0000 is red at alpha 128.
// QColor takes alpha last.
QColor color_from_packed(uint32_t packed) {
    return QColor((packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF, (packed >> 24) & 0xFF);
}

ContainerWidget::ContainerWidget() {
    setProperty("vyr_panel", true);
    // Qt does not fill the widget before painting, so whatever lies behind shows through where no
    // helper paints.
    setAttribute(Qt::WA_NoSystemBackground);
}

// Looks at direct children only and checks the type as well as the name, so a content widget that
// happens to carry the same object name is never returned.
QWidget* ContainerWidget::child_named(const char* name) const {
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && widget->objectName() == QLatin1String(name) && dynamic_cast<LookChild*>(widget))
            return widget;
    }
    return nullptr;
}

// Qt keeps child widgets in stacking order and updates it on raise and lower, so the first one is
// the lowest.
static QWidget* first_widget_child(const QWidget* parent) {
    for (QObject* child : parent->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) return widget;
    return nullptr;
}

// A background helper is reused only when it is the lowest child widget. Otherwise a new one is
// created and lowered beneath the content.
QWidget* ContainerWidget::ensure_bg_rect() {
    QWidget* first = first_widget_child(this);
    if (first != nullptr && first->objectName() == "vyr_bg" && dynamic_cast<LookChild*>(first)) return first;
    auto* bg = new LookChild(this, "vyr_bg");
    bg->lower();
    return bg;
}

// Helpers belong to no layout, so their size is set by hand here. The mask also depends on the
// current size and has to be rebuilt with them.
void ContainerWidget::relayout_looks() {
    for (const char* name : {"vyr_bg", "vyr_surface", "vyr_edge", "vyr_shadow"})
        if (QWidget* child = child_named(name)) child->setGeometry(0, 0, width(), height());
    // Child widgets can only be clipped by a mask, which is not anti-aliased.
    const bool clip_surface = looks.has_surface && looks.clip && looks.radius > 0;
    // Two separate requests lead to a mask: a surface that clips and has a radius, or a plain
    // container whose corners were set. surface_path picks the matching outline for either.
    if (clip_surface || (looks.corner_clip && looks.bg_radius > 0)) {
        setMask(QRegion(surface_path().toFillPolygon().toPolygon()));
    } else {
        // Without this, a mask from earlier looks would go on cutting the content after clipping
        // is turned off.
        clearMask();
    }
}

// The common last step after a change to the looks. Geometry and mask come first, then the helpers
// repaint, and apply_render brings the element's render effect, which draws the shadow, up to
// date.
void ContainerWidget::refresh() {
    relayout_looks();
    for (QObject* child : children())
        if (auto* look = dynamic_cast<LookChild*>(child)) look->update();
    ElementState::of(this).apply_render();
    update();
}

void ContainerWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout_looks();
}

// Only writes bg_color, so the caller has to refresh afterwards. Containers without a theme brush
// return early and keep their explicit colour.
void ContainerWidget::apply_theme_brush() {
    if (looks.bg_brush == Looks::ThemeBrush::None) return;
    const bool card = looks.bg_brush == Looks::ThemeBrush::Card;
    // The table's brushes follow the desktop and the window's theme; an override or
    // an application theme takes the fixed colours.
    std::optional<uint32_t> brush;
    if (theme_override() == 0 && app_theme() == 0)
        brush =
            theme_resource_color(card ? "CardBackgroundFillColorDefaultBrush" : "ApplicationPageBackgroundThemeBrush",
                                 window_is_dark(host_of(this)));
    if (brush) {
        looks.bg_color = color_from_packed(*brush);
    } else if (card) {
        // Alpha 0x14 is 20 of 255, about 8 percent, so this grey merely tints what is behind the
        // card and serves both light and dark themes.
        looks.bg_color = QColor(0x80, 0x80, 0x80, 0x14);
    } else {
        const int grey = effective_dark_theme() ? 0x20 : 0xF3;
        looks.bg_color = QColor(grey, grey, grey);
    }
}

// A null window means all widgets of the application. Containers whose brush is None are skipped,
// so colours set by the caller survive a theme change.
static void reapply_container_themes(QWidget* window) {
    const QList<QWidget*> widgets = window != nullptr ? window->findChildren<QWidget*>() : QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        auto* container = dynamic_cast<ContainerWidget*>(widget);
        if (container == nullptr || container->looks.bg_brush == Looks::ThemeBrush::None) continue;
        container->apply_theme_brush();
        container->refresh();
    }
}

// Theme changes reach the containers' theme brushes.
static const bool container_themes_followed = (set_container_theme_hook(&reapply_container_themes), true);

// Gives null when the handle has no widget or its widget is another kind of element.
ContainerWidget* container_of(void* handle) { return dynamic_cast<ContainerWidget*>(handle_widget(handle)); }

// The raise keeping "vyr_edge" above content added later.
static void keep_edge_on_top(QWidget* parent) {
    // A parent that is no container, or a container without a border, is left as it is.
    if (auto* container = dynamic_cast<ContainerWidget*>(parent))
        if (QWidget* edge = container->child_named("vyr_edge")) edge->raise();
}

// Children the element tree gives a container go below its border.
static const bool edge_kept_on_top = (set_attach_hook(&keep_edge_on_top), true);

}  // namespace vyr::xaml

using namespace vyr::xaml;

// A new container has no helpers yet; the setters below add them when first needed. The result is
// null without a QApplication, as Qt cannot create widgets before it.
extern "C" void* vyr_xaml_container_new(void) {
    return entry_guard([]() -> void* {
        if (QApplication::instance() == nullptr) return nullptr;
        auto* container = new ContainerWidget;
        adopt_element(container);
        return make_native_handle(container);
    });
}

// On a surface the colour replaces a gradient. On a plain container it also drops the theme brush,
// or the next theme change would overwrite the colour. Callers stop a running colour animation
// first.
static void set_background_now(ContainerWidget* container, uint32_t color) {
    Looks& looks = container->looks;
    if (looks.has_surface) {
        looks.conic_stops.clear();
        looks.fill = Looks::Fill::Solid;
        looks.surface_color = color_from_packed(color);
    } else {
        container->ensure_bg_rect();
        looks.bg_brush = Looks::ThemeBrush::None;
        looks.bg_color = color_from_packed(color);
    }
    container->refresh();
}

extern "C" void vyr_xaml_container_set_background(void* element, uint32_t color) {
    with_container(element, [&](ContainerWidget* container) {
        // A running animation would otherwise overwrite the new colour at its next step.
        stop_property_animation(element, "BgColor");
        set_background_now(container, color);
    });
}

extern "C" void vyr_xaml_container_animate_background(void* element, uint32_t color, const VyrAnim* anim) {
    with_container(element, [&](ContainerWidget* container) {
        Looks& looks = container->looks;
        // Only one solid colour can be blended into another. A gradient fill, or a call without an
        // animation, switches to the new colour at once.
        const bool solid = !looks.has_surface || looks.fill == Looks::Fill::Solid;
        if (anim == nullptr || !solid) {
            stop_property_animation(element, "BgColor");
            set_background_now(container, color);
            return;
        }
        if (!looks.has_surface) {
            container->ensure_bg_rect();
            // Dropped before the animation starts, so a theme change halfway cannot put its own
            // colour in between.
            looks.bg_brush = Looks::ThemeBrush::None;
        }
        // Each animation step writes into these same fields, so a new animation begins at the
        // colour reached so far and does not jump back.
        const QColor start = looks.has_surface ? looks.surface_color : looks.bg_color;
        // The container may be deleted while the animation runs; the guarded pointer then turns
        // null and the step does nothing.
        QPointer<ContainerWidget> target(container);
        animate_color(element, start, color_from_packed(color), *anim, [target](QColor value) {
            if (target.isNull()) return;
            // Checked at every step, because the container may have been given a surface since the
            // animation began.
            if (target->looks.has_surface) target->looks.surface_color = value;
            else target->looks.bg_color = value;
            target->refresh();
        });
    });
}

extern "C" void vyr_xaml_container_set_card(void* element, double radius) {
    with_container(element, [&](ContainerWidget* container) {
        container->ensure_bg_rect();
        container->looks.bg_brush = Looks::ThemeBrush::Card;
        container->apply_theme_brush();
        // Negative and non-finite radii become 0. corner_clip is untouched, so a card's radius
        // alone rounds the background without masking the content.
        container->looks.bg_radius = std::max(0.0, finite_or_zero(radius));
        container->refresh();
    });
}

extern "C" void vyr_xaml_container_set_corner(void* element, double radius) {
    with_container(element, [&](ContainerWidget* container) {
        container->ensure_bg_rect();
        container->looks.bg_radius = std::max(0.0, finite_or_zero(radius));
        // A surface has its own clip flag, so corner clipping is switched on only for plain
        // containers.
        if (!container->looks.has_surface) container->looks.corner_clip = true;
        container->refresh();
    });
}

// Leaves bg_radius alone, so a corner radius set earlier still shapes the page background.
extern "C" void vyr_xaml_default_background(void* element) {
    with_container(element, [&](ContainerWidget* container) {
        container->ensure_bg_rect();
        container->looks.bg_brush = Looks::ThemeBrush::Page;
        container->apply_theme_brush();
        container->refresh();
    });
}

extern "C" void vyr_xaml_container_set_surface(void* element, double radius, int32_t corner_mask, int32_t clip) {
    with_container(element, [&](ContainerWidget* container) {
        Looks& looks = container->looks;
        // The first call turns a plain container into a surface. Later calls change only the
        // radius, corner mask and clipping and keep the fill, border and shadow.
        if (!looks.has_surface) {
            QWidget* first = first_widget_child(container);
            // The surface helper takes over from the plain background, which is removed together
            // with its theme brush and corner clipping.
            if (first != nullptr && first == container->child_named("vyr_bg")) delete first;
            looks.bg_brush = Looks::ThemeBrush::None;
            looks.corner_clip = false;
            looks.has_surface = true;
            looks.fill = Looks::Fill::Solid;
            // Fully transparent until a background colour or a gradient is set.
            looks.surface_color = QColor(0, 0, 0, 0);
            (new LookChild(container, "vyr_surface"))->lower();
        }
        looks.radius = std::max(0.0, finite_or_zero(radius));
        // Only the low four bits name corners: 0x13 becomes 3, the two top corners.
        looks.corner_mask = corner_mask & 0xF;
        looks.clip = clip != 0;
        container->refresh();
    });
}

extern "C" void vyr_xaml_container_set_border(void* element, uint32_t color, double width) {
    with_container(element, [&](ContainerWidget* container) {
        Looks& looks = container->looks;
        // Border, gradients and shadow take effect only after vyr_xaml_container_set_surface;
        // before it, the call is ignored.
        if (!looks.has_surface) return;
        // NaN fails the first test and infinity the second. Like zero and negative widths, they
        // remove the border.
        if (width > 0 && std::isfinite(width)) {
            if (container->child_named("vyr_edge") == nullptr) new LookChild(container, "vyr_edge");
            looks.border_color = color_from_packed(color);
            looks.border_width = width;
            keep_edge_on_top(container);
        } else {
            remove_child_named(container, "vyr_edge");
            looks.border_width = 0;
        }
        container->refresh();
    });
}

extern "C" void vyr_xaml_container_set_linear_gradient(void* element, const double* points, const double* offsets,
                                                       const uint32_t* colors, int32_t count) {
    with_container(element, [&](ContainerWidget* container) {
        Looks& looks = container->looks;
        // points must hold four numbers, the start x and y and then the end x and y. count covers
        // only the offsets and colours.
        if (!looks.has_surface || count < 1 || points == nullptr || offsets == nullptr || colors == nullptr) return;
        looks.conic_stops.clear();
        QLinearGradient gradient(QPointF(finite_or_zero(points[0]), finite_or_zero(points[1])),
                                 QPointF(finite_or_zero(points[2]), finite_or_zero(points[3])));
        // Coordinates are fractions of the painted shape's bounds, so a line from 0, 0 to 1, 1
        // runs from corner to corner at any size, and resizing needs no new gradient.
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setStops(make_stops(offsets, colors, count));
        looks.gradient = QBrush(gradient);
        looks.fill = Looks::Fill::Linear;
        container->refresh();
    });
}

extern "C" void vyr_xaml_container_set_radial_gradient(void* element, double center_x, double center_y, double radius,
                                                       const double* offsets, const uint32_t* colors, int32_t count) {
    with_container(element, [&](ContainerWidget* container) {
        Looks& looks = container->looks;
        if (!looks.has_surface || count < 1 || offsets == nullptr || colors == nullptr) return;
        looks.conic_stops.clear();
        const QPointF centre(finite_or_zero(center_x), finite_or_zero(center_y));
        // The focal point equals the centre, so the colours spread evenly. The radius is a
        // fraction too: 0.5 in a 200 by 100 box reaches 100 units sideways and 50 up, giving an
        // ellipse.
        QRadialGradient gradient(centre, std::max(0.0, finite_or_zero(radius)), centre);
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setStops(make_stops(offsets, colors, count));
        looks.gradient = QBrush(gradient);
        looks.fill = Looks::Fill::Radial;
        container->refresh();
    });
}

extern "C" void vyr_xaml_container_set_conic_gradient(void* element, double center_x, double center_y,
                                                      double start_angle, const double* offsets, const uint32_t* colors,
                                                      int32_t count) {
    with_container(element, [&](ContainerWidget* container) {
        Looks& looks = container->looks;
        if (!looks.has_surface || count < 1 || offsets == nullptr || colors == nullptr) return;
        // The stops are appended one by one, so those of an earlier call must go first.
        looks.conic_stops.clear();
        // Unlike the other gradients, offsets are not limited to 0 to 1 and colours stay packed,
        // because conic_fill receives the stops at paint time and no Qt brush is built here.
        for (int32_t i = 0; i < count; ++i) looks.conic_stops.push_back({finite_or_zero(offsets[i]), colors[i]});
        looks.conic_cx = finite_or_zero(center_x);
        looks.conic_cy = finite_or_zero(center_y);
        looks.conic_angle = finite_or_zero(start_angle);
        looks.fill = Looks::Fill::Conic;
        container->refresh();
    });
}

extern "C" void vyr_xaml_container_set_shadow(void* element, uint32_t color, double blur, double offset_x,
                                              double offset_y) {
    with_container(element, [&](ContainerWidget* container) {
        Looks& looks = container->looks;
        if (!looks.has_surface) return;
        if (!looks.has_shadow) {
            // A fully transparent colour does not create a shadow. Once one exists, such a colour
            // is stored like any other.
            if ((color >> 24) == 0) return;
            looks.has_shadow = true;
            // Marks the shadow's place below the surface; the element's render effect
            // draws it, as a child cannot paint outside its parent.
            (new LookChild(container, "vyr_shadow"))->lower();
        }
        looks.shadow_color = color_from_packed(color);
        // The stored blur is one and a half times the given one, so 10 becomes 15; negative or
        // non-finite values become 0.
        looks.shadow_blur = std::max(0.0, finite_or_zero(blur)) * 1.5;
        looks.shadow_dx = finite_or_zero(offset_x);
        looks.shadow_dy = finite_or_zero(offset_y);
        container->refresh();
    });
}

extern "C" void vyr_xaml_cover_escape(void* element, uint64_t token, VyrTokenFn callback) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr || callback == nullptr) return;
        CoverEscape* escape = nullptr;
        for (QObject* child : widget->children())
            if ((escape = dynamic_cast<CoverEscape*>(child)) != nullptr) break;
        // An existing object is reused, because two Escape shortcuts active in the same widget
        // would be ambiguous to Qt and neither would send its activated signal.
        if (escape == nullptr) escape = new CoverEscape(widget);
        escape->callbacks.emplace_back(token, callback);
    });
}

extern "C" void vyr_xaml_cover_capture_focus(void* element, int32_t capture) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        if (capture != 0) {
            // A widget that can hold focus itself takes it directly; the search through its
            // descendants is for plain hosts.
            if (is_control(widget) || widget->focusPolicy() != Qt::NoFocus) {
                widget->setFocus(Qt::OtherFocusReason);
                return;
            }
            // A host of a focusable view (a web view's page) gives focus to what it holds.
            for (QWidget* inner : widget->findChildren<QWidget*>()) {
                // isVisibleTo asks whether the inner widget would show once the cover does, so
                // this also works before the cover itself is on screen.
                if (inner->isVisibleTo(widget) && inner->focusPolicy() != Qt::NoFocus) {
                    inner->setFocus(Qt::OtherFocusReason);
                    return;
                }
            }
            return;
        }
        QWidget* focused = QApplication::focusWidget();
        // Focus is parked only when it is on the cover or inside it, so releasing a cover does not
        // disturb focus held elsewhere. isAncestorOf does not count the widget itself, hence the
        // separate comparison.
        if (focused == widget || (focused != nullptr && widget->isAncestorOf(focused))) park_focus();
    });
}
