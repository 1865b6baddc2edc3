// The pump, which handles queued native events and operation results once
// the tree is free, the delivery to handlers, and the named accesses. It
// stands on the access layer below (tree_access.cpp).

#include "vyr/core/tree/tree_driver.hpp"

#include "tree/tree_state.hpp"

#include "vyr/core/runtime/command_routes.hpp"
#include "vyr/core/tree/context_menu.hpp"

#include "vyr/core/runtime/conformance.hpp"
#include "vyr/core/tree/list.hpp"
#include "vyr/core/tree/images.hpp"
#include "vyr/core/runtime/lifecycle.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/nav.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/runtime/posted_task.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/poster.hpp"
#include "vyr/reactive/signal.hpp"
#include "tree/gestures.hpp"

namespace vyr::core {

namespace {

// Takes native events and operation results from the thread's queue and brings each to its
// receiver: a waiting task, a menu or toolbar route, navigation, or the handlers of a node.
// native_event_sink feeds the queue, and pump_pending_ops empties it in passes, running the
// reactive effects after each one, until nothing new is queued. Tree accesses are kept short and
// end before handlers are called, so a handler can use the tree itself. The named accesses at the
// end wrap single tree operations for callers.
constexpr std::string_view kLogTarget = "vyr_core::tree";

}  // namespace

void native_event_sink(NativeViewKey key, NativeEvent event) {
    // A false result means the event ends here: neither the observer nor the queue sees it.
    if (!list_event_translate(key, event)) return;
    tree_event_deliver(key, std::move(event));
}

// ---------------------------------------------------------------------------
// Delivery to handlers

std::vector<EventHandler> in_tree_wrapper_handlers(TreeOps& tree, NodeId node) {
    std::vector<EventHandler> out;
    for (NodeId w : tree.tree_wrapper_chain(node)) {
        std::vector<EventHandler> hs = tree.tree_event_handlers(w);
        out.insert(out.end(), hs.begin(), hs.end());
    }
    return out;
}

// Collects the handlers first and calls them afterwards from its own list, so a handler that adds
// or removes handlers does not disturb this delivery. An event without a target goes to the root
// node.
void tree_event_dispatch_handlers(std::uint64_t target, const NativeEvent& event) {
    NodeId node = target == kNoTarget ? with_tree([](TreeOps& t) { return t.tree_root(); }) : node_id_unpack(target);
    if (std::optional<GestureKind> kind = gesture_kind_of(event)) {
        std::optional<NodeId> redirected =
            with_tree([&](TreeOps& t) { return t.tree_event_target(node, static_cast<std::uint8_t>(*kind)); });
        if (redirected) node = *redirected;
    }
    std::vector<EventHandler> handlers = with_tree([&](TreeOps& t) { return t.tree_event_handlers(node); });
    // Key and focus events also go to the wrappers around the node. The node's own handlers come
    // first, then those of the wrappers in chain order.
    if (event.is<ev::Key>() || event.is<ev::FocusChanged>()) {
        std::vector<EventHandler> more = with_tree([&](TreeOps& t) { return in_tree_wrapper_handlers(t, node); });
        handlers.insert(handlers.end(), more.begin(), more.end());
    }
    if (handlers.empty()) return;
    vyr::reactive::reactive_batch_core_a([&] {
        for (const EventHandler& h : handlers) (*h)(event);
    });
}

// ---------------------------------------------------------------------------
// The pump

namespace {

// These events answer a request that some task may be waiting on, so contain_pass_failure keeps
// them while it drops the rest.
bool is_operation_result(const NativeEvent& e) {
    return e.is<ev::DialogResponse>() || e.is<ev::ImageRegistered>() || e.is<ev::ViewCaptured>() ||
           e.is<ev::CanvasImageRendered>() || e.is<ev::ImageResult>();
}

void route_menu_command(std::uint64_t id) {
    if (auto route = command_routes().menu_command) route(id);
}

// An item of one view's own menu: the node's menu-action handler takes it; a
// node without one (it went meanwhile) leaves it to the application's actions.
void route_node_menu_command(std::uint64_t target, std::uint64_t id) {
    const NodeId node = node_id_unpack(target);
    std::shared_ptr<const ContextMenu> menu = with_tree([&](TreeOps& t) { return t.tree_context_menu_of(node); });
    // A plain item list or a provider carries no handler, so its command falls through to the
    // application's route, just like a missing menu.
    if (const auto* handler = menu ? std::get_if<MenuActionHandler>(&menu->value) : nullptr; handler && *handler) {
        MenuActionHandler run = *handler;
        vyr::reactive::reactive_batch_core_a([&] { (*run)(id); });
        return;
    }
    route_menu_command(id);
}

// Names the input an inert node must not receive. What ends an interaction still passes: a Press
// with down set is held back, its release is not, and a Hover is let through in its ended phase. A
// node that turns inert in mid-press therefore still sees the release.
bool filtered_input(const NativeEvent& e) {
    switch (e.tag()) {
        case tag_of<ev::Click>:
        case tag_of<ev::Tap>:
        case tag_of<ev::LinkClicked>:
        case tag_of<ev::LongPress>:
        case tag_of<ev::DoubleTap>:
        case tag_of<ev::PointerFrame>:
        case tag_of<ev::Reserved<21>>:
        case tag_of<ev::Pan>:
        case tag_of<ev::Pinch>:
        case tag_of<ev::Rotate>:
        case tag_of<ev::PanBy>:
        case tag_of<ev::Key>: return true;
        case tag_of<ev::Press>: return e.get_if<ev::Press>()->down;
        case tag_of<ev::Hover>: return e.get_if<ev::Hover>()->phase != ev::kPhaseEnded;
        default: return false;
    }
}

void set_focused_through_tree(std::uint64_t target, bool gained) {
    if (target == kNoTarget) return;  // focus belongs to a node
    with_tree([&](TreeOps& t) { t.tree_set_focused(node_id_unpack(target), gained); });
}

void route_native(PendingOp op) {
    detail::TreeThreadState& s = detail::tree_state();
    // This refers into op, so the event must not be read through it once op or op.event has been
    // moved from; the branches below choose and resolve first and move last.
    const NativeEvent& e = op.event;
    if (const auto* focus = e.get_if<ev::FocusChanged>()) {
        // With a loss for A at hand and a gain for B in the queue, B is recorded and its handlers
        // run first, then A's loss follows. Focus thus moves from A to B without a gap in which no
        // node has it.
        if (!focus->focused) {
            // A gain for another node queued behind this loss is handled first.
            for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
                const auto* f = it->event.get_if<ev::FocusChanged>();
                if (it->target != op.target && f && f->focused) {
                    PendingOp gain = std::move(*it);
                    // The entry is taken out before its handlers run, because they may queue
                    // events and so invalidate the iterator. The loop must end after this for the
                    // same reason.
                    s.queue.erase(it);
                    set_focused_through_tree(gain.target, true);
                    tree_event_dispatch_handlers(gain.target, gain.event);
                    break;
                }
            }
        }
        set_focused_through_tree(op.target, focus->focused);
    }
    // Velocity stops here and reaches no node handler.
    if (e.is<ev::Velocity>()) return;
    if (const auto* kind = e.get_if<ev::PointerKindChanged>()) {
        detail::TreeThreadState& st = detail::tree_state();
        // The signal is made at the first change of pointer kind; until then
        // pointer_kind_current() is empty. It starts from the tree's primary input kind and then
        // takes the new value.
        if (!st.pointer_kind) {
            std::uint8_t initial = with_tree_primary_input_kind();
            // The root owner holds the signal, so it is not disposed along with whatever scope
            // happens to be current when the first change arrives.
            st.pointer_kind = vyr::reactive::reactive_with_owner(vyr::reactive::reactive_root_owner(), [&] {
                return vyr::reactive::signal_new_core_a(std::uint8_t{initial});
            });
        }
        st.pointer_kind->set(kind->kind);
        return;
    }
    // The check is made on the node that was hit, before any gesture is redirected to another one.
    if (op.target != kNoTarget && filtered_input(e)) {
        NodeId node = node_id_unpack(op.target);
        if (with_tree([&](TreeOps& t) { return t.tree_is_inert(node); })) return;
    }
    std::vector<PendingOp> deliver;
    // Asks the tree which node takes this kind of gesture, and stays with the original node if it
    // names none.
    auto resolve = [&](GestureKind kind) {
        NodeId node = node_id_unpack(op.target);
        auto byte = static_cast<std::uint8_t>(kind);
        return with_tree([&](TreeOps& t) { return t.tree_event_target(node, byte); }).value_or(node);
    };
    if (op.target == kNoTarget) {
        deliver.push_back(std::move(op));
    } else if (e.is<ev::Tap>() || e.is<ev::PanBy>()) {
        NodeId node = resolve(e.is<ev::Tap>() ? GestureKind::Tap : GestureKind::Pan);
        deliver.push_back(PendingOp{node_id_pack(node), std::move(op.event)});
    } else if (e.is<ev::Press>() || e.is<ev::Pan>()) {
        bool press = e.is<ev::Press>();
        NodeId node = resolve(press ? GestureKind::Press : GestureKind::Drag);
        // The gesture rules return the deliveries to make, each with its own target, so the loop
        // below works from a list and not from a single event.
        deliver = press ? detail::gesture_press_rule(node, e) : detail::gesture_drag_rule(node, e);
    } else {
        deliver.push_back(std::move(op));
    }
    for (const PendingOp& d : deliver) tree_event_dispatch_handlers(d.target, d.event);
}

// Results, menu and toolbar commands and lifecycle changes have receivers of their own and leave
// here. What remains goes to route_native.
void route(PendingOp op) {
    const NativeEvent& e = op.event;
    switch (e.tag()) {
        case tag_of<ev::DialogResponse>: {
            const auto& r = *e.get_if<ev::DialogResponse>();
            present_respond(r.token, dialog_response_from_native(r.kind, r.number, r.text));
            return;
        }
        case tag_of<ev::ImageRegistered>:
        case tag_of<ev::CanvasImageRendered>:
        case tag_of<ev::ViewCaptured>:
        case tag_of<ev::ImageResult>: image_outcome_deliver(e); return;
        case tag_of<ev::MenuBarItem>:
            if (op.target != kNoTarget) route_node_menu_command(op.target, e.get_if<ev::MenuBarItem>()->id);
            else route_menu_command(e.get_if<ev::MenuBarItem>()->id);
            return;
        case tag_of<ev::ToolbarItem>: {
            const auto& t = *e.get_if<ev::ToolbarItem>();
            if (auto route = command_routes().toolbar_action) route(t.item, t.action);
            return;
        }
        case tag_of<ev::Lifecycle>:
            lifecycle_emit(static_cast<LifecyclePhase>(e.get_if<ev::Lifecycle>()->phase));
            return;
        default: break;
    }
    // Only a back request without a target belongs to navigation; one aimed at a node goes on to
    // that node's handlers.
    if (e.is<ev::BackRequested>() && op.target == kNoTarget) {
        nav_release_back();
        return;
    }
    route_native(std::move(op));
}

// After a contained failure: input and commands queued behind the failure are
// dropped, but results that tasks are waiting for are kept and handled next.
void contain_pass_failure(std::exception_ptr failure) {
    detail::TreeThreadState& s = detail::tree_state();
    std::string cause = vyr::process::panic_message(failure, "unknown panic");
    vyr::process::log_warn(kLogTarget,
                           "a native event handler panicked and was contained — the app continues, but "
                           "reactive/UI state may be inconsistent until the next interaction. Cause: {}",
                           cause);
    // The order of the kept results is unchanged: a queue of Click, ImageResult, Key,
    // DialogResponse becomes ImageResult, DialogResponse.
    std::deque<PendingOp> kept;
    for (PendingOp& op : s.queue)
        if (is_operation_result(op.event)) kept.push_back(std::move(op));
    s.queue = std::move(kept);
    // The request is withdrawn here because pump_pending_ops itself arranges the next run if any
    // results were kept.
    s.ops_queued = false;
    vyr::reactive::reactive_reset_runtime();
    if (vyr::process::ResetHook hook = vyr::process::reset_hook()) hook();
}

}  // namespace

