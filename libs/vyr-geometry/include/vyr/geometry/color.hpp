#pragma once
// Colour arithmetic: sRGB transfer, OKLab and OKLCH with gamut mapping, WCAG
// contrast, a contrast-driven lightness search, OKLab interpolation and the
// colour text forms. Pure computation on values.

#include <optional>
#include <string>
#include <string_view>

namespace vyr::geometry {

// Gamma-encoded sRGB, each channel nominally 0..1.
struct Rgba {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Oklab {
    double l = 0.0;
    double a = 0.0;
    double b = 0.0;
    friend bool operator==(const Oklab&, const Oklab&) = default;
};

// Chroma c >= 0, hue h in degrees, 0 <= h < 360.
struct Oklch {
    double l = 0.0;
    double c = 0.0;
    double h = 0.0;
    friend bool operator==(const Oklch&, const Oklch&) = default;
};

struct LightDark {
    Rgba light;
    Rgba dark;
    friend bool operator==(const LightDark&, const LightDark&) = default;
};

// The WCAG target the lightness search aims for, and the dark surface a single
// brand colour's dark variant is checked against (#1c1c1e).
inline constexpr double kContrastTarget = 4.5;
inline constexpr Rgba kAssumedDarkSurface{28.0 / 255.0, 28.0 / 255.0, 30.0 / 255.0, 1.0};

// IEC 61966-2-1 transfer, one channel.
double srgb_to_linear(double c) noexcept;
double linear_to_srgb(double c) noexcept;

// WCAG 2 relative luminance of the decoded channels (alpha ignored).
double relative_luminance(const Rgba& c) noexcept;

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" (the "#" optional, either case), or
// three or four decimal numbers separated by white space (each clamped to 0..1).
std::optional<Rgba> color_parse(std::string_view text);

// "#light/#dark", or one "#colour" whose dark variant is derived with
// color_ensure_contrast against kAssumedDarkSurface; alpha is forced to 1.
std::optional<LightDark> color_parse_light_dark(std::string_view text);

Oklab color_to_oklab(const Rgba& c) noexcept;
Oklch color_to_oklch(const Rgba& c) noexcept;
Rgba oklab_to_srgb(const Oklab& lab, double alpha) noexcept;
// Alpha 1; out-of-gamut chroma is reduced by 24 bisection rounds at fixed L and h.
Rgba oklch_to_color(double l, double c, double h) noexcept;

// (lighter + 0.05) / (darker + 0.05), 1 to 21; alpha ignored.
double color_contrast_ratio(const Rgba& x, const Rgba& y) noexcept;
// Opaque black or white, whichever contrasts more with c (a tie gives black).
Rgba color_contrast_pick(const Rgba& c) noexcept;
// c itself when it reaches kContrastTarget against background, else c walked in
// OKLCH lightness steps of 0.01 (darker on a light background, lighter on a dark one).
Rgba color_ensure_contrast(const Rgba& c, const Rgba& background) noexcept;
// Interpolation in OKLab; t == 0 and t == 1 give the end colours unchanged.
Rgba color_lerp_oklab(const Rgba& from, const Rgba& to, double t) noexcept;

// "r g b a", each channel in float_text form; color_parse reads it back.
std::string color_to_text(const Rgba& c);

}  // namespace vyr::geometry
