// Starts the editor with a private application id and folders, a free port and a
// random token, and drives it over the automation protocol like a client would.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/process/atomic_file.hpp"
#include "app_process.hpp"
#include "editor_process.hpp"
#include "tests/support/process_testing.hpp"
#include "x_server.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vyr::process::testing::read_file;
using vyr::process::testing::write_file;
using vyr_e2e::Editor;
using vyr_e2e::eval;
using vyr_e2e::page_ready;
using vyr_e2e::page_says;
using vyr_e2e::run_second_instance;

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(EditorE2E, OpenEditSaveConflictAndClose) {
    vyr::process::testing::TempDir root;
    fs::path docs = root.path() / "docs";
    write_file(docs / "notes.txt", "hello\n");
    Editor editor(root.path());
    editor.connect();

    json ready = editor.step({{"op", "wait_for"}, {"id", "editor"}, {"timeout_secs", 30}});
    ASSERT_TRUE(ready.value("ok", false)) << ready.dump() << editor.log();
    // The page has started its session once the examples are open.
    ASSERT_TRUE(page_ready(editor)) << editor.log();

    // Open by menu and the scripted dialog.
    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "open"}}).value("ok", false));
    ASSERT_TRUE(editor.step({{"op", "respond"}, {"path", (docs / "notes.txt").string()}}).value("ok", false));
    json opened = eval(editor, "JSON.stringify(window.vyrWorkspace.documents().map(d => d.name + '=' + d.text))",
                       "notes.txt=hello\\n");
    ASSERT_TRUE(opened.value("ok", false)) << opened.dump();

    // Edit as typing would, then save as.
    ASSERT_TRUE(eval(editor, "(window.vyrWorkspace.edit('changed\\n'), 'edited')", "edited").value("ok", false));
    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "save_as"}}).value("ok", false));
    ASSERT_TRUE(editor.step({{"op", "respond"}, {"path", (docs / "out.txt").string()}}).value("ok", false));
    json clean =
        eval(editor, "String(window.vyrWorkspace.documents().find(d => d.name === 'out.txt')?.dirty)", "false");
    ASSERT_TRUE(clean.value("ok", false)) << clean.dump();
    EXPECT_EQ(read_file(docs / "out.txt"), "changed\n");

    // Changed behind the editor's back: the save is refused ("Conflict" to the page), the
    // document stays unsaved and the file stays theirs.
    write_file(docs / "out.txt", "theirs\n");
    ASSERT_TRUE(eval(editor, "(window.vyrWorkspace.edit('mine\\n'), 'edited')", "edited").value("ok", false));
    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "save"}}).value("ok", false));
    json still_dirty =
        eval(editor, "String(window.vyrWorkspace.documents().find(d => d.name === 'out.txt')?.dirty)", "true");
    EXPECT_TRUE(still_dirty.value("ok", false)) << still_dirty.dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(read_file(docs / "out.txt"), "theirs\n");

    // Keep the text elsewhere, then close: nothing unsaved, so the program ends with 0.
    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "save_as"}}).value("ok", false));
    ASSERT_TRUE(editor.step({{"op", "respond"}, {"path", (docs / "kept.txt").string()}}).value("ok", false));
    ASSERT_TRUE(eval(editor, "String(window.vyrWorkspace.documents().some(d => d.dirty))", "false").value("ok", false));
    EXPECT_EQ(read_file(docs / "kept.txt"), "mine\n");
    editor.send_once({{"op", "close_window"}});
    EXPECT_EQ(editor.wait_exit(std::chrono::seconds(30)), 0) << editor.log();

    // No temporary file is left beside the documents.
    EXPECT_EQ(names_in(docs), (std::set<std::string>{"kept.txt", "notes.txt", "out.txt"}));
}

