// The window toolbar: records into controls, their events, and the per-item operations.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "element_support.hpp"
#include "picture_on_failure.hpp"
#include "toolbar.hpp"

using namespace element_test;
using shell_test::spin_for;
using test_pictures::PictureOnFailure;
using vyr::xaml::ToolbarItem;

namespace {

// One call of the toolbar callback. The defaulted comparison lets a test check the whole list of
// calls at once, which also catches extra ones and a wrong order.
struct Event {
    uint64_t action, kind, value;
    std::string text;
    friend bool operator==(const Event&, const Event&) = default;
};
std::vector<Event> events;
// The text is copied into a std::string, so the record stays valid after the callback returns. An
// event without text has to pass "", not null.
void on_toolbar(uint64_t action, uint64_t kind, uint64_t value, const char* text) {
    events.push_back({action, kind, value, text});
}
// Plain buttons and menu commands report here, apart from the toolbar events, so a test can tell
// which callback was used.
std::vector<uint64_t> menu_ids;
void on_menu(uint64_t id) { menu_ids.push_back(id); }

// kind, id, action, enabled, state, glyph, image, label, tooltip, text, placeholder,
// suggestions, vector, placement, display
std::string record(const std::string& kind, const std::string& id, const std::string& action, const std::string& label,
                   const std::string& placement = "", const std::string& state = "", const std::string& glyph = "",
                   const std::string& display = "") {
    // Enabled is fixed to 1. The six tabs after the label step over five empty fields, which puts
    // the placement in column 14 and the display in column 15; a tab more or less would shift
    // both.
    return kind + "\t" + id + "\t" + action + "\t1\t" + state + "\t" + glyph + "\t\t" + label + "\t\t\t\t\t\t" +
           placement + "\t" + display + "\n";
}

// Keeps the scene together with its toolbar. The state is a borrowed pointer and stays null when
// the window could not be opened, so tests check it first.
struct Bar {
    Scene scene;
    vyr::xaml::ToolbarState* state = nullptr;
    // Looks the item up anew on each call, so after a removal it gives null and not an old
    // pointer.
    ToolbarItem* item(const std::string& id) { return vyr::xaml::toolbar_item(scene.window, id); }
};

// Opens a scene with the given records in its toolbar. The recorded calls are cleared and the
// callbacks set before the insert, so a test sees only what its own toolbar reports.
Bar bar_with(const std::string& records) {
    Bar bar{open_scene()};
    // Returns with a null state, which the caller's ASSERT_NE then reports.
    if (bar.scene.window == nullptr) return bar;
    events.clear();
    menu_ids.clear();
    vyr_xaml_set_toolbar_callback(on_toolbar);
    vyr_xaml_set_menu_callback(on_menu);
    vyr_xaml_toolbar_insert(bar.scene.window, 0, 0, records.c_str());
    vyr_xaml_toolbar_sync(bar.scene.window, 0);
    // Read only after the sync, because a sync can drop the state of an empty toolbar.
    bar.state = vyr::xaml::toolbar_state(bar.scene.window);
    return bar;
}

// The primary commands' items in bar order, by id.
std::vector<std::string> primary_order(Bar& bar) {
    // Walks the actions Qt shows, not the entries, so the result is the real order on the bar. An
    // item with a holder is recognised by that holder, the others by their own action.
    std::vector<std::string> ids;
    for (QAction* shown : bar.state->bar->actions()) {
        for (const auto& entry : bar.state->entries) {
            if (entry->area == 1 && (entry->holder == shown || (!entry->holder && entry->action == shown)))
                ids.push_back(entry->id);
        }
    }
    return ids;
}

}  // namespace

