// Scroll views: a scroll area whose content panel the backend sizes and fills,
// the report of offsets, scroll phases and zoom, snapping, the reveal of a
// rectangle and zoom about the viewport's centre. A wheel burst or a drag of the
// scroll bar is one gesture: its view changes are intermediate, and the change
// that ends it is final.
//
// Zoom: Qt widgets do not scale, so a zooming scroll view puts a frame between
// the viewport and the content panel. The frame has the zoomed size (it gives the
// scroll range); at a zoom other than 1 it paints the panel through a scaling
// effect, and an input layer over it sends the pointer's presses, moves, wheel
// turns, context menus and tooltips to the content under the matching unzoomed
// point. The panel itself keeps its size and its own effects.

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsEffect>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "elements/elements.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

constexpr const char* kHorizontalProperty = "vyr_scroll_horizontal";
// A wheel burst ends when no wheel event came for this long.
constexpr int kWheelSettleMs = 150;
constexpr int kSnapAnimationMs = 200;

constexpr int kZoomAnimationMs = 200;
constexpr const char* kZoomName = "vyr_scroll_zoom";

// Paints the content panel scaled by the zoom factor, in place of the frame's own
// (empty) painting: the panel is rendered with the painter's scale, so text and
// shapes stay sharp.
class ZoomEffect : public QGraphicsEffect {
public:
    ZoomEffect(QWidget* frame, QWidget* canvas) : frame_(frame), canvas_(canvas) {}
    void set_factor(double factor) {
        factor_ = factor;
        updateBoundingRect();
        update();
    }
    QRectF boundingRectFor(const QRectF&) const override { return QRectF(frame_->rect()); }

protected:
    void draw(QPainter* painter) override {
        if (canvas_ == nullptr) return;
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->scale(factor_, factor_);
        canvas_->render(painter, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
        painter->restore();
    }

private:
    QWidget* frame_;
    QPointer<QWidget> canvas_;
    double factor_ = 1;
};

// Over a zoomed frame: takes the pointer's events and hands each to the content
// under the unzoomed point, keeping a pressed target until the buttons are up and
// sending enter and leave as the pointer crosses the content's widgets.
class ZoomInput : public QWidget {
public:
    ZoomInput(QWidget* frame, QWidget* canvas) : QWidget(frame), canvas_(canvas) {
        setObjectName("vyr_scroll_zoom_input");
        setMouseTracking(true);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    void set_factor(double factor) { factor_ = factor; }

protected:
    void mousePressEvent(QMouseEvent* event) override { forward(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { forward(event); }
    void mouseMoveEvent(QMouseEvent* event) override { forward(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { forward(event); }
    void wheelEvent(QWheelEvent* event) override {
        // Ctrl and the wheel zoom the view: left to the viewport.
        if (canvas_ == nullptr || (event->modifiers() & Qt::ControlModifier)) return event->ignore();
        const QPointF at = logical(event->position());
        QWidget* target = target_at(at);
        const QPointF local = target->mapFrom(canvas_, at);
        QWheelEvent copy(local, canvas_->mapToGlobal(at), event->pixelDelta(), event->angleDelta(), event->buttons(),
                         event->modifiers(), event->phase(), event->inverted(), event->source(),
                         event->pointingDevice());
        copy.ignore();
        if (target != canvas_) QCoreApplication::sendEvent(target, &copy);
        // Unused by the content, the turn scrolls the view (Qt passes it on to the viewport).
        event->setAccepted(copy.isAccepted());
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (canvas_ == nullptr) return event->ignore();
        const QPointF at = logical(event->pos());
        QWidget* target = target_at(at);
        QContextMenuEvent copy(event->reason(), target->mapFrom(canvas_, at).toPoint(),
                               canvas_->mapToGlobal(at).toPoint(), event->modifiers());
        QCoreApplication::sendEvent(target, &copy);
        event->setAccepted(copy.isAccepted());
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip && canvas_ != nullptr) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QPointF at = logical(help->pos());
            for (QWidget* w = target_at(at); w != nullptr; w = w == canvas_ ? nullptr : w->parentWidget()) {
                if (w->toolTip().isEmpty()) continue;
                QToolTip::showText(help->globalPos(), w->toolTip(), this);
                return true;
            }
            QToolTip::hideText();
            return true;
        }
        if (event->type() == QEvent::Leave) hover(nullptr, {});
        return QWidget::event(event);
    }

private:
    QPointF logical(QPointF at) const { return at / factor_; }
    QWidget* target_at(QPointF at) const {
        QWidget* child = canvas_->childAt(at.toPoint());
        return child != nullptr ? child : canvas_.data();
    }

    void forward(QMouseEvent* event) {
        if (canvas_ == nullptr) return event->ignore();
        const QPointF at = logical(event->position());
        const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        QWidget* target = pressed_ ? pressed_.data() : target_at(at);
        if (press && !pressed_) pressed_ = target;
        const QPointF global = canvas_->mapToGlobal(at);
        if (!pressed_) hover(target, global);
        const QPointF local = target->mapFrom(canvas_, at);
        QMouseEvent copy(event->type(), local, canvas_->window()->mapFromGlobal(global), global, event->button(),
                         event->buttons(), event->modifiers(), event->pointingDevice());
        QPointer<QWidget> alive = target;
        QCoreApplication::sendEvent(target, &copy);
        event->setAccepted(copy.isAccepted());
        if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton) {
            pressed_ = nullptr;
            hover(target_at(at), global);
        }
        if (alive) setCursor(alive->cursor());
    }

    // The chain from the canvas down to w.
    std::vector<QPointer<QWidget>> chain_to(QWidget* w) const {
        std::vector<QPointer<QWidget>> chain;
        for (; w != nullptr; w = w == canvas_ ? nullptr : w->parentWidget()) chain.insert(chain.begin(), w);
        return chain;
    }

    void hover(QWidget* target, QPointF global) {
        if (target == hovered_) return;
        const std::vector<QPointer<QWidget>> before = chain_to(hovered_), after = chain_to(target);
        auto contains = [](const std::vector<QPointer<QWidget>>& chain, QWidget* w) {
            return std::any_of(chain.begin(), chain.end(), [w](const QPointer<QWidget>& c) { return c == w; });
        };
        hovered_ = target;
        for (auto it = before.rbegin(); it != before.rend(); ++it) {
            if (*it == nullptr || contains(after, *it)) continue;
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(*it, &leave);
        }
        for (const QPointer<QWidget>& w : after) {
            if (w == nullptr || contains(before, w)) continue;
            const QPointF local = w->mapFromGlobal(global);
            QEnterEvent enter(local, w->window()->mapFromGlobal(global), global);
            QCoreApplication::sendEvent(w, &enter);
        }
    }

    QPointer<QWidget> canvas_;
    double factor_ = 1;
    QPointer<QWidget> pressed_, hovered_;
};

// The zoom of one scroll view: mode, limits and factor, the frame that gives the
// zoomed extent, and the changes of view that move offsets and zoom together.
class ZoomView : public QObject {
public:
    ZoomView(QScrollArea* area, QWidget* canvas) : QObject(area), area_(area), canvas_(canvas) {
        setObjectName(kZoomName);
        frame_ = new QWidget;
        frame_->setObjectName("vyr_scroll_zoom_frame");
        area->takeWidget();
        canvas->setParent(frame_);
        canvas->move(0, 0);
        canvas->show();
        frame_->resize(canvas->size());
        area->setWidget(frame_);
        input_ = new ZoomInput(frame_, canvas);
        canvas->installEventFilter(this);
        area->viewport()->installEventFilter(this);
        animation_.setDuration(kZoomAnimationMs);
        animation_.setEasingCurve(QEasingCurve::OutCubic);
        animation_.setStartValue(0.0);
        animation_.setEndValue(1.0);
        connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (animation_.state() != QAbstractAnimation::Running) return;
            const double t = value.toDouble();
            entry_guard([&] {
                apply(from_.zoom + (to_.zoom - from_.zoom) * t, from_.x + (to_.x - from_.x) * t,
                      from_.y + (to_.y - from_.y) * t);
                notify(false);
            });
        });
        connect(&animation_, &QVariantAnimation::finished, this, [this] {
            entry_guard([&] {
                apply(to_.zoom, to_.x, to_.y);
                notify(true);
            });
        });
    }

