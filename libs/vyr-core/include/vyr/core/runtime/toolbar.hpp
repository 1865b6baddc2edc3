#pragma once
// Window toolbars: the item records, the change record that travels to the
// backend, and the per-thread registries through which native toolbar events
// and automation reach an item's handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/tree/node_id.hpp"

namespace vyr::core {

namespace ev {
struct ToolbarAction;
}

// clang-format off
enum class ToolbarItemKind : std::uint8_t { Button = 0, Toggle = 1, Menu = 2, SearchField = 3, Segmented = 4, Label = 5, Separator = 6 };
// clang-format on

// How an item shows: 0 as the platform does, 1 its icon alone, 2 its title alone.
enum class ToolbarDisplay : std::uint8_t { Default = 0, IconOnly = 1, TitleOnly = 2 };

// Where an item goes: where the platform puts it, the content area, the primary
// commands or the overflow menu. Two codes each lead to the content area and the
// overflow menu; an item holds the code as a byte.
enum class ToolbarPlacement : std::uint8_t {
    Automatic = 0,
    Content = 1,
    ContentAlso = 2,
    Primary = 3,
    Secondary = 4,
    SecondaryAlso = 5,
};
inline constexpr auto kToolbarPlacementAutomatic = static_cast<std::uint8_t>(ToolbarPlacement::Automatic);
inline constexpr auto kToolbarPlacementContent = static_cast<std::uint8_t>(ToolbarPlacement::Content);
inline constexpr auto kToolbarPlacementPrimary = static_cast<std::uint8_t>(ToolbarPlacement::Primary);
inline constexpr auto kToolbarPlacementSecondary = static_cast<std::uint8_t>(ToolbarPlacement::Secondary);

// An item's icon is a symbolic icon number or a named icon, as in menus.
using ToolbarIcon = MenuIcon;

struct ToolbarSegment {
    std::string title;
    std::optional<ToolbarIcon> icon;
    friend bool operator==(const ToolbarSegment&, const ToolbarSegment&) = default;
};

struct ToolbarItemSpec {
    std::string id;
    std::string title;
    std::optional<std::string> tooltip;
    std::optional<ToolbarIcon> icon;
    ToolbarItemKind kind = ToolbarItemKind::Button;
    bool toggled = false;                  // toggle
    std::vector<MenuItem> menu;            // menu
    std::string search_text;               // search field
    std::string placeholder;               // search field
    std::vector<std::string> suggestions;  // search field
    std::vector<ToolbarSegment> segments;  // segmented group
    std::uint64_t selected = 0;            // segmented group
    std::uint64_t action = 0;              // 0: none
    bool enabled = true;
    ToolbarDisplay display = ToolbarDisplay::Default;
    std::uint8_t placement = kToolbarPlacementAutomatic;  // a ToolbarPlacement
    // Menus compare by menu_items_equal.
    friend bool operator==(const ToolbarItemSpec& a, const ToolbarItemSpec& b);
};

// One change of one item, named by its id.
namespace toolbar {
// clang-format off
struct Focus { std::string id; };
struct Text { std::string id; std::string text; };
struct Toggled { std::string id; bool on = false; };
struct Selected { std::string id; std::uint64_t index = 0; };
struct Enabled { std::string id; bool enabled = true; };
struct Suggestions { std::string id; std::vector<std::string> items; };
struct Label { std::string id; std::string title; std::optional<std::string> tooltip; };
struct Placeholder { std::string id; std::string text; };
struct Insert { std::size_t index = 0; ToolbarItemSpec item; };
struct Remove { std::string id; };
// clang-format on
}  // namespace toolbar

struct ToolbarUpdate {
    std::variant<toolbar::Focus, toolbar::Text, toolbar::Toggled, toolbar::Selected, toolbar::Enabled,
                 toolbar::Suggestions, toolbar::Label, toolbar::Placeholder>
        value;
    const std::string& item_id() const;
};
ToolbarUpdate toolbar_update_clone(const ToolbarUpdate& update);
// Applies the change to a stored item of the matching kind; false when refused.
bool toolbar_update_apply(ToolbarItemSpec& item, const ToolbarUpdate& update);

struct ToolbarChanges {
    std::vector<std::variant<toolbar::Insert, toolbar::Remove>> changes;
};

// What a toolbar event carries: 0 text, 1 press, 2 flag, 3 index.
struct ToolbarValue {
    struct Press {};
    std::variant<std::string, Press, bool, std::uint64_t> value;
};
using ToolbarHandler = std::shared_ptr<const std::function<std::optional<ToolbarValue>(const ToolbarValue&)>>;

// A window's scope is its root id; the application's scope is none.
using ToolbarScope = std::optional<NodeId>;

// Filling the registries.
void toolbar_list_set(ToolbarScope scope, std::vector<ToolbarItemSpec> items);
void toolbar_model_set(std::uint64_t model, ToolbarScope scope, std::vector<ToolbarItemSpec> items);
void toolbar_window_items_set(NodeId window, std::vector<ToolbarItemSpec> items);
void toolbar_handler_register(std::uint64_t key, ToolbarHandler handler);
// The item's key runs the handler registered under the command key.
void toolbar_key_alias(NodeId window, std::uint64_t item_key, std::uint64_t command_key, std::string text);
std::uint64_t toolbar_command_lookup(std::uint64_t key);

// Reading them back (tests and automation).
std::vector<ToolbarItemSpec> toolbar_model_items(std::uint64_t model);
std::vector<ToolbarItemSpec> toolbar_window_items(NodeId window);
bool toolbar_handler_registered(std::uint64_t key);

std::optional<ToolbarValue> toolbar_invoke(std::uint64_t key, const ToolbarValue& value);
// A native toolbar event: its action as the value, for the item's command.
void toolbar_invoke_native(std::uint64_t item, const ev::ToolbarAction& action);
std::optional<ToolbarValue> toolbar_set_state(std::uint64_t key, const ToolbarValue& value);
std::vector<ToolbarItemSpec> toolbar_items_snapshot();
void toolbar_forget_window(NodeId window);
void toolbar_reset_for_tests();

}  // namespace vyr::core
