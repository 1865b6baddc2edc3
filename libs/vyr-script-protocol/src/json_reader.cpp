/*
 * Reads JSON from a text in memory through one cursor, pos_, and yields nlohmann values or a
 * ReadError with line and column. parse_value picks the reader by the first byte; arrays and
 * objects go through parse_compound, which counts nesting, and come back to parse_value for their
 * members. next_element and next_key step over separators but leave the closing bracket for
 * end_seq and end_map, so each such loop must finish with the matching end call. After an error
 * the cursor stays where reading stopped.
 */
#include "vyr/script_protocol/json_reader.hpp"

#include <charconv>
#include <cstdint>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "vyr/process/utf8.hpp"
#include "vyr/script_protocol/text.hpp"

namespace vyr::script_protocol {

namespace {

bool is_digit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Where the decimal point of a number text stands relative to its first
// non-zero digit: positive means the value is at least 10, so an
// out-of-range conversion is an overflow rather than an underflow.
long long decimal_magnitude(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    std::size_t int_start = i;
    while (i < text.size() && is_digit(static_cast<unsigned char>(text[i]))) ++i;
    std::string_view int_part = text.substr(int_start, i - int_start);
    std::string_view frac;
    if (i < text.size() && text[i] == '.') {
        std::size_t f = ++i;
        while (i < text.size() && is_digit(static_cast<unsigned char>(text[i]))) ++i;
        frac = text.substr(f, i - f);
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size(); ++i) {
            // Growth stops once the exponent reaches 1e9, so a very long exponent cannot overflow;
            // the remaining digits no longer matter for the sign of the result.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    std::size_t lead = int_part.find_first_not_of('0');
    if (lead != std::string_view::npos) return static_cast<long long>(int_part.size() - lead) - 1 + exponent;
    std::size_t first = frac.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    return -static_cast<long long>(first) - 1 + exponent;
}

}  // namespace

std::string ReadError::text() const {
    if (!has_position()) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

// Counts lines from 1 and columns in bytes, over the first at bytes of the input. The column is
// therefore that of the last byte counted, and 0 directly after a line feed. The scan starts at
// the beginning each time, a cost paid only on errors.
ReadError JsonReader::positioned(std::string message, std::size_t at) const {
    ReadError e{std::move(message), 1, 0};
    for (std::size_t i = 0; i < at && i < in_.size(); ++i) {
        if (in_[i] == '\n') {
            ++e.line;
            e.column = 0;
        } else {
            ++e.column;
        }
    }
    return e;
}

// Points at the last byte consumed, so code that wants to name a bad byte must step over it first.
ReadError JsonReader::error(std::string message) const { return positioned(std::move(message), pos_); }

// Points at the byte about to be read, without consuming it. At the end of the input the count is
// clamped, and the position equals that of error().
ReadError JsonReader::peek_error(std::string message) const { return positioned(std::move(message), pos_ + 1); }

// Gives a position to an error made without one, using the current cursor; a position that is
// already set is more exact and stays.
ReadError JsonReader::fix(ReadError e) const {
    if (e.has_position()) return e;
    return positioned(std::move(e.message), pos_);
}

// Consumes the white space but not the byte it returns, so calling it again is harmless. Nothing
// is returned only at the end of the input.
std::optional<unsigned char> JsonReader::peek_nonspace() noexcept {
    while (pos_ < in_.size()) {
        char c = in_[pos_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
        ++pos_;
    }
    return std::nullopt;
}

// To be called after the top-level value: white space may follow it, anything else is an error.
std::expected<void, ReadError> JsonReader::end() {
    if (peek_nonspace()) return std::unexpected(peek_error("trailing characters"));
    return {};
}

std::expected<void, ReadError> JsonReader::enter() {
    // The last unit is never spent: starting from 3, two levels can be open and the third is
    // refused.
    if (remaining_depth_ <= 1) return std::unexpected(peek_error("recursion limit exceeded"));
    --remaining_depth_;
    return {};
}

// Stops at the first byte that differs, having consumed it so that the error points there. What
// follows the word is left to the caller: after "nullx" the x is still unread.
std::expected<nlohmann::json, ReadError> JsonReader::parse_literal(std::string_view word, nlohmann::json value) {
    eat();  // the first letter, already peeked
    for (char expected : word.substr(1)) {
        if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a value"));
        char got = in_[pos_++];
        if (got != expected) return std::unexpected(error("expected ident"));
    }
    return value;
}

// The caller has already consumed a minus sign and passes positive as false, so the digits
// collected here never include the sign. Integers that fit 64 bits stay integers; the rest become
// doubles.
std::expected<nlohmann::json, ReadError> JsonReader::parse_number(bool positive) {
    std::size_t start = pos_;
    if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a value"));
    unsigned char first = static_cast<unsigned char>(in_[pos_++]);
    if (first == '0') {
        // One leading zero only.
        if (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_])))
            return std::unexpected(peek_error("invalid number"));
    } else if (first >= '1' && first <= '9') {
        while (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    } else {
        return std::unexpected(error("invalid number"));
    }
    bool is_float = false;
    if (pos_ < in_.size() && in_[pos_] == '.') {
        ++pos_;
        is_float = true;
        std::size_t digits = pos_;
        while (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        if (pos_ == digits) {
            // A point needs at least one digit after it, so "1." and "1.e5" are refused.
            return std::unexpected(peek_error(pos_ < in_.size() ? "invalid number" : "EOF while parsing a value"));
        }
    }
    if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
        ++pos_;
        is_float = true;
        if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
        if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a value"));
        if (!is_digit(static_cast<unsigned char>(in_[pos_]))) {
            // Steps over the offending byte so that error() reports its column.
            ++pos_;
            return std::unexpected(error("invalid number"));
        }
        while (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    }
    std::string_view digits = in_.substr(start, pos_ - start);
    if (!is_float) {
        std::uint64_t magnitude = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        // A failed conversion means more than 64 bits, as the text is known to be digits only;
        // 18446744073709551616 falls through and is read as a double.
        if (r.ec == std::errc{}) {
            if (positive) return nlohmann::json(magnitude);
            // -0 and values below -2^63 are floating point.
            if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
                // Negating in unsigned arithmetic wraps instead of overflowing: 5 becomes 2^64 -
                // 5, which converts to -5, and 2^63 becomes the smallest int64.
                return nlohmann::json(static_cast<std::int64_t>(0 - magnitude));
            }
        }
    }
    std::string text;
    if (!positive) text += '-';
    text.append(digits);
    double value = 0.0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The conversion reports overflow and underflow alike, so the magnitude tells them apart:
    // "1e400" is an error, while "1e-400" becomes zero and keeps its sign.
    if (r.ec == std::errc::result_out_of_range) {
        if (decimal_magnitude(text) > 0) return std::unexpected(error("number out of range"));
        value = positive ? 0.0 : -0.0;
    }
    return nlohmann::json(value);
}

std::expected<unsigned, ReadError> JsonReader::parse_hex4() {
    if (in_.size() - pos_ < 4) {
        pos_ = in_.size();
        return std::unexpected(error("EOF while parsing a string"));
    }
    unsigned n = 0;
    for (int k = 0; k < 4; ++k) {
        int h = hex_value(static_cast<unsigned char>(in_[pos_++]));
        if (h < 0) return std::unexpected(error("invalid escape"));
        n = (n << 4) | static_cast<unsigned>(h);
    }
    return n;
}

// Expects the backslash to be consumed already and appends the decoded character as UTF-8.
std::expected<void, ReadError> JsonReader::parse_escape(std::string& out) {
    if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a string"));
    char c = in_[pos_++];
    switch (c) {
        case '"': out += '"'; return {};
        case '\\': out += '\\'; return {};
        case '/': out += '/'; return {};
        case 'b': out += '\b'; return {};
        case 'f': out += '\f'; return {};
        case 'n': out += '\n'; return {};
        case 'r': out += '\r'; return {};
        case 't': out += '\t'; return {};
        case 'u': break;
        default: return std::unexpected(error("invalid escape"));
    }
    auto n = parse_hex4();
    if (!n) return std::unexpected(n.error());
    char32_t cp = *n;
    // A surrogate stands for nothing unless a high one is followed by the
    // escape of a low one.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return std::unexpected(error("lone surrogate in hex escape"));
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        for (char want : {'\\', 'u'}) {
            if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a string"));
            if (in_[pos_++] != want) return std::unexpected(error("lone surrogate in hex escape"));
        }
        auto low = parse_hex4();
        if (!low) return std::unexpected(low.error());
        if (*low < 0xDC00 || *low > 0xDFFF) return std::unexpected(error("lone surrogate in hex escape"));
        // Each half carries ten bits: D83D and DE00 give (0x3D << 10 | 0x200) + 0x10000 = 0x1F600.
        cp = (((cp - 0xD800) << 10) | (*low - 0xDC00)) + 0x10000;
    }
    vyr::process::utf8_append(out, cp);
    return {};
}

// Starts behind the opening quote and consumes the closing one. The result is UTF-8, because raw
// multi-byte characters are checked before they are copied and escapes cannot yield a lone
// surrogate.
std::expected<std::string, ReadError> JsonReader::parse_string_body() {
    std::string out;
    for (;;) {
        if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a string"));
        auto c = static_cast<unsigned char>(in_[pos_]);
        if (c == '"') {
            ++pos_;
            return out;
        }
        if (c == '\\') {
            ++pos_;
            if (auto e = parse_escape(out); !e) return std::unexpected(e.error());
        } else if (c < 0x20) {
            ++pos_;
            return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++pos_;
        } else {
            const auto c = vyr::process::utf8_char_at(in_, pos_);
            if (!c) return std::unexpected(error("invalid unicode code point"));
            out.append(in_.substr(pos_, c->length));
            // Moves by a whole character, so the next round never starts inside one.
            pos_ += c->length;
        }
    }
}

std::expected<std::string, ReadError> JsonReader::parse_string_value(std::string_view expected) {
    auto c = peek_nonspace();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    // Builds the type error from the value actually found, which may itself turn out to be
    // malformed and then reports its own error.
    if (*c != '"') return std::unexpected(peek_invalid_type(expected));
    eat();
    return parse_string_body();
}

// Scalars are parsed so that the message can show them, which moves the cursor behind them; an
// array or object is named by its bracket alone and stays unread. A caller must therefore treat
// the result as final and not go on reading the value.
ReadError JsonReader::peek_invalid_type(std::string_view expected) {
    auto c = peek_nonspace();
    std::string found;
    if (c && (*c == '[' || *c == '{')) {
        found = *c == '[' ? "sequence" : "map";
    } else if (c && (*c == 'n' || *c == 't' || *c == 'f' || *c == '-' || *c == '"' || is_digit(*c))) {
        auto value = parse_value();
        if (!value) return value.error();
        found = describe_found(*value);
    } else {
        return peek_error("expected value");
    }
    return error(fmt::format("invalid type: {}, expected {}", found, expected));
}

// Gives the next key with the cursor behind its closing quote, or an empty optional at '}', which
// stays unread. The caller keeps first across calls, starting with true; it decides whether a
// comma is required. In "{," the comma is thus taken for a bad key.
std::expected<std::optional<std::string>, ReadError> JsonReader::next_key(bool& first) {
    auto c = peek_nonspace();
    if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
    if (*c == '}') return std::optional<std::string>{};
    if (*c == ',' && !first) {
        eat();
        c = peek_nonspace();
    } else if (!first) {
        return std::unexpected(peek_error("expected `,` or `}`"));
    }
    first = false;
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c == '"') {
        eat();
        auto key = parse_string_body();
        if (!key) return std::unexpected(key.error());
        return std::optional<std::string>(std::move(*key));
    }
    // Only reachable after a comma, since a '}' without one has already returned above.
    if (*c == '}') return std::unexpected(peek_error("trailing comma"));
    return std::unexpected(peek_error("key must be a string"));
}