    bool enabled() const { return enabled_; }
    double minimum() const { return min_; }
    double maximum() const { return max_; }
    double factor() const { return factor_; }
    bool applying() const { return applying_; }
    // The tracker of the scroll view's configuration hears every change of view.
    void listen(std::function<void(bool final_change)> listener) { listener_ = std::move(listener); }

    void configure(bool enabled, double min_zoom, double max_zoom) {
        enabled_ = enabled;
        min_ = static_cast<float>(min_zoom);  // the platform keeps its limits as 32-bit floats
        max_ = static_cast<float>(max_zoom);
        if (!(min_ > 0)) min_ = std::min(1.0, max_ > 0 ? max_ : 1.0);
        if (max_ < min_) max_ = min_;
        animation_.stop();
        const double z = enabled ? std::clamp(factor_, min_, max_) : 1.0;
        if (z != factor_) apply(z, offset_x() / factor_ * z, offset_y() / factor_ * z);
    }

    // Moves to the offsets and zoom given (each kept when absent); false when the
    // change is refused: an animated change cannot start while another one runs.
    bool change_view(std::optional<double> x, std::optional<double> y, std::optional<double> zoom, bool animated) {
        if (animated && animation_.state() == QAbstractAnimation::Running) return false;
        animation_.stop();
        const double z = zoom ? std::clamp(*zoom, min_, max_) : factor_;
        const View target{z, x.value_or(offset_x()), y.value_or(offset_y())};
        if (!animated) {
            apply(target.zoom, target.x, target.y);
            notify(true);
            return true;
        }
        from_ = {factor_, offset_x(), offset_y()};
        to_ = target;
        animation_.start();
        return true;
    }

