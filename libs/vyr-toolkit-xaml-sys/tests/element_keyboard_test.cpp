// Keyboard input and focus: key reports with their modifier bits, characters,
// focus changes, text-field navigation keys and inert subtrees.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

#include "element_support.hpp"

using namespace element_test;
using vyr::xaml::handle_widget;

namespace {

// The defaulted comparison covers all three fields, so whole lists of reports can be compared in
// one EXPECT_EQ, order included.
struct Report {
    std::string key;
    std::string text;  // "-" for null
    int32_t modifiers;
    bool operator==(const Report&) const = default;
};
// GoogleTest prints values through this operator, which makes a failed list comparison readable.
std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "{" << r.key << "," << r.text << "," << r.modifiers << "}";
}

// The toolkit takes plain function pointers, which cannot capture anything, so the callbacks leave
// their records in these globals. SetUp() clears them before each test.
std::vector<Report> reports;
std::vector<int32_t> focus_states;
// The answers are read at the moment of each call, so a test can change them between two keys.
int32_t enabled_answer = 1;
int32_t full_answer = 1;
int32_t nav_answer = 1;
std::vector<Report> nav_reports;

int32_t enabled(uint64_t) { return enabled_answer; }
int32_t full(uint64_t) { return full_answer; }
void on_key(uint64_t, const char* key, const char* text, int32_t m) {
    // Null text is stored as "-" so that it stays distinct from an empty string in the
    // comparisons.
    reports.push_back({key, text == nullptr ? "-" : text, m});
}
void on_focus(uint64_t, int32_t state) { focus_states.push_back(state); }
int32_t on_nav(uint64_t, const char* key, int32_t m) {
    nav_reports.push_back({key, "-", m});
    // The answer decides what follows: after 1 the release of the key is reported as well, after 0
    // only the press is, as the text-field test shows.
    return nav_answer;
}

struct Focused {
    Scene scene;
    void* view = nullptr;
    QWidget* widget = nullptr;
};

// The wait for focus may run out without failing here, so the tests assert hasFocus() themselves.
// Gaining focus is already reported during this call, so focus_states begins with a 1.
Focused focused_view() {
    Focused f;
    f.scene = open_scene();
    f.view = placed_container(f.scene, 0, 0, 100, 100);
    vyr_xaml_set_focusable(f.view, 9, enabled, full, on_key, on_focus);
    f.widget = handle_widget(f.view);
    f.widget->setFocus();
    shell_test::spin_until([&] { return f.widget->hasFocus(); }, 2000);
    return f;
}

// Every test starts with nothing recorded and the default answers.
class ElementKeyboard : public testing::Test {
protected:
    // Runs before the test body and therefore before focused_view(), so the focus report from that
    // helper is not wiped out.
    void SetUp() override {
        reports.clear();
        focus_states.clear();
        nav_reports.clear();
        enabled_answer = full_answer = nav_answer = 1;
    }
    // The query is global to the toolkit, so it is put back here, where a failed assertion in the
    // test body cannot skip it.
    void TearDown() override {
        if (real_field_query) vyr::xaml::set_field_query(*real_field_query);
    }
    // Replaces the text-field table's query until the test ends.
    void replace_field_query(vyr::xaml::FieldQuery query) {
        vyr::xaml::FieldQuery previous = vyr::xaml::set_field_query(query);
        // Only the first replacement saves the previous query. After a second one the previous
        // query is already a substitute and must not be taken for the real one.
        if (!real_field_query) real_field_query = previous;
    }
    // Empty means that the test replaced nothing, and TearDown() then leaves the query alone.
    std::optional<vyr::xaml::FieldQuery> real_field_query;
};

// Press and release are separate helpers so that a test can check the reports between the two.
void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyPress(w, key, m); }
void release(QWidget* w, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyRelease(w, key, m); }

}  // namespace