std::expected<void, ReadError> JsonReader::parse_colon() {
    auto c = peek_nonspace();
    if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
    if (*c != ':') return std::unexpected(peek_error("expected `:`"));
    eat();
    return {};
}

// Answers true with the cursor on the element's first byte, and false at ']', which stays unread.
// In "[," it answers true, and the value parser then rejects the comma.
std::expected<bool, ReadError> JsonReader::next_element(bool& first) {
    auto c = peek_nonspace();
    if (!c) return std::unexpected(peek_error("EOF while parsing a list"));
    if (*c == ']') return false;
    if (*c == ',' && !first) {
        eat();
        c = peek_nonspace();
    } else if (!first) {
        return std::unexpected(peek_error("expected `,` or `]`"));
    }
    first = false;
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c == ']') return std::unexpected(peek_error("trailing comma"));
    return true;
}

// Directly after next_key found no key, the next byte is '}'. The error branches serve a caller
// that closes the object while members remain.
std::expected<void, ReadError> JsonReader::end_map() {
    auto c = peek_nonspace();
    if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
    if (*c == '}') {
        eat();
        return {};
    }
    if (*c == ',') return std::unexpected(peek_error("trailing comma"));
    return std::unexpected(peek_error("trailing characters"));
}

std::expected<void, ReadError> JsonReader::end_seq() {
    auto c = peek_nonspace();
    if (!c) return std::unexpected(peek_error("EOF while parsing a list"));
    if (*c == ']') {
        eat();
        return {};
    }
    // Reached only when the list is closed before next_element answered false. Looking behind the
    // comma separates "[1,]" from a list with further elements.
    if (*c == ',') {
        eat();
        auto next = peek_nonspace();
        if (next && *next == ']') return std::unexpected(peek_error("trailing comma"));
    }
    return std::unexpected(peek_error("trailing characters"));
}

