/*
 * Checks UTF-8 validation and white space trimming at the edges of their rules, with malformed
 * input written as raw byte escapes.
 */
#include <gtest/gtest.h>

#include "vyr/platform/unicode.hpp"

namespace {

TEST(Utf8Test, Validity) {
    // The literal `"\x80" "b"` is split because a hex escape would otherwise take the `b` as
    // another digit. The last case passes its length, since a plain literal would end at the NUL.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\u00e9 \u20ac \U0001F600", true},
        {"\xc3", false},                 // cut short
        {"\xc0\xaf", false},             // overlong
        {"\xe0\x80\xaf", false},         // overlong
        {"\xed\xa0\x80", false},         // surrogate
        {"\xf4\x90\x80\x80", false},     // above U+10FFFF
        {"\xff", false},
        {"a\x80" "b", false},            // stray continuation byte
        {std::string("a\0b", 3), true},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(vyr::platform::is_valid_utf8(bytes), valid) << bytes;
}

TEST(Utf8Test, TrimsUnicodeWhiteSpaceOnly) {
    using vyr::platform::trim_unicode_whitespace;
    EXPECT_EQ(trim_unicode_whitespace(" \t\n abc \r\n"), "abc");
    // Multi-byte spaces are trimmed at both ends, while the space between the letters stays.
    EXPECT_EQ(trim_unicode_whitespace("\u00a0\u2003a b\u3000\u205f"), "a b");
    EXPECT_EQ(trim_unicode_whitespace("\u200b x \u200b"), "\u200b x \u200b");  // zero width space is not white space
    EXPECT_EQ(trim_unicode_whitespace("  "), "");
    EXPECT_EQ(trim_unicode_whitespace("\u00e9"), "\u00e9");
}

}  // namespace
