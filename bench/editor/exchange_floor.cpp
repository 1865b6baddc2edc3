/*
 * Streams one file into a bare web page chunk by chunk and leaves the event loop once the end
 * chunk is acknowledged or a step fails. The page's ready() call starts the chain: install the
 * channel, set its byte handler, read the file, send the first chunk. From then on send() and
 * collect() drive each other, as a matching reply in collect() leads to the next send(). The steps
 * run in callbacks that share one Exchange, a local of exchange_floor() that lives until
 * app.exec() has returned.
 */
#include "exchange_floor.hpp"

#include <QApplication>
#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "vyr/platform/base64.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/eval.hpp"

namespace {

// The page's wake, as the host's bridge receives it.
class Wake final : public QObject {
    Q_OBJECT
public:
    std::function<void()> on_wake;
    std::function<void()> on_ready;
    Q_INVOKABLE void wake() {
        if (on_wake) on_wake();
    }
    Q_INVOKABLE void ready() {
        if (on_ready) on_ready();
    }
};

void mark(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

constexpr std::uint64_t kEpoch = 1;

// Opening at the end makes tellg() give the size. An empty file yields an empty string, while a
// failed open or a short read yields nullopt.
std::optional<std::string> read_whole(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) return std::nullopt;
    return bytes;
}

// One chunk's delivering evaluation, written as the host writes it.
QString chunk_script(std::uint64_t id, std::uint64_t offset, std::span<const std::uint8_t> part) {
    // Base64 lets arbitrary file bytes travel as JSON text, since dump() throws on a string that
    // is not UTF-8. An empty part is what marks the end.
    nlohmann::json block{{"data", vyr::platform::base64_encode(part)},
                         {"end", part.empty()},
                         {"method", "open1"},
                         {"offset", offset},
                         {"stream", 1}};
    std::string packet = nlohmann::json{{"id", id}, {"kind", "call"}, {"method", "$bytes"}, {"value", block}}.dump();
    std::string script =
        "window.vyrChannel.exchange(" + std::to_string(kEpoch) + "," + vyr::webview::js_string_literal(packet) + ")";
    return QString::fromStdString(vyr::webview::eval_expression_form(script));
}

struct Exchange {
    QWebEnginePage* page = nullptr;
    std::string bytes;
    std::uint64_t id = 0;      // the chunk in flight
    std::uint64_t offset = 0;  // where it starts
    bool end = false;          // it is the end chunk
    QString next;              // the next chunk's evaluation, built while one is in flight
    std::uint64_t next_offset = 0;
    bool delivered = false;  // the delivering evaluation came back
    bool woken = false;      // the page woke the host since
    bool collecting = false;

    // Needs at <= bytes.size(), or the unsigned subtraction wraps. If the chunk size were 100, a
    // file of 250 bytes would give 100, 100, 50 and 0 at offsets 0, 100, 200 and 250.
    std::size_t length_at(std::uint64_t at) const {
        return std::min<std::size_t>(vyr::webview::kChunkSize, bytes.size() - at);
    }
    // Builds for id + 1 because send() raises id before it hands the script over, so id must not
    // change in between.
    void prepare(std::uint64_t at) {
        auto all = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        next = chunk_script(id + 1, at, all.subspan(at, length_at(at)));
        next_offset = at;
    }
    void send() {
        ++id;
        offset = next_offset;
        end = length_at(offset) == 0;
        delivered = woken = collecting = false;
        page->runJavaScript(std::exchange(next, QString()), [this](const QVariant&) {
            delivered = true;
            collect();
        });
        // runJavaScript() does not wait for the page, so the next chunk is encoded while this one
        // is in flight. The end chunk has no successor.
        if (!end) prepare(offset + length_at(offset));
    }
    void collect() {
        // The callback and the wake may come in either order, and the second one gets past this
        // test. collecting keeps another wake from starting a second collection.
        if (!delivered || !woken || collecting) return;
        collecting = true;
        static const QString script = QString::fromStdString(
            vyr::webview::eval_expression_form("window.vyrChannel.exchange(" + std::to_string(kEpoch) + ",null)"));
        page->runJavaScript(script, [this](const QVariant& result) {
            const std::string text = result.toString().toStdString();
            collecting = false;
            // Parses what follows the first 0x1F character, or the whole text if there is none, as
            // npos + 1 wraps to 0. Invalid JSON gives a discarded value, not an exception, and so
            // fails is_object().
            auto reply =
                nlohmann::json::parse(text.substr(std::min(text.size(), text.find('\x1f') + 1)), nullptr, false);
            // A missing id reads as 0, which matches no chunk because ids start at 1.
            if (!reply.is_object() || reply.value("id", std::uint64_t{0}) != id) {
                woken = false;  // not the acknowledgement yet: wait for the next wake
                return;
            }
            if (reply.contains("error") || end) {
                mark(reply.contains("error") ? "floor failed" : "floor end");
                QApplication::quit();
                return;
            }
            send();
        });
    }
};

}  // namespace

int exchange_floor(int argc, char** argv, const char* path) {
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1136, 756);
    QWebEnginePage* page = view.page();
    QWebChannel channel;
    Wake wake;
    channel.registerObject(QStringLiteral("bridge"), &wake);
    page->setWebChannel(&channel, QWebEngineScript::MainWorld);
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!library.open(QIODevice::ReadOnly)) return 1;
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("bridge"));
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    // Runs in the main world, where the channel's transport is exposed too. ready() is called from
    // inside the QWebChannel callback because the bridge object can't be reached before the
    // channel has connected.
    bridge.setSourceCode(QString::fromUtf8(library.readAll()) +
                         QStringLiteral("\nnew QWebChannel(qt.webChannelTransport,function(c){"
                                        "window.__vyrChannelWake=function(){c.objects.bridge.wake();};"
                                        "c.objects.bridge.ready();});"));
    page->scripts().insert(bridge);

    Exchange exchange;
    exchange.page = page;
    wake.on_wake = [&] {
        exchange.woken = true;
        exchange.collect();
    };
    wake.on_ready = [&] {
        std::string install(vyr::webview::channel_script());
        // Appends an argument list to the script's text, so the evaluation's result is that of the
        // call; a result that is not true ends the run.
        install += "(" + std::to_string(kEpoch) + ",[],'" + std::string(vyr::webview::kWakeName) + "')";
        page->runJavaScript(QString::fromStdString(install), [&](const QVariant& installed) {
            if (!installed.toBool()) {
                mark("floor failed");
                QApplication::quit();
                return;
            }
            // Nothing of an editor: the page takes the bytes and drops them.
            page->runJavaScript(QStringLiteral("window.vyrChannel.onbytes=function(){return null;};"),
                                [&](const QVariant&) {
                                    mark("floor start");
                                    // Read in one piece, as the editor's read job reads: both
                                    // spans hold their read, and a read byte by byte would take
                                    // several times the editor's.
                                    auto bytes = read_whole(path);
                                    if (!bytes) {
                                        mark("floor failed");
                                        QApplication::quit();
                                        return;
                                    }
                                    exchange.bytes = std::move(*bytes);
                                    exchange.prepare(0);
                                    exchange.send();
                                });
        });
    };
    // Loaded last: the injected script reaches documents created after its insertion, and the
    // handlers must be set before the page calls ready().
    view.setHtml(QStringLiteral("<!DOCTYPE html><html><body></body></html>"));
    view.show();
    // quit() makes this 0 after a failure as well as after a full run; the line on stderr tells
    // them apart.
    return app.exec();
}

#include "exchange_floor.moc"
