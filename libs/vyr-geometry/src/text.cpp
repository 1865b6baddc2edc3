/*
 * Splits text at Unicode white space and converts doubles to and from plain decimal text. Writing
 * takes the shortest digits from to_chars and places the decimal point itself. Reading handles the
 * sign, infinities and NaN by hand and passes the unsigned number to from_chars, which does not
 * depend on the locale.
 */
#include "vyr/geometry/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "vyr/process/utf8.hpp"

namespace vyr::geometry {

namespace {

// Length of the white-space character at i, or 0.
std::size_t space_at(std::string_view s, std::size_t i) noexcept {
    std::size_t next = i;
    auto c = vyr::process::utf8_decode(s, next);
    // utf8_decode moves next past the character, so the difference is its length in bytes: 2 for
    // U+00A0.
    return c && vyr::process::is_white_space(*c) ? next - i : 0;
}

// Folds just the first argument, so b must be given in lower case.
bool iequals_ascii(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

// The pieces are views into text, so its storage must outlive them.
std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    // npos means no piece is open; that is why neighbouring spaces add no empty piece.
    std::size_t start = std::string_view::npos;
    while (i < text.size()) {
        const std::size_t n = space_at(text, i);
        if (n != 0) {
            if (start != std::string_view::npos) parts.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
            i += n;
        } else {
            if (start == std::string_view::npos) start = i;
            // Steps by one byte, so space_at is also asked inside multi-byte characters and
            // depends on utf8_decode rejecting continuation bytes.
            ++i;
        }
    }
    if (start != std::string_view::npos) parts.push_back(text.substr(start));
    return parts;
}

void float_text_append(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The shortest digits come from the scientific form; they are then written out
    // in positional form (trailing zeros as needed), so no exponent ever appears.
    char buffer[32];
    // The longest result has 24 characters (sign, 17 digits, point, "e-308"), so the buffer cannot
    // run out.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t i = 0;
    if (sci[i] == '-') {
        out.push_back('-');
        ++i;
    }
    const std::size_t e = sci.find('e');
    std::string digits;
    // Collects the digits without the point: -2.25 arrives as "-2.25e+00" and leaves "225" with
    // exponent 0.
    for (std::size_t k = i; k < e; ++k) {
        if (sci[k] != '.') digits.push_back(sci[k]);
    }
    int exponent = 0;
    // from_chars does not accept a leading "+", so it is skipped; a "-" is kept as part of the
    // exponent.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    // The sign is already written, so negative zero becomes "-0".
    if (digits == "0") {
        out.push_back('0');
        return;
    }
    const long point = static_cast<long>(exponent) + 1;  // digits before the decimal point
    const long n = static_cast<long>(digits.size());
    // 1e-7 has exponent -7 and point -6, giving "0.", six zeros and "1".
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= n) {
        // 1e21 has the single digit "1" and point 22, so 21 zeros follow.
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
    } else {
        // 123.456 has exponent 2 and point 3, so the digits "123456" are cut after the third.
        out.append(digits, 0, static_cast<std::size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(point), std::string::npos);
    }
}

std::string float_text(double value) {
    std::string out;
    float_text_append(out, value);
    return out;
}

std::optional<double> parse_float(std::string_view text) noexcept {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    std::string_view body = text;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty()) return std::nullopt;
    if (iequals_ascii(body, "inf") || iequals_ascii(body, "infinity")) {
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (iequals_ascii(body, "nan")) return std::nan("");
    // from_chars would accept these spellings itself; they are handled above, and a
    // second sign is not a number.
    const char first = body.front();
    if (!(first == '.' || (first >= '0' && first <= '9'))) return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // The whole text must be used: "1e" stops after "1" and "1,5" at the comma, so both are none.
    if (result.ptr != body.data() + body.size()) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range is too large unless the exponent is negative, as a decimal
        // reader rounds: infinity or zero.
        const auto e = body.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc{}) {
        return std::nullopt;
    }
    // The sign goes on last, so it also reaches the out-of-range results: "-1e400" is minus
    // infinity.
    return negative ? -value : value;
}

}  // namespace vyr::geometry