// The status bar's pickers: converting line breaks and switching the byte order
// mark change the bytes the next save writes, and a language picked there
// highlights the text.
TEST(EditorE2E, StatusBarPickersChangeWhatIsSavedAndHowTheTextIsShown) {
    vyr::process::testing::TempDir root;
    fs::path docs = root.path() / "docs";
    write_file(docs / "windows.txt", "one\r\ntwo\r\n");
    write_file(docs / "mixed.txt", "a\r\nb\nc\rd");
    write_file(docs / "query.txt", "SELECT name FROM shots;\n");
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    auto open = [&](const std::string& name) {
        ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "open"}}).value("ok", false));
        ASSERT_TRUE(editor.step({{"op", "respond"}, {"path", (docs / name).string()}}).value("ok", false));
        ASSERT_TRUE(page_says(
            editor, "document.querySelector('.vyr-tab[aria-selected=\"true\"] .vyr-tab-name').textContent", name));
    };
    auto pick = [](const std::string& picker, const std::string& value) {
        return "(() => { const s = document.querySelector('.vyr-picker-" + picker + "'); s.value = '" + value +
               "'; s.dispatchEvent(new Event('change')); return 'picked ' + s.value; })()";
    };
    auto shown = [](const std::string& picker) {
        return "(() => { const s = document.querySelector('.vyr-picker-" + picker +
               "'); return s.value + ':' + "
               "s.selectedOptions[0].textContent; })()";
    };
    auto save_and_read = [&](const std::string& name) {
        EXPECT_TRUE(page_says(
            editor, "String(window.vyrWorkspace.documents().find(d => d.name === '" + name + "').dirty)", "true"));
        EXPECT_TRUE(editor.step({{"op", "menu"}, {"key", "save"}}).value("ok", false));
        EXPECT_TRUE(page_says(
            editor, "String(window.vyrWorkspace.documents().find(d => d.name === '" + name + "').dirty)", "false"));
        return read_file(docs / name);
    };

    open("windows.txt");
    ASSERT_TRUE(page_says(editor, shown("breaks"), "crlf:CRLF"));
    ASSERT_TRUE(page_says(editor, pick("breaks", "lf"), "picked lf"));
    EXPECT_EQ(save_and_read("windows.txt"), "one\ntwo\n");
    ASSERT_TRUE(page_says(editor, shown("encoding"), "utf8:UTF-8"));
    ASSERT_TRUE(page_says(editor, pick("encoding", "bom"), "picked bom"));
    EXPECT_EQ(save_and_read("windows.txt"), "\xEF\xBB\xBFone\ntwo\n");
    ASSERT_TRUE(page_says(editor, pick("encoding", "utf8"), "picked utf8"));
    EXPECT_EQ(save_and_read("windows.txt"), "one\ntwo\n");

    // A file that mixes its breaks says so, and converting writes one kind throughout.
    open("mixed.txt");
    ASSERT_TRUE(page_says(editor, shown("breaks"), "mixed:Mixed"));
    ASSERT_TRUE(page_says(editor, pick("breaks", "crlf"), "picked crlf"));
    EXPECT_EQ(save_and_read("mixed.txt"), "a\r\nb\r\nc\r\nd");

    // A text file read as SQL: its keywords are drawn as keywords.
    open("query.txt");
    ASSERT_TRUE(page_says(editor, shown("language"), "plain:Plain text"));
    const std::string keywords =
        "Array.from(document.querySelectorAll('.cm-content .tok-keyword')).map(e => e.textContent).join(' ') || 'none'";
    ASSERT_TRUE(page_says(editor, keywords, "none"));
    ASSERT_TRUE(page_says(editor, pick("language", "sql"), "picked sql"));
    EXPECT_TRUE(page_says(editor, keywords, "SELECT FROM"));
    EXPECT_TRUE(page_says(editor, shown("language"), "sql:SQL"));
    EXPECT_EQ(read_file(docs / "query.txt"), "SELECT name FROM shots;\n") << "picking a language changes no byte";
}

