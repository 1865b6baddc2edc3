#pragma once
// Small text checks shared by the piece's sources.

#include <cstdint>
#include <string_view>

#include "vyr/process/utf8.hpp"

namespace vyr::webview::detail {

inline bool valid_utf8(std::string_view s) { return vyr::process::utf8_valid(s); }

}  // namespace vyr::webview::detail
