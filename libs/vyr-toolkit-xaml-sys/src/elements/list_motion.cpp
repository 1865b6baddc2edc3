// How the native list moves: the reveal of a requested row (retried until the row
// stands where it was asked to, at most for the reveal window), keyboard
// navigation, touch dragging and the detection of user scrolling.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "elements/elements.hpp"
#include "elements/list.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// A reveal that has not settled after this long is given up: a row whose height
// never settles must not keep the reconcile loop running.
constexpr uint64_t kRevealWindowMs = 1000;
// A wheel turn counts for the view changes that follow it this long.
constexpr uint64_t kWheelWindowMs = 250;
// An animated reveal counts as moving while its last view change is this recent.
constexpr uint64_t kAnimationWindowMs = 500;

// The share of the free viewport space that goes above the row: 0 puts it at the top, 0.5 in the
// middle, 1 at the bottom. The last-row request (-1) goes to the bottom whatever its alignment.
double alignment_ratio(int32_t row, int32_t alignment) {
    if (row == -1 || alignment == 3) return 1.0;
    return alignment == 2 ? 0.5 : 0.0;
}

}  // namespace

// Replaces a pending request and restarts its time window. The animation and the frame check are
// stopped first, because run_reveal returns early while either is active.
void ListView::show_row(int32_t row, int32_t alignment, bool animate) {
    cancel_scroll();
    reveal_frame_.stop();
    reveal.row = row;
    // Alignment 0 on a real row means the smallest move that shows the row, plus keyboard focus.
    reveal.focus_mode = row >= 0 && alignment == 0;
    reveal.alignment = alignment;
    reveal.animate = animate;
    reveal.suppress_focus = false;
    reveal_time = list_now_ms();
    run_reveal();
}

bool ListView::reveal_expired() {
    if (list_now_ms() - reveal_time <= kRevealWindowMs) return false;
    if (!gave_up_logged) {
        gave_up_logged = true;
        diagnostic_line("list: the reveal of row {} did not settle within {} ms; given up", reveal.row,
                        kRevealWindowMs);
    }
    // Cleared after the log line, which still names the row. With -2 set, run_reveal and
    // frame_check have nothing left to do.
    reveal.row = -2;
    return true;
}

// Makes one attempt at the pending request: works out the target offset, then either starts the
// animation or jumps there and leaves the result to frame_check. An early return for an empty or
// unsized list keeps the request for a later invalidate.
void ListView::run_reveal() {
    const double vh = viewport_height();
    if (reveal.row == -2 || reveal_frame_.isActive() || animating || count == 0 || vh <= 0) return;
    if (reveal_expired()) return;
    // Worked out anew on each attempt, so a request for the last row follows a growing list.
    const int32_t e = reveal.row >= 0 && reveal.row < count ? reveal.row : count - 1;
    // In a section the pinned header covers the top of the viewport, so its height is counted as
    // part of the row. A row at 880 with a 44 pixel header and top alignment gives target 836, and
    // the row stands just below the header.
    const double p = !pinned_border.isNull() && in_section(e) ? pinned_offset() : 0.0;
    const double top = heights.top(e) - p, height = heights.height(e) + p, off = offset();
    double target = off;
    if (reveal.focus_mode) {
        // A row already in view does not move. With offset 0 and a 400 pixel viewport, a 44 pixel
        // row at 440 gives 84, its bottom on the lower edge; for a row taller than the viewport,
        // min picks its top.
        if (top < off) target = top;
        else if (top + height > off + vh) target = std::min(top, top + height - vh);
    } else {
        target = top - (vh - height) * alignment_ratio(reveal.row, reveal.alignment);
    }
    target = std::clamp(target, 0.0, scrollable_height());
    // The animated move is made once. With animate cleared, the attempts after it jump straight to
    // the exact place, and suppress_focus keeps them from taking the focus.
    if (reveal.animate) {
        animating = true;
        animation_time = list_now_ms();
        reveal.suppress_focus = true;
        reveal.animate = false;
        // Fixes the row the animation heads for, so rows added meanwhile do not change the target;
        // alignment 3 keeps it at the bottom.
        if (reveal.row == -1) {
            reveal.row = e;
            reveal.alignment = 3;
            reveal.focus_mode = false;
        }
        scroll_animation_.stop();
        scroll_animation_.setStartValue(static_cast<int>(off));
        scroll_animation_.setEndValue(static_cast<int>(std::round(target)));
        scroll_animation_.start();
        animation_frame_.start();
        request_reconcile();
        return;
    }
    if (std::abs(target - off) > 0) verticalScrollBar()->setValue(static_cast<int>(std::round(target)));
    // Needed even when the offset did not change: the row must have a cell before it can be
    // focused below or checked on the next frame.
    update_layout();
    if (reveal.focus_mode && !reveal.suppress_focus)
        if (WinuiListCell* cell = cell_of_row(e);
            cell != nullptr && !cell->root.isNull() && cell->root->focusPolicy() != Qt::NoFocus)
            cell->root->setFocus(Qt::OtherFocusReason);
    // Records which request this attempt served, so the frame check can tell whether it has been
    // replaced since.
    frame_row_ = reveal.row;
    frame_focus_ = reveal.focus_mode;
    frame_target_ = e;
    reveal_frame_.start();
    request_reconcile();
}