void pump_pending_ops() {
    detail::TreeThreadState& s = detail::tree_state();
    // One pump runs at a time on a thread. A nested call, such as from a handler that raises an
    // event, returns at once, and the running loop picks up the new entry.
    if (s.pump_running) return;
    s.pump_running = true;
    // Resets the flag on each way out. It asks for the state only if alive, since tree_state()
    // would panic after teardown.
    struct Clear {
        ~Clear() {
            if (detail::TreeThreadState* alive = detail::tree_state_if_alive()) alive->pump_running = false;
        }
    } clear;
    bool contained = false;
    std::uint32_t handled = 0;
    auto stop = [&](std::uint32_t passes) {
        vyr::process::log_warn(kLogTarget,
                               "the pending-op pump stopped after {} passes and {} events: handlers or effects keep "
                               "queuing new ones; {} wait for the next tree access",
                               passes, handled, detail::tree_state().queue.size());
        // Leaves a request behind, so the next tree access resumes with the remaining entries.
        detail::tree_state().ops_queued = true;
    };
    try {
        for (std::uint32_t pass = 0;; ++pass) {
            if (pass == kPumpPassLimit) {
                stop(pass);
                break;
            }
            // Each pass begins with the image releases and the current route, so that handlers run
            // against an up-to-date route.
            image_releases_flush();
            ++detail::tree_state().drain_count;
            nav_publish_route();
            bool cut = false;
            for (;;) {
                detail::TreeThreadState& st = detail::tree_state();
                if (st.queue.empty()) break;
                // The count runs over all passes of this pump, not per pass. It is tested only
                // with an entry waiting, so a queue that empties exactly at the limit is not cut
                // short.
                if (handled == kPumpEventLimit) {
                    cut = true;
                    break;
                }
                // The entry leaves the queue before it is routed: its handlers may add to the
                // queue, and the focus rule searches and erases what is behind it.
                PendingOp op = std::move(st.queue.front());
                st.queue.pop_front();
                ++handled;
                route(std::move(op));
            }
            if (cut) {
                // Passes count from 0, so a cut in the first one is reported as 1. At the pass
                // limit the pass has not begun, and its number already equals the passes done.
                stop(pass + 1);
                break;
            }
            // Effects run only after the queue is empty, so they see the outcome of all events of
            // the pass. They may queue new entries, which is why the queue is tested again below.
            vyr::reactive::reactive_drain();
            nav_publish_route();
            // Observers are told after the route is published, so they find the new one in place.
            nav_notify_observers();
            if (detail::tree_state().queue.empty()) break;
        }
    } catch (...) {
        contain_pass_failure(std::current_exception());
        contained = true;
    }
    // Only a contained failure needs this: it left the loop early, so the kept results have not
    // been handled. With no poster for the main thread they wait for the next tree access.
    if (contained && !detail::tree_state().queue.empty()) {
        // The kept results run in a fresh pump on the next turn of the loop.
        if (vyr::reactive::main_poster_installed()) vyr::reactive::post_to_main([] { pump_pending_ops(); });
        else detail::tree_state().ops_queued = true;
    }
}

