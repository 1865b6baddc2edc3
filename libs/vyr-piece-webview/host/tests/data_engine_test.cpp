// Web data operations with the real engine: each "vyr-web-data:" request is
// answered exactly once with its reply or error.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <nlohmann/json.hpp>

#include "engine_harness.hpp"

namespace {

using namespace host_test;
using Json = nlohmann::json;

const std::string kEntry = "vyr-resource://assets.vyr.invalid/site/index.html";

std::string err(const char* name, const char* message) { return std::string("0") + US + name + US + message; }

std::string data(void* view, const Json& request) { return eval(view, "vyr-web-data:" + request.dump()); }

// The bytes of a reply that carries them as a JSON string of Base64.
QByteArray reply_bytes(const std::string& reply) {
    if (!reply.starts_with(std::string("1") + US)) return {};
    const Json text = Json::parse(reply.substr(2));
    return QByteArray::fromBase64(QByteArray::fromStdString(text.get<std::string>()));
}

TEST(WebHostData, EveryOperationAnswersOnceWithItsReplyOrError) {
    AssetFolder assets;
    assets.put("site/index.html",
               "<!doctype html><title>Data</title><body style='background:#00f'>"
               "<p>alpha beta alpha gamma alpha</p></body>");
    void* view = open_site(assets);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));

    struct Case {
        std::string request;
        std::string reply;
    } plain[] = {
        {"", err("StorageError", "invalid request")},
        {"[1]", err("StorageError", "invalid request")},
        {R"({"operation":"nope"})", err("StorageError", "unknown operation")},
        {R"({"operation":"find","text":"alpha"})", err("StorageError", "invalid request")},
        {R"({"operation":"find","text":"alpha","backwards":false})", ok("true")},
        {R"({"operation":"find","text":"alpha","backwards":true})", ok("true")},
        {R"({"operation":"find","text":"omega","backwards":false})", ok("false")},
        {R"({"operation":"find","text":"","backwards":false})", ok("false")},
        {R"({"operation":"cookies"})", err("StorageError", "invalid request")},
        {R"({"operation":"set-cookie","url":"https://shop.test/a/b","cookie":"novalue"})",
         err("StorageError", "invalid cookie")},
        {R"({"operation":"set-cookie","url":"https://shop.test/a/b","cookie":"k=v; Max-Age=abc"})",
         err("StorageError", "invalid request")},
        // Max-Age is read as a number in the C locale: white space before it and text after it are let be.
        {R"({"operation":"set-cookie","url":"https://shop.test/a/b","cookie":"k=v; Max-Age=+60"})", ok("true")},
        {R"({"operation":"set-cookie","url":"https://shop.test/a/b","cookie":"k=v; Max-Age=1e999"})",
         err("StorageError", "invalid request")},
        {R"({"operation":"set-cookie","url":"https://shop.test/a/b","cookie":"k=v; Max-Age=--1"})",
         err("StorageError", "invalid request")},
        {R"({"operation":"set-cookie","url":"https://shop.test/a/b","cookie":"k=v; Max-Age= 600.5s"})", ok("true")},
        {R"({"operation":"set-cookie","url":"https://shop.test/","cookie":"s=1; Secure; Domain=.shop.test"})",
         ok("true")},
        {R"({"operation":"cookies","url":"https://shop.test/a/c"})", ok(R"("k=v; s=1")")},
        {R"({"operation":"cookies","url":"http://www.shop.test/a/"})", ok(R"("")")},
        {R"({"operation":"cookies","url":"https://www.shop.test/"})", ok(R"("s=1")")},
        {R"({"operation":"cookies","url":"https://other.test/a/"})", ok(R"("")")},
    };
    for (const auto& c : plain) EXPECT_EQ(eval(view, "vyr-web-data:" + c.request), c.reply) << c.request;
    // Once the store has reported them, clearing takes them away again.
    QTest::qWait(300);
    EXPECT_EQ(data(view, {{"operation", "cookies"}, {"url", "https://shop.test/a/c"}}), ok(R"("k=v; s=1")"));
    EXPECT_EQ(data(view, {{"operation", "clear"}}), ok("true"));
    QTest::qWait(300);
    EXPECT_EQ(data(view, {{"operation", "cookies"}, {"url", "https://shop.test/a/c"}}), ok(R"("")"));

    // What this host does: it serves sites, prints, finds and hands choosers over; clearing leaves the
    // pages' storage.
    const Json caps = Json::parse(data(view, {{"operation", "capabilities"}}).substr(2));
    // clang-format off
    EXPECT_EQ(caps, (Json{{"inline", true}, {"menus", true}, {"profiles", true}, {"clear", false}, {"print", true},
                          {"resources", true}, {"find", true}, {"files", true}}));
    // clang-format on

    const Json nav = Json::parse(data(view, {{"operation", "navigation"}}).substr(2));
    EXPECT_EQ(nav["url"], kEntry);
    EXPECT_EQ(nav["title"], "Data");
    EXPECT_EQ(nav["can_go_back"], false);
    EXPECT_EQ(nav["loading"], false);

    // A newer search makes the older one's answer "interrupted"; each is answered once.
    const std::string a = "vyr-web-data:" + Json{{"operation", "find"}, {"text", "beta"}, {"backwards", false}}.dump();
    const std::string b = "vyr-web-data:" + Json{{"operation", "find"}, {"text", "gamma"}, {"backwards", false}}.dump();
    vyr_webview_xaml_eval(view, 1, a.c_str());
    vyr_webview_xaml_eval(view, 2, b.c_str());
    ASSERT_TRUE(wait_for([] { return recorded().evals.contains(1) && recorded().evals.contains(2); }));
    EXPECT_EQ(recorded().evals[1], err("FindError", "Search interrupted"));
    EXPECT_EQ(recorded().evals[2], ok("true"));

    const QImage shot = QImage::fromData(reply_bytes(data(view, {{"operation", "snapshot"}, {"width", 100}})), "PNG");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 100);
    EXPECT_EQ(shot.pixelColor(50, shot.height() / 2), QColor(0, 0, 255)) << "the page's own pixels";
    // A width that is not a number, or none at all, is no scaling.
    for (const Json& width : {Json("100"), Json(nullptr), Json(-5), Json(1e12)}) {
        const QImage whole =
            QImage::fromData(reply_bytes(data(view, {{"operation", "snapshot"}, {"width", width}})), "PNG");
        EXPECT_EQ(whole.width(), engine_view(view)->width()) << width.dump();
    }

    const QByteArray pdf = reply_bytes(data(view, {{"operation", "pdf"}}));
    EXPECT_TRUE(pdf.startsWith("%PDF")) << pdf.left(16).toStdString();

    // Printing opens the print dialog and answers at once.
    EXPECT_EQ(data(view, {{"operation", "print"}}), ok("true"));
    ASSERT_TRUE(wait_for([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    ASSERT_TRUE(wait_for([] { return QApplication::activeModalWidget() == nullptr; }, 5000));

    // A view off screen has nothing to capture.
    vyr::xaml::handle_widget(view)->hide();
    EXPECT_EQ(data(view, {{"operation", "snapshot"}}), err("SnapshotError", "view not on screen"));
    vyr_webview_xaml_free(view);
}

TEST(WebHostData, AViewFreedWhileItsPrintDialogIsOpenTakesTheDialogAlong) {
    AssetFolder assets;
    assets.put("site/index.html", "<!doctype html><title>Print</title><p>page");
    void* view = open_site(assets);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    EXPECT_EQ(data(view, {{"operation", "print"}}), ok("true"));
    ASSERT_TRUE(wait_for([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
    QPointer<QWidget> dialog = QApplication::activeModalWidget();
    vyr_webview_xaml_free(view);
    // The view is deleted from the event loop, which these tests stand in for.
    ASSERT_TRUE(wait_for(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        },
        5000))
        << "the dialog goes with its view";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
