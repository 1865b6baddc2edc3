// Element assertions and focus: each step compares what the view tree holds
// ("Vyr") and, where the native peer can say, what it reports ("native").
// An assertion never waits: a mismatch is a retryable failure. A property the
// native side could not report is never taken as matching: it is named in the
// reply's "unread" list.

#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "steps.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/reactive/effect.hpp"

namespace vyr::script::steps {

using vyr::core::NativeAccessibilityInfo;
using vyr::core::NodeId;
using vyr::core::Rect;
using vyr::core::TreeOps;
using vyr::l10n_ui::l10n_strip_isolation_marks;

namespace {

std::optional<Rect> tree_frame(NodeId node) {
    return vyr::core::with_tree([&](TreeOps& t) { return t.tree_node_frame(node); });
}

std::optional<NativeAccessibilityInfo> native_info(NodeId node) {
    return vyr::core::with_tree([&](TreeOps& t) { return t.tree_native_accessibility_info(node); });
}

// The native bounds, when the peer reported them.
std::optional<Rect> native_bounds(const std::optional<NativeAccessibilityInfo>& info) {
    // The bounds field counts only when has_bounds is set; callers get nullopt otherwise and never
    // compare an unreported rectangle.
    if (!info || !info->has_bounds) return std::nullopt;
    return info->bounds;
}

// Unread properties don't fail the step: the reply is still a success, with the names attached so
// the client can see what wasn't compared.
ScriptResponse unread_reply(const std::vector<std::string>& names) {
    return names.empty() ? reply_ok() : reply_data({{"unread", names}});
}

std::string joined(const std::vector<std::string>& parts) { return fmt::format("{}", fmt::join(parts, "; ")); }

double snapshot_number(const vyr::core::NodeDescription& d) { return vyr::core::content_value_f64(d.value); }

// The frame comparison of one source against the expected values.
void compare_frame(std::string_view source, const Rect& found, double origin_x, double origin_y,
                   const k::AssertFrame& s, double tolerance, std::vector<std::string>& mismatches) {
    // An expectation left out of the step is skipped. The test is written as !(difference <=
    // tolerance) so that a NaN counts as a mismatch. With a tolerance of 1, a width of 100.6
    // passes against 100 and 101.5 does not.
    auto check = [&](std::string_view property, double value, const std::optional<double>& expected) {
        if (expected && !(std::abs(value - *expected) <= tolerance))
            mismatches.push_back(fmt::format("{} {} {:.1f} ≠ {}", source, property, value, *expected));
    };
    check("width", found.width, s.width);
    check("height", found.height, s.height);
    // Positions are measured from the given origin: a found x of 120 with an origin of 100 is
    // compared as 20. Sizes need no such shift.
    check("x", found.x - origin_x, s.x);
    check("y", found.y - origin_y, s.y);
}

// The native property comparison: an expectation whose read-back is absent is unread.
void compare_native(std::string_view name, const std::optional<std::string>& read_back,
                    const std::optional<std::string>& expected, bool equal, std::vector<std::string>& unread,
                    std::vector<std::string>& mismatches) {
    // The order matters: a property nobody asked about is dropped first, then one without a
    // read-back is listed as unread, and only then is the caller's verdict looked at. The caller
    // may therefore pass equal as false when either side is empty.
    if (!expected) return;
    if (!read_back) {
        unread.emplace_back(name);
        return;
    }
    if (!equal) mismatches.push_back(fmt::format("native {} {} ≠ expected {}", name, *read_back, *expected));
}

// Gives flags the text form compare_native prints, keeping an absent value absent so that it still
// ends up as unread.
std::optional<std::string> flag_text(const std::optional<bool>& flag) {
    if (!flag) return std::nullopt;
    return *flag ? "true" : "false";
}

std::optional<std::string> number_text(const std::optional<double>& number) {
    if (!number) return std::nullopt;
    return fmt::format("{}", *number);
}

// Attempts of `focus` that saw no change since the last success, for every element.
std::atomic<std::uint32_t> focus_waits{0};

}  // namespace

ScriptResponse run(const k::AssertVisible& s) {
    if (auto failure = require_visible_frame(s.id)) return *failure;
    return reply_ok();
}

ScriptResponse run(const k::AssertMissing& s) {
    // Presence in the tree alone fails this step, even if the element has no visible frame. The
    // failure is retryable because the element may yet be removed.
    if (resolve_script_element(s.id)) return reply_fail(fmt::format("element {} is present", qtext(s.id)), true);
    return reply_ok();
}

ScriptResponse run(const k::AssertHidden& s) {
    auto node = resolve_script_element(s.id);
    // An element that isn't in the tree counts as hidden, so this step passes where assert-visible
    // would fail.
    if (!node) return reply_ok();
    std::optional<Rect> frame = tree_frame(*node.value);
    bool hidden = !frame || !(frame->width > 0) || !(frame->height > 0);
    // The native peer is asked only when the tree still gives the element a real size. It must
    // report shown as false explicitly; an absent answer leaves the element counted as shown.
    if (!hidden) {
        std::optional<NativeAccessibilityInfo> info = native_info(*node.value);
        hidden = info && info->present && info->shown == false;
    }
    if (hidden) return reply_ok();
    return reply_fail(fmt::format("element {} is shown", qtext(s.id)), true);
}

ScriptResponse run(const k::AssertText& s) {
    auto snapshot = describe_script_element(s.id);
    if (!snapshot) return snapshot.failure;
    std::string found = l10n_strip_isolation_marks(snapshot.value->text);
    // A localization key takes precedence over literal text. With neither given, the step expects
    // an empty text.
    std::string expected = s.key ? translate_key(*s.key, s.args) : s.text.value_or("");
    // Marks are stripped from both sides, since translated text can carry invisible isolation
    // marks around its arguments that would make equal-looking strings differ.
    expected = l10n_strip_isolation_marks(expected);
    if (found == expected) return reply_ok();
    return reply_fail(fmt::format("{}: expected {}, found {}", qtext(s.id), qtext(expected), qtext(found)), true);
}

ScriptResponse run(const k::AssertValue& s) {
    auto snapshot = describe_script_element(s.id);
    if (!snapshot) return snapshot.failure;
    const vyr::core::NodeDescription& d = *snapshot.value;
    const double number = snapshot_number(d);
    const bool flag = d.checked != 0;
    // The JSON type of the expected value picks which part of the node is compared: its text,
    // number or checked state. Null, arrays and objects match no branch, so they fail. Numbers
    // must be less than 0.5 apart: against an expected 3, 3.4 passes and 3.5 fails.
    bool equal = false;
    if (s.value.is_string())
        equal = l10n_strip_isolation_marks(s.value.get<std::string>()) == l10n_strip_isolation_marks(d.text);
    else if (s.value.is_number()) equal = std::abs(s.value.get<double>() - number) < 0.5;
    else if (s.value.is_boolean()) equal = s.value.get<bool>() == flag;
    if (equal) return reply_ok();
    // The failure shows all three readings, which helps when the expected value was written with
    // the wrong JSON type.
    return reply_fail(fmt::format("{}: expected {}, probe text={} value={} flag={}", qtext(s.id), s.value.dump(),
                                  qtext(d.text), number, flag),
                      true);
}

ScriptResponse run(const k::AssertFrame& s) {
    // A single tolerance serves width, height, x and y, for both the tree's frame and the native
    // one.
    const double tolerance = s.tolerance.value_or(1.0);
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    std::optional<Rect> frame = tree_frame(*node.value);
    if (!frame) return reply_fail(fmt::format("{} has no frame", qtext(s.id)), true);
    // May be empty; the step then still checks the tree's frame and reports the native one as
    // unread.
    std::optional<Rect> native = native_bounds(native_info(*node.value));

    // Zero origins leave x and y as they were reported. The tree and the native side each keep
    // their own origin, because their rectangles need not share a coordinate space.
    double origin_x = 0, origin_y = 0, native_origin_x = 0, native_origin_y = 0;
    if (s.relative_to) {
        auto other = resolve_script_element(*s.relative_to);
        if (!other) return other.failure;
        std::optional<Rect> other_frame = tree_frame(*other.value);
        if (!other_frame) return reply_fail(fmt::format("{} has no frame", qtext(*s.relative_to)), true);
        origin_x = other_frame->x;
        origin_y = other_frame->y;
        std::optional<Rect> other_native = native_bounds(native_info(*other.value));
        if (other_native) {
            native_origin_x = other_native->x;
            native_origin_y = other_native->y;
        } else {
            // A native offset needs both native rectangles. If the reference element has none, the
            // native frame is dropped, sizes included, and ends up as unread.
            native.reset();
        }
    }

    // Both sources write into one list, so a single reply shows whether the tree, the native view
    // or both are off.
    std::vector<std::string> mismatches;
    compare_frame("Vyr", *frame, origin_x, origin_y, s, tolerance, mismatches);
    if (native) compare_frame("native", *native, native_origin_x, native_origin_y, s, tolerance, mismatches);
    if (!mismatches.empty()) return reply_fail(fmt::format("{}: {}", qtext(s.id), joined(mismatches)), true);
    // Reached only when the tree's own frame matched, so a mismatch there is never hidden behind
    // an unread note.
    if (!native) return reply_data({{"unread", {"frame"}}});
    return reply_ok();
}

ScriptResponse run(const k::AssertNative& s) {
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    std::optional<NativeAccessibilityInfo> info = native_info(*node.value);
    // The peer reports nothing when the native layer could not read the view.
    if (info && !info->present) info.reset();

    // The enabled state is checked in the tree first and fails the step at once. Otherwise a peer
    // that can't report it would leave only an unread note, even with the wrong state in the tree.
    // The native reading is compared further down.
    if (s.enabled) {
        auto snapshot = describe_script_element(s.id);
        if (!snapshot) return snapshot.failure;
        const bool enabled = snapshot.value->enabled != 0;
        if (enabled != *s.enabled)
            return reply_fail(fmt::format("{}: Vyr has enabled={}, expected {}", qtext(s.id), enabled, *s.enabled),
                              true);
    }

    std::vector<std::string> unread, mismatches;
    const std::optional<std::string> text = info ? info->text : std::nullopt;
    // The verdict is worked out here because text is compared without isolation marks, while the
    // message prints both texts as they are.
    compare_native("text", text, s.text,
                   text && s.text && l10n_strip_isolation_marks(*text) == l10n_strip_isolation_marks(*s.text), unread,
                   mismatches);
    const std::optional<double> number = info && info->has_number ? std::optional<double>(info->number) : std::nullopt;
    // The allowed difference is a thousandth of the expected number, but at least 0.001: an
    // expected 2000 accepts up to 2 either way, an expected 0.5 only 0.001.
    compare_native("number", number_text(number), number_text(s.number),
                   number && s.number && std::abs(*number - *s.number) <= std::max(std::abs(*s.number), 1.0) * 0.001,
                   unread, mismatches);
    // Comparing the two optionals directly is enough, because compare_native handles an empty one
    // on either side before it uses the result.
    auto flag = [&](std::string_view name, const std::optional<bool>& read_back, const std::optional<bool>& expected) {
        compare_native(name, flag_text(read_back), flag_text(expected), read_back == expected, unread, mismatches);
    };
    flag("checked", info ? info->toggled : std::nullopt, s.checked);
    flag("enabled", info ? info->enabled : std::nullopt, s.enabled);
    flag("visible", info ? info->shown : std::nullopt, s.visible);

    // A mismatch wins over unread properties, which are then left out of the reply.
    if (!mismatches.empty()) return reply_fail(fmt::format("{}: {}", qtext(s.id), joined(mismatches)), true);
    return unread_reply(unread);
}

ScriptResponse run(const k::AssertNoPlaceholders& s) {
    // Collects the placeholder kinds that the step's allow list doesn't name; a single one left is
    // enough to fail.
    std::vector<std::string> kinds;
    for (std::string& kind : vyr::core::placeholder_kinds_snapshot())
        if (!text_list_contains(s.allow, kind)) kinds.push_back(std::move(kind));
    if (kinds.empty()) return reply_ok();
    return reply_fail(fmt::format("rendered a placeholder for {} — no renderer on this backend. Enable the piece's "
                                  "feature for this toolkit, or add the kind to `allow:` if the gap is intended.",
                                  fmt::join(kinds, ", ")),
                      true);
}

ScriptResponse run(const k::Focus& s) {
    // Leaving the flag out asks for focus; false asks for it to be released.
    const bool wanted = s.focused.value_or(true);
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    vyr::core::with_tree([&](TreeOps& t) { t.tree_trap_focus(*node.value, wanted); });
    // The drain runs between the request and the read-back so that effects of the focus change are
    // applied before the state is judged.
    vyr::reactive::reactive_drain();
    auto snapshot = describe_script_element(s.id);
    if (!snapshot) return snapshot.failure;
    // Success resets the counter. It is shared by all elements, so waits left over from one would
    // otherwise shorten the wait of the next.
    if ((snapshot.value->focused != 0) == wanted) {
        focus_waits = 0;
        return reply_ok();
    }
    // A toolkit that never reports the change is waited for ten attempts, then believed.
    if (focus_waits.fetch_add(1) <= 9)
        return reply_fail(fmt::format("{}: waiting for the toolkit to report focused={}", qtext(s.id), wanted), true);
    // fetch_add returns the count before adding: attempts one to ten see 0 to 9 and fail as
    // retryable, the eleventh sees 10 and gets here. It replies with success although the state
    // was never confirmed, and the reset gives the next focus step its full ten attempts.
    focus_waits = 0;
    return reply_ok();
}

ScriptResponse run(const k::AssertFocused& s) {
    // Only reads the state and never moves the focus. It has no attempt limit either, so after a
    // focus step that was merely believed, this one can still fail.
    const bool wanted = s.focused.value_or(true);
    auto snapshot = describe_script_element(s.id);
    if (!snapshot) return snapshot.failure;
    const bool found = snapshot.value->focused != 0;
    if (found == wanted) return reply_ok();
    return reply_fail(fmt::format("{}: expected focused={}, found focused={}", qtext(s.id), wanted, found), true);
}

}  // namespace vyr::script::steps