TEST(Toolbar, ItemsActAndReflectEnabledState) {
    Bar bar = bar_with(record("B", "save", "41", "Save") + record("T", "wrap", "42", "Wrap", "", "1") +
                       record("B", "cut", "43", "Cut", "secondary"));
    ASSERT_NE(bar.state, nullptr);
    EXPECT_EQ(bar.scene.window->toolbar.data(), bar.state->bar.data());
    EXPECT_GT(bar.scene.window->chrome.bar_height, 0);  // the content sits below the bar

    ToolbarItem* save = bar.item("save");
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(qobject_cast<QToolButton*>(save->widget.data()), Qt::LeftButton);
    // The number is the action field of the record, 41.
    EXPECT_EQ(menu_ids, std::vector<uint64_t>{41});
    EXPECT_TRUE(events.empty());  // a plain button speaks through the menu callback

    vyr_xaml_toolbar_set_item_enabled(bar.scene.window, "save", 0);
    EXPECT_FALSE(save->widget->isEnabled());
    QTest::mouseClick(qobject_cast<QToolButton*>(save->widget.data()), Qt::LeftButton);
    // The disabled button ignored the second click, so there is still one call.
    EXPECT_EQ(menu_ids.size(), 1u);

    ToolbarItem* wrap = bar.item("wrap");
    ASSERT_TRUE(wrap->action->isChecked());
    QTest::mouseClick(qobject_cast<QToolButton*>(wrap->widget.data()), Qt::LeftButton);
    // The record's state "1" starts the toggle checked, so the first click turns it off and
    // reports the value 0.
    EXPECT_EQ(events, (std::vector<Event>{{42, 0, 0, ""}}));
    vyr_xaml_toolbar_set_checked(bar.scene.window, "wrap", 1);  // the framework's own change is not reported
    EXPECT_TRUE(wrap->action->isChecked());
    EXPECT_EQ(events.size(), 1u);

    // The secondary item lives in the "More" menu.
    ASSERT_TRUE(bar.state->more_menu->actions().contains(bar.item("cut")->action.data()));
}

TEST(Toolbar, SearchBoxReportsUserTextAndSubmitsOnlyNewQueries) {
    Bar bar = bar_with(record("F", "find", "9", "") + record("B", "after", "10", "After"));
    ASSERT_NE(bar.state, nullptr);
    auto* box = qobject_cast<QLineEdit*>(bar.item("find")->widget.data());
    ASSERT_NE(box, nullptr);
    // The record has neither a label nor a placeholder, and the box still gets a name for screen
    // readers.
    EXPECT_EQ(box->accessibleName(), "Search");
    // A primary item inserted after the search box lands before it.
    EXPECT_EQ(primary_order(bar), (std::vector<std::string>{"after", "find"}));

    QTest::keyClicks(box, "ab");
    // Each key reports the whole text so far, with kind 1.
    EXPECT_EQ(events, (std::vector<Event>{{9, 1, 0, "a"}, {9, 1, 0, "ab"}}));
    events.clear();
    QTest::keyClick(box, Qt::Key_Return);
    // "ab" was already reported while typing, so Return adds only the submission, kind 3.
    EXPECT_EQ(events, (std::vector<Event>{{9, 3, 0, "ab"}}));
    events.clear();
    vyr_xaml_toolbar_set_text(bar.scene.window, "find", "xyz");  // programmatic: silent
    EXPECT_TRUE(events.empty());
    QTest::keyClick(box, Qt::Key_Return);
    // "xyz" was set silently, so Return first reports it as text and then submits it. The order
    // matters: the receiver knows the text before the submission arrives.
    EXPECT_EQ(events, (std::vector<Event>{{9, 1, 0, "xyz"}, {9, 3, 0, "xyz"}}));

    // The suggestions are separated by the character 0x1f. In the literal, the escape ends at the
    // "t" because that is not a hex digit; a word starting with a to f would be swallowed by the
    // escape.
    vyr_xaml_toolbar_set_suggestions(bar.scene.window, "find", "one\x1ftwo");
    EXPECT_EQ(box->completer()->model()->rowCount(), 2);
}

TEST(Toolbar, InlineGroupKeepsOneSegmentAndReportsOnlyTheUsersChoice) {
    // The unknown Z line is passed over without ending the group, so the three g lines still give
    // three segments. X closes the group.
    Bar bar = bar_with(
        "G\tview\t5\t1\t0\nZ\tskipped\t\t\n"
        "g\tOne\t\t\ng\tTwo\t\t\ng\tThree\t\t\nX\n");
    ASSERT_NE(bar.state, nullptr);
    auto group = bar.item("view")->group;
    ASSERT_EQ(group->segments.size(), 3u);
    // Reads the segments again on each call, so one helper serves before and after every change.
    auto checked = [&] {
        std::vector<bool> on;
        for (const auto& s : group->segments) on.push_back(s->isChecked());
        return on;
    };
    EXPECT_EQ(checked(), (std::vector<bool>{true, false, false}));
    group->segments[1]->trigger();
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, false}));
    // The value is the index of the chosen segment, here 1 for "Two", and 5 is the action of the
    // whole group.
    EXPECT_EQ(events, (std::vector<Event>{{5, 2, 1, ""}}));
    group->segments[1]->trigger();  // unchecking the checked segment leaves it checked
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(events.size(), 1u);

    vyr_xaml_toolbar_set_selected(bar.scene.window, "view", 2);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, true}));
    // With three segments the valid indexes are 0 to 2, so 3 and -1 both leave the selection as it
    // was.
    for (int ignored : {3, -1}) vyr_xaml_toolbar_set_selected(bar.scene.window, "view", ignored);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, true}));
    // Still the one event from the user's choice: selecting from the program reports nothing.
    EXPECT_EQ(events.size(), 1u);
}

