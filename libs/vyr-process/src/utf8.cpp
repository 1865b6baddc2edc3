/*
 * Decodes, measures, cuts, validates, encodes and trims UTF-8 held in byte strings. Strict
 * decoding rests on one function that reads a single character at a position; a second one adds a
 * moving position, and validation, lossy copying and trimming build on the two. Counting and
 * cutting look only at which bytes begin a character, so they give an answer for malformed input
 * too.
 */
#include "vyr/process/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vyr::process {

namespace {
bool starts_character(char byte) noexcept { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }
}  // namespace

std::optional<Utf8Char> utf8_char_at(std::string_view bytes, std::size_t pos) noexcept {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (pos >= bytes.size()) return std::nullopt;
    unsigned char lead = at(pos);
    if (lead < 0x80) return Utf8Char{lead, 1};
    std::size_t length;
    char32_t c;
    char32_t min;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and 0xF5 and above only values past
    // 0x10FFFF; they fall through to the refusal, as does a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // pos is below the size here, so the subtraction cannot wrap.
    if (bytes.size() - pos < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char b = at(pos + i);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    // The minimum catches overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return Utf8Char{c, length};
}

// On failure pos stays where it was, at the start of the bad sequence.
std::optional<char32_t> utf8_decode(std::string_view bytes, std::size_t& pos) noexcept {
    auto c = utf8_char_at(bytes, pos);
    if (!c) return std::nullopt;
    pos += c->length;
    return c->code_point;
}

// Moves a cut back to a character's first byte: in C3 A9, n = 1 becomes 0.
std::size_t utf8_floor(std::string_view bytes, std::size_t n) noexcept {
    if (n >= bytes.size()) return bytes.size();
    while (n > 0 && !starts_character(bytes[n])) --n;
    return n;
}

std::size_t utf8_length(std::string_view bytes) noexcept {
    std::size_t n = 0;
    for (char b : bytes) n += starts_character(b);
    return n;
}

std::string_view utf8_prefix(std::string_view bytes, std::size_t n) noexcept {
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!starts_character(bytes[i])) continue;
        // The cut falls where character n begins, so the last kept one stays whole: for "aéb" and
        // n = 2 the starts are 0, 1 and 3, and three bytes are returned.
        if (count == n) return bytes.substr(0, i);
        ++count;
    }
    return bytes;
}

bool utf8_valid(std::string_view bytes) noexcept {
    std::size_t pos = 0;
    const std::size_t size = bytes.size();
    while (pos < size) {
        // Documents are mostly ASCII: skip it eight bytes at a time.
        while (size - pos >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + pos, sizeof word);
            if (word & 0x8080808080808080ULL) break;
            pos += 8;
        }
        // The fast loop may have ended exactly at the end, where decoding would report a failure.
        if (pos < size && !utf8_decode(bytes, pos)) return false;
    }
    return true;
}

void utf8_append(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (auto c = utf8_char_at(bytes, pos)) {
            out.append(bytes.substr(pos, c->length));
            pos += c->length;
            continue;
        }
        // Skip the longest prefix of a sequence that could still have been valid.
        unsigned char lead = static_cast<unsigned char>(bytes[pos]);
        std::size_t skip = 1;
        unsigned char lo = 0x80, hi = 0xBF;
        std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 1;
        // These four leads narrow the second byte: E0 and F0 to exclude overlong forms, ED
        // surrogates, F4 values past 0x10FFFF.
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
        while (skip < length && pos + skip < bytes.size()) {
            unsigned char b = static_cast<unsigned char>(bytes[pos + skip]);
            // E2 82 41 skips two bytes for one replacement and keeps the 41; ED A0 80 fails at
            // once and gives three replacements.
            if (skip == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
            ++skip;
        }
        out += "\xEF\xBF\xBD";
        pos += skip;
    }
    return out;
}

bool is_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) noexcept {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        auto c = utf8_decode(text, next);
        if (!c || !is_white_space(*c)) break;
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t begin = std::max(utf8_floor(text, end - 1), start);
        auto c = utf8_char_at(text, begin);
        // The character must end exactly at end; otherwise the tail is malformed and trimming
        // stops.
        if (!c || begin + c->length != end || !is_white_space(c->code_point)) break;
        end = begin;
    }
    return text.substr(start, end - start);
}

}  // namespace vyr::process
