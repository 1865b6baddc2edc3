/*
 * Lists the font files of one local folder, reads family names out of their "name" table, and
 * parses a separator-delimited text into families with weighted faces. A search by family goes
 * from font_root to the sorted list, maps each file in turn and hands its bytes to
 * font_names_read. That parser works on untrusted lengths and offsets, so each one is checked
 * against the buffer before it is read through. Weights are kept as an index from 0 to 8, which
 * both kWeightNames and font_weight_value use.
 */
#include "vyr/platform/fonts.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <system_error>

#include "env_internal.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::platform {

namespace fs = std::filesystem;

namespace {

using Bytes = std::span<const std::uint8_t>;

// Indexed by the weight index, so the nine names must stay in step with font_weight_value: 0 is
// 100, 3 is 400, 8 is 900.
constexpr std::array<const char*, 9> kWeightNames = {"Ultra Light", "Thin", "Light", "Regular", "Medium",
                                                     "Semibold",    "Bold", "Heavy", "Black"};

// Neither reader checks bounds; callers make sure the bytes exist first.
std::uint32_t be16(Bytes b, std::size_t at) { return (std::uint32_t{b[at]} << 8) | b[at + 1]; }
std::uint32_t be32(Bytes b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }

// Subtracts instead of adding offset and length, so a huge value from the file cannot wrap around
// and pass.
bool fits(Bytes b, std::size_t offset, std::size_t length) { return offset <= b.size() && length <= b.size() - offset; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only A to Z; other letters must match byte for byte.
bool equals_ascii_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// An odd last byte is ignored, and a surrogate without its partner becomes U+FFFD.
std::string decode_utf16be(Bytes s) {
    std::string out;
    std::size_t units = s.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t unit = be16(s, i * 2);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            char32_t low = be16(s, (i + 1) * 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins ten bits from each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                vyr::process::utf8_append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        vyr::process::utf8_append(out, (unit >= 0xD800 && unit <= 0xDFFF) ? 0xFFFD : unit);
    }
    return out;
}

// Takes each byte as the code point of the same number, which is exact for ASCII.
std::string decode_mac_roman_as_latin1(Bytes s) {
    std::string out;
    for (std::uint8_t byte : s) vyr::process::utf8_append(out, byte);
    return out;
}

struct Candidate {
    // Below all real ranks, so even a rank 0 record replaces the empty start value, and a negative
    // rank later means that nothing was found.
    int rank = -1;
    std::string text;
};

bool has_font_extension(const fs::path& path) {
    std::string extension = path.extension().string();
    return equals_ascii_nocase(extension, ".ttf") || equals_ascii_nocase(extension, ".otf") ||
           equals_ascii_nocase(extension, ".ttc");
}

// Parses a decimal number fitting 16 bits with an optional sign.
std::optional<int> parse_weight(std::string_view text) {
    // from_chars accepts a minus sign but no plus sign, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text == "-") return std::nullopt;
    std::int16_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters fail the parse, and so does a number beyond 16 bits: "400x" and "40000"
    // both give nullopt.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The pieces point into text and live no longer than it does. There is at least one piece, even
// for empty text, which is why font_record_parse may read fields[0] unchecked.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

}  // namespace

std::optional<fs::path> font_root() {
    if (auto value = detail::env_utf8("VYR_FONT_ROOT")) {
        std::error_code ec;
        // An empty value or one that names no folder falls through to the executable's folders.
        if (!value->empty() && fs::is_directory(*value, ec)) return fs::path(*value);
    }
    if (auto exe = executable_dir()) {
        for (const char* relative : {"../Resources/fonts", "Resources/fonts", "fonts"}) {
            fs::path candidate = *exe / relative;
            std::error_code ec;
            if (fs::is_directory(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

std::vector<fs::path> fonts_list_local() {
    std::vector<fs::path> out;
    auto root = font_root();
    if (!root) return out;
    std::error_code ec;
    fs::directory_iterator it(*root, ec);
    if (ec) return out;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        // An error while listing keeps the files found so far.
        if (ec) break;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec) || type_ec) continue;
        if (has_font_extension(it->path())) out.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes fonts_find_local pick the same file each time
    // when several carry the family.
    std::sort(out.begin(), out.end());
    return out;
}

// Matches the family or the PostScript name. Files that cannot be mapped or parsed are passed
// over, and each mapping is released before the next file is opened.
std::optional<fs::path> fonts_find_local(std::string_view family) {
    for (const fs::path& path : fonts_list_local()) {
        auto file = MappedAsset::map_file(path);
        if (!file) continue;
        auto names = font_names_read(file->bytes());
        if (!names) continue;
        if (equals_ascii_nocase(names->family, family) ||
            (names->postscript && equals_ascii_nocase(*names->postscript, family))) {
            return path;
        }
    }
    return std::nullopt;
}

std::optional<FontNames> font_names_read(Bytes file) {
    if (file.size() < 4) return std::nullopt;
    std::size_t directory = 0;
    if (std::memcmp(file.data(), "ttcf", 4) == 0) {
        if (file.size() < 16) return std::nullopt;
        // Offset 12 holds the first entry of the collection's offset list, hence the 16 bytes
        // required above.
        directory = be32(file, 12);  // the first font of the collection
    }
    if (!fits(file, directory, 12)) return std::nullopt;
    std::uint32_t version = be32(file, directory);
    if (version != 0x00010000 && std::memcmp(file.data() + directory, "OTTO", 4) != 0 &&
        std::memcmp(file.data() + directory, "true", 4) != 0) {
        return std::nullopt;
    }
    std::size_t table_count = be16(file, directory + 4);
    std::optional<Bytes> name_table;
    for (std::size_t i = 0; i < table_count; ++i) {
        // Table records start after the 12-byte header and take 16 bytes each: tag, checksum,
        // offset, length. The offset counts from the start of the file, in a collection too.
        std::size_t record = directory + 12 + i * 16;
        if (!fits(file, record, 16)) break;
        if (std::memcmp(file.data() + record, "name", 4) != 0) continue;
        std::size_t offset = be32(file, record + 8);
        std::size_t length = be32(file, record + 12);
        // The table header takes six bytes, so a shorter table is refused before its count and
        // storage offset are read.
        if (!fits(file, offset, length) || length <= 5) return std::nullopt;
        name_table = file.subspan(offset, length);
        break;
    }
    if (!name_table) return std::nullopt;
    Bytes table = *name_table;

    std::size_t count = be16(table, 2);
    std::size_t storage = be16(table, 4);
    // Checks all records at once, so the loop below reads them without further tests; only the
    // strings they point to are checked one by one.
    if (6 + count * 12 > table.size()) return std::nullopt;

    Candidate family, typographic, postscript;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t record = 6 + i * 12;
        std::uint32_t platform = be16(table, record);
        std::uint32_t encoding = be16(table, record + 2);
        std::uint32_t language = be16(table, record + 4);
        std::uint32_t name_id = be16(table, record + 6);
        std::size_t length = be16(table, record + 8);
        std::size_t offset = storage + be16(table, record + 10);
        // Name ID 1 is the family, 16 the typographic family and 6 the PostScript name; others are
        // skipped.
        Candidate* slot = name_id == 1 ? &family : name_id == 16 ? &typographic : name_id == 6 ? &postscript : nullptr;
        if (slot == nullptr || !fits(table, offset, length)) continue;
        Bytes string = table.subspan(offset, length);
        int rank;
        std::string text;
        if (platform == 3) {
            // Windows records rank highest, US English (0x0409) first, then Unicode platform
            // records, then Mac Roman.
            rank = language == 0x0409 ? 3 : 2;
            text = decode_utf16be(string);
        } else if (platform == 0) {
            rank = 1;
            text = decode_utf16be(string);
        } else if (platform == 1 && encoding == 0) {
            rank = 0;
            text = decode_mac_roman_as_latin1(string);
        } else {
            continue;
        }
        std::string_view trimmed = vyr::process::trim_white_space(text);
        // Blank names are dropped before ranking, so they cannot displace a usable name of lower
        // rank.
        if (trimmed.empty()) continue;
        // The strict comparison keeps the first of several records with equal rank.
        if (rank > slot->rank) *slot = Candidate{rank, std::string(trimmed)};
    }

    FontNames names;
    // The typographic family is preferred because ID 1 often includes the style, as in "Foo Light"
    // where ID 16 says "Foo".
    if (typographic.rank >= 0) {
        names.family = std::move(typographic.text);
    } else if (family.rank >= 0) {
        names.family = std::move(family.text);
    } else {
        return std::nullopt;
    }
    if (postscript.rank >= 0) names.postscript = std::move(postscript.text);
    return names;
}

std::uint16_t font_weight_value(std::uint8_t weight_index) noexcept {
    // Zero marks an index outside the table, as real weights start at 100.
    if (weight_index > 8) return 0;
    return static_cast<std::uint16_t>(weight_index * 100 + 100);
}

// Records are parted by 0x1e and fields by 0x1f: a family name, then triples of face name, weight
// and italic flag. A record without a family name is skipped, while a family without usable faces
// is kept.
std::vector<FontFamily> font_record_parse(std::string_view text) {
    std::vector<FontFamily> families;
    for (std::string_view record : split(text, "\x1e")) {
        std::vector<std::string_view> fields = split(record, "\x1f");
        std::string_view family_name = vyr::process::trim_white_space(fields[0]);
        if (family_name.empty()) continue;
        FontFamily family{std::string(family_name), {}};
        // An incomplete triple at the end is ignored.
        for (std::size_t i = 1; i + 3 <= fields.size(); i += 3) {
            auto weight = parse_weight(vyr::process::trim_white_space(fields[i + 1]));
            if (!weight) continue;
            int clamped = std::clamp(*weight, 100, 900);
            // Rounds to the nearest hundred, halves upwards: 649 gives 5 and 650 gives 6. The
            // clamp before it keeps the index within 0 to 8.
            auto index = static_cast<std::uint8_t>((clamped + 50) / 100 - 1);
            std::string_view italic_text = vyr::process::trim_white_space(fields[i + 2]);
            bool italic = italic_text == "true" || italic_text == "1";
            bool duplicate = std::any_of(family.faces.begin(), family.faces.end(), [&](const FontFace& face) {
                return face.weight == index && face.italic == italic;
            });
            // The first face with a given weight and slant wins, even if a later one has another
            // name.
            if (duplicate) continue;
            std::string name(vyr::process::trim_white_space(fields[i]));
            if (name.empty()) {
                name = kWeightNames[index];
                if (italic) name += " Italic";
            }
            family.faces.push_back(FontFace{std::move(name), italic, index});
        }
        families.push_back(std::move(family));
    }
    return families;
}

}  // namespace vyr::platform
