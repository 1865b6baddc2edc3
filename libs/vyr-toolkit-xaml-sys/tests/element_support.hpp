#pragma once
// Helpers for the element tests: a main window with its content canvas, pixels of
// a grabbed widget, containers placed on the canvas, PNG bytes of an image.

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "elements/elements.hpp"
#include "picture_on_failure.hpp"
#include "shell_support.hpp"

namespace element_test {

using test_pictures::PictureOnFailure;

struct Scene {
    vyr::xaml::HostWindow* window = nullptr;
    void* root = nullptr;  // the content canvas
    QWidget* content = nullptr;
};

inline Scene open_scene() {
    Scene scene;
    scene.window = shell_test::start_main(320, 240);
    if (scene.window == nullptr) return scene;
    scene.window->activateWindow();
    shell_test::spin_until([&] { return scene.window->isActiveWindow(); }, 2000);
    scene.root = vyr_xaml_window_root(scene.window);
    scene.content = vyr::xaml::handle_widget(scene.root);
    return scene;
}

// A container on the content canvas at this frame.
inline void* placed_container(const Scene& scene, int x, int y, int width, int height) {
    void* handle = vyr_xaml_container_new();
    vyr_xaml_add_child(scene.root, handle);
    vyr_xaml_set_geometry(handle, x, y, width, height);
    return handle;
}

inline QImage pixels(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

inline QRgb pixel(QWidget* widget, int x, int y) { return pixels(widget).pixel(x, y); }

// The image encoded as PNG bytes.
inline std::vector<uint8_t> png_of(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return {bytes.begin(), bytes.end()};
}

}  // namespace element_test
