#include "vyr/webview/edit.hpp"

#include <array>

#include "vyr/process/utf8.hpp"
#include "vyr/reactive/runtime.hpp"

namespace vyr::webview {

namespace {

constexpr std::uint8_t kPrimary = 2, kUp = 2;

// A key pressed and let go.
void press(ViewNode view, std::string name, std::optional<std::string> text, std::uint8_t modifiers = 0) {
    renderer_send(view, cmd::Key{name, text, 0, modifiers});
    renderer_send(view, cmd::Key{std::move(name), std::nullopt, kUp, modifiers});
}

}  // namespace

void webview_key(ViewNode view, std::string_view name, const vyr::core::KeyEventPayload& key) {
    renderer_send(view, cmd::Key{std::string(name), key.text, key.phase, key.modifiers});
}

void webview_type_text(ViewNode view, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t start = at;
        std::optional<char32_t> c = vyr::process::utf8_decode(text, at);
        if (!c) {
            ++at;  // a malformed byte types nothing
            continue;
        }
        if (*c == U'\r' && at < text.size() && text[at] == '\n') continue;  // one line break
        if (*c == U'\n' || *c == U'\r') press(view, "Enter", std::nullopt);
        else if (*c == U'\t') press(view, "Tab", std::nullopt);
        else press(view, std::string(text.substr(start, at - start)), std::string(text.substr(start, at - start)));
    }
}

std::optional<EditAction> edit_action_of_role(std::uint8_t role) {
    if (role > static_cast<std::uint8_t>(EditAction::SelectAll)) return std::nullopt;
    return static_cast<EditAction>(role);
}

bool webview_edit_action(const WebViewState& state, EditAction action) {
    static constexpr std::array<const char*, 4> chords = {"x", "c", "v", "a"};
    auto node = vyr::reactive::untrack_core([&] { return state.node.try_get(); });
    if (!node || !*node) return false;
    press(**node, chords[static_cast<std::size_t>(action)], std::nullopt, kPrimary);
    return true;
}

}  // namespace vyr::webview
