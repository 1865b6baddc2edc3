// Scroll views: offsets and phases reported, snapping at the end of a gesture,
// reveal of a rectangle, and the handlers a new configuration replaces.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <vector>

#include "element_support.hpp"
#include "picture_on_failure.hpp"

using namespace element_test;
using vyr::xaml::handle_widget;

namespace {

struct Report {
    uint64_t token;
    int32_t kind;
    double a, b;
};
std::vector<Report> reports;
void on_scroll(uint64_t token, int32_t kind, double a, double b) { reports.push_back({token, kind, a, b}); }

std::vector<double> zooms() {
    std::vector<double> out;
    for (const Report& r : reports)
        if (r.kind == 2) out.push_back(r.a);
    return out;
}

std::vector<double> phases() {
    std::vector<double> out;
    for (const Report& r : reports)
        if (r.kind == 1) out.push_back(r.a);
    return out;
}

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        scene = open_scene();
        ASSERT_NE(scene.window, nullptr);
        scroll = vyr_xaml_scroll_new(&content, 0);
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(content, nullptr);
        vyr_xaml_add_child(scene.root, scroll);
        vyr_xaml_set_geometry(scroll, 0, 0, 200, 200);
        vyr_xaml_scroll_size_content(content, 200, 3000);
        area = static_cast<QScrollArea*>(handle_widget(scroll));
        bar = area->verticalScrollBar();
    }
    void TearDown() override {
        vyr_xaml_remove_child(scene.root, scroll);
        vyr_xaml_destroy(content);
        vyr_xaml_destroy(scroll);
    }

    // A drag of the scroll bar that lets go at the offset.
    void drag_to(int offset) {
        bar->setSliderDown(true);
        bar->setValue(offset);
        bar->setSliderDown(false);
    }

    Scene scene;
    void* scroll = nullptr;
    void* content = nullptr;
    QScrollArea* area = nullptr;
    QScrollBar* bar = nullptr;
};

TEST_F(ScrollViewTest, ContentIsAPanelOfTheGivenSize) {
    void* child = vyr_xaml_container_new();
    vyr_xaml_add_child(content, child);
    EXPECT_EQ(handle_widget(child)->parentWidget(), handle_widget(content));
    EXPECT_EQ(handle_widget(content)->size(), QSize(200, 3000));
    vyr_xaml_destroy(child);
}

TEST_F(ScrollViewTest, SnapsAtTheEndOfAGesture) {
    struct Case {
        int32_t snap_mode;
        double interval;
        int stop;
        int settled;
        std::vector<double> phases;
    } cases[] = {
        {2, 100, 149, 100, {1, 2, 0}},
        {2, 100, 100, 100, {1, 0}},   // on a snap point: no correction
        {1, 0, 520, 200, {1, 2, 0}},  // one page at most from where the drag began
        {0, 0, 149, 149, {1, 0}},
    };
    for (const Case& c : cases) {
        bar->setValue(0);
        vyr_xaml_scroll_configure(scroll, 5, 0, c.snap_mode, c.interval, 0, 0, 1, 1, on_scroll);
        reports.clear();
        drag_to(c.stop);
        EXPECT_TRUE(shell_test::spin_until(
            [&] { return bar->value() == c.settled && phases().size() >= c.phases.size(); }, 2000))
            << c.snap_mode << " " << c.stop << " at " << bar->value();
        EXPECT_EQ(phases(), c.phases) << c.snap_mode << " " << c.stop;
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().token, 5u);
    }
}

TEST_F(ScrollViewTest, RevealScrollsAsLittleAsNeeded) {
    vyr_xaml_scroll_configure(scroll, 1, 0, 0, 0, 0, 0, 1, 1, on_scroll);
    vyr_xaml_scroll_reveal(scroll, 0, 50, 100, 50, 0);
    EXPECT_EQ(bar->value(), 0) << "already visible";
    EXPECT_TRUE(reports.empty());
    vyr_xaml_scroll_reveal(scroll, 0, 1000, 100, 50, 0);
    EXPECT_EQ(bar->value(), 1050 - area->viewport()->height());
    // The offset is reported, as for any view change; no gesture phase is.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().kind, 0);
    EXPECT_DOUBLE_EQ(reports.back().b, bar->value());
    EXPECT_TRUE(phases().empty());
    vyr_xaml_scroll_reveal(scroll, 0, 100, 100, 50, 0);
    EXPECT_EQ(bar->value(), 100) << "above: its top meets the viewport's top";
}

TEST_F(ScrollViewTest, ANewConfigurationSilencesTheOldOne) {
    vyr_xaml_scroll_configure(scroll, 1, 0, 0, 0, 0, 0, 1, 0, on_scroll);
    vyr_xaml_scroll_configure(scroll, 2, 0, 0, 0, 0, 0, 1, 0, on_scroll);
    bar->setValue(300);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].token, 2u);
    // Nothing to report and no snapping: no handlers.
    vyr_xaml_scroll_configure(scroll, 3, 0, 0, 0, 0, 0, 0, 0, on_scroll);
    bar->setValue(600);
    EXPECT_EQ(reports.size(), 1u);
}

