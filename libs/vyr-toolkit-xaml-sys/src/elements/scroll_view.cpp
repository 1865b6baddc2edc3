// Scroll views: a scroll area whose content panel the backend sizes and fills,
// the report of offsets and scroll phases, snapping, and the reveal of a
// rectangle. A wheel burst or a drag of the scroll bar is one gesture: its view
// changes are intermediate, and the change that ends it is final.

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>
#include <map>

#include "elements/elements.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

constexpr const char* kHorizontalProperty = "vyr_scroll_horizontal";
// A wheel burst ends when no wheel event came for this long.
constexpr int kWheelSettleMs = 150;
constexpr int kSnapAnimationMs = 200;

// The configured state of one scroll view and its handlers; a new configuration
// replaces it, which silences the old handlers with it.
class ScrollTracker : public QObject {
public:
    ScrollTracker(QScrollArea* area, uint64_t token, VyrScrollFn callback, int32_t snap_mode, double snap_interval,
                  bool report_offsets, bool report_phases)
        : QObject(area), area_(area), token_(token), callback_(callback), snap_mode_(snap_mode),
          snap_interval_(snap_interval), horizontal_only_(area->property(kHorizontalProperty).toBool()),
          report_offsets_(report_offsets), report_phases_(report_phases) {
        if (!report_offsets && !report_phases && snap_mode == 0) return;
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
                entry_guard([&] { view_changed(!in_gesture()); });
            });
            connect(bar, &QScrollBar::sliderPressed, this, [this] { entry_guard([&] { manipulation_started(); }); });
            connect(bar, &QScrollBar::sliderReleased, this, [this] { entry_guard([&] { gesture_ended(); }); });
        }
        area->viewport()->installEventFilter(this);
    }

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
    double axis_viewport() const {
        return horizontal_only_ ? area_->viewport()->width() : area_->viewport()->height();
    }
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
        report(1, static_cast<double>(phase), 0);
    }

    void manipulation_started() {
        snapping_ = false;
        snap_.stop();
        start_offset_ = axis_offset();
        set_phase(1);
    }

    void wheel() {
        if (phase_ == 0 && !settle_.isActive()) {
            start_offset_ = axis_offset();
            set_phase(1);
        }
        settle_.start();
    }

    void gesture_ended() {
        settle_.stop();
        view_changed(true);
        if (!snapping_) set_phase(0);
    }

    void view_changed(bool final_change) {
        if (report_offsets_)
            report(0, area_->horizontalScrollBar()->value(), area_->verticalScrollBar()->value());
        if (!final_change) return;
        if (snap_mode_ != 0 && !snapping_) {
            const double f = axis_offset(), v = axis_viewport();
            const double step = snap_mode_ == 1 ? v : snap_interval_;
            if (step > 0) {
                double target = std::round(f / step) * step;  // halves away from zero
                if (snap_mode_ == 1) target = std::clamp(target, start_offset_ - v, start_offset_ + v);
                target = std::clamp(target, 0.0, static_cast<double>(axis_bar()->maximum()));
                if (std::abs(target - f) > 0.5) {
                    snapping_ = true;
                    if (report_phases_ && phase_ != 2) set_phase(2);
                    snap_.setStartValue(static_cast<int>(f));
                    snap_.setEndValue(static_cast<int>(target));
                    snap_.start();
                    return;
                }
            }
        }
        snapping_ = false;
        start_offset_ = axis_offset();
        set_phase(0);
    }

    QScrollArea* area_;
    uint64_t token_;
    VyrScrollFn callback_;
    int32_t snap_mode_;
    double snap_interval_;
    bool horizontal_only_;
    bool report_offsets_, report_phases_;
    uint32_t phase_ = 0;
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
    (void)min_zoom;
    (void)max_zoom;  // widgets are not scaled: zoom stays at 1
    entry_guard([&] {
        QScrollArea* area = scroll_of(scroll);
        if (area == nullptr) return;
        const bool horizontal = area->property(kHorizontalProperty).toBool();
        if (hide_bars != 0) {
            if (horizontal) area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            else area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        forget_tracker(scroll);
        trackers()[scroll] = new ScrollTracker(area, token, callback, snap_mode,
                                               std::isfinite(snap_interval) ? snap_interval : 0.0,
                                               report_offsets != 0, report_phases != 0);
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
        QScrollBar* h = area->horizontalScrollBar();
        QScrollBar* v = area->verticalScrollBar();
        const double ox = h->value(), oy = v->value();
        const double nx = std::clamp(reveal_offset(x, width, ox, area->viewport()->width()), 0.0, double(h->maximum()));
        const double ny = std::clamp(reveal_offset(y, height, oy, area->viewport()->height()), 0.0, double(v->maximum()));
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
    // Widgets are not scaled: every scroll view keeps zoom 1, so there is nothing to change.
    (void)scroll;
    (void)zoom;
    (void)animated;
}
