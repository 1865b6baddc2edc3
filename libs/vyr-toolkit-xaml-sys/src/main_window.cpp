// Application start and the main window.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#include <cstdlib>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "native_handle.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

bool capture_scale_set() {
    const char* value = std::getenv("VYR_CAPTURE_SCALE");
    return value != nullptr && *value != '\0';
}

// Lets the window system show the window; posted work stays pending meanwhile.
void wait_until_exposed(QWidget* window, int limit_ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limit_ms) {
        QWindow* handle = window->windowHandle();
        if (handle != nullptr && handle->isExposed()) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
}

HostWindow* start_main_window(const char* title, int32_t width, int32_t height, int32_t min_width, int32_t min_height,
                              const VyrXamlChrome* chrome) {
    if (ensure_application() == nullptr) {
        diagnostic_text("XAML Islands init failed (unknown C++ exception)");
        return nullptr;
    }
    tint_frozen() = true;
    install_last_chance_handlers();
    read_theme_override();

    auto* window = new HostWindow(true, VYR_XAML_MAIN_WINDOW_TOKEN, nullptr);
    window->main_minimum = QSize(min_width, min_height);
    window->setWindowTitle(
        QString::fromUtf8(text_or_empty(title).data(), static_cast<qsizetype>(text_or_empty(title).size())));
    apply_chrome(window, chrome, false);
    // Sizes are device-independent: a scaled screen shows the window larger, as far as its work area allows.
    window->resize(std::max(width, 0), std::max(height, 0));
    fit_to_work_area(window);
    apply_app_palette();
    apply_window_theme(window);
    window->show();
    if (capture_scale_set() && window->chrome.title_bar_mode != 2) {
        // The requested size is the outer size.
        QSize frame = window->frameGeometry().size() - window->size();
        window->resize(window->width() - frame.width(), window->height() - frame.height());
    }
    apply_placement(window, chrome);
    wait_until_exposed(window, 4000);
    // Framed now: the frame may have pushed it past the work area.
    fit_to_work_area(window);
    if (chrome != nullptr && chrome->placement == 1) apply_placement(window, chrome);
    start_pointer_tracking(window->root);
    window->relayout();
    apply_launcher_state();  // badge and progress set before the window
    open_post_queue();
    return window;
}

}  // namespace

std::string start_failure_line(std::exception_ptr failure) {
    std::string text = vyr::process::panic_message(failure, {});
    if (text.empty()) return "XAML Islands init failed (unknown C++ exception)";
    // A failure with a text is reported like a runtime error: the generic failure code and the text.
    return fmt::format("XAML Islands init failed: hr=0x{:08X} {}", kGenericFailure, text);
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void* vyr_xaml_window_new(const char* title, int32_t width, int32_t height, int32_t min_width,
                                     int32_t min_height, const VyrXamlChrome* chrome) {
    return entry_guard_or(
        static_cast<void*>(nullptr),
        [&]() -> void* { return start_main_window(title, width, height, min_width, min_height, chrome); },
        [](std::string_view) { diagnostic_text(start_failure_line(std::current_exception())); });
}

extern "C" void* vyr_xaml_window_root(void* window) {
    return entry_guard([&]() -> void* {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr || !host->is_main()) return nullptr;
        return make_native_handle(host->content);
    });
}

extern "C" void vyr_xaml_destroy_main_window(void) {
    entry_guard([] {
        HostWindow* window = main_window();
        if (window == nullptr) return;
        unregister_window(window);
        window->hide();
        window->deleteLater();
    });
}