namespace {

// The comma expression hands the pump to the access layer during static initialisation and yields
// true for the constant. This is what lets the lower layer call up without knowing this one.
[[maybe_unused]] const bool pump_filled = (detail::tree_state_set_pump(pump_pending_ops), true);

}  // namespace

// ---------------------------------------------------------------------------
// Named accesses

void with_tree_run_layout() {
    with_tree([](TreeOps& t) { t.tree_run_layout(); });
}

// Requests a layout before running it, where with_tree_run_layout goes straight to the run.
void with_tree_layout_now() {
    with_tree([](TreeOps& t) {
        t.tree_request_layout();
        t.tree_run_layout();
    });
}

void with_tree_pump() {
    with_tree([](TreeOps& t) { t.tree_noop_b(); });
}

NodeId with_tree_root() {
    return with_tree([](TreeOps& t) { return t.tree_root(); });
}

std::optional<NodeId> try_with_tree_root() {
    return try_with_tree([](TreeOps& t) { return t.tree_root(); });
}

std::optional<std::string> with_tree_node_kind(NodeId node) {
    return with_tree([&](TreeOps& t) -> std::optional<std::string> {
        auto k = t.tree_node_kind(node);
        if (!k) return std::nullopt;
        // The name is copied while the tree is still held, so the result does not point into tree
        // memory.
        return std::string(*k);
    });
}

