/*
 * Parses colour text and converts colours between sRGB, OKLab and OKLCh, then builds contrast
 * checks, gamut mapping and blending on those conversions. Conversions pass through linear light:
 * channels are decoded with srgb_to_linear, combined by matrix, and clamped and encoded again in
 * oklab_to_srgb. The contrast search walks OKLCh lightness and relies on oklch_to_color to bring
 * its steps back into range. The functions share no state, so they can be called in any order.
 */
#include "vyr/geometry/color.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vyr/geometry/text.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::geometry {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Linear-light channels, not clamped: values outside 0..1 are how in_gamut recognises a colour
// sRGB cannot show.
struct Linear {
    double r, g, b;
};

// Undoes color_to_oklab up to linear light; the cubes reverse its cube roots. With a and b at 0,
// lightness 0.5 gives about 0.125 in the three channels.
Linear oklab_to_linear(double l, double a, double b) noexcept {
    const double l_ = l + 0.3963377774 * a + 0.2158037573 * b;
    const double m_ = l - 0.1055613458 * a - 0.0638541728 * b;
    const double s_ = l - 0.0894841775 * a - 1.2914855480 * b;
    const double lc = l_ * l_ * l_;
    const double mc = m_ * m_ * m_;
    const double sc = s_ * s_ * s_;
    return {
        +4.0767416621 * lc - 3.3077115913 * mc + 0.2309699292 * sc,
        -1.2684380046 * lc + 2.6097574011 * mc - 0.3413193965 * sc,
        -0.0041960863 * lc - 0.7034186147 * mc + 1.7076147010 * sc,
    };
}

// The small slack absorbs matrix rounding, so a colour on the edge, such as pure red converted
// there and back, is not sent through the chroma search.
bool in_gamut(const Linear& c) noexcept {
    constexpr double lo = -0.0001;
    constexpr double hi = 1.0001;
    return c.r >= lo && c.r <= hi && c.g >= lo && c.g <= hi && c.b >= lo && c.b <= hi;
}

double clamp01(double v) noexcept { return std::clamp(v, 0.0, 1.0); }

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes the digits without "#". They are checked before use, so the -1 of hex_value never reaches
// the channel arithmetic.
std::optional<Rgba> parse_hex(std::string_view digits) noexcept {
    if (digits.empty()) return std::nullopt;
    for (const char c : digits) {
        if (hex_value(c) < 0) return std::nullopt;
    }
    double channels[4] = {0.0, 0.0, 0.0, 1.0};
    switch (digits.size()) {
        case 3:
        case 4:
            // Dividing by 15 equals doubling the digit: "a" is 10/15, the same as 0xaa/255. With
            // three digits the alpha stays at 1.
            for (std::size_t i = 0; i < digits.size(); ++i) channels[i] = hex_value(digits[i]) / 15.0;
            break;
        case 6:
        case 8:
            for (std::size_t i = 0; i < digits.size() / 2; ++i) {
                channels[i] = (hex_value(digits[2 * i]) * 16 + hex_value(digits[2 * i + 1])) / 255.0;
            }
            break;
        default: return std::nullopt;
    }
    return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

// One side of a light/dark text: "#" and colour text, alpha forced to 1.
std::optional<Rgba> parse_hash_colour(std::string_view text) {
    const std::string_view trimmed = vyr::process::trim_white_space(text);
    if (trimmed.empty() || trimmed.front() != '#') return std::nullopt;
    // With a leading "#" just the hex form can succeed: in "#1 1 1" the first piece "#1" is not a
    // number.
    auto colour = color_parse(trimmed);
    if (!colour) return std::nullopt;
    colour->a = 1.0;
    return colour;
}

}  // namespace

