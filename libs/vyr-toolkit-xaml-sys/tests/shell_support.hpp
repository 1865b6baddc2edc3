#pragma once
// Helpers for the shell tests: start the main window, turn the loop until
// something happened, and record what callbacks were given.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <string>
#include <vector>

#include "shell.hpp"
#include "vyr_xaml.h"

namespace shell_test {

// Turns the event loop until done() holds or the time is up; answers done().
inline bool spin_until(const std::function<bool()>& done, int limit_ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return done();
}

inline void spin_for(int ms) {
    spin_until([] { return false; }, ms);
}

inline vyr::xaml::HostWindow* start_main(int width = 640, int height = 480, const VyrXamlChrome* chrome = nullptr) {
    void* handle = vyr_xaml_window_new("Vyr", width, height, 0, 0, chrome);
    return static_cast<vyr::xaml::HostWindow*>(handle);
}

}  // namespace shell_test
