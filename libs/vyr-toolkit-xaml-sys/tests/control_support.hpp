#pragma once
// Helpers for the control tests: every callback of the controls records its
// token and value here.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "element_support.hpp"
#include "elements/controls.hpp"

namespace control_test {

struct Report {
    uint64_t token = 0;
    double value = 0;  // index, state or slider value
    int phase = 0;     // the slider's phase
    std::string text;  // text callbacks
    bool operator==(const Report&) const = default;
};

inline std::vector<Report>& reports() {
    static std::vector<Report> all;
    return all;
}

inline void on_index(uint64_t token, int32_t index) { reports().push_back({token, double(index), 0, {}}); }
inline void on_state(uint64_t token, int32_t state) { reports().push_back({token, double(state), 0, {}}); }
inline void on_slider(uint64_t token, double value, int32_t phase) { reports().push_back({token, value, phase, {}}); }
inline void on_text(uint64_t token, const char* text) { reports().push_back({token, 0, 0, text}); }
inline void on_click(uint64_t token) { reports().push_back({token, 0, 0, "click"}); }

inline QWidget* widget(void* handle) { return vyr::xaml::handle_widget(handle); }

template <class W>
W* as(void* handle) {
    return dynamic_cast<W*>(vyr::xaml::handle_widget(handle));
}

// A control placed on the scene's canvas, shown.
inline void* placed(const element_test::Scene& scene, void* handle, int x, int y, int width, int height) {
    vyr_xaml_add_child(scene.root, handle);
    vyr_xaml_set_geometry(handle, x, y, width, height);
    return handle;
}

// A 32 by 32 PNG in the images folder beside the test program, its left half
// opaque green, removed again at the end of the scope.
class AppImage {
public:
    AppImage() : images_(QDir(QCoreApplication::applicationDirPath()).filePath("images")) {
        made_folder_ = !images_.exists() && QDir().mkpath(images_.path());
        name = QString("icon-%1").arg(QCoreApplication::applicationPid());
        QImage source(32, 32, QImage::Format_ARGB32);
        source.fill(Qt::transparent);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x) source.setPixel(x, y, qRgb(10, 200, 30));
        saved = source.save(images_.filePath(name + ".png"));
    }
    ~AppImage() {
        QFile::remove(images_.filePath(name + ".png"));
        if (made_folder_) QDir().rmdir(images_.path());
    }
    AppImage(const AppImage&) = delete;
    AppImage& operator=(const AppImage&) = delete;
    QString name;
    bool saved = false;

private:
    QDir images_;
    bool made_folder_ = false;
};

}  // namespace control_test
