#pragma once
// The platform capabilities a backend answers a support level for (0 native,
// 1 emulated, 2 unsupported), by code. Codes travel in conformance reports by
// name, so the table's order is fixed.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vyr::core {

enum class Cap : std::uint8_t {
#define VYR_CAP(name) name,
#include "vyr/core/runtime/capabilities.def"
#undef VYR_CAP
};
inline constexpr std::size_t kCapCount = static_cast<std::size_t>(Cap::NavLargeTitle) + 1;
constexpr std::uint8_t cap_code(Cap cap) { return static_cast<std::uint8_t>(cap); }

// The capability's name ("SearchField" for 0), or "" for a code past the table.
std::string_view cap_name(std::uint8_t code);

// The installed tree's support level for a code; 2 when no tree is installed.
std::uint8_t with_tree_capability(std::uint8_t code);

}  // namespace vyr::core
