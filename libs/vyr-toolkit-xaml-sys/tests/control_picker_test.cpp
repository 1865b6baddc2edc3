// Pickers: items, selection, segments and radio groups, refills and enabling.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>

#include "control_support.hpp"

using namespace element_test;
using namespace control_test;

namespace {

// Runs the pickers through their C interface in each presentation: style 0 is a combo box, 1 a row
// of segments, 2 a column of radio buttons. The helpers read items and selection from either kind
// of widget, so one test body can serve several styles. Selections arrive through on_index in the
// shared reports(), which a test clears before it counts them. Refills, enabling and out-of-range
// indexes are then checked against the widgets.
std::vector<QAbstractButton*> buttons_of(void* handle) {
    std::vector<QAbstractButton*> out;
    // Looks at direct children only and keeps their order, so a button's place in the result is
    // its item index.
    for (QObject* child : widget(handle)->children())
        if (auto* b = qobject_cast<QAbstractButton*>(child)) out.push_back(b);
    return out;
}

// The checked positions of a button picker.
std::vector<int> checked(void* handle) {
    std::vector<int> out;
    const auto all = buttons_of(handle);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i]->isChecked()) out.push_back(static_cast<int>(i));
    return out;
}

// The items of either presentation.
std::vector<QString> items_of(void* handle) {
    std::vector<QString> out;
    // The cast gives null for anything but a combo box, and the buttons are read instead.
    if (auto* menu = as<QComboBox>(handle)) {
        for (int i = 0; i < menu->count(); ++i) out.push_back(menu->itemText(i));
    } else {
        for (QAbstractButton* b : buttons_of(handle)) out.push_back(b->text());
    }
    return out;
}

int selected_of(void* handle) {
    if (auto* menu = as<QComboBox>(handle)) return menu->currentIndex();
    const std::vector<int> on = checked(handle);
    // -1 for no checked button, the same answer a combo box gives for no selection.
    return on.empty() ? -1 : on.back();
}

}  // namespace

TEST(ControlPicker, ItemsSelectionAndRangesInEveryPresentation) {
    Scene scene = open_scene();
    // Style 7 is outside the known ones and must keep the same rules as the others.
    for (int style : {0, 1, 2, 7}) {
        SCOPED_TRACE(style);
        reports().clear();
        // Three lines, of which the empty one is dropped, leaving items 0 and 1. The starting
        // index 5 is therefore out of range.
        void* picker = placed(scene, vyr_picker_xaml_new(style, "Red\n\nBlue\r", 5, 1, &on_index), 0, 0, 200, 60);
        EXPECT_EQ(items_of(picker), (std::vector<QString>{"Red", "Blue\r"})) << "empty lines skipped, CR kept";
        EXPECT_EQ(selected_of(picker), -1) << "an index past the end selects nothing";
        vyr_picker_xaml_set_selected(picker, 1);
        EXPECT_EQ(selected_of(picker), 1);
        // Neither -1 nor 2 is a valid index for two items, so both calls must leave item 1
        // selected.
        vyr_picker_xaml_set_selected(picker, -1);
        vyr_picker_xaml_set_selected(picker, 2);
        EXPECT_EQ(selected_of(picker), 1) << "out of range changes nothing";
        // One report for the one real change. Creating the picker and the two refused calls add
        // none, while a valid selection by the program does report.
        EXPECT_EQ(reports(), (std::vector<Report>{{1, 1, 0, {}}}));
        // Empty and null items.
        void* empty = vyr_picker_xaml_new(style, nullptr, 0, 2, &on_index);
        EXPECT_TRUE(items_of(empty).empty());
        EXPECT_EQ(selected_of(empty), -1);
        vyr_xaml_destroy(empty);
        vyr_xaml_destroy(picker);
    }
    EXPECT_NE(as<QComboBox>(vyr_picker_xaml_new(0, "a", 0, 0, nullptr)), nullptr);
}

