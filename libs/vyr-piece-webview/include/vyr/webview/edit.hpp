#pragma once
// A person's keys on a web view's page: single keys, typed text, and the
// standard edit actions of a window's Edit menu, which act on the page's
// focused element through the key chords a person would press.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/webview/state.hpp"

namespace vyr::webview {

// One key event on the page (UI thread); `name` is the key's name ("Enter", "a").
void webview_key(ViewNode view, std::string_view name, const vyr::core::KeyEventPayload& key);

// Types the text on the page, one key press per character: a line break
// presses Enter, a tab Tab.
void webview_type_text(ViewNode view, std::string_view text);

// The numbering of the runtime's edit-command roles.
enum class EditAction : std::uint8_t { Cut = 0, Copy = 1, Paste = 2, SelectAll = 3 };

// The action of an edit-command role; nothing for an unknown one.
std::optional<EditAction> edit_action_of_role(std::uint8_t role);

// Presses the action's key chord (primary and x, c, v or a) on the view's page;
// false while the view is not mounted.
bool webview_edit_action(const WebViewState& state, EditAction action);

}  // namespace vyr::webview
