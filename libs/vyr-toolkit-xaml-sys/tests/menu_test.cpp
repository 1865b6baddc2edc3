// Menu record reader, menu bar, access keys, shortcuts and the accelerator table.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "menu_records.hpp"
#include "shell_support.hpp"

using namespace shell_test;
using vyr::xaml::HostWindow;
using vyr::xaml::MenuRecord;

namespace {

// Tests menus from the text records that describe them to what a click or a key press does. The
// early tests call the record reader and its helpers directly; the later ones start a real window,
// hand it tab-separated lines, look at the menu bar built from them and then trigger items or send
// keys. In those lines S opens a menu, A is an item with an id, R an item with a role, "-" a
// separator and E closes the menu. Results come back through plain C callbacks into the globals
// here, so they must be cleared before a window starts.
std::vector<uint64_t> clicked;
void on_menu(uint64_t id) { clicked.push_back(id); }

int close_requests = 0;
void on_request_close() { ++close_requests; }

std::vector<uint64_t> second_closed;
void on_second_close(uint64_t token) { second_closed.push_back(token); }

// Pairs of window token and state, where the checks below read 0 as normal, 1 as minimized and 3
// as full screen. forget_records leaves this list alone, so a test that reads it clears it first.
std::vector<std::pair<uint64_t, uint32_t>> states;
void on_state(uint64_t token, uint32_t state) { states.emplace_back(token, state); }

// What an earlier test recorded is forgotten before a window is started.
void forget_records() {
    clicked.clear();
    close_requests = 0;
    second_closed.clear();
}

// Starts the main window with the given records and returns null if that fails. The menu callback
// is set before any item exists, so no click can be missed.
HostWindow* window_with_menu(const std::string& menu) {
    forget_records();
    HostWindow* window = start_main();
    if (window == nullptr) return nullptr;
    vyr_xaml_set_menu_callback(on_menu);
    vyr_xaml_set_app_menu(window, menu.c_str());
    window->activateWindow();
    // Qt fires window shortcuts only in the active window, so activation gets up to two seconds
    // before a test sends keys.
    spin_until([&] { return window->isActiveWindow(); }, 2000);
    return window;
}

// Null when the window has no bar, when the index is past the end or when the action carries no
// menu. Empty menus count in the index too.
QMenu* top_menu(HostWindow* window, int index) {
    if (!window->menu_bar) return nullptr;
    QList<QAction*> actions = window->menu_bar->actions();
    if (index >= actions.size()) return nullptr;
    return actions[index]->menu();
}

// Separators are actions as well and take up an index. The menu itself must not be null.
QAction* item(QMenu* menu, int index) {
    QList<QAction*> actions = menu->actions();
    return index < actions.size() ? actions[index] : nullptr;
}

}  // namespace

TEST(MenuRecords, FieldsTakeTheirDefaultsAndReadNumbersLikeTheWriterMeansThem) {
    struct Case {
        const char* line;
        // The values stand in the order kind, id, role, key, modifiers, enabled, label, glyph,
        // checked. A role of -1 means none, and a checked value of -1 means the item has no check
        // mark at all.
        MenuRecord expected;
    };
    // Numbers are read as far as they go: "12abc" gives 12 and the glyph "zz" gives 0, no icon.
    // The glyph is hexadecimal and keeps its low 16 bits, so 1E8A5 becomes E8A5. A missing enabled
    // field means enabled. A check field of "x" is present but unreadable and gives 0, an
    // unchecked item, not -1. Role items and submenus drop the id: "R" with 99 and 8 keeps only
    // role 8.
    const Case cases[] = {
        {"A\t7\t\t79\t1\t1\tOpen\t\t", {"A", 7, -1, 79, 1, true, "Open", 0, -1}},
        {"A", {"A", 0, -1, 0, 0, true, "", 0, -1}},
        {"A\t12abc\t\t\t\t0\tOff", {"A", 12, -1, 0, 0, false, "Off", 0, -1}},
        {"A\t3\t\t\t\t\tCheck\t\t0", {"A", 3, -1, 0, 0, true, "Check", 0, 0}},
        {"A\t3\t\t\t\t\tCheck\t\t2", {"A", 3, -1, 0, 0, true, "Check", 0, 2}},
        {"A\t3\t\t\t\t\tCheck\t\tx", {"A", 3, -1, 0, 0, true, "Check", 0, 0}},
        {"A\t3\t\t\t\t\tPlain\t\t-1", {"A", 3, -1, 0, 0, true, "Plain", 0, -1}},
        {"A\t1\t\t\t\t\tI\tE8A5", {"A", 1, -1, 0, 0, true, "I", 0xE8A5, -1}},
        {"A\t1\t\t\t\t\tI\t0", {"A", 1, -1, 0, 0, true, "I", 0, -1}},
        {"A\t1\t\t\t\t\tI\tzz", {"A", 1, -1, 0, 0, true, "I", 0, -1}},
        {"A\t1\t\t\t\t\tI\t1E8A5", {"A", 1, -1, 0, 0, true, "I", 0xE8A5, -1}},
        {"R\t99\t8\t\t\t\tQuit", {"R", 0, 8, 0, 0, true, "Quit", 0, -1}},
        {"R", {"R", 0, -1, 0, 0, true, "", 0, -1}},
        {"SS\t\t4", {"SS", 0, 4, 0, 0, true, "", 0, -1}},
        {"S\t5\t6\t\t\t\tFile", {"S", 0, -1, 0, 0, true, "File", 0, -1}},
    };
    for (const Case& c : cases) {
        MenuRecord r = vyr::xaml::read_menu_record(c.line);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(r.kind, c.expected.kind);
        EXPECT_EQ(r.id, c.expected.id);
        EXPECT_EQ(r.role, c.expected.role);
        EXPECT_EQ(r.key, c.expected.key);
        EXPECT_EQ(r.modifiers, c.expected.modifiers);
        EXPECT_EQ(r.enabled, c.expected.enabled);
        EXPECT_EQ(r.label, c.expected.label);
        EXPECT_EQ(r.glyph, c.expected.glyph);
        EXPECT_EQ(r.checked, c.expected.checked);
    }
}

