/*
 * Tests colour parsing, contrast, the OKLab and OKLCh conversions, blending and the sRGB curve.
 * Expected values come from tables, from hand-computable cases such as black on white, or from
 * properties the result must have, such as lying on the gamut's edge. Several tests use one
 * conversion to check another, so a fault in color_to_oklab can show up in the contrast and gamut
 * tests too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vyr/geometry/color.hpp"

namespace {

using namespace vyr::geometry;

constexpr Rgba kBlack{0, 0, 0, 1};
constexpr Rgba kWhite{1, 1, 1, 1};

// Compares the four channels separately, so a failure shows which one is off; what names the table
// row.
void expect_near(const Rgba& got, const Rgba& want, double eps, const char* what = "") {
    EXPECT_NEAR(got.r, want.r, eps) << what;
    EXPECT_NEAR(got.g, want.g, eps) << what;
    EXPECT_NEAR(got.b, want.b, eps) << what;
    EXPECT_NEAR(got.a, want.a, eps) << what;
}

TEST(ColorParse, TableOfTexts) {
    struct Case {
        const char* text;
        std::optional<Rgba> want;
    };
    const Case cases[] = {
        {"#fff", kWhite},
        {"fff", kWhite},
        {"  #FFFFFF \t", kWhite},
        {"#ffffffff", kWhite},
        {"1 1 1", kWhite},
        {"#ffff", kWhite},
        {"#0000", Rgba{0, 0, 0, 0}},
        {"#336699", Rgba{0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1}},
        {"#33669980", Rgba{0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0x80 / 255.0}},
        {"#a1b", Rgba{10 / 15.0, 1 / 15.0, 11 / 15.0, 1}},
        {"2 -1 0.5", Rgba{1, 0, 0.5, 1}},
        {"0.25 0.5 0.75 0.5", Rgba{0.25, 0.5, 0.75, 0.5}},
        {"0.1\u00a00.2  0.3", Rgba{0.1, 0.2, 0.3, 1}},
        {"#12345", std::nullopt},
        {"1 1", std::nullopt},
        {"1 1 1 1 1", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"##fff", std::nullopt},
        {"#ggg", std::nullopt},
        {"#1 1 1", std::nullopt},
        {"red", std::nullopt},
        {"nan 0 0", std::nullopt},
        {"1, 1, 1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = color_parse(c.text);
        // Stops the test on a mismatch, so the line below never dereferences an empty expected
        // value.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) expect_near(*got, *c.want, 1e-12, c.text);
    }
}

TEST(ColorParse, TextFormRoundTrips) {
    const Rgba c{1, 0, 0.5, 1};
    EXPECT_EQ(color_to_text(c), "1 0 0.5 1");
    // These doubles need up to 17 digits, so a writer with fewer would fail the exact comparison
    // below. They lie within 0..1, where parsing does not clamp.
    const Rgba odd{0.1, 0.30000000000000004, 1.0 / 3.0, 0.0};
    EXPECT_EQ(color_to_text(odd), "0.1 0.30000000000000004 0.3333333333333333 0");
    EXPECT_EQ(color_parse(color_to_text(odd)), odd);
}

TEST(ColorParseLightDark, PairsAndDerivedDarkVariant) {
    const auto pair = color_parse_light_dark("#336699/#99ccff");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->light, *color_parse("#336699"));
    EXPECT_EQ(pair->dark, *color_parse("#99ccff"));

    // White space is trimmed around both halves, not just at the ends of the text.
    const auto spaced = color_parse_light_dark("  #336699 / #99ccff ");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(*spaced, *pair);

    // The alpha digits are parsed and then overridden, so both sides come out opaque.
    const auto with_alpha = color_parse_light_dark("#33669980/#99ccff40");
    ASSERT_TRUE(with_alpha);
    EXPECT_EQ(with_alpha->light.a, 1.0);
    EXPECT_EQ(with_alpha->dark.a, 1.0);

    // Rejected are a side without "#", an empty side, a second slash, and a number list, which
    // color_parse alone would accept.
    for (const char* bad : {"#336699 / 99ccff", "336699/#99ccff", "#336699/", "/#336699", "336699", "",
                            "#336699/#99ccff/#000000", "0 0 0"}) {
        EXPECT_FALSE(color_parse_light_dark(bad)) << bad;
    }
}

TEST(ColorParseLightDark, SingleBlackGetsTheFirstGreyThatReadsOnTheDarkSurface) {
    const auto pair = color_parse_light_dark("#000000");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->light, kBlack);
    const Rgba dark = pair->dark;
    // Black has no chroma, so lightening it must give a grey, equal in the three channels up to
    // rounding.
    EXPECT_NEAR(dark.r, dark.g, 1e-6);
    EXPECT_NEAR(dark.g, dark.b, 1e-6);
    EXPECT_EQ(dark.a, 1.0);
    EXPECT_GE(color_contrast_ratio(dark, kAssumedDarkSurface), kContrastTarget);
    // One lightness step less would not be enough: the search stops at the first.
    const double l = color_to_oklab(dark).l;
    // The search starts at lightness 0 and adds 0.01 per step, so the lightness found times 100 is
    // a whole number up to rounding.
    EXPECT_NEAR(std::round(l * 100), l * 100, 1e-6);
    const Rgba darker = oklch_to_color(l - 0.01, 0, 0);
    EXPECT_LT(color_contrast_ratio(darker, kAssumedDarkSurface), kContrastTarget);
    // Pins the surface constant, since the derived dark variant depends on it.
    EXPECT_EQ(kAssumedDarkSurface, *color_parse("#1c1c1e"));
}

TEST(ColorContrast, RatiosAndPicks) {
    // (1 + 0.05) / (0 + 0.05) = 21, whichever colour comes first.
    EXPECT_DOUBLE_EQ(color_contrast_ratio(kBlack, kWhite), 21.0);
    EXPECT_DOUBLE_EQ(color_contrast_ratio(kWhite, kBlack), 21.0);
    const Rgba grey = *color_parse("#777777");
    EXPECT_DOUBLE_EQ(color_contrast_ratio(grey, grey), 1.0);
    EXPECT_NEAR(color_contrast_ratio(grey, kBlack), 4.69, 0.01);
    EXPECT_NEAR(color_contrast_ratio(grey, kWhite), 4.48, 0.01);
    // Black wins with about 4.69 against 4.48 for white, as checked just above.
    EXPECT_EQ(color_contrast_pick(grey), kBlack);
    EXPECT_EQ(color_contrast_pick(*color_parse("#0a66ff")), kWhite);
    // Yellow has luminance 0.2126 + 0.7152 = 0.9278, so black gives about 19.6 and white about
    // 1.07.
    EXPECT_EQ(color_contrast_pick(Rgba{1, 1, 0, 0.2}), kBlack);  // alpha does not matter, result opaque
    // Luminance of mid-grey where both contrasts meet: sqrt(0.05 * 1.05) - 0.05; a tie gives black.
    EXPECT_NEAR(relative_luminance(grey), 0.1845, 0.0005);
}

TEST(ColorContrast, EnsureContrastWalksLightness) {
    const Rgba dark_blue = *color_parse("#003366");
    // A colour that meets the target is returned as it is, so exact equality holds without a trip
    // through OKLCh.
    EXPECT_EQ(color_ensure_contrast(dark_blue, kWhite), dark_blue);  // already readable

    // On a light background the colour is darkened.
    const Rgba yellow{1, 0.9, 0.2, 0.5};
    const Rgba on_white = color_ensure_contrast(yellow, kWhite);
    EXPECT_GE(color_contrast_ratio(on_white, kWhite), kContrastTarget);
    // Checks the direction too: a lighter result could not gain contrast against white.
    EXPECT_LT(color_to_oklab(on_white).l, color_to_oklab(yellow).l);
    EXPECT_EQ(on_white.a, 0.5);  // the colour's own alpha is kept

    // On a dark background it is lightened, keeping its hue.
    const Rgba navy = *color_parse("#1a237e");
    const Rgba on_dark = color_ensure_contrast(navy, kAssumedDarkSurface);
    EXPECT_GE(color_contrast_ratio(on_dark, kAssumedDarkSurface), kContrastTarget);
    EXPECT_GT(color_to_oklab(on_dark).l, color_to_oklab(navy).l);
    // The hue is compared with a tolerance of two degrees, because the result has been encoded to
    // sRGB and converted back.
    EXPECT_NEAR(color_to_oklch(on_dark).h, color_to_oklch(navy).h, 2.0);

    // A grey background close to the middle: the search runs almost to black.
    const Rgba mid{0.5, 0.5, 0.5, 1};
    const Rgba deep = color_ensure_contrast(*color_parse("#808080"), mid);
    EXPECT_GE(color_contrast_ratio(deep, mid), kContrastTarget);
    EXPECT_LT(deep.r, 0.1);
}

TEST(Oklab, PublishedReferenceValues) {
    struct Case {
        Rgba c;
        Oklab lab;
    };
    const Case cases[] = {
        {kWhite, {1.0, 0.0, 0.0}},
        {kBlack, {0.0, 0.0, 0.0}},
        {{1, 0, 0, 1}, {0.627955, 0.224863, 0.125846}},
        {{0, 1, 0, 1}, {0.866440, -0.233888, 0.179498}},
        {{0, 0, 1, 1}, {0.452014, -0.032457, -0.311528}},
    };
    for (const auto& c : cases) {
        const Oklab got = color_to_oklab(c.c);
        EXPECT_NEAR(got.l, c.lab.l, 1e-4);
        EXPECT_NEAR(got.a, c.lab.a, 1e-4);
        EXPECT_NEAR(got.b, c.lab.b, 1e-4);
        // Converts the computed OKLab value back, so the two matrix pairs are also checked as
        // inverses of each other.
        expect_near(oklab_to_srgb(got, c.c.a), c.c, 1e-6);
    }
    const Oklch blue = color_to_oklch({0, 0, 1, 1});
    // Chroma is the length of (a, b): the blue row above, -0.032457 and -0.311528, gives 0.313214.
    EXPECT_NEAR(blue.c, 0.313214, 1e-4);
    EXPECT_NEAR(blue.h, 264.052, 0.01);  // a negative angle comes out in 0..360
    const Oklch red = color_to_oklch({1, 0, 0, 1});
    EXPECT_NEAR(red.h, 29.234, 0.01);
}

TEST(Oklab, ConversionBackClampsChannels) {
    // Lightness 1.5 is linear 3.375, far above 1. The tolerance of 0 demands exact ends after
    // clamping, and alpha 2 is clamped as well.
    expect_near(oklab_to_srgb({1.5, 0, 0}, 2.0), kWhite, 0);
    // Negative lightness gives negative linear light, which must end as exactly 0.
    expect_near(oklab_to_srgb({-0.5, 0, 0}, -1.0), Rgba{0, 0, 0, 0}, 0);
    const Rgba sat = oklab_to_srgb({0.6, 0.4, 0.0}, 1.0);  // outside the gamut: clamped, not wrapped
    for (double ch : {sat.r, sat.g, sat.b}) {
        EXPECT_GE(ch, 0.0);
        EXPECT_LE(ch, 1.0);
    }
}

TEST(Oklch, GamutMappingKeepsLightnessAndHue) {
    // In gamut: converted as is.
    const Oklch red = color_to_oklch({1, 0, 0, 1});
    expect_near(oklch_to_color(red.l, red.c, red.h), Rgba{1, 0, 0, 1}, 1e-6);

    // Chroma 1.0 at this hue is far outside sRGB, so this goes through the bisection instead of
    // the direct path.
    const Rgba mapped = oklch_to_color(0.7, 1.0, 150.0);
    const Oklch back = color_to_oklch(mapped);
    EXPECT_NEAR(back.l, 0.7, 1e-3);
    EXPECT_NEAR(back.h, 150.0, 0.5);
    EXPECT_LT(back.c, 1.0);
    // The most saturated colour found lies on the gamut's edge: a channel at 0 or 1.
    const double lo = std::min({mapped.r, mapped.g, mapped.b});
    const double hi = std::max({mapped.r, mapped.g, mapped.b});
    EXPECT_TRUE(lo < 1e-3 || hi > 1 - 1e-3) << color_to_text(mapped);
    // A little more chroma would leave the gamut: mapping it returns the same colour.
    expect_near(oklch_to_color(0.7, back.c + 0.01, 150.0), mapped, 1e-4);

    expect_near(oklch_to_color(1.7, 0.0, 0.0), kWhite, 1e-9);                       // L clamped
    expect_near(oklch_to_color(0.5, -1.0, 0.0), oklch_to_color(0.5, 0.0, 0.0), 0);  // negative chroma is 0
    EXPECT_EQ(oklch_to_color(0.5, 0.0, 0.0).a, 1.0);
}

TEST(Lerp, EndsAreExactAndTheMiddleIsOklab) {
    // The channels lie outside 0..1 on purpose: a conversion at the ends would clamp them and be
    // noticed.
    const Rgba wild{1.5, -0.25, 2.0, 3.0};
    const Rgba got0 = color_lerp_oklab(wild, kWhite, 0.0);
    // Comparing bytes is stricter than ==, which treats 0.0 and -0.0 as equal.
    EXPECT_EQ(std::memcmp(&got0, &wild, sizeof wild), 0);
    EXPECT_EQ(color_lerp_oklab(kWhite, wild, 1.0), wild);

    // Colour and alpha are blended independently, so the transparent black still darkens the
    // result as much as an opaque one would.
    const Rgba mid = color_lerp_oklab(Rgba{0, 0, 0, 0}, kWhite, 0.5);
    const double grey = linear_to_srgb(0.125);  // OKLab lightness 0.5 is linear 0.5^3
    expect_near(mid, Rgba{grey, grey, grey, 0.5}, 1e-6);

    // At t = 2 the lightness is 2, or linear 8, and clamping brings it back to white.
    expect_near(color_lerp_oklab(kBlack, kWhite, 2.0), kWhite, 1e-9);  // extrapolated, clamped
}

TEST(SrgbTransfer, CurveBothWays) {
    // The thresholds themselves belong to the straight part of each curve, so both checks expect
    // the plain factor 12.92.
    EXPECT_DOUBLE_EQ(srgb_to_linear(0.04045), 0.04045 / 12.92);
    EXPECT_DOUBLE_EQ(srgb_to_linear(1.0), 1.0);
    EXPECT_DOUBLE_EQ(linear_to_srgb(0.0031308), 12.92 * 0.0031308);
    // 0.01 runs through the straight part and 0.2 and above through the power part, so both
    // branches must be inverses.
    for (double x : {0.0, 0.01, 0.2, 0.5, 0.9, 1.0}) EXPECT_NEAR(linear_to_srgb(srgb_to_linear(x)), x, 1e-12);
}

}  // namespace