// Settles or retries the attempt made by run_reveal. A check whose request or resolved row has
// changed since then is ignored.
void ListView::frame_check() {
    if (reveal.row == -2 || reveal.row != frame_row_ || reveal.focus_mode != frame_focus_) return;
    const int32_t e = reveal.row >= 0 && reveal.row < count ? reveal.row : count - 1;
    if (e != frame_target_) return;
    if (row_in_place(e, reveal.focus_mode)) {
        reveal.row = -2;
        return;
    }
    if (reveal_expired()) return;
    // Still pending: the backend's next reconcile invalidates, and the reveal runs again.
    request_reconcile();
}

// Tells whether the row has a cell with a real size and stands where the request wants it, using
// the same header and alignment sums as run_reveal.
bool ListView::row_in_place(int32_t e, bool focus_mode) const {
    const WinuiListCell* cell = nullptr;
    for (auto& candidate : cells)
        if (candidate->row == e) cell = candidate.get();
    if (cell == nullptr || cell->root.isNull() || cell->root->width() <= 0 || cell->root->height() <= 0) return false;
    const double p = !pinned_border.isNull() && in_section(e) ? pinned_offset() : 0.0;
    const double off = offset(), vh = viewport_height();
    const double top = heights.top(e) - p - off, height = heights.height(e) + p, bottom = top + height;
    // Either the row and the header space above it fit in the viewport, or together they cover it
    // completely, as a very tall row does.
    if (focus_mode) return (top >= -kPlaceSlack && bottom <= vh + kPlaceSlack) || (top <= 0 && bottom >= vh);
    const double wanted = (vh - height) * alignment_ratio(reveal.row, reveal.alignment);
    // Clamped like the target in run_reveal, so a row that cannot reach its place still counts as
    // settled. Of 100 rows of 44 in a 400 pixel viewport, row 98 at the top would need 4312, but
    // 4000 is the limit.
    const double desired = std::clamp(top + off - wanted, 0.0, scrollable_height());
    // The bar is set to whole pixels, so rounding alone can leave the offset up to half a pixel
    // away.
    return std::abs(desired - off) <= kPlaceSlack;
}

// Ends only the animation; the reveal request stays as it is until the caller replaces it.
void ListView::cancel_scroll() {
    if (!animating) return;
    animating = false;
    animation_frame_.stop();
    scroll_animation_.stop();
}

// Reports movement of the list's own making: an animation whose last view change is under 500 ms
// old, or a reveal still pending within its window.
bool ListView::was_scrolled() const {
    if (count == 0 || !isVisible() || viewport_height() <= 0) return false;
    const uint64_t now = list_now_ms();
    if (animating && now - animation_time < kAnimationWindowMs) return true;
    return reveal.row != -2 && now - reveal_time < kRevealWindowMs;
}

// Must be called before the view moves, because on_view_changed compares the new offset with the
// one stored here. The time is at least 1, as 0 means no turn is waiting.
void ListView::note_user_scroll() {
    last_wheel_time = std::max<uint64_t>(list_now_ms(), 1);
    offset_at_wheel = offset();
}

