// What the page may reach on disk, and how files come back to it: after a
// crash (a file whose name is not UTF-8, a file named again on the command
// line, a file too big to arrive at once) and after a change on disk.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "editor_process.hpp"
#include "tests/support/process_testing.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vyr::process::testing::read_file;
using vyr::process::testing::write_file;
using vyr_e2e::crash_once_stored;
using vyr_e2e::Editor;
using vyr_e2e::page_ready;
using vyr_e2e::page_says;
using vyr_e2e::prefs_store;

const std::string kDocuments = "JSON.stringify(window.vyrWorkspace.documents().map(d => [d.name, d.text, d.dirty]))";
const std::string kNotice = "document.querySelector('.vyr-notice')?.textContent ?? ''";

// A request sent on the page's own channel, as any script in the page could
// send it; its outcome lands in window.__asked.
std::string ask_host(const std::string& call) {
    return "(window.__asked = 'pending', (async () => " + call +
           ")().then(v => { window.__asked = 'answered ' + JSON.stringify(v); },"
           " e => { window.__asked = 'refused ' + e.message; }), 'asked')";
}
std::string request(const std::string& method, const std::string& value) {
    return ask_host("window.vyrChannel.request('" + method + "', " + value + ", {timeout: 20000})");
}

bool menu(Editor& editor, const char* key) { return editor.step({{"op", "menu"}, {"key", key}}).value("ok", false); }
bool choose_file(Editor& editor, const fs::path& path) {
    return menu(editor, "open") && editor.step({{"op", "respond"}, {"path", path.string()}}).value("ok", false);
}

TEST(EditorFiles, ThePageReachesOnlyTheFilesThePersonChose) {
    vyr::process::testing::TempDir root;
    const fs::path secret = root.path() / "docs" / "secret.txt";
    const fs::path unopened = root.path() / "docs" / "unopened.txt";
    write_file(secret, "private\n");
    write_file(unopened, "theirs\n");
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();

    // "open" naming a path shows the open dialog; dismissed, nothing is read.
    for (const std::string& named :
         {std::string("/etc/passwd"), std::string("file:///etc/hostname"), secret.string()}) {
        SCOPED_TRACE(named);
        ASSERT_TRUE(page_says(editor, request("open", json(named).dump()), "asked"));
        ASSERT_TRUE(editor.step({{"op", "assert_presented"}}).value("ok", false)) << "the dialog is the person's";
        ASSERT_TRUE(editor.step({{"op", "respond"}, {"dismiss", true}}).value("ok", false));
        EXPECT_TRUE(page_says(editor, "window.__asked", "answered null"));
    }
    // A save of a document the host never opened writes nothing and asks nothing.
    for (const char* id : {"1", "2"}) {
        ASSERT_TRUE(page_says(
            editor,
            ask_host("{ await window.vyrChannel.sendBytes('save', new TextEncoder().encode('overwritten'), {});"
                     " return window.vyrChannel.request('save', {id: " +
                     std::string(id) + "}, {timeout: 20000}); }"),
            "asked"));
        EXPECT_TRUE(page_says(editor, "window.__asked", "refused Save"));
    }
    // Nor does a recovery key the host never gave reach a file.
    ASSERT_TRUE(page_says(editor, request("restore", "1"), "asked"));
    EXPECT_TRUE(page_says(editor, "window.__asked", "refused Open"));
    EXPECT_EQ(read_file(unopened), "theirs\n");
    EXPECT_TRUE(page_says(
        editor, "String(window.vyrWorkspace.documents().some(d => /private|root:|theirs/.test(d.text)))", "false"));

    // The person's own choice opens, and saves in place.
    ASSERT_TRUE(choose_file(editor, secret));
    ASSERT_TRUE(page_says(editor, kDocuments, "[\"secret.txt\",\"private\\n\",false]"));
    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('mine\\n'), 'edited')", "edited"));
    ASSERT_TRUE(menu(editor, "save"));
    EXPECT_TRUE(page_says(editor, kDocuments, "[\"secret.txt\",\"mine\\n\",false]"));
    EXPECT_EQ(read_file(secret), "mine\n");
}

// The host keeps the path's own bytes: a file named in Latin-1 comes back after
// a crash, shown by a readable name, and saves to that very file.
TEST(EditorFiles, AFileWhoseNameIsNotUtf8ComesBackAfterACrash) {
    vyr::process::testing::TempDir root;
    const fs::path file = root.path() / "docs" / "caf\xe9.txt";
    write_file(file, "au lait\n");
    std::string app_id;
    {
        Editor editor(root.path(), {}, {file.string()});
        app_id = editor.app_id();
        editor.connect();
        ASSERT_TRUE(page_says(editor, kDocuments, "au lait")) << editor.log();
        ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('noir\\n'), 'edited')", "edited"));
        crash_once_stored(editor, prefs_store(root.path(), app_id), {"noir"});
    }
    Editor editor(root.path(), {"VYR_APP_ID=" + app_id});
    editor.connect();
    EXPECT_TRUE(page_says(editor, kDocuments, "[[\"caf\xEF\xBF\xBD.txt\",\"noir\\n\",true]]")) << editor.log();
    ASSERT_TRUE(menu(editor, "save"));
    EXPECT_TRUE(page_says(editor, kDocuments, "[[\"caf\xEF\xBF\xBD.txt\",\"noir\\n\",false]]"));
    EXPECT_EQ(read_file(file), "noir\n");
}

