#pragma once
// Entries the backend calls into other parts of the system (the jump-list
// registrations) and the command-line reader, which tests substitute. An entry
// that is still empty logs "<name>: not built yet" once and answers its neutral
// value.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/runtime/shortcuts.hpp"
#include "vyr/core/tree/tree_types.hpp"
#include "vyr/geometry/color.hpp"

namespace vyr::winui {

class WinuiBackend;

struct JumpListEntry {
    std::string url_part;
    std::string title;
};

struct WinuiHooks {
    // The command-line reader of the view tree: vyr::core::open_requests_parse; tests substitute it.
    std::function<void(std::vector<std::string> arguments)> open_requests_parse;
    // Jump-list entries registered at link time (the launcher shortcuts of the application's
    // scheme), titles already translated; tests substitute it.
    std::function<std::vector<JumpListEntry>()> registered_jump_entries;
};

// The process's hooks, one table for every thread; set them before the backend runs.
WinuiHooks& winui_hooks();

// The application's URL scheme: VYR_APP_SCHEME, else "editor".
std::string app_scheme();
// The jump-list tasks of the shortcuts whose URL has the scheme: the part after "scheme://".
std::vector<JumpListEntry> launcher_jump_entries(const std::vector<vyr::core::LauncherShortcut>& shortcuts,
                                                 std::string_view scheme);

// Logs "<name>: not built yet" once per name under "vyr_toolkit_winui".
void winui_not_built(std::string_view name);

}  // namespace vyr::winui