// Presses that reach a widget, with where they landed in its own coordinates.
class PressLog : public QObject {
public:
    explicit PressLog(QWidget* widget) { widget->installEventFilter(this); }
    std::vector<QPoint> presses;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            presses.push_back(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    }
};

// A 400 by 400 content in the 200 by 200 view, zoom between 0.5 and 4: a red
// square at (90, 90) and a green one at (60, 60), both 20 wide.
class ScrollZoomTest : public ScrollViewTest {
protected:
    void SetUp() override {
        ScrollViewTest::SetUp();
        vyr_xaml_scroll_configure(scroll, 8, 0, 0, 0, 0.5, 4, 1, 0, on_scroll);
        vyr_xaml_scroll_size_content(content, 400, 400);
        red = square(90, 90, 0xFFFF0000);
        green = square(60, 60, 0xFF00FF00);
        shell_test::spin_for(20);
        reports.clear();
    }
    void TearDown() override {
        for (void* child : {red, green}) vyr_xaml_destroy(child);
        ScrollViewTest::TearDown();
    }
    void* square(int x, int y, uint32_t colour) {
        void* child = vyr_xaml_container_new();
        vyr_xaml_add_child(content, child);
        vyr_xaml_set_geometry(child, x, y, 20, 20);
        vyr_xaml_container_set_background(child, colour);
        return child;
    }
    QWidget* viewport() const { return area->viewport(); }
    QPoint offsets() const { return {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()}; }
    void click_at(QPoint in_viewport) {
        // Through the window, so that Qt finds the widget under the point.
        QWidget* window = viewport()->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, viewport()->mapTo(window, in_viewport));
    }

    void* red = nullptr;
    void* green = nullptr;
};

TEST_F(ScrollZoomTest, ZoomsAboutTheCentreWithinItsLimitsAndDrawsTheContentScaled) {
    const int vw = viewport()->width(), vh = viewport()->height();
    vyr_xaml_scroll_zoom(scroll, 10, 0);  // above the maximum: 4
    EXPECT_EQ(zooms(), std::vector<double>{4.0});
    // The centre stays on content point (vw / 2, vh / 2): offset = centre * 4 - half the viewport.
    const QPoint expected(static_cast<int>(std::lround(vw * 1.5)), static_cast<int>(std::lround(vh * 1.5)));
    EXPECT_EQ(offsets(), expected);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().kind, 0);
    EXPECT_EQ(QPoint(static_cast<int>(reports.front().a), static_cast<int>(reports.front().b)), expected);

    {
        PictureOnFailure picture(area, "zoom 4");
        const QImage shot = pixels(viewport());
        int checked = 0;
        for (int y = 0; y < vh; y += 5)
            for (int x = 0; x < vw; x += 5) {
                const double cx = (x + 0.5 + expected.x()) / 4, cy = (y + 0.5 + expected.y()) / 4;
                auto near_edge = [](double v) { return std::abs(v - 90) < 0.5 || std::abs(v - 110) < 0.5; };
                if (near_edge(cx) || near_edge(cy)) continue;
                const bool in_red = cx > 90 && cx < 110 && cy > 90 && cy < 110;
                EXPECT_EQ(shot.pixel(x, y) == 0xFFFF0000u, in_red)
                    << x << "," << y << " shows content " << cx << "," << cy;
                checked += in_red ? 1 : 0;
            }
        EXPECT_GT(checked, 0) << "the red square is in view";
    }

    vyr_xaml_scroll_zoom(scroll, 0.1, 0);  // below the minimum: 0.5, the whole content in 200 pixels
    EXPECT_EQ(zooms().back(), 0.5);
    EXPECT_EQ(offsets(), QPoint(0, 0));
    {
        PictureOnFailure picture(area, "zoom 0.5");
        EXPECT_EQ(pixel(viewport(), 50, 50), 0xFFFF0000u) << "red at content (100, 100)";
        EXPECT_EQ(pixel(viewport(), 35, 35), 0xFF00FF00u) << "green at content (70, 70)";
        EXPECT_NE(pixel(viewport(), 100, 100), 0xFFFF0000u);
    }

    // Without zoom enabled the entry does nothing, and the content is back at its own size.
    vyr_xaml_scroll_configure(scroll, 8, 0, 0, 0, 0.5, 0, 1, 0, on_scroll);
    reports.clear();
    vyr_xaml_scroll_zoom(scroll, 2, 0);
    EXPECT_TRUE(reports.empty());
    area->horizontalScrollBar()->setValue(0);
    bar->setValue(0);
    PictureOnFailure picture(area, "zoom off");
    EXPECT_EQ(pixel(viewport(), 100, 100), 0xFFFF0000u);
    EXPECT_EQ(pixel(viewport(), 70, 70), 0xFF00FF00u);
}

