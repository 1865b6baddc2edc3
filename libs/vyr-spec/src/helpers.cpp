/*
 * Turns spec values into the simpler forms a backend needs: sampled curves, joined dialog texts,
 * shortened strings, merged records and pixel sizes. For an animation, the duration fixes a step
 * count, curve_samples takes the values at those steps, and the curve formulas work in seconds.
 * Dialog requests go through the text forms of value_text.hpp and are then joined into one string.
 * The functions keep no state between calls, except the clock, which holds its starting instant.
 */
#include "vyr/spec/helpers.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include "vyr/geometry/text.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/spec/value_text.hpp"

namespace vyr::spec {

namespace {

constexpr std::string_view kUnitSeparator = "\x1f";
constexpr char32_t kEllipsis = U'\u2026';

// Empty parts keep their place: "a", "" and "b" joined with "," give "a,,b". An empty list and a
// list of one empty string both give "".
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

void append_chars(std::string& out, std::u32string_view chars) {
    for (const char32_t c : chars) vyr::process::utf8_append(out, c);
}

bool color_uses_theme(const ThemeColor& c) { return c.uses_theme(); }

// The range tests must come before the cast, because converting a double outside the target range
// is undefined behaviour. The fraction is dropped, so callers apply ceil first.
std::uint32_t saturate_u32(double v) noexcept {
    if (!(v > 0.0)) return 0;  // negative and NaN
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

}  // namespace

std::vector<AnimationSample> animation_frame_samples(const AnimationCurve& curve) {
    // 250 ms gives 0.25 * 60 = 15 steps and so 16 samples. A zero, negative or NaN duration gives
    // 0 here and is raised to one step, which leaves just the start and end samples.
    std::uint32_t n = saturate_u32(std::ceil(curve.duration_ms / 1000.0 * 60.0));
    if (n == 0) n = 1;
    // The cap is 216000 steps, one hour at 60 per second. A longer duration still runs from 0 to
    // 1, with its steps spaced further apart.
    n = std::min(n, kMaxAnimationSteps);
    return curve_samples(curve, n, 0, n);
}

double animation_curve_value(const AnimationCurve& curve, double t, double d) {
    // The spring depends on elapsed seconds, response and damping; d plays no part in it.
    if (curve.kind == static_cast<std::uint8_t>(CurveKind::Spring)) {
        // Answers before the division by response below: 0 at or before the start, otherwise 1
        // when the response is not positive.
        if (t <= 0.0 || curve.response <= 0.0) return t <= 0.0 ? 0.0 : 1.0;
        const double w = 2.0 * std::numbers::pi / curve.response;
        const double z = std::max(curve.damping, 0.0);
        // Near a damping of 1 both other formulas divide by a value close to zero (wd, or r2 -
        // r1), so this band uses the critically damped form.
        if (std::fabs(z - 1.0) < 0.001) return 1.0 - (1.0 + w * t) * std::exp(-w * t);
        if (z < 1.0) {
            const double wd = w * std::sqrt(1.0 - z * z);
            // This form overshoots: when wd * t reaches pi the cosine is -1 and the sine 0, so the
            // result is 1 + exp(-z * w * t), above 1. Callers must not assume values within 0..1.
            return 1.0 - std::exp(-z * w * t) * (std::cos(wd * t) + (z * w / wd) * std::sin(wd * t));
        }
        const double s = std::sqrt(z * z - 1.0);
        // s is smaller than z, so both rates are negative and both terms die away; r1 is the
        // slower one.
        const double r1 = -w * (z - s);
        const double r2 = -w * (z + s);
        return 1.0 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
    }
    // Without a positive duration the curve counts as finished, which also avoids dividing by
    // zero.
    const double p = d <= 0.0 ? 1.0 : std::clamp(t / d, 0.0, 1.0);
    // At p = 0.5 the results are 0.5 for linear, 0.75 for ease-out, 0.5 for ease-in-out and 0.25
    // for the default.
    switch (curve.kind) {
        case static_cast<std::uint8_t>(CurveKind::Linear): return p;
        case static_cast<std::uint8_t>(CurveKind::EaseOut): return 1.0 - (1.0 - p) * (1.0 - p);
        case static_cast<std::uint8_t>(CurveKind::EaseInOut): return p * p * (3.0 - 2.0 * p);
        default: return p * p;
    }
}

double animation_progress_value(const AnimationCurve& curve, double progress) {
    // Pins the end to exactly 1, since a spring may not have settled when its duration is over.
    if (progress >= 1.0) return 1.0;
    const double d = curve.duration_ms / 1000.0;
    return animation_curve_value(curve, std::max(progress, 0.0) * d, d);
}

std::string spec_dialog_button_roles(const DialogSpec& request) {
    const auto* message = std::get_if<DialogSpec::Message>(&request.value);
    if (!message) return {};
    std::vector<std::int32_t> roles;
    roles.reserve(message->buttons.size());
    for (const auto& b : message->buttons) roles.push_back(b.role);
    return join(integer_list_text(roles), ",");
}

// Labels follow the same button order as the roles, so the pieces at one position in both strings
// describe the same button.
std::string spec_dialog_button_labels(const DialogSpec& request) {
    const auto* message = std::get_if<DialogSpec::Message>(&request.value);
    if (!message) return {};
    std::vector<std::string> labels;
    labels.reserve(message->buttons.size());
    for (const auto& b : message->buttons) labels.push_back(b.label);
    return join(labels, kUnitSeparator);
}

std::string spec_dialog_filters(const DialogSpec& request) {
    if (const auto* open = std::get_if<DialogSpec::FileOpen>(&request.value)) {
        return join(file_filter_texts(open->filters), kUnitSeparator);
    }
    if (const auto* save = std::get_if<DialogSpec::FileSave>(&request.value)) {
        return join(file_filter_texts(save->filters), kUnitSeparator);
    }
    return {};
}

std::string spec_text_convert(std::u32string_view chars, std::size_t keep, std::uint8_t mode) {
    // Limits keep to the length, so the subtractions below cannot wrap and substr stays in range.
    // The ellipsis is added even when every character is kept.
    const std::size_t k = std::min(keep, chars.size());
    std::string out;
    switch (mode) {
        case static_cast<std::uint8_t>(EllipsisMode::Start):
            vyr::process::utf8_append(out, kEllipsis);
            append_chars(out, chars.substr(chars.size() - k));
            break;
        case static_cast<std::uint8_t>(EllipsisMode::Middle): {
            // For "abcdefgh" and keep 5, tail is 2 and the head 3, giving "abc", the ellipsis,
            // then "gh".
            const std::size_t tail = k / 2;
            append_chars(out, chars.substr(0, k - tail));
            vyr::process::utf8_append(out, kEllipsis);
            append_chars(out, chars.substr(chars.size() - tail));
            break;
        }
        default:
            append_chars(out, chars.substr(0, k));
            vyr::process::utf8_append(out, kEllipsis);
            break;
    }
    return out;
}

void spec_merge_optional_fields(AccessibilityRecord& stored, const AccessibilityRecord& update) {
    // A text that is set but empty still replaces the stored one; only an unset text leaves it
    // alone.
    if (update.label) stored.label = update.label;
    if (update.description) stored.description = update.description;
    if (update.value) stored.value = update.value;
    if (update.element_id) stored.element_id = update.element_id;
    if (update.role != 0) {
        stored.role = update.role;
        stored.heading_level = update.heading_level;
    }
    stored.hidden = stored.hidden || update.hidden;
    stored.hidden_secondary = stored.hidden_secondary || update.hidden_secondary;
    if (update.tristate_first != 2) stored.tristate_first = update.tristate_first;
    if (update.tristate_second != 2) stored.tristate_second = update.tristate_second;
}

bool brush_uses_theme(const Brush& brush) {
    return std::visit(
        [](const auto& b) {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, Brush::Solid>) {
                return color_uses_theme(b.color);
            } else {
                // A single themed stop is enough; a gradient without stops gives false.
                return std::any_of(b.stops.begin(), b.stops.end(),
                                   [](const GradientStop& s) { return color_uses_theme(s.color); });
            }
        },
        brush.value);
}

KeyEventValue spec_value_replace(KeyEventValue value, std::uint8_t phase) {
    value.phase = phase;
    if (phase == 2) value.text.reset();
    return value;
}

double clock_now_seconds() {
    // Initialised before the second clock reading, so the first call gives a value near zero and
    // never a negative one.
    static const auto origin = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - origin;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

std::pair<std::uint32_t, std::uint32_t> physical_size_px(double width, double height, double scale) noexcept {
    // 100.5 at scale 1.5 is 150.75 and becomes 151, so a partly covered pixel is counted.
    return {saturate_u32(std::ceil(width * scale)), saturate_u32(std::ceil(height * scale))};
}

vyr::geometry::Rgba color_with_alpha(const vyr::geometry::Rgba& color, double alpha) noexcept {
    vyr::geometry::Rgba c = color;
    // NaN gives 0, as the packed form reads it.
    c.a = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    return c;
}

std::string_view url_split_scheme(std::string_view text) noexcept {
    const auto at = text.find("://");
    return at == std::string_view::npos ? text : text.substr(at + 3);
}

vyr::geometry::Rgba color_op_wrapper(const vyr::geometry::Rgba& color) noexcept {
    return vyr::geometry::color_contrast_pick(color);
}

}  // namespace vyr::spec
