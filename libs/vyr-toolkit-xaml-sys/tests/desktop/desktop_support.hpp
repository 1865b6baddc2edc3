#pragma once
// The desktop these tests run on: a session bus and an X server of their own,
// started by the test program's main before any test, so the application object
// and Qt's session-bus connection are made on them.

#include <gtest/gtest.h>

#include <QString>

namespace desktop_test {

// The private bus's address, empty when dbus-daemon could not start.
const QString& bus_address();
// The private display, empty when Xvfb could not start.
const QString& display();

}  // namespace desktop_test

// Skips the test with the reason when its desktop could not be made.
#define REQUIRE_DESKTOP_BUS() \
    if (desktop_test::bus_address().isEmpty()) GTEST_SKIP() << "dbus-daemon could not start"
#define REQUIRE_DESKTOP_DISPLAY() \
    if (desktop_test::display().isEmpty()) GTEST_SKIP() << "Xvfb could not start"
