#pragma once
// Menus cross to the native layer as the core's menu record text; these are the
// backend's records around it (notification-area icons).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vyr/core/menu.hpp"

namespace vyr::winui {

using vyr::core::MenuItem;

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

// The menu record text of the items, symbolic icons written with their glyphs.
std::string menu_record_text(const std::vector<MenuItem>& items);

}  // namespace vyr::winui
