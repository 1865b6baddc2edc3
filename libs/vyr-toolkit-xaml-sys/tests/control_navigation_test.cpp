// Navigation views: menu items and sections, selection without echo, pane
// modes as they are drawn, the pane toggles, and the document tab strip.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "control_support.hpp"

using namespace element_test;
using namespace control_test;

namespace {

// Drives the navigation controls through their C interface and checks the Qt widgets behind the
// opaque handles. The builders side_view, tabbed_view and filled_view place a view on a scene;
// small finders then reach its list, tab strip or buttons. Callbacks write into state shared by
// the whole program: selections and clicks into reports(), tab commands into commands, content
// sizes into last_size. A test therefore resets what it is about to check. Geometry is read only
// after events have run, through qWait or settle, because layouts finish later than the call that
// changes them.
struct Command {
    int kind, value;
    std::string text;
    bool operator==(const Command&) const = default;
};
// File-wide because the callback is a plain function pointer and can capture nothing. A test
// clears it before the steps it checks.
std::vector<Command> commands;
// Drops the token and copies the text into a std::string, so the entry outlives the caller's
// buffer. The text must not be null.
void on_command(uint64_t, int32_t kind, int32_t value, const char* text) { commands.push_back({kind, value, text}); }

struct Size {
    // -1 cannot be mistaken for a reported size, so a callback that never ran fails the
    // comparison.
    int width = -1, height = -1;
};
Size last_size;
// Overwrites instead of appending: only the latest size counts, since layouts may report sizes on
// the way.
void on_size(uint64_t, int32_t, int32_t width, int32_t height) { last_size = {width, height}; }

// A view with a side menu. The content panel's handle is written through content, and callers that
// don't need it pass null. Token 9 comes back in its reports. The 600 by 400 size is what later
// sums such as 600 - 48 start from.
void* side_view(const Scene& scene, void** content, int minimal = 0) {
    void* nav = vyr_xaml_nav_new(9, &on_index, &on_size, &on_click, content, minimal, 0, 0, 0, "", nullptr);
    return placed(scene, nav, 0, 0, 600, 400);
}

// The same view with a document tab strip: it passes on_command and the "New tab" label, and no
// click callback.
void* tabbed_view(const Scene& scene, void** content = nullptr) {
    void* nav = vyr_xaml_nav_new(9, &on_index, &on_size, nullptr, content, 0, 0, 1, 1, "New tab", &on_command);
    return placed(scene, nav, 0, 0, 600, 400);
}

QListWidget* menu_of(void* nav) { return widget(nav)->findChild<QListWidget*>(); }

// Finds a button by its accessible name, since a view holds several tool buttons. Gives null when
// none matches.
QToolButton* button_named(void* nav, const QString& name) {
    for (QToolButton* button : widget(nav)->findChildren<QToolButton*>())
        if (button->accessibleName() == name) return button;
    return nullptr;
}
QTabBar* strip_of(void* nav) { return widget(nav)->findChild<QTabBar*>(); }

// One text for each row, section headers included. A hidden row gets a leading "-", so "-Top"
// means the row exists but is not shown.
std::vector<std::string> menu_texts(void* nav) {
    std::vector<std::string> out;
    QListWidget* menu = menu_of(nav);
    for (int i = 0; i < menu->count(); ++i)
        out.push_back((menu->item(i)->isHidden() ? "-" : "") + menu->item(i)->text().toStdString());
    return out;
}

// Each tab as key:title. The key is kept in the tab's data, so key a with title A reads "a:A", and
// two tabs of one key can still be told apart by title.
std::vector<std::string> tabs(void* nav) {
    std::vector<std::string> out;
    QTabBar* strip = strip_of(nav);
    for (int i = 0; i < strip->count(); ++i)
        out.push_back(strip->tabData(i).toString().toStdString() + ":" + strip->tabText(i).toStdString());
    return out;
}

}  // namespace

