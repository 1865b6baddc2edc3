// The editor as a person meets it on a desktop: its menus, a reload of its
// page, a crash and the next start, files that cannot be opened or saved,
// dropped files, a scaled screen and a second start while a dialog is open.
// Tests that need a window system's input run under their own Xvfb.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <X11/keysym.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <optional>
#include <regex>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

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

// A number the page computes: the automation reply says what a result holds only
// when it is not what was asked, so ask for what no result holds.
double page_number(Editor& editor, const std::string& script) {
    const std::regex result(R"re(result "([-0-9.e+]+)")re");
    for (int i = 0; i < 200; ++i) {
        json reply = editor.send_once({{"op", "web_eval"},
                                       {"id", "editor"},
                                       {"script", "String(" + script + ")"},
                                       {"contains", "\x01"},
                                       {"timeout_secs", 0.2}});
        std::smatch m;
        const std::string error = reply.is_object() ? reply.value("error", "") : "";
        if (std::regex_search(error, m, result)) return std::stod(m[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nan("");
}

const std::string kDocuments =
    "JSON.stringify(window.vyrWorkspace.documents().map(d => [d.name, d.path, d.text, d.dirty]))";
const std::string kNotice = "document.querySelector('.vyr-notice')?.textContent ?? ''";

using vyr_e2e::x_env;

// The screen point of a point of the page, in its CSS pixels (the page fills the window below its bars).
struct PagePoint {
    int x = 0, y = 0;
};
std::optional<PagePoint> on_screen(vyr_e2e::XClient& x, Editor& editor, double page_x, double page_y) {
    for (const auto& w : x.windows_of(editor.pid())) {
        if (w.override_redirect || w.transient_for != 0) continue;
        const double inner = page_number(editor, "window.innerHeight");
        if (!(inner > 0)) return std::nullopt;
        return PagePoint{w.x + static_cast<int>(page_x),
                         w.y + (w.height - static_cast<int>(inner)) + static_cast<int>(page_y)};
    }
    return std::nullopt;
}

// The centre of what a page expression's getBoundingClientRect() gives.
std::optional<PagePoint> centre_of(vyr_e2e::XClient& x, Editor& editor, const std::string& rect) {
    const double cx = page_number(editor, "(r => r.left + r.width / 2)(" + rect + ")");
    const double cy = page_number(editor, "(r => r.top + r.height / 2)(" + rect + ")");
    if (!(cx >= 0) || !(cy >= 0)) return std::nullopt;
    return on_screen(x, editor, cx, cy);
}

int popups_of(vyr_e2e::XClient& x, Editor& editor) {
    int n = 0;
    for (const auto& w : x.windows_of(editor.pid())) n += w.override_redirect ? 1 : 0;
    return n;
}

// Clicks the first or the last entry of the open menu.
enum Entry { First, Last };
void choose(vyr_e2e::XClient& x, Editor& editor, Entry entry) {
    for (const auto& w : x.windows_of(editor.pid())) {
        if (!w.override_redirect) continue;
        x.click(w.x + w.width / 2, entry == First ? w.y + 14 : w.y + w.height - 14);
        return;
    }
    ADD_FAILURE() << "no menu is open";
}

// Right-clicks show no browser menu on the page's surfaces; the text area's menu
// is the editor's own, offers the engine's spelling suggestions when spelling
// is on, and its Find reaches the page. The keys that reload a page do nothing.
TEST(EditorDesktop, TheTextAreaHasTheEditorsMenuAndThePageNoBrowserMenu) {
    vyr_e2e::EditorOnX on;
    ASSERT_TRUE(on.show());
    Editor& editor = on.editor();
    vyr_e2e::XClient& x = on.x;

    // The sidebar, the tab strip and the status bar: no menu at all.
    for (const char* surface : {".vyr-sidebar", ".vyr-tabs", ".vyr-status"}) {
        SCOPED_TRACE(surface);
        auto at =
            centre_of(x, editor, std::string("document.querySelector('") + surface + "').getBoundingClientRect()");
        ASSERT_TRUE(at);
        x.click(at->x, at->y, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(popups_of(x, editor), 0);
        x.key(XK_Escape);
    }

    // F5 and Ctrl+R leave the page as it is.
    ASSERT_TRUE(page_says(editor, "(window.__kept = 'here', 'marked')", "marked"));
    auto text = centre_of(x, editor, "document.querySelector('.cm-line').getBoundingClientRect()");
    ASSERT_TRUE(text);
    x.click(text->x, text->y);
    x.key(XK_q);
    ASSERT_TRUE(page_says(editor, kDocuments, "q")) << "the keys reach the page";
    x.key(XK_F5);
    x.key(XK_r, {XK_Control_L});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(page_says(editor, "String(window.__kept)", "here")) << "the page was reloaded";

    // Spelling on, a misspelled word: the menu's first entry replaces it.
    ASSERT_TRUE(page_says(
        editor, "(document.querySelector('[aria-describedby=\"vyr-spell-hint\"]').click(), 'clicked')", "clicked"));
    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('Helo there\\n'), 'edited')", "edited"));
    ASSERT_TRUE(page_says(editor, "document.querySelector('.cm-content').getAttribute('spellcheck')", "true"));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the engine checks the text when idle
    auto word =
        centre_of(x, editor,
                  "(() => { const r = document.createRange(); const t = document.querySelector('.cm-line').firstChild;"
                  " r.setStart(t, 1); r.setEnd(t, 3); return r.getBoundingClientRect(); })()");
    ASSERT_TRUE(word);
    x.click(word->x, word->y);
    x.click(word->x, word->y, 3);
    ASSERT_TRUE(vyr_e2e::wait_until([&] { return popups_of(x, editor) == 1; })) << editor.log();
    choose(x, editor, First);
    const std::string first_line =
        "window.vyrWorkspace.documents().find(d => d.id === window.vyrWorkspace.active()).text.split('\\n')[0]";
    EXPECT_TRUE(page_says(
        editor, "String(" + first_line + " !== 'Helo there' && " + first_line + ".endsWith(' there'))", "true"));

    // The menu's last entry is the page's Find.
    x.click(text->x, text->y, 3);
    ASSERT_TRUE(vyr_e2e::wait_until([&] { return popups_of(x, editor) == 1; })) << editor.log();
    choose(x, editor, Last);
    EXPECT_TRUE(page_says(editor, "String(!!document.querySelector('.vyr-find-field'))", "true"));
}

// A reload of the page, however it comes, keeps every document with its file and its unsaved text.
TEST(EditorDesktop, AReloadKeepsEveryDocumentWithItsFileAndUnsavedText) {
    vyr::process::testing::TempDir root;
    fs::path docs = root.path() / "docs";
    for (int i = 1; i <= 3; ++i)
        write_file(docs / ("file" + std::to_string(i) + ".txt"), "text " + std::to_string(i) + "\n");
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "open"}}).value("ok", false));
        ASSERT_TRUE(editor.step({{"op", "respond"}, {"path", (docs / ("file" + std::to_string(i) + ".txt")).string()}})
                        .value("ok", false));
        ASSERT_TRUE(page_says(editor, kDocuments, "file" + std::to_string(i) + ".txt"));
    }
    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('unsaved two\\n'), 'edited')", "edited"));
    // The page keeps its recovery text with the host a moment after each change.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    eval(editor, "(setTimeout(() => location.reload(), 0), 'reloading')", "reloading");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(page_says(editor, kDocuments, "unsaved two"));
    const std::string file = docs.string() + "/file";
    EXPECT_TRUE(page_says(editor, kDocuments,
                          // clang-format off
                          "[[\"file1.txt\",\"" + file + "1.txt\",\"text 1\\n\",false],"
                          "[\"file2.txt\",\"" + file + "2.txt\",\"text 2\\n\",false],"
                          "[\"file3.txt\",\"" + file + "3.txt\",\"unsaved two\\n\",true]]"));
    // clang-format on
    // Still the file's document: Save writes it, without a dialog.
    ASSERT_TRUE(page_says(
        editor, "String(window.vyrWorkspace.documents().find(d => d.id === window.vyrWorkspace.active()).name)",
        "file3.txt"));
    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "save"}}).value("ok", false));
    EXPECT_TRUE(page_says(editor, kDocuments, "\"unsaved two\\n\",false"));
    EXPECT_EQ(read_file(docs / "file3.txt"), "unsaved two\n");
}

