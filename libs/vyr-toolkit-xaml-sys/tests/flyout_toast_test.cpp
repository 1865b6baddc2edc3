// Context menus, drop-down menus, popovers and the in-window toast.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "element_support.hpp"

using namespace element_test;
using shell_test::spin_for;
using shell_test::spin_until;

namespace {

// Opens context menus, drop-down menus, popovers and toasts through the C interface and inspects
// the Qt widgets that appear. Menu and popover callbacks carry just a number, so they append it to
// the two file-level lists. menu_scene empties the first list, and the popover tests that read the
// second empty it themselves. Popups and timeouts depend on the event loop, so tests spin before
// they check, also where they expect nothing to happen.
std::vector<uint64_t> chosen;
void on_menu(uint64_t id) { chosen.push_back(id); }

std::vector<uint64_t> dismissed;
void on_dismiss(uint64_t token) { dismissed.push_back(token); }

// Polls Qt's active popup until it is a visible menu. The cast gives null for a popup of another
// kind, and the result is null if no menu is active when the time runs out, so callers assert
// before using it.
QMenu* open_popup_menu() {
    QMenu* shown = nullptr;
    spin_until(
        [&] {
            shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return shown != nullptr && shown->isVisible();
        },
        2000);
    return shown;
}

// A scene whose menu choices land in `chosen`.
Scene menu_scene() {
    chosen.clear();
    vyr_xaml_set_menu_callback(on_menu);
    return open_scene();
}

// Searches by object name on every call, so the result reflects the toasts that exist now. A list
// taken earlier may point at a toast that has since been deleted.
std::vector<QLabel*> toasts(const Scene& scene) {
    std::vector<QLabel*> out;
    for (QLabel* label : scene.window->root->findChildren<QLabel*>(vyr::xaml::kToastName)) out.push_back(label);
    return out;
}

}  // namespace

TEST(ContextMenu, RightClickOpensTheItemsAndAChosenItemRunsItsAction) {
    Scene scene = menu_scene();
    ASSERT_NE(scene.window, nullptr);
    void* view = placed_container(scene, 10, 10, 100, 60);
    // Each line is one item with tab-separated fields: the first has id 7, three empty fields,
    // enabled flag 1 and the label. The second has id 8 and flag 0, so it shows disabled.
    vyr_xaml_set_context_menu(view, "A\t7\t\t\t\t1\tCut & Paste\nA\t8\t\t\t\t0\tGone\n");
    // Named after the menu was set: the menu is read by the element's name as it opens.
    vyr_xaml_set_accessibility(view, "Notes", nullptr, nullptr, 0, 0, 0);
    QWidget* widget = vyr::xaml::handle_widget(view);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &request);
    QMenu* menu = open_popup_menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    ASSERT_NE(QAccessible::queryAccessibleInterface(menu), nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name), "Notes");
    EXPECT_EQ(menu->actions()[0]->text(), "Cut && Paste");  // shows one "&", no access key
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    menu->actions()[0]->trigger();
    EXPECT_EQ(chosen, std::vector<uint64_t>{7});
    menu->close();

    vyr_xaml_set_context_menu(view, "");
    spin_for(20);
    EXPECT_EQ(vyr::xaml::context_menu_of(widget), nullptr);
    // The same request opened a menu above. Now no popup may appear, and the wait after it gives a
    // delayed one time to show up.
    QApplication::sendEvent(widget, &request);
    spin_for(50);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(ContextMenu, DropDownOpensBelowTheElementAndKeepsTheSentCheckMark) {
    Scene scene = menu_scene();
    ASSERT_NE(scene.window, nullptr);
    void* view = placed_container(scene, 20, 30, 80, 24);
    // Two fields after the label comes the check mark: the final 1 makes Wrap start out checked.
    vyr_xaml_show_context_menu(view, "A\t3\t\t\t\t1\tWrap\t\t1\n");
    QMenu* menu = open_popup_menu();
    ASSERT_NE(menu, nullptr);
    QWidget* widget = vyr::xaml::handle_widget(view);
    // The menu's top left corner meets the element's bottom left one: the element starts at y 30
    // and is 24 high, so the menu starts at y 54 of the canvas.
    EXPECT_EQ(menu->pos(), widget->mapToGlobal(QPoint(0, widget->height())));
    QAction* wrap = menu->actions().at(0);
    ASSERT_TRUE(wrap->isChecked());
    wrap->trigger();  // Qt flips a checkable action; the backend's state wins
    EXPECT_TRUE(wrap->isChecked());
    EXPECT_EQ(chosen, std::vector<uint64_t>{3});
}