    double offset_x() const { return area_->horizontalScrollBar()->value(); }
    double offset_y() const { return area_->verticalScrollBar()->value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == canvas_ && event->type() == QEvent::Resize) {
            entry_guard([&] { fit_frame(); });
            return false;
        }
        // The area is asked only for a wheel turn: other events reach here while
        // it is being destroyed, when it is no longer a scroll area.
        if (event->type() == QEvent::Wheel && enabled_ && watched == area_->viewport()) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if ((wheel->modifiers() & Qt::ControlModifier) && wheel->angleDelta().y() != 0) {
                entry_guard([&] { wheel_zoom(*wheel); });
                return true;
            }
        }
        return false;
    }

private:
    struct View {
        double zoom = 1, x = 0, y = 0;
    };

    void notify(bool final_change) {
        if (listener_) listener_(final_change);
    }

    // Ctrl and the wheel: a step of 10 % per notch about the pointer, part of the
    // wheel burst the tracker follows (it makes the burst's last change final).
    void wheel_zoom(const QWheelEvent& wheel) {
        const QPointF at = wheel.position();
        const double z = std::clamp(factor_ * std::pow(1.1, wheel.angleDelta().y() / 120.0), min_, max_);
        if (z == factor_) return;
        animation_.stop();
        apply(z, (at.x() + offset_x()) / factor_ * z - at.x(), (at.y() + offset_y()) / factor_ * z - at.y());
        notify(false);
    }

    void fit_frame() {
        if (canvas_ == nullptr) return;
        frame_->resize(static_cast<int>(std::lround(canvas_->width() * factor_)),
                       static_cast<int>(std::lround(canvas_->height() * factor_)));
        input_->setGeometry(frame_->rect());
    }

    // Sets zoom and offsets at once; the bars' own signals stay out of the reports.
    void apply(double zoom, double x, double y) {
        applying_ = true;
        factor_ = zoom;
        fit_frame();
        const bool scaled = std::abs(zoom - 1.0) > 1e-9;
        auto* effect = static_cast<ZoomEffect*>(frame_->graphicsEffect());
        if (scaled && effect == nullptr) {
            effect = new ZoomEffect(frame_, canvas_);
            frame_->setGraphicsEffect(effect);
        } else if (!scaled && effect != nullptr) {
            frame_->setGraphicsEffect(nullptr);
            effect = nullptr;
        }
        if (effect != nullptr) effect->set_factor(zoom);
        input_->set_factor(zoom);
        input_->setVisible(scaled);
        if (scaled) input_->raise();
        QScrollBar* h = area_->horizontalScrollBar();
        QScrollBar* v = area_->verticalScrollBar();
        h->setValue(static_cast<int>(std::lround(std::clamp(x, 0.0, static_cast<double>(h->maximum())))));
        v->setValue(static_cast<int>(std::lround(std::clamp(y, 0.0, static_cast<double>(v->maximum())))));
        applying_ = false;
    }

    QScrollArea* area_;
    QPointer<QWidget> canvas_;
    QWidget* frame_ = nullptr;
    ZoomInput* input_ = nullptr;
    bool enabled_ = false;
    double min_ = 1, max_ = 1, factor_ = 1;
    bool applying_ = false;
    QVariantAnimation animation_;
    View from_, to_;
    std::function<void(bool)> listener_;
};

