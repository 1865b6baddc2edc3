// A person's keys on the page against the real engine, one test per process.
#include <QClipboard>
#include <QGuiApplication>
#include <QWebEngineView>

#include "engine_harness.hpp"

namespace {

using namespace host_test;

const std::string kEntry = "vyr-resource://assets.vyr.invalid/site/index.html";
constexpr int32_t kShift = 1, kCtrl = 2, kUp = 0x200;

void press(void* view, const char* key, int32_t modifiers = 0, const char* text = nullptr) {
    vyr_webview_xaml_key(view, key, text, modifiers);
    vyr_webview_xaml_key(view, key, text, modifiers | kUp);
}

// Typing lands in the focused field, and the standard chords select, cut, paste
// and undo there as they do for a person, on several lines; the page's own key
// handler sees each key with its modifiers.
TEST(WebHostKeys, TypedKeysAndChordsActOnTheFocusedField) {
    AssetFolder assets;
    assets.put("site/index.html",
               "<!doctype html><textarea id=t></textarea><script>window.seen=[];document.addEventListener("
               "'keydown',function(e){seen.push((e.ctrlKey?'ctrl+':'')+e.key)})</script>");
    void* view = open_site(assets);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    ASSERT_EQ(eval(view, "(document.getElementById('t').focus(), 'focused')"), "focused");
    auto text = [&] { return eval(view, "JSON.stringify(document.getElementById('t').value)"); };
    // Keys and evaluations travel apart: each check waits until the keys show.
    auto becomes = [&](const std::string& wanted) { return wait_for([&] { return text() == wanted; }, 5000); };

    press(view, "o");
    press(view, "n", kShift);
    press(view, "Enter");
    press(view, "\xC3\xA9", 0, "\xC3\xA9");
    press(view, "Space");
    press(view, "Tab");
    EXPECT_TRUE(becomes(R"("oN\né ")")) << text() << " (Tab leaves the field)";
    EXPECT_EQ(eval(view, "seen.slice(0,3).join(',')"), "o,N,Enter");

    ASSERT_EQ(eval(view, "(document.getElementById('t').focus(), 'focused')"), "focused");
    QGuiApplication::clipboard()->clear();
    press(view, "a", kCtrl);
    press(view, "x", kCtrl);
    EXPECT_TRUE(becomes(R"("")")) << text();
    EXPECT_TRUE(wait_for([] { return QGuiApplication::clipboard()->text() == "oN\né "; }, 5000))
        << QGuiApplication::clipboard()->text().toStdString();
    press(view, "v", kCtrl);
    press(view, "v", kCtrl);
    EXPECT_TRUE(becomes(R"("oN\né oN\né ")")) << text();
    press(view, "z", kCtrl);
    EXPECT_TRUE(becomes(R"("oN\né ")")) << text();
    press(view, "a", kCtrl);
    press(view, "c", kCtrl);
    press(view, "Delete");
    EXPECT_TRUE(becomes(R"("")")) << text();
    EXPECT_TRUE(wait_for([] { return QGuiApplication::clipboard()->text() == "oN\né "; }, 5000));
    EXPECT_TRUE(eval(view, "seen.join(',')").find("ctrl+a,ctrl+x,ctrl+v") != std::string::npos)
        << eval(view, "seen.join(',')");

    // An unknown key types nothing; a view that is gone takes no keys.
    press(view, "NoSuchKey");
    press(view, "q");
    EXPECT_TRUE(becomes(R"("q")")) << text();
    vyr_webview_xaml_free(view);
    press(view, "a");
}

// Characters beyond the basic plane arrive whole, as one character each, between
// ordinary keys; the page's key handler sees them as the character typed.
TEST(WebHostKeys, CharactersBeyondTheBasicPlaneArriveWhole) {
    AssetFolder assets;
    assets.put("site/index.html",
               "<!doctype html><textarea id=t></textarea><script>window.seen=[];document.addEventListener("
               "'input',function(e){seen.push(e.data)})</script>");
    void* view = open_site(assets);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    ASSERT_EQ(eval(view, "(document.getElementById('t').focus(), 'focused')"), "focused");
    auto text = [&] { return eval(view, "JSON.stringify(document.getElementById('t').value)"); };
    // U+1F600, U+1D11E (a musical symbol), U+2070E (an ideograph of the supplementary plane).
    const char* astral[] = {"\xF0\x9F\x98\x80", "\xF0\x9D\x84\x9E", "\xF0\xA0\x9C\x8E"};
    press(view, "a");
    for (const char* c : astral) press(view, c, 0, c);
    press(view, "b");
    const std::string wanted = std::string("\"a") + astral[0] + astral[1] + astral[2] + "b\"";
    EXPECT_TRUE(wait_for([&] { return text() == wanted; }, 5000)) << text();
    EXPECT_EQ(
        eval(view, "Array.from(document.getElementById('t').value).map(c => c.codePointAt(0).toString(16)).join(' ')"),
        "61 1f600 1d11e 2070e 62");
    vyr_webview_xaml_free(view);
}

}  // namespace
