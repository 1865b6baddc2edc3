// Drag sources and drop targets on any element: QDrag with the transfer blob
// and its standard formats, and the element's own drag events for drops.
// Only copying is offered.

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUuid>

#include <map>
#include <memory>

#include "elements/elements.hpp"
#include "shell.hpp"
#include "transfer.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

// One element's callbacks for both directions. The table and the event filters share it through
// shared_ptr, so a filter can still read alive after the table has dropped the entry. A null
// callback means that side has nothing to call.
struct TransferState {
    void* element = nullptr;
    bool alive = true;
    VyrDragPayloadFn payload = nullptr;
    VyrDragFreeFn free_buffer = nullptr;
    VyrDropOverFn over = nullptr;
    VyrDropFn drop = nullptr;
    VyrDropLeaveFn leave = nullptr;
};

std::map<void*, std::shared_ptr<TransferState>>& transfer_states() {
    static std::map<void*, std::shared_ptr<TransferState>> table;
    return table;
}

// Returns the entry already kept for this handle or makes one, so an element that is both drag
// source and drop target has a single state, and forgetting the handle switches off both roles at
// once.
std::shared_ptr<TransferState> transfer_state_new(void* element) {
    auto& slot = transfer_states()[element];
    if (!slot) {
        slot = std::make_shared<TransferState>();
        slot->element = element;
    }
    return slot;
}

// Asks the over callback whether the data may land at this point. A forgotten element, a missing
// over callback or missing data all count as a refusal.
bool query_over(const TransferState& state, const QMimeData* data, QPointF at) {
    if (!state.alive || state.over == nullptr || data == nullptr) return false;
    // Held in a named string so the pointer from c_str stays valid for the whole callback.
    const std::string types = offered_types(*data);
    return state.over(state.element, at.x(), at.y(), types.c_str(), is_same_session(*data) ? 1 : 0) != 0;
}

// Starts a drag from the element once the pointer moved far enough with the button down.
class DragSourceFilter final : public QObject {
public:
    DragSourceFilter(std::shared_ptr<TransferState> state, QObject* parent)
        : QObject(parent), state_(std::move(state)) {}

    // A left press stores the point, a release clears it, and a move far enough from it starts the
    // drag. Presses and releases return false, so the element still handles its own clicks.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) pressed_at_ = mouse->position();
            return false;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            pressed_at_.reset();
            return false;
        }
        if (event->type() != QEvent::MouseMove || !pressed_at_) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Movement counts as horizontal plus vertical distance. With a start distance of 10, going
        // from (10, 10) to (16, 14) gives 6 + 4 = 10, which is not below the limit, so the drag
        // starts.
        if (!(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position() - *pressed_at_).manhattanLength() < QApplication::startDragDistance())
            return false;
        // The press is consumed before the drag starts, because the drag runs its own event loop
        // and further moves arriving there must not start a second one.
        const QPointF at = *pressed_at_;
        pressed_at_.reset();
        bool started = false;
        entry_guard([&] { started = start_drag(widget, at); });
        return started;
    }

private:
    // Returns true only if a drag actually ran; the caller then swallows the move event. The
    // payload callback gets the press point, not the current pointer position.
    bool start_drag(QWidget* widget, QPointF at) {
        // A local reference keeps the state alive through the callbacks and the nested loop, even
        // if this filter is destroyed meanwhile.
        std::shared_ptr<TransferState> state = state_;
        if (!state->alive || state->payload == nullptr) return false;
        uint64_t length = 0;
        uint8_t* buffer = state->payload(state->element, at.x(), at.y(), &length);
        if (buffer == nullptr) return false;
        // QByteArray copies the bytes, so the buffer can go back to its owner before the drag
        // begins.
        QByteArray blob(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(length));
        if (state->free_buffer != nullptr) state->free_buffer(buffer, length);
        // Each drag gets a new id. It goes into the mime data and stays set until the drag is
        // over.
        session_marker() = QUuid::createUuid().toString(QUuid::WithBraces);
        auto data = drag_mime_data(blob, session_marker());
        // The callbacks above may have led to the element being forgotten, so alive is checked
        // again. No QDrag owns the mime data yet, so it has to be deleted here.
        if (!data || !state->alive) {
            if (data) delete *data;
            session_marker().clear();
            return false;
        }
        auto* drag = new QDrag(widget);
        drag->setMimeData(*data);
        // The drag image is the element itself, grabbed in memory: no file is written.
        drag->setPixmap(widget->grab().scaled(std::min(widget->width(), 256), std::min(widget->height(), 256),
                                              Qt::KeepAspectRatio));
        drag->setHotSpot(at.toPoint());
        // Blocks until the drop or cancel, so the session marker may only be cleared after it
        // returns.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        drag->deleteLater();
        session_marker().clear();
        return true;
    }

    std::shared_ptr<TransferState> state_;
    std::optional<QPointF> pressed_at_;
};