TEST_F(ScrollZoomTest, AClickOnZoomedContentReachesTheChildUnderIt) {
    PressLog on_red(handle_widget(red)), on_green(handle_widget(green));
    vyr_xaml_scroll_zoom(scroll, 2, 0);
    const QPoint o = offsets();
    // A viewport point p shows content point (p + offset) / 2.
    auto showing = [&](int cx, int cy) { return QPoint(cx * 2 - o.x(), cy * 2 - o.y()); };
    click_at(showing(100, 104));
    click_at(showing(70, 65));
    click_at(showing(85, 85));  // between the squares: the content panel's own
    EXPECT_EQ(on_red.presses, std::vector<QPoint>{QPoint(10, 14)});
    EXPECT_EQ(on_green.presses, std::vector<QPoint>{QPoint(10, 5)});

    // Back at zoom 1 the pointer reaches the content directly.
    vyr_xaml_scroll_zoom(scroll, 1, 0);
    area->horizontalScrollBar()->setValue(0);
    bar->setValue(0);
    click_at({75, 63});
    EXPECT_EQ(on_green.presses.size(), 2u);
    EXPECT_EQ(on_green.presses.back(), QPoint(15, 3));
}

TEST_F(ScrollZoomTest, AZoomAskedDuringAnAnimatedOneWaitsForItAndThenApplies) {
    vyr_xaml_scroll_zoom(scroll, 2, 1);
    ASSERT_TRUE(shell_test::spin_until([&] { return !zooms().empty(); }, 2000)) << "the animation reports as it goes";
    const double c = zooms().back();
    EXPECT_GT(c, 1.0);
    EXPECT_LT(c, 2.0);
    const double vw = viewport()->width();
    const double centre_before = (vw / 2 + offsets().x()) / c;
    vyr_xaml_scroll_zoom(scroll, 3, 1);
    // The running change is cut short and the new one applied at once; the step
    // that interrupted it is never reported.
    std::vector<double> seen = zooms();
    EXPECT_EQ(seen.back(), 3.0);
    for (double z : seen) EXPECT_LE(z, 3.0) << "the interrupting step is not reported";
    EXPECT_NEAR((vw / 2 + offsets().x()) / 3, centre_before, 0.5) << "the same content point stays in the centre";
    shell_test::spin_for(300);
    EXPECT_EQ(zooms().size(), seen.size()) << "the first animation is over";

    // With no change running, an animated zoom runs to its end.
    vyr_xaml_scroll_zoom(scroll, 1.5, 1);
    EXPECT_TRUE(shell_test::spin_until([&] { return zooms().back() == 1.5; }, 2000));
    const std::vector<double> all = zooms();
    const std::vector<double> tail(all.begin() + static_cast<std::ptrdiff_t>(seen.size()), all.end());
    EXPECT_GT(tail.size(), 1u) << "intermediate zooms, then the final one";
    EXPECT_TRUE(std::is_sorted(tail.rbegin(), tail.rend()));
}

TEST_F(ScrollZoomTest, CtrlAndTheWheelZoomAboutThePointer) {
    const QPointF at(40, 40);
    QWheelEvent turn(at, viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &turn);
    ASSERT_FALSE(zooms().empty());
    EXPECT_NEAR(zooms().back(), 1.1, 1e-6);
    EXPECT_EQ(offsets(), QPoint(4, 4)) << "content point (40, 40) stays under the pointer";
    // The turn ends a moment later; its end is a final change, reported again.
    const std::size_t during = zooms().size();
    EXPECT_TRUE(shell_test::spin_until([&] { return zooms().size() > during; }, 2000));
    EXPECT_NEAR(zooms().back(), 1.1, 1e-6);
}

TEST_F(ScrollZoomTest, ContentThatChangesWhileZoomedIsRedrawnOnScreen) {
    vyr_xaml_scroll_zoom(scroll, 2, 0);
    const QPoint o = offsets();
    const QPoint red_centre = viewport()->mapTo(viewport()->window(), QPoint(100 * 2 - o.x(), 100 * 2 - o.y()));
    auto on_screen = [&] {
        QWidget* window = viewport()->window();
        return window->screen()->grabWindow(window->winId()).toImage().pixel(red_centre);
    };
    ASSERT_TRUE(shell_test::spin_until([&] { return on_screen() == 0xFFFF0000u; }, 2000));
    vyr_xaml_container_set_background(red, 0xFF0000FF);
    PictureOnFailure picture(viewport()->window(), "recoloured");
    EXPECT_TRUE(shell_test::spin_until([&] { return on_screen() == 0xFF0000FFu; }, 2000)) << std::hex << on_screen();
}

}  // namespace
