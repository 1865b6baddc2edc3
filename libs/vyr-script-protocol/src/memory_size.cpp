/*
 * Parses sizes such as "1.5 GiB" into bytes, using whole numbers only. The text is split into
 * digits and unit, the digits are collected as one integer with a power of ten beside it, and the
 * product is divided at the end. Each step is checked for overflow, and any failure gives an empty
 * optional.
 */
#include "vyr/script_protocol/memory_size.hpp"

#include <string>

#include "vyr/process/utf8.hpp"

namespace vyr::script_protocol {

namespace {

__extension__ typedef unsigned __int128 u128;

// Case is ignored for ASCII letters. A missing unit means bytes, k and kb are 1000, and only the
// "ib" forms are powers of two.
std::optional<u128> unit_multiplier(std::string_view unit) {
    std::string lower;
    for (char c : unit) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower.empty() || lower == "b") return u128{1};
    if (lower == "k" || lower == "kb") return u128{1000};
    if (lower == "m" || lower == "mb") return u128{1000000};
    if (lower == "g" || lower == "gb") return u128{1000000000};
    if (lower == "t" || lower == "tb") return u128{1000000000000};
    if (lower == "kib") return u128{1} << 10;
    if (lower == "mib") return u128{1} << 20;
    if (lower == "gib") return u128{1} << 30;
    if (lower == "tib") return u128{1} << 40;
    return std::nullopt;
}

bool checked_mul(u128 a, u128 b, u128& out) {
    // Testing a first avoids a division by zero. out is written last, so it may be the same
    // variable as an operand.
    if (a != 0 && b > ~u128{0} / a) return false;
    out = a * b;
    return true;
}

bool checked_add(u128 a, u128 b, u128& out) {
    if (b > ~u128{0} - a) return false;
    out = a + b;
    return true;
}

}  // namespace

std::optional<std::uint64_t> parse_memory_size(std::string_view text) {
    text = vyr::process::trim_white_space(text);
    std::size_t split = 0;
    while (split < text.size() && ((text[split] >= '0' && text[split] <= '9') || text[split] == '.')) ++split;
    std::string_view number = text.substr(0, split);
    auto multiplier = unit_multiplier(vyr::process::trim_white_space(text.substr(split)));
    if (!multiplier) return std::nullopt;

    std::size_t point = number.find('.');
    std::string_view whole = number.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : number.substr(point + 1);
    // Digits are needed on both sides of a point: ".5" and "1." are refused, and so is "1.2.3"
    // below.
    if (whole.empty()) return std::nullopt;
    if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
    if (fraction.find('.') != std::string_view::npos) return std::nullopt;

    // Exact: total = number x 10^k, with k fraction digits.
    u128 total = 0;
    u128 scale = 1;
    for (char c : whole) {
        if (!checked_mul(total, 10, total) || !checked_add(total, static_cast<u128>(c - '0'), total))
            return std::nullopt;
    }
    for (char c : fraction) {
        if (!checked_mul(total, 10, total) || !checked_add(total, static_cast<u128>(c - '0'), total))
            return std::nullopt;
        if (!checked_mul(scale, 10, scale)) return std::nullopt;
    }
    u128 bytes = 0;
    if (!checked_mul(total, *multiplier, bytes)) return std::nullopt;
    // A size must be a whole number of bytes: "1.5k" is 15 x 1000 / 10 = 1500, while "0.3b" leaves
    // a remainder and is refused.
    if (bytes % scale != 0) return std::nullopt;
    bytes /= scale;
    // "16777216tib" is exactly 2^64 and is the first whole tib count refused.
    if (bytes > static_cast<u128>(UINT64_MAX)) return std::nullopt;
    return static_cast<std::uint64_t>(bytes);
}

}  // namespace vyr::script_protocol
