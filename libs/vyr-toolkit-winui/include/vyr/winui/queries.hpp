#pragma once
// What this backend supports of the framework's capabilities.

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::winui {

// 0 and 1 supported, 2 unsupported.
std::uint8_t winui_capability_support(std::uint8_t cap);
// The capability's name as conformance messages show it after "Cap::"; "" above 108.
std::string_view capability_name(std::uint8_t cap);

// The family source the native layer is given for a requested family: a packaged
// font's URI when one of the fonts beside the executable provides it, else the
// name itself. Cached for the thread's lifetime.
std::string resolve_font_family(const std::string& requested);

}  // namespace vyr::winui
