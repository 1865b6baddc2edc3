#include "vyr/script_protocol/yaml.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "quoting.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/script_protocol/text.hpp"

namespace vyr::script_protocol {

namespace {

using json = nlohmann::json;

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a reader could resolve the plain text to null, a boolean or a
// number (YAML 1.1 or 1.2), or to a merge or value key.
bool resolves_to_non_text(std::string_view s) {
    // The one-letter y and n of the YAML 1.1 type list stay plain: common
    // readers take them as text, and they are field names (x, y).
    static constexpr std::string_view words[] = {"null", "~",    "true",  "false", "yes",  "no", "on",
                                                 "off",  ".inf", "-.inf", "+.inf", ".nan", "<<", "="};
    std::string lower = lower_ascii(s);
    for (std::string_view w : words) {
        if (lower == w) return true;
    }
    if (is_digit(s[0])) return true;
    if (s.size() > 1 && (s[0] == '-' || s[0] == '+' || s[0] == '.') && (is_digit(s[1]) || s[1] == '.')) return true;
    return false;
}

bool needs_quotes(std::string_view s) {
    if (s.empty()) return true;
    static constexpr std::string_view indicators = "-?:,[]{}#&*!|>'\"%@`";
    if (indicators.find(s.front()) != std::string_view::npos) return true;
    if (s.front() == ' ' || s.back() == ' ' || s.back() == ':') return true;
    if (s.find(": ") != std::string_view::npos || s.find(" #") != std::string_view::npos) return true;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = vyr::process::utf8_char_at(s, i);
        if (!c) return true;
        const char32_t cp = c->code_point;
        if (is_control(cp) || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return true;
        i += c->length;
    }
    return resolves_to_non_text(s);
}

std::string double_quoted(std::string_view s) {
    return backslash_quoted(s, [](char32_t cp, std::string& out) {
        switch (cp) {
            case 0x85: out += "\\N"; return true;
            case 0x2028: out += "\\L"; return true;
            case 0x2029: out += "\\P"; return true;
            case 0xFEFF: out += "\\uFEFF"; return true;
            default:
                if (!is_control(cp)) return false;
                out += fmt::format("\\x{:02X}", static_cast<std::uint32_t>(cp));
                return true;
        }
    });
}

bool is_block(const json& v) { return (v.is_object() || v.is_array()) && !v.empty(); }

std::string scalar(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case json::value_t::number_unsigned: return fmt::format("{}", v.get<std::uint64_t>());
        case json::value_t::number_integer: return fmt::format("{}", v.get<std::int64_t>());
        case json::value_t::number_float: return yaml_float(v.get<double>());
        case json::value_t::string: return yaml_scalar_text(v.get_ref<const std::string&>());
        case json::value_t::array: return "[]";
        case json::value_t::object: return "{}";
        default: return "null";
    }
}

void indent(std::string& out, int n) { out.append(static_cast<std::size_t>(n), ' '); }

// A key written before its ':' may take at most 1024 characters, quotes
// included; readers refuse a longer one, which goes after a '?' instead.
constexpr std::size_t kImplicitKeyLimit = 1024;

std::size_t code_points(std::string_view utf8) {
    return static_cast<std::size_t>(std::ranges::count_if(utf8, [](char c) { return (c & 0xC0) != 0x80; }));
}

// Writes a non-empty mapping or list at the indentation; when inline_start,
// the first line continues the current one (after "- ").
void block(const json& v, int at, bool inline_start, std::string& out) {
    bool first = true;
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!(first && inline_start)) indent(out, at);
            first = false;
            const std::string key = yaml_scalar_text(it.key());
            if (code_points(key) > kImplicitKeyLimit) {
                out += "? ";
                out += key;
                out += '\n';
                indent(out, at);
            } else {
                out += key;
            }
            out += ':';
            const json& value = it.value();
            if (!is_block(value)) {
                out += ' ';
                out += scalar(value);
                out += '\n';
            } else {
                out += '\n';
                block(value, value.is_object() ? at + 2 : at, false, out);
            }
        }
    } else {
        for (const json& item : v) {
            if (!(first && inline_start)) indent(out, at);
            first = false;
            out += "- ";
            if (!is_block(item)) {
                out += scalar(item);
                out += '\n';
            } else {
                block(item, at + 2, true, out);
            }
        }
    }
}

bool all_text_is_utf8(const json& v) {
    if (v.is_string()) return vyr::process::utf8_valid(v.get_ref<const std::string&>());
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!vyr::process::utf8_valid(it.key()) || !all_text_is_utf8(it.value())) return false;
        }
    } else if (v.is_array()) {
        for (const json& item : v) {
            if (!all_text_is_utf8(item)) return false;
        }
    }
    return true;
}

}  // namespace

std::string yaml_scalar_text(std::string_view text) {
    // write_yaml refuses malformed text; a lone scalar gets U+FFFD for it rather than an escape that reads back as other text.
    if (!vyr::process::utf8_valid(text)) return double_quoted(vyr::process::utf8_lossy(text));
    return needs_quotes(text) ? double_quoted(text) : std::string(text);
}

std::string yaml_float(double value) {
    if (std::isnan(value)) return ".nan";
    if (std::isinf(value)) return value < 0 ? "-.inf" : ".inf";
    std::string s = format_float_shortest(value);
    std::size_t e = s.find('e');
    if (e == std::string::npos) return s;
    // Exponent form: the mantissa keeps a point and the exponent a sign, so
    // YAML 1.1 readers also take it as a float.
    std::string_view mantissa = std::string_view(s).substr(0, e);
    std::string_view exponent = std::string_view(s).substr(e + 1);
    bool has_point = mantissa.find('.') != std::string_view::npos;
    bool negative = !exponent.empty() && exponent.front() == '-';
    return fmt::format("{}{}e{}{}", mantissa, has_point ? "" : ".0", negative ? "" : "+", exponent);
}

std::expected<std::string, YamlError> write_yaml(const nlohmann::json& value) {
    if (!all_text_is_utf8(value)) return std::unexpected(YamlError{"text is not valid UTF-8"});
    std::string out;
    if (is_block(value)) {
        block(value, 0, false, out);
    } else {
        out = scalar(value);
        out += '\n';
    }
    return out;
}

}  // namespace vyr::script_protocol
