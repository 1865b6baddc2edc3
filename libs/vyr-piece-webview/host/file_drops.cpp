// Files dragged over a web view whose element has a drop target of the
// application go to that target, not to the page: a page would only see the
// files' contents, never their paths, and the application opens them as files.
// Everything else (text, links, files over a view without a drop target) goes
// to the page as before.

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QWidget>

#include "host_internal.hpp"

namespace vyr::webview::host {

namespace {

bool carries_local_files(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}

}  // namespace

void HostView::childEvent(QChildEvent* event) {
    QWebEngineView::childEvent(event);
    // The engine draws and takes input in a child widget of its own.
    if (event->type() == QEvent::ChildPolished && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

// Only the entry is decided here: the view and the engine's input widget both
// take drags. Left unaccepted, Qt hands the entry on to the parents up to the
// element, and the one that accepts it becomes the drag's target: Qt itself
// sends it the moves, the leave and the drop. Sending those on from here would
// come back here, as Qt redirects them to the target.
bool HostView::leave_to_element(QDragEnterEvent& enter) const {
    ViewRecord* record = record_of_engine(engine_);
    QWidget* host = record != nullptr ? record->host.data() : nullptr;
    if (host == nullptr || !host->acceptDrops() || !carries_local_files(enter.mimeData())) return false;
    enter.setDropAction(Qt::IgnoreAction);
    enter.ignore();
    return true;
}

bool HostView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::DragEnter && leave_to_element(static_cast<QDragEnterEvent&>(*event))) return true;
    return QWebEngineView::eventFilter(watched, event);
}

void HostView::dragEnterEvent(QDragEnterEvent* event) {
    if (!leave_to_element(*event)) QWebEngineView::dragEnterEvent(event);
}

}  // namespace vyr::webview::host
