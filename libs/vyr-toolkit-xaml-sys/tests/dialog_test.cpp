// Dialogs and pickers answer once, later, through the present callback.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include "shell_support.hpp"

using namespace shell_test;
using vyr::xaml::HostWindow;

namespace {

// Presents message dialogs, prompts and pickers over a main window, works them as a user would and
// checks what comes back through the present callback. on_present appends to the shared answers
// vector, so a test presents a request under a token, finds the dialog among the application's
// top-level widgets, acts on it and turns the event loop until an answer is in. The kinds expected
// here are 0 for cancelled, 1 for a button with its index, 2 for a prompt's text and 3 for chosen
// paths.
struct Answer {
    uint64_t token;
    int32_t kind;
    uint64_t index;
    std::string text;
};
// Global because the present callback is a plain function with no context argument. It outlives a
// test, so it has to be emptied before each new count.
std::vector<Answer> answers;
// A null text is recorded as "<null>", so a check for "" also proves that the callback got an
// empty string and not null.
void on_present(uint64_t token, int32_t kind, uint64_t index, const char* text) {
    answers.push_back({token, kind, index, text ? text : "<null>"});
}

// A main window with the present callback installed and no answer recorded yet.
HostWindow* window_for_dialogs() {
    answers.clear();
    HostWindow* window = start_main();
    vyr_xaml_set_present_callback(on_present);
    return window;
}

// Turns the loop for up to two seconds until a visible top-level widget of type T turns up, since
// a dialog need not be on screen when the present call returns. Gives null on a timeout, and the
// last match if several are visible.
template <class T>
T* open_dialog() {
    T* found = nullptr;
    spin_until(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible()) found = dialog;
            }
            return found != nullptr;
        },
        2000);
    return found;
}

// The visible dialog that is not a picker, or null.
QDialog* visible_plain_dialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        // QFileDialog is itself a QDialog, so without the last condition an open picker would pass
        // for a message dialog.
        if (dialog && dialog->isVisible() && !qobject_cast<QFileDialog*>(dialog)) return dialog;
    }
    return nullptr;
}

// The result of the wait is dropped and the widgets are searched again, so a timeout comes back as
// null for the caller to assert on.
QDialog* open_plain_dialog() {
    spin_until([] { return visible_plain_dialog() != nullptr; }, 2000);
    return visible_plain_dialog();
}

// Matches the whole text exactly, so a label carrying an ampersand for a shortcut would not be
// found. Null when there is no such button.
QPushButton* button_labelled(QDialog* dialog, const QString& label) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == label) return button;
    }
    return nullptr;
}

}  // namespace

TEST(Dialogs, MessageDialogButtonsEscapeAndDismissalAnswer) {
    enum class Act { Click0, Click1, Click2, Escape, Dismiss };
    struct Case {
        const char* buttons;
        Act act;
        int32_t kind;
        uint64_t index;
    };
    // The literals are split after \x1f where the next letter is a hex digit: in "\x1fDiscard" the
    // D would be read as part of the escape. Escape and dismissal answer kind 1 with index 2 when
    // Cancel is the third button, but kind 0 with index 0 for Yes and No.
    const Case cases[] = {
        // clang-format off
        {"Save\x1f" "Discard\x1f" "Cancel", Act::Click0, 1, 0},
        {"Save\x1f" "Discard\x1f" "Cancel", Act::Click1, 1, 1},
        {"Save\x1f" "Discard\x1f" "Cancel", Act::Click2, 1, 2},
        {"Save\x1f" "Discard\x1f" "Cancel", Act::Escape, 1, 2},
        {"Save\x1f" "Discard\x1f" "Cancel", Act::Dismiss, 1, 2},
        // clang-format on
        {"Yes\x1fNo", Act::Escape, 0, 0},
        {"Yes\x1fNo", Act::Dismiss, 0, 0},
        {"Yes\x1f\x1fNo", Act::Click1, 1, 1},
        {"", Act::Escape, 0, 0},
        {"A\x1f"
         "B\x1f"
         "C\x1f"
         "D",
         Act::Click2, 1, 2},
    };
    ASSERT_NE(window_for_dialogs(), nullptr);
    // Each case gets a token of its own, from 101 up, so an answer left over from an earlier case
    // cannot pass for this one's.
    uint64_t token = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " act " << static_cast<int>(c.act));
        answers.clear();
        ++token;
        vyr_xaml_present_dialog(token, "Title", "Message text", c.buttons, "0,1,2", vyr::xaml::main_window());
        EXPECT_TRUE(answers.empty()) << "the answer comes later";
        QDialog* dialog = open_plain_dialog();
        ASSERT_NE(dialog, nullptr);
        // The clicks below go by position, which relies on the buttons being found in the order of
        // their labels.
        QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        // Four labels, as in the last case, still give no more than three buttons.
        EXPECT_LE(buttons.size(), 3);
        switch (c.act) {
            case Act::Click0: buttons.at(0)->click(); break;
            case Act::Click1: buttons.at(1)->click(); break;
            case Act::Click2: buttons.at(2)->click(); break;
            case Act::Escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
            case Act::Dismiss: vyr_xaml_dismiss_dialog(token); break;
        }
        ASSERT_TRUE(spin_until([] { return !answers.empty(); }));
        // Leaves time for a second answer, so that the count below shows the request answered
        // once.
        spin_for(10);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].token, token);
        EXPECT_EQ(answers[0].kind, c.kind);
        EXPECT_EQ(answers[0].index, c.index);
        EXPECT_EQ(answers[0].text, "");
        // The next case looks for any visible plain dialog and would pick up this one if it were
        // still open.
        ASSERT_TRUE(spin_until([] { return visible_plain_dialog() == nullptr; }, 1000));
    }
}

