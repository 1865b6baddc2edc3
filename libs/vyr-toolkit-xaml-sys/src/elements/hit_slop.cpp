// Hit slop: a panel takes pointer input in a band around its bounds. A child
// cannot receive input outside its own rectangle, so the band lives in the
// parent's event routing: presses that reach the parent inside the band are
// handed to the panel with positions in the panel's coordinates (outside 0 to
// width or height), and so are the moves and the release that follow.

#include <QApplication>
#include <QMouseEvent>

#include "elements/elements.hpp"
#include "elements/gestures.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// Sits as an event filter on two widgets: the panel, to notice when it changes parent, and the
// parent, to catch presses in the band. It is a QObject child of the panel, so it goes away with
// it, and it holds the gesture record weakly, so it does not keep that record alive.
class SlopRouter final : public QObject {
public:
    SlopRouter(QWidget* element, std::weak_ptr<VyrGestures> gestures)
        : QObject(element), element_(element), gestures_(std::move(gestures)) {
        setObjectName("vyr_slop");
        element->installEventFilter(this);
        watch(element->parentWidget());
    }
    ~SlopRouter() override {
        // The parent may already be gone, in which case the QPointer reads null and there is no
        // filter to remove.
        if (!parent_.isNull()) parent_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == element_) {
            if (event->type() == QEvent::ParentChange) watch(element_->parentWidget());
            return false;
        }
        if (watched != parent_.data()) return false;
        try {
            // Exceptions must not unwind into Qt's event dispatch; after one, the parent handles
            // the event as usual.
            return route(*event);
        } catch (...) {
            return false;
        }
    }

private:
    void watch(QWidget* parent) {
        if (parent_.data() == parent) return;
        if (!parent_.isNull()) parent_->removeEventFilter(this);
        parent_ = parent;
        // A press begun under the old parent is dropped, so the new parent's moves are not taken
        // for its continuation.
        forwarding_ = false;
        if (parent != nullptr) parent->installEventFilter(this);
    }

    bool in_band(QPointF at_parent) const {
        auto gestures = gestures_.lock();
        if (!gestures || !element_->isVisible()) return false;
        QPointF local = at_parent - QPointF(element_->pos());
        // Points inside the panel's own rectangle are excluded, because Qt already delivers those
        // to the panel.
        return slop_bounds(element_, *gestures).contains(local) && !QRectF(element_->rect()).contains(local);
    }

    bool route(QEvent& event) {
        switch (event.type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (!in_band(static_cast<QMouseEvent&>(event).position())) return false;
                // From here moves are forwarded wherever they go, even out of the band. Without
                // such a press, hover moves in the band stay with the parent.
                forwarding_ = true;
                forward(static_cast<QMouseEvent&>(event));
                return true;
            case QEvent::MouseMove:
                if (!forwarding_) return false;
                forward(static_cast<QMouseEvent&>(event));
                return true;
            case QEvent::MouseButtonRelease:
                if (!forwarding_) return false;
                // buttons() no longer includes the button just released, so with left and right
                // held, forwarding ends only at the second release.
                if (static_cast<QMouseEvent&>(event).buttons() == Qt::NoButton) forwarding_ = false;
                forward(static_cast<QMouseEvent&>(event));
                return true;
            default: return false;
        }
    }

    void forward(const QMouseEvent& e) {
        // With the panel at (100, 50), a press at (95, 60) in the parent becomes (-5, 10). Scene
        // and global positions do not depend on the receiver and pass unchanged.
        QPointF local = e.position() - QPointF(element_->pos());
        QMouseEvent copy(e.type(), local, e.scenePosition(), e.globalPosition(), e.button(), e.buttons(), e.modifiers(),
                         e.pointingDevice());
        QApplication::sendEvent(element_, &copy);
    }

    QWidget* element_;
    std::weak_ptr<VyrGestures> gestures_;
    QPointer<QWidget> parent_;
    bool forwarding_ = false;
};

}  // namespace

std::array<QRectF, 4> slop_bands(QWidget* element, const VyrGestures& g) {
    const double w = element->width(), h = element->height();
    const double l = g.slop_left, t = g.slop_top, r = g.slop_right, b = g.slop_bottom;
    // The top and bottom bands own the corners, so the bands do not overlap. A 100 by 40 panel
    // with slop 8, 4, 6, 0 (left, top, right, bottom) gives a top band of (-8, -4, 114, 4) and a
    // bottom band of zero height.
    return {QRectF(-l, -t, l + w + r, t), QRectF(-l, h, l + w + r, b), QRectF(-l, 0, l, h), QRectF(w, 0, r, h)};
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_set_hit_slop(void* element, double left, double top, double right, double bottom) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (!is_panel(widget)) return;
        std::shared_ptr<VyrGestures> g = gesture_state_of(element);
        // Not greater than 0 (negative or NaN) counts as 0.
        auto inset = [](double v) { return v > 0 ? v : 0.0; };
        g->slop_left = inset(left);
        g->slop_top = inset(top);
        g->slop_right = inset(right);
        g->slop_bottom = inset(bottom);
        // The lookup relies on the object name set in the constructor. A router already there
        // needs no update, since it reads the shared record at each press.
        auto* router = widget->findChild<SlopRouter*>("vyr_slop", Qt::FindDirectChildrenOnly);
        bool any = g->slop_left > 0 || g->slop_top > 0 || g->slop_right > 0 || g->slop_bottom > 0;
        if (any && router == nullptr) new SlopRouter(widget, g);
        if (!any) delete router;
    });
}