ZoomView* zoom_of(QScrollArea* area) {
    return static_cast<ZoomView*>(area->findChild<QObject*>(kZoomName, Qt::FindDirectChildrenOnly));
}

// The configured state of one scroll view and its handlers; a new configuration
// replaces it, which silences the old handlers with it.
class ScrollTracker : public QObject {
public:
    ScrollTracker(QScrollArea* area, uint64_t token, VyrScrollFn callback, int32_t snap_mode, double snap_interval,
                  bool report_offsets, bool report_phases, ZoomView* zoom)
        : QObject(area), area_(area), token_(token), callback_(callback), snap_mode_(snap_mode),
          snap_interval_(snap_interval), horizontal_only_(area->property(kHorizontalProperty).toBool()),
          report_offsets_(report_offsets), report_phases_(report_phases),
          report_zoom_(zoom != nullptr && zoom->enabled()), zoom_(zoom) {
        if (!report_offsets && !report_phases && !report_zoom_ && snap_mode == VYR_SNAP_NONE) return;
        settle_.setSingleShot(true);
        settle_.setInterval(kWheelSettleMs);
        connect(&settle_, &QTimer::timeout, this, [this] { entry_guard([&] { gesture_ended(); }); });
        snap_.setDuration(kSnapAnimationMs);
        snap_.setEasingCurve(QEasingCurve::OutCubic);
        connect(&snap_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { axis_bar()->setValue(value.toInt()); });
        connect(&snap_, &QVariantAnimation::finished, this, [this] { entry_guard([&] { view_changed(true); }); });
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            connect(bar, &QScrollBar::valueChanged, this, [this] {
                if (zoom_ && zoom_->applying()) return;  // the zoom reports its change of view as one
                entry_guard([&] { view_changed(!in_gesture()); });
            });
            connect(bar, &QScrollBar::sliderPressed, this, [this] { entry_guard([&] { manipulation_started(); }); });
            connect(bar, &QScrollBar::sliderReleased, this, [this] { entry_guard([&] { gesture_ended(); }); });
        }
        area->viewport()->installEventFilter(this);
        if (zoom_) {
            QPointer<ScrollTracker> self = this;
            zoom_->listen([self](bool final_change) {
                if (self) self->view_changed(final_change && !self->in_gesture());
            });
        }
    }
    ~ScrollTracker() override {
        if (zoom_) zoom_->listen(nullptr);
    }

    // The zoom entry's own change of view: set while it runs, and a change asked
    // for while an animated one could not be stopped waits here.
    bool programmatic_change = false;
    bool pending_change = false;
    double pending_x = 0, pending_y = 0, pending_zoom = 1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Wheel) entry_guard([&] { wheel(); });
        return false;
    }

