#pragma once
// Menu descriptions as applications write them: items with labels that may be
// reactive, shortcuts, callbacks or standard roles, and submenus. A window's
// menu bar follows its description through an effect, so a change of locale or
// of any signal a label reads rebuilds the bar.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/reactive/signal.hpp"

namespace vyr::pieces {

// Plain text, or text read (tracked) from a signal or a callback when the menu is built.
struct TextValue {
    std::variant<std::string, vyr::reactive::Signal<std::string>, std::function<std::string()>> value;

    TextValue() = default;
    TextValue(std::string text) : value(std::move(text)) {}
    TextValue(const char* text) : value(std::string(text)) {}
    TextValue(vyr::reactive::Signal<std::string> signal) : value(signal) {}
    TextValue(std::function<std::string()> callback) : value(std::move(callback)) {}

    std::string read() const;
};

struct MenuPieceItem;

struct MenuPieceAction {
    TextValue label;
    std::optional<TextValue> secondary;
    std::optional<vyr::core::MenuShortcut> shortcut;
    std::function<void()> callback;
    std::variant<bool, std::function<bool()>> enabled = true;
    std::optional<bool> checked;
    std::optional<vyr::core::MenuIcon> icon;
    std::optional<vyr::core::MenuRole> role;
};
struct MenuPieceSeparator {};
struct MenuPieceSubmenu {
    TextValue title;
    std::vector<MenuPieceItem> items;
    std::optional<vyr::core::MenuKind> kind;
};
struct MenuPieceItem {
    std::variant<MenuPieceAction, MenuPieceSeparator, MenuPieceSubmenu> value;
};

// An item of a standard role with no label of its own.
MenuPieceItem menu_role_item(vyr::core::MenuRole role);

// Replaces an action item's shortcut; other items come back unchanged.
MenuPieceItem menu_item_set_shortcut(MenuPieceItem item, std::string key, std::uint32_t modifiers);

vyr::core::MenuItem menu_items_by_role(const MenuPieceAction& item);
std::vector<vyr::core::MenuItem> menu_standard_items(const std::vector<MenuPieceItem>& items);

// A fixed list, or a callback read by the builder each time it runs.
using MenuBarDescription = std::variant<std::vector<MenuPieceItem>, std::function<std::vector<MenuPieceItem>()>>;

// Replaces the window's menu builder: the previous builder's scope is disposed
// and a new effect in a fresh child scope of the root owner keeps the bar in step.
void window_set_menu_bar(MenuBarDescription menus);

// For tests: disposes the builder of this thread.
void menus_reset_for_tests();

}  // namespace vyr::pieces
