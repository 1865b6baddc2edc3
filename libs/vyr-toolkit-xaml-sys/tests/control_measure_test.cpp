// Measurement: text metrics by font, a text's width in a label's font, desired
// sizes of elements and text baselines.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QPushButton>

#include <cmath>

#include "element_support.hpp"
#include "elements/controls.hpp"

using namespace element_test;
using vyr::xaml::label_of;
using vyr::xaml::make_native_handle;

namespace {

// Compares the measuring functions with Qt's own font metrics and with known widget sizes, without
// painting anything. The text functions take a font description or a label, while the element
// functions take a handle and also have to cope with panels, null and widgets that have no size
// yet. LateWidget covers that last case by answering zero until a layout request reaches it and by
// measuring itself again from inside that request. Handles made over plain widgets are destroyed
// first and the widgets deleted after them.
VyrTextMetrics measured(const char* text, double size, int weight, int italic, const char* family) {
    VyrTextMetrics metrics{};
    EXPECT_EQ(vyr_xaml_measure_text(text, size, weight, italic, family, &metrics), 0) << text;
    return metrics;
}

// Compares exactly, without a tolerance, because the same request has to give the same numbers
// each time. A NaN in either record makes them differ.
bool same(const VyrTextMetrics& a, const VyrTextMetrics& b) {
    return a.width == b.width && a.height == b.height && a.baseline == b.baseline && a.cap_height == b.cap_height &&
           a.ink_x == b.ink_x && a.ink_y == b.ink_y && a.ink_width == b.ink_width && a.ink_height == b.ink_height;
}

// Answers 0 by 0 until a layout request reached it; measures itself from inside
// that request to see that the nested measurement forces no second pass.
class LateWidget : public QWidget {
public:
    void* handle = nullptr;
    int layout_requests = 0;
    QSize sizeHint() const override { return laid_ ? QSize(30, 20) : QSize(0, 0); }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            ++layout_requests;
            // Leaves another request waiting while the nested measurement runs. If that
            // measurement delivered it, layout_requests would rise to 2.
            QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
            double w = -1, h = -1;
            vyr_xaml_piece_measure(handle, -1, -1, &w, &h);
            nested = {w, h};
            // Set only after the nested measurement, which therefore still sees a size of 0 by 0.
            laid_ = true;
        }
        return QWidget::event(event);
    }

public:
    std::pair<double, double> nested{-1, -1};

private:
    bool laid_ = false;
};

}  // namespace

TEST(ControlMeasure, TextMetricsFollowTheFont) {
    ASSERT_NE(open_scene().window, nullptr);
    const VyrTextMetrics regular = measured("Height", 20, 400, 0, "");
    // An empty family stands for the application's font, so the expected values are taken from it
    // at 20 px.
    const QFont font = QApplication::font();
    QFont sized = font;
    vyr::xaml::set_font_px(sized, 20);
    const QFontMetricsF metrics(sized);
    EXPECT_DOUBLE_EQ(regular.width, metrics.horizontalAdvance("Height"));
    EXPECT_DOUBLE_EQ(regular.baseline, metrics.ascent());
    EXPECT_GT(regular.height, regular.baseline);
    EXPECT_GT(regular.cap_height, 20 * 0.5);
    EXPECT_LT(regular.cap_height, regular.baseline);
    EXPECT_GT(regular.ink_width, 0);
    EXPECT_GE(regular.ink_y, 0) << "ink is measured from the top";
    EXPECT_LE(regular.ink_y + regular.ink_height, regular.height + 1);

    // Defaults: a null family is the default font, weight 0 is 400, null text is "".
    EXPECT_TRUE(same(measured("Height", 20, 0, 0, nullptr), regular));
    EXPECT_TRUE(same(measured("Height", 20, 400, 0, font.family().toUtf8().constData()), regular));
    const VyrTextMetrics empty = measured(nullptr, 20, 400, 0, nullptr);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.ink_width, 0);
    // Even without text the baseline comes from the font, so an empty line keeps its place.
    EXPECT_DOUBLE_EQ(empty.baseline, regular.baseline);
    // Bolder and larger texts are wider.
    EXPECT_GT(measured("Height", 20, 700, 0, "").width, regular.width);
    // Twice the size gives only about twice the width, since glyph widths need not scale exactly;
    // a tenth is allowed.
    EXPECT_NEAR(measured("Height", 40, 400, 0, "").width, 2 * regular.width, regular.width * 0.1);
    // Switching fonts back and forth gives the same answers.
    EXPECT_TRUE(same(measured("Height", 20, 400, 0, ""), regular));
}

TEST(ControlMeasure, UnusableSizesFailAndLeaveTheRecord) {
    ASSERT_NE(open_scene().window, nullptr);
    for (double size : {0.0, -3.0, std::nan(""), double(INFINITY)}) {
        VyrTextMetrics metrics{};
        // A marker value: a failing call must leave the record as it was.
        metrics.width = 123;
        EXPECT_EQ(vyr_xaml_measure_text("x", size, 400, 0, "", &metrics), 1) << size;
        EXPECT_EQ(metrics.width, 123);
    }
    EXPECT_EQ(vyr_xaml_measure_text("x", 12, 400, 0, "", nullptr), 1);
}

