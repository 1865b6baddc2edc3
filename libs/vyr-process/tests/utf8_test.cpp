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
