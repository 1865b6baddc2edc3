// The menu bar as the backend writes it, built by the native layer on Qt: the
// titles and labels a person sees in a locale, and what the standard items do.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <functional>
#include <string>
#include <vector>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr_xaml.h"

namespace {

using vyr::core::MenuAction;
using vyr::core::MenuItem;
using vyr::core::MenuRole;
using vyr::core::MenuSubmenu;

// Pumps the event loop until the condition holds or the limit runs out. The condition is tested
// once more on return, so one that turns true in the last pass still counts as met.
bool spin_until(const std::function<bool()>& done, int limit_ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // In Qt, processEvents alone leaves deleteLater requests pending, so they are sent by
        // hand. Without this, widgets that wait for deletion would outlive the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

MenuItem action(std::string label, std::uint64_t id, std::uint8_t role = vyr::core::kMenuRoleNone) {
    MenuAction a;
    a.label = std::move(label);
    a.action = id;
    a.role = role;
    return MenuItem{std::move(a)};
}
MenuItem submenu(std::string title, vyr::core::MenuKind kind, std::vector<MenuItem> items) {
    return MenuItem{MenuSubmenu{std::move(title), std::move(items), static_cast<std::uint8_t>(kind)}};
}

// The menu callback is a plain function with no context argument, so the ids it receives must be
// kept at namespace scope. SetUp empties the list, or ids from one test would show up in the next.
std::vector<std::uint64_t> chosen;
void on_menu(std::uint64_t id) { chosen.push_back(id); }

// Looks only at visible top-level widgets, so a box that was closed but not yet destroyed counts
// as gone.
QMessageBox* about_box() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "vyr_about" && top->isVisible()) return qobject_cast<QMessageBox*>(top);
    return nullptr;
}

class MenuJoin : public ::testing::Test {
protected:
    void SetUp() override {
        vyr::core::menu_reset_for_tests();
        chosen.clear();
        window = vyr_xaml_window_new("Notes", 640, 480, 0, 0, nullptr);
        // A fatal failure here skips the test body, yet TearDown still runs; that is why TearDown
        // must not rely on the window.
        ASSERT_NE(window, nullptr);
        backend.main_window = window;
        vyr_xaml_set_menu_callback(on_menu);
        vyr_xaml_set_about_info("Notes", "2.0");
    }
    void TearDown() override {
        vyr_xaml_set_menu_callback(nullptr);
        vyr_xaml_set_about_info(nullptr, nullptr);
        // The locale outlives the fixture, and both tests change it. Without the reset a later
        // test would start in French or German.
        vyr::l10n_ui::l10n_current_locale().set("en");
        vyr::core::menu_reset_for_tests();
    }

    // The handle is cast back from void*, and window() then climbs to the top-level widget, which
    // is the one that has the menu bar and the full-screen state.
    QWidget* host() const { return static_cast<QWidget*>(window)->window(); }
    // The bar shown now: a replaced one waits hidden for its deletion.
    QMenuBar* bar() const {
        // isHidden asks whether the bar itself was hidden, not whether it is on screen, so a bar
        // in a window that is not shown is still found.
        for (QMenuBar* b : host()->findChildren<QMenuBar*>("vyr_menubar"))
            if (!b->isHidden()) return b;
        return nullptr;
    }

    // The bar's titles as shown, without the access-key marks.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        // Each ampersand is dropped, so "&File" reads as "File". With no bar the list stays empty,
        // which makes a comparison of titles fail instead of crashing.
        if (QMenuBar* b = bar())
            for (QAction* top : b->actions()) out.push_back(top->text().remove('&').toStdString());
        return out;
    }
    // Uses bar() without a null check, so callers first assert titles(), which cannot match when
    // there is no bar. An index past the last title gives null.
    QMenu* menu(std::size_t index) const {
        QList<QAction*> tops = bar()->actions();
        return index < static_cast<std::size_t>(tops.size()) ? tops[static_cast<int>(index)]->menu() : nullptr;
    }
    // A separator becomes "-", and "Copy\tCtrl+C" would become "Copy". Unlike titles(), this keeps
    // ampersands, so an expected item must match the text with any mark in it.
    static std::vector<std::string> labels(QMenu* menu) {
        std::vector<std::string> out;
        // Without the shortcut text some items carry after a tab.
        for (QAction* item : menu->actions())
            out.push_back(item->isSeparator() ? "-" : item->text().section('\t', 0, 0).toStdString());
        return out;
    }

    vyr::winui::WinuiBackend backend;
    void* window = nullptr;
};

