#pragma once
// Helpers for the element tests: a main window with its content canvas, pixels of
// a grabbed widget, containers placed on the canvas, PNG bytes of an image.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTemporaryFile>
#include <QWidget>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "elements/elements.hpp"
#include "shell_support.hpp"

namespace element_test {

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

// Saves the widget's picture as PNG when the scope saw a new failure (always when
// VYR_TEST_PICTURES names a folder, which then holds the pictures), and prints
// where it went: the picture shows what the checks saw.
class PictureOnFailure {
public:
    PictureOnFailure(QWidget* widget, std::string label)
        : widget_(widget), label_(std::move(label)), failed_before_(::testing::Test::HasFailure()) {}
    ~PictureOnFailure() {
        const QString asked = qEnvironmentVariable("VYR_TEST_PICTURES");
        const bool failed = !failed_before_ && ::testing::Test::HasFailure();
        if (widget_.isNull() || (!failed && asked.isEmpty())) return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString folder = !asked.isEmpty() ? asked : QString::fromStdString(::testing::TempDir());
        QTemporaryFile file(QDir(folder).filePath(QString("%1.%2.%3.XXXXXX.png")
                                                      .arg(test->test_suite_name(), test->name(),
                                                           QString::fromStdString(label_))));
        file.setAutoRemove(false);
        if (file.open() && widget_->grab().save(&file, "PNG"))
            std::cout << "picture of " << label_ << ": " << file.fileName().toStdString() << std::endl;
    }
    PictureOnFailure(const PictureOnFailure&) = delete;
    PictureOnFailure& operator=(const PictureOnFailure&) = delete;

private:
    QPointer<QWidget> widget_;
    std::string label_;
    bool failed_before_;
};

}  // namespace element_test