// After a crash the next start brings the documents back with their files;
// what did not fit the recovery text is named, and a broken text is kept aside.
TEST(EditorDesktop, CrashRecoveryReopensTheFilesAndKeepsABrokenTextAside) {
    vyr::process::testing::TempDir root;
    fs::path notes = root.path() / "notes.md";
    write_file(notes, "# notes\n");
    std::string app_id;
    {
        Editor editor(root.path());
        app_id = editor.app_id();
        editor.connect();
        ASSERT_TRUE(page_ready(editor)) << editor.log();
        ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "open"}}).value("ok", false));
        ASSERT_TRUE(editor.step({{"op", "respond"}, {"path", notes.string()}}).value("ok", false));
        ASSERT_TRUE(page_says(editor, kDocuments, "notes.md"));
        ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('# notes, changed\\n'), 'edited')", "edited"));
        ASSERT_TRUE(vyr_e2e::new_document(editor));
        ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('x'.repeat(300000)), 'edited')", "edited"));
        EXPECT_TRUE(page_says(editor, kNotice, "Save your work. Untitled"));
        vyr_e2e::crash_once_stored(editor, vyr_e2e::prefs_store(root.path(), app_id), {"notes, changed"});
    }
    {
        Editor editor(root.path(), {"VYR_APP_ID=" + app_id});
        editor.connect();
        ASSERT_TRUE(page_says(editor, kDocuments, "notes, changed"));
        EXPECT_TRUE(
            page_says(editor, kDocuments, "[[\"notes.md\",\"" + notes.string() + "\",\"# notes, changed\\n\",true]]"));
        ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "save"}}).value("ok", false));
        ASSERT_TRUE(page_says(editor, kDocuments, "\\n\",false"));
        EXPECT_EQ(read_file(notes), "# notes, changed\n");
        // Changed behind the editor's back: the next save is refused and the file stays theirs.
        write_file(notes, "theirs\n");
        ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('mine\\n'), 'edited')", "edited"));
        ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "save"}}).value("ok", false));
        EXPECT_TRUE(page_says(editor, kNotice, "The file has changed on disk"));
        EXPECT_EQ(read_file(notes), "theirs\n");
        editor.send_once({{"op", "close_window"}});
        editor.wait_exit(std::chrono::seconds(5));
    }
    // A recovery text that cannot be read: kept beside, and the page says so.
    fs::path store = vyr_e2e::prefs_store(root.path(), app_id);
    std::string stored = read_file(store);
    const auto at = stored.find("editor.recovery.v1=");
    if (at != std::string::npos) stored.erase(at, stored.find('\n', at) - at + 1);
    stored += "editor.recovery.v1={\"v\":2,\"documents\n";
    write_file(store, stored);
    {
        Editor editor(root.path(), {"VYR_APP_ID=" + app_id});
        editor.connect();
        EXPECT_TRUE(page_says(editor, kNotice, "Recovery failed")) << editor.log();
    }
    EXPECT_NE(read_file(store).find("editor.recovery.v1.broken={\"v\":2,\"documents"), std::string::npos)
        << read_file(store);
}

