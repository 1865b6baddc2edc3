#pragma once
// Symbolic icons: the glyph table shared by menus, toolbars, notification-area
// icons and buttons.

#include <cstdint>
#include <string>

namespace vyr::winui {

// The symbol-font code point of a symbolic icon value as four upper-case hex
// digits; empty for a value without a glyph.
std::string icon_glyph(std::uint32_t value);

}  // namespace vyr::winui
