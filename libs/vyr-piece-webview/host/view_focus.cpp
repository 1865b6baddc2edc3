// A window activated before its web view made the engine's input widget has
// nothing focused: Qt gives an activated window its first control, and there
// was none yet, so keys go nowhere until a click. (Qt Quick's software renderer
// makes the widget late enough for that.) Once the widget exists, a view in
// such a window takes the focus the window would have given it.

#include <QApplication>
#include <QChildEvent>
#include <QPointer>
#include <QWidget>

#include "host_internal.hpp"

namespace vyr::webview::host {

namespace {

class FocusOnInputWidget final : public QObject {
public:
    explicit FocusOnInputWidget(QWidget& view) : QObject(&view), view_(&view) { view.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::ChildPolished &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType())
            QMetaObject::invokeMethod(
                this, [this] { take_unclaimed_focus(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void take_unclaimed_focus() {
        if (view_ == nullptr || QApplication::focusWidget() != nullptr) return;
        // The input widget takes the keys; the view itself takes no focus.
        QWidget* input = view_->focusProxy();
        if (input == nullptr || !input->isVisible() || !view_->window()->isActiveWindow() ||
            input->focusPolicy() == Qt::NoFocus)
            return;
        input->setFocus(Qt::ActiveWindowFocusReason);
    }

    QPointer<QWidget> view_;
};

}  // namespace

void focus_when_input_widget_arrives(QWidget& view) { new FocusOnInputWidget(view); }

}  // namespace vyr::webview::host
