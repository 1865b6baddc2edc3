// Gestures in the tree: enabling recognisers on a node's view, the drag axis,
// and the gesture queries (the nearest ancestor holding a gesture, a frame
// relative to an ancestor). The per-node state and the pump's press and drag
// rules are in gesture_rules.cpp.

#include "tree/gestures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "vyr/core/tree/tree.hpp"
#include "vyr/process/log.hpp"

namespace vyr::core {

namespace {

constexpr std::string_view kLogTarget = "vyr_core::tree";
constexpr int kViewSearchDepth = 15;

constexpr std::array<std::string_view, 10> kGestureNames{"Tap",  "LongPress", "DoubleTap", "Press",  "Touches",
                                                         "Drag", "Hover",     "Pinch",     "Rotate", "Pan"};

// The kind is an index into the table, so the order of the names decides the text. With ten names,
// kind 10 and above print as "?".
std::string_view gesture_name(std::uint8_t kind) { return kind < kGestureNames.size() ? kGestureNames[kind] : "?"; }

// An optional text the way a debug print shows it: None, or Some("text").
std::string optional_debug(const std::optional<std::string>& text) {
    if (!text) return "None";
    std::string out = "Some(\"";
    for (char c : *text) {
        // Only quotes and backslashes are escaped: a"b comes out as Some("a\"b").
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\")";
}

bool holds_any(const std::vector<std::uint8_t>& kinds, std::initializer_list<GestureKind> wanted) {
    return std::any_of(wanted.begin(), wanted.end(), [&](GestureKind k) {
        return std::find(kinds.begin(), kinds.end(), static_cast<std::uint8_t>(k)) != kinds.end();
    });
}

// A tap is held by any of the tapping kinds, a drag by any kind that follows a held pointer.
bool kinds_match(const std::vector<std::uint8_t>& kinds, std::uint8_t kind) {
    using enum GestureKind;
    // A node holding only LongPress therefore answers both a Tap and a Drag query, while the kinds
    // under default must match exactly.
    switch (static_cast<GestureKind>(kind)) {
        case Tap: return holds_any(kinds, {Tap, LongPress, DoubleTap, Press});
        case Drag: return holds_any(kinds, {LongPress, Press, Touches, Drag});
        default: return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    }
}

}  // namespace

// The kind is recorded before a view is looked for, so tree_gesture_ancestor finds the gesture
// even on a node where no native view turns up. A node that is no longer live is ignored.
void Tree::enable_gesture(NodeId node, std::uint8_t kind) {
    if (!lookup(node)) return;
    auto& kinds = gestures_[node];
    // Keeps each kind once in the list. Enabling a kind again still goes on to the backend call
    // below.
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    detail::gesture_state_ensure(node);
    std::optional<NodeId> v = view_under(node, kViewSearchDepth);
    if (!v) {
        vyr::process::log_warn(kLogTarget,
                               "enable_gesture({}) found no native view under the target node — the gesture will not "
                               "fire natively (attach it to a piece with a native handle)",
                               gesture_name(kind));
        return;
    }
    const Node& carrier = live(*v);
    // This case only warns; the recogniser is still added below.
    if (kind == static_cast<std::uint8_t>(GestureKind::Tap) && carrier.kind == "vyr.button") {
        vyr::process::log_warn(kLogTarget,
                               "tap gesture attached to native button {} (id: {}): use .action(...) instead of "
                               ".on_tap(...) or .on_tap_at(...). A separate gesture recognizer can delay pressed "
                               "feedback and bypass native keyboard, accessibility, and disabled behavior",
                               node_id_debug(*v), optional_debug(carrier.element_id));
    }
    // The recogniser sits on the view that was found but carries the id of the node asked for,
    // which may be a different one.
    backend_->add_gesture(*carrier.native_view, node_id_pack(node), kind);
}

void Tree::tree_set_pointer_mode(NodeId node, std::uint8_t mode) {
    if (!lookup(node)) return;
    // Set before the view search, so the drag rule knows the axis even when there is no native
    // view to tell. The rule turns an unknown mode into Free, while the backend gets the raw
    // value.
    detail::gesture_set_drag_axis(node, mode);
    if (std::optional<NodeId> v = view_under(node, kViewSearchDepth))
        backend_->set_manipulation_axes(*live(*v).native_view, node_id_pack(node), mode);
}

std::optional<NodeId> Tree::tree_gesture_ancestor(NodeId node, std::uint8_t kind) {
    const Node* n = lookup(node);
    if (!n) return std::nullopt;
    // Starts at the parent, so a gesture on the node itself does not count. Reaching a null parent
    // or a dead link answers nothing.
    for (NodeId cur = n->parent; !cur.is_null();) {
        const Node* a = lookup(cur);
        if (!a) return std::nullopt;
        if (auto it = gestures_.find(cur); it != gestures_.end() && kinds_match(it->second, kind)) return cur;
        cur = a->parent;
    }
    return std::nullopt;
}

std::optional<Rect> Tree::tree_frame_relative(NodeId node, NodeId ancestor) {
    // Frames are relative to the nearest ancestor with a native view.
    auto absolute = [&](NodeId id) -> std::optional<std::pair<double, double>> {
        const Node* n = lookup(id);
        if (!n || !n->frame) return std::nullopt;
        double x = n->frame->x, y = n->frame->y;
        // Ancestors without a native view are skipped because layout_pass has already added their
        // offset to the frames below them. A node stored at (13, 9) inside a viewless wrapper,
        // under a view at (100, 50), comes to (113, 59).
        for (NodeId cur = n->parent; const Node* p = lookup(cur); cur = p->parent) {
            if (p->native_view && p->frame) {
                x += p->frame->x;
                y += p->frame->y;
            }
        }
        return std::pair{x, y};
    };
    const Node* n = lookup(node);
    if (!n) return std::nullopt;
    bool on_chain = false;
    // Without this check two unrelated nodes would still give a difference. The walk starts at the
    // parent, so a node is not its own ancestor and asking for that answers nothing.
    for (NodeId cur = n->parent; const Node* p = lookup(cur); cur = p->parent) {
        if (cur == ancestor) {
            on_chain = true;
            break;
        }
    }
    if (!on_chain) return std::nullopt;
    auto from = absolute(node), to = absolute(ancestor);
    if (!from || !to) return std::nullopt;
    // absolute(node) has answered, which proves that n->frame is set. Both positions are sums up
    // the same chain, so what lies above the ancestor cancels out.
    return Rect{from->first - to->first, from->second - to->second, n->frame->width, n->frame->height};
}

}  // namespace vyr::core
