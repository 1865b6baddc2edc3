// The JSON reader: number classes, text decoding and syntax errors with positions.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vyr/script_protocol/json_reader.hpp"
#include "vyr/script_protocol/text.hpp"

namespace {

using namespace vyr::script_protocol;
using json = nlohmann::json;

// The whole text must be one value. end() is asked after a good value, so an error inside the
// value is reported before trailing characters are looked for.
std::expected<json, ReadError> parse(std::string_view text) {
    JsonReader reader(text);
    auto value = reader.parse_value();
    if (value) {
        if (auto e = reader.end(); !e) return std::unexpected(e.error());
    }
    return value;
}

// An integer keeps an integer type as long as it fits 64 bits and becomes a float beyond that,
// instead of wrapping or failing.
TEST(JsonReaderTest, NumbersKeepTheirClass) {
    struct Case {
        const char* text;
        json::value_t type;
        const char* found;
    };
    // The rows sit on the borders: 18446744073709551615 is the last unsigned value and
    // -9223372036854775808 the last signed one. -0 has to be a float, since an integer would lose
    // the sign. 1e-400 is too small for a double and is accepted as zero, whereas 1e400 is refused
    // as out of range.
    const Case cases[] = {
        {"0", json::value_t::number_unsigned, "integer `0`"},
        {"18446744073709551615", json::value_t::number_unsigned, "integer `18446744073709551615`"},
        {"18446744073709551616", json::value_t::number_float, "floating point `1.8446744073709552e19`"},
        {"-1", json::value_t::number_integer, "integer `-1`"},
        {"-9223372036854775808", json::value_t::number_integer, "integer `-9223372036854775808`"},
        {"-9223372036854775809", json::value_t::number_float, "floating point `-9.223372036854776e18`"},
        {"-0", json::value_t::number_float, "floating point `-0.0`"},
        {"2.0", json::value_t::number_float, "floating point `2.0`"},
        {"1e3", json::value_t::number_float, "floating point `1000.0`"},
        {"1E+20", json::value_t::number_float, "floating point `1e20`"},
        {"1.5e-7", json::value_t::number_float, "floating point `1.5e-7`"},
        {"0.001", json::value_t::number_float, "floating point `0.001`"},
        {"1e-400", json::value_t::number_float, "floating point `0.0`"},
        {"-1e-400", json::value_t::number_float, "floating point `-0.0`"},
        {"123456789012345680", json::value_t::number_unsigned, "integer `123456789012345680`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = parse(c.text);
        ASSERT_TRUE(value) << value.error().text();
        EXPECT_EQ(value->type(), c.type);
        EXPECT_EQ(describe_found(*value), c.found);
    }
    // The sign bit is read directly because -0.0 and 0.0 compare as equal.
    EXPECT_TRUE(std::signbit(parse("-0")->get<double>()));
}

TEST(JsonReaderTest, FoundTextsOfEveryValue) {
    EXPECT_EQ(describe_found(*parse("null")), "null");
    EXPECT_EQ(describe_found(*parse("false")), "boolean `false`");
    EXPECT_EQ(describe_found(*parse(R"("a\"b\\c\u0007")")), R"(string "a\"b\\c\u{7}")");
    EXPECT_EQ(describe_found(*parse("[1]")), "sequence");
    EXPECT_EQ(describe_found(*parse("{}")), "map");
    EXPECT_EQ(format_float_shortest(1234567890123456.0), "1234567890123456.0");
    // The exponent form here has neither point nor plus sign; yaml_float adds both for YAML.
    EXPECT_EQ(format_float_shortest(1e16), "1e16");
    EXPECT_EQ(format_float_shortest(0.1 + 0.2), "0.30000000000000004");
}

TEST(JsonReaderTest, StringsDecodeEscapesAndKeepUtf8) {
    auto value = parse(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00 €")");
    ASSERT_TRUE(value) << value.error().text();
    EXPECT_EQ(value->get<std::string>(), "\"\\/\b\f\n\r\tA\xC3\xA9\xF0\x9F\x98\x80 \xE2\x82\xAC");
}

TEST(JsonReaderTest, ALoneSurrogateIsNamedWhereItEnds) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The opening quote is column 1, so the digits of the first escape end at column 7. Where a
    // plain character follows, the pair breaks off at column 8; with \x it breaks at the x in
    // column 9; and a complete second escape that is no low surrogate is named at its last digit,
    // column 13.
    const Case cases[] = {
        // A high surrogate without a low one after it: the place where the pair breaks off.
        {R"("\uD800")", "lone surrogate in hex escape at line 1 column 8"},
        {R"("\ud800 x")", "lone surrogate in hex escape at line 1 column 8"},
        {R"("\uD800x")", "lone surrogate in hex escape at line 1 column 8"},
        {R"("\uD800\x")", "lone surrogate in hex escape at line 1 column 9"},
        {R"("\uD800\u0041")", "lone surrogate in hex escape at line 1 column 13"},
        {R"("\uDBFF\uDBFF")", "lone surrogate in hex escape at line 1 column 13"},
        {R"({"k":"a\uD800"})", "lone surrogate in hex escape at line 1 column 14"},
        // A low surrogate first: at its last digit.
        {R"("\uDC00")", "lone surrogate in hex escape at line 1 column 7"},
        {R"("\udfff\ud800")", "lone surrogate in hex escape at line 1 column 7"},
        // The text ends inside the pair.
        {R"("\uD800)", "EOF while parsing a string at line 1 column 7"},
        {R"("\uD800\)", "EOF while parsing a string at line 1 column 8"},
        {R"("\uD800\uDC)", "EOF while parsing a string at line 1 column 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = parse(c.text);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().text(), c.message);
    }
}

// A repeated name replaces the earlier value and is no error. The dump is sorted by name, so a
// comes before b.
TEST(JsonReaderTest, ObjectsKeepTheLaterOfRepeatedNames) {
    auto value = parse(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->dump(), R"({"a":2,"b":3})");
}

// The message and the position are both part of the checked result, so a change in how far the
// reader has advanced when it fails shows up here.
TEST(JsonReaderTest, SyntaxErrorsWithPositions) {
    struct Case {
        std::string text;
        const char* message;
    };
    // At the end of the text the column is that of the last character read, and 0 for an empty
    // text. The wording depends on what was awaited: "[1,2" lacks the rest of a list, "[1," a
    // value. A cut-off word like nul is an EOF, a wrong letter as in nulx is not. A newline starts
    // a new line at column 0, and a tab counts as one column. Bytes that are not UTF-8 are
    // reported at the opening quote, not at the bad byte.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
        {R"("abc)", "EOF while parsing a string at line 1 column 4"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"fals3", "expected ident at line 1 column 5"},
        {"x", "expected value at line 1 column 1"},
        {"]", "expected value at line 1 column 1"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\u12g4")", "invalid escape at line 1 column 6"},
        {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {std::string("\"a\x01\""),
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xFF\"", "invalid unicode code point at line 1 column 1"},
        {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 1"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {"[1] 2", "trailing characters at line 1 column 5"},
        {"[\n1,\n x]", "expected value at line 3 column 2"},
        {"\r\n\t ", "EOF while parsing a value at line 2 column 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = parse(c.text);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().text(), c.message);
    }
}

// The number of open brackets must stay below the limit: 127 pass and the 128th is refused at its
// own column.
TEST(JsonReaderTest, NestingLimitCountsEveryOpenBracket) {
    std::string ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(parse(ok));
    std::string deep = std::string(128, '[') + std::string(128, ']');
    auto refused = parse(deep);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "recursion limit exceeded at line 1 column 128");
    // Objects and lists share one count. This text is two deep, so a limit of 2 refuses it and a
    // limit of 3 lets it through.
    JsonReader small(R"({"a":[1]})", 2);
    EXPECT_FALSE(small.parse_value());
    JsonReader enough(R"({"a":[1]})", 3);
    EXPECT_TRUE(enough.parse_value());
}

// Skipping 5000 levels succeeds where parse_value would stop at its limit. The reader is then left
// just behind the skipped value, so the following parse_value reads the 1.
TEST(JsonReaderTest, SkippingChecksTheValueWithoutALimit) {
    std::string deep = std::string(5000, '[') + std::string(5000, ']') + " 1";
    JsonReader reader(deep);
    ASSERT_TRUE(reader.skip_value());
    auto rest = reader.parse_value();
    ASSERT_TRUE(rest);
    EXPECT_EQ(*rest, json(1));

    // Skipped text is still checked for syntax, down to a misspelt word inside a nested object and
    // a wrong escape inside a string.
    for (const char* bad : {"[1,{\"a\":tru}]", "{\"a\" 1}", "[\"\\q\"]", "[1 2]"}) {
        SCOPED_TRACE(bad);
        JsonReader r(bad);
        EXPECT_FALSE(r.skip_value());
    }
}

}  // namespace