TEST(ControlNavigation, MenuSectionsAndSelectionByItemIndex) {
    Scene scene = open_scene();
    reports().clear();
    void* content = nullptr;
    void* nav = side_view(scene, &content);
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(vyr::xaml::is_panel(widget(content))) << "pages are added to the content panel";
    // The last list gives a header for each item by position. "\nTools" is empty for A and Tools
    // for B, so the header row goes right before B, and B moves to row 2 while it stays item 1.
    vyr_xaml_nav_set_items(nav, "A\nB", "", nullptr, nullptr, nullptr, nullptr, nullptr, "\nTools");
    EXPECT_EQ(menu_texts(nav), (std::vector<std::string>{"A", "Tools", "B"}));
    QListWidget* menu = menu_of(nav);
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(menu->item(2)).center());
    EXPECT_EQ(reports(), (std::vector<Report>{{9, 1, 0, {}}})) << "B is item 1: headers do not count";

    // Programmatic selection and refills never report.
    reports().clear();
    vyr_xaml_nav_set_tab(nav, 0);
    EXPECT_TRUE(menu->item(0)->isSelected());
    // No headers this time, so rows and item indexes are the same and item(2) is Z.
    vyr_xaml_nav_set_items(nav, "X\nY\nZ", "", nullptr, nullptr, nullptr, nullptr, nullptr, "");
    vyr_xaml_nav_set_tab(nav, 2);
    EXPECT_TRUE(menu->item(2)->isSelected());
    vyr_xaml_nav_set_tab(nav, 7);
    EXPECT_TRUE(menu->selectedItems().isEmpty()) << "past the end clears";
    // Selects something first, so that -1 has a selection to clear.
    vyr_xaml_nav_set_tab(nav, 1);
    vyr_xaml_nav_set_tab(nav, -1);
    EXPECT_TRUE(menu->selectedItems().isEmpty());
    EXPECT_TRUE(reports().empty());
}

TEST(ControlNavigation, TintsAndPaneModes) {
    Scene scene = open_scene();
    void* nav = side_view(scene, nullptr);
    AppImage image;
    ASSERT_TRUE(image.saved);
    // One image name for each item, joined by a newline; both items use the same file.
    const std::string images = image.name.toStdString() + "\n" + image.name.toStdString();
    // Tints are decimal ARGB values: 255 is 0x000000FF, blue with alpha 0, and 4278190335 is
    // 0xFF0000FF, opaque blue. The header Top stands before A, so A is row 1 and B is row 2.
    vyr_xaml_nav_set_items(nav, "A\nB", images.c_str(), "", "255\n4278190335", "", "", "", "Top\n");
    QListWidget* menu = menu_of(nav);
    EXPECT_EQ(menu->item(1)->data(Qt::UserRole + 4).toUInt(), 0u) << "alpha 0: no tint";
    EXPECT_EQ(menu->item(2)->data(Qt::UserRole + 4).toUInt(), 4278190335u);
    // Untinted, the icon takes the text colour; tinted, opaque blue.
    auto icon_colour = [&](int row) { return menu->item(row)->icon().pixmap(16, 16).toImage().pixel(2, 8); };
    EXPECT_EQ(icon_colour(1), menu->palette().color(QPalette::Text).rgb());
    EXPECT_EQ(icon_colour(2), qRgb(0, 0, 255));
    // A vector geometry is drawn in the tint too, in place of the image.
    const std::string square = "V 24 24\x1fP #FF000000 0 none 0\x1eM 0 0 L 24 0 L 24 24 L 0 24 Z";
    // The first entry of the vector list is empty and the image list is empty too, so A ends up
    // without an icon. B gets the square in 4278255360, which is 0xFF00FF00, opaque green.
    vyr_xaml_nav_set_items(nav, "A\nB", "", ("\n" + square).c_str(), "0\n4278255360", "", "", "", "Top\n");
    EXPECT_TRUE(menu->item(1)->icon().isNull());
    EXPECT_EQ(icon_colour(2), qRgb(0, 255, 0));
    // The corner farthest from the origin: it is green only if the drawing is scaled to fill all
    // 16 by 16 pixels.
    EXPECT_EQ(menu->item(2)->icon().pixmap(16, 16).toImage().pixel(15, 15), qRgb(0, 255, 0)) << "the whole square";
    struct Case {
        int mode;
        bool headers_shown;
        int pane_width;  // 0: no side pane
    };
    // Mode 0 comes last on purpose for what follows: the header checks below expect the open left
    // pane, where the title has no margin.
    for (const Case& c : {Case{2, false, 0}, Case{3, false, 48}, Case{1, true, 0}, Case{0, true, 240}}) {
        SCOPED_TRACE(c.mode);
        vyr_xaml_nav_set_pane_mode(nav, c.mode);
        QTest::qWait(0);
        // Modes 2 and 3 hide the header rows but keep them in the list, so the front text is
        // "-Top", not A.
        EXPECT_EQ(menu_texts(nav).front(), c.headers_shown ? "Top" : "-Top");
        auto* view = widget(nav)->findChild<QListWidget*>()->parentWidget();
        if (c.pane_width > 0) {
            EXPECT_EQ(view->width(), c.pane_width);
        }
        if (c.mode == 1) {
            // Only the pane around the list goes away here. The header row is not hidden itself,
            // which is why the case still expects "Top".
            EXPECT_FALSE(view->isVisible());
        }
    }
    // Back button and header.
    vyr_xaml_nav_set_back_visible(nav, 1);
    QToolButton* back = button_named(nav, "Back");
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(back->isEnabled());
    reports().clear();
    QTest::mouseClick(back, Qt::LeftButton);
    // The back button reports through the click callback, with the view's token and no index.
    EXPECT_EQ(reports(), (std::vector<Report>{{9, 0, 0, "click"}}));
    vyr_xaml_nav_set_back_visible(nav, 0);
    // Hiding the button also disables it.
    EXPECT_FALSE(back->isEnabled());

    // The header title; in the minimal pane it keeps 40 clear while there is no back button.
    auto* header = widget(nav)->findChild<QLabel*>();
    vyr_xaml_nav_set_header(nav, "Page");
    EXPECT_EQ(header->text(), "Page");
    EXPECT_EQ(header->contentsMargins().left(), 0);
    vyr_xaml_nav_set_pane_mode(nav, 1);
    vyr_xaml_nav_set_header(nav, "Page");
    EXPECT_EQ(header->contentsMargins().left(), 40);
    vyr_xaml_nav_set_back_visible(nav, 1);
    // The margin follows the back button at once; the title is not set again.
    EXPECT_EQ(header->contentsMargins().left(), 0);
}

