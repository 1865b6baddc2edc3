// Files dragged over a web view whose element has a drop target of the
// application go to that target, not to the page: a page would only see the
// files' contents, never their paths, and the application opens them as files.
// Everything else (text, links, files over a view without a drop target) goes
// to the page as before.

#include <QChildEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <memory>

#include "host_internal.hpp"

namespace vyr::webview::host {

namespace {

bool carries_local_files(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}

// The same drag event, placed on `target`; the answer is copied back to the original.
bool forward_drag(QWidget& from, QWidget& target, QDropEvent& event) {
    const QPointF at = from.mapTo(&target, event.position().toPoint());
    std::unique_ptr<QDropEvent> copy;
    if (event.type() == QEvent::DragEnter)
        copy = std::make_unique<QDragEnterEvent>(at.toPoint(), event.possibleActions(), event.mimeData(),
                                                 event.buttons(), event.modifiers());
    else if (event.type() == QEvent::DragMove)
        copy = std::make_unique<QDragMoveEvent>(at.toPoint(), event.possibleActions(), event.mimeData(),
                                                event.buttons(), event.modifiers());
    else
        copy = std::make_unique<QDropEvent>(at, event.possibleActions(), event.mimeData(), event.buttons(),
                                            event.modifiers());
    copy->ignore();
    QCoreApplication::sendEvent(&target, copy.get());
    event.setDropAction(copy->dropAction());
    event.setAccepted(copy->isAccepted());
    return true;
}

}  // namespace

void HostView::childEvent(QChildEvent* event) {
    QWebEngineView::childEvent(event);
    // The engine draws and takes input in a child widget of its own.
    if (event->type() == QEvent::ChildPolished && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool HostView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop && type != QEvent::DragLeave)
        return QWebEngineView::eventFilter(watched, event);
    ViewRecord* record = record_of_engine(engine_);
    QWidget* host = record != nullptr ? record->host.data() : nullptr;
    auto* from = qobject_cast<QWidget*>(watched);
    if (host == nullptr || from == nullptr || !host->acceptDrops()) return QWebEngineView::eventFilter(watched, event);
    if (type == QEvent::DragLeave) {
        if (!forwarding_drag_) return QWebEngineView::eventFilter(watched, event);
        forwarding_drag_ = false;
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(host, &leave);
        return true;
    }
    auto& drag = static_cast<QDropEvent&>(*event);
    if (type == QEvent::DragEnter) forwarding_drag_ = carries_local_files(drag.mimeData());
    if (!forwarding_drag_) return QWebEngineView::eventFilter(watched, event);
    if (type == QEvent::Drop) forwarding_drag_ = false;
    return forward_drag(*from, *host, drag);
}

}  // namespace vyr::webview::host
