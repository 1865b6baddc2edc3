// The in-window toast: a short text near the bottom of the window for three
// seconds, above the content and transparent to input; one per window.

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "native_handle.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

// Keeps the toast centred and 16 above the bottom edge while the root changes size.
class ToastPlacer final : public QObject {
public:
    // Being a child of the toast, the placer is destroyed with it, and Qt then drops the event
    // filter from the root.
    ToastPlacer(QLabel* toast, QWidget* root) : QObject(toast), toast_(toast), root_(root) {
        root->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) entry_guard([&] { place(); });
        return false;
    }
    // In a 400 by 300 root, a toast with a 100 by 36 hint lands at x = (400 - 100) / 2 = 150 and y
    // = 300 - 36 - 16 = 248.
    void place() {
        if (!toast_ || !root_) return;
        const int w = root_->width(), h = root_->height();
        toast_->setMaximumWidth(std::max(1, w - 24));
        QSize hint = toast_->sizeHint();
        int width = std::min(hint.width(), toast_->maximumWidth());
        // Wrapped text can need more height than the hint says once the width is capped, so the
        // height for the final width is asked as well.
        int height =
            toast_->hasHeightForWidth() ? std::max(hint.height(), toast_->heightForWidth(width)) : hint.height();
        toast_->setGeometry(std::max(0, (w - width) / 2), std::max(0, h - height - 16), width, height);
        toast_->raise();
    }

private:
    QPointer<QLabel> toast_;
    QPointer<QWidget> root_;
};

}  // namespace
}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_toast(void* element, const char* text) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        HostWindow* window = widget != nullptr ? host_of(widget) : nullptr;
        if (window == nullptr || window->root == nullptr) return;
        QWidget* root = window->root;
        // deleteLater waits for the event loop. Hiding makes the old toast vanish now, and
        // clearing its name keeps another call in the same turn from finding it again.
        for (QLabel* earlier : root->findChildren<QLabel*>(kToastName, Qt::FindDirectChildrenOnly)) {
            earlier->hide();
            earlier->setObjectName(QString());
            earlier->deleteLater();
        }
        auto* toast = new QLabel(root);
        toast->setObjectName(kToastName);
        toast->setText(qt_text_of(text_or_empty(text)));
        toast->setTextFormat(Qt::PlainText);
        toast->setWordWrap(true);
        toast->setAttribute(Qt::WA_TransparentForMouseEvents);
        toast->setFocusPolicy(Qt::NoFocus);
        // The colours are taken once from the element's palette, so a toast already showing keeps
        // them through a theme change.
        const QPalette palette = widget->palette();
        toast->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; padding: 8px 12px; border-radius: 6px; }")
                .arg(palette.color(QPalette::Window).darker(112).name(), palette.color(QPalette::WindowText).name()));
        // Created after the text and style are set, because the first placement measures the size
        // hint, padding included.
        new ToastPlacer(toast, root);
        toast->show();
        QPointer<QLabel> shown(toast);
        // With the toast as context object, the timer's call is dropped if a newer toast has
        // already removed this one.
        QTimer::singleShot(kToastMilliseconds, toast, [shown] {
            if (shown) shown->deleteLater();
        });
    });
}