TEST_F(ElementKeyboard, SimpleModeReportsArrowsAndDigitsOnly) {
    Focused f = focused_view();
    ASSERT_TRUE(f.widget->hasFocus());
    // Set after the view already has focus: the mode is asked again when keys arrive, not fixed
    // when the view is made focusable.
    full_answer = 0;
    press(f.widget, Qt::Key_5, Qt::KeypadModifier);
    press(f.widget, Qt::Key_5, Qt::ControlModifier);
    press(f.widget, Qt::Key_Left, Qt::ShiftModifier);
    press(f.widget, Qt::Key_A);
    press(f.widget, Qt::Key_7);
    // Five presses give three reports. Ctrl+5 and the letter A are dropped, the keypad's 5 counts
    // as a plain digit with no modifier bit, and Shift adds 1 to the arrow.
    EXPECT_EQ(reports, (std::vector<Report>{{"5", "-", 0}, {"ArrowLeft", "-", 1}, {"7", "-", 0}}));
    reports.clear();
    release(f.widget, Qt::Key_Left);
    // 0x200 marks a release. Shift is not passed along with this one, so its bit is absent.
    EXPECT_EQ(reports, (std::vector<Report>{{"ArrowLeft", "-", 0x200}}));
}

TEST_F(ElementKeyboard, FullModeReportsChordsNamesAndCharacters) {
    Focused f = focused_view();
    ASSERT_TRUE(f.widget->hasFocus());
    full_answer = 1;
    // Each case lists what one press and one release must report. Ctrl alone gives 10 and Shift
    // adds 1, hence 11 for both together. Text comes only with the plain A, and only on its press,
    // while chords and named keys carry null.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::vector<Report> expected;
    } cases[] = {
        {Qt::Key_S, Qt::ControlModifier, {{"s", "-", 10}, {"s", "-", 10 | 0x200}}},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, {{"S", "-", 11}, {"S", "-", 11 | 0x200}}},
        {Qt::Key_A, Qt::NoModifier, {{"a", "a", 0}, {"a", "-", 0x200}}},
        {Qt::Key_Enter, Qt::NoModifier, {{"Enter", "-", 0}, {"Enter", "-", 0x200}}},
        {Qt::Key_F5, Qt::ControlModifier, {{"F5", "-", 10}, {"F5", "-", 10 | 0x200}}},
        // With the command key held nothing is reported.
        {Qt::Key_S, Qt::MetaModifier, {}},
    };
    for (const Case& c : cases) {
        reports.clear();
        // keyClick() sends a press and then a release, which is why the cases that report anything
        // expect two entries.
        QTest::keyClick(f.widget, c.key, c.mods);
        EXPECT_EQ(reports, c.expected) << c.key;
    }
}

TEST_F(ElementKeyboard, HeldKeysRepeatAndCharactersOutsideTheBasicPlaneArriveWhole) {
    Focused f = focused_view();
    ASSERT_TRUE(f.widget->hasFocus());
    full_answer = 1;
    QTest::keyPress(f.widget, Qt::Key_Down);
    // A second press of a key already held, but not flagged as auto-repeat, is reported like a
    // first one, without the repeat bit.
    QTest::sendKeyEvent(QTest::Press, f.widget, Qt::Key_Down, QString(), Qt::NoModifier);
    // The last argument marks the event as auto-repeat, and that flag is what turns on 0x100 in
    // the report.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(f.widget, &repeat);
    // The system also sends releases between repeats. They must stay silent: five events go in and
    // four reports come out.
    QKeyEvent repeat_up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(f.widget, &repeat_up);
    QTest::keyRelease(f.widget, Qt::Key_Down);
    EXPECT_EQ(reports,
              (std::vector<Report>{
                  {"ArrowDown", "-", 0}, {"ArrowDown", "-", 0}, {"ArrowDown", "-", 0x100}, {"ArrowDown", "-", 0x200}}));
    reports.clear();
    // This character is four bytes in UTF-8 but two units in a QString. Handling it unit by unit
    // would report two broken halves.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The key code is 0, so the event's text is the only source for both the name and the
    // character.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, emoji);
    QApplication::sendEvent(f.widget, &typed);
    EXPECT_EQ(reports, (std::vector<Report>{{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 0}}));
}

