/*
 * Converts bytes to standard base64 text and back. Encoding sizes the output first and then writes
 * four characters for each three bytes, padding the last group with "=". Decoding gathers six bits
 * per character into a group, emits three bytes whenever four characters are complete, and settles
 * the shorter last group after the loop. It skips blanks and line breaks, accepts missing padding,
 * and answers with nullopt on anything else that does not fit.
 */
#include "vyr/platform/base64.hpp"

namespace vyr::platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool skipped(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Appends after what out already holds. The bytes must not lie in out's own buffer, since resize
// may move it.
void base64_append(std::string& out, std::span<const std::uint8_t> bytes) {
    // Sized once and written in place: streams encode many 24 KiB chunks.
    std::size_t at = out.size();
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.resize(at + (bytes.size() + 2) / 3 * 4);
    char* p = out.data() + at;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, p += 4) {
        std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        p[0] = kAlphabet[(n >> 18) & 63];
        p[1] = kAlphabet[(n >> 12) & 63];
        p[2] = kAlphabet[(n >> 6) & 63];
        p[3] = kAlphabet[n & 63];
    }
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        // The missing low bytes count as zero. The single byte 65 gives the indexes 16 and 16, so
        // "QQ==".
        std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) n |= std::uint32_t{bytes[i + 1]} << 8;
        p[0] = kAlphabet[(n >> 18) & 63];
        p[1] = kAlphabet[(n >> 12) & 63];
        p[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        p[3] = '=';
    }
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    base64_append(out, bytes);
    return out;
}

std::string base64_encode(std::string_view bytes) {
    return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    // The extra 3 covers a last group without padding: 3 characters reserve 3 bytes and need 2.
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t group = 0;
    std::size_t data_chars = 0;
    std::size_t padding = 0;
    for (char c : text) {
        if (skipped(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) return std::nullopt;  // data after "="
        int value = sextet(c);
        if (value < 0) return std::nullopt;
        group = (group << 6) | static_cast<std::uint32_t>(value);
        ++data_chars;
        if (data_chars % 4 == 0) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    std::size_t last = data_chars % 4;
    if (padding > 0) {
        // Padding has to complete the group exactly: "QQ==" and "QUI=" pass, "QQ=" and "====" do
        // not.
        if (padding > 2 || (last + padding) != 4) return std::nullopt;
    } else if (last == 1) {
        // One leftover character holds six bits, too few for a byte.
        return std::nullopt;
    }
    // Leftover bits of the last group are dropped unchecked.
    if (last == 2) {
        // Two characters hold 12 bits, of which the top 8 count: "QQ" gives 1040, and 1040 >> 4 is
        // 65.
        out.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (last == 3) {
        // Three characters hold 18 bits, so two bytes remain once the lowest two bits are dropped.
        out.push_back(static_cast<std::uint8_t>(group >> 10));
        out.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return out;
}

}  // namespace vyr::platform
