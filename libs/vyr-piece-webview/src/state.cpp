/*
 * Creates the signals that make up a web view's state and hands commands to a sink held per
 * thread, so a sink set on one thread is not seen by renderer_send on another. With no sink set,
 * the command is dropped.
 */
#include "vyr/webview/state.hpp"

#include "vyr/process/log.hpp"

namespace vyr::webview {

namespace {
thread_local CommandSink tls_sink;
// Set at the first dropped command, so each thread logs the warning at most once.
thread_local bool tls_sink_warned = false;
}  // namespace

WebViewState webview_state_new() {
    using vyr::reactive::signal_new_core_a;
    WebViewState s;
    s.connection = signal_new_core_a(std::optional<std::uint64_t>{});
    s.shared_flag = signal_new_core_a(std::optional<bool>{});
    s.node = signal_new_core_a(std::optional<ViewNode>{});
    s.availability = signal_new_core_a(std::uint8_t{0});
    s.renderer = signal_new_core_a(false);
    return s;
}

void webview_set_command_sink(CommandSink sink) { tls_sink = std::move(sink); }

void renderer_send(ViewNode view, WebCommand command) {
    if (tls_sink) {
        // A copy: the sink may replace itself while it runs.
        CommandSink sink = tls_sink;
        sink(view, std::move(command));
        return;
    }
    if (!tls_sink_warned) {
        tls_sink_warned = true;
        vyr::process::log_warn("vyr_piece_webview::renderer",
                               "vyr-piece-webview: web view node update not built yet; command dropped");
    }
}

}  // namespace vyr::webview
