#pragma once
// The platform services' names for the shared UTF-8 helpers.

#include "vyr/process/utf8.hpp"

namespace vyr::platform {

inline bool is_valid_utf8(std::string_view bytes) noexcept { return vyr::process::utf8_valid(bytes); }
inline bool is_unicode_whitespace(char32_t c) noexcept { return vyr::process::is_white_space(c); }
inline std::string_view trim_unicode_whitespace(std::string_view text) noexcept {
    return vyr::process::trim_white_space(text);
}
inline void append_utf8(std::string& out, char32_t c) { vyr::process::utf8_append(out, c); }

}  // namespace vyr::platform