// A file the restored session holds, named again on the command line or handed
// over by a second start: one tab, with the file's text, that saves in place.
TEST(EditorFiles, AFileTheRestoredSessionHoldsOpensOnceFromTheCommandLine) {
    vyr::process::testing::TempDir root;
    const fs::path docs = root.path() / "docs";
    write_file(docs / "query.sql", "SELECT 1;\n");
    write_file(docs / "other.txt", "other\n");
    const std::string once =
        "(() => { const q = window.vyrWorkspace.documents().filter(d => d.name === 'query.sql');"
        " return q.length + ':' + q.map(d => d.text + ':' + d.dirty).join(); })()";
    std::string app_id;
    {
        Editor editor(root.path());
        app_id = editor.app_id();
        editor.connect();
        ASSERT_TRUE(page_ready(editor)) << editor.log();
        ASSERT_TRUE(choose_file(editor, docs / "query.sql"));
        ASSERT_TRUE(choose_file(editor, docs / "other.txt"));
        ASSERT_TRUE(page_says(editor, kDocuments, "other.txt"));
        crash_once_stored(editor, prefs_store(root.path(), app_id), {"other.txt"});
    }
    {
        Editor editor(root.path(), {"VYR_APP_ID=" + app_id}, {"query.sql"}, docs);
        editor.connect();
        ASSERT_TRUE(page_says(editor, kDocuments, "[\"other.txt\",\"other\\n\",false]")) << editor.log();
        ASSERT_TRUE(page_says(editor, once, "1:SELECT 1;\n:false"));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_TRUE(page_says(editor, once, "1:SELECT 1;\n:false")) << "still one, once everything arrived";
        EXPECT_TRUE(page_says(
            editor, "String(window.vyrWorkspace.documents().find(d => d.id === window.vyrWorkspace.active())?.name)",
            "query.sql"));
        ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('SELECT 2;\\n'), 'edited')", "edited"));
        ASSERT_TRUE(menu(editor, "save"));
        EXPECT_TRUE(page_says(editor, once, "1:SELECT 2;\n:false")) << "saved without a dialog";
        EXPECT_EQ(read_file(docs / "query.sql"), "SELECT 2;\n");
        crash_once_stored(editor, prefs_store(root.path(), app_id), {"query.sql"});
    }
    // Restored first, then handed over by a second start.
    Editor editor(root.path(), {"VYR_APP_ID=" + app_id});
    editor.connect();
    ASSERT_TRUE(page_says(editor, once, "1:SELECT 2;\n:false")) << editor.log();
    ASSERT_TRUE(page_says(editor, kDocuments, "[\"other.txt\",\"other\\n\",false]"));
    ASSERT_TRUE(
        page_says(editor,
                  "(document.querySelectorAll('.vyr-tab .vyr-tab-name').forEach(t => t.textContent === 'other.txt' &&"
                  " t.closest('.vyr-tab').click()), 'chosen')",
                  "chosen"));
    ASSERT_TRUE(page_says(
        editor, "String(window.vyrWorkspace.documents().find(d => d.id === window.vyrWorkspace.active())?.name)",
        "other.txt"));
    EXPECT_EQ(vyr_e2e::run_second_instance(root.path(), app_id, docs, {"query.sql"}), 0);
    EXPECT_TRUE(page_says(
        editor, "String(window.vyrWorkspace.documents().find(d => d.id === window.vyrWorkspace.active())?.name)",
        "query.sql"));
    EXPECT_TRUE(page_says(editor, once, "1:SELECT 2;\n:false"));
    EXPECT_TRUE(page_says(editor, "String(window.vyrWorkspace.documents().length)", "2"));
}

