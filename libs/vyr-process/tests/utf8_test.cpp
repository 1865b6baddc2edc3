#include <gtest/gtest.h>

#include "vyr/process/utf8.hpp"

namespace {

TEST(Utf8Test, Validity) {
    struct Case {
        std::string_view bytes;
        bool valid;
    } cases[] = {
        {"", true},          {"a\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true}, {"\xC0\x80", false},  // overlong NUL
        {"\xED\xA0\x80", false},                   {"\xF4\x90\x80\x80", false},                      // surrogate, > U+10FFFF
        {"\xE2\x82", false}, {"\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vyr::process::utf8_valid(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8Test, ValidityHoldsWhereverASequenceFallsAgainstLongAsciiRuns) {
    // Faults and good sequences at every offset around eight-byte boundaries.
    for (std::string_view middle : {"\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3\xA9"})
        for (std::size_t before = 0; before < 18; ++before) {
            std::string good = std::string(before, 'a') + std::string(middle) + std::string(19 - before, 'b');
            EXPECT_TRUE(vyr::process::utf8_valid(good)) << before;
            std::string cut = std::string(before, 'a') + std::string(middle.substr(0, middle.size() - 1));
            EXPECT_FALSE(vyr::process::utf8_valid(cut)) << "truncated at the end, " << before;
            EXPECT_FALSE(vyr::process::utf8_valid(cut + std::string(12, 'b'))) << "truncated inside, " << before;
        }
    for (std::size_t at = 0; at < 24; ++at) {
        std::string text(24, 'x');
        text[at] = '\x80';
        EXPECT_FALSE(vyr::process::utf8_valid(text)) << "stray continuation at " << at;
        text[at] = '\xFF';
        EXPECT_FALSE(vyr::process::utf8_valid(text)) << "0xFF at " << at;
    }
}

TEST(Utf8Test, LossyReplacesMaximalSubparts) {
    EXPECT_EQ(vyr::process::utf8_lossy("a\xE2\x82" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(vyr::process::utf8_lossy("\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(vyr::process::utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(vyr::process::utf8_lossy("ok \xE2\x82\xAC"), "ok \xE2\x82\xAC");
}

TEST(Utf8Test, AppendAndTrim) {
    std::string s;
    for (char32_t c : {U'a', U'\u00E9', U'\U0001F600', char32_t{0xD800}}) vyr::process::utf8_append(s, c);
    EXPECT_EQ(s, "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_EQ(vyr::process::trim_white_space("\xE3\x80\x80 x y\t\xE2\x80\xAF"), "x y");
    EXPECT_EQ(vyr::process::trim_white_space("\xFF "), "\xFF");
}

}  // namespace
