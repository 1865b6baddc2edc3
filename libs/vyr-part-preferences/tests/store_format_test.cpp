/*
 * Checks the store's text format with string calls alone, touching no file and no environment
 * variable. Escaping is compared in both directions over one table, parsing runs over both
 * well-formed and odd lines, and serialising is held to exact bytes before a round trip.
 */
#include <gtest/gtest.h>

#include "vyr/prefs/store.hpp"

namespace {

using vyr::prefs::PreferencesStore;
using vyr::prefs::prefs_escape;
using vyr::prefs::prefs_parse;
using vyr::prefs::prefs_serialize;
using vyr::prefs::prefs_unescape;

TEST(PrefsEscapeTest, EscapesAndUnescapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"}, {"a=b\n\\", "a\\eb\\n\\\\"},
        {"\r\n", "\\r\\n"}, {"caf\u00e9 = \u20ac", "caf\u00e9 \\e \u20ac"},
        {"", ""},
    };
    for (const auto& [raw, escaped] : cases) {
        EXPECT_EQ(prefs_escape(raw), escaped) << raw;
        EXPECT_EQ(prefs_unescape(escaped), raw) << escaped;
    }
    // Unknown escapes give the character; a trailing backslash is dropped.
    EXPECT_EQ(prefs_unescape("\\x\\=\\\u00e9"), "x=\u00e9");
    EXPECT_EQ(prefs_unescape("end\\"), "end");
    // A lone backslash is both the start of an escape and the end of the text, so nothing is left
    // to output.
    EXPECT_EQ(prefs_unescape("\\"), "");
}

TEST(PrefsParseTest, ReadingRules) {
    const std::string text =
        "abc\n"        // no "=": skipped
        "\n"           // empty: skipped
        "=x\n"         // the empty key
        "k=1\r\n"      // CRLF read as LF
        "k=2\n"        // a later line wins
        "a\\eb=c=d\n"  // the first "=" separates; an escaped one belongs to the key
        "\\n=\\\\\n"
        "last=no line end";
    const PreferencesStore expected = {
        {"", "x"}, {"k", "2"}, {"a=b", "c=d"}, {"\n", "\\"}, {"last", "no line end"},
    };
    EXPECT_EQ(prefs_parse(text), expected);
    EXPECT_TRUE(prefs_parse("").empty());
    // The second line is a bare CR, which goes with the line end; what remains is empty and is
    // skipped.
    EXPECT_TRUE(prefs_parse("\n\r\n").empty());
}

TEST(PrefsSerializeTest, OneLinePerEntryInByteOrder) {
    const PreferencesStore store = {
        {"z", "last ascii"},
        {"\u00e9", "after z by bytes"},
        {"A", "a=b\nc\\"},
        {"", ""},
    };
    EXPECT_EQ(prefs_serialize(store),
              "=\n"
              "A=a\\eb\\nc\\\\\n"
              "z=last ascii\n"
              "\u00e9=after z by bytes\n");
    EXPECT_EQ(prefs_serialize({}), "");
    EXPECT_EQ(prefs_parse(prefs_serialize(store)), store);
}

}  // namespace