// Save refuses a file changed on disk; Revert and Reopen then show the disk's text.
TEST(EditorFiles, RevertAndReopenReadAFileChangedOnDisk) {
    vyr::process::testing::TempDir root;
    const fs::path notes = root.path() / "docs" / "notes.txt";
    write_file(notes, "one\n");
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    ASSERT_TRUE(choose_file(editor, notes));
    ASSERT_TRUE(page_says(editor, kDocuments, "[\"notes.txt\",\"one\\n\",false]"));
    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('mine\\n'), 'edited')", "edited"));
    write_file(notes, "theirs\n");
    ASSERT_TRUE(menu(editor, "save"));
    EXPECT_TRUE(
        page_says(editor, kNotice, "The file has changed on disk. Use Save as to keep both versions. notes.txt"));
    EXPECT_EQ(read_file(notes), "theirs\n");

    // Revert to saved, from the palette, confirmed.
    auto press = [&](const std::string& key, std::vector<std::string> modifiers = {}) {
        json reply = editor.step({{"op", "key"}, {"key", key}, {"id", "editor"}, {"modifiers", modifiers}});
        EXPECT_TRUE(reply.value("ok", false)) << key << ": " << reply.dump();
    };
    press("p", {"ctrl", "shift"});
    ASSERT_TRUE(page_says(editor, "String(document.activeElement?.className)", "vyr-palette-input"));
    ASSERT_TRUE(editor.step({{"op", "input"}, {"id", "editor"}, {"text", "Revert to saved"}}).value("ok", false));
    ASSERT_TRUE(page_says(editor, "document.querySelector('.vyr-palette-item[aria-selected=\"true\"]').textContent",
                          "Revert to saved"));
    press("Enter");
    ASSERT_TRUE(page_says(editor, "document.querySelector('.vyr-dialog .vyr-primary')?.textContent ?? ''", "Restore"));
    ASSERT_TRUE(
        page_says(editor, "(document.querySelector('.vyr-dialog .vyr-primary').click(), 'restored')", "restored"));
    EXPECT_TRUE(page_says(editor, kDocuments, "[\"notes.txt\",\"theirs\\n\",false]"));
    // The host knows the file as it is now: the next save goes through.
    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('after\\n'), 'edited')", "edited"));
    ASSERT_TRUE(menu(editor, "save"));
    EXPECT_TRUE(page_says(editor, kDocuments, "[\"notes.txt\",\"after\\n\",false]"));
    EXPECT_EQ(read_file(notes), "after\n");

    // Closed, changed on disk, reopened: the disk's text.
    ASSERT_TRUE(menu(editor, "close"));
    ASSERT_TRUE(
        page_says(editor, "String(window.vyrWorkspace.documents().some(d => d.name === 'notes.txt'))", "false"));
    write_file(notes, "outside\n");
    ASSERT_TRUE(menu(editor, "reopen"));
    EXPECT_TRUE(page_says(editor, kDocuments, "[\"notes.txt\",\"outside\\n\",false]"));
}

// What recovery brings back besides texts: an untitled document's language, and
// a big file whose progress shows in its tab's place while it arrives.
TEST(EditorFiles, RecoveryKeepsTheLanguageAndShowsABigFileArriving) {
    vyr::process::testing::TempDir root;
    const fs::path big = root.path() / "docs" / "tides.log";
    const std::string line = "The tide comes in, the tide goes out; the harbour keeps its count.\n";
    std::string text;
    while (text.size() + line.size() <= 30 * 1024 * 1024) text += line;
    write_file(big, text);
    std::string app_id;
    {
        Editor editor(root.path(), {}, {big.string()});
        app_id = editor.app_id();
        editor.connect();
        ASSERT_TRUE(page_says(editor,
                              "String(window.vyrWorkspace.documents().find(d => d.name === 'tides.log')?.text.length)",
                              std::to_string(text.size())))
            << editor.log();
        ASSERT_TRUE(vyr_e2e::new_document(editor));
        ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('SELECT 1;'), 'edited')", "edited"));
        ASSERT_TRUE(page_says(editor,
                              "(() => { const s = document.querySelector('.vyr-picker-language'); s.value = 'sql';"
                              " s.dispatchEvent(new Event('change')); return 'picked ' + s.value; })()",
                              "picked sql"));
        ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('SELECT 2;'), 'edited')", "edited"));
        // The big file is the active one when the process dies.
        ASSERT_TRUE(page_says(
            editor,
            "(document.querySelectorAll('.vyr-tab .vyr-tab-name').forEach(t => t.textContent === 'tides.log' &&"
            " t.closest('.vyr-tab').click()), 'chosen')",
            "chosen"));
        ASSERT_TRUE(page_says(
            editor, "String(window.vyrWorkspace.documents().find(d => d.id === window.vyrWorkspace.active())?.name)",
            "tides.log"));
        // The crash comes once the host stores the big file as the active one.
        crash_once_stored(editor, prefs_store(root.path(), app_id), {"{\"active\":0,", "SELECT 2;"});
    }
    Editor editor(root.path(), {"VYR_APP_ID=" + app_id});
    editor.connect();
    json arriving = vyr_e2e::eval(editor,
                                  "(() => { const t = document.querySelector('.vyr-tab.vyr-arriving');"
                                  " return t ? t.textContent + '|' + t.querySelector('progress').max : ''; })()",
                                  "tides.log|" + std::to_string(text.size()));
    EXPECT_TRUE(arriving.value("ok", false)) << arriving.dump() << editor.log();
    EXPECT_TRUE(
        page_says(editor,
                  "String(window.vyrWorkspace.documents().find(d => d.id === window.vyrWorkspace.active())?.text.length"
                  " + '|' + !document.querySelector('.vyr-arriving'))",
                  std::to_string(text.size()) + "|true"));
    ASSERT_TRUE(
        page_says(editor,
                  "(document.querySelectorAll('.vyr-tab .vyr-tab-name').forEach(t => t.textContent === 'Untitled' &&"
                  " t.closest('.vyr-tab').click()), 'chosen')",
                  "chosen"));
    EXPECT_TRUE(page_says(editor, kDocuments, "[\"Untitled\",\"SELECT 2;\",true]"));
    EXPECT_TRUE(page_says(editor, "document.querySelector('.vyr-picker-language').value", "sql"));
}

}  // namespace

