#pragma once
// Virtual-key codes: the numbers keys travel as in menu records, the accelerator
// table and the key handling's tables. A letter's code is its upper-case ASCII
// code, a digit's its ASCII code.

#include <cstdint>

namespace vyr::xaml::vkey {

enum : int32_t {
    Backspace = 8,
    Tab = 9,
    Enter = 13,
    Shift = 16,
    Control = 17,
    Alt = 18,
    Escape = 27,
    Space = 32,
    PageUp = 33,
    PageDown = 34,
    End = 35,
    Home = 36,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40,
    Insert = 45,
    Delete = 46,
    Digit0 = 48,
    Digit9 = 57,
    LetterA = 65,
    LetterZ = 90,
    Meta = 91,  // the left logo key
    Numpad0 = 96,
    Numpad9 = 105,
    NumpadMultiply = 106,
    NumpadAdd = 107,
    NumpadSubtract = 109,
    NumpadDecimal = 110,
    NumpadDivide = 111,
    F1 = 112,
    F12 = 123,
    F24 = 135,
    // The punctuation keys, named by what a US layout prints on them.
    Semicolon = 186,
    Equals = 187,
    Comma = 188,
    Minus = 189,
    Period = 190,
    Slash = 191,
    Backquote = 192,
    BracketLeft = 219,
    Backslash = 220,
    BracketRight = 221,
    Quote = 222,
};

}  // namespace vyr::xaml::vkey