TEST(MenuRecords, LinesAndFieldsKeepTheirTrailingEmptyPieces) {
    EXPECT_TRUE(vyr::xaml::split_lines("").empty());
    // A final newline yields an empty last line, which the menu texts in these tests often have,
    // so whoever reads the lines must accept an empty one.
    EXPECT_EQ(vyr::xaml::split_lines("a\nb\n"), (std::vector<std::string_view>{"a", "b", ""}));
    // Only the line feed splits; a carriage return stays part of the line.
    EXPECT_EQ(vyr::xaml::split_lines("a\r\nb"), (std::vector<std::string_view>{"a\r", "b"}));
    EXPECT_EQ(vyr::xaml::split_fields("A\t5\t"), (std::vector<std::string_view>{"A", "5", ""}));
}

TEST(MenuRecords, PunctuationShortcutTextsListModifiersInFixedOrder) {
    // The modifiers are bits: 1 is Ctrl, 2 is Shift, 4 is Alt. So 3 gives Ctrl+Shift, 7 gives all
    // three and 0 leaves the bare character.
    EXPECT_EQ(vyr::xaml::punctuation_shortcut_text(187, 3), "Ctrl+Shift+=");
    EXPECT_EQ(vyr::xaml::punctuation_shortcut_text(187, 0), "=");
    EXPECT_EQ(vyr::xaml::punctuation_shortcut_text(220, 7), "Ctrl+Shift+Alt+\\");
    // A code that has no punctuation character answers 0.
    EXPECT_EQ(vyr::xaml::punctuation_char(193), 0);
    EXPECT_EQ(vyr::xaml::punctuation_char(218), 0);
    EXPECT_EQ(vyr::xaml::punctuation_char(222), '\'');
}

TEST(MenuRecords, AccessKeysAreDistinctLettersInBarOrder) {
    struct Case {
        std::vector<std::u16string> titles;
        std::u16string keys;  // 0 for none
    };
    // Each title gets its first letter that is still free, in upper case. "Eject" after "Edit"
    // finds E taken and gets J. "1 2" has no letter and gets none, and "BA" gets none because A
    // and B are both gone.
    const Case cases[] = {
        {{u"File", u"Edit", u"View", u"Find"}, u"FEVI"},
        {{u"Edit", u"Eject"}, u"EJ"},
        {{u"1 2", u"édit"}, std::u16string(1, 0) + u"É"},
        {{u"AB", u"ab", u"BA"}, std::u16string(u"AB") + char16_t(0)},
    };
    for (const Case& c : cases) {
        // One string for all titles of a bar. The test never adds to it, so choose_access_key must
        // record each letter it hands out, or the next title could get the same one.
        std::u16string used;
        for (std::size_t i = 0; i < c.titles.size(); ++i) {
            std::optional<char16_t> key = vyr::xaml::choose_access_key(c.titles[i], used);
            EXPECT_EQ(key.value_or(0), c.keys[i]) << "title " << i;
        }
    }
}

