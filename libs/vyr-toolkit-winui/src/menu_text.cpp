// The menu record text the native layer reads, symbolic icons written with their glyphs.

#include "vyr/winui/icons.hpp"
#include "vyr/winui/menus.hpp"

namespace vyr::winui {

namespace {

std::optional<std::string> glyph_for(std::uint32_t symbol) {
    std::string glyph = icon_glyph(symbol);
    if (glyph.empty()) return std::nullopt;
    return glyph;
}

}  // namespace

std::string menu_record_text(const std::vector<MenuItem>& items) {
    std::string text;
    vyr::core::serialize_menu(items, text, &glyph_for);
    return text;
}

}  // namespace vyr::winui
