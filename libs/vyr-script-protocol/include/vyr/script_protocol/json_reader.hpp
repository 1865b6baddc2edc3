#pragma once
// A JSON text reader for request lines. It keeps what a generic parser loses:
// the line and column of every error, the three number classes (non-negative
// integer, negative integer, floating point), members in text order with
// repeats, and a nesting limit.
//
// Values it parses are nlohmann::json with the number class kept: unsigned for
// 0..2^64-1, integer for -2^63..-1, float for everything else (a fraction, an
// exponent, -0, out of the 64-bit ranges). Within a parsed object a repeated
// name keeps its later value.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vyr::script_protocol {

// A reading error: one message; errors met in JSON text carry the line
// (from 1) and the column (bytes since the line's start) where reading stood.
struct ReadError {
    std::string message;
    std::size_t line = 0;  // 0: no position
    std::size_t column = 0;

    bool has_position() const noexcept { return line != 0; }
    // The message, with " at line L column C" when it has a position.
    std::string text() const;
};

class JsonReader {
public:
    static constexpr std::size_t kDefaultNestingLimit = 128;

    explicit JsonReader(std::string_view text, std::size_t nesting_limit = kDefaultNestingLimit) noexcept
        : in_(text), remaining_depth_(nesting_limit) {}

    // Succeeds when nothing but JSON whitespace is left; otherwise "trailing characters".
    std::expected<void, ReadError> end();

    // Parses one whole value.
    std::expected<nlohmann::json, ReadError> parse_value();

    // --- The primitives the request and step readers are built from. ---

    // Skips whitespace and answers the next byte, if any.
    std::optional<unsigned char> peek_nonspace() noexcept;
    void eat() noexcept { ++pos_; }
    std::size_t offset() const noexcept { return pos_; }

    // An error positioned where reading stands, or on the byte just peeked.
    ReadError error(std::string message) const;
    ReadError peek_error(std::string message) const;
    // Positions an error that has none yet where reading stands.
    ReadError fix(ReadError e) const;

    // With the opening '"' eaten: reads the rest of the string.
    std::expected<std::string, ReadError> parse_string_body();

    // Reads a JSON string value; anything else is "invalid type: <found>, expected <expected>".
    std::expected<std::string, ReadError> parse_string_value(std::string_view expected);

    // The type error for the value at the reader, as serde-style readers give it:
    // scalars are read first (so the column stands behind them), '[' and '{' are not.
    ReadError peek_invalid_type(std::string_view expected);

    // Skips one whole value, checking it is well-formed; it does not count
    // against the nesting limit.
    std::expected<void, ReadError> skip_value();

    // Enters and leaves one level of nesting; entering fails with
    // "recursion limit exceeded" at the limit.
    std::expected<void, ReadError> enter();
    void leave() noexcept { ++remaining_depth_; }

    // Object members and array elements, with the opening bracket eaten.
    // next_key answers the next key (colon not yet read) or none at '}'.
    std::expected<std::optional<std::string>, ReadError> next_key(bool& first);
    std::expected<void, ReadError> parse_colon();
    // next_element answers whether another element follows (false at ']').
    std::expected<bool, ReadError> next_element(bool& first);
    // The closing bracket, after the members or elements.
    std::expected<void, ReadError> end_map();
    std::expected<void, ReadError> end_seq();

private:
    // The message positioned after the first `at` bytes of the text.
    ReadError positioned(std::string message, std::size_t at) const;
    std::expected<nlohmann::json, ReadError> parse_number(bool positive);
    // With its first letter peeked: the rest of null, true or false.
    std::expected<nlohmann::json, ReadError> parse_literal(std::string_view word, nlohmann::json value);
    std::expected<void, ReadError> parse_escape(std::string& out);
    std::expected<unsigned, ReadError> parse_hex4();
    // An array or object, its bracket peeked; parse_compound takes the nesting
    // level, the other two read what follows the bracket.
    std::expected<nlohmann::json, ReadError> parse_compound(unsigned char open);
    std::expected<nlohmann::json, ReadError> parse_elements();
    std::expected<nlohmann::json, ReadError> parse_members();

    std::string_view in_;
    std::size_t pos_ = 0;
    std::size_t remaining_depth_;
};

// "<found>" of a type error for a parsed value: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"abc\"", "sequence", "map".
std::string describe_found(const nlohmann::json& value);

}  // namespace vyr::script_protocol