TEST(MenuBar, FileOpenShowsItsShortcutAndCtrlOReachesTheMenuCallback) {
    HostWindow* window = window_with_menu("S\t\t\t\t\t\tFile\nA\t7\t\t79\t1\t1\tOpen\nE\n");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->menu_bar);
    EXPECT_EQ(window->menu_bar->objectName(), "vyr_menubar");
    EXPECT_EQ(window->menu_bar->geometry().top(), 0);
    QMenu* file = top_menu(window, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), "&File");
    QAction* open = item(file, 0);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open");
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // The content starts below the bar.
    EXPECT_EQ(window->content->y(), window->menu_bar->height());
    EXPECT_GT(window->menu_bar->height(), 0);

    // The key goes to the content, not to the bar, as it would while someone works in the window.
    QTest::keyClick(window->content, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(clicked, std::vector<uint64_t>{7});
    open->trigger();
    EXPECT_EQ(clicked, (std::vector<uint64_t>{7, 7}));
    // Ctrl+Shift+O is another shortcut.
    QTest::keyClick(window->content, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clicked.size(), 2u);
}

TEST(MenuBar, PunctuationShortcutsGoThroughTheAcceleratorTableWithExactModifiers) {
    HostWindow* window = window_with_menu(
        "S\t\t\t\t\t\tView\n"
        "A\t1\t\t187\t1\t1\tZoom In\n"
        "A\t2\t\t187\t1\t1\tShadowed\n"
        "A\t3\t\t189\t1\t0\tZoom Out\n"
        "A\t4\t\t190\t0\t1\tBare\n"
        "A\t5\t\t188\t3\t1\tWide\n"
        "E\n");
    ASSERT_NE(window, nullptr);
    QMenu* view = top_menu(window, 0);
    ASSERT_NE(view, nullptr);
    // The text after the tab is what Qt shows in the shortcut column. The action itself has no
    // shortcut, because the accelerator table answers these keys.
    EXPECT_EQ(item(view, 0)->text(), "Zoom In\tCtrl+=");
    EXPECT_TRUE(item(view, 0)->shortcut().isEmpty());
    EXPECT_EQ(item(view, 2)->text(), "Zoom Out\tCtrl+-");
    // The text is shown even though a key without modifiers is not answered.
    EXPECT_EQ(item(view, 3)->text(), "Bare\t.");
    EXPECT_EQ(item(view, 4)->text(), "Wide\tCtrl+Shift+,");

    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<uint64_t> expected;
    };
    // Shift changes the character that arrives, so it is led back to its key before modifiers are
    // compared: Key_Less with Ctrl+Shift is the comma key, code 188 with modifiers 3, which is
    // item 5. The same key with Ctrl alone has modifiers 1 and finds nothing.
    const Press presses[] = {
        {Qt::Key_Equal, Qt::ControlModifier, {1}},                     // the first of two entries
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, {}},   // Ctrl+Shift+= is not Ctrl+=
        {Qt::Key_Minus, Qt::ControlModifier, {}},                      // disabled item
        {Qt::Key_Period, Qt::NoModifier, {}},                          // no modifier: never in the table
        {Qt::Key_Less, Qt::ControlModifier | Qt::ShiftModifier, {5}},  // shifted comma
        {Qt::Key_Comma, Qt::ControlModifier, {}},
    };
    for (const Press& press : presses) {
        clicked.clear();
        QTest::keyClick(window->content, press.key, press.modifiers);
        EXPECT_EQ(clicked, press.expected) << "key " << press.key;
    }
}