std::expected<nlohmann::json, ReadError> JsonReader::parse_compound(unsigned char open) {
    // Done before the bracket is consumed, so that a nesting error points at the bracket.
    if (auto e = enter(); !e) return std::unexpected(e.error());
    eat();
    auto result = open == '[' ? parse_elements() : parse_members();
    // The result is held until here so that the level is given back after a failed parse too.
    leave();
    return result;
}

std::expected<nlohmann::json, ReadError> JsonReader::parse_elements() {
    nlohmann::json array = nlohmann::json::array();
    for (bool first = true;;) {
        auto more = next_element(first);
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
        auto value = parse_value();
        if (!value) return std::unexpected(value.error());
        array.push_back(std::move(*value));
    }
    if (auto e = end_seq(); !e) return std::unexpected(e.error());
    return array;
}

std::expected<nlohmann::json, ReadError> JsonReader::parse_members() {
    nlohmann::json object = nlohmann::json::object();
    for (bool first = true;;) {
        auto key = next_key(first);
        if (!key) return std::unexpected(key.error());
        // The outer layer is the error, the inner one the end of the object; an empty key "" is a
        // real key and does not end the loop.
        if (!*key) break;
        if (auto e = parse_colon(); !e) return std::unexpected(e.error());
        auto value = parse_value();
        if (!value) return std::unexpected(value.error());
        // With a repeated key the last value wins.
        object[std::move(**key)] = std::move(*value);
    }
    if (auto e = end_map(); !e) return std::unexpected(e.error());
    return object;
}

