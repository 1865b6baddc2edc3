// The web view piece on the view tree: its node is a tree node of the piece's
// kind, its commands are node updates, its native events arrive through the
// node's handlers, links it hands out go to the tree's URL opening, and the
// automation driver's typed text and keys go to its page as a person's keys.
//
// Installed when the library loads, on the loading thread, which is the UI
// thread. Each seam answers nothing while no tree is installed.

#include "vyr/core/tree/mount.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/webview/dispatch.hpp"
#include "vyr/webview/edit.hpp"
#include "vyr/webview/state.hpp"
#include "vyr/webview/webview.hpp"

namespace vyr::webview {

namespace {

vyr::core::NodeId node_of(ViewNode view) { return vyr::core::NodeId{view.index, view.generation}; }
ViewNode view_of(vyr::core::NodeId node) { return ViewNode{node.index, node.generation}; }

std::optional<ViewNode> mount_piece(std::string_view kind, std::shared_ptr<const WebProps> props) {
    // Created detached: the view that builds the piece hangs it under its parent.
    auto node = vyr::core::try_with_tree([&](vyr::core::TreeOps& t) {
        return vyr::core::in_tree_create_piece_node(t, kind, std::any(std::move(props)), vyr::core::TextStyle{});
    });
    if (!node) return std::nullopt;
    return ViewNode{node->index, node->generation};
}

void attach_events(ViewNode view, std::function<void(double code, std::string_view payload)> handler) {
    auto body = [handler = std::move(handler)](const vyr::core::NativeEvent& event) {
        // Any other event of the node (focus, size) may come with page work: it wakes the channel.
        if (const auto* piece = event.get_if<vyr::core::ev::Piece>()) handler(piece->code, piece->value);
        else handler(host_event_code(HostEvent::ChannelWake), {});
    };
    vyr::core::EventHandler wrapped = vyr::core::make_event_handler(std::move(body));
    vyr::core::try_with_tree([&](vyr::core::TreeOps& t) { t.tree_add_event_handlers(node_of(view), wrapped); });
}

void send_command(ViewNode view, WebCommand command) {
    vyr::core::NodeId node = node_of(view);
    if (!vyr::core::tree_installed()) return;
    // A command may be sent from inside a tree operation (an effect run by the layout).
    vyr::core::run_or_defer([node, command = std::move(command)]() mutable {
        vyr::core::try_with_tree(
            [&](vyr::core::TreeOps& t) { t.tree_update_node(node, std::any(std::move(command)), false); });
    });
}

void open_url(std::string url) {
    if (!vyr::core::tree_installed()) return;
    vyr::core::run_or_defer([url = std::move(url)]() mutable { vyr::core::with_tree_open_url(std::move(url)); });
}

}  // namespace

// Also run at load; a test that replaced the seams puts them back with it.
void webview_tree_glue_install() {
    webview_set_tree_hooks(&mount_piece, &attach_events);
    webview_set_command_sink(&send_command);
    webview_set_open_url_hook(&open_url);
    vyr::core::piece_key_input_register(
        kWebViewKind, vyr::core::PieceKeyInput{
                          [](vyr::core::NodeId node, std::string_view text) { webview_type_text(view_of(node), text); },
                          [](vyr::core::NodeId node, std::string_view name, const vyr::core::KeyEventPayload& key) {
                              webview_key(view_of(node), name, key);
                          }});
}

namespace {
const bool glue_installed = (webview_tree_glue_install(), true);
}  // namespace

}  // namespace vyr::webview