// A plain start, with no runtime folder from the session, writes every line of
// standard error in the logger's format, headless and on an X display (where the
// engine has its own log to say more), and the folder it makes is private.
TEST(EditorE2E, APlainStartLogsOnlyInTheLoggersFormat) {
    vyr_e2e::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::vector<std::vector<std::string>> platforms = {{"QT_QPA_PLATFORM=offscreen"},
                                                             {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.display()}};
    const std::regex logger_line(R"(^(ERROR|WARN |INFO |DEBUG|TRACE) [A-Za-z0-9_:.-]+: .*$)");
    for (const auto& platform : platforms) {
        SCOPED_TRACE(platform.front());
        vyr::process::testing::TempDir root;
        fs::create_directories(root.path() / "tmp");
        std::vector<std::string> env = platform;
        env.push_back("XDG_RUNTIME_DIR=");
        env.push_back("TMPDIR=" + (root.path() / "tmp").string());
        Editor editor(root.path(), env);
        editor.connect();
        ASSERT_TRUE(page_ready(editor)) << editor.log();
        // What the engine writes while the page settles comes in too.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        editor.send_once({{"op", "close_window"}});
        EXPECT_EQ(editor.wait_exit(std::chrono::seconds(30)), 0) << editor.log();

        std::istringstream lines(editor.log());
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            ++count;
            EXPECT_TRUE(std::regex_match(line, logger_line)) << "not in the logger's format: " << line;
        }
        EXPECT_GT(count, 0);
        std::error_code ec;
        fs::path runtime;
        for (const auto& e : fs::directory_iterator(root.path() / "tmp", ec))
            if (e.path().filename().string().starts_with("runtime-")) runtime = e.path();
        ASSERT_FALSE(runtime.empty()) << editor.log();
        EXPECT_EQ(fs::status(runtime).permissions() & fs::perms::all, fs::perms::owner_all);
    }
}

const std::string kActiveText =
    "JSON.stringify(window.vyrWorkspace.documents().find(d => d.id === window.vyrWorkspace.active())?.text)";

// The Edit menu's standard items act on the page's whole text as their names
// say, on several lines, also after a script focused the editor.
TEST(EditorE2E, EditMenuSelectAllCutAndPasteChangeTheDocument) {
    vyr::process::testing::TempDir root;
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    ASSERT_TRUE(
        eval(editor, "(window.vyrWorkspace.edit('one two\\nthree four\\n'), 'edited')", "edited").value("ok", false));
    ASSERT_TRUE(eval(editor, kActiveText, "\"one two\\nthree four\\n\"").value("ok", false));
    ASSERT_TRUE(
        eval(editor, "(document.querySelector('.cm-content').focus(), 'focused')", "focused").value("ok", false));

    auto choose = [&](const char* item) {
        json chosen = editor.step({{"op", "menu"}, {"item", item}, {"path", {"Edit"}}});
        EXPECT_TRUE(chosen.is_object() && chosen.value("ok", false)) << item << ": " << chosen.dump();
    };
    choose("Select All");
    choose("Cut");
    json cut = eval(editor, kActiveText, "\"\"");
    EXPECT_TRUE(cut.value("ok", false)) << cut.dump() << " (a cut of one line leaves the other)";
    choose("Paste");
    choose("Paste");
    json pasted = eval(editor, kActiveText, "\"one two\\nthree four\\none two\\nthree four\\n\"");
    EXPECT_TRUE(pasted.value("ok", false)) << pasted.dump();
    choose("Select All");
    choose("Copy");
    choose("Paste");
    json copied = eval(editor, kActiveText, "\"one two\\nthree four\\none two\\nthree four\\n\"");
    EXPECT_TRUE(copied.value("ok", false)) << copied.dump() << " (pasting over the whole copy keeps it)";
}