// Below the threshold the curve is a straight line, so negative input stays clear of the power
// branch.
double srgb_to_linear(double c) noexcept { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double linear_to_srgb(double c) noexcept { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

// Alpha is ignored. The weights add up to 1, so white has luminance 1 and black 0.
double relative_luminance(const Rgba& c) noexcept {
    return 0.2126 * srgb_to_linear(c.r) + 0.7152 * srgb_to_linear(c.g) + 0.0722 * srgb_to_linear(c.b);
}

std::optional<Rgba> color_parse(std::string_view text) {
    const std::string_view trimmed = vyr::process::trim_white_space(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    // Hex goes first, so "100" is three hex digits. A list of numbers cannot be mistaken for hex,
    // because white space is not a hex digit.
    if (auto hex = parse_hex(digits)) return hex;

    const auto parts = split_white_space(trimmed);
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
    double channels[4] = {0.0, 0.0, 0.0, 1.0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto v = parse_float(parts[i]);
        // A NaN channel would poison every later computation: it is no colour.
        if (!v || std::isnan(*v)) return std::nullopt;
        // Out-of-range numbers are accepted and clamped: "2 -1 0.5" becomes 1, 0, 0.5, and "inf"
        // becomes 1.
        channels[i] = clamp01(*v);
    }
    return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

std::optional<LightDark> color_parse_light_dark(std::string_view text) {
    // Splits at the first slash; a second one stays in the dark half and makes its hex parse fail.
    const auto slash = text.find('/');
    if (slash != std::string_view::npos) {
        const auto light = parse_hash_colour(text.substr(0, slash));
        const auto dark = parse_hash_colour(text.substr(slash + 1));
        if (!light || !dark) return std::nullopt;
        return LightDark{*light, *dark};
    }
    const auto light = parse_hash_colour(text);
    if (!light) return std::nullopt;
    // A single colour serves as the light variant, and the dark one is derived from it by moving
    // its lightness until it reads on the assumed dark surface.
    return LightDark{*light, color_ensure_contrast(*light, kAssumedDarkSurface)};
}

Oklab color_to_oklab(const Rgba& c) noexcept {
    const double r = srgb_to_linear(c.r);
    const double g = srgb_to_linear(c.g);
    const double b = srgb_to_linear(c.b);
    // cbrt is defined for negative values, which out-of-range channels can produce; pow with a
    // fractional exponent would give NaN there.
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {
        0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
        1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
        0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s,
    };
}

Oklch color_to_oklch(const Rgba& c) noexcept {
    const Oklab lab = color_to_oklab(c);
    // atan2 yields -180..180 degrees, so pure blue at about -95.95 is shifted to 264.05.
    double h = std::fmod(std::atan2(lab.b, lab.a) * kDegreesPerRadian, 360.0);
    if (h < 0.0) h += 360.0;
    // A hue just below 0 rounds up to 360 when shifted; that is 0.
    if (h >= 360.0) h = 0.0;
    return {lab.l, std::hypot(lab.a, lab.b), h};
}

Rgba oklab_to_srgb(const Oklab& lab, double alpha) noexcept {
    const Linear lin = oklab_to_linear(lab.l, lab.a, lab.b);
    // Negative linear light is cut to 0 before encoding, and the outer clamp limits the bright
    // end.
    auto encode = [](double v) { return clamp01(linear_to_srgb(std::max(v, 0.0))); };
    return {encode(lin.r), encode(lin.g), encode(lin.b), clamp01(alpha)};
}

// Keeps lightness and hue and gives up chroma when the colour does not fit in sRGB. The hue is in
// degrees; the result is opaque.
Rgba oklch_to_color(double l, double c, double h) noexcept {
    l = clamp01(l);
    if (c < 0.0) c = 0.0;
    const double radians = h * std::numbers::pi / 180.0;
    const double cos_h = std::cos(radians);
    const double sin_h = std::sin(radians);
    if (in_gamut(oklab_to_linear(l, c * cos_h, c * sin_h))) {
        return oklab_to_srgb({l, c * cos_h, c * sin_h}, 1.0);
    }
    // Bisection: lo stays displayable and hi stays outside. Chroma 0 is a grey with lightness in
    // 0..1, so it is a valid start. After 24 halvings a range of 1 is about 6e-8 wide.
    double lo = 0.0;
    double hi = c;
    for (int round = 0; round < 24; ++round) {
        const double mid = (lo + hi) / 2.0;
        if (in_gamut(oklab_to_linear(l, mid * cos_h, mid * sin_h))) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // Uses lo, the side known to fit; hi would be clamped per channel, which can shift the hue.
    return oklab_to_srgb({l, lo * cos_h, lo * sin_h}, 1.0);
}

// The order of the arguments does not matter. Black on white gives 1.05 / 0.05 = 21, and the added
// 0.05 keeps the divisor above zero for black.
double color_contrast_ratio(const Rgba& x, const Rgba& y) noexcept {
    const double lx = relative_luminance(x);
    const double ly = relative_luminance(y);
    const double lighter = std::max(lx, ly);
    const double darker = std::min(lx, ly);
    return (lighter + 0.05) / (darker + 0.05);
}

Rgba color_contrast_pick(const Rgba& c) noexcept {
    constexpr Rgba black{0.0, 0.0, 0.0, 1.0};
    constexpr Rgba white{1.0, 1.0, 1.0, 1.0};
    return color_contrast_ratio(c, black) >= color_contrast_ratio(c, white) ? black : white;
}

Rgba color_ensure_contrast(const Rgba& c, const Rgba& background) noexcept {
    if (color_contrast_ratio(c, background) >= kContrastTarget) return c;
    const Oklch lch = color_to_oklch(c);
    // Moves away from the background: darker on a light one, lighter on a dark one. Near luminance
    // 0.18 black and white contrast about equally.
    const double step = relative_luminance(background) >= 0.18 ? -0.01 : 0.01;
    double l = lch.l;
    Rgba candidate = c;
    // The last step may leave 0..1, where oklch_to_color clamps it to black or white. That
    // candidate is returned if no step reached the target.
    while (l >= 0.0 && l <= 1.0) {
        l += step;
        candidate = oklch_to_color(l, lch.c, lch.h);
        // oklch_to_color returns alpha 1, so the colour's own alpha is put back.
        candidate.a = c.a;
        if (color_contrast_ratio(candidate, background) >= kContrastTarget) return candidate;
    }
    return candidate;
}

Rgba color_lerp_oklab(const Rgba& from, const Rgba& to, double t) noexcept {
    // The ends are returned untouched, even with channels outside 0..1, which the conversion below
    // would clamp. Other t outside 0..1 extrapolate.
    if (t == 0.0) return from;
    if (t == 1.0) return to;
    const Oklab a = color_to_oklab(from);
    const Oklab b = color_to_oklab(to);
    const Oklab mixed{a.l + (b.l - a.l) * t, a.a + (b.a - a.a) * t, a.b + (b.b - a.b) * t};
    return oklab_to_srgb(mixed, from.a + (to.a - from.a) * t);
}

// The output is the four-number form color_parse reads; channels within 0..1 come back as the same
// doubles.
std::string color_to_text(const Rgba& c) {
    std::string out;
    float_text_append(out, c.r);
    out.push_back(' ');
    float_text_append(out, c.g);
    out.push_back(' ');
    float_text_append(out, c.b);
    out.push_back(' ');
    float_text_append(out, c.a);
    return out;
}

}  // namespace vyr::geometry