TEST(Popover, UserDismissCallsBackOnceAndCloseCallsNothing) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    dismissed.clear();
    void* anchor = placed_container(scene, 10, 10, 40, 20);
    void* content = vyr_xaml_container_new();
    ASSERT_EQ(vyr_xaml_popover(anchor, content, 120, 80, 55, on_dismiss), 1);
    QWidget* body = vyr::xaml::handle_widget(content);
    ASSERT_TRUE(spin_until([&] { return body->isVisible(); }, 2000));
    QWidget* popup = body->parentWidget();
    EXPECT_EQ(popup->size(), QSize(120, 80));
    popup->close();  // what a click outside does to a Qt::Popup
    spin_until([&] { return !dismissed.empty(); }, 1000);
    EXPECT_EQ(dismissed, std::vector<uint64_t>{55});

    // After the user's dismissal the content is still held by the popup, and this call releases
    // it. The repeat below finds nothing to close and is ignored.
    vyr_xaml_close_popover(content);
    EXPECT_EQ(body->parentWidget(), nullptr);  // free to be placed elsewhere
    vyr_xaml_close_popover(content);
    EXPECT_EQ(dismissed.size(), 1u);

    ASSERT_EQ(vyr_xaml_popover(anchor, content, 50, 50, 56, on_dismiss), 1);
    ASSERT_TRUE(spin_until([&] { return body->isVisible(); }, 2000));
    // Closing from the program is not a dismissal, so token 56 must not be reported and the count
    // stays at 1.
    vyr_xaml_close_popover(content);
    spin_for(20);
    EXPECT_FALSE(body->isVisible());
    EXPECT_EQ(dismissed.size(), 1u);
    vyr_xaml_destroy(content);
}

TEST(Popover, TheContentOutlivesTheAnchorsWindow) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    void* second = vyr_xaml_window_new2("Second", 200, 100, 9, 0, nullptr);
    ASSERT_NE(second, nullptr);
    void* anchor = vyr_xaml_container_new();
    vyr_xaml_add_child(vyr_xaml_window_handle(second), anchor);
    void* content = vyr_xaml_container_new();
    ASSERT_EQ(vyr_xaml_popover(anchor, content, 40, 40, 1, nullptr), 1);
    vyr_xaml_window_free(second);
    // Lets deletions queued on the event loop happen before the content is looked up, so that it
    // would be missed here if it went with the window.
    spin_for(30);
    QWidget* body = vyr::xaml::handle_widget(content);
    ASSERT_NE(body, nullptr);
    vyr_xaml_close_popover(content);
    EXPECT_EQ(body->parentWidget(), nullptr);
    vyr_xaml_destroy(content);
}

TEST(Popover, ShowingTheSameContentAgainReplacesTheFirstQuietly) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    dismissed.clear();
    void* anchor = placed_container(scene, 10, 10, 40, 20);
    void* content = vyr_xaml_container_new();
    ASSERT_EQ(vyr_xaml_popover(anchor, content, 60, 40, 1, on_dismiss), 1);
    // Shown again without a close in between. Just the newer token counts: closing the popup
    // reports 2, and 1 is never reported.
    ASSERT_EQ(vyr_xaml_popover(anchor, content, 60, 40, 2, on_dismiss), 1);
    QWidget* body = vyr::xaml::handle_widget(content);
    ASSERT_TRUE(spin_until([&] { return body->isVisible(); }, 2000));
    body->parentWidget()->close();
    spin_until([&] { return !dismissed.empty(); }, 1000);
    EXPECT_EQ(dismissed, std::vector<uint64_t>{2});
    EXPECT_EQ(vyr_xaml_popover(anchor, nullptr, 10, 10, 3, on_dismiss), 0);
}

TEST(Toast, ShowsAtTheBottomForThreeSecondsAndANewOneReplacesIt) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    void* view = placed_container(scene, 0, 0, 50, 50);
    vyr_xaml_toast(view, "Saved");
    vyr_xaml_toast(view, "Saved again");
    spin_for(30);
    std::vector<QLabel*> shown = toasts(scene);
    ASSERT_EQ(shown.size(), 1u);
    QLabel* toast = shown.front();
    EXPECT_EQ(toast->text(), "Saved again");
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QWidget* root = scene.window->root;
    // QRect::bottom() is one less than top + height, so the 1 is added back to measure a margin of
    // exactly 16.
    EXPECT_EQ(toast->geometry().bottom() + 1, root->height() - 16);
    // Halving odd widths rounds, so the centre may be off by one pixel.
    EXPECT_LE(std::abs(toast->geometry().center().x() - root->width() / 2), 1);

    scene.window->resize(500, 300);
    // The new size reaches the root through the event loop, and the toast has to be moved after
    // that, hence two waits.
    spin_until([&] { return root->height() == 300; }, 1000);
    spin_for(20);
    ASSERT_EQ(toasts(scene).size(), 1u);
    EXPECT_EQ(toast->geometry().bottom() + 1, root->height() - 16);

    // With the short waits above, about 2.6 seconds have passed after this one, so the toast must
    // still be there. The next wait runs past the three seconds.
    spin_for(2500);
    EXPECT_EQ(toasts(scene).size(), 1u);
    EXPECT_TRUE(spin_until([&] { return toasts(scene).empty(); }, 1500));
}

TEST(Toast, LongTextWrapsWithinTheWindowLess24AndNoWindowShowsNothing) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    void* view = placed_container(scene, 0, 0, 50, 50);
    vyr_xaml_toast(view, std::string(400, 'w').insert(200, " ").c_str());
    spin_for(20);
    ASSERT_EQ(toasts(scene).size(), 1u);
    EXPECT_LE(toasts(scene).front()->width(), scene.window->root->width() - 24);

    void* loose = vyr_xaml_container_new();  // in no window
    vyr_xaml_toast(loose, "nowhere");
    vyr_xaml_toast(nullptr, "nowhere");
    // The text is 400 letters plus the inserted space, 401 in all. Had either call without a
    // window shown a toast, it would have replaced this text.
    EXPECT_EQ(toasts(scene).front()->text().size(), 401);
    vyr_xaml_destroy(loose);
}
