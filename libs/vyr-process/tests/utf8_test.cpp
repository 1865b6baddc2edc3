/*
 * Pins down the UTF-8 helpers for validity, decoding, boundaries, counting, lossy repair,
 * appending and trimming. Most tests run a table of byte strings against expected answers, and the
 * bytes are spelled as hex escapes so that malformed input can be written exactly. The recurring
 * faults are overlong forms, surrogates, values above U+10FFFF, sequences cut short and stray
 * continuation bytes.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "vyr/process/utf8.hpp"

namespace {

TEST(Utf8Test, Validity) {
    // The last case passes its length of 3 by hand, since a view made from the bare literal would
    // stop at the NUL and test only "a".
    struct Case {
        std::string_view bytes;
        bool valid;
    } cases[] = {
        // clang-format off
        {"", true},          {"a\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true}, {"\xC0\x80", false},  // overlong NUL
        {"\xED\xA0\x80", false},                   {"\xF4\x90\x80\x80", false},                      // surrogate, > U+10FFFF
        {"\xE2\x82", false}, {"\x80", false},  {"\xC0\xAF", false}, {"\xE0\x80\xAF", false},  // overlong
        {"\xFF", false},     {"a\x80" "b", false},                                             // stray continuation
        // clang-format on
        {std::string_view("a\0b", 3), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vyr::process::utf8_valid(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8Test, ValidityHoldsWhereverASequenceFallsAgainstLongAsciiRuns) {
    // Faults and good sequences at every offset around eight-byte boundaries.
    for (std::string_view middle : {"\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3\xA9"})
        for (std::size_t before = 0; before < 18; ++before) {
            // The character starts at offsets 0 to 17 and so crosses the boundaries at 8 and 16:
            // with six bytes before it, the four-byte one covers bytes 6 to 9.
            std::string good = std::string(before, 'a') + std::string(middle) + std::string(19 - before, 'b');
            EXPECT_TRUE(vyr::process::utf8_valid(good)) << before;
            // Dropping the last byte leaves a sequence that has begun but not ended, such as E2
            // 82. It must fail both as the end of the text and with ASCII after it.
            std::string cut = std::string(before, 'a') + std::string(middle.substr(0, middle.size() - 1));
            EXPECT_FALSE(vyr::process::utf8_valid(cut)) << "truncated at the end, " << before;
            EXPECT_FALSE(vyr::process::utf8_valid(cut + std::string(12, 'b'))) << "truncated inside, " << before;
        }
    for (std::size_t at = 0; at < 24; ++at) {
        // 24 bytes make three groups of eight, so the single bad byte visits each position of each
        // group.
        std::string text(24, 'x');
        text[at] = '\x80';
        EXPECT_FALSE(vyr::process::utf8_valid(text)) << "stray continuation at " << at;
        text[at] = '\xFF';
        EXPECT_FALSE(vyr::process::utf8_valid(text)) << "0xFF at " << at;
    }
}

TEST(Utf8Test, CharAtDecodesOneCharacterOrNone) {
    using vyr::process::Utf8Char;
    // The position counts bytes, not characters, and expected pairs the code point with the number
    // of bytes it takes.
    struct Case {
        std::string_view bytes;
        std::size_t pos;
        std::optional<Utf8Char> expected;
    } cases[] = {
        {"a", 0, Utf8Char{U'a', 1}},
        {"x\xC3\xA9", 1, Utf8Char{0xE9, 2}},
        {"\xE2\x82\xAC", 0, Utf8Char{0x20AC, 3}},
        {"\xF0\x9F\x98\x80", 0, Utf8Char{0x1F600, 4}},
        {"\xF4\x8F\xBF\xBF", 0, Utf8Char{0x10FFFF, 4}},
        {"", 0, std::nullopt},          // at the end
        {"ab", 2, std::nullopt},        // at the end
        {"ab", 7, std::nullopt},        // past the end
        {"\xC3\xA9", 1, std::nullopt},  // inside a character
        {"\xC3", 0, std::nullopt},      // cut short
        {"\xE2\x82"
         "a",
         0, std::nullopt},                      // continuation missing
        {"\xC0\x80", 0, std::nullopt},          // overlong
        {"\xE0\x9F\xBF", 0, std::nullopt},      // overlong
        {"\xF0\x8F\xBF\xBF", 0, std::nullopt},  // overlong
        {"\xED\xA0\x80", 0, std::nullopt},      // surrogate
        {"\xF4\x90\x80\x80", 0, std::nullopt},  // above U+10FFFF
        {"\xFF", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vyr::process::utf8_char_at(c.bytes, c.pos), c.expected)
            << testing::PrintToString(c.bytes) << " at " << c.pos;
        // utf8_decode must agree with utf8_char_at and also move the position: from 1 to 3 for the
        // two-byte character after "x". When nothing decodes, the position must stay where it was.
        std::size_t pos = c.pos;
        auto decoded = vyr::process::utf8_decode(c.bytes, pos);
        EXPECT_EQ(decoded.has_value(), c.expected.has_value());
        EXPECT_EQ(pos, c.pos + (c.expected ? c.expected->length : 0));
    }
}

TEST(Utf8Test, FloorIsTheLargestBoundaryAtOrBelow) {
    const std::string_view text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀 at 0, 1, 3, 6
    // The index is the offset asked for. Offsets 4 and 5 fall inside the character that starts at
    // 3 and answer 3, while 11 and 12 lie past the ten bytes and answer 10.
    const std::size_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10, 10};
    for (std::size_t n = 0; n < std::size(expected); ++n)
        EXPECT_EQ(vyr::process::utf8_floor(text, n), expected[n]) << n;
    EXPECT_EQ(vyr::process::utf8_floor("\x80\x80", 1), 0u);  // stray continuations are stepped over
    EXPECT_EQ(vyr::process::utf8_floor("\xFF\xFE", 1), 1u);  // other malformed bytes are cut as bytes
    EXPECT_EQ(vyr::process::utf8_floor("", 0), 0u);
}

TEST(Utf8Test, LengthAndPrefixCountCharacters) {
    struct Case {
        std::string_view text;
        std::size_t length;
        std::string_view first_two;
    } cases[] = {
        {"", 0, ""},
        {"a", 1, "a"},
        {"abc", 3, "ab"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 3, "\xC3\xA9\xE2\x82\xAC"},
        // clang-format off
        {"\xF0\x9F\x98\x80" "b", 2, "\xF0\x9F\x98\x80" "b"},
        {"\xFF\xFEx", 3, "\xFF\xFE"},    // malformed bytes count one each
        {"\x80\x80" "abc", 3, "\x80\x80" "ab"},  // continuation bytes never start a character
        // clang-format on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vyr::process::utf8_length(c.text), c.length) << testing::PrintToString(c.text);
        // A text shorter than two characters comes back whole. Leading continuation bytes count
        // nothing but stay in the result, so the prefix in the last case is four bytes long for
        // two characters.
        EXPECT_EQ(vyr::process::utf8_prefix(c.text, 2), c.first_two) << testing::PrintToString(c.text);
    }
    EXPECT_EQ(vyr::process::utf8_prefix("\xC3\xA9z", 0), "");
}

TEST(Utf8Test, LossyReplacesMaximalSubparts) {
    // E2 82 is a correct start of a three-byte character, so the pair becomes one U+FFFD, which is
    // EF BF BD in UTF-8.
    EXPECT_EQ(vyr::process::utf8_lossy("a\xE2\x82"
                                       "b"),
              "a\xEF\xBF\xBD"
              "b");
    // Neither byte can start a character, so each gets a replacement of its own.
    EXPECT_EQ(vyr::process::utf8_lossy("\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // After ED only 80 to 9F may follow, so A0 does not continue it. The three bytes are therefore
    // replaced one by one.
    EXPECT_EQ(vyr::process::utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(vyr::process::utf8_lossy("ok \xE2\x82\xAC"), "ok \xE2\x82\xAC");
}

TEST(Utf8Test, Append) {
    std::string s;
    // The last two values cannot be encoded: D800 is a surrogate and 110000 is one above the
    // highest code point. Each appends U+FFFD instead.
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600', char32_t{0xD800}, char32_t{0x110000}})
        vyr::process::utf8_append(s, c);
    EXPECT_EQ(s, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8Test, TrimsUnicodeWhiteSpaceOnly) {
    // Trimming goes by whole characters: U+3000 is removed as its three bytes E3 80 80, while a
    // lone E2 80 is an unfinished sequence and stays. White space between other characters is
    // kept, and a text of nothing else becomes empty.
    struct Case {
        std::string_view text, trimmed;
    } cases[] = {
        {" \t{\"a\":1}\r\n", "{\"a\":1}"},
        {"\u00A0\u3000x\u2029", "x"},
        {"\u00a0\u2003a b\u3000\u205f", "a b"},
        {"\xE3\x80\x80 x y\t\xE2\x80\xAF", "x y"},
        {"\u200b x \u200b", "\u200b x \u200b"},  // zero width space is not white space
        {"a b", "a b"},
        {"\u2003", ""},
        {"   ", ""},
        {"", ""},
        {"\u00e9", "\u00e9"},
        {"\xFF ", "\xFF"},  // a malformed sequence ends the trim and is kept
        {" \xE2\x80", "\xE2\x80"},
        {"\x80\x80 ", "\x80\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vyr::process::trim_white_space(c.text), c.trimmed) << testing::PrintToString(c.text);
}

}  // namespace
