#pragma once
// Environment state of the UI thread: dark mode and the palette (reactive),
// layout direction and reduced motion (plain values), and the accent tint.

#include <optional>
#include <string_view>

#include "vyr/geometry/color.hpp"
#include "vyr/spec/theme.hpp"

namespace vyr::core {

// Tracked read: an effect that calls it runs again when the system theme changes.
bool system_dark_mode();
// Tracked read of the palette signal.
vyr::spec::ThemePalette theme_palette();
void theme_refresh();

bool language_is_rtl(std::string_view tag);
bool rtl_layout();
void rtl_flag_set(bool rtl);

bool reduce_motion();
void reduce_motion_refresh();

std::optional<vyr::geometry::LightDark> app_tint();

// For tests: forget this thread's theme state (not the process-wide test-motion flag).
void theme_reset_for_tests();

}  // namespace vyr::core
