/*
 * Checks the reading of font names, the search for local fonts and the parsing of font records.
 * The helpers build small font files in memory, layer by layer: name records become a name table,
 * that becomes a font, and two fonts become a collection. The name tests pass these bytes straight
 * to the reader, while the fixture writes them to a temporary font root so that lookups go through
 * real files. A few tests read the installed DejaVu fonts and fail where these are absent.
 */
#include <gtest/gtest.h>

#include "tests/support/process_testing.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/platform/fonts.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::platform::font_names_read;
using vyr::platform::FontFace;
using vyr::platform::FontFamily;
using vyr::platform::FontNames;
using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits with the high byte first, the byte order of font files: 0x0409 becomes
// 04 09. Higher bits are cut off.
void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// The string holds bytes already encoded for its platform. Its length and offset are not kept
// here, as name_table works them out.
struct NameRecord {
    unsigned platform, encoding, language, name_id;
    Bytes string;
};

// Writes one code unit at a time without checking pairs, so lone surrogates reach the reader
// unchanged.
Bytes utf16be(std::u16string_view text) {
    Bytes out;
    for (char16_t c : text) put16(out, c);
    return out;
}
// Copies each char as one byte, so "\xE9" stays the single byte 0xE9 and is not treated as UTF-8.
Bytes latin(std::string_view text) { return {text.begin(), text.end()}; }

// A record for the Windows platform with UTF-16 text. The default language 0x0409 is US English;
// the ranking tests pass others.
NameRecord win(unsigned id, std::u16string_view text, unsigned language = 0x0409) {
    return {3, 1, language, id, utf16be(text)};
}

// Lays out a 6-byte header, then 12 bytes per record, then all strings. With two records the
// strings start at 6 + 24 = 30.
Bytes name_table(const std::vector<NameRecord>& records) {
    Bytes table;
    put16(table, 0);
    put16(table, static_cast<unsigned>(records.size()));
    put16(table, static_cast<unsigned>(6 + records.size() * 12));
    Bytes storage;
    for (const auto& r : records) {
        put16(table, r.platform);
        put16(table, r.encoding);
        put16(table, r.language);
        put16(table, r.name_id);
        put16(table, static_cast<unsigned>(r.string.size()));
        // Counted from the start of the string area, and taken before this string is added: after
        // "Acme" (8 bytes) the next record gets offset 8.
        put16(table, static_cast<unsigned>(storage.size()));
        storage.insert(storage.end(), r.string.begin(), r.string.end());
    }
    table.insert(table.end(), storage.begin(), storage.end());
    return table;
}

// A font with a 'head' placeholder table and a 'name' table, the directory at `base`.
Bytes sfnt(const Bytes& name, std::uint32_t version = 0x00010000, std::size_t base = 0) {
    Bytes font;
    put32(font, version);
    put16(font, 2);
    // These three search fields and the checksums below stay zero; the tests still expect names,
    // so the reader must not depend on them.
    put16(font, 0);
    put16(font, 0);
    put16(font, 0);
    // Table offsets count from the start of the file, not of the font, hence the base. At base 0
    // the tables start at 12 + 32 = 44, and the name table follows the 8 placeholder bytes at 52.
    std::size_t data = base + 12 + 2 * 16;
    Bytes head(8, 0);
    font.insert(font.end(), {'h', 'e', 'a', 'd'});
    put32(font, 0);
    put32(font, static_cast<std::uint32_t>(data));
    put32(font, static_cast<std::uint32_t>(head.size()));
    font.insert(font.end(), {'n', 'a', 'm', 'e'});
    put32(font, 0);
    put32(font, static_cast<std::uint32_t>(data + head.size()));
    put32(font, static_cast<std::uint32_t>(name.size()));
    font.insert(font.end(), head.begin(), head.end());
    font.insert(font.end(), name.begin(), name.end());
    return font;
}