TEST(Toolbar, MenuGroupShowsTheChosenSegment) {
    Bar bar = bar_with("G\tsort\t6\t1\t-2\t\t\t\t\t\t\t\t\tsecondary\ng\tName\t\t\ng\tDate\t\t\nX\n");
    ASSERT_NE(bar.state, nullptr);
    ToolbarItem* sort = bar.item("sort");
    EXPECT_EQ(sort->action->text(), "Name");  // a negative index selects the first segment
    sort->group->segments[1]->trigger();
    // The group sits in the menu as one command, so its text has to follow the choice.
    EXPECT_EQ(sort->action->text(), "Date");
    EXPECT_EQ(events, (std::vector<Event>{{6, 2, 1, ""}}));
    // Unlike at creation, where a negative index falls back to the first segment, here it changes
    // nothing.
    vyr_xaml_toolbar_set_selected(bar.scene.window, "sort", -1);
    EXPECT_EQ(sort->action->text(), "Date");
}

// What a screen reader says as a menu opens is its accessible name: a command's
// menu takes the command's label.
TEST(Toolbar, MenusAreReadByTheCommandThatOpensThem) {
    // The lines after M are the entries of its menu and those after G the segments; an X ends each
    // of them, so the next record belongs to the toolbar again.
    Bar bar = bar_with(record("M", "share", "7", "Share") + "A\t8\t\t\t\t1\tBy mail\nX\n" +
                       record("G", "sort", "6", "Sort by", "secondary") + "g\tName\t\t\ng\tDate\t\t\nX\n");
    ASSERT_NE(bar.state, nullptr);
    ASSERT_TRUE(bar.item("share") && bar.item("sort"));
    const std::pair<QMenu*, QString> cases[] = {
        {bar.item("share")->action->menu(), "Share"},
        {bar.item("sort")->action->menu(), "Sort by"},
        {bar.state->more_menu.data(), "More"},
    };
    for (const auto& [menu, name] : cases) {
        ASSERT_NE(menu, nullptr) << name.toStdString();
        // Qt owns the interface and keeps it in its cache, so it is not deleted here.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), name);
    }
}

TEST(Toolbar, LabelsTooltipsDisplayAndDividers) {
    Bar bar =
        bar_with(record("L", "status", "", "Ready") + record("B", "go", "1", "Go", "", "", "E72A", "icon") +
                 record("B", "plain", "2", "Plain", "", "", "E72A", "title") + record("-", "div", "", "", "content"));
    ASSERT_NE(bar.state, nullptr);
    auto* label = qobject_cast<QLabel*>(bar.item("status")->widget.data());
    vyr_xaml_toolbar_set_label(bar.scene.window, "status", "Busy", "ignored");
    EXPECT_EQ(label->text(), "Busy");
    // A label takes the new text but not the tooltip passed with it.
    EXPECT_TRUE(label->toolTip().isEmpty());

    ToolbarItem* go = bar.item("go");
    EXPECT_EQ(qobject_cast<QToolButton*>(go->widget.data())->toolButtonStyle(), Qt::ToolButtonIconOnly);
    vyr_xaml_toolbar_set_label(bar.scene.window, "go", "Run", "Run it");
    // A null tooltip means no change: the text becomes "Run now" and "Run it" stays.
    vyr_xaml_toolbar_set_label(bar.scene.window, "go", "Run now", nullptr);
    EXPECT_EQ(go->action->text(), "Run now");
    EXPECT_EQ(go->action->toolTip(), "Run it");
    // The record does name a glyph, but the display "title" keeps it from being shown.
    EXPECT_TRUE(bar.item("plain")->action->icon().isNull());

    ToolbarItem* divider = bar.item("div");
    ASSERT_NE(divider, nullptr);
    // The placement "content" puts the divider in area 0, while the primary commands are in area
    // 1.
    EXPECT_EQ(divider->area, 0);
    // The visible line is a frame of 1 by 20 pixels inside the item's widget, so it is looked up
    // as a child.
    EXPECT_EQ(divider->widget->findChild<QFrame*>()->size(), QSize(1, 20));
}

