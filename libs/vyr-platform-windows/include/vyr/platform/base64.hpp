#pragma once
// Base64 with the standard alphabet (A-Z a-z 0-9 + /) and "=" padding.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::platform {

// Always padded: 4 * ceil(n / 3) characters.
std::string base64_encode(std::span<const std::uint8_t> bytes);
// The same text written at the end of `out`.
void base64_append(std::string& out, std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Blank, TAB, LF and CR are skipped anywhere; "=" only at the end, one or two of
// them completing the last group of four; unpadded input is accepted unless its
// last group holds a single character. Anything else gives none.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace vyr::platform