// Two fonts behind a 20-byte header: tag, version, count and two offsets of four bytes each. Each
// font is built with its own position as base, so its table offsets hold within the whole file.
Bytes collection(const Bytes& first_name, const Bytes& second_name) {
    Bytes out = {'t', 't', 'c', 'f'};
    put32(out, 0x00010000);
    put32(out, 2);
    put32(out, 20);  // first font's directory
    put32(out, 0);   // second offset: patched below
    Bytes first = sfnt(first_name, 0x00010000, 20);
    out.insert(out.end(), first.begin(), first.end());
    // Known only once the first font is in place, as its size depends on its names.
    std::uint32_t second_at = static_cast<std::uint32_t>(out.size());
    Bytes second = sfnt(second_name, 0x00010000, second_at);
    out.insert(out.end(), second.begin(), second.end());
    // Overwrites bytes 16 to 19, the second offset, with the high byte first.
    for (int i = 0; i < 4; ++i) out[16 + i] = static_cast<std::uint8_t>(second_at >> (24 - 8 * i));
    return out;
}

// An empty expected value means that the file yields no names. In FontNames the family comes
// first, then the PostScript name, which may be absent.
struct NamesCase {
    const char* name;
    Bytes file;
    std::optional<FontNames> expected;
};

TEST(FontNamesReadTest, RecordsRankedAndChosen) {
    Bytes beyond_end = name_table({win(1, u"Acme")});
    // Byte 3 is the low byte of the record count. Two records need 6 + 24 = 30 bytes but the table
    // has only 26, and the whole table is refused, although its first record is intact.
    beyond_end[3] = 2;  // claims two records; the second runs past the table
    // Name ID 1 is the family, 16 the typographic family and 6 the PostScript name. A family is
    // required: a PostScript name alone gives no result, as the case with other platforms shows.
    const NamesCase cases[] = {
        {"typographic family wins", sfnt(name_table({win(1, u"Acme"), win(16, u"Acme Display"), win(6, u"Acme-Bold")})),
         FontNames{"Acme Display", "Acme-Bold"}},
        {"family without typographic family", sfnt(name_table({win(1, u"Acme")})), FontNames{"Acme", std::nullopt}},
        {"Windows English beats other languages, Unicode and Macintosh",
         sfnt(name_table({{1, 0, 0, 1, latin("Mac")},
                          {0, 3, 0, 1, utf16be(u"Uni")},
                          win(1, u"Deutsch", 0x0407),
                          win(1, u"English")})),
         FontNames{"English", std::nullopt}},
        {"of equal ranks the first stays", sfnt(name_table({win(1, u"First", 0x0407), win(1, u"Second", 0x040C)})),
         FontNames{"First", std::nullopt}},
        {"Unicode beats Macintosh", sfnt(name_table({{1, 0, 0, 1, latin("Mac")}, {0, 4, 0, 1, utf16be(u"Uni")}})),
         FontNames{"Uni", std::nullopt}},
        {"Macintosh bytes above 127 are Latin-1", sfnt(name_table({{1, 0, 0, 1, latin("Caf\xE9")}})),
         FontNames{"Caf\u00e9", std::nullopt}},
        {"Macintosh with another encoding is skipped", sfnt(name_table({{1, 1, 0, 1, latin("Kana")}})), std::nullopt},
        {"other platforms are skipped", sfnt(name_table({{2, 0, 0, 1, latin("ISO")}, win(6, u"PS")})), std::nullopt},
        {"white space trimmed and empty names skipped",
         sfnt(name_table({win(16, u" \u3000 "), win(1, u"  Acme Sans\u00a0"), win(6, u" ")})),
         FontNames{"Acme Sans", std::nullopt}},
        {"unpaired surrogates become U+FFFD",
         sfnt(name_table({win(1,
                              u"A\xD800"
                              u"B"),
                          win(6, u"\xDC00")})),
         FontNames{"A\uFFFDB", "\uFFFD"}},
        {"surrogate pairs decode", sfnt(name_table({win(1, u"Emoji \U0001F600")})),
         FontNames{"Emoji \U0001F600", std::nullopt}},
        {"strings outside the table are skipped",
         [] {
             Bytes t = name_table({win(1, u"Good"), win(16, u"Bad")});
             // Index 29 is the low byte of the second record's offset, changed from 8 to 240. Only
             // that record is lost, so the plain family answers in place of the typographic one.
             t[6 + 12 + 11] = 0xF0;  // the second record's string offset runs past the end
             return sfnt(t);
         }(),
         FontNames{"Good", std::nullopt}},
        {"records beyond the table end", sfnt(beyond_end), std::nullopt},
        {"OpenType CFF version", sfnt(name_table({win(1, u"Cff")}), 0x4F54544F), FontNames{"Cff", std::nullopt}},
        {"Apple true version", sfnt(name_table({win(1, u"Apple")}), 0x74727565), FontNames{"Apple", std::nullopt}},
        {"unknown version", sfnt(name_table({win(1, u"X")}), 0x00020000), std::nullopt},
        {"collection uses its first font", collection(name_table({win(1, u"One")}), name_table({win(1, u"Two")})),
         FontNames{"One", std::nullopt}},
        {"collection too short", Bytes{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1}, std::nullopt},
        {"too short", Bytes{0, 1, 0}, std::nullopt},
        {"name table of five bytes", sfnt(Bytes{0, 0, 0, 0, 0}), std::nullopt},
        {"no names at all", sfnt(name_table({win(2, u"Regular")})), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(font_names_read(c.file), c.expected) << c.name;
}

TEST(FontNamesReadTest, ReadsAnInstalledFont) {
    const fs::path path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto file = vyr::platform::MappedAsset::map_file(path);
    ASSERT_TRUE(file) << "needs fonts-dejavu-core";
    EXPECT_EQ(font_names_read(file->bytes()), (FontNames{"DejaVu Sans", "DejaVuSans"}));
    auto bold = vyr::platform::MappedAsset::map_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_TRUE(bold);
    EXPECT_EQ(font_names_read(bold->bytes()), (FontNames{"DejaVu Sans", "DejaVuSans-Bold"}));
}

// Gives each test its own font root and executable folder. SetUp creates neither, so a test that
// needs an existing folder must make it or write a file into it.
class LocalFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = vyr::platform::exchange_executable_dir_for_tests(dir_ / "bin");
        env_.set("VYR_FONT_ROOT", (dir_ / "fonts").string());
    }
    void TearDown() override { vyr::platform::exchange_executable_dir_for_tests(previous_); }
    void write(const std::string& name, const Bytes& bytes) {
        // Building the string from iterators keeps zero bytes, which font data is full of.
        vyr::process::testing::write_file(dir_ / "fonts" / name, std::string(bytes.begin(), bytes.end()));
    }

    vyr::process::testing::EnvGuard env_;
    vyr::process::testing::TempDir dir_;
    std::optional<fs::path> previous_;
};

