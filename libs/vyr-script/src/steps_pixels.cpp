// Steps that check what is really on screen: displayed native properties, one
// pixel of a window capture, and the capture itself. A value the native side
// did not read is reported as unread, never as a match.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "steps.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/platform/base64.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/script/png.hpp"

namespace vyr::script::steps {

namespace {

// This number and kUnsupported are exchanged with tree_capability, so both must keep to the
// numbering used there.
constexpr std::uint8_t kSnapshotCapability = 33;
constexpr std::uint8_t kUnsupported = 2;
// Compared with the count before the increment in the in-process screenshot, so 30 failures in a
// row are retried and the 31st gives up.
constexpr std::uint32_t kCaptureRetries = 29;

struct Rgb {
    std::uint8_t r, g, b;
};

// Returns -1 for anything but a hex digit; parse_colour relies on the negative value to reject the
// text.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb"; a pair may be written "+" and one digit.
std::optional<Rgb> parse_colour(std::string_view text) {
    // The length check keeps indexes 1 to 6 within the text. "#ff8000" gives 255, 128, 0, and
    // "#+5+a+0" gives 5, 10, 0.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const char a = text[1 + 2 * i], b = text[2 + 2 * i];
        const int low = hex_digit(b);
        if (low < 0) return std::nullopt;
        if (a == '+') {
            channels[i] = static_cast<std::uint8_t>(low);
            continue;
        }
        const int high = hex_digit(a);
        if (high < 0) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

// This is a successful reply whose data lists what could not be read, so a caller has to look at
// the data to tell it from a match.
ScriptResponse unread(std::vector<std::string> names) { return reply_data(nlohmann::json{{"unread", names}}); }

std::uint64_t saturate_u64(double value) {
    // Written as a negation so that NaN becomes 0 along with negative values. The upper bound, as
    // a double, is 2 to the power 64; anything from there on is clamped because converting it
    // would be undefined.
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// A failure the dispatcher retries after the short pause: a frame is due soon.
ScriptResponse soon(std::string text) {
    ScriptResponse reply = reply_fail(std::move(text), true);
    reply.fast_retry = true;
    return reply;
}

// The order matters: draining can start transitions or request frames, so both checks come after
// it. An empty result means ready, and only the pending frame asks for the fast retry.
std::optional<ScriptResponse> readiness() {
    vyr::reactive::reactive_drain();
    if (!vyr::core::with_tree_lists_settled()) return reply_fail("ui transitions still settling", true);
    if (!vyr::core::host_frames_settled()) return soon("waiting for a host's pending frame");
    return std::nullopt;
}

struct CaptureState {
    // Counts failed captures in a row; a success or giving up sets it back to 0.
    std::atomic<std::uint32_t> failures{0};
    // Set by the first successful capture and cleared only by the test reset. From then on the
    // unsupported shortcut no longer applies.
    bool succeeded = false;
    bool unsupported = false;
};

CaptureState& capture_state() {
    // One state for the whole process, so what one screenshot step learns about capturing holds
    // for the later ones.
    static CaptureState state;
    return state;
}

}  // namespace

void capture_state_reset_for_tests() {
    capture_state().failures = 0;
    capture_state().succeeded = false;
    capture_state().unsupported = false;
}

ScriptResponse run(const k::AssertDisplayed& s) {
    std::optional<Rgb> background;
    if (s.background) {
        // The colour is parsed before the element is looked up, so a malformed one fails at once
        // instead of after waiting for the element.
        background = parse_colour(*s.background);
        if (!background)
            return reply_fail(fmt::format("assert_displayed: {} is not #rrggbb", qtext(*s.background)), false);
    }
    Lookup<vyr::core::NodeId> node = resolve_script_element(s.id);
    if (!node) return node.failure;
    vyr::reactive::reactive_drain();
    const std::optional<vyr::core::NativeProbe> probe =
        vyr::core::with_tree([&](vyr::core::TreeOps& t) { return t.tree_native_probe(*node.value); });
    // A tolerance in the step replaces both defaults. Otherwise opacity and colour channels, on a
    // scale of 0 to 1, may differ by 0.05, and translation and frame sizes by 1.
    const double soft = s.tolerance.value_or(0.05), hard = s.tolerance.value_or(1.0);
    std::vector<std::string> mismatches, unread_names;
    // Gathers results instead of returning at the first problem, so one reply names all
    // mismatches. Properties the step does not mention are skipped.
    auto check = [&](const char* name, std::optional<double> displayed, std::optional<double> expected,
                     double tolerance) {
        if (!expected) return;
        if (!displayed) {
            // Several checks share a name, such as the two for translation, and the name is to be
            // listed once.
            if (std::find(unread_names.begin(), unread_names.end(), name) == unread_names.end())
                unread_names.push_back(name);
            return;
        }
        // The negated comparison makes a NaN reading count as a mismatch; a plain "greater than"
        // would let it pass.
        if (!(std::abs(*displayed - *expected) <= tolerance))
            mismatches.push_back(
                fmt::format("displayed {} {:.3} ≠ expected {:.3} ±{}", name, *displayed, *expected, tolerance));
    };
    // With no probe at all, each expected property turns out unread rather than mismatched.
    auto field = [&](auto get) -> std::optional<double> {
        if (!probe) return std::nullopt;
        return get(*probe);
    };
    using Probe = vyr::core::NativeProbe;
    check("opacity", field([](const Probe& p) { return p.scale; }), s.opacity, soft);
    // clang-format off
    check("translation", field([](const Probe& p) { return p.offset ? std::optional(p.offset->first) : std::nullopt; }), s.tx, hard);
    check("translation", field([](const Probe& p) { return p.offset ? std::optional(p.offset->second) : std::nullopt; }), s.ty, hard);
    check("frame", field([](const Probe& p) { return p.rect ? std::optional(p.rect->width) : std::nullopt; }), s.width, hard);
    check("frame", field([](const Probe& p) { return p.rect ? std::optional(p.rect->height) : std::nullopt; }), s.height, hard);
    // clang-format on
    if (background) {
        // The probe carries the background's red, green, blue and alpha as a rectangle.
        const std::optional<vyr::core::Rect> colour = probe ? probe->second_rect : std::nullopt;
        auto channel = [&](double vyr::core::Rect::*member) {
            return colour ? std::optional((*colour).*member) : std::nullopt;
        };
        // The wanted channels are scaled from 0..255 to 0..1 to fit the probe: 128 becomes about
        // 0.502. The default tolerance of 0.05 is then nearly 13 steps of 255. Alpha is not
        // compared.
        check("background", channel(&vyr::core::Rect::x), background->r / 255.0, soft);
        check("background", channel(&vyr::core::Rect::y), background->g / 255.0, soft);
        check("background", channel(&vyr::core::Rect::width), background->b / 255.0, soft);
    }
    // A mismatch outranks unread properties: one wrong value fails the step even when others could
    // not be read.
    if (!mismatches.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < mismatches.size(); ++i) joined += (i ? "; " : "") + mismatches[i];
        return reply_fail(fmt::format("{}: {}", qtext(s.id), joined), false);
    }
    if (!unread_names.empty()) return unread(unread_names);
    return reply_ok();
}

ScriptResponse run(const k::SamplePixel& s, std::uint32_t request_number) {
    const std::optional<Rgb> wanted = parse_colour(s.color);
    if (!wanted) return reply_fail(fmt::format("sample_pixel: {} is not #rrggbb", qtext(s.color)), false);
    // Asked before the readiness checks, so a platform without captures answers "unread" at once
    // instead of after waiting for frames.
    if (vyr::core::with_tree([](vyr::core::TreeOps& t) { return t.tree_capability(kSnapshotCapability); }) ==
        kUnsupported)
        return unread({"pixel"});
    if (auto failure = readiness()) return *failure;
    auto checked = vyr::core::with_tree_check_window(vyr::core::kNullNodeId, request_number);
    if (!checked) return reply_fail(fmt::format("sample_pixel readiness: {}", checked.error()), false);
    if (*checked == vyr::core::RenderCheckpoint::NotYetRendered) return soon("waiting for a render checkpoint");
    Lookup<vyr::core::NodeId> node = resolve_script_element(s.id);
    if (!node) return node.failure;
    const std::optional<vyr::core::Rect> frame = vyr::core::with_tree_absolute_frame(*node.value);
    if (!frame) return reply_fail(fmt::format("{} has no frame", qtext(s.id)), true);
    const std::optional<vyr::core::Rect> root = vyr::core::with_tree_root_frame();
    if (!root) return reply_fail("the window has no frame", true);
    auto capture = vyr::core::with_tree_snapshot_window_script();
    if (!capture) return reply_fail(fmt::format("sample_pixel capture: {}", capture.error()), true);
    const std::optional<std::pair<double, double>> insets = vyr::core::with_tree_main_window_handles();
    auto png = png::decode_png(*capture);
    if (!png) return unread({"pixel"});
    const double W = static_cast<double>(png->width), H = static_cast<double>(png->height);
    double scale = 0, offset_x = 0, offset_y = 0;
    // The scale is capture pixels per layout unit. With insets, a root width of 800 and a first
    // inset of 10, a capture 1640 wide gives 1640 / 820 = 2. The floor of 1.0 avoids dividing by a
    // zero width.
    if (insets) {
        scale = W / std::max(root->width + 2 * insets->first, 1.0);
        offset_x = insets->first;
        offset_y = insets->second;
    } else {
        scale = W / std::max(root->width, 1.0);
        // Without insets, surplus capture height is taken to lie above the content: at scale 2, a
        // capture 1256 high over a root 600 high gives 1256 / 2 - 600 = 28.
        offset_y = std::max(H / scale - root->height, 0.0);
    }
    // The step's x and y are fractions of the element's size. With x 0.5, a frame at 100 that is
    // 50 wide, root and offset 0 and scale 2, the column is (25 + 100) * 2 = 250.
    const std::uint64_t px = saturate_u64(std::floor((s.x * frame->width + frame->x + offset_x - root->x) * scale));
    const std::uint64_t py = saturate_u64(std::floor((s.y * frame->height + frame->y + offset_y - root->y) * scale));
    auto pixel = png::png_unfilter(*png, px, py);
    // The result has two levels: no outer value means the image data could not be read, and no
    // inner value means the position lies outside the image.
    if (!pixel) return unread({"pixel"});
    if (!*pixel) return reply_fail(fmt::format("{}: ({}, {}) is outside the capture", qtext(s.id), px, py), false);
    const std::uint32_t value = **pixel;
    // Red sits in the lowest byte: 0x0080FF gives red 255, green 128 and blue 0. The top byte is
    // not looked at.
    const int r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    // The tolerance applies to each channel on its own: by default a wanted 100 accepts 36 to 164.
    // A mismatch is retried, since a later frame may show the colour.
    const int tolerance = s.tolerance.value_or(64);
    if (std::abs(r - wanted->r) > tolerance || std::abs(g - wanted->g) > tolerance ||
        std::abs(b - wanted->b) > tolerance)
        return reply_fail(
            fmt::format("{} at ({}, {}): #{:02x}{:02x}{:02x} ≠ {}", qtext(s.id), s.x, s.y, r, g, b, s.color), true);
    return reply_ok();
}

ScriptResponse run(const k::Screenshot& s, std::uint32_t request_number) {
    if (auto failure = readiness()) return *failure;
    vyr::core::NodeId window = vyr::core::kNullNodeId;
    if (s.window) {
        std::optional<vyr::core::WindowId> id = vyr::core::window_id_by_key_any(*s.window);
        if (!id) return reply_fail(fmt::format("no window {}", qtext(*s.window)), true);
        window = vyr::core::window_root(*id);
    }
    auto checked = vyr::core::with_tree_check_window(window, request_number);
    if (!checked) return reply_fail(fmt::format("screenshot readiness: {}", checked.error()), false);
    if (*checked == vyr::core::RenderCheckpoint::NotYetRendered)
        return soon("waiting for screenshot render checkpoint");
    // No image is taken in this branch. The reply carries the request number as its revision only
    // when the checkpoint reports Rendered.
    if (!s.in_process) {
        ScriptResponse reply = reply_ok();
        if (*checked == vyr::core::RenderCheckpoint::Rendered) reply.capture_revision = request_number;
        return reply;
    }
    auto bytes = s.window ? vyr::core::with_tree_snapshot(window) : vyr::core::with_tree_snapshot_window_script();
    CaptureState& state = capture_state();
    if (bytes) {
        state.failures = 0;
        state.succeeded = true;
        ScriptResponse reply = reply_ok();
        reply.png_base64 = vyr::platform::base64_encode(*bytes);
        reply.capture_revision = request_number;
        return reply;
    }
    auto unsupported = [] {
        ScriptResponse reply = reply_ok();
        reply.screenshot_unsupported = true;
        return reply;
    };
    // Once the process has given up without a single success, later steps skip the retries and
    // answer at once.
    if (!state.succeeded && state.unsupported) return unsupported();
    // fetch_add returns the old count, so 0 to 29 are retried and 30 falls through to giving up.
    if (state.failures.fetch_add(1) <= kCaptureRetries)
        return reply_fail("the window has nothing to capture yet", true);
    state.failures = 0;
    // A process that has captured before is not marked, so its next screenshot gets the full
    // number of retries again.
    if (!state.succeeded) state.unsupported = true;
    return unsupported();
}

}  // namespace vyr::script::steps