// Typed text and keys reach the editor's document as a person's typing does,
// and every open document stays open.
TEST(EditorE2E, TypedTextAndKeysReachTheDocumentAndKeepEveryDocument) {
    vyr::process::testing::TempDir root;
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    const std::string count = "window.vyrWorkspace.documents().length";
    ASSERT_TRUE(eval(editor, "(window.countAtStart = " + count + ", 'counted')", "counted").value("ok", false));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "new_doc"}}).value("ok", false));
    // The page opens them after the menu step answered.
    const std::string ids = "window.vyrWorkspace.documents().map(d => d.id).join(',')";
    json before = eval(
        editor, "String(" + count + " === window.countAtStart + 2 && !!(window.openBefore = " + ids + "))", "true");
    ASSERT_TRUE(before.value("ok", false)) << before.dump();
    ASSERT_TRUE(
        eval(editor, "(document.querySelector('.cm-content').focus(), 'focused')", "focused").value("ok", false));

    json typed = editor.step({{"op", "input"}, {"id", "editor"}, {"text", "one two\nthree four\n"}});
    ASSERT_TRUE(typed.value("ok", false)) << typed.dump();
    json text = eval(editor, kActiveText, "\"one two\\nthree four\\n\"");
    EXPECT_TRUE(text.value("ok", false)) << text.dump();

    // Ctrl+Z as a person presses it: down, then up; the typing is undone.
    for (const char* phase : {"down", "up"}) {
        json key =
            editor.step({{"op", "key"}, {"key", "z"}, {"id", "editor"}, {"modifiers", {"ctrl"}}, {"phase", phase}});
        EXPECT_TRUE(key.value("ok", false)) << key.dump();
    }
    json undone = eval(editor, "String(" + kActiveText + " !== JSON.stringify('one two\\nthree four\\n'))", "true");
    EXPECT_TRUE(undone.value("ok", false)) << undone.dump();
    json still = eval(editor, "String(" + ids + " === window.openBefore)", "true");
    EXPECT_TRUE(still.value("ok", false)) << still.dump() << " (the same page, every document still open)";
}

// Typed characters beyond the basic plane arrive whole; a long text arrives as
// one insertion, and the step answers once the document holds it.
TEST(EditorE2E, TypedTextArrivesWholeAndTheStepAnswersOnceItIsThere) {
    vyr::process::testing::TempDir root;
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    ASSERT_TRUE(vyr_e2e::new_document(editor));
    ASSERT_TRUE(
        eval(editor, "(document.querySelector('.cm-content').focus(), 'focused')", "focused").value("ok", false));

    // U+1F600, U+1D11E, U+2070E and U+1F468 U+200D U+1F469 (a joined pair).
    const std::string astral =
        "a\xF0\x9F\x98\x80"
        "b\xF0\x9D\x84\x9E c\xF0\xA0\x9C\x8E "
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
    json typed = editor.step({{"op", "input"}, {"id", "editor"}, {"text", astral}});
    ASSERT_TRUE(typed.value("ok", false)) << typed.dump();
    json code_points =
        eval(editor, "Array.from(JSON.parse(" + kActiveText + ")).map(c => c.codePointAt(0).toString(16)).join(' ')",
             "61 1f600 62 1d11e 20 63 2070e 20 1f468 200d 1f469");
    EXPECT_TRUE(code_points.value("ok", false)) << code_points.dump();

    // About 100 KB over many lines: the step's answer comes after the text is there.
    std::string long_text;
    for (int i = 0; long_text.size() < 100 * 1024; ++i)
        long_text += "line " + std::to_string(i) + " \xF0\x9F\x98\x80 of the long text\n";
    ASSERT_TRUE(
        editor.step({{"op", "key"}, {"key", "a"}, {"id", "editor"}, {"modifiers", {"ctrl"}}}).value("ok", false));
    json long_typed = editor.step({{"op", "input"}, {"id", "editor"}, {"text", long_text}}, std::chrono::seconds(60));
    ASSERT_TRUE(long_typed.value("ok", false)) << long_typed.dump();
    const std::string summary =
        "(t => t.length + ':' + t.slice(0, 12) + ':' + t.slice(-20))(JSON.parse(" + kActiveText + "))";
    std::size_t utf16_units = 0;
    for (unsigned char c : long_text) utf16_units += (c & 0xC0) == 0x80 ? 0 : (c >= 0xF0 ? 2 : 1);
    // The last 20 UTF-16 units: the smiley's pair and the 18 characters after it.
    // The first 12 UTF-16 units: "line 0 ", the smiley's pair and " of".
    const std::string expected =
        std::to_string(utf16_units) + ":line 0 \xF0\x9F\x98\x80 of:" + "\xF0\x9F\x98\x80 of the long text\n";
    json now = editor.send_once(
        {{"op", "web_eval"}, {"id", "editor"}, {"script", summary}, {"text", expected}, {"timeout_secs", 1.0}});
    EXPECT_TRUE(now.value("ok", false)) << "there as soon as the step answered: " << now.dump();
}

