#pragma once
// Memory sizes in steps: "500MB", "1G", "512MiB", "2 kB", or a plain byte count.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vyr::script_protocol {

// The whole number of bytes the text names, or none. White space around the
// text and between number and unit is allowed; the unit is b, k/kb, m/mb,
// g/gb, t/tb (powers of 1000) or kib, mib, gib, tib (powers of 1024), in any
// letter case; the number is digits with an optional fraction. The product
// must be a whole number of bytes that fits in 64 bits.
std::optional<std::uint64_t> parse_memory_size(std::string_view text);

}  // namespace vyr::script_protocol
