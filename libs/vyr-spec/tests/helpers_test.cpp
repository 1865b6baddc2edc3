/*
 * Checks the small value helpers against worked results: animation sampling and curves, dialog
 * texts, ellipsis cutting, accessibility merging, theme use of brushes, and a handful of size,
 * colour and URL functions. Most tests are tables of inputs and expected values that print the
 * failing row. Expected curve values come from closed formulas computed in the test, not from
 * stored output. Apart from the two clock readings, the results depend on the arguments alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vyr/spec/helpers.hpp"

namespace {

using namespace vyr::spec;
using vyr::geometry::Rgba;

// Takes the duration before response and damping, so that easings can leave those two out; the
// struct itself stores the duration last.
AnimationCurve curve(CurveKind kind, double duration_ms, double response = 0.0, double damping = 1.0) {
    return AnimationCurve{static_cast<std::uint8_t>(kind), response, damping, duration_ms};
}

TEST(AnimationSamples, OnePerSixtiethOfASecond) {
    // No duration: one step; an easing is already at its end, a spring at rest.
    EXPECT_EQ(animation_frame_samples(curve(CurveKind::Linear, 0)), (std::vector<AnimationSample>{{0, 1}, {1, 1}}));
    EXPECT_EQ(animation_frame_samples(curve(CurveKind::Spring, 0, 0.3, 0.8)),
              (std::vector<AnimationSample>{{0, 0}, {1, 1}}));

    // 250 ms at 60 steps a second is 15 steps. Both ends are sampled, which makes 16 entries.
    const auto ease_in = animation_frame_samples(curve(CurveKind::EaseIn, 250));
    ASSERT_EQ(ease_in.size(), 16u);  // n = 15
    for (std::size_t i = 0; i < ease_in.size(); ++i) {
        const double p = static_cast<double>(i) / 15.0;
        EXPECT_DOUBLE_EQ(ease_in[i].progress, p);
        EXPECT_NEAR(ease_in[i].value, i == 15 ? 1.0 : p * p, 1e-12) << i;
    }
    EXPECT_EQ(ease_in.back(), (AnimationSample{1, 1}));

    // Negative and NaN durations give one step; an endless one stops at the cap.
    EXPECT_EQ(animation_frame_samples(curve(CurveKind::Linear, -50)).size(), 2u);
    EXPECT_EQ(animation_frame_samples(curve(CurveKind::Linear, std::nan(""))).size(), 2u);
    const auto endless = animation_frame_samples(curve(CurveKind::Linear, std::numeric_limits<double>::infinity()));
    // The cap counts steps, so the list is one longer, and the last sample must still land exactly
    // on the end.
    EXPECT_EQ(endless.size(), std::size_t{kMaxAnimationSteps} + 1);
    EXPECT_EQ(endless.back(), (AnimationSample{1, 1}));
}

TEST(AnimationCurves, EasingsAtMidpointAndClamping) {
    struct Case {
        std::uint8_t kind;
        double at_half;
    };
    // Kind 9 must behave like kind 1, giving 0.25 at the midpoint, instead of failing.
    const Case cases[] = {{0, 0.5}, {1, 0.25}, {2, 0.75}, {3, 0.5}, {9, 0.25}};
    for (const auto& c : cases) {
        const AnimationCurve k{c.kind, 0, 1, 1000};
        // The arguments are the elapsed time and the duration to measure it against. Times before
        // the start give 0 and times past the end give 1.
        EXPECT_DOUBLE_EQ(animation_curve_value(k, 0.5, 1.0), c.at_half) << int(c.kind);
        EXPECT_DOUBLE_EQ(animation_curve_value(k, -1.0, 1.0), 0.0) << int(c.kind);
        EXPECT_DOUBLE_EQ(animation_curve_value(k, 3.0, 1.0), 1.0) << int(c.kind);
        EXPECT_DOUBLE_EQ(animation_curve_value(k, 0.0, 0.0), 1.0) << int(c.kind);  // no duration: at the end
    }
    // The curve's own duration is 0 here, yet the result is not 1, so the duration argument is the
    // one that counts. The value is 3p² - 2p³ at p = 0.25: 0.1875 - 0.03125 = 0.15625.
    EXPECT_DOUBLE_EQ(animation_curve_value(curve(CurveKind::EaseInOut, 0), 0.25, 1.0), 0.15625);
}

TEST(AnimationCurves, SpringRegimes) {
    const double pi = 3.14159265358979323846;
    // Damping within 0.001 of 1 uses the critical formula.
    const auto critical = curve(CurveKind::Spring, 500, 0.4, 1.0005);
    // The response is the period of the undamped spring in seconds, so 0.4 gives about 15.7
    // radians per second.
    const double w = 2 * pi / 0.4;
    for (double t : {0.05, 0.1, 0.3}) {
        EXPECT_NEAR(animation_curve_value(critical, t, 0.5), 1 - (1 + w * t) * std::exp(-w * t), 1e-12);
    }

    // Under-damped: overshoots 1, then settles.
    const auto bouncy = curve(CurveKind::Spring, 1000, 0.5, 0.5);
    double peak = 0;
    // With damping 0.5 the first peak is about 1.16, near 0.29 s, so scanning one second in steps
    // of 10 ms is sure to meet it.
    for (int i = 1; i <= 100; ++i) peak = std::max(peak, animation_curve_value(bouncy, i * 0.01, 1.0));
    EXPECT_GT(peak, 1.05);
    EXPECT_NEAR(animation_curve_value(bouncy, 5.0, 1.0), 1.0, 1e-3);

    // Over-damped: rises monotonically below 1.
    const auto heavy = curve(CurveKind::Spring, 1000, 0.5, 2.0);
    double last = 0;
    // At the last step, 2 s, the value is still about 0.001 short of 1, so the strict comparisons
    // are not defeated by rounding.
    for (int i = 1; i <= 100; ++i) {
        const double v = animation_curve_value(heavy, i * 0.02, 1.0);
        EXPECT_GT(v, last);
        EXPECT_LT(v, 1.0);
        last = v;
    }

    EXPECT_EQ(animation_curve_value(bouncy, 0.0, 1.0), 0.0);
    EXPECT_EQ(animation_curve_value(bouncy, -1.0, 1.0), 0.0);
    // A response of 0 would mean dividing by zero for the frequency, so the spring counts as
    // already arrived.
    EXPECT_EQ(animation_curve_value(curve(CurveKind::Spring, 100, 0.0, 0.5), 0.01, 1.0), 1.0);  // no response
    // Negative damping counts as 0: an undamped oscillation that never leaves 0..2.
    const auto undamped = curve(CurveKind::Spring, 100, 1.0, -3.0);
    // Without damping the value is 1 - cos(2πt / response). Half a period in, at 0.5 s, that is 1
    // - cos(π) = 2.
    EXPECT_NEAR(animation_curve_value(undamped, 0.5, 1.0), 2.0, 1e-9);
}

TEST(DialogTexts, MessageAndFileRequests) {
    const DialogSpec message{DialogSpec::Message{"Save?", {{"Save", 1}, {"Don't Save", 0}, {"Cancel", 2}}, "Text", 0}};
    EXPECT_EQ(spec_dialog_button_roles(message), "1,0,2");
    // The literal is split because a hex escape takes in every hex digit after it: the D of
    // "Don't" and the C of "Cancel" would become part of the escape.
    EXPECT_EQ(spec_dialog_button_labels(message),
              "Save\x1f"
              "Don't Save\x1f"
              "Cancel");
    EXPECT_EQ(spec_dialog_filters(message), "");

    const DialogSpec no_buttons{DialogSpec::Message{"Note", {}, std::nullopt, 0}};
    EXPECT_EQ(spec_dialog_button_roles(no_buttons), "");
    EXPECT_EQ(spec_dialog_button_labels(no_buttons), "");

    // Within a filter '|' ends the name and ',' parts the extensions; '\x1f' parts the filters.
    // Open and save requests must give the same text.
    const std::vector<FileFilter> filters{{"Images", {"*.png", "*.jpg"}}, {"Text", {"*.txt"}}};
    const DialogSpec open{DialogSpec::FileOpen{"Open", filters, true}};
    const DialogSpec save{DialogSpec::FileSave{"Save", "a.txt", "/tmp/staged", filters}};
    for (const auto* d : {&open, &save}) {
        EXPECT_EQ(spec_dialog_filters(*d), "Images|*.png,*.jpg\x1fText|*.txt");
        EXPECT_EQ(spec_dialog_button_roles(*d), "");
        EXPECT_EQ(spec_dialog_button_labels(*d), "");
    }
    // Kinds without filters or message buttons give empty texts. The prompt's OK and Cancel
    // captions are not reported as button labels.
    for (const DialogSpec& other : {DialogSpec{DialogSpec::FolderOpen{"Pick"}},
                                    DialogSpec{DialogSpec::Prompt{"Name", "", "", "OK", "Cancel", std::nullopt}}}) {
        EXPECT_EQ(spec_dialog_filters(other), "");
        EXPECT_EQ(spec_dialog_button_roles(other), "");
        EXPECT_EQ(spec_dialog_button_labels(other), "");
    }
}

TEST(Ellipsis, Candidates) {
    // keep counts code points, not bytes: the mixed text below keeps two accented letters whole.
    // Modes 0, 1 and 2 put the ellipsis at the end, the start and the middle. In the middle the
    // head gets the odd character, so keeping 5 of 8 gives 3 + 2.
    struct Case {
        std::u32string text;
        std::size_t keep;
        std::uint8_t mode;
        const char* want;
    };
    const Case cases[] = {
        {U"abcdefgh", 3, 0, "abc…"},   {U"abcdefgh", 3, 1, "…fgh"},
        {U"abcdefgh", 5, 2, "abc…gh"}, {U"abcdefgh", 4, 2, "ab…gh"},
        {U"abcdefgh", 0, 2, "…"},      {U"abcdefgh", 0, 0, "…"},
        {U"ab", 9, 0, "ab…"},          {U"ab", 9, 1, "…ab"},
        {U"ab", 9, 2, "a…b"},  // never more than the text: no character twice
        {U"éü日本語", 2, 0, "éü…"},    {U"éü日本語", 3, 2, "éü…語"},
        {U"abc", 2, 7, "ab…"},  // an unknown mode cuts at the end
    };
    for (const auto& c : cases) EXPECT_EQ(spec_text_convert(c.text, c.keep, c.mode), c.want) << c.want;
}

TEST(Accessibility, MergeRules) {
    AccessibilityRecord stored;
    stored.label = "old label";
    stored.value = "5";
    stored.role = 5;
    stored.heading_level = 2;
    stored.hidden = true;
    stored.tristate_first = 1;
    stored.tristate_second = 0;

    AccessibilityRecord update;  // role 0, flags off, tri-states not set
    update.label = "new label";
    update.element_id = "editor::save";
    spec_merge_optional_fields(stored, update);
    EXPECT_EQ(stored.label, "new label");
    EXPECT_EQ(stored.value, "5");
    EXPECT_EQ(stored.description, std::nullopt);
    EXPECT_EQ(stored.element_id, "editor::save");
    // Role 0 in the update means "not given", so the stored 5 stays.
    EXPECT_EQ(stored.role, 5);
    EXPECT_EQ(stored.heading_level, 2);
    EXPECT_TRUE(stored.hidden);  // a flag never turns off through a merge
    EXPECT_EQ(stored.tristate_first, 1);
    EXPECT_EQ(stored.tristate_second, 0);

    AccessibilityRecord second;
    second.role = 1;
    // A heading level of 0 that was set explicitly does replace the stored 2, unlike the level
    // left unset in the first update.
    second.heading_level = 0;
    second.hidden_secondary = true;
    second.tristate_first = 0;
    second.tristate_second = 1;
    second.description = "";
    spec_merge_optional_fields(stored, second);
    EXPECT_EQ(stored.role, 1);
    EXPECT_EQ(stored.heading_level, 0);
    EXPECT_TRUE(stored.hidden);
    EXPECT_TRUE(stored.hidden_secondary);
    EXPECT_EQ(stored.tristate_first, 0);
    EXPECT_EQ(stored.tristate_second, 1);
    EXPECT_EQ(stored.description, "");  // an empty text is still a set text
}

TEST(Brushes, ThemeDependence) {
    const Rgba red{1, 0, 0, 1};
    const auto lit = ThemeColor::literal(red);
    // Both sides are the same red, yet the pair must count as themed: the answer follows from the
    // kind of colour, not from comparing its values.
    const auto pair = ThemeColor::pair(red, red);
    const auto slot = ThemeColor::slot(PaletteSlot::accent);
    struct Case {
        const char* name;
        Brush brush;
        bool uses;
    };
    const Case cases[] = {
        {"literal", Brush::solid(lit), false},
        {"pair", Brush::solid(pair), true},
        {"slot", Brush::solid(slot), true},
        {"literal gradient", Brush{Brush::Linear{{{0, lit}, {1, lit}}, 0, 0, 1, 1}}, false},
        {"themed stop", Brush{Brush::Radial{{{0, lit}, {1, slot}}, 0, 0, 1}}, true},
        {"no stops", Brush{Brush::Sweep{{}, 0, 0, 0}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(brush_uses_theme(c.brush), c.uses) << c.name;
}

TEST(SmallValues, KeyPhaseClockSizesAlphaSchemeAndContrast) {
    const KeyEventValue key{"a", Key{U'a'}, 0};
    EXPECT_EQ(spec_value_replace(key, 1), (KeyEventValue{"a", Key{U'a'}, 1}));
    // Changing the phase to 2 also drops the text, while phase 1 keeps it.
    EXPECT_EQ(spec_value_replace(key, 2), (KeyEventValue{std::nullopt, Key{U'a'}, 2}));

    const double t0 = clock_now_seconds();
    const double t1 = clock_now_seconds();
    EXPECT_GE(t0, 0.0);
    EXPECT_GE(t1, t0);

    struct Size {
        double w, h, scale;
        std::uint32_t pw, ph;
    };
    // Sizes are scaled and then rounded up: 10.2 × 2 = 20.4 gives 21, and 0.001 still gives one
    // pixel. Negative and NaN sizes give 0, and 1e12 stops at the largest 32-bit value.
    const Size sizes[] = {
        {10.2, 5, 2, 21, 10},  {100, 50, 1.5, 150, 75}, {-3, 0, 1, 0, 0}, {std::nan(""), 1e12, 1, 0, 4294967295u},
        {0.001, 0.5, 1, 1, 1},
    };
    for (const auto& s : sizes) {
        EXPECT_EQ(physical_size_px(s.w, s.h, s.scale), std::make_pair(s.pw, s.ph)) << s.w << "x" << s.h;
    }

    const Rgba c{0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(color_with_alpha(c, 0.9), (Rgba{0.1, 0.2, 0.3, 0.9}));
    EXPECT_EQ(color_with_alpha(c, 2.0).a, 1.0);
    EXPECT_EQ(color_with_alpha(c, -1.0).a, 0.0);

    EXPECT_EQ(url_split_scheme("editor://open/x"), "open/x");
    // Only the first "://" is cut at; a later one belongs to the rest. Text without it, as in the
    // mailto case, comes back whole.
    EXPECT_EQ(url_split_scheme("a://b://c"), "b://c");
    EXPECT_EQ(url_split_scheme("mailto:x@y"), "mailto:x@y");
    EXPECT_EQ(url_split_scheme(""), "");

    // This grey lies close to the switch between black and white: its contrast is about 4.7 to 1
    // with black and 4.5 to 1 with white, so black wins narrowly.
    EXPECT_EQ(color_op_wrapper(Rgba{0x77 / 255.0, 0x77 / 255.0, 0x77 / 255.0, 1}), (Rgba{0, 0, 0, 1}));
    EXPECT_EQ(color_op_wrapper(Rgba{0.1, 0.1, 0.4, 1}), (Rgba{1, 1, 1, 1}));
}

}  // namespace