// With the French catalog the menus and the page speak French.
TEST(EditorE2E, FrenchMenusAndPage) {
    vyr::process::testing::TempDir root;
    Editor editor(root.path(), {"VYR_LOCALE=fr"});
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    for (auto [menu, item] : {std::pair{"Fichier", "Nouveau document"},
                              {"Édition", "Rechercher"},
                              {"Présentation", "Afficher ou masquer le panneau latéral"}}) {
        json chosen = editor.step({{"op", "menu"}, {"item", item}, {"path", {menu}}});
        EXPECT_TRUE(chosen.is_object() && chosen.value("ok", false)) << menu << " / " << item << ": " << chosen.dump();
    }
    // The new document carries the page's French name for an untitled text.
    json named = eval(editor, "window.vyrWorkspace.documents().map(d => d.name).join('|')", "Sans titre");
    EXPECT_TRUE(named.value("ok", false)) << named.dump();
}

// Closing the window as a person does (the window system's close request) asks
// the page: unsaved text keeps the window open until the person discards it.
TEST(EditorE2E, AClosedWindowWithUnsavedTextAsksThePageFirst) {
    vyr_e2e::EditorOnX on;
    ASSERT_TRUE(on.show({"VYR_LOCALE=fr"}));
    Editor& editor = on.editor();
    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('brouillon\\n'), 'edited')", "edited"));

    const std::string question = "document.querySelector('.vyr-dialog-text')?.textContent ?? 'none'";
    auto press = [](const std::string& label) {
        return "(Array.from(document.querySelectorAll('.vyr-dialog-buttons button'))"
               ".find(b => b.textContent === '" +
               label + "').click(), 'clicked')";
    };
    ASSERT_GT(vyr_e2e::request_close(on.server.display(), editor.pid()), 0);
    ASSERT_TRUE(page_says(editor, question, "Enregistrer les modifications"));
    ASSERT_TRUE(page_says(editor, press("Annuler"), "clicked"));
    // Cancelled: the window and the text stay.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(editor.wait_exit(std::chrono::seconds(0)));
    EXPECT_TRUE(page_says(editor, "String(window.vyrWorkspace.documents().some(d => d.dirty))", "true"));

    ASSERT_GT(vyr_e2e::request_close(on.server.display(), editor.pid()), 0);
    ASSERT_TRUE(page_says(editor, question, "Enregistrer les modifications"));
    // The window closes at once: the program may end before it answers the step.
    editor.send_once({{"op", "web_eval"}, {"id", "editor"}, {"script", press("Abandonner")}});
    EXPECT_EQ(editor.wait_exit(std::chrono::seconds(30)), 0) << editor.log();
}

// A second start of the same application hands its file, named relative to its own
// folder, to the running editor and ends with 0; the running editor opens it.
// A file whose bytes take longer than a moment to reach the page shows its tab
// with a progress bar while they come, then the document in the text area.
TEST(EditorE2E, ALongOpenShowsItsTabWithProgressThenTheDocument) {
    vyr::process::testing::TempDir root;
    fs::path docs = root.path() / "docs";
    // Close to the 32 MiB limit: its stream takes well over a second.
    const std::string line = "The tide comes in, the tide goes out; the harbour keeps its count.\n";
    std::string text;
    while (text.size() + line.size() <= 33554432) text += line;
    write_file(docs / "tides.log", text);
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(editor.step({{"op", "wait_for"}, {"id", "editor"}, {"timeout_secs", 30}}).value("ok", false))
        << editor.log();
    ASSERT_TRUE(page_ready(editor)) << editor.log();

    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "open"}}).value("ok", false));
    ASSERT_TRUE(editor.step({{"op", "respond"}, {"path", (docs / "tides.log").string()}}).value("ok", false));
    json arriving = eval(editor,
                         "(() => { const t = document.querySelector('.vyr-tab.vyr-arriving');"
                         " const bar = t && t.querySelector('progress');"
                         " return t ? t.textContent + '|' + bar.max + '|' + t.getAttribute('aria-disabled') : ''; })()",
                         "tides.log|" + std::to_string(text.size()) + "|true");
    ASSERT_TRUE(arriving.value("ok", false)) << arriving.dump() << editor.log();
    json opened = eval(editor,
                       "String(window.vyrWorkspace.documents().find(d => d.name === 'tides.log')?.text.length"
                       " + '|' + !document.querySelector('.vyr-arriving'))",
                       std::to_string(text.size()) + "|true");
    EXPECT_TRUE(opened.value("ok", false)) << opened.dump() << editor.log();
}