private:
    QScrollBar* axis_bar() const {
        return horizontal_only_ ? area_->horizontalScrollBar() : area_->verticalScrollBar();
    }
    double axis_offset() const { return axis_bar()->value(); }
    double axis_viewport() const { return horizontal_only_ ? area_->viewport()->width() : area_->viewport()->height(); }
    bool in_gesture() const {
        return settle_.isActive() || snap_.state() == QAbstractAnimation::Running ||
               area_->horizontalScrollBar()->isSliderDown() || area_->verticalScrollBar()->isSliderDown();
    }

    void report(int32_t kind, double a, double b) {
        if (callback_ != nullptr) callback_(token_, kind, a, b);
    }
    void set_phase(uint32_t phase) {
        if (!report_phases_ || phase_ == phase) return;
        phase_ = phase;
        report(VYR_SCROLL_PHASE, static_cast<double>(phase), 0);
    }

    void manipulation_started() {
        snapping_ = false;
        snap_.stop();
        start_offset_ = axis_offset();
        set_phase(VYR_SCROLL_INTERACTING);
    }

    void wheel() {
        if (phase_ == VYR_SCROLL_IDLE && !settle_.isActive()) {
            start_offset_ = axis_offset();
            set_phase(VYR_SCROLL_INTERACTING);
        }
        settle_.start();
    }

    void gesture_ended() {
        settle_.stop();
        view_changed(true);
        if (!snapping_) set_phase(VYR_SCROLL_IDLE);
    }

    void view_changed(bool final_change) {
        if (report_offsets_)
            report(VYR_SCROLL_OFFSETS, area_->horizontalScrollBar()->value(), area_->verticalScrollBar()->value());
        if (pending_change && zoom_) {
            if (!final_change) return;
            programmatic_change = true;
            pending_change = false;
            if (zoom_->change_view(pending_x, pending_y, pending_zoom, false)) return;
            programmatic_change = false;
        }
        if (final_change) programmatic_change = false;
        if (report_zoom_ && zoom_) {
            const double zoom = zoom_->factor();
            if (std::abs(zoom - last_zoom_) > 0.000001 || final_change) {
                last_zoom_ = zoom;
                report(VYR_SCROLL_ZOOM, zoom, 0);
            }
        }
        if (!final_change) return;
        if (snap_mode_ != VYR_SNAP_NONE && !snapping_) {
            const double f = axis_offset(), v = axis_viewport();
            const double step = snap_mode_ == VYR_SNAP_PAGES ? v : snap_interval_;
            if (step > 0) {
                double target = std::round(f / step) * step;  // halves away from zero
                if (snap_mode_ == VYR_SNAP_PAGES) target = std::clamp(target, start_offset_ - v, start_offset_ + v);
                target = std::clamp(target, 0.0, static_cast<double>(axis_bar()->maximum()));
                if (std::abs(target - f) > 0.5) {
                    snapping_ = true;
                    if (report_phases_ && phase_ != VYR_SCROLL_SNAPPING) set_phase(VYR_SCROLL_SNAPPING);
                    snap_.setStartValue(static_cast<int>(f));
                    snap_.setEndValue(static_cast<int>(target));
                    snap_.start();
                    return;
                }
            }
        }
        snapping_ = false;
        start_offset_ = axis_offset();
        set_phase(VYR_SCROLL_IDLE);
    }

    QScrollArea* area_;
    uint64_t token_;
    VyrScrollFn callback_;
    int32_t snap_mode_;
    double snap_interval_;
    bool horizontal_only_;
    bool report_offsets_, report_phases_, report_zoom_;
    QPointer<ZoomView> zoom_;
    uint32_t phase_ = VYR_SCROLL_IDLE;
    double last_zoom_ = 1;
    double start_offset_ = 0;
    bool snapping_ = false;
    QTimer settle_;
    QVariantAnimation snap_;
};

std::map<void*, QPointer<ScrollTracker>>& trackers() {
    static std::map<void*, QPointer<ScrollTracker>> table;
    return table;
}

void forget_tracker(void* handle) {
    auto it = trackers().find(handle);
    if (it == trackers().end()) return;
    if (!it->second.isNull()) delete it->second.data();
    trackers().erase(it);
}

QScrollArea* scroll_of(void* handle) { return qobject_cast<QScrollArea*>(handle_widget(handle)); }

