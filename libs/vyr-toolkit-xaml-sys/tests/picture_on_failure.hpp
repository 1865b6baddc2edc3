#pragma once
// A picture of what a drawing test looked at, kept when the test fails.

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QString>
#include <QTemporaryFile>
#include <QWidget>

#include <iostream>
#include <string>

namespace test_pictures {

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
        QTemporaryFile file(QDir(folder).filePath(
            QString("%1.%2.%3.XXXXXX.png").arg(test->test_suite_name(), test->name(), QString::fromStdString(label_))));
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

}  // namespace test_pictures
