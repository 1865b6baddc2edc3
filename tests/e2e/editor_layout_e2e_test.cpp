// The editor's screen as a person meets it in a window they resize and a day's
// switching between documents: tabs that stay in view with their names, a
// document that keeps its place, and a dark theme painted to the window's edge.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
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
using vyr::process::testing::write_file;
using vyr_e2e::Editor;
using vyr_e2e::page_ready;
using vyr_e2e::page_says;

// Resizes the editor's window as a window manager would and waits until the page has the width;
// asked again while the window is still settling from the last change.
::testing::AssertionResult resize(vyr_e2e::XClient& x, Editor& editor, const std::string& display, int width,
                                  int height) {
    const std::string wanted = "[" + std::to_string(width) + "]";
    const std::string now = "'[' + window.innerWidth + ']'";
    for (int attempt = 0; attempt < 10; ++attempt) {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        for (const auto& w : x.windows_of(editor.pid())) {
            if (w.override_redirect || w.transient_for != 0 || w.width < 100) continue;
            const uint32_t size[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
            xcb_configure_window(c, w.id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        }
        // A round trip, so the server has taken the requests before the connection goes.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
        const bool done = vyr_e2e::wait_until(
            [&] {
                json reply = editor.send_once({{"op", "web_eval"},
                                               {"id", "editor"},
                                               {"script", now},
                                               {"contains", wanted},
                                               {"timeout_secs", 0.2}});
                return reply.is_object() && reply.value("ok", false);
            },
            3);
        if (done) return ::testing::AssertionSuccess();
    }
    return page_says(editor, now, wanted);
}

const std::string kActiveTabInView =
    "(() => { const s = document.querySelector('.vyr-tabs').getBoundingClientRect();"
    " const t = document.querySelector('.vyr-tab[aria-selected=\"true\"]').getBoundingClientRect();"
    " const h = document.querySelector('.vyr-header').getBoundingClientRect();"
    " return t.width > 0 && t.left >= s.left - 1 && t.right <= s.right + 1 && window.scrollX === 0 && h.left === 0"
    " || JSON.stringify({ strip: [s.left, s.right], tab: [t.left, t.right], header: h.left, page: window.scrollX }); "
    "})()";

// The active tab's file name in full, and its folder beside it.
const std::string kActiveTabName =
    "(() => { const t = document.querySelector('.vyr-tab[aria-selected=\"true\"]');"
    " const n = t.querySelector('.vyr-tab-name'); const h = t.querySelector('.vyr-tab-hint');"
    " return n.textContent + '|' + (n.scrollWidth <= n.clientWidth) + '|' + (h ? h.textContent : ''); })()";

// With many documents open, the active tab is in view at any width, and a tab's
// file name gives way to nothing: its folder is cut first.
TEST(EditorLayout, TheActiveTabStaysInViewWithItsWholeNameInNarrowWindows) {
    vyr_e2e::EditorOnX on;
    const fs::path docs = on.root.path() / "docs";
    write_file(docs / "north-pier-survey" / "observations.txt", "north\n");
    write_file(docs / "south-pier-survey" / "observations.txt", "south\n");
    ASSERT_TRUE(on.show({}, {(docs / "north-pier-survey" / "observations.txt").string(),
                             (docs / "south-pier-survey" / "observations.txt").string()}));
    Editor& editor = on.editor();
    ASSERT_TRUE(page_says(editor, "String(document.querySelectorAll('.vyr-tab-hint').length)", "2")) << editor.log();
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "new_doc"}}).value("ok", false));
    vyr_e2e::XClient& x = on.x;

    // The first same-named file becomes the active tab, then the last document again.
    const std::string choose_first =
        "(document.querySelectorAll('.vyr-tab-hint')[0].closest('.vyr-tab').click(), 'chosen')";
    const std::string choose_last = "([...document.querySelectorAll('.vyr-tab')].at(-1).click(), 'chosen')";
    ASSERT_TRUE(page_says(editor, choose_first, "chosen"));
    for (int width : {1100, 600, 320}) {
        SCOPED_TRACE(width);
        // Chosen in a wider window, then the window narrows: still in view.
        ASSERT_TRUE(resize(x, editor, on.server.display(), width, 700)) << editor.log();
        EXPECT_TRUE(page_says(editor, "String(" + kActiveTabInView + ")", "true"));
        for (const std::string& choose : {choose_last, choose_first}) {
            ASSERT_TRUE(page_says(editor, choose, "chosen"));
            EXPECT_TRUE(page_says(editor, "String(" + kActiveTabInView + ")", "true"));
        }
        EXPECT_TRUE(page_says(editor, kActiveTabName, "observations.txt|true|north-pier-survey"));
    }
}

