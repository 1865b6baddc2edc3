#pragma once
// Status items (notification-area icons) and the hidden shell window they
// need: with one, posted work and the icons stay alive without a window.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vyr/core/runtime/menu.hpp"

namespace vyr::core {

// 0 automatic (a shell window while status items exist), 1 always, 2 never.
enum class ShellWindowMode : std::uint8_t { Automatic = 0, Always = 1, Never = 2 };

// A notification-area icon.
struct StatusItem {
    struct NoIcon {};
    struct Symbol {
        std::uint32_t value = 0;  // a symbolic icon
    };
    struct NamedImage {
        std::string name;
    };
    std::string id;
    std::string title;
    std::optional<std::string> tooltip;
    std::variant<NoIcon, Symbol, NamedImage> icon;
    std::uint8_t image_flag = 0;
    std::uint64_t value = 0;
    std::vector<MenuItem> menu;
};

// What tree_set_tray_icon hands to the backend: every icon to show.
struct TrayIcons {
    std::vector<StatusItem> items;
};

void status_set_mode(ShellWindowMode mode);
void status_items_set(std::vector<std::string> items);
std::vector<std::string> status_items();
// Whether the application outlives its last window: always resident, or
// automatic with at least one status item.
bool status_keeps_resident();
// 0 false, 1 true, 2 not sent yet.
std::uint8_t status_last_decision();
// Decides the shell-window flag and sends it through the tree.
void status_refresh();
void status_reset_for_tests();

}  // namespace vyr::core