// Files that do not open, dropped together or handed over by a second start,
// are each named with the reason, all at once, and the others still open; a
// read-only file says why it was not saved.
TEST(EditorDesktop, FailuresNameTheFileAndTheReason) {
    vyr::process::testing::TempDir root;
    fs::path docs = root.path() / "docs";
    write_file(docs / "one.txt", "one\n");
    write_file(docs / "latin1.txt", "caf\xe9\n");
    write_file(docs / "binary.bin", std::string("\x7f"
                                                "ELF\0\0",
                                                6));
    fs::create_directories(docs / "folder");
    write_file(docs / "four.txt", "four\n");
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    const std::string lines =
        "JSON.stringify([...document.querySelectorAll('.vyr-notice:not([hidden]) .vyr-notice-line')].map(e => "
        "e.textContent))";
    std::vector<std::string> files;
    for (const char* name : {"one.txt", "missing.txt", "latin1.txt", "folder", "binary.bin", "four.txt"})
        files.push_back((docs / name).string());
    json dropped = editor.step({{"op", "drop"}, {"id", "editor"}, {"files", files}});
    ASSERT_TRUE(dropped.value("ok", false)) << dropped.dump();
    ASSERT_TRUE(page_says(editor, kDocuments, "four.txt"));
    EXPECT_TRUE(page_says(editor, "JSON.stringify(window.vyrWorkspace.documents().map(d => d.name))",
                          "\"one.txt\",\"four.txt\""));
    const std::string open_error = "Couldn’t open this file. Choose UTF-8 text up to 32 MiB.";
    EXPECT_TRUE(page_says(editor, lines,
                          "[\"" + open_error + " missing.txt: not found\",\"" + open_error +
                              " latin1.txt: not UTF-8 text\",\"" + open_error + " folder: a folder, not a file\",\"" +
                              open_error + " binary.bin: contains NUL bytes\"]"));

    // A second start with a folder and a missing file, relative to its own folder.
    EXPECT_EQ(vyr_e2e::run_second_instance(root.path(), editor.app_id(), docs, {"folder", "missing.txt"}), 0);
    EXPECT_TRUE(page_says(
        editor, lines,
        "\"" + open_error + " folder: a folder, not a file\",\"" + open_error + " missing.txt: not found\"]"));

    ::chmod((docs / "four.txt").c_str(), 0444);
    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('changed\\n'), 'edited')", "edited"));
    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "save"}}).value("ok", false));
    EXPECT_TRUE(page_says(editor, kNotice, "Couldn’t save. Your changes are still open. four.txt: permission denied"));
    EXPECT_EQ(read_file(docs / "four.txt"), "four\n");
}

