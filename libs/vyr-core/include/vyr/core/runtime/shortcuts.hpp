#pragma once
// Launcher shortcuts: URL entries offered outside the windows (menus, the
// jump list). Invoking one posts its URL to the incoming-URL queue.
//
//   VYR_REGISTER(vyr::core::LauncherShortcuts, vyr::core::LauncherShortcut{"editor://new", "app_new"})

#include <cstdint>
#include <string>
#include <vector>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/process/registration.hpp"

namespace vyr::core {

// A static declaration: the URL and the catalog key of its label.
struct LauncherShortcut {
    std::string url;
    std::string label_key;
};

// The LAUNCHER_SHORTCUTS table.
struct LauncherShortcuts {
    using Record = LauncherShortcut;
    static vyr::process::RegistrationList<Record>& list();
};

// A shortcut registered at run time, with its title.
struct DynamicShortcut {
    std::string url;
    std::string title;
};
void shortcut_add(DynamicShortcut shortcut);

// The jump list's tasks: each reopens the application at its scheme URL made
// from the part (the backend adds the registered entries after these).
struct JumpListEntry {
    std::string url_part;
    std::string title;
};
struct JumpListEntries {
    std::vector<JumpListEntry> entries;
};

// The command that posts the URL; made on first use, the same id afterwards.
std::uint64_t shortcut_command_for(const std::string& url);
std::vector<LauncherShortcut> shortcuts_slice();
// One entry per shortcut, the run-time ones first.
std::vector<MenuItem> shortcuts_for_menu();
void shortcuts_reset_for_tests();

}  // namespace vyr::core