TEST(Toolbar, RemovalForgetsTheIdAndSyncDropsAnEmptyBar) {
    // The last record stops after its third field, so it also shows that the remaining fields may
    // be left out.
    Bar bar =
        bar_with(record("F", "find", "9", "") + record("B", "sidebar", "0", "", "") + "B\tvyr::sidebar_toggle\t0\n");
    ASSERT_NE(bar.state, nullptr);
    // An unknown id is ignored; the checks below would notice if something else had gone.
    vyr_xaml_toolbar_remove(bar.scene.window, "nothing here");
    vyr_xaml_toolbar_remove(bar.scene.window, "find");
    EXPECT_EQ(bar.item("find"), nullptr);
    // The position 5 is past the end of the bar, so the item is added last.
    vyr_xaml_toolbar_insert(bar.scene.window, 0, 5, record("B", "late", "3", "Late").c_str());
    EXPECT_EQ(primary_order(bar), (std::vector<std::string>{"sidebar", "late"}));

    vyr_xaml_toolbar_remove(bar.scene.window, "sidebar");
    vyr_xaml_toolbar_remove(bar.scene.window, "late");
    vyr_xaml_toolbar_sync(bar.scene.window, 0);
    // Only the placeholder is left: the bar is detached, the state stays.
    EXPECT_EQ(bar.scene.window->toolbar.data(), nullptr);
    ASSERT_NE(vyr::xaml::toolbar_state(bar.scene.window), nullptr);
    EXPECT_EQ(bar.scene.window->chrome.bar_height, 0);
    // With the placeholder gone too, the next sync drops the state itself. bar.state still holds
    // the old pointer, so the state is looked up again.
    vyr_xaml_toolbar_remove(bar.scene.window, "vyr::sidebar_toggle");
    vyr_xaml_toolbar_sync(bar.scene.window, 0);
    EXPECT_EQ(vyr::xaml::toolbar_state(bar.scene.window), nullptr);
}

TEST(Toolbar, TheSidebarToggleSwitchesTheFirstLiveNavigationPane) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    // The list is shared by the whole process, so views left by earlier tests would otherwise
    // answer the toggle.
    vyr::xaml::nav_toggle_views().clear();
    EXPECT_EQ(vyr_xaml_toggle_sidebar(), 0) << "no navigation view";
    void* content = nullptr;
    void* nav = vyr_xaml_nav_new(1, nullptr, nullptr, nullptr, &content, 0, 0, 0, 0, "", nullptr);
    ASSERT_NE(nav, nullptr);
    // The view has to be in the window, because the checks below ask whether its pane is really
    // visible.
    vyr_xaml_add_child(scene.root, nav);
    // The pane is found through the list inside it: its parent is the widget the toggle hides.
    QWidget* pane = vyr::xaml::handle_widget(nav)->findChild<QListWidget*>()->parentWidget();
    ASSERT_TRUE(pane->isVisible());
    EXPECT_EQ(vyr_xaml_toggle_sidebar(), 1);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(vyr_xaml_toggle_sidebar(), 1);
    EXPECT_TRUE(pane->isVisible());
    vyr_xaml_destroy(nav);
    // The destroyed view no longer counts, so the answer is the same as before there was one.
    EXPECT_EQ(vyr_xaml_toggle_sidebar(), 0);
}

TEST(Toolbar, SecondWindowsCarryTheirOwnToolbar) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    void* second = vyr_xaml_window_new2("Second", 300, 200, 77, 0, nullptr);
    ASSERT_NE(second, nullptr);
    vyr_xaml_toolbar_insert(second, 1, 0, record("B", "only", "1", "Only").c_str());
    vyr_xaml_toolbar_sync(second, 1);
    auto* host = static_cast<vyr::xaml::HostWindow*>(second);
    EXPECT_NE(vyr::xaml::toolbar_item(host, "only"), nullptr);
    // The same id is looked up in the first window, to show that the items are kept per window.
    EXPECT_EQ(vyr::xaml::toolbar_item(scene.window, "only"), nullptr);
    vyr_xaml_window_free(second);
    // Gives the event loop time to finish freeing the window before its toolbar state is looked
    // up.
    spin_for(30);
    EXPECT_EQ(vyr::xaml::toolbar_state(host), nullptr);
}

