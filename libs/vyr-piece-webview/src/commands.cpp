// The road of a command to a view's renderer.

#include "vyr/webview/dispatch.hpp"
#include "vyr/webview/eval.hpp"
#include "vyr/webview/state.hpp"

namespace vyr::webview {

void webview_command(const WebCommandTarget& target, WebCommand command) {
    if (!target.unavailable) {
        renderer_send(target.view, std::move(command));
        return;
    }
    // Private browsing unavailable: an evaluation answers at once, anything else is dropped.
    if (auto* e = std::get_if<cmd::Eval>(&command))
        eval_reply_deliver(e->request, "0\x1fUnsupported\x1fprivate browsing unavailable");
}

}  // namespace vyr::webview
