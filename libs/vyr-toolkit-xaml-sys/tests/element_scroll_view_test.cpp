// Scroll views: offsets and phases reported, snapping at the end of a gesture,
// reveal of a rectangle, and the handlers a new configuration replaces.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include <vector>

#include "element_support.hpp"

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
        {2, 100, 100, 100, {1, 0}},  // on a snap point: no correction
        {1, 0, 520, 200, {1, 2, 0}},  // one page at most from where the drag began
        {0, 0, 149, 149, {1, 0}},
    };
    for (const Case& c : cases) {
        bar->setValue(0);
        vyr_xaml_scroll_configure(scroll, 5, 0, c.snap_mode, c.interval, 0, 0, 1, 1, on_scroll);
        reports.clear();
        drag_to(c.stop);
        EXPECT_TRUE(shell_test::spin_until([&] { return bar->value() == c.settled && phases().size() >= c.phases.size(); }, 2000))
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

}  // namespace