TEST(MenuBar, PunctuationAcceleratorsMatchThePhysicalKeyAndNotTheKeypad) {
    HostWindow* window = window_with_menu(
        "S\t\t\t\t\t\tView\n"
        "A\t1\t\t189\t1\t1\tZoom Out\n"
        "A\t2\t\t191\t1\t1\tFind\n"
        "A\t3\t\t187\t1\t1\tZoom In\n"
        "E\n");
    ASSERT_NE(window, nullptr);
    struct Press {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scan_code;  // XKB keycode; 0 for a synthesised event
        std::vector<uint64_t> expected;
        const char* what;
    };
    // A scan code, when there is one, decides alone: 20 is the minus key whatever it prints, so
    // sharp s still reaches item 1, and 61 is the slash key, so a printed minus reaches item 2.
    // Scan code 30 is none of these keys, and the minus it prints is not used as a fallback. Only
    // with scan code 0 is the character read, and then the keypad modifier still rules the key
    // out.
    const Press presses[] = {
        {Qt::Key_ssharp, Qt::ControlModifier, 20, {1}, "the minus key where a German layout prints sharp s"},
        {Qt::Key_Minus, Qt::ControlModifier, 61, {2}, "the slash key where a German layout prints minus"},
        {Qt::Key_Equal, Qt::ControlModifier, 21, {3}, "the equals key"},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 82, {}, "keypad minus"},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 86, {}, "keypad plus"},
        {Qt::Key_Slash, Qt::ControlModifier | Qt::KeypadModifier, 106, {}, "keypad divide"},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 0, {}, "synthesised keypad minus"},
        {Qt::Key_Minus, Qt::ControlModifier, 0, {1}, "synthesised minus, read by its US character"},
        {Qt::Key_Minus, Qt::ControlModifier, 30, {}, "another key that prints minus"},
    };
    for (const Press& press : presses) {
        clicked.clear();
        // Built by hand because QTest::keyClick offers no way to give a scan code.
        QKeyEvent event(QEvent::KeyPress, press.key, press.modifiers, press.scan_code, 0, 0);
        QApplication::sendEvent(window->content, &event);
        EXPECT_EQ(clicked, press.expected) << press.what;
    }
}

TEST(MenuBar, CheckedItemsKeepTheStateTheBackendSent) {
    HostWindow* window = window_with_menu("S\t\t\t\t\t\tView\nA\t4\t\t\t\t1\tWrap\t\t1\nA\t5\t\t\t\t1\tRuler\t\t0\nE");
    ASSERT_NE(window, nullptr);
    QMenu* view = top_menu(window, 0);
    QAction* wrap = item(view, 0);
    QAction* ruler = item(view, 1);
    ASSERT_TRUE(wrap->isCheckable());
    EXPECT_TRUE(wrap->isChecked());
    EXPECT_FALSE(ruler->isChecked());
    // Qt flips a checkable action when it is triggered, so the flip has to be undone for the item
    // to keep the state that was sent. The click still reports its id.
    wrap->trigger();
    ruler->trigger();
    EXPECT_TRUE(wrap->isChecked());
    EXPECT_FALSE(ruler->isChecked());
    EXPECT_EQ(clicked, (std::vector<uint64_t>{4, 5}));
}

TEST(MenuBar, NestingSeparatorsIconsAndStrayRecords) {
    HostWindow* window = window_with_menu(
        "S\t\t\t\t\t\tFile\n"
        "A\t1\t\t\t\t1\tNew\t0\n"
        "-\n"
        "S\t\t\t\t\t\tRecent & Old\n"
        "A\t2\t\t\t\t1\tOne\n"
        "E\n"
        "A\t3\t\t\t\t1\tSave & Close\tE8A5\n"
        "E\n"
        "E\n"
        "A\t9\t\t\t\t1\tLoose\n"
        "S\t\t\t\t\t\tHelp\n"
        "S\t\t\t\t\t\tUnclosed\n"
        "A\t10\t\t\t\t1\tInside\n");
    ASSERT_NE(window, nullptr);
    // The stray "E" after File's end becomes an empty menu of its own.
    ASSERT_EQ(window->menu_bar->actions().size(), 4);
    // The four entries of the bar are File, the empty menu, the one around "Loose" and Help.
    EXPECT_TRUE(top_menu(window, 1)->actions().isEmpty());
    QMenu* file = top_menu(window, 0);
    // New, the separator, the submenu and Save & Close; what is inside the submenu does not count
    // here.
    ASSERT_EQ(file->actions().size(), 4);
    // A glyph field of "0" means no icon, the same as an empty one.
    EXPECT_TRUE(item(file, 0)->icon().isNull());
    EXPECT_TRUE(item(file, 1)->isSeparator());
    QMenu* recent = item(file, 2)->menu();
    ASSERT_NE(recent, nullptr);
    // Qt takes a single "&" as the mark of an access key, so one that belongs to the text is
    // doubled.
    EXPECT_EQ(recent->title(), "Recent && Old");
    EXPECT_EQ(item(recent, 0)->text(), "One");
    EXPECT_EQ(item(file, 3)->text(), "Save && Close");
    EXPECT_FALSE(item(file, 3)->icon().isNull());
    // A top-level item becomes a menu with an empty title holding it.
    QMenu* loose = top_menu(window, 2);
    EXPECT_EQ(loose->title(), "");
    ASSERT_EQ(loose->actions().size(), 1);
    EXPECT_EQ(item(loose, 0)->text(), "Loose");
    // A missing "E" leaves the rest inside the submenu.
    QMenu* help = top_menu(window, 3);
    EXPECT_EQ(help->title(), "&Help");
    // "Unclosed" opens before any "E" has ended Help, so it lands inside Help and not on the bar.
    QMenu* unclosed = item(help, 0)->menu();
    ASSERT_NE(unclosed, nullptr);
    EXPECT_EQ(item(unclosed, 0)->text(), "Inside");
}

