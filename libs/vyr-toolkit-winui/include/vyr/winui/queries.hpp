#pragma once
// What this backend supports of the framework's capabilities.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vyr::winui {

// The framework's table of support levels (0 and 1 supported, 2 unsupported),
// for every code; WindowMaterial follows the native layer's build check.
std::uint8_t framework_capability_level(std::uint8_t cap);

// A capability this platform answers apart from the framework's table.
struct CapabilityException {
    std::uint8_t cap;
    std::uint8_t level;
};
std::span<const CapabilityException> capability_exceptions();

// What this backend answers: the exception's level where there is one, else the table's.
std::uint8_t winui_capability_support(std::uint8_t cap);
// The capability's name as conformance messages show it after "Cap::"; "" above 108.
std::string_view capability_name(std::uint8_t cap);

// The family source the native layer is given for a requested family: a packaged
// font's URI when one of the fonts beside the executable provides it, else the
// name itself. Cached for the thread's lifetime.
std::string resolve_font_family(const std::string& requested);

}  // namespace vyr::winui
