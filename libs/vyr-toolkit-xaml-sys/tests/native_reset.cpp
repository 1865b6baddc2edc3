// After every test the native layer is put back as the next test expects to find
// it: no dialog, picker or window left open (a late answer or a stale main
// window would reach the next test), no callback left installed, no menu
// shortcuts left in the accelerator table.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include "shell.hpp"
#include "shell_support.hpp"

namespace {

void reset_native_layer() {
    if (QApplication::instance() == nullptr) return;
    vyr::xaml::callbacks() = {};
    vyr_xaml_set_forward_callback(nullptr);
    vyr_xaml_set_toolbar_callback(nullptr);
    vyr_xaml_set_status_icon_callback(nullptr);
    vyr_xaml_set_escape_callback(nullptr);
    vyr_xaml_set_trace_callback(nullptr);
    vyr_xaml_set_pointer_kind_callback(nullptr);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
    }
    for (vyr::xaml::HostWindow* window : vyr::xaml::second_windows()) vyr_xaml_window_free(window);
    vyr_xaml_destroy_main_window();
    vyr::xaml::clear_accelerators();
    vyr_xaml_status_icon_retain("");
    shell_test::spin_for(5);
}

class NativeReset : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { reset_native_layer(); }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new NativeReset);
    return true;
}();

}  // namespace