TEST_F(MenuJoin, EveryLocaleShowsOneMenuOfEachKindWithItsItemsInThatLocale) {
    using K = vyr::core::MenuKind;
    struct Case {
        const char* locale;
        std::vector<MenuItem> menus;
        std::vector<std::string> titles;
        std::size_t shown;  // the index of the menu whose items are checked
        std::vector<std::string> items;
    };
    // Both editor lists bring their own File, Edit and View menus, so only the Help menu is left
    // for the backend to add.
    const std::vector<MenuItem> french_editor{submenu("Fichier", K::File, {action("Ouvrir…", 1)}),
                                              submenu("Édition", K::Edit, {action("Rechercher", 2)}),
                                              submenu("Présentation", K::View, {action("Panneau latéral", 3)})};
    // Without texts of its own in German the application shows its English titles.
    const std::vector<MenuItem> english_editor{submenu("File", K::File, {action("Open…", 1)}),
                                               submenu("Edit", K::Edit, {action("Find", 2)}),
                                               submenu("View", K::View, {action("Sidebar", 3)})};
    // The first three cases expect the application's titles untouched and a Help menu in the
    // locale. The last two give only a File menu, so Edit, View and Help are filled in: in French
    // the added View title is "Affichage", while an application's own "Présentation" is kept. In
    // German "File" stays English beside "Bearbeiten".
    const Case cases[] = {
        {"fr", french_editor, {"Fichier", "Édition", "Présentation", "Aide"}, 3, {"À propos"}},
        {"de", english_editor, {"File", "Edit", "View", "Hilfe"}, 3, {"Über"}},
        {"en", english_editor, {"File", "Edit", "View", "Help"}, 3, {"About"}},
        {"fr",
         {submenu("Fichier", K::File, {action("Ouvrir…", 1)})},
         {"Fichier", "Édition", "Affichage", "Aide"},
         1,
         {"Annuler", "Rétablir", "-", "Couper", "Copier", "Coller", "Supprimer", "Tout sélectionner"}},
        {"de",
         {submenu("File", K::File, {action("Open…", 1)})},
         {"File", "Bearbeiten", "Ansicht", "Hilfe"},
         2,
         {"Vollbildmodus aktivieren"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.titles[1]);
        vyr::l10n_ui::l10n_current_locale().set(c.locale);
        backend.set_menu_bar_items(c.menus);
        // Each round replaces the bar of the same window. A mismatch ends the whole test, since
        // the lookup below relies on these titles.
        ASSERT_EQ(titles(), c.titles);
        QMenu* shown = menu(c.shown);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(labels(shown), c.items);
    }
}

TEST_F(MenuJoin, TheStandardAboutAndFullScreenActUnlessTheApplicationHandlesThem) {
    using K = vyr::core::MenuKind;
    vyr::l10n_ui::l10n_current_locale().set("fr");
    backend.set_menu_bar_items({submenu("Fichier", K::File, {})});
    ASSERT_EQ(titles(), (std::vector<std::string>{"Fichier", "Édition", "Affichage", "Aide"}));
    // With the titles asserted, index 3 is the Help menu, and About is its first item.
    menu(3)->actions().front()->trigger();
    ASSERT_TRUE(spin_until([] { return about_box() != nullptr; }));
    EXPECT_EQ(about_box()->windowTitle(), "À propos");
    EXPECT_EQ(about_box()->text(), "Notes 2.0");
    about_box()->accept();
    // Waits for the box to go, or the check at the end that no box is open could find this one.
    ASSERT_TRUE(spin_until([] { return about_box() == nullptr; }));
    // Index 2 is the View menu. Its first item works as a toggle: one trigger enters full screen
    // and the next leaves it.
    menu(2)->actions().front()->trigger();
    ASSERT_TRUE(spin_until([&] { return host()->isFullScreen(); }));
    menu(2)->actions().front()->trigger();
    ASSERT_TRUE(spin_until([&] { return !host()->isFullScreen(); }));
    // The standard actions ran in the native layer, so no id may have reached the callback.
    EXPECT_TRUE(chosen.empty());

    // The application's About handler, and its own full-screen item, win.
    std::uint64_t about = vyr::core::command_handler_new([] {});
    vyr::core::app_handler_register(vyr::core::AppHandler::About, about);
    backend.set_menu_bar_items(
        {submenu("Fichier", K::File, {}),
         submenu("Présentation", K::View, {action("", 41, static_cast<std::uint8_t>(MenuRole::Fullscreen))})});
    ASSERT_EQ(titles(), (std::vector<std::string>{"Fichier", "Édition", "Présentation", "Aide"}));
    menu(3)->actions().front()->trigger();
    menu(2)->actions().front()->trigger();
    // Gives a wrongly queued standard action a chance to run before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, (std::vector<std::uint64_t>{about, 41}));
    EXPECT_EQ(about_box(), nullptr);
    EXPECT_FALSE(host()->isFullScreen());
}

}  // namespace