TEST(ControlNavigation, TheSidebarToggleListForgetsDestroyedViews) {
    Scene scene = open_scene();
    // The list belongs to the whole process, so views left in it by other tests would spoil the
    // counts.
    vyr::xaml::nav_toggle_views().clear();
    void* minimal = side_view(scene, nullptr, 1);
    void* first = side_view(scene, nullptr);
    void* second = side_view(scene, nullptr);
    EXPECT_EQ(vyr::xaml::nav_toggle_views().size(), 2u) << "minimal views are not listed";
    vyr_xaml_destroy(first);
    ASSERT_EQ(vyr::xaml::nav_toggle_views().size(), 1u) << "destroying drops the entry without a toggle";
    // With the first view gone, the second moves to the front and becomes the one the toggle acts
    // on.
    EXPECT_EQ(vyr::xaml::nav_toggle_views().front(), widget(second));
    // The toggle switches the first live view between open and minimal.
    QWidget* pane = widget(second)->findChild<QListWidget*>()->parentWidget();
    // Returns 1 when there was a view to switch, and 0 once none is listed, as at the end of this
    // test.
    EXPECT_EQ(vyr::xaml::toggle_first_navigation_pane(), 1);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(vyr::xaml::toggle_first_navigation_pane(), 1);
    EXPECT_TRUE(pane->isVisible());
    vyr_xaml_destroy(second);
    vyr_xaml_destroy(minimal);
    EXPECT_EQ(vyr::xaml::toggle_first_navigation_pane(), 0);
}

TEST(ControlNavigation, ContentSizeIsReported) {
    Scene scene = open_scene();
    last_size = {};
    void* content = nullptr;
    void* nav = tabbed_view(scene, &content);
    // Resizes the view after it was placed at 600 by 400, so the size checked below belongs to the
    // new geometry.
    vyr_xaml_set_geometry(nav, 0, 0, 500, 300);
    QTest::qWait(0);
    EXPECT_EQ(last_size.width, widget(content)->width());
    EXPECT_EQ(last_size.height, widget(content)->height());
    // The strip takes 48 of the height, which leaves 252 for the pages.
    EXPECT_EQ(last_size.height, 300 - 48) << "below the strip";
}