// Files named at the first start open in their tabs once the page is up; one
// that cannot open does not keep the others out.
TEST(EditorE2E, FilesOnTheCommandLineOpenAtStart) {
    vyr::process::testing::TempDir root;
    fs::path docs = root.path() / "docs";
    write_file(docs / "first.md", "# first\n");
    write_file(docs / "third.txt", "third\n");
    Editor editor(root.path(), {},
                  {(docs / "first.md").string(), (docs / "missing.md").string(), (docs / "third.txt").string()});
    editor.connect();
    json opened = eval(editor,
                       "JSON.stringify(window.vyrWorkspace.documents().filter(d => d.path)"
                       ".map(d => d.name + '=' + d.text))",
                       "[\"first.md=# first\\n\",\"third.txt=third\\n\"]");
    EXPECT_TRUE(opened.value("ok", false)) << opened.dump() << editor.log();
}

TEST(EditorE2E, SecondInstanceHandsItsFileToTheFirst) {
    vyr::process::testing::TempDir root;
    fs::path elsewhere = root.path() / "elsewhere";
    write_file(elsewhere / "second.md", "# from the second start\n");
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();

    EXPECT_EQ(run_second_instance(root.path(), editor.app_id(), elsewhere, {"second.md"}), 0);
    json opened = eval(editor, "JSON.stringify(window.vyrWorkspace.documents().map(d => d.name + '=' + d.text))",
                       "second.md=# from the second start\\n");
    EXPECT_TRUE(opened.value("ok", false)) << opened.dump() << editor.log();
}

}  // namespace

// The assertion and focus steps against the real native layer: the workspace
// web view's declared label and element id read back from its native peer.
TEST(EditorE2E, AssertionsFocusAndTheAuditReadTheNativeView) {
    vyr::process::testing::TempDir root;
    Editor editor(root.path());
    editor.connect();
    json ready = editor.step({{"op", "wait_for"}, {"id", "editor"}, {"timeout_secs", 30}});
    ASSERT_TRUE(ready.value("ok", false)) << ready.dump() << editor.log();

    struct Case {
        json step;
        bool ok;
    } cases[] = {
        {{{"op", "assert_visible"}, {"id", "editor"}}, true},
        {{{"op", "assert_missing"}, {"id", "no_such_view"}}, true},
        {{{"op", "assert_hidden"}, {"id", "editor"}}, false},
        {{{"op", "assert_native"}, {"id", "editor"}, {"visible", true}}, true},
        {{{"op", "assert_native"}, {"id", "editor"}, {"visible", false}}, false},
        {{{"op", "a11y_audit"}}, true},
        {{{"op", "a11y_audit"}, {"id", "editor"}}, true},
        {{{"op", "focus"}, {"id", "editor"}}, true},
        {{{"op", "assert_focused"}, {"id", "editor"}}, true},
    };
    for (const Case& c : cases) {
        json reply = editor.step(c.step, std::chrono::seconds(c.ok ? 20 : 1));
        EXPECT_EQ(reply.value("ok", false), c.ok) << c.step.dump() << " → " << reply.dump();
    }
    json frame = editor.step({{"op", "assert_frame"}, {"id", "editor"}, {"x", 0}, {"y", 0}});
    EXPECT_TRUE(frame.value("ok", false)) << frame.dump();
    EXPECT_FALSE(frame.contains("data") && frame["data"].contains("unread"))
        << "the native bounds were read: " << frame.dump();
}

