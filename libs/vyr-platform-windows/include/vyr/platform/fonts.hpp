#pragma once
// Font files in a fonts folder beside the executable, their OpenType names, and
// the two helpers the backend uses for installed fonts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::platform {

// VYR_FONT_ROOT when it names an existing directory, else the first existing of
// exe/../Resources/fonts, exe/Resources/fonts, exe/fonts.
std::optional<std::filesystem::path> font_root();

// Files directly in the font root ending in .ttf, .otf or .ttc (any ASCII case), sorted by path.
std::vector<std::filesystem::path> fonts_list_local();

// The first local font whose primary family, or else PostScript name, equals
// the family (ASCII case ignored).
std::optional<std::filesystem::path> fonts_find_local(std::string_view family);

struct FontNames {
    std::string family;                     // typographic family (name id 16), else family (id 1)
    std::optional<std::string> postscript;  // name id 6
    friend bool operator==(const FontNames&, const FontNames&) = default;
};

// The names of a TrueType/OpenType file (the first font of a collection).
std::optional<FontNames> font_names_read(std::span<const std::uint8_t> file);

// Weight index 0..8: "Ultra Light" 100, "Thin" 200, "Light" 300, "Regular" 400,
// "Medium" 500, "Semibold" 600, "Bold" 700, "Heavy" 800, "Black" 900.
inline constexpr std::uint8_t kNoFontWeight = 255;

// index * 100 + 100; kNoFontWeight (or any index above 8) gives 0.
std::uint16_t font_weight_value(std::uint8_t weight_index) noexcept;

struct FontFace {
    std::string name;
    bool italic = false;
    std::uint8_t weight = 3;  // weight index
    friend bool operator==(const FontFace&, const FontFace&) = default;
};

struct FontFamily {
    std::string name;
    std::vector<FontFace> faces;
    friend bool operator==(const FontFamily&, const FontFamily&) = default;
};

// Parses the installed-font text of the native layer: records separated by
// U+001E, fields by U+001F: family, then (face name, weight, italic) triples.
std::vector<FontFamily> font_record_parse(std::string_view text);

}  // namespace vyr::platform