TEST(ControlNavigation, DocumentTabsReconcileByKey) {
    Scene scene = open_scene();
    void* nav = tabbed_view(scene);
    // Entries joined by U+001F.
    auto joined = [](std::initializer_list<std::string> parts) {
        std::string out;
        for (const std::string& part : parts) out += (out.empty() ? "" : "\x1F") + part;
        return out;
    };
    struct Step {
        std::string titles, keys;
        std::vector<std::string> expected;
    };
    // Each step starts from the tabs the step before left on screen. The second drops b and
    // reorders, the third has two keys but one title and so yields one tab, and the fourth gives
    // one key twice and gets two tabs. Empty strings leave no tabs at all.
    const Step steps[] = {
        {joined({"A", "B", "C"}), joined({"a", "b", "c"}), {"a:A", "b:B", "c:C"}},
        {joined({"C", "A"}), joined({"c", "a"}), {"c:C", "a:A"}},
        {"A", joined({"a", "b"}), {"a:A"}},
        {joined({"A", "A2"}), joined({"a", "a"}), {"a:A", "a:A2"}},
        // A duplicate left on screen from before goes once its key is wanted once.
        {joined({"A", "B"}), joined({"a", "b"}), {"a:A", "b:B"}},
        {"", "", {}},
    };
    reports().clear();
    for (const Step& step : steps) {
        vyr_xaml_doc_tab_set_items(nav, step.titles.c_str(), step.keys.c_str());
        EXPECT_EQ(tabs(nav), step.expected) << step.keys;
    }
    // Checked once after the loop, so it covers every step, including those that remove or move
    // the current tab.
    EXPECT_TRUE(reports().empty()) << "reconciliation reports no selection";

    vyr_xaml_doc_tab_bar_show(nav, 0);
    EXPECT_FALSE(strip_of(nav)->isVisible());
    vyr_xaml_doc_tab_bar_show(nav, 1);
    EXPECT_TRUE(strip_of(nav)->isVisible());
}

TEST(ControlNavigation, TabCommandsAndSelection) {
    Scene scene = open_scene();
    void* nav = tabbed_view(scene);
    // The keys are written as separate literals because a hex escape takes in all hex digits after
    // it: "\x1F2" would be one escape, not a separator and a 2. The titles can stay whole, as T is
    // no hex digit.
    vyr_xaml_doc_tab_set_items(nav, "One\x1FTwo\x1FThree",
                               "1\x1F"
                               "2\x1F"
                               "3");
    QTabBar* strip = strip_of(nav);
    commands.clear();
    reports().clear();
    auto* add = widget(nav)->findChild<QToolButton*>();
    EXPECT_EQ(add->accessibleName(), "New tab");
    EXPECT_EQ(add->toolTip(), "New tab");
    QTest::mouseClick(add, Qt::LeftButton);
    // Emits the strip's own signal, so the test need not find the small close button. Position 1
    // holds key "2".
    emit strip->tabCloseRequested(1);
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(2).center());
    // Kind 0 is the add button, with no key; kind 1 is a close request with the tab's key. The
    // view only reports the request: all three tabs are still there when the third one is clicked.
    EXPECT_EQ(commands, (std::vector<Command>{{0, 0, ""}, {1, 0, "2"}}));
    EXPECT_EQ(reports(), (std::vector<Report>{{9, 2, 0, {}}}));
    vyr_xaml_nav_set_tab(nav, 0);
    EXPECT_EQ(strip->currentIndex(), 0);
    EXPECT_EQ(reports().size(), 1u) << "selecting by index reports nothing";

    // Dragging the first tab past the last reports its new index, and no selection on the way.
    commands.clear();
    reports().clear();
    const QPoint from = strip->tabRect(0).center();
    // Half a tab width past the last tab's middle, which is its right edge, so the dragged tab
    // passes the middle of each neighbour.
    const QPoint to = strip->tabRect(2).center() + QPoint(strip->tabRect(2).width() / 2, 0);
    QTest::mousePress(strip, Qt::LeftButton, {}, from);
    // Moves in steps of 10 pixels, so the strip sees a drag under way and shifts the other tabs
    // one after another instead of getting a single jump.
    for (int x = from.x(); x <= to.x(); x += 10) QTest::mouseMove(strip, QPoint(x, from.y()));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, to);
    // The strip slides a dropped tab into place with an animation; the order is read after it has
    // had time to end.
    QTest::qWait(300);
    ASSERT_EQ(tabs(nav).back(), "1:One");
    // Kind 2 is a move: the new index and the key. The tab with key "1" went from index 0 to 2,
    // and the whole drag gives one command.
    EXPECT_EQ(commands, (std::vector<Command>{{2, 2, "1"}}));
    EXPECT_TRUE(reports().empty());
}