// The capture pictures the window with the web page in it: autodrive's shot
// writes it at start, an in-process screenshot hands its PNG over, and a pixel
// the page paints is read back from the capture with the colour it has.
TEST(EditorE2E, CapturesShowThePageAndItsPixels) {
    vyr::process::testing::TempDir root;
    const fs::path shot = root.path() / "start.png";
    Editor editor(root.path(), {"VYR_AUTODRIVE=shot:" + shot.string()});
    editor.connect();
    json ready = editor.step({{"op", "wait_for"}, {"id", "editor"}, {"timeout_secs", 30}});
    ASSERT_TRUE(ready.value("ok", false)) << ready.dump() << editor.log();
    for (int i = 0; i < 100 && !fs::exists(shot); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(read_file(shot).substr(0, 8), "\x89PNG\r\n\x1a\n") << editor.log();

    const std::string paint =
        "(() => { const d = document.createElement('div'); d.id = 'swatch';"
        " d.style.cssText = 'position:fixed;left:0;top:0;right:0;bottom:0;background:#12ab34;z-index:2147483647';"
        " document.body.appendChild(d); return 'painted'; })()";
    ASSERT_TRUE(eval(editor, paint, "painted").value("ok", false));
    json pixel = editor.step(
        {{"op", "sample_pixel"}, {"id", "editor"}, {"x", 0.5}, {"y", 0.5}, {"color", "#12ab34"}, {"tolerance", 6}},
        std::chrono::seconds(30));
    EXPECT_TRUE(pixel.value("ok", false)) << pixel.dump();
    EXPECT_FALSE(pixel.contains("data")) << "the pixel was read, not assumed: " << pixel.dump();
    json wrong = editor.send_once(
        {{"op", "sample_pixel"}, {"id", "editor"}, {"x", 0.5}, {"y", 0.5}, {"color", "#ff0000"}, {"tolerance", 6}});
    EXPECT_FALSE(wrong.value("ok", true));
    EXPECT_NE(wrong.value("error", "").find("#12ab34 ≠ #ff0000"), std::string::npos) << wrong.dump();

    json screenshot = editor.step({{"op", "screenshot"}, {"name", "page"}, {"in_process", true}});
    ASSERT_TRUE(screenshot.value("ok", false)) << screenshot.dump();
    EXPECT_FALSE(screenshot.value("screenshot_unsupported", true));
    EXPECT_TRUE(screenshot.value("png_base64", "").starts_with("iVBORw0KGgo")) << "a PNG in Base64";
}

// A copy of a document downloaded from the command palette lands in the user's
// downloads folder (made when missing) as the bytes a save would write, its
// byte order mark and line breaks included; a second copy of the same name
// leaves the first as it was; the page says where each went.
TEST(EditorE2E, ADownloadedCopyLandsInTheDownloadsFolderWithoutReplacingOne) {
    vyr::process::testing::TempDir root;
    const fs::path home = root.path() / "home";
    const fs::path downloads = home / "Downloads";
    fs::create_directories(home);
    write_file(root.path() / "docs" / "notes.txt", "\xEF\xBB\xBFone\r\ntwo\r\n");
    Editor editor(root.path(),
                  {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(), "XDG_DOWNLOAD_DIR="});
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "open"}}).value("ok", false));
    ASSERT_TRUE(
        editor.step({{"op", "respond"}, {"path", (root.path() / "docs" / "notes.txt").string()}}).value("ok", false));
    ASSERT_TRUE(page_says(
        editor, "document.querySelector('.vyr-tab[aria-selected=\"true\"] .vyr-tab-name').textContent", "notes.txt"));
    // Unsaved text: the copy is what the document holds now, not the file.
    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('one\\r\\ntwo\\r\\nthree\\r\\n'), 'edited')", "edited"));
    ASSERT_TRUE(page_says(editor,
                          "document.querySelector('.vyr-picker-breaks').value + ' ' + "
                          "document.querySelector('.vyr-picker-encoding').value",
                          "crlf bom"));
    const std::string expected = "\xEF\xBB\xBFone\r\ntwo\r\nthree\r\n";

    auto press = [&](const std::string& key, std::vector<std::string> modifiers = {}) {
        json reply = editor.step({{"op", "key"}, {"key", key}, {"id", "editor"}, {"modifiers", modifiers}});
        EXPECT_TRUE(reply.value("ok", false)) << key << ": " << reply.dump();
    };
    auto download = [&] {
        press("p", {"ctrl", "shift"});
        ASSERT_TRUE(page_says(editor, "String(document.activeElement?.className)", "vyr-palette-input"));
        json typed = editor.step({{"op", "input"}, {"id", "editor"}, {"text", "Download"}});
        ASSERT_TRUE(typed.value("ok", false)) << typed.dump();
        ASSERT_TRUE(page_says(editor, "document.querySelector('.vyr-palette-item[aria-selected=\"true\"]').textContent",
                              "Download"));
        press("Enter");
        // The name asked for starts as the document's; Enter takes it.
        ASSERT_TRUE(
            page_says(editor, "document.querySelector('.vyr-dialog-field input')?.value ?? 'none'", "notes.txt"));
        ASSERT_TRUE(page_says(editor, "document.querySelector('.vyr-dialog-field span').textContent", "File name"));
        press("Enter");
    };
    auto holds = [](const fs::path& file, const std::string& bytes) {
        for (int i = 0; i < 200; ++i) {
            std::error_code ec;
            if (fs::exists(file, ec) && read_file(file) == bytes) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    const std::string notice = "document.querySelector('.vyr-notice').textContent";

    download();
    EXPECT_TRUE(holds(downloads / "notes.txt", expected)) << editor.log();
    EXPECT_TRUE(page_says(editor, notice, "Download started: " + (downloads / "notes.txt").string()));

    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('second\\r\\n'), 'edited')", "edited"));
    download();
    EXPECT_TRUE(holds(downloads / "notes (1).txt", "\xEF\xBB\xBFsecond\r\n")) << editor.log();
    EXPECT_TRUE(page_says(editor, notice, "Download started: " + (downloads / "notes (1).txt").string()));
    EXPECT_EQ(read_file(downloads / "notes.txt"), expected) << "the first copy stays";
    EXPECT_EQ(names_in(downloads), (std::set<std::string>{"notes (1).txt", "notes.txt"}));

    // Five downloads of one name in quick succession, none waited for: five
    // files, each under the name the page was told.
    ASSERT_TRUE(
        page_says(editor,
                  "(window.__notices = [], new MutationObserver(() => window.__notices.push("
                  "document.querySelector('.vyr-notice').textContent)).observe(document.querySelector('.vyr-notice'),"
                  " {childList: true, characterData: true, subtree: true}), 'watching')",
                  "watching"));
    for (int i = 0; i < 5; ++i) download();
    std::set<std::string> all{"notes (1).txt", "notes.txt"};
    for (int n = 2; n <= 6; ++n) {
        const std::string name = "notes (" + std::to_string(n) + ").txt";
        all.insert(name);
        EXPECT_TRUE(holds(downloads / name, "\xEF\xBB\xBFsecond\r\n")) << name << editor.log();
        EXPECT_TRUE(
            page_says(editor, "JSON.stringify(window.__notices)", "Download started: " + (downloads / name).string()));
    }
    EXPECT_EQ(names_in(downloads), all);

    // A file where the folder should be: nothing is saved, and the page says why.
    fs::rename(downloads, home / "kept");
    write_file(downloads, "not a folder");
    download();
    EXPECT_TRUE(
        page_says(editor, notice, "Couldn’t save the download in " + downloads.string() + ": a file, not a folder"));
    EXPECT_TRUE(page_says(editor, "document.querySelector('.vyr-notice').dataset.kind", "error"));
    EXPECT_EQ(read_file(downloads), "not a folder");
    EXPECT_TRUE(
        page_says(editor, "String(window.vyrWorkspace.documents().find(d => d.name === 'notes.txt')?.dirty)", "true"));
}
