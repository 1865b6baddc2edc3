#pragma once
// Theme palette and colour references. Views name a ThemeColor; it is resolved
// against the UI thread's palette when a native view is styled or a canvas painted.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "vyr/geometry/color.hpp"

namespace vyr::spec {

using vyr::geometry::Rgba;

enum class PaletteSlot : std::uint8_t {
    accent = 0,
    text_primary = 1,
    text_secondary = 2,
    background = 3,
    card_background = 4,
    text_tertiary = 5,
    placeholder = 6,
    link = 7,
    divider = 8,
    control_fill = 9,
    grouped_background = 10,
    tertiary_background = 11,
    selection = 12,
    critical = 13,
    success = 14,
    caution = 15,
};

inline constexpr std::size_t kPaletteSlots = 16;

struct ThemePalette {
    std::array<Rgba, kPaletteSlots> colors{};
    std::uint8_t dark = 0;  // 1 for the dark palette

    const Rgba& operator[](PaletteSlot slot) const;
    friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

// A concrete colour, a light/dark pair, or a palette slot with an optional alpha
// override (the override replaces the slot's alpha).
struct ThemeColor {
    struct Literal {
        Rgba color;
        friend bool operator==(const Literal&, const Literal&) = default;
    };
    struct LightDark {
        Rgba light;
        Rgba dark;
        friend bool operator==(const LightDark&, const LightDark&) = default;
    };
    struct Slot {
        PaletteSlot slot = PaletteSlot::accent;
        std::optional<double> alpha;
        friend bool operator==(const Slot&, const Slot&) = default;
    };

    std::variant<Literal, LightDark, Slot> value;

    static ThemeColor literal(const Rgba& c) { return ThemeColor{Literal{c}}; }
    static ThemeColor pair(const Rgba& light, const Rgba& dark) { return ThemeColor{LightDark{light, dark}}; }
    static ThemeColor slot(PaletteSlot s, std::optional<double> alpha = std::nullopt) {
        return ThemeColor{Slot{s, alpha}};
    }

    // The tag of the wire form: 0 literal, 1 light/dark pair, 2 palette slot.
    std::uint8_t tag() const noexcept { return static_cast<std::uint8_t>(value.index()); }
    // True for a pair or a slot: the colour changes with the theme.
    bool uses_theme() const noexcept { return value.index() != 0; }

    friend bool operator==(const ThemeColor&, const ThemeColor&) = default;
};

struct GradientStop {
    double offset = 0.0;
    ThemeColor color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// The built-in palettes (dark = 0 light, 1 dark).
ThemePalette theme_builtin_palette(std::uint8_t dark);

// The installed palette of this thread; before any install, built from VYR_THEME
// on every call ("dark" exactly gives the dark palette, anything else the light one).
ThemePalette theme_current();
void theme_install(const ThemePalette& palette);

Rgba theme_resolve_color(const ThemeColor& color, const ThemePalette& palette);
Rgba theme_resolve_color_current(const ThemeColor& color);

// 0xAARRGGBB: each channel clamped to 0..1, times 255, truncated (NaN gives 0).
std::uint32_t color_pack_argb(const Rgba& c) noexcept;

// "offset,aarrggbb" for one stop, resolved against the palette.
std::string gradient_stop_text(const GradientStop& stop, const ThemePalette& palette);
// The stops' texts joined by single spaces.
std::string gradient_stops_text(std::span<const GradientStop> stops, const ThemePalette& palette);

}  // namespace vyr::spec