// The new offset on one axis that shows [start, start + size] with the least move.
double reveal_offset(double start, double size, double offset, double viewport) {
    if (size <= 0 || viewport <= 0) return offset;
    if (start < offset) return start;
    if (start + size > offset + viewport) return start + size - viewport;
    return offset;
}

}  // namespace

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void* vyr_xaml_scroll_new(void** content, int32_t horizontal) {
    return entry_guard([&]() -> void* {
        static const bool hooked = (add_forget_hook(&forget_tracker), true);
        (void)hooked;
        auto* area = new QScrollArea();
        area->setObjectName("vyr_scroll");
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(false);
        area->setProperty(kHorizontalProperty, horizontal != 0);
        area->setHorizontalScrollBarPolicy(horizontal != 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(horizontal != 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        area->viewport()->setAutoFillBackground(false);
        auto* canvas = new QWidget();
        canvas->setObjectName("vyr_scroll_content");
        canvas->setProperty("vyr_panel", true);
        area->setWidget(canvas);
        adopt_element(area);
        if (content != nullptr) *content = make_native_handle(canvas);
        return make_native_handle(area);
    });
}

extern "C" void vyr_xaml_scroll_configure(void* scroll, uint64_t token, int32_t hide_bars, int32_t snap_mode,
                                          double snap_interval, double min_zoom, double max_zoom,
                                          int32_t report_offsets, int32_t report_phases, VyrScrollFn callback) {
    entry_guard([&] {
        QScrollArea* area = scroll_of(scroll);
        if (area == nullptr) return;
        const bool horizontal = area->property(kHorizontalProperty).toBool();
        ZoomView* zoom = zoom_of(area);
        if (std::isfinite(max_zoom) && max_zoom > 0) {
            if (zoom == nullptr && area->widget() != nullptr) zoom = new ZoomView(area, area->widget());
            if (zoom != nullptr) zoom->configure(true, std::isfinite(min_zoom) ? min_zoom : 0.0, max_zoom);
            const Qt::ScrollBarPolicy bars = hide_bars != 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
            area->setHorizontalScrollBarPolicy(bars);
            area->setVerticalScrollBarPolicy(bars);
        } else {
            if (zoom != nullptr) zoom->configure(false, 1, 1);
            if (hide_bars != 0) {
                if (horizontal) area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                else area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
        }
        forget_tracker(scroll);
        trackers()[scroll] =
            new ScrollTracker(area, token, callback, snap_mode, std::isfinite(snap_interval) ? snap_interval : 0.0,
                              report_offsets != 0, report_phases != 0, zoom);
    });
}

extern "C" void vyr_xaml_scroll_size_content(void* content, int32_t width, int32_t height) {
    entry_guard([&] {
        QWidget* canvas = handle_widget(content);
        if (canvas == nullptr) return;
        canvas->resize(std::max(width, 0), std::max(height, 0));
    });
}

extern "C" void vyr_xaml_scroll_reveal(void* scroll, double x, double y, double width, double height,
                                       int32_t animated) {
    entry_guard([&] {
        QScrollArea* area = scroll_of(scroll);
        if (area == nullptr || !std::isfinite(x + y + width + height)) return;
        if (ZoomView* zoom = zoom_of(area)) {
            // Offsets are zoomed; the rectangle is in the content's own units.
            const double z = zoom->factor();
            x *= z;
            y *= z;
            width *= z;
            height *= z;
        }
        QScrollBar* h = area->horizontalScrollBar();
        QScrollBar* v = area->verticalScrollBar();
        const double ox = h->value(), oy = v->value();
        const double nx = std::clamp(reveal_offset(x, width, ox, area->viewport()->width()), 0.0, double(h->maximum()));
        const double ny =
            std::clamp(reveal_offset(y, height, oy, area->viewport()->height()), 0.0, double(v->maximum()));
        if (nx == ox && ny == oy) return;
        if (animated == 0) {
            h->setValue(static_cast<int>(std::round(nx)));
            v->setValue(static_cast<int>(std::round(ny)));
            return;
        }
        auto* animation = new QVariantAnimation(area);
        animation->setDuration(kSnapAnimationMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(QPointF(ox, oy));
        animation->setEndValue(QPointF(nx, ny));
        QObject::connect(animation, &QVariantAnimation::valueChanged, area, [h, v](const QVariant& value) {
            const QPointF at = value.toPointF();
            h->setValue(static_cast<int>(std::round(at.x())));
            v->setValue(static_cast<int>(std::round(at.y())));
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

extern "C" void vyr_xaml_scroll_zoom(void* scroll, double zoom, int32_t animated) {
    entry_guard([&] {
        QScrollArea* area = scroll_of(scroll);
        ZoomView* view = area != nullptr ? zoom_of(area) : nullptr;
        if (view == nullptr || !view->enabled() || !std::isfinite(zoom)) return;
        // The viewport's centre stays on the same point of the content.
        const double z = std::clamp(zoom, view->minimum(), view->maximum());
        const double c = view->factor();
        const double vw = area->viewport()->width(), vh = area->viewport()->height();
        const double x = std::max(0.0, (vw * 0.5 + view->offset_x()) / c * z - vw * 0.5);
        const double y = std::max(0.0, (vh * 0.5 + view->offset_y()) / c * z - vh * 0.5);
        auto found = trackers().find(scroll);
        ScrollTracker* state = found != trackers().end() ? found->second.data() : nullptr;
        bool was_running = false;
        if (state != nullptr) {
            state->pending_change = false;
            was_running = state->programmatic_change;
            state->programmatic_change = true;
        }
        if (view->change_view(x, y, z, animated != 0) || state == nullptr) return;
        state->programmatic_change = false;
        if (!was_running) return;
        // Interrupt the running change with a step it cannot refuse; the change of
        // view that ends it then applies this one.
        state->programmatic_change = true;
        state->pending_change = true;
        state->pending_x = x;
        state->pending_y = y;
        state->pending_zoom = z;
        const double nudge = z + 0.001 > view->maximum() ? z - 0.001 : z + 0.001;
        if (!view->change_view(std::nullopt, std::nullopt, nudge, false)) {
            state->programmatic_change = false;
            state->pending_change = false;
        }
    });
}
