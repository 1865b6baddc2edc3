// Pointer and gesture steps: each synthesizes the events the native recognisers
// raise and hands them to the tree, so its gesture rules and handlers react as
// to real input. Points are in the element's own coordinates.

#include "steps.hpp"
#include "vyr/core/runtime/context.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/effect.hpp"

namespace vyr::script::steps {

namespace ev = vyr::core::ev;
using vyr::core::NativeEvent;
using vyr::core::NodeId;
using vyr::core::TreeOps;

namespace {

using ev::kPhaseBegan, ev::kPhaseChanged, ev::kPhaseEnded;

// Without a count a gesture gets 4 intermediate events, and an explicit 0 is raised to 1. The
// result is therefore at least 1, which the callers rely on because they divide by it.
std::uint32_t step_count(std::optional<std::uint32_t> steps) { return steps ? std::max<std::uint32_t>(*steps, 1) : 4; }

// The element's centre: half its frame, (0, 0) without one.
std::pair<double, double> centre(NodeId node) { return default_point(node, std::nullopt); }

// Runs one step against the node of id; f delivers to the packed node.
template <class F>
ScriptResponse on_element(std::string_view id, F&& f) {
    // A failed lookup is handed back as it came, so f runs only with a resolved node. f gets the
    // node twice: the id serves geometry lookups, the packed form is the address for event
    // delivery.
    auto node = resolve_script_element(id);
    if (!node) return node.failure;
    return std::forward<F>(f)(*node.value, vyr::core::node_id_pack(*node.value));
}

// A begin, the step count's changes and an end at the element's centre, each
// drained: event(k, n, x, y) is the begin for k = 0 and the end for k = n + 1.
template <class Event>
ScriptResponse phased_at_centre(std::string_view id, std::optional<std::uint32_t> steps, Event event) {
    return on_element(id, [&](NodeId node, std::uint64_t packed) {
        // The centre is read once, before the first event. Handlers may move or resize the element
        // while the gesture runs, but its events keep reporting the same point.
        auto [cx, cy] = centre(node);
        const std::uint32_t n = step_count(steps);
        // The bound is inclusive, so the default of 4 steps delivers six events: begin at k = 0,
        // changes at k = 1 to 4 and the end at k = 5. Draining after each one lets its effects
        // settle before the next arrives.
        for (std::uint32_t k = 0; k <= n + 1; ++k) deliver_and_drain(packed, event(k, n, cx, cy));
        return reply_ok();
    });
}

// Modifiers stay held for the length of the events, and are released in every case.
struct HeldModifiers {
    explicit HeldModifiers(const std::vector<std::string>& names) {
        // With no names the flags are left as they were, but the destructor still resets them to 0
        // at the end of the scope.
        if (!names.empty()) vyr::core::test_flags_set(true, modifier_bits(names));
    }
    ~HeldModifiers() { vyr::core::test_flags_set(false, 0); }
    // Not copyable, because a copy going out of scope first would release the modifiers while the
    // original is still meant to hold them.
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;
};

}  // namespace

// An edge takes precedence over x and y; with none of the three, the element itself is scrolled
// into view within its enclosing scroll. An unknown edge fails for good since retrying cannot
// change the argument, while a scroll that is refused may be retried.
ScriptResponse run(const k::ScrollTo& s) {
    auto node = resolve_script_element(s.id);
    if (!node) return node.failure;
    using T = vyr::core::ScrollTarget;
    // Stays empty when the step names neither an edge nor an offset, and that emptiness selects
    // the call used below.
    std::optional<T> target;
    if (s.edge) {
        if (*s.edge == "top") target = T{T::Top{}};
        else if (*s.edge == "bottom") target = T{T::Bottom{}};
        else if (*s.edge == "leading") target = T{T::Leading{}};
        else if (*s.edge == "trailing") target = T{T::Trailing{}};
        else
            return reply_fail(fmt::format("scroll_to: unknown edge {} (top|bottom|leading|trailing)", qtext(*s.edge)),
                              false);
    } else if (s.x || s.y) {
        // One coordinate is enough, and the other becomes 0: y = 120 alone scrolls to (0, 120), so
        // a horizontal position is not preserved.
        target = T{T::Offset{s.x.value_or(0.0), s.y.value_or(0.0)}};
    }
    if (target) {
        if (!vyr::core::with_tree([&](TreeOps& t) { return t.scroll_reveal(*node.value, *target, false); }))
            return reply_fail(fmt::format("scroll_to: {} does not support this scroll target", qtext(s.id)), true);
    } else if (!vyr::core::with_tree([&](TreeOps& t) { return t.tree_scroll_to(*node.value, false); })) {
        return reply_fail(fmt::format("scroll_to: {} has no enclosing scroll", qtext(s.id)), true);
    }
    // Runs the effects that the scroll triggered before the reply, so the next step sees their
    // outcome.
    vyr::reactive::reactive_drain();
    return reply_ok();
}

// The guards run in a fixed order: settle, optional absence, visible frame, enabled. Events are
// delivered only once they have passed, so a tap that fails a guard has sent nothing and can be
// tried again.
ScriptResponse run(const k::Tap& s) {
    if (auto unsettled = settle_check()) return *unsettled;
    // Comes after the settle check so that absence is judged on a settled tree. An element that is
    // still being mounted would otherwise count as missing and the tap would be skipped with
    // success.
    if (s.if_present && !vyr::core::with_tree([&](TreeOps& t) { return t.tree_find_by_element_id(s.id); }))
        return reply_ok();
    if (auto hidden = require_visible_frame(s.id)) return *hidden;
    auto description = describe_script_element(s.id);
    if (!description) return description.failure;
    // Only the value 0 blocks the tap. The failure is retryable because the element may become
    // enabled later.
    if (description.value->enabled == 0) return reply_fail(fmt::format("{} is disabled", qtext(s.id)), true);
    return on_element(s.id, [&](NodeId node, std::uint64_t packed) {
        auto [x, y] = default_point(node, s.at);
        // Lives until the lambda returns, so the modifiers are still down during the drain and
        // effects that run there see them too.
        HeldModifiers held(s.modifiers);
        std::uint32_t n = s.repeat ? std::max<std::uint32_t>(*s.repeat, 1) : 1;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Every repetition sends both a click and a tap, in that order, so both kinds of
            // handler react. The drain waits until the loop is over: a repeat of 3 delivers six
            // events and then drains once.
            vyr::core::tree_event_deliver(packed, ev::Click{});
            vyr::core::tree_event_deliver(packed, ev::Tap{x, y});
        }
        vyr::reactive::reactive_drain();
        return reply_ok();
    });
}

