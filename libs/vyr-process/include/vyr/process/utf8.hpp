#pragma once
// UTF-8 and Unicode white space, shared by every library that reads text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::process {

// One decoded character: its code point and how many bytes it takes.
struct Utf8Char {
    char32_t code_point = 0;
    std::size_t length = 0;
    friend bool operator==(const Utf8Char&, const Utf8Char&) = default;
};

// The character that starts at pos; none at the end or when malformed: overlong
// forms, surrogates, values above U+10FFFF and cut sequences are malformed.
std::optional<Utf8Char> utf8_char_at(std::string_view bytes, std::size_t pos) noexcept;

// As utf8_char_at, advancing pos past the character (pos unchanged when none).
std::optional<char32_t> utf8_decode(std::string_view bytes, std::size_t& pos) noexcept;

// The largest character boundary at or below n (the size when n is past it):
// cutting there never splits a character. Only continuation bytes are stepped
// over, so malformed text is cut as bytes.
std::size_t utf8_floor(std::string_view bytes, std::size_t n) noexcept;

// The number of characters: every byte that is not a continuation byte starts
// one, so in malformed text a stray byte counts as a character of its own.
std::size_t utf8_length(std::string_view bytes) noexcept;

// The first n characters, counted as utf8_length counts them (all of it when shorter).
std::string_view utf8_prefix(std::string_view bytes, std::size_t n) noexcept;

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