// A file dropped on the window opens in a tab of its own; text alone is not taken as a file.
TEST(EditorDesktop, ADroppedFileOpensInItsOwnTab) {
    vyr::process::testing::TempDir root;
    fs::path dropped = root.path() / "dropped.md";
    write_file(dropped, "# dropped\n");
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    ASSERT_TRUE(page_says(editor, "(window.vyrWorkspace.edit('kept\\n'), 'edited')", "edited"));
    json drop = editor.step({{"op", "drop"}, {"id", "editor"}, {"files", {dropped.string()}}});
    ASSERT_TRUE(drop.value("ok", false)) << drop.dump();
    EXPECT_TRUE(page_says(editor, kDocuments, "[\"dropped.md\",\"" + dropped.string() + "\",\"# dropped\\n\",false]"));
    EXPECT_TRUE(page_says(editor, kDocuments, "\"kept\\n\",true")) << "the document under the drop is as it was";
    json text = editor.send_once({{"op", "drop"}, {"id", "editor"}, {"text", "plain words"}});
    EXPECT_FALSE(text.value("ok", true)) << text.dump();

    // More files than one drop takes: none opens, and the person is told why.
    std::vector<std::string> many;
    for (int i = 0; i < 257; ++i) many.push_back((root.path() / ("many" + std::to_string(i) + ".txt")).string());
    editor.send_once({{"op", "drop"}, {"id", "editor"}, {"files", many}});
    EXPECT_TRUE(page_says(editor, kNotice, "Drop at most 256 files at a time.")) << editor.log();
    EXPECT_TRUE(
        page_says(editor, "String(window.vyrWorkspace.documents().some(d => d.name.startsWith('many')))", "false"));
}

// A scaled screen shows the window at its size in device-independent pixels,
// as far as the screen allows: the whole window is on the screen.
TEST(EditorDesktop, AScaledScreenKeepsTheWindowsSizeWithinTheScreen) {
    struct Case {
        const char* screen;
        int width, height;
        bool room;  // whether the default size fits at scale 2
    };
    for (const Case& c : {Case{"2560x1700x24", 2560, 1700, true}, Case{"1600x1000x24", 1600, 1000, false}}) {
        SCOPED_TRACE(c.screen);
        vyr_e2e::EditorOnX on(c.screen);
        ASSERT_TRUE(on.show({"QT_SCALE_FACTOR=2"}));
        Editor& editor = on.editor();
        EXPECT_GT(page_number(editor, "window.devicePixelRatio"), 1.9);
        const double inner = page_number(editor, "window.innerWidth");
        if (c.room) {
            EXPECT_EQ(inner, 1136);
        } else {
            EXPECT_LE(inner, c.width / 2);
        }
        bool seen = false;
        for (const auto& w : on.x.windows_of(editor.pid())) {
            if (w.override_redirect || w.transient_for != 0) continue;
            seen = true;
            EXPECT_GE(w.x, 0);
            EXPECT_GE(w.y, 0);
            EXPECT_LE(w.x + w.width, c.width);
            EXPECT_LE(w.y + w.height, c.height);
        }
        EXPECT_TRUE(seen) << "the window was not shown";
    }
}

