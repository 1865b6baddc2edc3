#pragma once
// Small UTF-8 helpers shared by the platform services and the stores above them.

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::platform {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes) noexcept;

// The Unicode White_Space property.
bool is_unicode_whitespace(char32_t c) noexcept;

// Trims Unicode white space at both ends of valid UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text) noexcept;

// Appends the UTF-8 form of a code point (a surrogate or anything above U+10FFFF becomes U+FFFD).
void append_utf8(std::string& out, char32_t c);

}  // namespace vyr::platform
