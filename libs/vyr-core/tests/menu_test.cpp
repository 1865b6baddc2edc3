/*
 * Exercises the menu model of vyr::core: role tables, the map from action ids to handlers, the
 * arranged and the composed bar, the shortcut menu and the tab-separated record text. Small
 * builders make MenuItem trees, the tests hand them to menu_bar_arrange, menu_bar_compose or
 * serialize_menu, and accessors read the result back. Handlers, runners and the installed bar live
 * outside the test body, so tests that touch them use a fixture that resets this state. Those
 * tests depend on order: a handler is created first so that its id can go into an item, then the
 * bar is composed, then a snapshot is read or an id invoked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/l10n_ui/l10n.hpp"

namespace {

using namespace vyr::core;

// An id of 0 means that no handler is attached; the record test below writes a role item with id 0
// differently from one with its own id.
MenuItem action(std::string label, std::uint64_t id = 0, std::uint8_t role = kMenuRoleNone) {
    MenuAction a;
    a.label = std::move(label);
    a.action = id;
    a.role = role;
    return MenuItem{std::move(a)};
}
// The label stays empty because a role item can take its title from the role; the record test
// shows an unlabelled paste item written as "Paste".
MenuItem role(MenuRole r, std::uint64_t id = 0) { return action("", id, static_cast<std::uint8_t>(r)); }
// The kind marks a submenu as one of the standard menus whatever its title says. In the tests
// below 0 takes the place of File, 1 of Edit, 2 of View, and 5 is recognised as Help.
MenuItem submenu(std::string title, std::vector<MenuItem> items, std::uint8_t kind = kMenuKindNone) {
    return MenuItem{MenuSubmenu{std::move(title), std::move(items), kind}};
}
MenuItem separator() { return MenuItem{MenuSeparator{}}; }

// Returns a reference into the item, so the bar must outlive its use. An item of another
// alternative makes std::get throw, which fails the test.
const MenuSubmenu& sub(const MenuItem& item) { return std::get<MenuSubmenu>(item.value); }
const MenuAction& act(const MenuItem& item) { return std::get<MenuAction>(item.value); }

// Anything that is not a submenu becomes "<item>", so a stray action or separator in the bar shows
// up as a list mismatch instead of an exception.
std::vector<std::string> titles(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const MenuItem& i : items)
        out.push_back(std::holds_alternative<MenuSubmenu>(i.value) ? sub(i).title : std::string("<item>"));
    return out;
}

// The reset before a test lets it count on ids starting at 1. The reset afterwards matters because
// many handlers capture locals of the test body by reference and must not be called once it has
// returned.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { menu_reset_for_tests(); }
    void TearDown() override { menu_reset_for_tests(); }
};

// ---- roles -------------------------------------------------------------------

TEST(MenuRoles, KeysAndDefaultShortcuts) {
    // The position in this array is the numeric role. Later tests use the bare numbers, for
    // example 5 for redo, 9 for preferences, 12 for full screen and 14 for updates.
    const char* keys[] = {"vyr_cut",      "vyr_copy",   "vyr_paste",      "vyr_select_all", "vyr_undo",
                          "vyr_redo",     "vyr_delete", "vyr_about",      "vyr_quit",       "vyr_preferences",
                          "vyr_minimize", "vyr_close",  "vyr_fullscreen", "vyr_new_window", "vyr_check_for_updates"};
    for (std::uint8_t r = 0; r < 15; ++r) EXPECT_EQ(menu_role_key(r), keys[r]);
    // A number outside the table yields an empty key rather than a read past its end.
    EXPECT_EQ(menu_role_key(255), "");
    struct Case {
        MenuRole role;
        std::optional<MenuShortcut> shortcut;
    } cases[] = {
        // clang-format off
        {MenuRole::Cut, MenuShortcut{"x", 1}},      {MenuRole::Copy, MenuShortcut{"c", 1}},
        {MenuRole::Paste, MenuShortcut{"v", 1}},    {MenuRole::SelectAll, MenuShortcut{"a", 1}},
        {MenuRole::Undo, MenuShortcut{"z", 1}},     {MenuRole::Redo, MenuShortcut{"z", 257}},
        {MenuRole::Preferences, MenuShortcut{",", 1}}, {MenuRole::NewWindow, MenuShortcut{"n", 1}},
        {MenuRole::Delete, std::nullopt},           {MenuRole::Quit, std::nullopt},
        // clang-format on
        {MenuRole::CheckForUpdates, std::nullopt},
    };
    // An empty optional is an expected result too: delete, quit and check for updates have no
    // default shortcut here. Undo and redo share the key z and differ only in the modifier value.
    for (const Case& c : cases)
        EXPECT_EQ(menu_role_shortcut(static_cast<std::uint8_t>(c.role)), c.shortcut) << int(c.role);
}

// ---- action map --------------------------------------------------------------

TEST_F(MenuTest, HandlersGetIncreasingIdsAndRenameMovesThem) {
    // The handlers add 1 and 10, so the total tells which of them ran.
    int ran = 0;
    std::uint64_t a = command_handler_new([&] { ran += 1; });
    std::uint64_t b = command_handler_new([&] { ran += 10; });
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    // Moves the closure of b under the id a and overwrites the one stored there. Invoking a then
    // adds 10; a total of 1 would mean the old closure had survived.
    menu_action_rename(b, a);
    EXPECT_EQ(menu_action_lookup(b), nullptr);
    menu_invoke_action(a);
    EXPECT_EQ(ran, 10) << "the handler of b replaced a's";
    menu_action_remove(a);
    EXPECT_EQ(menu_action_lookup(a), nullptr);
}

TEST_F(MenuTest, AnIdWithoutHandlerIsLoggedAndDropped) {
    vyr::process::LogCapture log;
    // No handler was created since the reset, so 42 is unknown. The call must return normally and
    // leave exactly one record.
    menu_invoke_action(42);
    auto messages = log.messages("vyr_core::menu");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "menu action 42 has no handler — the build that registered it was disposed and whatever is still "
              "wired to it (an app menu, a context menu, a nav-bar action) was not updated. The native side needs "
              "the NEW id.");
}

TEST_F(MenuTest, SharedCommandsAreCreatedOnceAndCallTheInstalledRunners) {
    // Asking again gives the same id instead of a new handler, and the out-of-range 7 falls back
    // to the command for 0.
    EXPECT_EQ(shared_edit_command(7), shared_edit_command(0));
    EXPECT_EQ(shared_undo_command(2), shared_undo_command(0));
    EXPECT_NE(shared_undo_command(1), shared_undo_command(0));
    std::vector<int> edits, undos;
    // The undo commands already exist at this point, so a command has to find its runner when it
    // is invoked, not when it is created.
    menu_edit_runners_install([&](std::uint8_t b) { edits.push_back(b); }, [&](std::uint8_t b) { undos.push_back(b); });
    menu_invoke_action(shared_edit_command(2));
    menu_invoke_action(shared_undo_command(3));
    EXPECT_EQ(edits, (std::vector<int>{2}));
    // The runner receives the reduced value, not the raw argument: 3 arrives as 1, just as 2 and 0
    // shared one id above.
    EXPECT_EQ(undos, (std::vector<int>{1}));
}

TEST_F(MenuTest, WithoutRunnersTheSharedCommandsDoNothing) {
    vyr::process::LogCapture log;
    menu_invoke_action(shared_edit_command(1));
    menu_invoke_action(shared_edit_command(1));
    // Two invocations leave one message, so the notice is not repeated for each call.
    EXPECT_EQ(log.count_containing("not built yet"), 1u);
}

// ---- titles and standard menus -------------------------------------------------

TEST(MenuTitles, AmpersandsBlanksAndCaseDoNotMatter) {
    // Outer blanks and the ampersand are dropped and case is folded, so "  &EdIt " compares as
    // "edit". The accented titles below need folding beyond ASCII.
    EXPECT_TRUE(menu_title_equal("  &EdIt ", "Edit"));
    EXPECT_TRUE(menu_title_equal("&Édition", "édition"));
    EXPECT_TRUE(menu_title_equal("ÉDITION", "&édition"));
    EXPECT_FALSE(menu_title_equal("Edits", "Edit"));
    // A malformed byte stays itself: it never joins the next character into another letter.
    // clang-format off
    EXPECT_FALSE(menu_title_equal("\xC3" "A", "\xC3\xA1"));
    // Joining the stray C3 with the A (41 hex) would give C1, a capital A with acute, which folds
    // to the letter written C3 A1. The byte therefore has to stay apart while the A still folds.
    // Each literal is split so that the hex escape does not swallow the letter after it.
    EXPECT_TRUE(menu_title_equal("\xC3" "A", "\xC3" "a"));
    // clang-format on
}

TEST_F(MenuTest, AnApplicationMenuTitledLikeEditReplacesTheDefaultEdit) {
    // The title alone makes the match, as no kind is given. The supplied menu takes the slot of
    // Edit and keeps its own spelling, blanks included.
    auto bar = menu_bar_arrange(3, {submenu(" &edit ", {action("Mine", 5)}), submenu("Tools", {})});
    ASSERT_EQ(bar.size(), 4u);
    EXPECT_EQ(titles(bar), (std::vector<std::string>{" &edit ", "View", "Tools", "Help"}));
    // One item shows that the default Edit items are replaced, not merged.
    ASSERT_EQ(sub(bar[0]).items.size(), 1u);
    EXPECT_EQ(act(sub(bar[0]).items[0]).label, "Mine");
}

TEST_F(MenuTest, PlacementThreeReadsFileEditViewAppMenusHelp) {
    // File is supplied second but comes first because of its place in the bar. The unmarked Tools
    // and Extras keep their given order between View and Help.
    auto bar =
        menu_bar_arrange(3, {submenu("Tools", {}), submenu("File", {action("Open", 3)}, 0), submenu("Extras", {})});
    EXPECT_EQ(titles(bar), (std::vector<std::string>{"File", "Edit", "View", "Tools", "Extras", "Help"}));
    const auto& edit = sub(bar[1]).items;
    std::vector<std::uint8_t> roles;
    // 200 stands in for a separator; it lies outside the role numbers, so it cannot be confused
    // with an item.
    for (const MenuItem& i : edit) roles.push_back(std::holds_alternative<MenuSeparator>(i.value) ? 200 : act(i).role);
    // Reads undo, redo, separator, cut, copy, paste, delete, select all.
    EXPECT_EQ(roles, (std::vector<std::uint8_t>{4, 5, 200, 0, 1, 2, 6, 3}));
    EXPECT_EQ(act(sub(bar[2]).items[0]).role, 12);
    ASSERT_EQ(sub(bar[5]).items.size(), 1u) << "about only, no updates handler";
    EXPECT_EQ(act(sub(bar[5]).items[0]).role, 7);
    // Only the role is set, because no about handler was registered in this test.
    EXPECT_EQ(act(sub(bar[5]).items[0]).action, 0u);
}

// The bar's own menus and their items speak the current locale; an application
// menu marked with a standard kind takes that menu's place whatever its title.
TEST_F(MenuTest, StandardMenusAndTheirItemsSpeakTheCurrentLocale) {
    struct Case {
        const char* locale;
        std::vector<std::string> defaults;  // File supplied, then the default Edit, View and Help
        std::vector<std::string> items;     // cut, delete, full screen, about
        std::vector<std::string> marked;    // the application's File, Edit and View, then Help
    } cases[] = {
        {"en",
         {"Mine", "Edit", "View", "Help"},
         {"Cut", "Delete", "Enter Full Screen", "About"},
         {"File", "Edit", "View", "Help"}},
        {"fr",
         {"Mine", "Édition", "Affichage", "Aide"},
         {"Couper", "Supprimer", "Passer en plein écran", "À propos"},
         {"Fichier", "Édition", "Présentation", "Aide"}},
        {"de",
         {"Mine", "Bearbeiten", "Ansicht", "Hilfe"},
         {"Ausschneiden", "Löschen", "Vollbildmodus aktivieren", "Über"},
         {"File", "Edit", "View", "Hilfe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        vyr::l10n_ui::l10n_current_locale().set(c.locale);
        // Marked as kind 0, this menu fills the place of File although its title matches no File
        // title.
        auto bar = menu_bar_arrange(3, {submenu("Mine", {}, 0)});
        // Stops the test on a mismatch, since the lines below index into the bar.
        ASSERT_EQ(titles(bar), c.defaults);
        const auto& edit = sub(bar[1]).items;
        ASSERT_EQ(edit.size(), 8u);
        // By the order of the default Edit menu, index 3 is cut and index 6 is delete; the
        // separator at index 2 counts.
        std::vector<std::string> labels{act(edit[3]).label, act(edit[6]).label, act(sub(bar[2]).items[0]).label,
                                        act(sub(bar[3]).items[0]).label};
        EXPECT_EQ(labels, c.items);

        // As the application's own menus titled in its catalog (or not at all in this locale).
        const std::vector<std::string>& own = c.marked;
        // The kind decides, not the title: the French View is titled "Présentation" while the
        // default is "Affichage", and the German locale gets English titles. Only Help is left to
        // the default, so it alone follows the locale.
        auto marked =
            menu_bar_arrange(3, {submenu(own[0], {action("Open", 1)}, 0), submenu(own[1], {action("Find", 2)}, 1),
                                 submenu(own[2], {action("Sidebar", 3)}, 2)});
        EXPECT_EQ(titles(marked), c.marked);
        // The application's own item is there in place of the default full screen item.
        EXPECT_EQ(act(sub(marked[2]).items[0]).label, "Sidebar");
    }
    // Later tests compare English labels such as "Preferences", so the locale has to be back at
    // en.
    vyr::l10n_ui::l10n_current_locale().set("en");
}

TEST_F(MenuTest, PlacementsChooseTheTrailingMenus) {
    struct Case {
        std::uint8_t placement;
        std::vector<std::string> titles;
    } cases[] = {
        {0, {"Edit", "View", "App", "Window", "Help"}},
        {1, {"Edit", "View", "App", "Help"}},
        {2, {"Edit", "View", "App", "Mine", "Help"}},
    };
    for (const Case& c : cases) {
        // The same three menus go into each placement. The last two carry kinds and are used only
        // by some placements.
        auto bar =
            menu_bar_arrange(c.placement, {submenu("App", {}), submenu("Mine", {}, 3), submenu("Window", {}, 4)});
        auto got = titles(bar);
        // Placement 0 uses Window itself, so there it stays in the list and is compared with the
        // rest.
        if (c.placement != 0) {
            // Unused supplied menus come last.
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back(), "Window") << int(c.placement);
            got.pop_back();
        }
        // For placements 0 and 1 the test requires Mine to be present but leaves its position
        // open, so it is taken out before the comparison. Placement 2 keeps it, which pins it
        // between App and Help.
        if (c.placement == 1 || c.placement == 0) {
            auto it = std::find(got.begin(), got.end(), "Mine");
            ASSERT_NE(it, got.end());
            got.erase(it);
        }
        EXPECT_EQ(got, c.titles) << int(c.placement);
    }
    auto help0 = menu_bar_arrange(0, {});
    EXPECT_TRUE(sub(help0.back()).items.empty()) << "placement 0 has an empty Help menu";
}

// ---- compose -------------------------------------------------------------------

TEST_F(MenuTest, APreferencesHandlerWithoutItemAddsOneAtTheEndOfTheFirstMenu) {
    std::uint64_t prefs = command_handler_new([] {});
    // Registration has to come before the compose call, which is where handlers are attached to
    // items.
    app_handler_register(AppHandler::Preferences, prefs);
    menu_bar_compose({submenu("File", {action("Open", 0)}), submenu("Help", {})});
    auto bar = menu_bar_snapshot();
    const auto& items = sub(bar[0]).items;
    // Open is followed by a new separator and the new item, so the single item grows to three.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<MenuSeparator>(items[1].value));
    const MenuAction& p = act(items[2]);
    EXPECT_EQ(p.role, 9);
    EXPECT_EQ(p.action, prefs);
    EXPECT_EQ(p.label, "Preferences") << "the translated role key";
    EXPECT_EQ(p.shortcut, (MenuShortcut{",", 1}));
}

TEST_F(MenuTest, AnExistingPreferencesItemGetsTheHandler) {
    std::uint64_t prefs = command_handler_new([] {});
    app_handler_register(AppHandler::Preferences, prefs);
    menu_bar_compose({submenu("App", {role(MenuRole::Preferences)})});
    auto bar = menu_bar_snapshot();
    // The item already present is filled in; neither a second one nor a separator is added.
    ASSERT_EQ(sub(bar[0]).items.size(), 1u);
    EXPECT_EQ(act(sub(bar[0]).items[0]).action, prefs);
}

TEST_F(MenuTest, AboutAndUpdatesHandlersFillRoleItemsOrJoinTheHelpMenu) {
    std::uint64_t about = command_handler_new([] {});
    std::uint64_t updates = command_handler_new([] {});
    app_handler_register(AppHandler::About, about);
    app_handler_register(AppHandler::CheckForUpdates, updates);
    // About has a role item in File and is filled in there. Updates has none, so it goes to the
    // menu marked with kind 5, whose title "Aide" is not the English one.
    menu_bar_compose({submenu("File", {role(MenuRole::About)}), submenu("Aide", {}, 5)});
    auto bar = menu_bar_snapshot();
    EXPECT_EQ(act(sub(bar[0]).items[0]).action, about);
    ASSERT_EQ(sub(bar[1]).items.size(), 1u);
    EXPECT_EQ(act(sub(bar[1]).items[0]).role, 14);
    EXPECT_EQ(act(sub(bar[1]).items[0]).action, updates);

    // Without a Help menu the new items are dropped.
    menu_bar_compose({submenu("File", {})});
    // Both handlers are still registered, yet File must not receive their items.
    EXPECT_TRUE(sub(menu_bar_snapshot()[0]).items.empty());
}

TEST_F(MenuTest, RebuildingTheSameMenusKeepsTheInstalledIds) {
    int ran = 0;
    std::uint64_t first = command_handler_new([&] { ran = 1; });
    menu_bar_compose({submenu("File", {action("Open", first)})});
    std::uint64_t second = command_handler_new([&] { ran = 2; });
    // The two bars differ only in the id, so the installed bar stays and the closure of the second
    // handler moves under the first id. Whatever is already wired to the first id keeps working
    // and runs the new code.
    menu_bar_compose({submenu("File", {action("Open", second)})});
    auto bar = menu_bar_snapshot();
    EXPECT_EQ(act(sub(bar[0]).items[0]).action, first);
    // The second id is given up by that move, so a caller must not keep using it after composing.
    EXPECT_EQ(menu_action_lookup(second), nullptr);
    menu_invoke_action(first);
    EXPECT_EQ(ran, 2) << "the new closure runs under the installed id";
    vyr::process::LogCapture log;
    menu_invoke_action(second);
    EXPECT_EQ(log.count_containing("menu action " + std::to_string(second) + " has no handler"), 1u);
}

TEST_F(MenuTest, AChangedBarDropsTheHandlersOfTheOldBuildButNotStandardOnes) {
    std::uint64_t old_id = command_handler_new([] {});
    std::uint64_t cut = shared_edit_command(0);
    menu_bar_compose({submenu("File", {action("Open", old_id), action("Cut", cut)})});
    std::uint64_t new_id = command_handler_new([] {});
    // The changed label makes this a different structure, so the ids of the old bar are dropped
    // instead of reused. The cut command is gone from the bar too, but it is shared and has to
    // survive.
    menu_bar_compose({submenu("File", {action("Open again", new_id)})});
    EXPECT_EQ(menu_action_lookup(old_id), nullptr);
    EXPECT_NE(menu_action_lookup(new_id), nullptr);
    EXPECT_NE(menu_action_lookup(cut), nullptr);
}

// Equal structure means that ids may differ while label, kind and alternative must agree. A
// separator is thus not the same as an action with an empty label.
TEST_F(MenuTest, StructureComparisonIgnoresOnlyIds) {
    EXPECT_TRUE(menu_items_same_structure({action("A", 1)}, {action("A", 2)}));
    EXPECT_FALSE(menu_items_equal({action("A", 1)}, {action("A", 2)}));
    EXPECT_FALSE(menu_items_same_structure({action("A", 1)}, {action("B", 1)}));
    EXPECT_FALSE(menu_items_same_structure({submenu("F", {}, 0)}, {submenu("F", {}, 1)}));
    EXPECT_FALSE(menu_items_same_structure({separator()}, {action("")}));
}

// ---- shortcut menu -------------------------------------------------------------

TEST_F(MenuTest, RegisteredShortcutsBecomeShortcutMenuItems) {
    std::vector<std::vector<MenuItem>> sent;
    menu_shortcut_menu_sink_install([&](std::vector<MenuItem> items) { sent.push_back(std::move(items)); });
    menu_bar_install();
    EXPECT_TRUE(sent.empty()) << "an empty shortcut menu that was never non-empty is not sent";

    int ran = 0;
    // The source is asked for its entries during menu_bar_install, so installing it sends nothing
    // by itself.
    menu_shortcut_source_install([&] {
        return std::vector<ShortcutEntry>{{"zoom", MenuShortcut{"=", 1}, [&] { ++ran; }}};
    });
    menu_extra_shortcut_items_set({action("Extra", 0)});
    menu_bar_install();
    ASSERT_EQ(sent.size(), 1u);
    // One shortcut item, a separator and the extra item. The label carries the entry's name behind
    // a tab and "shortcut:".
    ASSERT_EQ(sent[0].size(), 3u);
    EXPECT_EQ(act(sent[0][0]).label, "\tshortcut:zoom");
    EXPECT_EQ(act(sent[0][0]).shortcut, (MenuShortcut{"=", 1}));
    EXPECT_TRUE(std::holds_alternative<MenuSeparator>(sent[0][1].value));
    // The entry supplied a closure and no id, so the install must have stored it in the action map
    // under a new one.
    menu_invoke_action(act(sent[0][0]).action);
    EXPECT_EQ(ran, 1);

    // An empty function takes the source away; with the extra items cleared as well, the next menu
    // is empty.
    menu_shortcut_source_install({});
    menu_extra_shortcut_items_set({});
    menu_bar_install();
    ASSERT_EQ(sent.size(), 2u) << "emptied once after being non-empty";
    EXPECT_TRUE(sent[1].empty());
    menu_bar_install();
    // The menu was already empty when last sent, so a further empty one is held back.
    EXPECT_EQ(sent.size(), 2u);
}

// ---- record text ---------------------------------------------------------------

TEST(MenuRecords, KeyNamesToVirtualKeyCodes) {
    struct Case {
        const char* name;
        std::uint32_t code;
    } cases[] = {
        {"", 0},      {"k", 75},      {"K", 75},     {"7", 55},        {",", 188},   {"-", 189},
        {".", 190},   {"/", 191},     {"=", 187},    {";", 0},         {"`", 0},     {"é", 0},
        {"F1", 112},  {"F10", 121},   {"F12", 123},  {"F13", 0},       {"F0", 0},    {"f5", 0},
        {"F+5", 116}, {"F-5", 0},     {"F++5", 0},   {"F", 70},        {"Fx", 0},    {"F99999999999", 0},
        {"Up", 38},   {"Down", 40},   {"Left", 37},  {"Right", 39},    {"Home", 36}, {"End", 35},
        {"Tab", 9},   {"Space", 32},  {"Enter", 13}, {"Return", 13},   {"Esc", 27},  {"Escape", 27},
        {"Del", 46},  {"Delete", 46}, {"Back", 8},   {"Backspace", 8}, {"up", 0},
    };
    // Letters give the code of the capital in either case, and F1 to F12 give 111 plus the number.
    // "F+5" counts as F5 because the number may carry one plus sign, and "F" alone is the letter.
    // The eleven-digit number must give 0 instead of wrapping round. Longer names are
    // case-sensitive, so "up" and "f5" give 0.
    for (const Case& c : cases) EXPECT_EQ(menu_key_code(c.name), c.code) << c.name;
}

TEST(MenuRecords, EveryItemKindIsWrittenByteForByte) {
    MenuAction paste;
    paste.role = 2;
    // The same role with its own id: it keeps the title and keys of paste but is written as an
    // ordinary action.
    MenuAction own = paste;
    own.action = 7;
    MenuAction plain;
    // Tabs separate fields and newlines end records, so both turn into spaces in a label. A
    // carriage return has no such meaning and stays.
    plain.label = "Tab\there\nCR\rstays";
    plain.action = 12;
    plain.enabled = false;
    plain.checked = true;
    plain.shortcut = MenuShortcut{"s", kMenuModPrimary | kMenuModShift};
    plain.icon = MenuIcon{std::uint32_t{3}};
    MenuAction control_only;
    control_only.label = "C";
    control_only.action = 1;
    control_only.shortcut = MenuShortcut{"F5", kMenuModControl};
    control_only.checked = false;
    MenuAction all;
    all.label = "All";
    all.action = 2;
    // In the record primary and control share the value 1, shift is 2 and alt is 4, so all four
    // together give 7, not a larger sum.
    all.shortcut = MenuShortcut{"k", kMenuModPrimary | kMenuModShift | kMenuModAlt | kMenuModControl};
    MenuAction updates;
    updates.role = 14;

    std::vector<MenuItem> items{
        submenu("Fi\tle", {MenuItem{paste}, MenuItem{own}, separator(), submenu("Empty", {})}),
        MenuItem{plain},
        MenuItem{control_only},
        MenuItem{all},
        MenuItem{updates},
    };
    std::string out;
    // Turns an icon symbol into its text. Only symbol 3 is known here; an item without an icon
    // leaves that field empty.
    serialize_menu(items, out, [](std::uint32_t symbol) -> std::optional<std::string> {
        if (symbol == 3) return "E710";
        return std::nullopt;
    });
    // Fields are record type, action, role, key code, modifiers, enabled and label; actions add
    // the icon and the checked state, where -1 means not checkable. S opens a submenu and E closes
    // the innermost one, so an empty submenu is an S directly followed by an E. R passes on the
    // role number, while A has -1 in that field.
    EXPECT_EQ(out,
              "S\t0\t-1\t0\t0\t1\tFi le\n"
              "R\t0\t2\t86\t1\t1\tPaste\t\t-1\n"
              "A\t7\t-1\t86\t1\t1\tPaste\t\t-1\n"
              "-\t0\t-1\t0\t0\t1\t\n"
              "S\t0\t-1\t0\t0\t1\tEmpty\n"
              "E\t0\t-1\t0\t0\t1\t\n"
              "E\t0\t-1\t0\t0\t1\t\n"
              "A\t12\t-1\t83\t3\t0\tTab here CR\rstays\tE710\t1\n"
              "A\t1\t-1\t116\t1\t1\tC\t\t0\n"
              "A\t2\t-1\t75\t7\t1\tAll\t\t-1\n"
              "R\t0\t14\t0\t0\t1\tCheck for Updates\u2026\t\t-1\n");
}

TEST(MenuRecords, RoleDefaultsOfTheNativeLayer) {
    EXPECT_EQ(menu_role_default_title(5), "Redo");
    // 89 is the code of Y, so the native default for redo differs from the z that
    // menu_role_shortcut returns.
    EXPECT_EQ(menu_role_default_keys(5), (std::pair<std::uint32_t, std::uint32_t>{89, 1}));
    EXPECT_EQ(menu_role_default_keys(11), (std::pair<std::uint32_t, std::uint32_t>{87, 1}));
    // Preferences has no native default and gives zeros, although menu_role_shortcut has a comma
    // for it.
    EXPECT_EQ(menu_role_default_keys(9), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    EXPECT_EQ(menu_role_default_title(8), "Exit");
}

}  // namespace
