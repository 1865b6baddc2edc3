#pragma once
// The platform capabilities a backend answers a support level for (0 native,
// 1 emulated, 2 unsupported), by code. Codes travel in conformance reports by
// name, so the table's order is fixed.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vyr::core {

inline constexpr std::size_t kCapCount = 109;

// The capability's name ("SearchField" for 0), or "" for a code past the table.
std::string_view cap_name(std::uint8_t code);

// The installed tree's support level for a code; 2 when no tree is installed.
std::uint8_t with_tree_capability(std::uint8_t code);

}  // namespace vyr::core