TEST_F(LocalFontsTest, ListsFontFilesDirectlyInTheRoot) {
    // The files are empty, so listing goes by name and kind of entry, not by content. Extensions
    // match in any case, and results come sorted by path.
    write("b.otf", {});
    write("a.TTF", {});
    write("c.woff", {});
    write("d.Ttc", {});
    write("sub/e.ttf", {});
    fs::create_directories(dir_ / "fonts/f.ttf");  // a folder with a font's name
    EXPECT_EQ(vyr::platform::fonts_list_local(),
              (std::vector<fs::path>{dir_ / "fonts/a.TTF", dir_ / "fonts/b.otf", dir_ / "fonts/d.Ttc"}));
}

TEST_F(LocalFontsTest, RootFallsBackBesideTheExecutable) {
    // A variable that names a missing folder does not count as a root. It stays set through the
    // loop below, so the search has to pass over it to reach the executable's folders.
    env_.set("VYR_FONT_ROOT", (dir_ / "missing").string());
    EXPECT_EQ(vyr::platform::font_root(), std::nullopt);
    EXPECT_TRUE(vyr::platform::fonts_list_local().empty());
    const char* roots[] = {"../Resources/fonts", "Resources/fonts", "fonts"};
    // Going from last to first also creates bin before "../Resources/fonts" needs it to resolve
    // "..".
    for (int i = 2; i >= 0; --i) {
        fs::create_directories(dir_ / "bin" / roots[i]);
        EXPECT_EQ(vyr::platform::font_root(), dir_ / "bin" / roots[i]) << roots[i];
    }
    env_.set("VYR_FONT_ROOT", (dir_ / "fonts").string());
    fs::create_directories(dir_ / "fonts");
    EXPECT_EQ(vyr::platform::font_root(), dir_ / "fonts");
}