// What a screen reader says as a menu opens is its accessible name.
TEST(MenuBar, EachMenuIsReadByItsTitleWithoutTheAccessKeyMarks) {
    HostWindow* window = window_with_menu(
        "S\t\t\t\t\t\tFile\nA\t1\t\t\t\t1\tNew\nS\t\t\t\t\t\tRecent & Old\nA\t2\t\t\t\t1\tOne\nE\nE\n"
        "S\t\t\t\t\t\tSave & Load\nA\t3\t\t\t\t1\tLoad\nE\n"
        "S\t\t\t\t\t\tFormat\nA\t4\t\t\t\t1\tBold\nE\n");
    ASSERT_NE(window, nullptr);
    QMenu* file = top_menu(window, 0);
    ASSERT_NE(file, nullptr);
    struct Case {
        QMenu* menu;
        QString shown;  // the title with its access key
        QString read;
    };
    const Case cases[] = {
        {file, "&File", "File"},
        {item(file, 1) != nullptr ? item(file, 1)->menu() : nullptr, "Recent && Old", "Recent & Old"},
        // "F" is taken: "Format" gets the next free letter.
        {top_menu(window, 1), "&Save && Load", "Save & Load"},
        {top_menu(window, 2), "F&ormat", "Format"},
    };
    for (const Case& c : cases) {
        // A menu that was not found shows up here as null, so the test stops before it is used.
        ASSERT_NE(c.menu, nullptr) << c.read.toStdString();
        EXPECT_EQ(c.menu->title(), c.shown);
        // Qt owns the interface it returns and keeps it in a cache, so the test must not delete
        // it.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(c.menu);
        ASSERT_NE(read, nullptr);
        // The single "&" is gone and "&&" is read as one, so "&Save && Load" is heard as "Save &
        // Load".
        EXPECT_EQ(read->text(QAccessible::Name), c.read);
    }
}