std::expected<nlohmann::json, ReadError> JsonReader::parse_value() {
    auto c = peek_nonspace();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    switch (*c) {
        case 'n': return parse_literal("null", nullptr);
        case 't': return parse_literal("true", true);
        case 'f': return parse_literal("false", false);
        // The sign is consumed here, since parse_number expects to start at the first digit.
        case '-': eat(); return parse_number(false);
        case '"': {
            eat();
            auto s = parse_string_body();
            if (!s) return std::unexpected(s.error());
            return nlohmann::json(std::move(*s));
        }
        case '[':
        case '{': return parse_compound(*c);
        default:
            if (is_digit(*c)) return parse_number(true);
            return std::unexpected(peek_error("expected value"));
    }
}

// Skipped text must still be well-formed. For [1,{"a":2}] the stack grows to '[', then '[{', and
// after the 2 the inner loop closes both levels in turn and returns once the stack is empty.
std::expected<void, ReadError> JsonReader::skip_value() {
    // Iterative, so that a deep value costs no stack; skipped values are not
    // held against the nesting limit.
    std::vector<char> open;
    for (;;) {
        auto c = peek_nonspace();
        if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
        // Whether the innermost open level has not had a member yet.
        bool entered = false;
        if (*c == '[' || *c == '{') {
            eat();
            open.push_back(static_cast<char>(*c));
            entered = true;
        } else {
            // Brackets were handled above, so this call meets only scalars and does not recurse.
            auto scalar = parse_value();
            if (!scalar) return std::unexpected(scalar.error());
        }
        // Find the next value to read, closing levels that are done.
        for (;;) {
            if (open.empty()) return {};
            bool is_first = entered;
            // Valid for one round only: once a level has been closed, the level around it has had
            // a member and needs a comma next.
            entered = false;
            if (open.back() == '[') {
                auto more = next_element(is_first);
                if (!more) return std::unexpected(more.error());
                if (*more) break;
                if (auto e = end_seq(); !e) return std::unexpected(e.error());
            } else {
                auto key = next_key(is_first);
                if (!key) return std::unexpected(key.error());
                if (*key) {
                    if (auto e = parse_colon(); !e) return std::unexpected(e.error());
                    break;
                }
                if (auto e = end_map(); !e) return std::unexpected(e.error());
            }
            open.pop_back();
        }
    }
}

// Names a value for "invalid type" messages, with the content for scalars and only the kind for
// containers: 2.0 gives "floating point `2.0`". Strings are quoted with escapes, so a line feed in
// them cannot break the message.
std::string describe_found(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case nlohmann::json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case nlohmann::json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        case nlohmann::json::value_t::number_float:
            return fmt::format("floating point `{}`", format_float_shortest(value.get<double>()));
        case nlohmann::json::value_t::string: return "string " + quote_text(value.get_ref<const std::string&>());
        case nlohmann::json::value_t::array: return "sequence";
        case nlohmann::json::value_t::object: return "map";
        default: return "unit";
    }
}

}  // namespace vyr::script_protocol
