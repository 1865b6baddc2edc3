// The test program of the native layer on a desktop: a private session bus and a
// private X server for the whole run, the xcb platform on it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "../session_support.hpp"
#include "desktop_support.hpp"

namespace desktop_test {
namespace {

QString& bus_value() {
    static QString value;
    return value;
}
QString& display_value() {
    static QString value;
    return value;
}

}  // namespace

const QString& bus_address() { return bus_value(); }
const QString& display() { return display_value(); }

}  // namespace desktop_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no desktop.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    shell_test::PrivateBus bus;
    shell_test::PrivateDisplay x;
    if (bus.up()) desktop_test::bus_value() = bus.address();
    if (!x.display().isEmpty()) {
        desktop_test::display_value() = QString::fromUtf8(x.display());
        ::setenv("DISPLAY", x.display().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    // The machine's desktop must not answer in place of the test's own.
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("WAYLAND_DISPLAY");
    return RUN_ALL_TESTS();
}