TEST(ControlPicker, SegmentsStayExclusiveAndCannotBeTurnedOff) {
    Scene scene = open_scene();
    reports().clear();
    void* picker = placed(scene, vyr_picker_xaml_new(1, "A\nB\nC", 0, 4, &on_index), 0, 0, 240, 32);
    const auto segments = buttons_of(picker);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_GT(segments[1]->x(), segments[0]->x()) << "laid out in a row";
    // Clicks the segment that is already on: it stays on, and nothing is reported because nothing
    // changed.
    QTest::mouseClick(segments[0], Qt::LeftButton);
    EXPECT_EQ(checked(picker), std::vector<int>{0});
    EXPECT_TRUE(reports().empty());
    QTest::mouseClick(segments[2], Qt::LeftButton);
    EXPECT_EQ(checked(picker), std::vector<int>{2});
    EXPECT_EQ(reports(), (std::vector<Report>{{4, 2, 0, {}}}));
}

TEST(ControlPicker, InlineGroupsAreIndependent) {
    Scene scene = open_scene();
    reports().clear();
    void* first = placed(scene, vyr_picker_xaml_new(2, "x\ny", 0, 5, &on_index), 0, 0, 100, 60);
    void* second = placed(scene, vyr_picker_xaml_new(2, "x\ny", 0, 6, &on_index), 120, 0, 100, 60);
    EXPECT_GT(buttons_of(first)[1]->y(), buttons_of(first)[0]->y()) << "laid out in a column";
    // Clicks near the left edge, where the radio button's indicator is; the middle of a wide
    // button may lie beyond its text.
    QTest::mouseClick(buttons_of(second)[1], Qt::LeftButton, {}, QPoint(5, 5));
    // Both groups have the same labels, so only their separate parents keep a click in one from
    // clearing the other.
    EXPECT_EQ(checked(first), std::vector<int>{0});
    EXPECT_EQ(checked(second), std::vector<int>{1});
    EXPECT_EQ(reports(), (std::vector<Report>{{6, 1, 0, {}}}));
}

TEST(ControlPicker, RefillsKeepThePositionAndTheEnabledState) {
    Scene scene = open_scene();
    struct Case {
        int style;
        const char* items;
        int selected;
        const char* new_items;
        int expected;
    };
    // The old index is held within the new items: 2 of three becomes 1 of two, and 1 stays 1 when
    // three remain. An empty refill gives -1. A combo box with nothing selected goes to item 0.
    const Case cases[] = {
        {0, "a\nb\nc", 2, "x\ny", 1}, {0, "a\nb\nc", 2, "", -1},       {0, "a\nb", -1, "x\ny", 0},
        {1, "a\nb\nc", 2, "x\ny", 1}, {2, "a\nb\nc", 1, "x\ny\nz", 1}, {2, "a\nb\nc", 2, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " " + c.new_items);
        void* picker = placed(scene, vyr_picker_xaml_new(c.style, c.items, c.selected, 1, &on_index), 0, 0, 200, 60);
        vyr_picker_xaml_set_items(picker, c.new_items);
        EXPECT_EQ(selected_of(picker), c.expected);
        vyr_xaml_destroy(picker);
    }
    // A disabled picker's new buttons are disabled too.
    void* picker = placed(scene, vyr_picker_xaml_new(2, "a\nb", 0, 1, &on_index), 0, 0, 200, 60);
    vyr_picker_xaml_set_enabled(picker, 0);
    // The refill makes three buttons where there were two, so the disabled state has to be carried
    // to new widgets.
    vyr_picker_xaml_set_items(picker, "p\nq\nr");
    ASSERT_EQ(buttons_of(picker).size(), 3u);
    for (QAbstractButton* b : buttons_of(picker)) EXPECT_FALSE(b->isEnabled());
    vyr_picker_xaml_set_enabled(picker, 1);
    // Enabling reaches the buttons made by the refill, not just those the picker started with.
    for (QAbstractButton* b : buttons_of(picker)) EXPECT_TRUE(b->isEnabled());
    void* menu = vyr_picker_xaml_new(0, "a", 0, 1, &on_index);
    vyr_picker_xaml_set_enabled(menu, 0);
    EXPECT_FALSE(widget(menu)->isEnabled());
    // A handle that is no picker is left alone.
    vyr_picker_xaml_set_items(vyr_xaml_container_new(), "a");
}
