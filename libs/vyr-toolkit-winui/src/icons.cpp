/*
 * Turns a menu icon into three text fields: a glyph code, an image file name and an outline. A
 * numeric icon fills the first one from a fixed table; a named icon fills the other two from
 * packaged assets. A glyph, file or outline that cannot be found or read comes out as an empty
 * string, so callers have no error to handle.
 */
#include "vyr/winui/icons.hpp"

#include <array>
#include <filesystem>

#include <fmt/format.h>

#include "view_kinds.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::winui {

namespace {

// Indexed by the symbolic icon value; 0 marks a value without a glyph.
constexpr std::array<std::uint16_t, 59> kGlyphs = {
    0xE710, 0xE738, 0xE74D, 0xE70F, 0xE7C3, 0xE8E5, 0xE74E, 0xE749, 0xE72C, 0xE721,  // 0-9
    0xE72D, 0xE713, 0xE946, 0xE734, 0xE8A4, 0xE72B, 0xE72A, 0xE70E, 0xE70D, 0xE80F,  // 10-19
    0xE700, 0xE71C, 0xE8CB, 0xE712, 0xE768, 0xE769, 0xE71A, 0xE722, 0xE943, 0xE706,  // 20-29
    0xE708, 0xE793, 0xE8A3, 0xE71F, 0,      0xE7A7, 0xE7A6, 0xE8C8, 0xE8C6, 0xE77F,  // 30-39
    0xE715, 0xE8B7, 0xE8A5, 0xE73E, 0xE711, 0xE7BA, 0xE739, 0xE91F, 0,      0,       // 40-49
    0xE93B, 0xE8FD, 0,      0,      0xE81D, 0xE7C4, 0xE8F1, 0xE81C, 0xE8A7,          // 50-58
};

}  // namespace

namespace kinds {

namespace {

// An icon's outline: a few paths of text, read on the UI thread as the icon is built.
constexpr std::uint64_t kIconGeometryLimit = 1u << 20;

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    auto read = vyr::process::read_regular_file(path, {.limit = kIconGeometryLimit});
    if (!read) return std::nullopt;
    return std::move(read->bytes);
}

}  // namespace

std::optional<std::string> icon_geometry_text(const std::string& name) {
    auto path = vyr::platform::xaml_geometry_asset_path(name);
    if (!path) return std::nullopt;
    std::optional<std::string> text = read_text_file(*path);
    // Text that is not valid UTF-8 counts as missing, the same as a file that could not be read.
    if (!text || !vyr::process::utf8_valid(*text)) return std::nullopt;
    return text;
}

}  // namespace kinds

std::string icon_glyph(std::uint32_t value) {
    // Value 2 gives "E74D". Value 34, whose entry is 0, and value 59, just past the end, both give
    // an empty string.
    if (value >= kGlyphs.size() || kGlyphs[value] == 0) return {};
    return fmt::format("{:04X}", kGlyphs[value]);
}

std::string icon_image_file_name(const std::string& name) {
    auto path = vyr::platform::image_asset_path(name);
    return path ? path->filename().string() : std::string();
}

std::string icon_geometry_field(const std::string& name) {
    std::string field;
    // Line breaks become 1F and tabs become 1E, so the field holds neither and can stand in text
    // that uses them as separators.
    for (char c : kinds::icon_geometry_text(name).value_or("")) {
        if (c == '\n') field += "\x1F";
        else if (c == '\t') field += "\x1E";
        else field.push_back(c);
    }
    return field;
}

IconFields icon_fields(const std::optional<vyr::core::MenuIcon>& icon) {
    if (!icon) return {};
    if (const auto* symbol = std::get_if<std::uint32_t>(&icon->value)) return {icon_glyph(*symbol), {}, {}};
    const std::string& name = std::get<std::string>(icon->value);
    return {{}, icon_image_file_name(name), icon_geometry_field(name)};
}

}  // namespace vyr::winui