TEST(ToolbarOverflow, OrdersFollowPlacementFromTheEndAndSeparatorsShareTheirNeighbours) {
    using vyr::xaml::OverflowSlot;
    // The first value is the placement: 1 automatic, 2 primary, 3 search box and 0 none. The
    // second marks a separator.
    constexpr OverflowSlot automatic{1, false}, primary{2, false}, search{3, false}, other{0, false};
    constexpr OverflowSlot sep_automatic{1, true}, sep_other{0, true};
    // Lower orders leave the bar first, and 0 means unset and leaves last. In the second case no
    // slot ends with 1: counted from the end the separator uses it up, but it then shares the 2 of
    // the command before it. A separator with no command before it has nothing to share.
    struct Case {
        const char* name;
        std::vector<OverflowSlot> primary;
        std::vector<int> orders;
        std::vector<std::vector<std::size_t>> steps;
    } cases[] = {
        {"empty", {}, {}, {}},
        {"automatic before primary, each from the end, the search box highest",
         {automatic, automatic, sep_automatic, primary, other, search},
         {3, 2, 2, 4, 0, 5},
         {{1, 2}, {0}, {3}, {5}, {4}}},
        {"a leading separator keeps its own order", {sep_automatic, automatic}, {2, 1}, {{1}, {0}}},
        {"a separator after an unset command is unset", {other, sep_automatic}, {0, 0}, {{1}, {0}}},
        {"separators in a row share one order", {primary, sep_other, sep_automatic}, {2, 2, 2}, {{0, 1, 2}}},
        {"unset commands leave last, from the end", {other, automatic, other}, {0, 1, 0}, {{1}, {2}, {0}}},
    };
    for (const Case& c : cases) {
        const std::vector<int> orders = vyr::xaml::overflow_orders(c.primary);
        EXPECT_EQ(orders, c.orders) << c.name;
        // A step holds the indexes that leave together. The orders 3, 2, 2, 4, 0, 5 give {1, 2}
        // for the shared 2, then {0}, {3} and {5}, and {4} at the end because its order is 0.
        // Several unset ones leave one at a time from the end.
        EXPECT_EQ(vyr::xaml::overflow_steps(orders), c.steps) << c.name;
    }
}

namespace {

// Whether the picture shows something other than the bar's background inside rect.
bool has_ink(const QImage& picture, QRect rect, QColor background) {
    // Clipping keeps the pixel reads inside the picture. A rectangle entirely outside becomes
    // empty, the loops do not run and the answer is false.
    rect &= picture.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Lightness runs from 0 to 255. The difference is taken without its sign, so dark text
            // on light and light text on dark both count, while faint shading below the threshold
            // does not.
            if (std::abs(c.lightness() - background.lightness()) > 60) return true;
        }
    return false;
}

}  // namespace

