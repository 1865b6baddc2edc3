#pragma once
// A node's context menu as the tree keeps it: a fixed item list, a provider that
// builds the items when asked, or a handler that takes the native menu's actions.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "vyr/core/tree/backend.hpp"
#include "vyr/core/runtime/menu.hpp"

namespace vyr::core {

struct ContextMenuProvider {
    std::function<std::vector<MenuItem>()> build;
};

struct ContextMenu {
    std::variant<MenuActionHandler, std::shared_ptr<const ContextMenuProvider>, std::shared_ptr<const ContextMenuItems>>
        value;
    // The items to show: the list, or what the provider builds now; none for a handler.
    std::optional<std::vector<MenuItem>> items() const;
};

// Adds the key part of every action's element id, submenus included, to the registry.
void menu_element_ids_collect(const std::vector<MenuItem>& items, std::set<std::string>& registry);

}  // namespace vyr::core
