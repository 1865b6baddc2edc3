#pragma once
// What the tree hands up to the application runtime: commands of menus and
// toolbars, and which window has the focus. The runtime fills these when the
// library loads, so the tree's files call nothing above them.

#include <cstdint>
#include <optional>

#include "vyr/core/tree/window_id.hpp"

namespace vyr::core {

namespace ev {
struct ToolbarAction;
}

struct CommandRoutes {
    // A command of the menu bar, a context menu or a toolbar, by its id.
    void (*menu_command)(std::uint64_t id) = nullptr;
    // A toolbar item's action from the native side.
    void (*toolbar_action)(std::uint64_t item, const ev::ToolbarAction& action) = nullptr;
    // The window with the focus, if any.
    std::optional<WindowId> (*focused_window)() = nullptr;
};

CommandRoutes& command_routes();

}  // namespace vyr::core