TEST(ControlNavigation, NavigationListsCountLabelRowsOnlyAndEchoTheirSelection) {
    Scene scene = open_scene();
    reports().clear();
    void* handle = placed(scene, vyr_xaml_navlist_new(4, &on_index), 0, 0, 200, 300);
    // Only B has a header, so the four rows are A, More, B, C, and the items 0, 1, 2 sit on rows
    // 0, 2, 3.
    vyr_xaml_navlist_set_items(handle, "A\nB\nC", "\nMore\n");
    auto* list = as<QListWidget>(handle);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(1)->text(), "More");
    EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled) << "a header row is disabled";
    EXPECT_TRUE(reports().empty()) << "filling reports nothing";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    // Takes an item index, not a row: item 1 is B, on row 2. Unlike the navigation views above,
    // the list reports a selection made by the program.
    vyr_xaml_navlist_set_selected(handle, 1);
    EXPECT_EQ(list->currentRow(), 2);
    // Already selected, so this adds no report.
    vyr_xaml_navlist_set_selected(handle, 1);
    vyr_xaml_navlist_set_selected(handle, -1);
    // A header row selected anyway reports -1.
    list->setCurrentRow(1);
    // In order: the click on C, B set by the program, the cleared selection, and the header row.
    // The repeated selection of B is absent.
    EXPECT_EQ(reports(), (std::vector<Report>{{4, 2, 0, {}}, {4, 1, 0, {}}, {4, -1, 0, {}}, {4, -1, 0, {}}}));
    // Going away with a selection reports nothing.
    vyr_xaml_navlist_set_selected(handle, 0);
    // Cleared after the selection, because selecting item 0 reports as well. What is left would
    // come from removing or destroying the list.
    reports().clear();
    vyr_xaml_remove_child(scene.root, handle);
    vyr_xaml_destroy(handle);
    EXPECT_TRUE(reports().empty());
}

TEST(ControlNavigation, InspectorsReportBothPartsAndOpenTheirPane) {
    Scene scene = open_scene();
    struct Part {
        int part, width, height;
        bool operator==(const Part&) const = default;
    };
    // Static, so the lambda can reach it without a capture; only a lambda without captures
    // converts to a function pointer. It outlives the test, hence the clear.
    static std::vector<Part> parts;
    parts.clear();
    auto on_part = [](uint64_t, int32_t part, int32_t width, int32_t height) {
        parts.push_back({part, width, height});
    };
    void* content = nullptr;
    void* pane = nullptr;
    void* inspector = vyr_xaml_inspector_new(1, 120, 1, 0, on_part, &content, &pane);
    placed(scene, inspector, 0, 0, 400, 200);
    QTest::qWait(0);
    EXPECT_TRUE(vyr::xaml::is_panel(widget(content)));
    EXPECT_EQ(widget(pane)->width(), 120);
    EXPECT_GT(widget(pane)->x(), widget(content)->x()) << "the pane on the right";
    // The newest report for a part. One layout pass may report a part more than once, and only the
    // last size has to match. Gives -1 throughout when the part never reported, which equals no
    // real size.
    auto last_of = [](int part) {
        for (auto it = parts.rbegin(); it != parts.rend(); ++it)
            if (it->part == part) return *it;
        return Part{-1, -1, -1};
    };
    EXPECT_EQ(last_of(1), (Part{1, 120, 200}));
    // The content gets what the pane leaves: 400 - 120 = 280.
    EXPECT_EQ(last_of(0), (Part{0, 280, 200}));
    vyr_xaml_inspector_set_pane(inspector, 0);
    QTest::qWait(0);
    // A closed pane reports 0 by 0, and the content then takes all 400.
    EXPECT_EQ(last_of(1), (Part{1, 0, 0})) << "closing reports the pane";
    EXPECT_EQ(last_of(0), (Part{0, 400, 200}));
    EXPECT_EQ(widget(content)->width(), 400);
    vyr_xaml_inspector_set_pane(inspector, 1);
    QTest::qWait(0);
    EXPECT_EQ(widget(content)->width(), 280);
}

