#pragma once
// Symbolic icons: the glyph table shared by menus, toolbars, notification-area
// icons and buttons; and the fields in which named icons cross to the native
// layer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vyr/core/runtime/menu.hpp"

namespace vyr::winui {

// The symbol-font code point of a symbolic icon value as four upper-case hex
// digits; empty for a value without a glyph.
std::string icon_glyph(std::uint32_t value);

// The file name (no folder) of the image the image lookup finds for a named
// icon; empty when there is none.
std::string icon_image_file_name(const std::string& name);

// The vector geometry of a named icon (its ".xamlgeom" file) as one record
// field: line feeds written as U+001F, then tabs as U+001E. Empty when there
// is no such file or it is not UTF-8.
std::string icon_geometry_field(const std::string& name);

// The three icon fields of a record: glyph, image file name and geometry. A
// symbolic icon fills the glyph only, a named icon the other two.
struct IconFields {
    std::string glyph;
    std::string image;
    std::string geometry;
};
IconFields icon_fields(const std::optional<vyr::core::MenuIcon>& icon);

}  // namespace vyr::winui
