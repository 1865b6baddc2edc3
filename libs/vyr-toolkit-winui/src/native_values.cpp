// Values as the native interface takes them: pixel integers, gesture kinds and
// animation records.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vyr/spec/helpers.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

using vyr::core::NativeView;
using vyr::core::NativeViewKey;
namespace ev = vyr::core::ev;

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN gives 0, and infinities end
// at the nearest limit.
std::int32_t rounded_i32(double value) noexcept {
    if (std::isnan(value)) return 0;
    double r = std::round(value);
    // Both limits are tested while the value is still a double, because casting an out-of-range
    // double to an integer is undefined behaviour.
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

std::int32_t native_gesture_kind(std::uint8_t kind, bool canvas) noexcept {
    using vyr::core::GestureKind;
    switch (static_cast<GestureKind>(kind)) {
        case GestureKind::Tap: return VYR_GESTURE_TAP;
        case GestureKind::LongPress: return VYR_GESTURE_LONG_PRESS;
        case GestureKind::DoubleTap: return VYR_GESTURE_DOUBLE_TAP;
        case GestureKind::Press: return VYR_GESTURE_PRESS;
        case GestureKind::Touches: return VYR_GESTURE_TRACE;
        case GestureKind::Drag: return VYR_GESTURE_PAN;
        case GestureKind::Hover: return VYR_GESTURE_HOVER;
        case GestureKind::Pinch: return VYR_GESTURE_PINCH;
        case GestureKind::Rotate: return VYR_GESTURE_ROTATE;
        case GestureKind::Pan: break;
    }
    // Pan, and any byte past the last kind, is the wheel: both axes on a canvas, else sideways only.
    return canvas ? VYR_GESTURE_WHEEL : VYR_GESTURE_WHEEL_HORIZONTAL;
}

// A native value that is neither touch nor pen counts as the mouse.
std::uint8_t pointer_kind_of(std::int32_t native) noexcept {
    switch (native) {
        case VYR_POINTER_TOUCH: return ev::kPointerTouch;
        case VYR_POINTER_PEN: return ev::kPointerPen;
        default: return ev::kPointerMouse;
    }
}

namespace {

// The stored curve at progress t, linear between its samples; none is linear.
double curve_at(const std::vector<double>& curve, double t) {
    if (curve.empty()) return t;
    if (curve.size() == 1) return curve.front();
    // Progress 0 to 1 is spread over the sample indices. With samples {0, 0.2, 1} and t = 0.75, at
    // is 1.5, so i is 1, f is 0.5 and the result is 0.6.
    double at = std::clamp(t, 0.0, 1.0) * static_cast<double>(curve.size() - 1);
    auto i = static_cast<std::size_t>(std::floor(at));
    // At t = 1 the index is already the last one, and there is no next sample to blend with.
    if (i + 1 >= curve.size()) return curve.back();
    double f = at - static_cast<double>(i);
    return curve[i] + (curve[i + 1] - curve[i]) * f;
}

// Values above 2^31 - 1 stop there; a plain cast would make them negative.
std::int32_t clamp_i32(std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 0x7FFFFFFF)); }

}  // namespace

// A null result means no animation was given. Otherwise the curve is resampled at the progress
// points that a linear curve of the same duration yields.
std::unique_ptr<NativeAnim> anim_spec_to_c(const std::optional<vyr::core::AnimationSpec>& spec) {
    if (!spec) return nullptr;
    auto out = std::make_unique<NativeAnim>();
    vyr::spec::AnimationCurve linear;
    linear.kind = static_cast<std::uint8_t>(vyr::spec::CurveKind::Linear);
    linear.duration_ms = spec->duration_ms;
    for (const auto& sample : vyr::spec::animation_frame_samples(linear))
        out->samples.push_back(curve_at(spec->curve, sample.progress));
    out->anim.delay_ms = clamp_i32(spec->delay_ms);
    out->anim.duration_ms = clamp_i32(spec->duration_ms);
    out->anim.repeat = spec->repeat;
    out->anim.reverse = spec->reverse ? 1 : 0;
    out->anim.sample_count = out->samples.size() > 0x7FFFFFFF ? 0 : static_cast<std::int32_t>(out->samples.size());
    // This pointer borrows from the vector in the same record, so it is taken after the last
    // push_back, which could move the storage. The vector must stay unchanged while native code
    // reads it.
    out->anim.samples = out->samples.data();
    return out;
}
}  // namespace vyr::winui
