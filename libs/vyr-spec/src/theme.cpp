/*
 * Resolves theme colours to concrete RGBA values and packs them into 32-bit ARGB numbers or
 * gradient text. A palette installed on a thread is seen by that thread alone; without one, a
 * built-in palette is chosen from the environment. Resolution itself takes the palette as an
 * argument, so a caller can fetch it once and use it for many colours.
 */
#include "vyr/spec/theme.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vyr/geometry/text.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/process/panic.hpp"

namespace vyr::spec {

namespace {

// Splits 0xRRGGBB into channels from 0 to 1: 0x0a66ff gives 10/255, 102/255 and 1. Alpha is passed
// separately and is not part of the number.
constexpr Rgba hex(std::uint32_t rgb, double alpha = 1.0) {
    return Rgba{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// The light and dark variant of one slot. The table of these is matched to slots by position
// alone, so a row must move together with its slot; a row left out at the end would silently
// become transparent black.
struct SlotColours {
    Rgba light;
    Rgba dark;
};

// In slot order.
constexpr SlotColours kBuiltin[kPaletteSlots] = {
    {hex(0x0a66ff), hex(0x3f83ff)},              // accent
    {hex(0x1d1d1f), hex(0xf5f5f7)},              // text_primary
    {hex(0x6e6e73), hex(0x98989d)},              // text_secondary
    {hex(0xffffff), hex(0x1e1e20)},              // background
    {hex(0xf3f2f7), hex(0x2c2c2e)},              // card_background
    {hex(0x3c3c43, 0.3), hex(0xebebf5, 0.3)},    // text_tertiary
    {hex(0x3c3c43, 0.3), hex(0xebebf5, 0.3)},    // placeholder
    {hex(0x0066cc), hex(0x4da3ff)},              // link
    {hex(0x3c3c43, 0.29), hex(0x545458, 0.6)},   // divider
    {hex(0x787880, 0.2), hex(0x787880, 0.36)},   // control_fill
    {hex(0xf2f2f7), hex(0x161618)},              // grouped_background
    {hex(0xffffff), hex(0x3a3a3c)},              // tertiary_background
    {hex(0x0a66ff, 0.25), hex(0x3f83ff, 0.35)},  // selection
    {hex(0xff3b30), hex(0xff453a)},              // critical
    {hex(0x34c759), hex(0x30d158)},              // success
    {hex(0xff9500), hex(0xff9f0a)},              // caution
};

// Trivially destructible, so it can still be read while the thread's other
// storage is being torn down.
thread_local bool t_palette_gone = false;

struct PaletteSlotCell {
    vyr::process::BorrowCell<std::optional<ThemePalette>> cell{"the theme palette"};
    // Records the teardown in the plain flag, which palette_cell() can still read once this object
    // is gone.
    ~PaletteSlotCell() { t_palette_gone = true; }
};

thread_local PaletteSlotCell t_palette;

vyr::process::BorrowCell<std::optional<ThemePalette>>& palette_cell() {
    // Tested before t_palette is touched, because using a thread-local object after its
    // destruction is undefined.
    if (t_palette_gone) vyr::panic("the theme palette was used after its thread's storage was destroyed");
    return t_palette.cell;
}

std::uint32_t channel_byte(double c) noexcept {
    // Written as a negated comparison because NaN fails every ordering test; c < 0.0 would let it
    // through to the cast.
    if (!(c >= 0.0)) return 0;  // negative and NaN
    if (c > 1.0) return 255;
    // Truncates and does not round: 0.5 gives 127.5 and so 127.
    return static_cast<std::uint32_t>(c * 255.0);
}

}  // namespace

const Rgba& ThemePalette::operator[](PaletteSlot slot) const {
    const auto index = static_cast<std::size_t>(slot);
    if (index >= kPaletteSlots) vyr::panic("theme palette slot " + std::to_string(index) + " does not exist");
    return colors[index];
}

ThemePalette theme_builtin_palette(std::uint8_t dark) {
    ThemePalette palette;
    for (std::size_t i = 0; i < kPaletteSlots; ++i) palette.colors[i] = dark ? kBuiltin[i].dark : kBuiltin[i].light;
    palette.dark = dark ? 1 : 0;
    return palette;
}

// An installed palette wins; otherwise VYR_THEME is read again on each call. Only the exact value
// "dark" selects the dark palette, and an unset variable or any other text gives the light one.
ThemePalette theme_current() {
    auto installed = palette_cell().with([](const std::optional<ThemePalette>& p) { return p; });
    if (installed) return *installed;
    const char* value = std::getenv("VYR_THEME");
    const bool dark = value != nullptr && std::strcmp(value, "dark") == 0;
    return theme_builtin_palette(dark ? 1 : 0);
}

void theme_install(const ThemePalette& palette) {
    palette_cell().with([&](std::optional<ThemePalette>& p) { p = palette; });
}

// A literal ignores the palette, a light/dark pair follows its dark flag, and a slot is looked up
// in it.
Rgba theme_resolve_color(const ThemeColor& color, const ThemePalette& palette) {
    if (const auto* literal = std::get_if<ThemeColor::Literal>(&color.value)) return literal->color;
    if (const auto* pair = std::get_if<ThemeColor::LightDark>(&color.value)) {
        return palette.dark ? pair->dark : pair->light;
    }
    const auto& slot = std::get<ThemeColor::Slot>(color.value);
    Rgba c = palette[slot.slot];
    // Replaces the slot's alpha and does not multiply it: a slot at 0.3 with an override of 0.5
    // ends at 0.5.
    if (slot.alpha) c.a = *slot.alpha;
    return c;
}

Rgba theme_resolve_color_current(const ThemeColor& color) { return theme_resolve_color(color, theme_current()); }

// Each channel is at most 255, so the shifted bytes cannot overlap. Opaque red becomes 0xFFFF0000.
std::uint32_t color_pack_argb(const Rgba& c) noexcept {
    return channel_byte(c.a) << 24 | channel_byte(c.r) << 16 | channel_byte(c.g) << 8 | channel_byte(c.b);
}

std::string gradient_stop_text(const GradientStop& stop, const ThemePalette& palette) {
    std::string out;
    vyr::geometry::float_text_append(out, stop.offset);
    out.push_back(',');
    static constexpr char digits[] = "0123456789abcdef";
    const std::uint32_t packed = color_pack_argb(theme_resolve_color(stop.color, palette));
    // Goes from the top four bits down and keeps leading zeros, so the colour is eight digits long
    // for any value.
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(digits[(packed >> shift) & 0xF]);
    return out;
}

std::string gradient_stops_text(std::span<const GradientStop> stops, const ThemePalette& palette) {
    std::string out;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (i) out.push_back(' ');
        out += gradient_stop_text(stops[i], palette);
    }
    return out;
}

}  // namespace vyr::spec