TEST(MenuBar, EmptyTextRemovesTheBarAndEmptiesTheTable) {
    HostWindow* window = window_with_menu("S\t\t\t\t\t\tView\nA\t1\t\t187\t1\t1\tZoom\nE\n");
    ASSERT_NE(window, nullptr);
    // Makes sure that a bar was there, or the zero offset checked later would prove nothing.
    ASSERT_GT(window->content->y(), 0);
    vyr_xaml_set_app_menu(window, "");
    // Gives a deletion that waits for the event loop time to happen before the children are
    // counted.
    spin_for(20);
    EXPECT_FALSE(window->menu_bar);
    EXPECT_EQ(window->findChildren<QMenuBar*>().size(), 0);
    EXPECT_EQ(window->content->y(), 0);
    // The content takes over the height the bar had.
    EXPECT_EQ(window->content->height(), window->height());
    // Ctrl+= was in the accelerator table, not on the action, so removing the bar alone would not
    // silence it.
    QTest::keyClick(window->content, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_TRUE(clicked.empty());
    // A null window changes nothing.
    vyr_xaml_set_app_menu(nullptr, "S\t\t\t\t\t\tX\nE");
    EXPECT_FALSE(window->menu_bar);
}

TEST(MenuBar, TheFirstOfTwoItemsWithOneShortcutKeepsIt) {
    // A document's Close and the window's Close role both ask for Ctrl+W.
    HostWindow* window = window_with_menu(
        "S\t\t\t\t\t\tFile\nA\t3\t\t87\t1\t1\tClose Tab\nR\t\t11\t87\t1\t1\tClose\nE\n"
        "S\t\t\t\t\t\tEdit\nA\t4\t\t87\t1\t1\tAgain\nA\t5\t\t87\t3\t1\tOther\nE\n");
    ASSERT_NE(window, nullptr);
    QMenu* file = top_menu(window, 0);
    QMenu* edit = top_menu(window, 1);
    ASSERT_TRUE(file && edit);
    // Qt treats a shortcut held by two enabled actions as ambiguous and triggers neither, so only
    // the first in record order may keep it. Key 87 with modifiers 1 goes to "Close Tab"; the
    // window's Close item and "Again" stay usable by mouse only.
    EXPECT_EQ(item(file, 0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_TRUE(item(file, 1)->shortcut().isEmpty());
    // The rule holds across the whole bar, not just within one menu.
    EXPECT_TRUE(item(edit, 0)->shortcut().isEmpty());
    // Modifiers 3 instead of 1 make this another shortcut, which is still free.
    EXPECT_EQ(item(edit, 1)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    QTest::keyClick(window->content, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(clicked, std::vector<uint64_t>{3});
    // Had the Close role answered the key, the window would be gone.
    EXPECT_TRUE(window->isVisible());
}

TEST(MenuBar, QuitAsksTheBackendToCloseAndRolesOnlyAnApplicationCarriesOutAreUnavailable) {
    HostWindow* window = window_with_menu(
        "S\t\t\t\t\t\tFile\nR\t\t8\t\t\t1\tQuit\nR\t\t9\t\t\t1\tSettings\nR\t\t13\t\t\t1\tNew Window\n"
        "R\t\t14\t\t\t1\tUpdates\nR\t\t99\t\t\t1\tOdd\nE");
    ASSERT_NE(window, nullptr);
    vyr_xaml_set_request_close_callback(on_request_close);
    QMenu* file = top_menu(window, 0);
    // Items 1 to 4 carry the roles 9, 13, 14 and 99. Qt ignores trigger() on a disabled action, so
    // none of them may lead to a close request.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(item(file, i)->isEnabled()) << item(file, i)->text().toStdString();
        item(file, i)->trigger();
    }
    spin_for(20);
    EXPECT_EQ(close_requests, 0);
    EXPECT_TRUE(item(file, 0)->isEnabled());
    item(file, 0)->trigger();
    // Waits instead of checking at once, since the request may come from a later turn of the loop.
    ASSERT_TRUE(spin_until([] { return close_requests == 1; }));
    // The main window stays open until the backend tears it down.
    EXPECT_TRUE(window->isVisible());
    // Role items have no id and do not go through the menu callback.
    EXPECT_TRUE(clicked.empty());
}

// The standard edit items act on the focused field as the person's keys for them do.
TEST(MenuBar, EditItemsActOnTheFocusedFieldAsTheirKeysDo) {
    HostWindow* window = window_with_menu(
        "S\t\t\t\t\t\tEdit\n"
        "R\t0\t4\t90\t1\t1\tUndo\nR\t0\t5\t89\t1\t1\tRedo\nR\t0\t0\t88\t1\t1\tCut\nR\t0\t1\t67\t1\t1\tCopy\n"
        "R\t0\t2\t86\t1\t1\tPaste\nR\t0\t6\t0\t0\t1\tDelete\nR\t0\t3\t65\t1\t1\tSelect All\nE");
    ASSERT_NE(window, nullptr);
    auto* field = new QLineEdit(window->content);
    // setText also clears the undo history of a QLineEdit, so the Undo step further down can only
    // bring back what Cut removed.
    field->setText("one two");
    field->setCursorPosition(0);
    field->show();
    field->setFocus();
    ASSERT_TRUE(spin_until([&] { return field->hasFocus(); }));
    // A known text, so that a step which touches the clipboard too early is seen.
    QApplication::clipboard()->setText("before");
    QMenu* edit = top_menu(window, 0);
    // The order is that of the records above, so each name doubles as the index of its item.
    enum { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };
    struct Step {
        int item;
        const char* text;
        const char* clipboard;
        const char* what;
    };
    // Each step builds on the state the one before left. With the cursor at 0 a plain Delete key
    // would leave "ne two", but the item without a selection must change nothing. After Cut the
    // field is empty and the clipboard full, Undo and Redo move the field alone, and Paste fills
    // the empty field again.
    const Step steps[] = {
        {Delete, "one two", "before", "delete without a selection keeps the character after the cursor"},
        {SelectAll, "one two", "before", "select all"},
        {Copy, "one two", "one two", "copy"},
        {Cut, "", "one two", "cut"},
        {Undo, "one two", "one two", "undo"},
        {Redo, "", "one two", "redo"},
        {Paste, "one two", "one two", "paste"},
        {SelectAll, "one two", "one two", "select all again"},
        {Delete, "", "one two", "delete takes the selection"},
    };
    for (const Step& step : steps) {
        item(edit, step.item)->trigger();
        EXPECT_EQ(field->text().toStdString(), step.text) << step.what;
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), step.clipboard) << step.what;
    }
    EXPECT_TRUE(clicked.empty());
    // Removed first, so that no editable field is left to take the focus.
    delete field;

    // With nothing editable focused the key finds only the item's own shortcut,
    // which does not answer it again.
    auto* button = new QPushButton("Go", window->content);
    button->show();
    button->setFocus();
    ASSERT_TRUE(spin_until([&] { return button->hasFocus(); }));
    item(edit, Cut)->trigger();
    item(edit, Paste)->trigger();
    // Cut and Paste went to a button: the clipboard is unchanged, and the test getting here shows
    // that the item did not trigger itself without end.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "one two");
    delete button;
}

TEST(MenuBar, FullScreenAndMinimizeActOnTheWindowTheItemIsShownIn) {
    HostWindow* window = window_with_menu("S\t\t\t\t\t\tView\nR\t0\t12\t0\t0\t1\tFull Screen\nE");
    ASSERT_NE(window, nullptr);
    // 42 is the token that stands for this window in the callbacks; the states further down are
    // told apart by it.
    auto* second = static_cast<HostWindow*>(vyr_xaml_window_new2("Second", 300, 200, 42, 0, nullptr));
    ASSERT_NE(second, nullptr);
    vyr_xaml_window_set_menu(second,
                             "S\t\t\t\t\t\tWindow\nR\t0\t12\t0\t0\t1\tFull Screen\nR\t0\t10\t0\t0\t1\tMinimize\nE");
    states.clear();
    vyr_xaml_set_window_state_callback(on_state);

    // The item is a toggle: the first click enters full screen, the second leaves it.
    QAction* main_full = item(top_menu(window, 0), 0);
    main_full->trigger();
    ASSERT_TRUE(spin_until([&] { return window->isFullScreen(); }));
    EXPECT_FALSE(second->isFullScreen());
    main_full->trigger();
    ASSERT_TRUE(spin_until([&] { return !window->isFullScreen(); }));
    // Exactly one report for each change, both with the main window's token.
    EXPECT_EQ(states, (std::vector<std::pair<uint64_t, uint32_t>>{{VYR_XAML_MAIN_WINDOW_TOKEN, 3},
                                                                  {VYR_XAML_MAIN_WINDOW_TOKEN, 0}}));

    states.clear();
    QMenu* menu = top_menu(second, 0);
    item(menu, 0)->trigger();
    ASSERT_TRUE(spin_until([&] { return second->isFullScreen(); }));
    item(menu, 1)->trigger();
    ASSERT_TRUE(spin_until([&] { return second->isMinimized(); }));
    // The second window's items must leave the main window as it was.
    EXPECT_FALSE(window->isMinimized() || window->isFullScreen());
    ASSERT_FALSE(states.empty());
    // Only the first and last reports are compared, which leaves room for others between full
    // screen and minimized.
    EXPECT_EQ(states.front(), (std::pair<uint64_t, uint32_t>{42, 3}));
    EXPECT_EQ(states.back(), (std::pair<uint64_t, uint32_t>{42, 1}));
    // Unset before the window is freed, so that closing it reports nothing and later tests start
    // without this callback.
    vyr_xaml_set_window_state_callback(nullptr);
    vyr_xaml_window_free(second);
}

namespace {
// Finds the box by its object name among the top-level widgets. The visibility check matters
// because a closed box can live on until it is deleted. Null when none is open.
QMessageBox* about_box() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "vyr_about" && top->isVisible()) return qobject_cast<QMessageBox*>(top);
    return nullptr;
}
}  // namespace

