#pragma once
// The menu model: the application's menu bar as a tree of items wired to
// command handlers by action id, the 15 standard roles, the standard menus the
// application did not supply, the top-level order for the backend, and the
// record text in which menus cross to the native layer.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vyr/core/tree/tree_ops.hpp"
#include "vyr/spec/menu_role.hpp"

namespace vyr::core {

// The standard roles, shared with the native layer: menu records carry their numbers.
using vyr::spec::MenuRole;
inline constexpr std::uint8_t kMenuRoleNone = 255;
inline constexpr std::size_t kMenuRoleCount = 15;

// Modifier word: byte 0 primary, byte 1 Shift, byte 2 Alt, byte 3 Control.
inline constexpr std::uint32_t kMenuModPrimary = 1;
inline constexpr std::uint32_t kMenuModShift = 1u << 8;
inline constexpr std::uint32_t kMenuModAlt = 1u << 16;
inline constexpr std::uint32_t kMenuModControl = 1u << 24;

struct MenuShortcut {
    std::string key;
    std::uint32_t modifiers = kMenuModPrimary;
    friend bool operator==(const MenuShortcut&, const MenuShortcut&) = default;
};

// A symbolic icon number or a named image.
struct MenuIcon {
    std::variant<std::uint32_t, std::string> value;
    friend bool operator==(const MenuIcon&, const MenuIcon&) = default;
};

// Standard menu kinds; 255 marks an application menu.
enum class MenuKind : std::uint8_t { File = 0, Edit = 1, View = 2, AppMenu = 3, Window = 4, Help = 5 };
inline constexpr std::uint8_t kMenuKindNone = 255;

// How a backend's menu bar is arranged: which standard menus trail the
// application's own, and whether Help gets its default items. The byte is
// what `menu_bar_arrange` and `standard_menu` take.
enum class MenuPlacement : std::uint8_t {
    WindowAndHelp = 0,   // Window, then Help without default items
    HelpOnly = 1,        // Help
    AppMenuAndHelp = 2,  // the application menu (kind 3), then Help
    InWindow = 3,        // Help: the bar of each window, as this platform's backend shows it
};

struct MenuItem;

struct MenuAction {
    std::string label;
    std::optional<std::string> secondary;
    std::optional<MenuShortcut> shortcut;
    std::uint64_t action = 0;  // 0: none
    bool enabled = true;
    std::optional<bool> checked;  // none: not checkable
    std::optional<MenuIcon> icon;
    std::uint8_t role = kMenuRoleNone;
    // The automation id ("family:key") that names the item to scripts; none when unnamed.
    std::optional<std::string> element_id;
};
struct MenuSeparator {};
struct MenuSubmenu {
    std::string title;
    std::vector<MenuItem> items;
    std::uint8_t kind = kMenuKindNone;
};
struct MenuItem {
    std::variant<MenuAction, MenuSeparator, MenuSubmenu> value;
};

// Same shape, labels, shortcuts, flags, roles and titles; action ids may differ.
bool menu_items_same_structure(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b);
// Equal in everything, action ids included.
bool menu_items_equal(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b);

// What tree_set_menu_bar hands to the backend.
struct MenuModel {
    std::vector<MenuItem> items;
};

// The items of a native context menu (`context_menu`).
struct ContextMenuItems {
    std::vector<MenuItem> items;
};

// The role's message key ("vyr_cut" ...), and its default shortcut in the core model.
std::string_view menu_role_key(std::uint8_t role);
std::optional<MenuShortcut> menu_role_shortcut(std::uint8_t role);

// ---- action map --------------------------------------------------------------

std::uint64_t command_handler_new(MenuActionHandler handler);
std::uint64_t command_handler_new(std::function<void()> callback);
MenuActionHandler menu_action_lookup(std::uint64_t id);
void menu_action_remove(std::uint64_t id);
void menu_action_rename(std::uint64_t old_id, std::uint64_t new_id);
// Runs the id's handler; an id without one is logged under "vyr_core::menu".
void menu_invoke_action(std::uint64_t id);

// ---- standard commands -------------------------------------------------------

// Handler ids created on first use per thread: edit 0 cut, 1 copy, 2 paste,
// 3 select all (others count as cut); undo by the lowest bit (0 undo, 1 redo).
std::uint64_t shared_edit_command(std::uint8_t role);
std::uint64_t shared_undo_command(std::uint8_t kind);
// Where the shared commands send their byte: the application's edit-command and
// undo-stack hooks. Until installed, a shared command logs "not built yet" once.
void menu_edit_runners_install(std::function<void(std::uint8_t)> edit, std::function<void(std::uint8_t)> undo);

enum class AppHandler : std::uint8_t { Preferences = 0, About = 1, CheckForUpdates = 2, NewWindow = 3 };
// Registers the action id the application gives a standard role (0 removes it).
void app_handler_register(AppHandler which, std::uint64_t id);
std::uint64_t app_handler(AppHandler which);
std::uint64_t app_about_handler();
std::uint64_t app_new_window_handler();
std::uint64_t app_preferences_handler();
std::uint64_t app_check_updates_handler();

// ---- composing the bar -------------------------------------------------------

bool menu_title_equal(std::string_view a, std::string_view b);
// The menu of one standard kind, taken from the supplied or application lists or built.
std::optional<MenuItem> standard_menu(std::uint8_t kind, std::vector<MenuItem>& supplied,
                                      std::vector<MenuItem>& app_menus, std::uint8_t placement);
std::vector<MenuItem> menu_bar_arrange(std::uint8_t placement, std::vector<MenuItem> menus);
void menu_bar_compose(std::vector<MenuItem> menus);
std::vector<MenuItem> menu_bar_snapshot();

// Shortcut entries for the menu rebuild: the registered shortcuts (name, keys, command).
struct ShortcutEntry {
    std::string name;
    MenuShortcut keys;
    std::function<void()> command;
};
using ShortcutSource = std::function<std::vector<ShortcutEntry>()>;
// The shortcut registry's entries; until one is installed the list is empty.
void menu_shortcut_source_install(ShortcutSource source);
// The second list of the shortcut menu, after a separator.
void menu_extra_shortcut_items_set(std::vector<MenuItem> items);
// Where a non-empty shortcut menu goes; until installed it is logged once as not built.
void menu_shortcut_menu_sink_install(std::function<void(std::vector<MenuItem>)> sink);
void menu_bar_install();

// ---- record text -------------------------------------------------------------

// Every TAB and LF becomes a blank.
std::string sanitize_record_field(std::string_view text);
// Key name to the virtual-key code of the native accelerator table (0: none).
std::uint32_t menu_key_code(std::string_view name);
// The native default title and shortcut (vk, mods) of a role.
std::string_view menu_role_default_title(std::uint8_t role);
std::pair<std::uint32_t, std::uint32_t> menu_role_default_keys(std::uint8_t role);
// The glyph of a symbolic icon, four hex digits; none for values without one.
using MenuGlyphLookup = std::function<std::optional<std::string>(std::uint32_t symbol)>;
// Appends the records of the items to out.
void serialize_menu(const std::vector<MenuItem>& items, std::string& out, const MenuGlyphLookup& glyph = {});

// For tests: forget this thread's action map, handlers, installed bar and counters.
void menu_reset_for_tests();

}  // namespace vyr::core
