// Text fields, secure fields and the text area.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "control_support.hpp"

using namespace element_test;
using namespace control_test;

// Drives the field functions through opaque handles and checks the Qt widget behind each handle,
// so what a caller sets and what Qt shows must agree. Text callbacks land in the shared reports()
// list, so the tests that read it empty it before they create their field. Secure fields are
// checked at each place their text could surface: the display, the accessibility interface,
// element queries and the clipboard. The text area goes through the same stages with its own
// setters and a height measurement at the end.
TEST(ControlField, TextPlaceholderAndSelectionInCodePoints) {
    Scene scene = open_scene();
    reports().clear();
    void* handle = placed(scene, vyr_xaml_text_field_new("a\U0001F600cd", "Name", 3, &on_text), 0, 0, 200, 30);
    auto* field = as<QLineEdit>(handle);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "Name");
    vyr_xaml_text_field_set_placeholder(handle, "Other");
    EXPECT_EQ(field->placeholderText(), "Other");
    // (1, 3): the character outside the basic plane and the next one.
    vyr_xaml_text_field_select(handle, 1, 3);
    EXPECT_EQ(field->selectionStart(), 1);
    // The range counts code points and excludes its end: a is 0, the emoji 1, c 2, d 3. Qt counts
    // UTF-16 units, where the emoji takes two, so the same selection there runs from 1 to 4.
    EXPECT_EQ(field->selectedText(), QString::fromUtf8("\U0001F600c"));
    // An end past the last character is clamped to the end of the text.
    vyr_xaml_text_field_select(handle, 0, 100);
    EXPECT_EQ(field->selectedText(), field->text());
    // Typing reports the whole text.
    field->setFocus();
    // Drops the selection made above and puts the caret last. With the selection still there,
    // typing would replace the text instead of adding to it.
    field->end(false);
    QTest::keyClicks(field, "e");
    // Exactly one report is expected, so neither the placeholder changes nor the selections may
    // call back. The literal is split because c, d and e are hex digits and would be read as part
    // of the \x80 escape.
    EXPECT_EQ(reports(), (std::vector<Report>{{3, 0, 0,
                                               "a\xF0\x9F\x98\x80"
                                               "cde"}}));
    vyr_xaml_text_field_set_plain(handle);
    EXPECT_FALSE(field->hasFrame());
    // Not a field: nothing happens.
    vyr_xaml_text_field_set_text(vyr_xaml_container_new(), "x");
    EXPECT_EQ(vyr_xaml_field_is_secure(vyr_xaml_container_new()), 0);
}