// Each document keeps where it was scrolled across tab switches, beside a long
// document and beside a short one.
TEST(EditorLayout, SwitchingTabsKeepsEachDocumentsScrollPosition) {
    vyr::process::testing::TempDir root;
    const fs::path docs = root.path() / "docs";
    std::string longer, other;
    for (int i = 1; i <= 4000; ++i) longer += "line " + std::to_string(i) + "\n";
    for (int i = 1; i <= 2000; ++i) other += "other " + std::to_string(i) + "\n";
    write_file(docs / "long.txt", longer);
    write_file(docs / "other.txt", other);
    write_file(docs / "short.txt", "one\ntwo\n");
    Editor editor(root.path(), {},
                  {(docs / "long.txt").string(), (docs / "other.txt").string(), (docs / "short.txt").string()});
    editor.connect();
    ASSERT_TRUE(page_ready(editor)) << editor.log();
    // All three in, so that none arriving later comes to the front over the one chosen.
    ASSERT_TRUE(page_says(editor,
                          "String(['long.txt', 'other.txt', 'short.txt'].every(n =>"
                          " window.vyrWorkspace.documents().some(d => d.name === n && d.text.length > 0)))",
                          "true"))
        << editor.log();
    auto choose = [&](const std::string& name) {
        return page_says(editor,
                         "(() => { const t = [...document.querySelectorAll('.vyr-tab')].find(t => t.querySelector("
                         "'.vyr-tab-name').textContent === '" +
                             name +
                             "'); t.click();"
                             " return document.querySelector('.cm-content').textContent.slice(0, 5); })()",
                         name == "short.txt"  ? "one"
                         : name == "long.txt" ? "line "
                                              : "other");
    };
    // The first line at the top of the text, read from the screen.
    const std::string top_line =
        "(() => { const s = document.querySelector('.cm-scroller').getBoundingClientRect();"
        " const l = [...document.querySelectorAll('.cm-line')].find(l => l.getBoundingClientRect().bottom > s.top + 1);"
        " return parseInt(l.textContent.split(' ')[1], 10); })()";
    // Scrolled and read back in one evaluation, asked again until the lines drawn
    // for the new position are there (a busy machine draws them late).
    auto scroll_to = [&](int line) {
        return page_says(editor,
                         "(() => { const s = document.querySelector('.cm-scroller');"
                         " const h = document.querySelector('.cm-line').getBoundingClientRect().height;"
                         " const pad = parseFloat(getComputedStyle(document.querySelector('.cm-content')).paddingTop);"
                         " s.scrollTop = " +
                             std::to_string(line - 1) + " * h + pad + 1; return '[' + " + top_line + " + ']'; })()",
                         "[" + std::to_string(line) + "]");
    };
    ASSERT_TRUE(choose("long.txt"));
    ASSERT_TRUE(scroll_to(321));
    ASSERT_TRUE(page_says(editor, "'[' + " + top_line + " + ']'", "[321]"));
    // A new document starts at its top, not where the last one was.
    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "new_doc"}}).value("ok", false));
    EXPECT_TRUE(page_says(editor,
                          "'[' + (document.querySelector('.cm-content').textContent === '' &&"
                          " document.querySelector('.cm-scroller').scrollTop) + ']'",
                          "[0]"));
    ASSERT_TRUE(choose("other.txt"));
    ASSERT_TRUE(scroll_to(1500));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const auto& [name, line] :
             {std::pair{"short.txt", 0}, {"long.txt", 321}, {"other.txt", 1500}, {"long.txt", 321}}) {
            ASSERT_TRUE(choose(name));
            if (line > 0) {
                EXPECT_TRUE(page_says(editor, "'[' + " + top_line + " + ']'", "[" + std::to_string(line) + "]"))
                    << name;
            }
        }
    }
}

// The window's last rows on the screen, as 0xRRGGBB values, bottom row last.
std::vector<std::vector<uint32_t>> bottom_rows(const std::string& display, const vyr_e2e::XClient::Window& w,
                                               int rows) {
    std::vector<std::vector<uint32_t>> out;
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w.id, 0, static_cast<int16_t>(w.height - rows),
                                          static_cast<uint16_t>(w.width), static_cast<uint16_t>(rows), ~0u),
                            nullptr);
    if (image != nullptr && image->depth >= 24) {
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        const int stride = xcb_get_image_data_length(image) / 4 / rows;
        for (int y = 0; y < rows; ++y) {
            out.emplace_back();
            for (int x = 0; x < w.width; ++x) out.back().push_back(data[y * stride + x] & 0xFFFFFF);
        }
    }
    std::free(image);
    xcb_disconnect(c);
    return out;
}

// In a dark theme the window is dark to its bottom edge: no light row shows
// under the status bar, in the page or around it. (A window manager's frame
// around the window, openbox's light handle under it, is the desktop's own.)
TEST(EditorLayout, ADarkThemeReachesTheWindowsBottomEdge) {
    vyr_e2e::EditorOnX on;
    ASSERT_TRUE(on.show());
    Editor& editor = on.editor();
    vyr_e2e::XClient& x = on.x;
    for (const char* theme : {"midnight", "forest"}) {
        SCOPED_TRACE(theme);
        ASSERT_TRUE(
            page_says(editor,
                      std::string("(() => { const s = document.querySelector('.vyr-settings select'); s.value = '") +
                          theme + "'; s.dispatchEvent(new Event('change')); return 'chosen'; })()",
                      "chosen"));
        ASSERT_TRUE(page_says(editor, "document.querySelector('.vyr-app').dataset.theme", theme));
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        bool found = false;
        for (const auto& w : x.windows_of(editor.pid())) {
            if (w.override_redirect || w.transient_for != 0) continue;
            found = true;
            const auto rows = bottom_rows(on.server.display(), w, 8);
            ASSERT_EQ(rows.size(), 8u);
            for (size_t y = 0; y < rows.size(); ++y) {
                int light = 0;
                uint32_t first = 0;
                for (uint32_t px : rows[y]) {
                    const int luma = ((px >> 16) * 3 + ((px >> 8) & 0xFF) * 6 + (px & 0xFF)) / 10;
                    if (luma > 0x80 && light++ == 0) first = px;
                }
                // The status bar's text may be light; a light row is light across.
                EXPECT_LT(light, static_cast<int>(rows[y].size()) / 2)
                    << "row " << (w.height - 8 + static_cast<int>(y)) << " of " << w.height << " is light: #"
                    << std::hex << first;
            }
        }
        EXPECT_TRUE(found) << "the editor's window";
    }
}

}  // namespace