TEST(MenuBar, AboutWithoutTheApplicationsHandlerShowsTheAboutBox) {
    // The "<b>" in the name shows whether the box takes it as markup or prints it as it stands.
    vyr_xaml_set_about_info("Notes <b>", "2.0");
    HostWindow* window =
        window_with_menu("S\t\t\t\t\t\tAide\nR\t0\t7\t0\t0\t1\tÀ propos\nA\t5\t-1\t0\t0\t1\tÀ propos de Notes\nE");
    ASSERT_NE(window, nullptr);
    QMenu* help = top_menu(window, 0);
    // The application's own about item reaches the application only.
    item(help, 1)->trigger();
    spin_for(20);
    EXPECT_EQ(clicked, std::vector<uint64_t>{5});
    EXPECT_EQ(about_box(), nullptr);

    item(help, 0)->trigger();
    ASSERT_TRUE(spin_until([] { return about_box() != nullptr; }));
    QMessageBox* box = about_box();
    // The title is the label of the item, so it follows the language of the menu.
    EXPECT_EQ(box->windowTitle(), "À propos");
    EXPECT_EQ(box->text(), "Notes <b> 2.0");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->parentWidget(), window);
    // Chosen again, the box that is open comes forward.
    item(help, 0)->trigger();
    spin_for(20);
    // about_box() stops at the first match and could not reveal a second box, so all of them are
    // counted.
    int shown = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) shown += top->objectName() == "vyr_about" && top->isVisible();
    EXPECT_EQ(shown, 1);
    box->accept();
    ASSERT_TRUE(spin_until([] { return about_box() == nullptr; }));

    // Without a name the window's title names the application.
    vyr_xaml_set_about_info(nullptr, nullptr);
    item(help, 0)->trigger();
    ASSERT_TRUE(spin_until([] { return about_box() != nullptr; }));
    // With neither name nor version the text is the title alone, without a trailing space.
    EXPECT_EQ(about_box()->text(), window->windowTitle());
    about_box()->accept();
    ASSERT_TRUE(spin_until([] { return about_box() == nullptr; }));
    // Still only the id of the application's own item: the about role did not use the callback in
    // either round.
    EXPECT_EQ(clicked, std::vector<uint64_t>{5});
}

