#include "vyr/webview/edit.hpp"

#include "vyr/reactive/runtime.hpp"

namespace vyr::webview {

std::optional<EditAction> edit_action_of_role(std::uint8_t role) {
    if (role > static_cast<std::uint8_t>(EditAction::SelectAll)) return std::nullopt;
    return static_cast<EditAction>(role);
}

bool webview_edit_action(const WebViewState& state, EditAction action) {
    auto node = vyr::reactive::untrack_core([&] { return state.node.try_get(); });
    if (!node || !*node) return false;
    renderer_send(**node, cmd::Edit{static_cast<std::uint8_t>(action)});
    return true;
}

}  // namespace vyr::webview