TEST_F(ElementKeyboard, ADisabledViewStillReportsTypedCharacters) {
    Focused f = focused_view();
    ASSERT_TRUE(f.widget->hasFocus());
    full_answer = 1;
    enabled_answer = 0;
    QTest::keyClick(f.widget, Qt::Key_Left);
    QTest::keyClick(f.widget, Qt::Key_B);
    // The arrow disappears completely, press and release, while the letter comes through both
    // times.
    EXPECT_EQ(reports, (std::vector<Report>{{"b", "b", 0}, {"b", "-", 0x200}}));
    enabled_answer = 1;
}

TEST_F(ElementKeyboard, FocusOfTheViewItselfIsReportedAndForgetsHeldKeys) {
    Focused f = focused_view();
    ASSERT_TRUE(f.widget->hasFocus());
    // This single entry comes from focused_view(), which gave the view its focus.
    EXPECT_EQ(focus_states, std::vector<int32_t>{1});
    full_answer = 1;
    // Up stays held while the focus moves away, and no release reaches the view in between.
    QTest::keyPress(f.widget, Qt::Key_Up);
    auto* other = new QLineEdit(f.scene.content);
    other->show();
    other->setFocus();
    ASSERT_TRUE(shell_test::spin_until([&] { return other->hasFocus(); }, 2000));
    EXPECT_EQ(focus_states, (std::vector<int32_t>{1, 0}));
    reports.clear();
    // The release is sent straight to the view although it no longer has the focus. It is reported
    // only for a key known to be held, and losing the focus cleared that record.
    QTest::keyRelease(f.widget, Qt::Key_Up);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ElementKeyboard, TextFieldsReportFocusEnterAndConsumedNavigationKeys) {
    Scene scene = open_scene();
    auto* line = new QLineEdit(scene.content);
    line->show();
    void* field = vyr::xaml::make_native_handle(line);
    vyr_xaml_enable_focus(field, 4, on_focus);
    // The callback takes no field and so serves text fields in general. Passing null, as further
    // down, turns it off.
    vyr_xaml_set_escape_callback(on_nav);
    line->setFocus();
    ASSERT_TRUE(shell_test::spin_until([&] { return line->hasFocus(); }, 2000));
    QTest::keyClick(line, Qt::Key_Return);
    // The 1 is the gain of focus and the 2 is the Return key, both through the same callback.
    EXPECT_EQ(focus_states, (std::vector<int32_t>{1, 2}));

    nav_answer = 1;
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_EQ(nav_reports, (std::vector<Report>{{"Escape", "-", 0}, {"Escape", "-", 0x200}}));
    nav_reports.clear();
    nav_answer = 0;
    line->setText("abc");
    QTest::keyClick(line, Qt::Key_Down, Qt::ShiftModifier);
    // The key was not consumed, so its release is left out, and Shift shows as modifier 1.
    EXPECT_EQ(nav_reports, (std::vector<Report>{{"ArrowDown", "-", 1}}));
    nav_reports.clear();
    vyr_xaml_set_escape_callback(nullptr);
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_TRUE(nav_reports.empty());
}