TEST(ControlField, SecureFieldsChangeInPlaceAndNeverShowTheirText) {
    Scene scene = open_scene();
    reports().clear();
    void* handle = placed(scene, vyr_xaml_text_field_new("hunter22", "", 4, &on_text), 0, 0, 200, 30);
    auto* field = as<QLineEdit>(handle);
    // Focus comes before the switch because the checks below expect a focused field to have its
    // whole password selected.
    field->setFocus();
    EXPECT_EQ(vyr_xaml_field_set_secure(handle, 0, 4, &on_text, nullptr), nullptr) << "already plain";
    // The same widget changes its mode, which is why the field pointer stays usable for the rest
    // of the test.
    EXPECT_EQ(vyr_xaml_field_set_secure(handle, 1, 4, &on_text, nullptr), nullptr) << "nothing rebuilt";
    EXPECT_EQ(vyr_xaml_field_is_secure(handle), 1);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->displayText().indexOf("hunter"), -1);
    // Nor does a screen reader read it.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Value).indexOf("hunter"), -1);
    if (QAccessibleTextInterface* text = reader->textInterface()) {
        EXPECT_EQ(text->text(0, 8).indexOf("hunter"), -1);
    }
    // Nor an element query, which the automation's assertions read.
    VyrAccessibilityFacts facts{};
    vyr_xaml_query_texts(handle, &facts);
    ASSERT_NE(facts.value_text, nullptr);
    EXPECT_EQ(std::string(facts.value_text).find("hunter"), std::string::npos);
    // The query gives as many bytes as the masked display does, which shows that it carries the
    // mask and not an empty string.
    EXPECT_EQ(std::string(facts.value_text).size(), std::string(field->displayText().toUtf8()).size());
    // The caller frees the strings of a query; std::free accepts those that are null.
    for (char* text : {facts.name, facts.status, facts.automation_id, facts.value_text}) std::free(text);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), "hunter22") << "focused: the whole password is selected";
    EXPECT_TRUE(field->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    // Copying a password puts nothing on the clipboard.
    QApplication::clipboard()->setText("before");
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    // Only selecting everything works.
    field->deselect();
    // A range of 0 to 3 covers only part of the eight characters and is refused, leaving no
    // selection. The range below reaches past the end and so counts as everything.
    vyr_xaml_text_field_select(handle, 0, 3);
    EXPECT_FALSE(field->hasSelectedText());
    vyr_xaml_text_field_select(handle, 0, 100);
    EXPECT_EQ(field->selectedText(), "hunter22");
    // Read-only: no clicks, no Tab.
    vyr_xaml_field_set_type(handle, 1, 5, 0);
    EXPECT_TRUE(field->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(field->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(field->inputMethodHints().testFlag(Qt::ImhDigitsOnly)) << "a numeric PIN";
    vyr_xaml_field_set_type(handle, 0, 0, 0);
    // Back to plain: the text shows, the caret is at the end.
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(vyr_xaml_field_set_secure(handle, 0, 4, &on_text, nullptr), nullptr);
    EXPECT_EQ(vyr_xaml_field_is_secure(handle), 0);
    EXPECT_EQ(field->displayText(), "hunter22");
    // All eight characters were selected before the switch. With the caret at 8 and no selection,
    // the next key adds to the text rather than replacing it.
    EXPECT_EQ(field->cursorPosition(), 8);
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_TRUE(reports().empty()) << "switching reports no text";
}

TEST(ControlField, KeyboardKindsOfPlainFields) {
    ASSERT_NE(open_scene().window, nullptr);
    void* handle = vyr_xaml_text_field_new("", "", 0, nullptr);
    auto* field = as<QLineEdit>(handle);
    struct Case {
        int kind;
        int no_autocorrect;
        Qt::InputMethodHints hints;
    };
    // One field goes through all the cases, so each call must replace the hints of the one before:
    // kind 4 has to lose the no-prediction hint that kind 3 set. The unknown kind 42 comes after
    // kind 5 and must leave no hints at all.
    for (const Case& c :
         {Case{0, 0, Qt::ImhNone}, Case{2, 0, Qt::ImhEmailCharactersOnly},
          Case{3, 1, Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText}, Case{4, 0, Qt::ImhDialableCharactersOnly},
          Case{5, 0, Qt::ImhFormattedNumbersOnly}, Case{42, 0, Qt::ImhNone}}) {
        vyr_xaml_field_set_type(handle, 0, c.kind, c.no_autocorrect);
        EXPECT_EQ(field->inputMethodHints(), c.hints) << c.kind;
    }
    // A secure field drops its focus policy when read-only; a plain one keeps it.
    vyr_xaml_field_set_type(handle, 1, 0, 0);
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->focusPolicy(), Qt::StrongFocus) << "a read-only plain field still takes focus";
}

TEST(ControlField, TextAreaReportsLineFeedsAndHonoursItsFlags) {
    Scene scene = open_scene();
    reports().clear();
    void* handle = placed(scene, vyr_textarea_xaml_new("Notes", "", 5, &on_text), 0, 0, 200, 100);
    auto* area = as<QPlainTextEdit>(handle);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->placeholderText(), "Notes");
    EXPECT_TRUE(area->toPlainText().isEmpty());
    area->setFocus();
    QTest::keyClicks(area, "a");
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, "b");
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().back().text, "a\nb");
    // Each report is checked, not just the last, since the line break passes through several of
    // them.
    for (const Report& r : reports()) EXPECT_EQ(r.text.find('\r'), std::string::npos);

    // Unselectable: selections collapse and there is no context menu.
    vyr_textarea_xaml_set_selectable(handle, 0);
    // The selection is made from code, so the flag has to act on these too and not only on mouse
    // and keyboard.
    area->selectAll();
    EXPECT_FALSE(area->textCursor().hasSelection());
    EXPECT_EQ(area->contextMenuPolicy(), Qt::NoContextMenu);
    vyr_textarea_xaml_set_selectable(handle, 1);
    area->selectAll();
    EXPECT_TRUE(area->textCursor().hasSelection());

    vyr_textarea_xaml_set_editable(handle, 0);
    EXPECT_TRUE(area->isReadOnly());
    // Weight 0 gives the normal weight, and the last argument turns italics on.
    vyr_textarea_xaml_set_font(handle, 18, 0, 1);
    EXPECT_EQ(area->font().weight(), QFont::Normal);
    EXPECT_TRUE(area->font().italic());

    // Its desired height grows with its lines at a width.
    double w = 0, one = 0, three = 0;
    // Despite the variable's name the area holds two lines here, the typed a and b. The text set
    // next has three, hence a difference of one line spacing.
    vyr_xaml_piece_measure(handle, 200, -1, &w, &one);
    // Setting the text from code still works although the area is read-only by now.
    vyr_textarea_xaml_set_text(handle, "1\n2\n3");
    vyr_xaml_piece_measure(handle, 200, -1, &w, &three);
    EXPECT_EQ(w, 200);
    EXPECT_NEAR(three - one, 1 * QFontMetricsF(area->font()).lineSpacing(), 1.01) << "one more line than before";
}