void with_tree_append_child(NodeId parent, NodeId child) {
    with_tree([&](TreeOps& t) { t.tree_append_child(parent, child); });
}

// Both steps share one access, so native events raised by either are not pumped in between.
void with_tree_detach_forget_root(NodeId node) {
    with_tree([&](TreeOps& t) {
        t.tree_forget_root(node);
        t.tree_detach(node);
    });
}

std::uint8_t with_tree_primary_input_kind() {
    // If the tree is held, absent or torn down, the kind is reported as 1.
    return try_with_tree([](TreeOps& t) { return t.tree_primary_input_kind(); }).value_or(1);
}

// False means the tree could not be reached; the relayout is then skipped and not made up later.
bool try_with_tree_relayout_all() {
    return try_with_tree([](TreeOps& t) {
        t.tree_invalidate_all_layout();
        t.tree_run_layout();
    });
}

void with_tree_open_url(std::string url) {
    // The conformance hook sees the address first; if it returns true, the tree is not asked to
    // open anything.
    if (conformance_open_url_hook(url)) return;
    with_tree([&](TreeOps& t) { t.tree_open_url(std::move(url)); });
}

// The two built-in text kinds are patched directly in the tree. Other kinds go through the text
// input registered for them, and the result is false if there is none.
bool with_tree_synthesize_text(NodeId node, std::string_view text) {
    std::string kind;
    bool patched = with_tree([&](TreeOps& t) {
        kind = std::string(t.tree_node_kind(node).value_or(std::string_view()));
        if (kind == "vyr.text_area") t.tree_update_node(node, std::any(patch::TextArea{std::string(text)}), false);
        else if (kind == "vyr.text_field")
            t.tree_update_node(node, std::any(patch::TextField{patch::Text{std::string(text)}}), false);
        else return false;
        return true;
    });
    // The registered input runs below, after the access has ended, so it may use the tree itself.
    // That is why the kind is carried out of the lambda.
    if (patched) return true;
    std::optional<PieceKeyInput> input = piece_key_input_of(kind);
    if (!input || !input->text) return false;
    input->text(node, text);
    return true;
}

// A non-empty accessibility label wins over the node's own description text. The outer optional is
// empty when the tree cannot be reached, the inner one when the node has neither text; callers get
// an empty result for both.
std::optional<std::string> with_tree_describe_node(std::uint64_t packed) {
    NodeId node = node_id_unpack(packed);
    std::optional<std::optional<std::string>> label = try_with_tree([&](TreeOps& t) -> std::optional<std::string> {
        if (auto record = t.tree_accessibility_record(node); record && record->label && !record->label->empty())
            return record->label;
        if (auto d = t.tree_describe_node(node); d && !d->text.empty()) return d->text;
        return std::nullopt;
    });
    return label ? *label : std::nullopt;
}

// False also covers a node without a description and a tree that cannot be reached at the moment.
bool with_tree_is_secure_field(std::uint64_t packed) {
    NodeId node = node_id_unpack(packed);
    std::optional<bool> secure = try_with_tree([&](TreeOps& t) {
        std::optional<NodeDescription> d = t.tree_describe_node(node);
        return d && d->secure;
    });
    return secure.value_or(false);
}

}  // namespace vyr::core