namespace {

// Four items, a section header before the third; every leading icon a square in
// red, the second item's trailing icon a square in blue. Squares fill their box,
// so an icon drawn whole is exactly its side squared of its colour.
constexpr const char* kSquare = "V 24 24\x1fP #FF000000 0 none 0\x1eM 0 0 L 24 0 L 24 24 L 0 24 Z";
// Both are fully opaque, as qRgb sets alpha to 255, so pixels can be compared for exact equality.
constexpr QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);
const std::vector<std::string> kLabels = {"Home", "Files", "Search", "Settings"};

// A view with the four items at a chosen width, read from the right on request. The caller sets
// the pane mode afterwards and destroys the view.
void* filled_view(const Scene& scene, int width, bool right_to_left = false) {
    void* nav = placed(
        scene,
        vyr_xaml_nav_new(9, &on_index, &on_size, &on_click, nullptr, 0, right_to_left ? 1 : 0, 0, 0, "", nullptr), 0, 0,
        width, 300);
    const std::string square(kSquare);
    const std::string vectors = square + "\n" + square + "\n" + square + "\n" + square;
    // The interface takes tints as decimal text, so the hex ARGB values are converted here.
    const std::string red = std::to_string(0xFFFF0000u), blue = std::to_string(0xFF0000FFu);
    const std::string tints = red + "\n" + red + "\n" + red + "\n" + red;
    // The trailing lists have two lines for four items: the first is empty and the second belongs
    // to Files, so only Files gets a trailing icon. The header list puts Tools before the third
    // item, Search.
    vyr_xaml_nav_set_items(nav, "Home\nFiles\nSearch\nSettings", "", vectors.c_str(), tints.c_str(), "",
                           ("\n" + square).c_str(), ("0\n" + blue).c_str(), "\n\nTools\n");
    return nav;
}

// Header rows match too, and that is how the check finds Tools.
QListWidgetItem* item_labelled(QListWidget* menu, const std::string& label) {
    for (int i = 0; i < menu->count(); ++i)
        if (menu->item(i)->text().toStdString() == label) return menu->item(i);
    return nullptr;
}

QWidget* pane_of(void* nav) { return menu_of(nav)->parentWidget(); }

// Lets the layouts finish: a change of what shows relays out, which can change
// what shows once more.
void settle() {
    // A fixed number of rounds, so the wait ends even if layouts kept asking for more. Each round
    // delivers pending layout requests first, then the events they caused.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// How many pixels inside the rectangle have exactly the colour.
int count_in(const QImage& image, const QRect& box, QRgb colour) {
    int n = 0;
    // The bounds are inclusive because QRect's bottom() and right() name the last pixel inside the
    // rectangle.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixel(x, y) == colour) ++n;
    return n;
}

// The row's pixels that are neither its background (its top left pixel) nor an icon's colour.
int drawn_besides_icons(const QImage& image, const QRect& row) {
    // Relies on the corner pixel being free of icon and text. Blended edge pixels of a label count
    // as drawn, so even a clipped sliver of text gives more than 0.
    const QRgb background = image.pixel(row.topLeft());
    int n = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QRgb at = image.pixel(x, y);
            if (at != background && at != kRed && at != kBlue) ++n;
        }
    return n;
}