TEST_F(ElementKeyboard, InertSubtreesAreCountedAndRestoreExactlyWhatChanged) {
    Scene scene = open_scene();
    void* panel = placed_container(scene, 0, 0, 200, 200);
    QWidget* panel_widget = handle_widget(panel);
    void* inner = vyr_xaml_container_new();
    vyr_xaml_add_child(panel, inner);
    auto* button = new QPushButton("on", panel_widget);
    auto* off = new QPushButton("off", panel_widget);
    // Disabled before anything is made inert, so the undo can be checked to restore each widget's
    // own state and not simply enable them all.
    off->setEnabled(false);
    auto* inner_button = new QPushButton("inner", handle_widget(inner));
    auto* line = new QLineEdit(panel_widget);
    // The casts give the list a single element type, which a braced list in a for loop needs.
    for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(off), static_cast<QWidget*>(inner_button),
                       static_cast<QWidget*>(line)})
        w->show();
    // The focus has to be inside the panel, otherwise there would be nothing for the inert call to
    // move away.
    line->setFocus();
    ASSERT_TRUE(shell_test::spin_until([&] { return line->hasFocus(); }, 2000));

    // 0 makes the subtree inert and 1 undoes it.
    vyr_xaml_set_inert(panel, 0);
    // The focus goes to a known place in the window, not to whichever widget Qt would choose once
    // the line edit is disabled.
    EXPECT_EQ(QApplication::focusWidget(), scene.window->focus_holder);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(line->isEnabled());
    EXPECT_FALSE(inner_button->isEnabled());
    EXPECT_TRUE(panel_widget->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The inner subtree made inert on its own as well stays inert after the outer undo.
    vyr_xaml_set_inert(inner, 0);
    // The inner button is covered twice now, by the panel and by its own container. Undoing the
    // panel takes away one of the two, so it stays disabled until the inner undo below.
    vyr_xaml_set_inert(panel, 1);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(line->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    EXPECT_FALSE(panel_widget->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(inner_button->isEnabled());
    vyr_xaml_set_inert(inner, 1);
    EXPECT_TRUE(inner_button->isEnabled());
    // An undo for an element that is not inert changes nothing.
    vyr_xaml_set_inert(inner, 1);
    EXPECT_TRUE(inner_button->isEnabled());
    EXPECT_FALSE(handle_widget(inner)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ElementKeyboard, KeyNamesAndChordTexts) {
    // At most one of the two texts is filled for a key: those with a name have no chord text.
    // Codes 16 and 124 have neither, and 124 is the first code after F12. Modifier 1 turns "a"
    // into "A".
    struct Case {
        int32_t vk;
        int32_t modifiers;
        const char* name;
        const char* chord;
    } cases[] = {
        {8, 0, "Backspace", ""}, {13, 0, "Enter", ""}, {46, 0, "Delete", ""}, {112, 0, "F1", ""},
        {123, 0, "F12", ""},     {65, 0, "", "a"},     {65, 1, "", "A"},      {49, 0, "", "1"},
        {186, 0, "", ";"},       {32, 0, "", " "},     {16, 0, "", ""},       {124, 0, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vyr::xaml::key_name_for_vk(c.vk), c.name) << c.vk;
        EXPECT_EQ(vyr::xaml::key_chord_text(c.vk, c.modifiers), c.chord) << c.vk;
    }
}

namespace {
// The query is a plain function without user data, so the handle it must recognise is kept in a
// global.
void* replaced_field = nullptr;
// Only the one handle gets 0. Any other gets -1, so the substitute singles out just this field.
int replaced_query(void* handle) { return handle == replaced_field ? 0 : -1; }
}  // namespace

TEST_F(ElementKeyboard, AReplacedTextFieldStaysSilent) {
    Scene scene = open_scene();
    auto* line = new QLineEdit(scene.content);
    line->show();
    replaced_field = vyr::xaml::make_native_handle(line);
    // The handle must be stored first, since the query compares against it as soon as it is
    // installed.
    replace_field_query(replaced_query);
    vyr_xaml_enable_focus(replaced_field, 4, on_focus);
    vyr_xaml_set_escape_callback(on_nav);
    line->setFocus();
    // The line edit really gains the focus, so the empty lists below show suppressed reports and
    // not events that never happened.
    ASSERT_TRUE(shell_test::spin_until([&] { return line->hasFocus(); }, 2000));
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_TRUE(focus_states.empty());
    EXPECT_TRUE(nav_reports.empty());
}