TEST(MenuBar, CloseItemClosesTheWindowItIsShownIn) {
    // The main window gets no menu here, so window_with_menu is not used and the records are
    // cleared by hand.
    forget_records();
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    vyr_xaml_set_request_close_callback(on_request_close);
    vyr_xaml_set_window_callbacks(nullptr, on_second_close, nullptr);
    auto* second = static_cast<HostWindow*>(vyr_xaml_window_new2("Second", 300, 200, 42, 0, nullptr));
    ASSERT_NE(second, nullptr);
    // Role 11 is Close; it has no id and no key, so the click alone must find the right window.
    vyr_xaml_window_set_menu(second, "S\t\t\t\t\t\tWindow\nR\t\t11\t\t\t1\tClose\nE");
    ASSERT_TRUE(second->menu_bar);
    QMenu* menu = top_menu(second, 0);
    item(menu, 0)->trigger();
    ASSERT_TRUE(spin_until([] { return !second_closed.empty(); }));
    EXPECT_EQ(second_closed, std::vector<uint64_t>{42});
    EXPECT_FALSE(second->isVisible());
    // Closing the second window reports its own token and must not ask for the main window, and
    // with it the application, to close.
    EXPECT_EQ(close_requests, 0);
}

namespace {
// Pixels of an icon that are not transparent.
int inked_pixels(const QIcon& icon) {
    // The conversion gives every pixel an alpha value to test. The loops use the size of the image
    // because a pixmap can be larger than the 16 by 16 asked for on a dense screen.
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0;
    return inked;
}
}  // namespace

TEST(MenuBar, IconGlyphsAreDrawnInTheIconFont) {
    HostWindow* window = window_with_menu("S\t\t\t\t\t\tEdit\nA\t1\t\t\t\t1\tCopy\tE8C8\nA\t2\t\t\t\t1\tPaste\t\nE");
    ASSERT_NE(window, nullptr);
    // The copy glyph is a drawing of some size, not an empty box or nothing.
    EXPECT_GT(inked_pixels(item(top_menu(window, 0), 0)->icon()), 20);
    // An empty glyph field gives a null icon, not a transparent one that would take up space.
    EXPECT_TRUE(item(top_menu(window, 0), 1)->icon().isNull());
}

TEST(MenuBar, AltWithTheAccessKeyOpensItsMenu) {
    HostWindow* window =
        window_with_menu("S\t\t\t\t\t\tFile\nA\t1\t\t\t\t1\tNew\nE\nS\t\t\t\t\t\tEdit\nA\t2\t\t\t\t1\tUndo\nE");
    ASSERT_NE(window, nullptr);
    QMenu* edit = top_menu(window, 1);
    // The access key used below depends on this title: "File" took F, so E is free for "Edit".
    ASSERT_EQ(edit->title(), "&Edit");
    QTest::keyClick(window->content, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(spin_until([&] { return edit->isVisible(); }, 2000));
    // The key opens its own menu and not merely the first one of the bar.
    EXPECT_FALSE(top_menu(window, 0)->isVisible());
}
