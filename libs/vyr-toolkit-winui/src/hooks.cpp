/*
 * Keeps one table of replaceable functions, built on first use, and derives jump list entries from
 * the launcher shortcuts. The default entries function reads the shortcuts and the scheme at each
 * call, so a change to either shows in the next list built from it.
 */
#include "vyr/winui/hooks.hpp"

#include <cstdlib>

#include "vyr/core/runtime/documents.hpp"
#include "vyr/core/runtime/shortcuts.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/process/log.hpp"

namespace vyr::winui {

WinuiHooks& winui_hooks() {
    // The runtime's own answers; tests replace them to watch the calls.
    static WinuiHooks hooks = [] {
        WinuiHooks h;
        h.open_requests_parse = [](std::vector<std::string> arguments) { vyr::core::open_requests_parse(arguments); };
        h.registered_jump_entries = [] { return launcher_jump_entries(vyr::core::shortcuts_slice(), app_scheme()); };
        return h;
    }();
    return hooks;
}

std::string app_scheme() {
    // An unset variable and an empty one both fall back to "editor".
    const char* scheme = std::getenv("VYR_APP_SCHEME");
    return scheme != nullptr && *scheme != '\0' ? scheme : "editor";
}

std::vector<JumpListEntry> launcher_jump_entries(const std::vector<vyr::core::LauncherShortcut>& shortcuts,
                                                 std::string_view scheme) {
    const std::string prefix = std::string(scheme) + "://";
    std::vector<JumpListEntry> entries;
    for (const vyr::core::LauncherShortcut& shortcut : shortcuts) {
        // A task reopens this application: URLs of other schemes have no place in the list.
        if (!shortcut.url.starts_with(prefix)) continue;
        entries.push_back({shortcut.url.substr(prefix.size()), vyr::l10n_ui::l10n_tr(shortcut.label_key)});
    }
    return entries;
}

void winui_not_built(std::string_view name) { vyr::process::log_not_built_once("vyr_toolkit_winui", name); }

}  // namespace vyr::winui