TEST_F(LocalFontsTest, FindsByFamilyOrPostScriptName) {
    // Sorts ahead of the good fonts, so the search has to step over an unreadable file instead of
    // stopping there.
    write("0-broken.ttf", {0, 1, 0, 0, 9});
    write("acme.ttf", sfnt(name_table({win(1, u"Acme"), win(16, u"Acme Display"), win(6, u"AcmeDisplay-Regular")})));
    write("other.otf", sfnt(name_table({win(1, u"Other"), win(6, u"Acme")})));
    // Names match without regard to case, for the family here and for the PostScript name next.
    EXPECT_EQ(vyr::platform::fonts_find_local("acme display"), dir_ / "fonts/acme.ttf");
    EXPECT_EQ(vyr::platform::fonts_find_local("ACMEDISPLAY-REGULAR"), dir_ / "fonts/acme.ttf");
    // The family "Acme" is hidden behind its typographic family; another file's PostScript name matches.
    EXPECT_EQ(vyr::platform::fonts_find_local("Acme"), dir_ / "fonts/other.otf");
    EXPECT_EQ(vyr::platform::fonts_find_local("Missing"), std::nullopt);
}

TEST_F(LocalFontsTest, FindsInstalledFontFiles) {
    const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
    env_.set("VYR_FONT_ROOT", dejavu.string());
    auto fonts = vyr::platform::fonts_list_local();
    ASSERT_FALSE(fonts.empty()) << "needs fonts-dejavu-core";
    EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end()));
    EXPECT_EQ(vyr::platform::fonts_find_local("dejavusans-boldoblique"), dejavu / "DejaVuSans-BoldOblique.ttf");
    // Several files share the family: the first in path order answers.
    EXPECT_EQ(vyr::platform::fonts_find_local("DejaVu Sans"), dejavu / "DejaVuSans-Bold.ttf");
}

TEST(FontRecordParseTest, FamiliesAndFaces) {
    // 0x1E separates families and 0x1F separates fields: a family name, then groups of face name,
    // weight and italic flag. The literals are split because a hex escape swallows every hex digit
    // after it, so "\x1f" directly before "650" or "Book" would become another character.
    const std::string text =
        " Acme \x1f\x1f"
        "650\x1f"
        "1"  // empty name, 650 rounds to Bold, italic
        "\x1f"
        "Book\x1f+400\x1f"
        "false"
        "\x1f"
        "Dup\x1f"
        "420\x1f"
        "0"  // same weight index and style as Book: dropped
        "\x1f"
        "Fat\x1f"
        "abc\x1ftrue"  // not a number: dropped
        "\x1f"
        "Sign\x1f-\x1ftrue"
        "\x1f"
        "Plus\x1f+\x1ftrue"
        "\x1f"
        "Big\x1f"
        "70000\x1ftrue"           // does not fit 16 bits
        "\x1f\x1f 50 \x1f true "  // clamped to 100: Ultra Light
        "\x1f\x1f"
        "1000\x1f"
        "1"
        "\x1f"
        "Half\x1f"
        "550\x1fno"
        "\x1f"
        "Cut\x1f"
        "300"  // an incomplete last group
        "\x1e \x1f"
        "Face\x1f"
        "400\x1f"
        "0"  // empty family: skipped
        "\x1e"
        "Mono";
    // A face holds its name, italic flag and weight index. Weights round to the nearest hundred,
    // halves upwards, and are clamped to 100 to 900: 650 becomes 700, index 6, and 1000 becomes
    // 900, index 8. An empty face name is filled in from weight and style, and faces keep the
    // order of the text.
    const std::vector<FontFamily> expected = {
        {"Acme",
         {FontFace{"Bold Italic", true, 6}, FontFace{"Book", false, 3}, FontFace{"Ultra Light Italic", true, 0},
          FontFace{"Black Italic", true, 8}, FontFace{"Half", false, 5}}},
        {"Mono", {}},
    };
    EXPECT_EQ(vyr::platform::font_record_parse(text), expected);
    // Empty text gives no families at all, not one family with an empty name.
    EXPECT_TRUE(vyr::platform::font_record_parse("").empty());
}

TEST(FontWeightValueTest, IndexToCssWeight) {
    // The weight is (index + 1) * 100, so index 3 gives 400. The marker for no weight gives 0,
    // which is not a value any real index produces.
    EXPECT_EQ(vyr::platform::font_weight_value(0), 100);
    EXPECT_EQ(vyr::platform::font_weight_value(3), 400);
    EXPECT_EQ(vyr::platform::font_weight_value(8), 900);
    EXPECT_EQ(vyr::platform::font_weight_value(vyr::platform::kNoFontWeight), 0);
}

}  // namespace
