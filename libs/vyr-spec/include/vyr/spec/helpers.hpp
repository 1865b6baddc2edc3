#pragma once
// Small conversions that more than one backend path needs: animation curves for
// the native animator, dialog texts, ellipsis candidates, accessibility merges and
// a few value helpers. Pure functions unless stated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vyr/geometry/color.hpp"
#include "vyr/spec/dialog.hpp"
#include "vyr/spec/key.hpp"
#include "vyr/spec/paint.hpp"

namespace vyr::spec {

enum class CurveKind : std::uint8_t { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, Spring = 4 };

struct AnimationCurve {
    std::uint8_t kind = 0;  // CurveKind; an unknown kind eases in
    double response = 0.0;  // spring: seconds
    double damping = 1.0;   // spring: damping ratio
    double duration_ms = 0.0;
    friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;
};

struct AnimationSample {
    double progress = 0.0;
    double value = 0.0;
    friend bool operator==(const AnimationSample&, const AnimationSample&) = default;
};

// Beyond this the sample list stops growing: the native animator interpolates
// between key frames, so an endless duration must not ask for endless memory.
inline constexpr std::uint32_t kMaxAnimationSteps = 60u * 60u * 60u;

// One sample per 60th of a second: n + 1 samples, the last (1, 1).
std::vector<AnimationSample> animation_frame_samples(const AnimationCurve& curve);
double animation_curve_value(const AnimationCurve& curve, double elapsed_s, double duration_s);
// The value at progress p: 1 from p >= 1 on, else the curve at max(p, 0) of the duration.
double animation_progress_value(const AnimationCurve& curve, double progress);

// Message dialog: button roles "1,0,2"; button labels joined by U+001F. File
// dialogs: "Name|*.a,*.b" filters joined by U+001F. Other requests: "".
std::string spec_dialog_button_roles(const DialogSpec& request);
std::string spec_dialog_button_labels(const DialogSpec& request);
std::string spec_dialog_filters(const DialogSpec& request);

enum class EllipsisMode : std::uint8_t { End = 0, Start = 1, Middle = 2 };

// One ellipsis candidate (UTF-8) keeping `keep` of the characters: mode 0 the first
// ones, mode 1 the last ones, mode 2 both ends (the larger half at the start).
std::string spec_text_convert(std::u32string_view chars, std::size_t keep, std::uint8_t mode);

// The per-node accessibility record and its updates.
struct AccessibilityRecord {
    std::optional<std::string> label;
    std::optional<std::string> description;
    std::optional<std::string> value;
    std::optional<std::string> element_id;
    std::uint8_t role = 0;           // 0 none, 1 to 12
    std::uint8_t heading_level = 0;  // belongs to role 5
    bool hidden = false;             // the two hiding flags
    bool hidden_secondary = false;
    std::uint8_t tristate_first = 2;  // 0 no, 1 yes, 2 not set
    std::uint8_t tristate_second = 2;
    friend bool operator==(const AccessibilityRecord&, const AccessibilityRecord&) = default;
};

// Set texts replace, a non-zero role replaces (with its level), flags only turn
// on, tri-states take the update's value unless it is 2.
void spec_merge_optional_fields(AccessibilityRecord& stored, const AccessibilityRecord& update);

// Whether the brush changes with the theme (a pair or a slot anywhere in it).
bool brush_uses_theme(const Brush& brush);

struct KeyEventValue {
    std::optional<std::string> text;
    Key key;
    std::uint8_t phase = 0;  // phase 2 carries no text
    friend bool operator==(const KeyEventValue&, const KeyEventValue&) = default;
};

KeyEventValue spec_value_replace(KeyEventValue value, std::uint8_t phase);

// Seconds since a process-wide monotonic instant taken on first use.
double clock_now_seconds();
// ceil(width * scale), ceil(height * scale), each clamped to 0..u32 max (NaN gives 0).
std::pair<std::uint32_t, std::uint32_t> physical_size_px(double width, double height, double scale) noexcept;
vyr::geometry::Rgba color_with_alpha(const vyr::geometry::Rgba& color, double alpha) noexcept;
// The text after the first "://", or the whole text.
std::string_view url_split_scheme(std::string_view text) noexcept;
// Black or white, whichever contrasts more with the colour.
vyr::geometry::Rgba color_op_wrapper(const vyr::geometry::Rgba& color) noexcept;

}  // namespace vyr::spec