void ListView::on_view_changed() {
    if (last_wheel_time != 0 && list_now_ms() - last_wheel_time < kWheelWindowMs &&
        std::abs(offset() - offset_at_wheel) > kPlaceSlack) {
        // Cleared before the callback, so one turn is reported once: a turn at offset 300 reports
        // the change to 348, and the changes after it stay silent until the next turn.
        last_wheel_time = 0;
        if (handle != nullptr && user_scrolled_fn != nullptr) user_scrolled_fn(handle);
    }
    // Each step of a running animation renews its time. The first view change after it has stopped
    // ends the animated phase and gives the reveal a full new window to settle exactly.
    if (animating) {
        if (scroll_animation_.state() == QAbstractAnimation::Running) {
            animation_time = list_now_ms();
        } else {
            animating = false;
            reveal_time = list_now_ms();
            animation_frame_.stop();
        }
    }
    // A change made by update_layout or configure only moves the pinned header, since the layout
    // is already running or queued.
    if (changing_offset_) {
        update_pinned();
    } else {
        update_layout();
    }
    request_reconcile();
}

// Qt calls this when a bar's value changes, so wheel, touch, keys, animation and range clamping
// all arrive in on_view_changed.
void ListView::scrollContentsBy(int, int) {
    // Cells are placed by the layout, not scrolled as pixels.
    on_view_changed();
}

// The layout goes first, so the bar's range is up to date when the reveal sets a new value.
void ListView::invalidate() {
    update_layout();
    run_reveal();
}

void ListView::on_bar_action(int action) {
    if (action == QAbstractSlider::SliderNoAction) return;
    // Qt moves the slider position before the value follows, so the two differ here only if the
    // action really moves the list. A step at the end of the range is not reported.
    if (std::abs(verticalScrollBar()->sliderPosition() - offset()) <= kPlaceSlack) return;
    cancel_scroll();
    // A wheel moves the bar too: one report for one move.
    last_wheel_time = 0;
    if (handle != nullptr && user_scrolled_fn != nullptr) user_scrolled_fn(handle);
}

bool ListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: return touch_event(static_cast<QTouchEvent*>(event));
        default: return QAbstractScrollArea::viewportEvent(event);
    }
}

// Press, then a manipulation once the finger has moved far enough (the list
// follows it and reports one user scroll), then release. A touch that never
// moved that far is a tap on what lies under it.
bool ListView::touch_event(QTouchEvent* event) {
    try {
        const QPointingDevice* device = event->pointingDevice();
        // Touch events from other devices, such as touchpads, are left unhandled.
        if (event->points().isEmpty() || device == nullptr || device->type() != QInputDevice::DeviceType::TouchScreen) {
            event->ignore();
            return false;
        }
        const QPointF at = event->points().front().position();
        switch (event->type()) {
            case QEvent::TouchBegin:
                touch_down = true;
                touch_dragging = false;
                touch_start = at;
                // The drag is measured from this offset and not step by step, so rounding does not
                // add up: pressed at y 300 with offset 500, a finger at 250 gives 550.
                touch_start_offset = offset();
                if (QWidget* under = viewport()->childAt(at.toPoint()))
                    for (auto& cell : cells)
                        if (!cell->root.isNull() && (cell->root == under || cell->root->isAncestorOf(under)))
                            ask_actions(*cell);  // fresh actions before a swipe or the menu
                break;
            case QEvent::TouchUpdate:
                if (!touch_down) break;
                // The flag is set on the first move past the threshold, so a drag stops the
                // animation and reports a user scroll once.
                if (!touch_dragging && (at - touch_start).manhattanLength() >= QApplication::startDragDistance()) {
                    touch_dragging = true;
                    cancel_scroll();
                    if (handle != nullptr && user_scrolled_fn != nullptr) user_scrolled_fn(handle);
                }
                if (touch_dragging)
                    verticalScrollBar()->setValue(
                        static_cast<int>(std::round(touch_start_offset + touch_start.y() - at.y())));
                break;
            default: {
                // Read before the flags are cleared. A cancelled touch is not a tap, even if the
                // finger never moved.
                const bool tap = event->type() == QEvent::TouchEnd && touch_down && !touch_dragging;
                touch_down = touch_dragging = false;
                if (tap) tap_at(at, *event);
                break;
            }
        }
        // Qt sends the updates and the end of a touch only to a receiver that accepted its begin.
        event->accept();
        return true;
    } catch (...) {
        // An exception must not travel through Qt's event delivery, so it ends here and the event
        // counts as handled.
        return true;
    }
}

