// Failures nobody handled: the start failure line and the two last-chance lines.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <csignal>
#include <stdexcept>
#include <string>

#include "shell_support.hpp"
#include "tests/support/fresh_process.hpp"
#include "vyr/process/panic.hpp"

namespace {

// Provokes failures that nothing handles and compares the line each one leaves. The widget here
// throws for a user event only and acts as a plain QWidget otherwise, so a test picks the moment
// of the failure. Start failures are checked in a fresh process and by calling the line builder
// directly; the cases that end the process are death tests, which match the child's error output.
class Throwing : public QWidget {
protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("boom");
        return QWidget::event(event);
    }
};

}  // namespace

// The process must not have made its application yet: a fresh one.
TEST(LastChance, StartFailsWithItsLineWhenAnotherKindOfApplicationExists) {
    vyr::process::testing::in_fresh_process([] {
        // Static because QCoreApplication keeps a reference to argc and uses argv for as long as
        // it lives.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        QCoreApplication core(argc, argv);
        testing::internal::CaptureStderr();
        void* window = vyr_xaml_window_new("Vyr", 100, 100, 0, 0, nullptr);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(errors, "vyr-toolkit-winui: XAML Islands init failed (unknown C++ exception)\n");
    });
}

// The start failure line keeps what the failure says.
TEST(LastChance, StartFailureLineKeepsTheFailuresText) {
    struct Case {
        std::exception_ptr failure;
        std::string line;
    };
    // Text is kept from a standard exception, a Panic or a thrown string. The number 42 carries no
    // text and an empty message counts as none, so both give the unknown line without a code.
    const Case cases[] = {
        {std::make_exception_ptr(std::runtime_error("no display")),
         "XAML Islands init failed: hr=0x80004005 no display"},
        {std::make_exception_ptr(vyr::Panic("tree missing")), "XAML Islands init failed: hr=0x80004005 tree missing"},
        {std::make_exception_ptr(std::string("thrown text")), "XAML Islands init failed: hr=0x80004005 thrown text"},
        {std::make_exception_ptr(42), "XAML Islands init failed (unknown C++ exception)"},
        {std::make_exception_ptr(std::runtime_error("")), "XAML Islands init failed (unknown C++ exception)"},
    };
    for (const Case& c : cases) EXPECT_EQ(vyr::xaml::start_failure_line(c.failure), c.line);
}

TEST(LastChanceDeathTest, AnExceptionOutOfAnEventHandlerEndsTheProcessWithItsLine) {
    // This style runs the test binary anew for the child, which then does not inherit Qt's state
    // from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            vyr::xaml::ensure_application();
            Throwing widget;
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&widget, &event);
        },
        "VYRDBG xaml unhandled: hr=0x80004005 msg=boom");
}

TEST(LastChanceDeathTest, AFatalSignalWritesItsLineBeforeTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 0x0000000B is 11, the number of SIGSEGV on Linux. The pattern ends at "0x" because the
    // address is not fixed.
    EXPECT_DEATH(
        {
            vyr::xaml::install_last_chance_handlers();
            std::raise(SIGSEGV);
        },
        "VYRDBG seh: code=0x0000000B addr=0x");
}