// The menu bar is dark when the page's chosen appearance is.
TEST(EditorDesktop, TheMenuBarFollowsThePagesAppearance) {
    vyr::process::testing::TempDir root;
    Editor editor(root.path());
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    const double inner = page_number(editor, "window.innerHeight");
    ASSERT_GT(inner, 0);
    auto bar = [&](const char* colour) {
        // clang-format off
        return editor.step({{"op", "sample_pixel"}, {"id", "editor"}, {"x", 0.95}, {"y", -8.0 / inner},
                            {"color", colour}, {"tolerance", 40}});
        // clang-format on
    };
    json light = bar("#f0f0f0");
    EXPECT_TRUE(light.value("ok", false)) << light.dump();
    ASSERT_TRUE(page_says(editor,
                          "(() => { const s = document.querySelector('.vyr-settings select'); s.value = 'midnight';"
                          " s.dispatchEvent(new Event('change')); return 'chosen'; })()",
                          "chosen"));
    json dark = bar("#202020");
    EXPECT_TRUE(dark.value("ok", false)) << dark.dump();
}

// A second start while the Open dialog is up leaves the input with the dialog.
TEST(EditorDesktop, ASecondStartKeepsTheOpenDialogInFront) {
    vyr_e2e::EditorOnX on;
    const fs::path& root = on.root.path();
    write_file(root / "second.txt", "second\n");
    ASSERT_TRUE(on.show({"VYR_TEST_DIALOGS=native"}));
    Editor& editor = on.editor();
    vyr_e2e::XClient& x = on.x;
    editor.send_once({{"op", "menu"}, {"key", "open"}});
    xcb_window_t dialog = 0;
    ASSERT_TRUE(vyr_e2e::wait_until([&] {
        for (const auto& w : x.windows_of(editor.pid()))
            if (w.transient_for != 0 && !w.override_redirect) dialog = w.id;
        return dialog != 0 && x.input_focus() == dialog;
    })) << "the Open dialog did not show";
    EXPECT_EQ(vyr_e2e::run_second_instance(root, editor.app_id(), root, {"second.txt"}), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(x.input_focus(), dialog);
    auto shown = x.windows_of(editor.pid());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().id, dialog) << "the dialog stays on top of its window";
}

