#pragma once
// The whole piece on the real engine: built by its builder, its node a native
// view made by the renderer glue, its commands applied by the glue, and the
// host's reports raised by the glue reaching the piece's dispatcher. The view
// tree is stood in for by a table of nodes; a node goes with its owner.

#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "piece_harness.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/webview/eval.hpp"
#include "vyr/webview/glue.hpp"
#include "vyr/webview/webview.hpp"
#include "vyr/winui/events.hpp"

namespace host_test {

struct HostedNodes {
    std::uint32_t next = 1;
    std::map<std::uint64_t, void*> views;
    std::map<std::uint64_t, std::function<void(double, std::string_view)>> handlers;
};

inline HostedNodes& hosted_nodes() {
    static HostedNodes nodes;
    return nodes;
}

inline void host_pieces_on_engine() {
    using namespace vyr::webview;
    run_tasks_on_qt();
    webview_set_tree_hooks(
        [](std::string_view, std::shared_ptr<const WebProps> props) -> std::optional<ViewNode> {
            const ViewNode node{hosted_nodes().next++, 1};
            void* handle = xaml_view_create(*props, node.packed());
            if (handle == nullptr) return std::nullopt;
            hosted_nodes().views[node.packed()] = handle;
            if (QWidget* host = vyr::xaml::handle_widget(handle)) {
                host->resize(640, 480);
                host->show();
            }
            vyr::reactive::on_cleanup_webview_a(vyr::reactive::reactive_current_owner(), [node] {
                auto& nodes = hosted_nodes();
                nodes.handlers.erase(node.packed());
                if (auto it = nodes.views.find(node.packed()); it != nodes.views.end()) {
                    xaml_view_free(it->second);
                    nodes.views.erase(it);
                }
            });
            return node;
        },
        [](ViewNode node, std::function<void(double, std::string_view)> handler) {
            hosted_nodes().handlers[node.packed()] = std::move(handler);
        });
    webview_set_command_sink([](ViewNode node, WebCommand command) {
        // Applied from a later turn, as the tree's node update is.
        auto shared = std::make_shared<WebCommand>(std::move(command));
        QTimer::singleShot(0, [node, shared] {
            if (auto it = hosted_nodes().views.find(node.packed()); it != hosted_nodes().views.end())
                xaml_command_apply(it->second, *shared);
        });
    });
    vyr::winui::install_event_sink([](vyr::core::NativeViewKey key, vyr::core::NativeEvent event) {
        const auto* piece = event.get_if<vyr::core::ev::Piece>();
        auto it = hosted_nodes().handlers.find(key);
        if (piece == nullptr || it == hosted_nodes().handlers.end()) return;
        auto handler = it->second;
        handler(piece->code, piece->value);
    });
}

inline void* hosted_view(vyr::webview::ViewNode node) {
    auto it = hosted_nodes().views.find(node.packed());
    return it == hosted_nodes().views.end() ? nullptr : it->second;
}

inline vyr::core::Task<void> eval_into(vyr::webview::WebViewState state, std::string script,
                                       std::optional<vyr::webview::EvalResult>* out) {
    vyr::webview::EvalFuture future = vyr::webview::webview_eval(state, script);
    *out = co_await future;
}

// Evaluates a script in the piece's page and waits: the script's JSON value, or the error's text.
inline std::string piece_eval(const vyr::webview::WebViewState& state, const std::string& script, int ms = 15000) {
    std::optional<vyr::webview::EvalResult> result;
    vyr::core::spawn_on_ui(eval_into(state, script, &result));
    if (!wait_for([&] { return result.has_value(); }, ms)) return "<no reply>";
    if (!*result) return "error: " + result->error().display();
    return **result;
}

}  // namespace host_test