TEST(ControlMeasure, EllipsisWidthIsTheTextInTheLabelsFont) {
    ASSERT_NE(open_scene().window, nullptr);
    void* label = vyr_xaml_label_new("", 0);
    vyr_xaml_label_set_text_style(label, 18, 700, 1, 0);
    QFont font = label_of(label)->font();
    // The result is the plain width of the given text in the label's bold italic font at 18; no
    // ellipsis is added.
    EXPECT_DOUBLE_EQ(vyr_xaml_measure_ellipsis(label, "Measured"), QFontMetricsF(font).horizontalAdvance("Measured"));
    EXPECT_GT(vyr_xaml_measure_ellipsis(label, "Measured"), vyr_xaml_measure_ellipsis(label, "Measure"));
    EXPECT_EQ(vyr_xaml_measure_ellipsis(label, ""), 0);
    EXPECT_EQ(vyr_xaml_measure_ellipsis(vyr_xaml_container_new(), "Measured"), 0);
    EXPECT_EQ(vyr_xaml_measure_ellipsis(nullptr, "Measured"), 0);
}

TEST(ControlMeasure, DesiredSizesOfLabelsAndControls) {
    Scene scene = open_scene();
    void* label = vyr_xaml_label_new("several words that wrap", 1);
    vyr_xaml_add_child(scene.root, label);
    vyr_xaml_set_geometry(label, 0, 0, 120, 20);
    double w = 0, h = 0;
    // A bound of -1 means no limit, so even a wrapping label answers with a single line.
    vyr_xaml_piece_measure(label, -1, -1, &w, &h);
    const double one_line = h;
    const double natural = vyr_xaml_measure_ellipsis(label, "several words that wrap");
    // The desired width is rounded to whole pixels, hence the tolerance of 1.
    EXPECT_NEAR(w, std::ceil(natural), 1);
    vyr_xaml_piece_measure(label, 60, -1, &w, &h);
    EXPECT_LE(w, 60);
    EXPECT_GT(h, 2 * one_line - 1) << "wraps onto more lines";
    // Measuring never changes the element.
    EXPECT_EQ(label_of(label)->geometry(), QRect(0, 0, 120, 20));

    // A control answers its natural size, at least its minimum.
    auto* button = new QPushButton("A button");
    void* handle = make_native_handle(button);
    // The bounds of 10 by 10 are smaller than the button, which keeps its natural size rather than
    // shrinking to them.
    vyr_xaml_piece_measure(handle, 10, 10, &w, &h);
    EXPECT_EQ(w, button->sizeHint().width());
    button->setMinimumSize(300, 50);
    vyr_xaml_piece_measure(handle, 10, 10, &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 50);
    vyr_xaml_destroy(handle);
    delete button;

    // Unknown handles answer 0 by 0.
    w = h = 7;
    vyr_xaml_piece_measure(nullptr, 10, 10, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(ControlMeasure, AnElementWithoutASizeIsLaidOutOnceAndMeasuredAgain) {
    ASSERT_NE(open_scene().window, nullptr);
    auto* late = new LateWidget;
    late->handle = make_native_handle(late);
    // The request is still queued when the measurement begins. The widget first answers 0 by 0, so
    // the measurement delivers the request, which runs event() and sets laid_, and then asks again
    // and gets 30 by 20.
    QCoreApplication::postEvent(late, new QEvent(QEvent::LayoutRequest));
    double w = 0, h = 0;
    vyr_xaml_piece_measure(late->handle, -1, -1, &w, &h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(late->layout_requests, 1) << "the nested measurement forced no second layout";
    EXPECT_EQ(late->nested, std::make_pair(0.0, 0.0));
    // The request posted from inside event() was not delivered and is still waiting.
    QCoreApplication::removePostedEvents(late);
    vyr_xaml_destroy(late->handle);
    delete late;
}

TEST(ControlMeasure, Baselines) {
    ASSERT_NE(open_scene().window, nullptr);
    // A control of font size 14 with padding 4 and border 1 (margins 5) and height 40.
    auto* button = new QPushButton("x");
    QFont font = button->font();
    vyr::xaml::set_font_px(font, 14);
    button->setFont(font);
    button->setContentsMargins(5, 5, 5, 5);
    void* handle = make_native_handle(button);
    // The margins leave 30 of the 40. Of the 22.73, 5 is the top inset and 0.86 * 14 = 12.04 the
    // part above the baseline, so 5.69 remains as space over the text.
    EXPECT_NEAR(vyr_xaml_baseline(handle, 40), 22.73, 0.01);
    // Too little room: the baseline sits below the top inset.
    EXPECT_NEAR(vyr_xaml_baseline(handle, 20), 5 + 0.86 * 14, 1e-9);
    vyr_xaml_destroy(handle);
    delete button;

    void* label = vyr_xaml_label_new("Base", 0);
    vyr_xaml_label_set_text_style(label, 20, 400, 0, 0);
    // A label's text starts at its top, so the baseline is the font's ascent and the height of 30
    // adds nothing.
    EXPECT_NEAR(vyr_xaml_baseline(label, 30), QFontMetricsF(label_of(label)->effective_font()).ascent(), 0.5);
    // Panels and unknown handles have no baseline.
    EXPECT_EQ(vyr_xaml_baseline(vyr_xaml_container_new(), 30), -1);
    EXPECT_EQ(vyr_xaml_baseline(nullptr, 30), -1);
}
