#pragma once
// The standard edit actions of a web view, carried out by the engine on the
// page's focused element: what a window's Edit menu items do for the page.

#include <cstdint>
#include <optional>

#include "vyr/webview/state.hpp"

namespace vyr::webview {

// The numbering of the runtime's edit-command roles.
enum class EditAction : std::uint8_t { Cut = 0, Copy = 1, Paste = 2, SelectAll = 3 };

// The action of an edit-command role; nothing for an unknown one.
std::optional<EditAction> edit_action_of_role(std::uint8_t role);

// Sends the action to the view's native view (UI thread); false while the view is not mounted.
bool webview_edit_action(const WebViewState& state, EditAction action);

}  // namespace vyr::webview
