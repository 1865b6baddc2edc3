#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vyr::platform::detail {

// Decodes one code point at pos and advances past it; none (pos unchanged) when malformed.
std::optional<char32_t> decode_utf8(std::string_view bytes, std::size_t& pos) noexcept;

}  // namespace vyr::platform::detail