TEST(Dialogs, MessageDialogShowsTitleAndMessageAsPlainText) {
    ASSERT_NE(window_for_dialogs(), nullptr);
    vyr_xaml_present_dialog(1, "Close <b>file</b>?", "a & b", "OK", "", vyr::xaml::main_window());
    QDialog* dialog = open_plain_dialog();
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        texts << label->text();
        // With Qt's default AutoText a label would take the <b> in the title for markup and show
        // bold text instead of the characters.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_TRUE(texts.contains("a & b"));
    EXPECT_TRUE(texts.contains("Close <b>file</b>?"));
    EXPECT_EQ(dialog->windowTitle(), "Close <b>file</b>?");
    EXPECT_NE(button_labelled(dialog, "OK"), nullptr);
}

TEST(Dialogs, WithoutAWindowEveryRequestAnswersCancelledAtOnce) {
    ASSERT_NE(window_for_dialogs(), nullptr);
    // Its address is a non-null pointer that is no window; the prompt must be turned down just as
    // with null.
    int not_a_window = 0;
    vyr_xaml_present_dialog(1, "t", "m", "OK", "", nullptr);
    vyr_xaml_present_prompt(2, "t", "m", "", "", "", "", &not_a_window);
    vyr_xaml_present_file_open(3, "t", "", 0, nullptr);
    vyr_xaml_present_file_save(4, "t", "a.txt", "", nullptr);
    vyr_xaml_present_folder_open(5, "t", nullptr);
    // The loop has not been turned since the requests, so all five answers must have come from
    // within the calls themselves, in the order of the calls.
    ASSERT_EQ(answers.size(), 5u);
    for (uint64_t i = 0; i < 5; ++i) {
        EXPECT_EQ(answers[i].token, i + 1);
        EXPECT_EQ(answers[i].kind, 0);
        EXPECT_EQ(answers[i].text, "");
    }
    // A dialog opened in spite of the answer would show up in this time.
    spin_for(20);
    EXPECT_EQ(visible_plain_dialog(), nullptr);
}

TEST(Dialogs, PromptAnswersItsTextOrCancelled) {
    ASSERT_NE(window_for_dialogs(), nullptr);
    struct Case {
        const char* initial;
        const char* typed;  // null: leave the field
        bool confirm;
        int32_t kind;
        std::string text;
    };
    // An emptied field that is confirmed answers kind 2 with "", which differs from the cancelled
    // kind 0 whose text is also "". Text typed before a cancel is not handed over.
    const Case cases[] = {
        {"draft", nullptr, true, 2, "draft"},
        {"draft", "", true, 2, ""},
        {nullptr, "name ü", true, 2, "name ü"},
        {"draft", "other", false, 0, ""},
    };
    uint64_t token = 10;
    for (const Case& c : cases) {
        answers.clear();
        ++token;
        // The two null labels make the prompt fall back to OK and Cancel, which the lookups below
        // depend on.
        vyr_xaml_present_prompt(token, "Rename", "New name:", "Name", c.initial, nullptr, nullptr,
                                vyr::xaml::main_window());
        QDialog* dialog = open_plain_dialog();
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->placeholderText(), "Name");
        EXPECT_EQ(field->text(), QString::fromUtf8(c.initial ? c.initial : ""));
        if (c.typed) field->setText(QString::fromUtf8(c.typed));
        QPushButton* ok = button_labelled(dialog, "OK");
        QPushButton* cancel = button_labelled(dialog, "Cancel");
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        (c.confirm ? ok : cancel)->click();
        ASSERT_TRUE(spin_until([] { return !answers.empty(); }));
        EXPECT_EQ(answers[0].token, token);
        EXPECT_EQ(answers[0].kind, c.kind);
        EXPECT_EQ(answers[0].text, c.text);
        ASSERT_TRUE(spin_until([] { return visible_plain_dialog() == nullptr; }, 1000));
    }
}

