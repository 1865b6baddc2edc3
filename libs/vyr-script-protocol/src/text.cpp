/*
 * Writes strings and doubles as text. backslash_quoted is the shared quoting loop and takes a
 * callback for further escapes; quote_text uses it to escape control characters.
 * append_json_string does its own escaping and refuses invalid UTF-8, which backslash_quoted
 * instead shows as hex bytes. format_float_shortest lays out the shortest digits in plain or
 * exponent form.
 */
#include "vyr/script_protocol/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "quoting.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::script_protocol {

// escape_other must return true if it appended an escape. On false it must have appended nothing,
// because the character is then copied as it stands.
std::string backslash_quoted(std::string_view text, bool (*escape_other)(char32_t code_point, std::string& out)) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = vyr::process::utf8_char_at(text, i);
        if (!c) {
            // Only one byte is consumed, so decoding resumes right after it: a stray 0xff becomes
            // \xff and the text behind it is kept.
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        switch (c->code_point) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            case U'\t': out += "\\t"; break;
            case U'\0': out += "\\0"; break;
            default:
                if (!escape_other(c->code_point, out)) out.append(text.substr(i, c->length));
        }
        i += c->length;
    }
    out += '"';
    return out;
}

std::string quote_text(std::string_view text) {
    return backslash_quoted(text, [](char32_t cp, std::string& out) {
        if (!is_control(cp)) return false;
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        return true;
    });
}

std::string format_float_shortest(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double. The
    // scientific form always has one digit before the point and an e, and the parsing below relies
    // on both.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    (void)ec;  // 64 bytes always hold a double
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    std::string_view exp_text = sci.substr(e + 1);
    // from_chars does not accept a leading plus, so the +03 of 1.2345e+03 would otherwise leave
    // exponent at 0.
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    // value = digits x 10^k; the point stands after kk digits.
    int length = static_cast<int>(digits.size());
    // For 1234.5 the digits are 12345 and the exponent is 3, so k = 3 - 4 = -1 and kk = 5 - 1 = 4:
    // the point goes after the fourth digit.
    int k = exponent - (length - 1);
    int kk = length + k;
    // Whole numbers: 100 has digits 1, k = 2 and kk = 3, giving 100.0. At 1e16 kk is 17, so the
    // exponent form is used.
    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits.substr(0, 1);
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += fmt::format("{}", kk - 1);
    }
    return out;
}

bool append_json_string(std::string& out, std::string_view text) {
    // Checked before anything is appended, so out is unchanged when false is returned.
    if (!vyr::process::utf8_valid(text)) return false;
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // With a signed char, bytes from 0x80 up would be negative and pass the c < 0x20 test
        // below. As unsigned they are copied unchanged, so multi-byte characters stay whole.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return true;
}

}  // namespace vyr::script_protocol
