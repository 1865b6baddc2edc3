#pragma once
#include "vyr/process/utf8.hpp"

namespace vyr::platform::detail {

// Decodes one code point at pos and advances past it; none (pos unchanged) when malformed.
inline std::optional<char32_t> decode_utf8(std::string_view bytes, std::size_t& pos) noexcept {
    return vyr::process::utf8_decode(bytes, pos);
}

}  // namespace vyr::platform::detail