QString tooltip_at(QListWidget* menu, QListWidgetItem* item) {
    const QPoint at = menu->visualItemRect(item).center();
    // Sends the help event directly, so there is no hover delay to wait for. The position is the
    // item's middle in viewport coordinates.
    QHelpEvent help(QEvent::ToolTip, at, menu->viewport()->mapToGlobal(at));
    QApplication::sendEvent(menu->viewport(), &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    // Hidden after reading, so that one item's tip is not left over for the next.
    QToolTip::hideText();
    return text;
}

// What is visible of the menu: the pane with labels, the narrow pane with icons only, the strip
// above the pages, or no pane.
enum class Shows { Labels, Icons, Row, Nothing };

// One pane mode at one width, with the picture expected for it. The last two fields have defaults,
// so a case names them only where they matter.
struct PaneCase {
    const char* name;
    int mode;
    int width;
    Shows shows;
    int pane_width;         // the pane beside the pages; 0 when it is away or a strip
    bool toggle;            // the pane toggle is there
    bool overflow = false;  // the strip's items do not all fit
    bool right_to_left = false;
};

// The middle of the red pixels' columns in the rectangle.
double red_middle(const QImage& image, const QRect& box) {
    double sum = 0;
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixel(x, y) == kRed) {
                sum += x;
                ++n;
            }
    return n > 0 ? sum / n : -1;
}

// What a person sees of the menu in this case: geometry and pixels.
void check_menu(void* nav, const PaneCase& c) {
    QListWidget* menu = menu_of(nav);
    QWidget* pane = pane_of(nav);
    EXPECT_EQ(pane->isVisible(), c.shows != Shows::Nothing);
    if (c.pane_width > 0) {
        EXPECT_EQ(pane->width(), c.pane_width);
        EXPECT_EQ(pane->height(), widget(nav)->height());
    }
    QToolButton* toggle = button_named(nav, "Navigation");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->isVisible(), c.toggle);
    // Without a visible pane there are no pixels to look at, so the rest is skipped.
    if (c.shows == Shows::Nothing) return;

    // Grabs the viewport, not the whole list, so that visualItemRect's coordinates fit the image
    // directly.
    const QImage shown = menu->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    std::vector<QRect> rows;
    for (const std::string& label : kLabels) {
        QListWidgetItem* item = item_labelled(menu, label);
        // Hidden items are those that overflow the strip. They are left out of rows, and
        // rows.size() is then the number that fit.
        if (item->isHidden()) continue;
        rows.push_back(menu->visualItemRect(item));
        SCOPED_TRACE(label);
        EXPECT_EQ(count_in(shown, rows.back(), kRed), 16 * 16) << "the whole leading icon in its tint";
        // Exact areas: 256 red pixels for the leading icon and 196 blue ones for the trailing
        // icon. A clipped, scaled or blended icon would give fewer.
        EXPECT_EQ(count_in(shown, rows.back(), kBlue), label == "Files" ? 14 * 14 : 0)
            << "the trailing icon in its tint";
        const int besides = drawn_besides_icons(shown, rows.back());
        if (c.shows != Shows::Icons) {
            // The leading icon leads: at the left, or at the right where the view reads from there.
            EXPECT_EQ(red_middle(shown, rows.back()) > rows.back().center().x(), c.right_to_left);
        }
        if (c.shows == Shows::Icons) {
            EXPECT_EQ(besides, 0) << "no label, not even clipped";
            EXPECT_EQ(tooltip_at(menu, item).toStdString(), label) << "the label is the icon's tooltip";
        } else {
            EXPECT_GT(besides, 0) << "the label is drawn";
        }
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(item_labelled(menu, "Tools")->isHidden(), c.shows != Shows::Labels) << "section headers";

    QToolButton* more = button_named(nav, "More");
    ASSERT_NE(more, nullptr);
    // The column cases end in this block; what follows holds for the strip alone.
    if (c.shows != Shows::Row) {
        EXPECT_EQ(rows.size(), kLabels.size());
        for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i].top(), rows[i - 1].bottom()) << "a column";
        EXPECT_FALSE(more->isVisible());
        return;
    }
    // A strip above the pages: the items side by side, the overflow behind its button.
    EXPECT_EQ(pane->height(), 48);
    EXPECT_EQ(pane->width(), widget(nav)->width());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].top(), rows[0].top()) << "a row";
        if (c.right_to_left) EXPECT_LE(rows[i].right(), rows[i - 1].left()) << "in order from the right";
        else EXPECT_GE(rows[i].left(), rows[i - 1].right()) << "in order";
    }
    EXPECT_GE(rows.back().left(), 0) << "nothing clipped";
    EXPECT_LE(rows.back().right(), menu->viewport()->width()) << "nothing clipped";
    EXPECT_EQ(more->isVisible(), c.overflow);
    EXPECT_EQ(rows.size() < kLabels.size(), c.overflow);
    if (!c.overflow) return;
    // Announces the menu as opening it would, without a popup that would have to be closed again.
    emit more->menu()->aboutToShow();
    std::vector<std::string> behind;
    for (QAction* action : more->menu()->actions()) behind.push_back(action->text().toStdString());
    // The items that fit are the first ones, so the menu must hold the rest of the labels: with
    // two rows shown, Search and Settings.
    EXPECT_EQ(behind, std::vector<std::string>(kLabels.begin() + static_cast<long>(rows.size()), kLabels.end()))
        << "the items that do not fit, in order";
    // Choosing one there selects it like a click in the strip.
    reports().clear();
    more->menu()->actions().back()->trigger();
    // The last entry is Settings, item 3. The Tools header is not counted here either.
    EXPECT_EQ(reports(), (std::vector<Report>{{9, 3, 0, {}}}));
}

}  // namespace

