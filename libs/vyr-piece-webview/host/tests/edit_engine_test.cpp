// The standard edit actions against the real engine, one test per process.
#include <QClipboard>
#include <QGuiApplication>
#include <QWebEngineView>

#include "engine_harness.hpp"

namespace {

using namespace host_test;

const std::string kEntry = "vyr-resource://assets.vyr.invalid/site/index.html";

TEST(WebHostEdit, SelectAllCutCopyAndPasteActOnTheFocusedField) {
    AssetFolder assets;
    assets.put("site/index.html", "<!doctype html><textarea id=t>hello world</textarea>");
    void* view = open_site(assets);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    engine_view(view)->setFocus();
    ASSERT_EQ(eval(view, "(document.getElementById('t').focus(), 'focused')"), "focused");
    auto text = [&] { return eval(view, "document.getElementById('t').value"); };
    auto becomes = [&](const std::string& wanted) { return wait_for([&] { return text() == wanted; }, 5000); };

    // Actions and evaluations travel apart: each step waits until the last one shows.
    auto all_selected = [&] {
        return wait_for([&] { return eval(view, "(function(){var t=document.getElementById('t');"
                                                "return String(t.selectionEnd - t.selectionStart)})()") == "11"; },
                        5000);
    };
    vyr_webview_xaml_edit_action(view, 3);  // select all
    EXPECT_TRUE(all_selected());
    vyr_webview_xaml_edit_action(view, 0);  // cut
    EXPECT_TRUE(becomes("")) << text();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "hello world");
    vyr_webview_xaml_edit_action(view, 2);  // paste
    EXPECT_TRUE(becomes("hello world")) << text();

    QGuiApplication::clipboard()->clear();
    vyr_webview_xaml_edit_action(view, 3);
    EXPECT_TRUE(all_selected());
    vyr_webview_xaml_edit_action(view, 1);  // copy: the text stays
    EXPECT_TRUE(wait_for([] { return QGuiApplication::clipboard()->text() == "hello world"; }, 5000));
    EXPECT_EQ(text(), "hello world");
    eval(view, "(function(){var t=document.getElementById('t');t.selectionStart=t.selectionEnd=t.value.length;"
               "return ''})()");
    vyr_webview_xaml_edit_action(view, 2);
    EXPECT_TRUE(becomes("hello worldhello world")) << text();

    // An unknown action, or a view that is gone, does nothing.
    vyr_webview_xaml_edit_action(view, 4);
    EXPECT_EQ(text(), "hello worldhello world");
    vyr_webview_xaml_free(view);
    vyr_webview_xaml_edit_action(view, 0);
}

}  // namespace
