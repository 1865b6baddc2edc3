// A window's chrome from the application's descriptor, the accent shades of a
// tint and sizes in whole pixels, as the native layer takes them.

#include <cmath>
#include <limits>

#include "vyr/winui/run.hpp"

namespace vyr::winui {

// Drops the fraction towards zero, so 10.9 gives 10 and -10.9 gives -10. NaN and out-of-range
// values are dealt with before the cast, because casting them to an integer is undefined
// behaviour.
std::int32_t pixels_from(double value) noexcept {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::trunc(value));
}

VyrXamlChrome chrome_from_descriptor(const vyr::core::AppDescriptor& d) {
    // Zeroed at the start, so x and y stay 0 unless the placement is explicit.
    VyrXamlChrome chrome{};
    chrome.title_bar_mode = d.title_bar_mode;
    // Descriptor values 3 and 4 become the modes 0 and 1 with kind 0. Others become mode 2 and
    // travel on as the kind: 1 gives mode 2, kind 1.
    if (d.backdrop == 3) {
        chrome.backdrop = 0;
        chrome.backdrop_kind = 0;
    } else if (d.backdrop == 4) {
        chrome.backdrop = 1;
        chrome.backdrop_kind = 0;
    } else {
        chrome.backdrop = 2;
        chrome.backdrop_kind = d.backdrop;
    }
    chrome.flag = d.chrome_flag;
    chrome.resizable = d.resizable;
    using Mode = vyr::core::WindowPlacement::Mode;
    switch (d.window_placement.mode) {
        case Mode::Default: chrome.placement = 0; break;
        case Mode::Centered: chrome.placement = 1; break;
        case Mode::Explicit:
            chrome.placement = 2;
            chrome.x = d.window_placement.x;
            chrome.y = d.window_placement.y;
            break;
    }
    return chrome;
}

namespace {

// Packs as 0xRRGGBB after clamping to 0..1, with NaN as 0. For example (1, 0.5, 0) gives 0xFF8000,
// since 127.5 rounds to 128.
std::uint32_t pack_rgb(const vyr::geometry::Rgba& c) {
    auto channel = [](double v) {
        double clamped = std::fmin(1.0, std::fmax(0.0, v));
        if (std::isnan(v)) clamped = 0.0;
        return static_cast<std::uint32_t>(std::round(clamped * 255.0));
    };
    return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

vyr::geometry::Rgba shift_lightness(const vyr::geometry::Rgba& c, double delta) {
    auto lch = vyr::geometry::color_to_oklch(c);
    return vyr::geometry::oklch_to_color(lch.l + delta, lch.c, lch.h);
}

}  // namespace

// The order is fixed: light, midpoint, dark, dark raised by 0.07, light again, then light lowered
// by 0.07 and 0.14.
std::array<std::uint32_t, 7> accent_shades(const vyr::geometry::LightDark& tint) {
    const auto& l = tint.light;
    const auto& d = tint.dark;
    auto m = vyr::geometry::color_lerp_oklab(l, d, 0.5);
    // clang-format off
    return {pack_rgb(l), pack_rgb(m), pack_rgb(d), pack_rgb(shift_lightness(d, 0.07)), pack_rgb(l),
            pack_rgb(shift_lightness(l, -0.07)), pack_rgb(shift_lightness(l, -0.14))};
    // clang-format on
}

}  // namespace vyr::winui
