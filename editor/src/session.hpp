#pragma once
// The host's side of the page's life: the start script and its labels, the
// session that starts the page on each connection, the theme follower, and
// the question asked before the window closes.

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "page.hpp"
#include "requests.hpp"
#include "vyr/core/tree/window_id.hpp"

namespace vyr::editor {

// The page's answer to a recovery text it cannot read.
inline constexpr std::string_view kRecoveryRefused = "Unreadable";

// Each editor key mapped to its text in the current locale.
Json label_table();
// "((config) => {\n" + workspace.js + "\n})(" + configuration + ")"; the error
// names the packaged file or text that could not be used.
std::expected<std::string, std::string> start_payload();
// The same with the dark-mode flag read from `dark`.
std::expected<std::string, std::string> start_payload_with(const std::function<bool()>& dark);

// The native colour scheme the page's stored settings ask for: 0 light, 1 dark,
// 2 the system's. The page's own appearances: "midnight" and "forest" are dark,
// "daylight" and "sepia" light, "system" (or none) follows the system.
std::uint8_t color_scheme_of_settings(const Json& settings);
// Lets the window's menus and dialogs follow the page's appearance.
void apply_color_scheme(std::uint8_t scheme);

struct SessionHooks {
    // Builds the start script (start_payload unless a test says otherwise).
    std::function<std::expected<std::string, std::string>()> payload = start_payload;
    // Follows the page's appearance with the native colour scheme (apply_color_scheme unless a test says otherwise).
    std::function<void(std::uint8_t)> color_scheme = apply_color_scheme;
    // Called when the workspace cannot start: the message shown in the window.
    std::function<vyr::core::Task<void>(std::string)> alert;
};

vyr::core::Task<void> workspace_session(SharedPage page, SharedFlags flags, SharedWorkspace workspace,
                                        SessionHooks hooks);
vyr::core::Task<void> follow_system_theme(SharedPage page, bool dark);

// How confirm_quit reaches the window and the person.
struct QuitHooks {
    std::function<void()> close;
    // Asked natively when the page cannot answer; true lets the window close.
    std::function<vyr::core::Task<bool>()> ask;
    // How long to wait for a lost page to start again before asking natively.
    std::uint32_t reconnect_ms = 5000;
};
vyr::core::Task<void> confirm_quit(SharedPage page, SharedFlags flags, bool session_ready, QuitHooks hooks);

}  // namespace vyr::editor
