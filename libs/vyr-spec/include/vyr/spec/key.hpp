#pragma once
// The key the native layer names: a character, a named key or a function key.

#include <cstdint>
#include <variant>

namespace vyr::spec {

enum class NamedKey : std::uint8_t {
    ArrowLeft = 1,
    ArrowRight = 2,
    ArrowUp = 3,
    ArrowDown = 4,
    Enter = 5,
    Tab = 6,
    Escape = 7,
    Backspace = 8,
    Delete = 9,
    Home = 10,
    End = 11,
    PageUp = 12,
    PageDown = 13,
    Insert = 14,
};

// F1 to F12 (the key code 15 carries the number).
struct FunctionKey {
    std::uint8_t number = 1;
    friend bool operator==(const FunctionKey&, const FunctionKey&) = default;
};

struct Key {
    std::variant<char32_t, NamedKey, FunctionKey> value;
    friend bool operator==(const Key&, const Key&) = default;
};

}  // namespace vyr::spec