// The widget under a tap gets it as a press and release, as a mouse click.
void ListView::tap_at(QPointF position, const QTouchEvent& touch) {
    QPointer<QWidget> target = viewport()->childAt(position.toPoint());
    if (target.isNull()) return;
    const QPointF local = target->mapFrom(viewport(), position.toPoint());
    const QPointF global = viewport()->mapToGlobal(position.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, touch.modifiers(),
                      touch.pointingDevice());
    QCoreApplication::sendEvent(target, &press);
    // Handling the press can delete the widget, which sets the QPointer to null; the release is
    // then not sent.
    if (target.isNull()) return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                        touch.modifiers(), touch.pointingDevice());
    QCoreApplication::sendEvent(target, &release);
}

void ListView::wheelEvent(QWheelEvent* event) {
    // Noted before the base class moves the bar. A purely horizontal turn does not count.
    if (event->angleDelta().y() != 0) note_user_scroll();
    QAbstractScrollArea::wheelEvent(event);
}

// Moves the focus row, reveals it and then tells the backend. Keys that mean nothing to the list
// go to the base class.
void ListView::keyPressEvent(QKeyEvent* event) {
    try {
        if (handle == nullptr || count <= 0) return QAbstractScrollArea::keyPressEvent(event);
        // A control inside a row keeps its own keys.
        if (QWidget* focused = QApplication::focusWidget();
            focused != nullptr && focused != this && is_control(focused) && focused->objectName() != "vyr_list_row" &&
            isAncestorOf(focused))
            return QAbstractScrollArea::keyPressEvent(event);
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        const int32_t t = focus_row;
        // Rows per page come from the default row height, not the measured ones: 400 / 44 gives 9.
        // It is at least 1, so the page keys still move in a tiny viewport.
        const int32_t page =
            std::max(1, static_cast<int32_t>(std::floor(viewport_height() / std::max(row_height, 1.0))));
        // direction is the way to go on when the goal is a plain row; Home searches downwards and
        // End upwards, into the list. Space keeps g at the focus row.
        int32_t g = t, direction = 1;
        const int key = event->key();
        switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (activatable && row_invoked_fn != nullptr) row_invoked_fn(handle, t, WINUI_LIST_ROW_ACTIVATE);
                return event->accept();
            case Qt::Key_Space:
                if (!selectable) return QAbstractScrollArea::keyPressEvent(event);
                break;
            case Qt::Key_PageUp: g = t - page, direction = -1; break;
            case Qt::Key_PageDown: g = t + page; break;
            case Qt::Key_Home: g = 0; break;
            case Qt::Key_End: g = count - 1, direction = -1; break;
            case Qt::Key_Up: g = t - 1, direction = -1; break;
            case Qt::Key_Down: g = t + 1; break;
            case Qt::Key_A:
                if (!ctrl || !selectable) return QAbstractScrollArea::keyPressEvent(event);
                if (row_invoked_fn != nullptr) row_invoked_fn(handle, t, WINUI_LIST_ROW_SELECT_ALL);
                return event->accept();
            default: return QAbstractScrollArea::keyPressEvent(event);
        }
        g = std::clamp(g, 0, count - 1);
        // Skips headers and plain rows, turning back at the end of the list. With headers 0 and 5,
        // Down from 4 goes to 6, while Up from 1 meets row 0, finds nothing above and returns to
        // 1. If all rows are plain, g stays.
        if (!header_rows.empty() || !plain_rows.empty()) {
            int32_t next = g;
            while (next >= 0 && next < count && is_plain_row(next)) next += direction;
            if (next < 0 || next >= count)
                for (next = g; next >= 0 && next < count && is_plain_row(next);) next -= direction;
            if (next >= 0 && next < count) g = next;
        }
        cancel_scroll();
        // Marks the move as the user's before run_reveal changes the offset, so on_view_changed
        // reports it.
        note_user_scroll();
        focus_row = g;
        // A check still waiting from the previous key would make run_reveal return at once.
        reveal_frame_.stop();
        reveal = Reveal{g, true, 0, false, false};
        reveal_time = list_now_ms();
        run_reveal();
        // With Ctrl held, navigation keys move the focus without touching the selection, and
        // Ctrl+Space toggles the row. The handle is tested again because run_reveal can call
        // user_scrolled_fn, and the backend may free the list there.
        if (selectable && (!ctrl || key == Qt::Key_Space) && row_invoked_fn != nullptr && handle != nullptr)
            row_invoked_fn(handle, g, (ctrl ? WINUI_LIST_ROW_TOGGLE : 0) | (shift ? WINUI_LIST_ROW_RANGE : 0));
        event->accept();
    } catch (...) {}
}

}  // namespace vyr::xaml