TEST(ToolbarOverflow, PrimaryCommandsLeaveANarrowingBarInTheirOrderAndComeBack) {
    // "d" has no placement, so it leaves last, even after the search box. "cut" is secondary and
    // lives in the menu from the start, so it never counts as overflowed.
    Bar bar = bar_with(record("B", "a", "1", "Alpha", "automatic") + record("B", "b", "2", "Beta", "automatic") +
                       record("-", "sep", "", "", "automatic") + record("B", "c", "3", "Gamma", "primary") +
                       record("B", "d", "4", "Delta") + record("F", "find", "9", "") +
                       record("B", "cut", "5", "Cut", "secondary"));
    ASSERT_NE(bar.state, nullptr);
    QToolBar* toolbar = bar.state->bar;
    auto resize_to = [&](int width) {
        bar.scene.window->resize(width, 240);
        // The toolbar takes the new width only after a layout pass, so measuring straight after
        // the resize would see the old one.
        shell_test::spin_until([&] { return toolbar->width() == bar.scene.window->width(); }, 1000);
        spin_for(5);  // the fits that the layout requests
    };
    auto overflowed = [&] {
        // The ids come in the order of the entries, not in the order they left. That is why the
        // expected sets list "a" before "b" although "b" leaves first.
        std::vector<std::string> ids;
        for (const auto& entry : bar.state->entries)
            if (entry->overflowed) ids.push_back(entry->id);
        return ids;
    };
    // Leaving order: Beta with the separator after it, then Alpha, Gamma, the search box, Delta.
    const std::vector<std::vector<std::string>> expected_sets = {{},
                                                                 {"b", "sep"},
                                                                 {"a", "b", "sep"},
                                                                 {"a", "b", "sep", "c"},
                                                                 {"a", "b", "sep", "c", "find"},
                                                                 {"a", "b", "sep", "c", "d", "find"}};
    std::vector<std::vector<std::string>> seen;
    // Narrow steps, so that no intermediate set is jumped over. Two commands leaving between
    // neighbouring widths would lose one of the expected sets.
    for (int width = 900; width >= 60; width -= 10) {
        resize_to(width);
        const int shown_width = toolbar->width();
        std::vector<std::string> now = overflowed();
        // Only changes are recorded. A command that came back while the bar was still narrowing
        // would add a set and fail the comparison at the end.
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        // Whatever stays in the bar is whole: Qt's own overflow never has to step in.
        if (QWidget* qt_extension = toolbar->findChild<QWidget*>("qt_toolbar_ext_button")) {
            EXPECT_FALSE(qt_extension->isVisible()) << "at " << shown_width;
        }
        for (const auto& entry : bar.state->entries) {
            // Left out are entries outside the primary area, those already in the menu, and those
            // without a widget to measure.
            if (entry->area != 1 || entry->overflowed || !entry->widget) continue;
            EXPECT_TRUE(entry->widget->isVisible()) << entry->id << " at " << shown_width;
            // The position is converted to the toolbar's coordinates, since the widget may sit
            // inside another one.
            const QRect at(entry->widget->mapTo(toolbar, QPoint(0, 0)), entry->widget->size());
            EXPECT_TRUE(toolbar->rect().contains(at)) << entry->id << " cut off at " << shown_width;
        }
        // Stops at the first bad width, otherwise each narrower one would repeat the same
        // failures.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(seen, expected_sets);

    // Pictures at three widths: the commands in the bar are drawn, the others are not there.
    for (int sets : {0, 2, 4}) {
        // Declared outside the loop because the width found is used in the messages below. It is
        // the widest tested width that gives the wanted set.
        int width = 900;
        for (; width >= 60; width -= 10) {
            resize_to(width);
            if (overflowed() == expected_sets[static_cast<std::size_t>(sets)]) break;
        }
        PictureOnFailure picture(bar.scene.window, "width " + std::to_string(width));
        const QImage shot = toolbar->grab().toImage();
        const QColor background = shot.pixelColor(shot.width() / 3, 1);  // the empty content area
        for (const auto& entry : bar.state->entries) {
            if (entry->area != 1 || !entry->widget) continue;
            if (entry->overflowed) {
                // Being visible is not wrong in itself: the search box moves into the menu, which
                // is another window. Only being visible in the main window means that it has not
                // left the bar.
                EXPECT_FALSE(entry->widget->isVisible() && entry->widget->window() == bar.scene.window)
                    << entry->id << " still in the bar at " << width;
                continue;
            }
            const QRect at(entry->widget->mapTo(toolbar, QPoint(0, 0)), entry->widget->size());
            EXPECT_TRUE(has_ink(shot, at, background)) << entry->id << " not drawn at " << width;
        }
        // The "More" menu lists what left, in toolbar order, before the secondary commands.
        QStringList texts;
        for (QAction* action : bar.state->more_menu->actions())
            if (!action->isSeparator() && !action->text().isEmpty()) texts << action->text();
        // The sets 0, 2 and 4 map to the entries 0, 1 and 2 through sets / 2. The search box has
        // no text, so it is missing from these lists and is checked by its holder below.
        const QStringList expected_texts[] = {{"Cut"}, {"Alpha", "Beta", "Cut"}, {"Alpha", "Beta", "Gamma", "Cut"}};
        EXPECT_EQ(texts, expected_texts[sets / 2]) << width;
        const bool box_in_menu = bar.state->more_menu->actions().contains(bar.item("find")->holder.data());
        // The search box leaves in the fourth step, so of the three pictures only the last one has
        // it in the menu.
        EXPECT_EQ(box_in_menu, sets == 4) << width;
    }

    // A command in the menu is the command itself.
    for (QAction* action : bar.state->more_menu->actions())
        if (action->text() == "Beta") action->trigger();
    // Beta reports its own number, 2, through the menu callback, just as a click on the bar would.
    EXPECT_EQ(menu_ids, std::vector<uint64_t>{2});

    // Widening brings every command back, the search box last.
    resize_to(900);
    EXPECT_TRUE(overflowed().empty());
    // The commands are back in their original places, including the separator, and not in the
    // order in which they returned.
    EXPECT_EQ(primary_order(bar), (std::vector<std::string>{"a", "b", "sep", "c", "d", "find"}));
    EXPECT_TRUE(bar.item("find")->widget->isVisible());
}
