#pragma once
// The real engine in a test process: one application object (the web scheme
// registered first, as the native layer's start does), the host's callbacks
// recorded, and waits that keep the event loop running.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "native_handle.hpp"
#include "vyr_xaml.h"

namespace host_test {

inline constexpr char US = '\x1f';

struct Recorded {
    std::vector<std::pair<std::uint64_t, std::string>> urls, links, states;
    std::vector<std::tuple<std::uint64_t, std::string, std::uint8_t>> policies;
    std::map<std::uint64_t, std::string> evals;
    std::vector<std::pair<std::string, std::string>> messages;  // text, source
    int wakes = 0;                                              // channel wakes among them
    struct FileAsk {
        std::uint64_t token, request;
        std::string accept;
        std::uint8_t multiple;
    };
    std::vector<FileAsk> files;
    struct FilterAsk {
        std::uint64_t key;
        std::string url;
        std::int32_t context;
        std::uint8_t main;
        std::string method;
    };
    std::vector<FilterAsk> filtered;
    std::function<bool(const std::string&)> block;
    // The answer to give choosers: the framework answers from a later turn of the loop.
    std::optional<std::string> file_answer;
    std::function<void(std::uint64_t request)> on_file_ask;
};

inline Recorded& recorded() {
    static Recorded r;
    return r;
}

// The native layer's handle record, kept as the layer keeps it: the host makes,
// checks and releases its handles through the registration alone.
struct HandleRecord {
    std::set<const void*> live;
    std::vector<void*> destroyed;
};

inline HandleRecord& handle_record() {
    static HandleRecord r;
    return r;
}

inline void register_handle_record() {
    vyr::process::native_handle_record_register(
        {[](void* handle) noexcept { handle_record().live.insert(handle); },
         [](const void* handle) noexcept { return handle_record().live.contains(handle); },
         [](void* handle) {
             if (handle_record().live.erase(handle) == 0) return;
             handle_record().destroyed.push_back(handle);
             delete static_cast<vyr::xaml::NativeHandle*>(handle);
         }});
}

inline void install_callbacks() {
    vyr_webview_xaml_set_eval_callback(
        [](std::uint64_t, std::uint64_t request, const char* reply) { recorded().evals[request] = reply; });
    vyr_webview_xaml_set_state_callback(
        [](std::uint64_t token, const char* text) { recorded().states.emplace_back(token, text); });
    vyr_webview_xaml_set_files_callback(
        [](std::uint64_t token, std::uint64_t request, const char* accept, std::uint8_t multiple) {
            recorded().files.push_back({token, request, accept, multiple});
            if (recorded().on_file_ask) recorded().on_file_ask(request);
            if (auto answer = recorded().file_answer)
                QTimer::singleShot(0, [request, answer] { vyr_webview_xaml_files_answer(request, answer->c_str()); });
        });
    vyr_webview_xaml_set_content_callbacks(
        [](std::uint64_t key, const char* url, const char*, std::int32_t context, std::uint8_t main,
           const char* method) -> std::uint8_t {
            recorded().filtered.push_back({key, url, context, main, method});
            return recorded().block && recorded().block(url) ? 1 : 0;
        },
        [](std::uint64_t, const char* text, const char* source) { recorded().messages.emplace_back(text, source); });
}

inline void on_url(std::uint64_t token, const char* url) { recorded().urls.emplace_back(token, url); }
inline void on_link(std::uint64_t token, const char* url) { recorded().links.emplace_back(token, url); }

// Runs the loop until the condition holds; false after the time is up.
inline bool wait_for(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Evaluates a script and waits for its reply text.
inline std::string eval(void* view, const std::string& script) {
    static std::uint64_t next = 1000;
    const std::uint64_t request = ++next;
    vyr_webview_xaml_eval(view, request, script.c_str());
    if (!wait_for([&] { return recorded().evals.contains(request); })) return "<no reply>";
    return recorded().evals[request];
}

inline std::string ok(const std::string& json) { return std::string("1") + US + json; }

// An asset folder holding the given files below its root.
struct AssetFolder {
    QTemporaryDir dir;
    void put(const QString& relative, const QByteArray& content) {
        const QString path = dir.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    std::string root() const { return dir.path().toStdString(); }
};

inline QWebEngineView* engine_view(void* handle) {
    QWidget* host = vyr::xaml::handle_widget(handle);
    return host == nullptr ? nullptr : host->findChild<QWebEngineView*>();
}

// A view of the asset site "site" shown in a window; waits until its entry page loaded.
inline void* open_site(AssetFolder& assets, std::uint64_t token = 7, std::uint64_t resource_site = 0,
                       const char* start_url = "", const char* resource_base = "") {
    void* view =
        vyr_webview_xaml_new(start_url, token, &on_url, resource_site ? "" : "site", nullptr, assets.root().c_str(),
                             &on_link, 0, nullptr, "vyr-test", "", 0, resource_site, resource_base);
    if (QWidget* host = vyr::xaml::handle_widget(view)) {
        host->resize(640, 480);
        host->show();
    }
    return view;
}

inline bool loaded(const std::string& url) {
    for (auto& [token, u] : recorded().urls)
        if (u == url) return true;
    return false;
}

}  // namespace host_test