ScriptResponse run(const k::Press& s) {
    return on_element(s.id, [&](NodeId node, std::uint64_t packed) {
        auto [x, y] = default_point(node, s.at);
        // The last field tells whether the pointer is down: a plain press step sends true, and one
        // with release set sends false. Press and release are thus two separate steps, and a press
        // is not released here on its own.
        deliver_and_drain(packed, ev::Press{x, y, !s.release});
        return reply_ok();
    });
}

ScriptResponse run(const k::LongPress& s) {
    return on_element(s.id, [&](NodeId node, std::uint64_t packed) {
        auto [x, y] = default_point(node, s.at);
        deliver_and_drain(packed, ev::LongPress{x, y});
        return reply_ok();
    });
}

ScriptResponse run(const k::DoubleTap& s) {
    return on_element(s.id, [&](NodeId node, std::uint64_t packed) {
        auto [x, y] = default_point(node, s.at);
        deliver_and_drain(packed, ev::DoubleTap{x, y});
        return reply_ok();
    });
}

// Sends one frame that holds all the points of the step. The phase is shared, so a single step
// cannot lift one finger while another moves. An unknown phase name is rejected before anything is
// delivered.
ScriptResponse run(const k::Touches& s) {
    return on_element(s.id, [&](NodeId, std::uint64_t packed) {
        std::uint8_t phase = 0;
        if (s.phase && *s.phase != "began") {
            if (*s.phase == "moved") phase = 1;
            else if (*s.phase == "ended") phase = 3;
            else if (*s.phase == "cancelled") phase = 4;
            else
                return reply_fail(
                    fmt::format("unknown touch phase {} (began, moved, ended or cancelled)", qtext(*s.phase)), false);
        }
        std::vector<vyr::core::PointerSample> samples;
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            vyr::core::PointerSample touch;
            touch.x = s.points[i].x;
            touch.y = s.points[i].y;
            // The position in the list is the identity of the touch. A sequence of steps must keep
            // its points in the same order for a finger to keep its id from began to ended.
            touch.id = i;
            touch.pressure = 1.0;
            touch.phase = phase;
            touch.kind = 0;
            samples.push_back(touch);
        }
        deliver_and_drain(packed, ev::PointerFrame{std::move(samples)});
        return reply_ok();
    });
}