// Many files named at once all open, in the order given, each with its own
// text; one that cannot be read is named and the rest still open. The tabs
// follow the documents through the batch and through later changes.
TEST(EditorFiles, ManyFilesNamedAtOnceOpenInOrderWithTheirText) {
    vyr::process::testing::TempDir root;
    const fs::path docs = root.path() / "docs";
    std::vector<std::string> args;
    json expected = json::array();
    for (int i = 1; i <= 80; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        if (i == 40) {
            args.push_back("missing.txt");  // between the others
            continue;
        }
        write_file(docs / name, "text of " + name + "\n");
        args.push_back(name);
        expected.push_back(json::array({name, "text of " + name + "\n", false}));
    }
    Editor editor(root.path(), {}, args, docs);
    editor.connect();
    // The page's own example documents open beside them.
    const std::string named =
        "JSON.stringify(window.vyrWorkspace.documents().filter(d => /^f[0-9]+[.]txt$/.test(d.name))"
        ".map(d => [d.name, d.text, d.dirty]))";
    ASSERT_TRUE(page_says(editor, named, expected.dump())) << editor.log();
    EXPECT_TRUE(page_says(editor, kNotice, "missing.txt"));
    const std::string tabs =
        "JSON.stringify([...document.querySelectorAll('.vyr-tab:not(.vyr-arriving)')]"
        ".filter(t => /^f[0-9]+[.]txt$/.test(t.querySelector('.vyr-tab-name').textContent)).map(t =>"
        " [t.querySelector('.vyr-tab-name').textContent, t.getAttribute('aria-selected'), t.dataset.dirty]))";
    json shown = json::array();
    for (std::size_t i = 0; i < expected.size(); ++i)
        shown.push_back(json::array({expected[i][0], i + 1 == expected.size() ? "true" : "false", "false"}));
    EXPECT_TRUE(page_says(editor, tabs, shown.dump()));
    // Drawn once the last came: its tab scrolled into the strip, its text in the editor.
    const std::string last = expected.back()[0].get<std::string>();
    const std::string last_shown =
        "(() => { const strip = document.querySelector('.vyr-tabs').getBoundingClientRect();"
        " const tab = document.querySelector('.vyr-tab[aria-selected=\"true\"]').getBoundingClientRect();"
        " return [tab.left >= strip.left - 0.5 && tab.right <= strip.right + 0.5,"
        " document.querySelector('.cm-content').textContent].join(' '); })()";
    EXPECT_TRUE(page_says(editor, last_shown, "true text of " + last)) << editor.log();

    // An edit marks only its own tab; choosing another moves the selection; a closed one goes.
    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('changed\\n'), 'edited')", "edited"));
    shown.back()[2] = "true";
    EXPECT_TRUE(page_says(editor, tabs, shown.dump()));
    ASSERT_TRUE(
        page_says(editor,
                  "(document.querySelectorAll('.vyr-tab .vyr-tab-name').forEach(t => t.textContent === 'f1.txt' &&"
                  " t.closest('.vyr-tab').click()), 'chosen')",
                  "chosen"));
    shown.back()[1] = "false";
    shown[0][1] = "true";
    EXPECT_TRUE(page_says(editor, tabs, shown.dump()));
    ASSERT_TRUE(page_says(
        editor, "(document.querySelector('.vyr-tab[aria-selected=\"true\"] .vyr-tab-close').click(), 'closed')",
        "closed"));
    json names = json::array();
    for (std::size_t i = 1; i < expected.size(); ++i) names.push_back(expected[i][0]);
    EXPECT_TRUE(page_says(editor,
                          "JSON.stringify([...document.querySelectorAll('.vyr-tab:not(.vyr-arriving) .vyr-tab-name')]"
                          ".map(t => t.textContent).filter(n => /^f[0-9]+[.]txt$/.test(n)))",
                          names.dump()));
}
