#pragma once
// UTF-8 decoding in the reader's terms, over the shared helpers.

#include <cstddef>
#include <string>
#include <string_view>

#include "vyr/process/utf8.hpp"

namespace vyr::script_protocol {

// Decodes one UTF-8 sequence at i; returns its length, or 0 when malformed
// (overlong forms, surrogates and values above U+10FFFF are malformed).
inline std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) noexcept {
    std::size_t next = i;
    auto c = vyr::process::utf8_decode(s, next);
    if (!c) return 0;
    cp = *c;
    return next - i;
}

inline void append_utf8(std::string& out, char32_t cp) { vyr::process::utf8_append(out, cp); }

}  // namespace vyr::script_protocol