// The focused caret blinks by toggling its layer: no animation runs (one has the
// engine draw a frame at every display refresh), each phase lasts half a cycle,
// and a caret without the focus stays shown and still.
TEST(EditorDesktop, TheCaretBlinksWithoutAnAnimationAndRestsWhenUnfocused) {
    vyr_e2e::EditorOnX on;
    ASSERT_TRUE(on.show());
    Editor& editor = on.editor();
    vyr_e2e::XClient& x = on.x;
    auto text = centre_of(x, editor, "document.querySelector('.cm-line').getBoundingClientRect()");
    ASSERT_TRUE(text);
    x.click(text->x, text->y, 1);
    ASSERT_TRUE(
        page_says(editor, "String(document.querySelector('.cm-editor').classList.contains('cm-focused'))", "true"));

    const std::string watch =
        "(() => { const layer = document.querySelector('.cm-cursorLayer'); window.blinks = [];"
        " let last = layer.style.opacity; window.blinkWatch = new MutationObserver(() => {"
        " if (layer.style.opacity !== last) blinks.push([performance.now(), last = layer.style.opacity]); });"
        " window.blinkWatch.observe(layer, { attributes: true, attributeFilter: ['style'] }); return 'watching'; })()";
    ASSERT_TRUE(page_says(editor, watch, "watching"));
    EXPECT_TRUE(page_says(editor, "String(blinks.length >= 4)", "true")) << "the focused caret blinks";
    // Each change of the caret at least 500 ms after the one before: two frames a cycle at most.
    EXPECT_TRUE(
        page_says(editor, "String(blinks.every(([at], i) => i === 0 || at - blinks[i - 1][0] >= 500))", "true"));
    EXPECT_TRUE(page_says(editor, "String(document.getAnimations().every(a => a.playState !== 'running'))", "true"));

    ASSERT_TRUE(page_says(editor, "(document.activeElement.blur(), 'blurred')", "blurred"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(page_says(editor, "(window.blinks = [], 'cleared')", "cleared"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(page_says(
        editor, "String(blinks.length === 0 && document.querySelector('.cm-cursorLayer').style.opacity === '')",
        "true"))
        << "shown, with no toggle after the blur";
}

}  // namespace

namespace {

// A text property of a window: by default the title X shows for it.
std::string window_title(const std::string& display, xcb_window_t w, const char* name = "_NET_WM_NAME") {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::string title;
    // clang-format off
    if (auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr)) {
        if (auto* p = xcb_get_property_reply(c, xcb_get_property(c, 0, w, a->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr)) {
            title.assign(static_cast<const char*>(xcb_get_property_value(p)), static_cast<size_t>(xcb_get_property_value_length(p)));
            // clang-format on
            std::free(p);
        }
        std::free(a);
    }
    xcb_disconnect(c);
    return title;
}

// Open and Save As shown for real (not the automation's stand-in) and answered
// by the automation, with Qt's own chooser and with the desktop's where a
// platform theme brings one: with the French locale the chooser is titled in
// French, and each answer reaches the editor through the shown chooser, which
// then goes away.
struct ChooserCase {
    const char* name;
    const char* theme;   // QT_QPA_PLATFORMTHEME; empty for Qt's own chooser
    const char* plugin;  // the theme's plugin under Qt's platformthemes folder
    bool portal;         // the chooser is the desktop portal's, on a bus of the test's own
    const char* role;    // the chooser window's role: GTK names its chooser, Qt leaves it empty
};

void PrintTo(const ChooserCase& chooser_case, std::ostream* out) { *out << chooser_case.name; }

// A session bus of the test's own on which the desktop portal and its GTK
// backend start on demand, and nothing else: the machine's services never
// answer in their place. The portal's processes end with the bus.
class PortalBus {
public:
    static constexpr const char* kPortal = "/usr/libexec/xdg-desktop-portal";
    static constexpr const char* kBackend = "/usr/libexec/xdg-desktop-portal-gtk";

    PortalBus(const fs::path& folder, const std::string& display) {
        const fs::path services = folder / "services";
        write_file(services / "org.freedesktop.portal.Desktop.service",
                   std::string("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=") + kPortal + "\n");
        write_file(
            services / "org.freedesktop.impl.portal.desktop.gtk.service",
            std::string("[D-BUS Service]\nName=org.freedesktop.impl.portal.desktop.gtk\nExec=") + kBackend + "\n");
        write_file(folder / "session.conf",
                   "<busconfig><type>session</type><keep_umask/><listen>unix:dir=" + folder.string() +
                       "</listen><auth>EXTERNAL</auth><servicedir>" + services.string() +
                       "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        // What the services started on demand inherit: the test's display, a
        // desktop whose portal backend is the GTK one, and the test's folders.
        // clang-format off
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "DISPLAY=" + display, "XDG_CURRENT_DESKTOP=GNOME",
                                        "HOME=" + folder.string(), "XDG_RUNTIME_DIR=" + folder.string(),
                                        // clang-format on
                                        "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                        "XDG_DATA_HOME=" + (folder / "share").string(), "GSETTINGS_BACKEND=memory",
                                        "GTK_A11Y=none", "NO_AT_BRIDGE=1"};
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {"dbus-daemon", "--config-file=" + (folder / "session.conf").string(),
                                         "--nofork", "--print-address=1"};
        auto argv = vyr_e2e::c_strings(args);
        auto envp = vyr_e2e::c_strings(env);
        const bool spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (!spawned) pid_ = 0;
        std::string line;
        char c = 0;
        while (spawned && ::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(out[0]);
        address_ = line;
    }
    ~PortalBus() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    PortalBus(const PortalBus&) = delete;
    PortalBus& operator=(const PortalBus&) = delete;

    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
};

class EditorChooser : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(EditorChooser, SpeaksTheLocaleAndTakesTheAutomationsAnswers) {
    const ChooserCase& chooser_case = GetParam();
    if (*chooser_case.plugin != '\0' &&
        !fs::exists(fs::path(VYR_QT_PLUGIN_DIR) / "platformthemes" / chooser_case.plugin))
        GTEST_SKIP() << chooser_case.plugin << " is not installed";
    if (chooser_case.portal)
        for (const char* program : {PortalBus::kPortal, PortalBus::kBackend})
            if (!fs::exists(program)) GTEST_SKIP() << program << " is not installed";
    vyr_e2e::XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    vyr::process::testing::TempDir root;
    std::optional<PortalBus> bus;
    if (chooser_case.portal) {
        bus.emplace(root.path() / "bus", server.display());
        if (bus->address().empty()) GTEST_SKIP() << "dbus-daemon could not start";
    }
    fs::path docs = root.path() / "docs";
    write_file(docs / "notes.txt", "hello\n");
    std::vector<std::string> env = x_env(server);
    env.push_back("VYR_TEST_DIALOGS=native");
    env.push_back("VYR_LOCALE=fr");
    env.push_back(std::string("QT_QPA_PLATFORMTHEME=") + chooser_case.theme);
    // No desktop picks a theme of its own; the choosers keep to the test's folders.
    env.push_back("XDG_CURRENT_DESKTOP=");
    env.push_back("DESKTOP_SESSION=");
    env.push_back("HOME=" + root.path().string());
    env.push_back("XDG_CONFIG_HOME=" + (root.path() / "config").string());
    env.push_back("XDG_DATA_HOME=" + (root.path() / "share").string());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + (bus ? bus->address() : std::string("disabled:")));
    Editor editor(root.path(), env);
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    vyr_e2e::XClient x(server.display());
    ASSERT_TRUE(x.ok());
    // The chooser is a window over the editor's, the editor's own or the portal's.
    auto chooser = [&] {
        std::vector<xcb_window_t> editors;
        for (const auto& w : x.windows_of(editor.pid())) editors.push_back(w.id);
        xcb_window_t found = 0;
        for (const auto& w : x.windows_of(0))
            if (!w.override_redirect && std::ranges::find(editors, w.transient_for) != editors.end()) found = w.id;
        return found;
    };
    struct Step {
        const char* menu;
        fs::path answer;
        const char* title;  // from Qt's French texts
    };
    for (const Step& step :
         {Step{"open", docs / "notes.txt", "Ouvrir"}, Step{"save_as", docs / "out.txt", "Enregistrer sous"}}) {
        SCOPED_TRACE(step.menu);
        ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", step.menu}}).value("ok", false));
        xcb_window_t shown = 0;
        ASSERT_TRUE(vyr_e2e::wait_until([&] { return (shown = chooser()) != 0; })) << "no chooser showed";
        EXPECT_EQ(window_title(server.display(), shown), step.title);
        EXPECT_EQ(window_title(server.display(), shown, "WM_WINDOW_ROLE"), chooser_case.role)
            << "another chooser showed";
        const auto own = x.windows_of(editor.pid());
        EXPECT_EQ(std::ranges::any_of(own, [&](const auto& w) { return w.id == shown; }), !chooser_case.portal)
            << "the chooser is the portal's only with the portal theme";
        ASSERT_TRUE(editor.step({{"op", "respond"}, {"path", step.answer.string()}}).value("ok", false));
        EXPECT_TRUE(vyr_e2e::wait_until([&] { return chooser() == 0; })) << "the chooser stayed";
        // Save As next writes the document Open brought in.
        if (std::string(step.menu) == "open") {
            ASSERT_TRUE(page_says(
                editor, "window.vyrWorkspace.documents().find(d => d.id === window.vyrWorkspace.active())?.name",
                "notes.txt"));
        }
    }
    // Save As wrote the document's text to out.txt and the document took its name.
    EXPECT_TRUE(vyr_e2e::wait_until([&] { return fs::exists(docs / "out.txt"); })) << editor.log();
    EXPECT_EQ(read_file(docs / "out.txt"), "hello\n");
    EXPECT_TRUE(page_says(editor, kDocuments, (docs / "out.txt").string()));
}

INSTANTIATE_TEST_SUITE_P(Choosers, EditorChooser,
                         ::testing::Values(ChooserCase{"QtsOwn", "", "", false, ""},
                                           ChooserCase{"Gtk3", "gtk3", "libqgtk3.so", false, "GtkFileChooserDialog"},
                                           ChooserCase{"Portal", "xdgdesktopportal", "libqxdgdesktopportal.so", true,
                                                       "GtkFileChooserDialog"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