class DropTargetFilter final : public QObject {
public:
    DropTargetFilter(std::shared_ptr<TransferState> state, QObject* parent)
        : QObject(parent), state_(std::move(state)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event
                // types.
                auto* drag = static_cast<QDragMoveEvent*>(event);
                bool accepted = false;
                entry_guard(
                    [&] { accepted = copy_allowed(*drag) && query_over(*state_, drag->mimeData(), drag->position()); });
                accept(*drag, accepted);
                return true;
            }
            case QEvent::DragLeave:
                entry_guard([&] {
                    if (state_->alive && state_->leave != nullptr) state_->leave(state_->element);
                });
                return true;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                bool accepted = false;
                entry_guard([&] { accepted = deliver(*drop); });
                accept(*drop, accepted);
                return true;
            }
            default: return false;
        }
    }

private:
    static bool copy_allowed(const QDropEvent& event) { return (event.possibleActions() & Qt::CopyAction) != 0; }

    static void accept(QDropEvent& event, bool accepted) {
        if (accepted) {
            event.setDropAction(Qt::CopyAction);
            event.accept();
        } else {
            event.setDropAction(Qt::IgnoreAction);
            event.ignore();
        }
    }

    // Returns true only if the drop callback took the data. Every earlier refusal leaves the event
    // ignored, and the source learns that nothing was copied.
    bool deliver(const QDropEvent& event) {
        // The over callback hears the drop point once more before the drop.
        if (!copy_allowed(event) || !query_over(*state_, event.mimeData(), event.position())) return false;
        const bool inside = is_same_session(*event.mimeData());
        auto blob = drop_blob(*event.mimeData());
        if (!blob || static_cast<uint64_t>(blob->size()) > kTransferLimit) return false;
        // Checked again because the over callback has run since the last check and may have
        // changed the state.
        if (!state_->alive || state_->drop == nullptr) return false;
        // The bytes belong to the local blob, so the callback may use the pointer only until it
        // returns.
        return state_->drop(state_->element, event.position().x(), event.position().y(),
                            reinterpret_cast<const uint8_t*>(blob->constData()), static_cast<uint64_t>(blob->size()),
                            inside ? 1 : 0) != 0;
    }

    std::shared_ptr<TransferState> state_;
};

// Runs during static initialisation and registers the cleanup once. The hook clears alive before
// erasing the entry, since filters hold their own references and would otherwise go on calling
// back with a dead handle.
const bool forget_registered = [] {
    add_forget_hook([](void* handle) {
        auto it = transfer_states().find(handle);
        if (it == transfer_states().end()) return;
        it->second->alive = false;
        transfer_states().erase(it);
    });
    return true;
}();

}  // namespace
}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_drag_source(void* element, VyrDragPayloadFn payload, VyrDragFreeFn free_buffer) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        std::shared_ptr<TransferState> state = transfer_state_new(element);
        // Read before the callbacks are overwritten. If a payload callback was already set, its
        // filter is in place and only the callbacks are swapped; a second filter would handle each
        // event twice.
        const bool first = state->payload == nullptr;
        state->payload = payload;
        state->free_buffer = free_buffer;
        ensure_hit_testable(element);
        if (first) widget->installEventFilter(new DragSourceFilter(state, widget));
    });
}

extern "C" void vyr_xaml_drop_target(void* element, VyrDropOverFn over, VyrDropFn drop, VyrDropLeaveFn leave) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        std::shared_ptr<TransferState> state = transfer_state_new(element);
        const bool first = state->over == nullptr && state->drop == nullptr && state->leave == nullptr;
        state->over = over;
        state->drop = drop;
        state->leave = leave;
        ensure_hit_testable(element);
        // Without this Qt sends the widget no drag events, and the filter would have nothing to
        // see.
        widget->setAcceptDrops(true);
        if (first) widget->installEventFilter(new DropTargetFilter(state, widget));
    });
}
