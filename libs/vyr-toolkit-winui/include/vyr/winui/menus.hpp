#pragma once
// Menus cross to the native layer as the core's menu record text.

#include <string>
#include <vector>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/status.hpp"

namespace vyr::winui {

using vyr::core::MenuItem;
using vyr::core::StatusItem;

// The menu record text of the items, symbolic icons written with their glyphs.
std::string menu_record_text(const std::vector<MenuItem>& items);

}  // namespace vyr::winui