TEST(Dialogs, PromptTakesItsOwnLabelsAndADismissalCancels) {
    ASSERT_NE(window_for_dialogs(), nullptr);
    vyr_xaml_present_prompt(7, "Go to", "", "", "12", "Go", "Stop", vyr::xaml::main_window());
    QDialog* dialog = open_plain_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(button_labelled(dialog, "Go"), nullptr);
    EXPECT_NE(button_labelled(dialog, "Stop"), nullptr);
    // There is no default button: Enter in the field answers nothing.
    QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Return);
    spin_for(20);
    EXPECT_TRUE(answers.empty());
    vyr_xaml_dismiss_dialog(7);
    ASSERT_TRUE(spin_until([] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].kind, 0);
    // A token that is no longer pending, or never was, does nothing.
    vyr_xaml_dismiss_dialog(7);
    vyr_xaml_dismiss_dialog(12345);
    // Gives a stray second answer time to arrive before the count.
    spin_for(20);
    EXPECT_EQ(answers.size(), 1u);
}

TEST(Dialogs, WithoutAPresentCallbackRequestsStillCloseAndGoAway) {
    // window_for_dialogs would install the callback, so the window is started directly.
    ASSERT_NE(start_main(), nullptr);
    vyr_xaml_present_dialog(3, "t", "m", "OK", "", vyr::xaml::main_window());
    QDialog* dialog = open_plain_dialog();
    ASSERT_NE(dialog, nullptr);
    // A QPointer turns null when its object is deleted, so the wait below checks that the dialog
    // is destroyed and not merely hidden.
    QPointer<QDialog> watched(dialog);
    button_labelled(dialog, "OK")->click();
    EXPECT_TRUE(spin_until([&] { return watched.isNull(); }));
}

TEST(Dialogs, ADialogDestroyedWithItsWindowStillAnswers) {
    ASSERT_NE(window_for_dialogs(), nullptr);
    auto* second = static_cast<HostWindow*>(vyr_xaml_window_new2("Second", 300, 200, 9, 0, nullptr));
    ASSERT_NE(second, nullptr);
    second->activateWindow();
    // The dialog goes to the active window, so the second one must be active before the request is
    // made, even though the request names the main window.
    ASSERT_TRUE(spin_until([&] { return second->isActiveWindow(); }));
    vyr_xaml_present_dialog(21, "t", "m", "OK", "", vyr::xaml::main_window());
    QDialog* dialog = open_plain_dialog();
    ASSERT_NE(dialog, nullptr);
    // Shown over the active second window.
    EXPECT_EQ(dialog->parentWidget(), second);
    // The dialog is a child of the second window and is destroyed along with it, without a button
    // ever being clicked. The token must still be answered, as cancelled.
    vyr_xaml_window_free(second);
    ASSERT_TRUE(spin_until([] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].token, 21u);
    EXPECT_EQ(answers[0].kind, 0);
}

// Gives every picker test a temporary folder with three empty files and one subfolder, and a main
// window with the callback installed. The folder is removed again with the fixture.
class Pickers : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"a.txt", "b.md", "c.txt"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
        ASSERT_NE(window_for_dialogs(), nullptr);
    }
    QTemporaryDir folder;
};

TEST_F(Pickers, OpenAnswersTheChosenPathsJoinedInOrder) {
    // Choices are separated by \x1f, a label from its extensions by a bar, and extensions by
    // commas. "None" has no extensions and is left out, so a single filter remains. The 1 asks for
    // several files.
    vyr_xaml_present_file_open(1, "Open", "Text|txt,md\x1fNone", 1, vyr::xaml::main_window());
    auto* picker = open_dialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(picker->nameFilters(), QStringList{"Text (*.txt *.md)"});
    picker->setDirectory(folder.path());
    // Qt's picker reads several quoted names in its name field as several files, relative to the
    // directory set above.
    picker->selectFile("\"a.txt\" \"b.md\" \"c.txt\"");
    // QFileDialog declares accept as protected; called through QDialog, where it is public, the
    // virtual call still reaches the picker's own version.
    static_cast<QDialog*>(picker)->accept();
    ASSERT_TRUE(spin_until([] { return !answers.empty(); }));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, 3);
    std::string expected = folder.filePath("a.txt").toStdString() + "\x1f" + folder.filePath("b.md").toStdString() +
                           "\x1f" + folder.filePath("c.txt").toStdString();
    EXPECT_EQ(answers[0].text, expected);
}

