// Failures nobody handled: the start failure line and the two last-chance lines.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <csignal>

#include "shell_support.hpp"

namespace {

class Throwing : public QWidget {
protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("boom");
        return QWidget::event(event);
    }
};

}  // namespace

TEST(LastChance, StartFailsWithItsLineWhenAnotherKindOfApplicationExists) {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    QCoreApplication core(argc, argv);
    testing::internal::CaptureStderr();
    void* window = vyr_xaml_window_new("Vyr", 100, 100, 0, 0, nullptr);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(errors, "vyr-toolkit-winui: XAML Islands init failed (unknown C++ exception)\n");
}

TEST(LastChanceDeathTest, AnExceptionOutOfAnEventHandlerEndsTheProcessWithItsLine) {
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
    EXPECT_DEATH(
        {
            vyr::xaml::install_last_chance_handlers();
            std::raise(SIGSEGV);
        },
        "VYRDBG seh: code=0x0000000B addr=0x");
}
