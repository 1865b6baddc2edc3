// Capture: the host window's client area as it is drawn (menu bar, toolbar,
// content and web view pages included), written as a PNG file; and one
// element with its children, handed back as PNG bytes.

#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "elements/elements.hpp"
#include "paint/paint_replay.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

constexpr const char* kOffsetProperty = "vyr_snapshot_offset";

// Status codes of a capture.
enum Capture : int32_t { kWritten = 0, kNoWindow = 1, kNoPixels = 2, kWriteFailed = 4, kEscaped = 9 };

// Lets pending layouts and paints settle without running posted work.
void settle(QWidget* window) {
    window->ensurePolished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::Resize);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

int32_t capture(HostWindow* window, const char* path) {
    if (window == nullptr || path == nullptr) return kNoWindow;
    settle(window);
    const QImage image = window->grab().toImage();
    if (image.isNull() || image.width() < 1 || image.height() < 1) return kNoPixels;
    QImageWriter writer(QString::fromUtf8(path), "png");
    if (!writer.write(image)) return kWriteFailed;
    return kWritten;
}

}  // namespace

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" uint8_t* vyr_xaml_capture_element(void* element, int32_t max_width, int32_t max_height, int32_t* length) {
    if (length != nullptr) *length = 0;
    return entry_guard([&]() -> uint8_t* {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return nullptr;
        settle(widget);
        QImage image = widget->grab().toImage();
        if (image.isNull() || image.width() < 1 || image.height() < 1) return nullptr;
        if (max_width > 0 && max_height > 0) {
            // Fitted into the box with its aspect kept, never enlarged.
            const double factor =
                std::min({1.0, double(max_width) / image.width(), double(max_height) / image.height()});
            const QSize target(std::max(1L, std::lround(image.width() * factor)),
                               std::max(1L, std::lround(image.height() * factor)));
            if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        return png_for_caller(image, length);
    });
}

extern "C" int32_t vyr_xaml_snapshot_window(void* window, const char* path) {
    return entry_guard_or(
        int32_t{kEscaped},
        [&]() -> int32_t {
            HostWindow* host = window_from_handle(window);
            if (host == nullptr || !host->is_main()) return kNoWindow;
            host->setProperty(kOffsetProperty, QPointF(0, 0));
            const int32_t code = capture(host, path);
            // The capture starts at the client area; the content canvas lies below the bars.
            if (code == kWritten) host->setProperty(kOffsetProperty, QPointF(host->content->mapTo(host, QPoint(0, 0))));
            return code;
        },
        [](std::string_view why) { diagnostic_line("capture threw {}", why); });
}

extern "C" int32_t vyr_xaml_snapshot_second_window(void* window, const char* path) {
    return entry_guard_or(int32_t{kEscaped}, [&]() -> int32_t {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr || host->is_main()) return kNoWindow;
        return capture(host, path);
    });
}

extern "C" int32_t vyr_xaml_snapshot_offset(void* window, double* out) {
    return entry_guard_or(int32_t{1}, [&]() -> int32_t {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr || out == nullptr) return 1;
        const QPointF offset = host->property(kOffsetProperty).toPointF();
        out[0] = offset.x();
        out[1] = offset.y();
        return 0;
    });
}