TEST(ControlNavigation, EachPaneModeAtTwoWidths) {
    Scene scene = open_scene();
    // The wide and narrow cases of a mode expect the same presentation; only the 300 wide strip
    // overflows. Modes 4 and -1 lie outside 0 to 3 on either side.
    const PaneCase cases[] = {
        {"left-600", 0, 600, Shows::Labels, 240, true},
        {"left-1100", 0, 1100, Shows::Labels, 240, true},
        {"top-300", 2, 300, Shows::Row, 0, false, true},
        {"top-1100", 2, 1100, Shows::Row, 0, false, false},
        {"compact-600", 3, 600, Shows::Icons, 48, false},
        {"compact-1100", 3, 1100, Shows::Icons, 48, false},
        {"minimal-600", 1, 600, Shows::Nothing, 0, false},
        {"minimal-1100", 1, 1100, Shows::Nothing, 0, false},
        // Any mode beyond the four is the left pane.
        {"other-500", 4, 500, Shows::Labels, 240, true},
        {"other-1100", -1, 1100, Shows::Labels, 240, true},
        {"left-right-to-left", 0, 600, Shows::Labels, 240, true, false, true},
        {"top-right-to-left", 2, 600, Shows::Row, 0, false, false, true},
    };
    for (const PaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        void* nav = filled_view(scene, c.width, c.right_to_left);
        vyr_xaml_nav_set_pane_mode(nav, c.mode);
        settle();
        {
            // The inner block ends the picture's life before the view it was given is destroyed.
            PictureOnFailure picture(widget(nav), c.name);
            check_menu(nav, c);
        }
        // Each case gets a fresh view, and the old one leaves the scene first, so no state or
        // pixels carry over.
        vyr_xaml_remove_child(scene.root, nav);
        vyr_xaml_destroy(nav);
    }
}

TEST(ControlNavigation, ThePaneToggleFoldsTheLeftPaneToItsIcons) {
    Scene scene = open_scene();
    last_size = {};
    void* content = nullptr;
    void* nav = side_view(scene, &content);
    const std::string square(kSquare);
    vyr_xaml_nav_set_items(nav, "Home", "", square.c_str(), std::to_string(0xFFFF0000u).c_str(), "", "", "", "");
    settle();
    PictureOnFailure picture(widget(nav), "toggled");
    QToolButton* toggle = button_named(nav, "Navigation");
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isVisible());
    // The button sits inside the pane, so it must stay visible when the pane folds; it is clicked
    // again below to unfold it.
    EXPECT_TRUE(pane_of(nav)->isAncestorOf(toggle)) << "atop the pane";
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_EQ(pane_of(nav)->width(), 48);
    // The content callback must have run again with the new width: 552 while folded, then 360 once
    // the pane is open.
    EXPECT_EQ(last_size.width, 600 - 48) << "the pages get the room";
    EXPECT_EQ(tooltip_at(menu_of(nav), menu_of(nav)->item(0)).toStdString(), "Home");
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_EQ(pane_of(nav)->width(), 240);
    EXPECT_EQ(last_size.width, 600 - 240);
    EXPECT_EQ(tooltip_at(menu_of(nav), menu_of(nav)->item(0)).toStdString(), "") << "labels shown: no tooltip";
}
