// The canvas element: keeps the last display list and replays it on every paint
// into a picture of its own, so blend and erase modes act on the canvas's pixels
// only; and offscreen rendering into kept images and their PNG export.

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "elements/elements.hpp"
#include "paint/paint_replay.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// Turns display lists into pixels in two ways: on screen through a widget, and offscreen into PNG
// bytes kept under an id. The update entry only swaps the widget's list and asks for a repaint, so
// drawing happens later, when Qt calls paintEvent. Both ways parse with make_display_list and draw
// with paint_canvas, but a failing command leaves a partial frame on screen, while offscreen it
// discards the result. The export entry reads the bytes the offscreen render stored under the same
// id, so the render has to come first.
class CanvasWidget : public QWidget {
public:
    CanvasWidget() {
        setObjectName("vyr_canvas");
        setFocusPolicy(Qt::ClickFocus);
    }
    // Built from zero values, so a paint before the first update already finds a valid list.
    DisplayList list = make_display_list(nullptr, 0, nullptr);

protected:
    void paintEvent(QPaintEvent*) override {
        if (list.commands.size() < 9 || width() <= 0 || height() <= 0) return;
        const double ratio = devicePixelRatioF();
        // The picture is in device pixels and rounded up, so a fractional ratio never cuts the
        // last column: 101 units at a ratio of 1.25 are 126.25, hence 127 pixels.
        const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
        if (picture_.size() != pixels) picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (picture_.isNull()) return;
        // The image is reused between paints, and a new one holds undefined pixels, so it must be
        // cleared each time.
        picture_.fill(Qt::transparent);
        {
            // The inner block ends this painter before the picture is read below.
            QPainter painter(&picture_);
            try {
                paint_canvas(painter, list, QSizeF(width(), height()), static_cast<float>(ratio));
            } catch (const std::exception&) {
                // The frame keeps what was drawn before the failing command.
            }
        }
        QPainter painter(this);
        // The picture carries no pixel ratio of its own. Drawing it into the logical rectangle
        // keeps it from appearing enlarged on a scaled screen.
        painter.drawImage(QRectF(0, 0, width(), height()), picture_);
    }
    void mousePressEvent(QMouseEvent* event) override {
        setFocus(Qt::MouseFocusReason);
        // Ignoring the press after taking focus lets it travel on to the parent widget.
        event->ignore();
    }

private:
    QImage picture_;
};

}  // namespace

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void* vyr_xaml_canvas_new(uint64_t token, VyrPredicateFn enabled, VyrPredicateFn full_keyboard,
                                     VyrKeyFn key) {
    return entry_guard([&]() -> void* {
        if (QApplication::instance() == nullptr) return nullptr;
        auto* canvas = new CanvasWidget;
        adopt_element(canvas);
        void* handle = make_native_handle(canvas);
        // Keys are attached only when all three callbacks are given, and after the handle exists,
        // because the handle is passed along.
        if (enabled != nullptr && full_keyboard != nullptr && key != nullptr)
            vyr_attach_keys(canvas, handle, token, enabled, full_keyboard, key);
        return handle;
    });
}

extern "C" void vyr_xaml_canvas_update(void* element, const double* values, int32_t count, const char* strings) {
    entry_guard([&] {
        auto* canvas = dynamic_cast<CanvasWidget*>(handle_widget(element));
        // Null values are accepted together with a count of zero.
        if (canvas == nullptr || count < 0 || (count > 0 && values == nullptr)) return;
        canvas->list = make_display_list(values, count, strings);
        canvas->update();
    });
}

extern "C" int32_t vyr_xaml_canvas_image(uint64_t id, const double* values, int32_t count, const char* strings,
                                         int32_t width, int32_t height, double scale) {
    // Returns 0 once the image is kept, 1 when the input is refused or rendering fails, and 2 when
    // the target's size differs from the request.
    return entry_guard_or(int32_t{1}, [&]() -> int32_t {
        if (width <= 0 || height <= 0 || count < 0 || (count > 0 && values == nullptr)) {
            diagnostic_line("bitmap render failed: a {} by {} bitmap cannot be made", width, height);
            return 1;
        }
        // The product is taken in 64 bits, since 70000 by 70000 would overflow 32. 8000 by 8000 is
        // exactly at the limit and still passes.
        if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > 64'000'000) {
            diagnostic_line("bitmap render failed: {} by {} pixels is past the image limit", width, height);
            return 1;
        }
        QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
        if (target.isNull()) return 1;
        target.fill(Qt::transparent);
        const DisplayList list = make_display_list(values, count, strings);
        {
            QPainter painter(&target);
            try {
                paint_canvas(painter, list, QSizeF(width, height), to_f32(scale));
            } catch (const std::exception& error) {
                diagnostic_line("bitmap render failed: {}", error.what());
                return 1;
            }
        }
        if (target.width() != width || target.height() != height) return 2;
        auto png = encode_png_bytes(target);
        if (!png) {
            diagnostic_line("bitmap render failed: {}", png.error());
            return 1;
        }
        // Reached only after encoding succeeded, so a failed render leaves the image kept earlier
        // under this id in place.
        keep_image_bytes(id, std::move(*png));
        drop_kept_bitmap(id);
        return 0;
    });
}

extern "C" uint8_t* vyr_xaml_export_canvas(uint64_t id, int32_t max_width, int32_t max_height, int32_t* length) {
    // Cleared before anything can fail, so each null result comes with a length of 0.
    if (length != nullptr) *length = 0;
    return entry_guard([&]() -> uint8_t* {
        if (length == nullptr) return nullptr;
        const std::vector<uint8_t>* bytes = kept_image_bytes(id);
        if (bytes == nullptr) return nullptr;
        // Both limits must be positive to count. With 200 and 0, both are passed on as 0.
        const bool fit = max_width > 0 && max_height > 0;
        auto pixels = decode_image_pixels(*bytes, fit ? static_cast<uint32_t>(max_width) : 0,
                                          fit ? static_cast<uint32_t>(max_height) : 0);
        if (!pixels) return nullptr;
        return png_for_caller(*pixels, length);
    });
}