ScriptResponse run(const k::Pointer& s) {
    std::optional<std::uint8_t> kind = pointer_kind_from_name(s.kind);
    if (!kind) return reply_fail(fmt::format("unknown pointer kind {} (touch, mouse or stylus)", qtext(s.kind)), false);
    // A change of pointer kind belongs to no element, so it goes out without a target and no id is
    // resolved.
    deliver_and_drain(vyr::core::kNoTarget, ev::PointerKindChanged{*kind});
    return reply_ok();
}

// Moves in a straight line at even intervals. The translation in each event is the total since the
// start, not the distance from the previous event. From (0, 0) to (100, 40) in 4 steps, the
// changes report (25, 10), (50, 20), (75, 30) and (100, 40), and the end repeats the last one.
ScriptResponse run(const k::Drag& s) {
    return on_element(s.id, [&](NodeId, std::uint64_t packed) {
        HeldModifiers held(s.modifiers);
        const double x0 = s.from.x, y0 = s.from.y, x1 = s.to.x, y1 = s.to.y;
        const std::uint32_t n = step_count(s.steps);
        deliver_and_drain(packed, ev::Pan{x0, y0, 0, 0, kPhaseBegan});
        for (std::uint32_t k = 1; k <= n; ++k) {
            // The cast keeps the division in floating point; with integers the fraction would be 0
            // until the final step.
            double f = static_cast<double>(k) / n;
            double x = x0 + (x1 - x0) * f, y = y0 + (y1 - y0) * f;
            deliver_and_drain(packed, ev::Pan{x, y, x - x0, y - y0, kPhaseChanged});
        }
        // Sent before the end event, so the release speed is already known when handlers treat the
        // drag as finished. It is not drained separately; the end event's drain covers both.
        if (s.velocity) vyr::core::tree_event_deliver(packed, ev::Velocity{s.velocity->x, s.velocity->y, 5});
        deliver_and_drain(packed, ev::Pan{x1, y1, x1 - x0, y1 - y0, kPhaseEnded});
        return reply_ok();
    });
}

ScriptResponse run(const k::Hover& s) {
    return on_element(s.id, [&](NodeId node, std::uint64_t packed) {
        auto [x, y] = default_point(node, s.at);
        deliver_and_drain(packed, ev::Hover{x, y, s.leave ? kPhaseEnded : kPhaseBegan});
        return reply_ok();
    });
}

// Unlike the drag step, each change carries only its own share of the movement. With by.x = 80 and
// 4 steps, four changes of 20 add up to 80, so begin and end must carry zero or the total would be
// off.
ScriptResponse run(const k::Pan& s) {
    return phased_at_centre(s.id, s.steps, [&](std::uint32_t k, std::uint32_t n, double cx, double cy) {
        if (k == 0) return NativeEvent{ev::PanBy{0, 0, cx, cy, kPhaseBegan}};
        if (k > n) return NativeEvent{ev::PanBy{0, 0, cx, cy, kPhaseEnded}};
        return NativeEvent{ev::PanBy{s.by.x / n, s.by.y / n, cx, cy, kPhaseChanged}};
    });
}

// The scale is absolute and measured from 1.0, not a factor relative to the previous event. For a
// scale of 2 in 4 steps the changes report 1.25, 1.5, 1.75 and 2.0, and the end repeats 2.0.
ScriptResponse run(const k::Pinch& s) {
    return phased_at_centre(s.id, s.steps, [&](std::uint32_t k, std::uint32_t n, double cx, double cy) {
        if (k == 0) return NativeEvent{ev::Pinch{1.0, cx, cy, kPhaseBegan}};
        if (k > n) return NativeEvent{ev::Pinch{s.scale, cx, cy, kPhaseEnded}};
        return NativeEvent{ev::Pinch{1.0 + k * (s.scale - 1.0) / n, cx, cy, kPhaseChanged}};
    });
}

// The angle accumulates from 0. A rotation of 90 in 4 steps reports 22.5, 45, 67.5 and 90, and the
// end event repeats the full angle.
ScriptResponse run(const k::Rotate& s) {
    return phased_at_centre(s.id, s.steps, [&](std::uint32_t k, std::uint32_t n, double cx, double cy) {
        if (k == 0) return NativeEvent{ev::Rotate{0.0, cx, cy, kPhaseBegan}};
        if (k > n) return NativeEvent{ev::Rotate{s.rotation, cx, cy, kPhaseEnded}};
        return NativeEvent{ev::Rotate{k * s.rotation / n, cx, cy, kPhaseChanged}};
    });
}

}  // namespace vyr::script::steps