TEST_F(Pickers, OpenSingleWithoutUsableFiltersOffersEveryFile) {
    // Neither "Plain" nor the empty choice after the separator names an extension, so the picker
    // must fall back to one filter with a wildcard.
    vyr_xaml_present_file_open(2, "Open", "Plain\x1f", 0, vyr::xaml::main_window());
    auto* picker = open_dialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(picker->nameFilters().size(), 1);
    EXPECT_TRUE(picker->nameFilters().first().contains('*'));
    picker->setDirectory(folder.path());
    picker->selectFile(folder.filePath("a.txt"));
    static_cast<QDialog*>(picker)->accept();
    ASSERT_TRUE(spin_until([] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].kind, 3);
    EXPECT_EQ(answers[0].text, folder.filePath("a.txt").toStdString());
}

TEST_F(Pickers, SaveSuggestsTheNameAndFallsBackToAnyFile) {
    vyr_xaml_present_file_save(3, "Save", "notes.txt", "", vyr::xaml::main_window());
    auto* picker = open_dialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(picker->nameFilters(), QStringList{"Any (*)"});
    picker->setDirectory(folder.path());
    picker->selectFile(folder.filePath("new.txt"));
    static_cast<QDialog*>(picker)->accept();
    ASSERT_TRUE(spin_until([] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].kind, 3);
    EXPECT_EQ(answers[0].text, folder.filePath("new.txt").toStdString());
}

TEST_F(Pickers, SaveChoicesWithTheSameLabelReplaceEarlierOnes) {
    // "Text" comes twice: the later extension replaces txt, but the choice keeps its first place,
    // ahead of Markdown.
    vyr_xaml_present_file_save(4, "Save", "", "Text|txt\x1fMarkdown|md\x1fText|text", vyr::xaml::main_window());
    auto* picker = open_dialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->nameFilters(), (QStringList{"Text (*.text)", "Markdown (*.md)"}));
    picker->reject();
    ASSERT_TRUE(spin_until([] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].kind, 0);
}

TEST_F(Pickers, FolderPickerAnswersTheFolder) {
    vyr_xaml_present_folder_open(5, "Folder", vyr::xaml::main_window());
    auto* picker = open_dialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(picker->testOption(QFileDialog::ShowDirsOnly));
    // The subfolder is accepted as the current directory, without anything in it being selected.
    picker->setDirectory(folder.filePath("sub"));
    static_cast<QDialog*>(picker)->accept();
    ASSERT_TRUE(spin_until([] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].kind, 3);
    EXPECT_EQ(answers[0].text, folder.filePath("sub").toStdString());
}

TEST_F(Pickers, DismissingAPickerAnswersCancelledOnce) {
    vyr_xaml_present_file_open(6, "Open", "", 0, vyr::xaml::main_window());
    ASSERT_NE(open_dialog<QFileDialog>(), nullptr);
    vyr_xaml_dismiss_dialog(6);
    ASSERT_TRUE(spin_until([] { return !answers.empty(); }));
    // Closing the picker could answer a second time after the dismissal, and this wait would let
    // that show.
    spin_for(30);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].token, 6u);
    EXPECT_EQ(answers[0].kind, 0);
}

// Qt's own picker shows a large file's whole size and its whole type.
TEST_F(Pickers, TheSizeAndTypeColumnsShowTheirWholeText) {
    QFile large(folder.filePath("a markdown file of some length.md"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // 20.5 MiB, so the size column has a fraction and a unit to show. resize extends the file
    // without the test writing any data.
    ASSERT_TRUE(large.resize(20 * 1024 * 1024 + 512 * 1024));
    large.close();
    vyr_xaml_present_file_open(7, "Open", "", 0, vyr::xaml::main_window());
    auto* picker = open_dialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    picker->setDirectory(folder.path());
    // "treeView" is the object name inside Qt's own dialog; a native picker would have no such
    // child.
    QAbstractItemView* view = picker->findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    QHeaderView* header = static_cast<QTreeView*>(view)->header();
    // Five rows are the fixture's three files and subfolder plus the large file. The directory is
    // listed in the background, so widths measured before all rows are in would say nothing about
    // the large file.
    const auto fits = [view, header](int column) {
        return view->model()->rowCount(view->rootIndex()) == 5 &&
               header->sectionSize(column) >= view->sizeHintForColumn(column);
    };
    // Column 1 of Qt's file model is the size and column 2 the type. Each is polled because the
    // widths may be adjusted only after the rows arrive.
    EXPECT_TRUE(spin_until([&] { return fits(1); }, 3000))
        << "size column " << header->sectionSize(1) << " < " << view->sizeHintForColumn(1);
    EXPECT_TRUE(spin_until([&] { return fits(2); }, 3000))
        << "type column " << header->sectionSize(2) << " < " << view->sizeHintForColumn(2);
    picker->reject();
}
