#pragma once
// Environment reads shared by the lookups of this library.

#include <cstdlib>
#include <optional>
#include <string>

#include "vyr/process/utf8.hpp"

namespace vyr::platform::detail {

// The variable's value when it is set and valid UTF-8 (empty values included).
inline std::optional<std::string> env_utf8(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    std::string text(value);
    if (!vyr::process::utf8_valid(text)) return std::nullopt;
    return text;
}

// As env_utf8, but an empty value counts as unset.
inline std::optional<std::string> env_utf8_nonempty(const char* name) {
    auto value = env_utf8(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace vyr::platform::detail
