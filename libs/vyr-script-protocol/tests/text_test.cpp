// Quoted texts in messages: the escapes, and bytes that are not UTF-8.

#include <gtest/gtest.h>

#include <string>

#include "vyr/script_protocol/text.hpp"

namespace {

using namespace vyr::script_protocol;
using namespace std::string_literals;

TEST(TextTest, QuotedTextEscapesControlsAndKeepsTheRest) {
    struct Case {
        std::string text;
        const char* quoted;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"caf\xC3\xA9 \xE2\x80\xA8", "\"caf\xC3\xA9 \xE2\x80\xA8\""},  // a line separator stands as it is
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"\n\r\t", R"("\n\r\t")"},
        {"nul\0!"s, R"("nul\0!")"},
        {"\x01\x1F", R"("\u{1}\u{1f}")"},
        {"del\x7F", R"("del\u{7f}")"},
        {"c1\xC2\x85\xC2\x9F", R"("c1\u{85}\u{9f}")"},
        {"nbsp\xC2\xA0", "\"nbsp\xC2\xA0\""},
        {"bad\xFF\xC3", R"("bad\xff\xc3")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(quote_text(c.text), c.quoted);
    }
}

}  // namespace
