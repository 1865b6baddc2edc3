// The runtime's side of the tree's command routes.
#include "vyr/core/runtime/command_routes.hpp"

#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/runtime/windows.hpp"

namespace vyr::core {

namespace {

// A toolbar item's key stands for the command it was aliased to.
void run_menu_command(std::uint64_t id) { menu_invoke_action(toolbar_command_lookup(id)); }

[[maybe_unused]] const bool routes_filled = [] {
    CommandRoutes& routes = command_routes();
    routes.menu_command = run_menu_command;
    routes.toolbar_action = toolbar_invoke_native;
    routes.focused_window = focused_window_id;
    return true;
}();

}  // namespace

}  // namespace vyr::core
