#pragma once
// UTF-8 and Unicode white space, shared by every library that reads text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::process {

// Decodes one code point at pos and advances past it; none (pos unchanged) when
// malformed: overlong forms, surrogates and values above U+10FFFF are malformed.
std::optional<char32_t> utf8_decode(std::string_view bytes, std::size_t& pos) noexcept;

// Well-formed UTF-8.
bool utf8_valid(std::string_view bytes) noexcept;

// Appends the UTF-8 form of a code point (a surrogate or anything above U+10FFFF becomes U+FFFD).
void utf8_append(std::string& out, char32_t c);

// The text with each malformed sequence replaced by U+FFFD (maximal subparts, as decoders do).
std::string utf8_lossy(std::string_view bytes);

// The Unicode White_Space property.
bool is_white_space(char32_t c) noexcept;

// Trims Unicode white space at both ends; a malformed sequence ends the trim.
std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace vyr::process
