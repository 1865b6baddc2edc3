#pragma once
// The piece's side of an engine test: its UI tasks on the Qt loop, one view's
// event context, and host reports handed to its dispatcher.

#include <QApplication>
#include <QTimer>

#include <memory>
#include <optional>
#include <string_view>

#include "engine_harness.hpp"
#include "vyr/core/runtime/task.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/poster.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/content.hpp"
#include "vyr/webview/dispatch.hpp"
#include "vyr/webview/glue.hpp"
#include "vyr/webview/prompts.hpp"
#include "vyr/webview/reports.hpp"

namespace host_test {

// The UI thread's posters on the Qt loop, as the native layer's post queue runs them.
inline void run_tasks_on_qt() {
    vyr::reactive::install_main_poster([](vyr::reactive::Job job) {
        auto shared = std::make_shared<vyr::reactive::Job>(std::move(job));
        QMetaObject::invokeMethod(
            qApp, [shared] { (*shared)(); }, Qt::QueuedConnection);
    });
    vyr::reactive::install_delayed_poster([](std::uint32_t ms, vyr::reactive::Job job) {
        auto shared = std::make_shared<vyr::reactive::Job>(std::move(job));
        QMetaObject::invokeMethod(
            qApp, [ms, shared] { QTimer::singleShot(ms, qApp, [shared] { (*shared)(); }); }, Qt::QueuedConnection);
    });
}

// One piece: its owner and the context its host events are dispatched with.
struct PieceUnderTest {
    vyr::reactive::OwnerKey owner = vyr::reactive::reactive_create_root_owner();
    vyr::webview::WebViewEventContext context;
    void dispatch(double code, std::string_view payload) {
        vyr::webview::host_event_dispatch(owner, context, code, payload);
    }
};

inline PieceUnderTest*& current_piece() {
    static PieceUnderTest* piece = nullptr;
    return piece;
}
inline void dispatch(double code, std::string_view payload) { current_piece()->dispatch(code, payload); }

// Commands of the piece reach the host through the renderer glue.
inline void send_commands_to(void** view) {
    vyr::webview::webview_set_command_sink([view](vyr::webview::ViewNode, vyr::webview::WebCommand command) {
        vyr::webview::xaml_command_apply(*view, command);
    });
}

// Evaluation replies and page messages go to the current piece, as the glue raises them.
inline void host_reports_to_dispatch() {
    vyr_webview_xaml_set_eval_callback([](std::uint64_t, std::uint64_t request, const char* reply) {
        // The test's own evaluations are numbered from 1001; the piece's from 1.
        recorded().evals[request] = reply;
        dispatch(static_cast<double>(request), reply);
    });
    vyr_webview_xaml_set_content_callbacks(nullptr, [](std::uint64_t, const char* text, const char* source) {
        if (text == vyr::webview::kWakeMessage) {
            recorded().messages.emplace_back(text, source);
            ++recorded().wakes;
            dispatch(-14, "");
            return;
        }
        auto envelope = vyr::webview::envelope_read(text);
        if (!envelope) return;
        recorded().messages.emplace_back(text, source);
        dispatch(-8, vyr::webview::message_report_write({envelope->id, envelope->vyrMessage, envelope->payload,
                                                         "vyr-resource://assets.vyr.invalid", true}));
    });
}

// A view of the asset site "site" whose address reports reach the current piece,
// with the message bridge the page channel wakes the host through.
inline void* open_channel_site(AssetFolder& assets) {
    vyr::webview::ScriptConfig config;
    config.handler_names = {std::string(vyr::webview::kWakeName)};
    const std::string scripts = vyr::webview::document_scripts_json(vyr::webview::bridge_script(config, false));
    void* view = vyr_webview_xaml_new(
        "", 7, [](std::uint64_t, const char* url) { dispatch(0, url); }, "site", nullptr, assets.root().c_str(),
        &on_link, 0, nullptr, "vyr-test", "", 0, 0, "");
    vyr_webview_xaml_set_scripts(view, 0, scripts.c_str());
    return view;
}

template <class T>
vyr::core::Task<void> store(vyr::core::Task<T> task, std::optional<T>* out) {
    *out = co_await std::move(task);
}

}  // namespace host_test
