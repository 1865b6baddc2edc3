#pragma once
// Reaching the thread's tree, and what happens after each reach: native events
// and operation results wait in a per-thread queue and are pumped once the
// tree is free; deferred tasks run after the operation that held the tree.
//
//   with_tree([&](TreeOps& t) { t.tree_append_child(parent, child); });
//
// with_tree stops the program without an installed tree or on a re-entrant
// use; try_with_tree answers nothing instead; in_tree skips the after-access
// work because its caller does it.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/tree/tree_ops.hpp"
#include "vyr/process/borrow.hpp"

namespace vyr::core {

// Passes and events of one pump call, and rounds of one flush of deferred tasks, before
// the rest is left for the next tree access (a feedback loop must not freeze the UI).
inline constexpr std::uint32_t kPumpPassLimit = 64;
inline constexpr std::uint32_t kPumpEventLimit = 10000;
inline constexpr std::uint32_t kDeferredRoundLimit = 64;

inline constexpr std::string_view kNoTreeMessage = "vyr: no tree installed on this thread";

namespace detail {
using TreeCell = vyr::process::BorrowCell<std::unique_ptr<TreeOps>>;
using TreeGuard = TreeCell::Guard;
// Stops on a re-entrant borrow, then without an installed tree.
TreeGuard tree_borrow_strict();
// Nothing when the tree is held or none is installed.
std::optional<TreeGuard> tree_borrow_try();
}  // namespace detail

// The after-access work: pump when an op was queued meanwhile, then flush deferred tasks.
void tree_after_access();

template <class F>
decltype(auto) in_tree(F&& f) {
    detail::TreeGuard guard = detail::tree_borrow_strict();
    return std::forward<F>(f)(**guard);
}

template <class F>
decltype(auto) with_tree(F&& f) {
    using R = std::invoke_result_t<F, TreeOps&>;
    if constexpr (std::is_void_v<R>) {
        in_tree(std::forward<F>(f));
        tree_after_access();
    } else {
        R result = in_tree(std::forward<F>(f));
        tree_after_access();
        return result;
    }
}

// Absent (nothing called, no after-access work) when no tree is installed or it is held.
// A void operation answers whether it ran.
template <class F>
auto try_with_tree(F&& f) {
    using R = std::invoke_result_t<F, TreeOps&>;
    if constexpr (std::is_void_v<R>) {
        {
            std::optional<detail::TreeGuard> guard = detail::tree_borrow_try();
            if (!guard) return false;
            std::forward<F>(f)(***guard);
        }
        tree_after_access();
        return true;
    } else {
        std::optional<R> result;
        {
            std::optional<detail::TreeGuard> guard = detail::tree_borrow_try();
            if (!guard) return result;
            result.emplace(std::forward<F>(f)(***guard));
        }
        tree_after_access();
        return result;
    }
}

// Replaces the installed tree (stops when the tree is held).
void tree_install(std::unique_ptr<TreeOps> tree);
// True while a tree is installed or held; false once the thread's storage is gone.
bool tree_installed();
// True while a tree operation holds the tree.
bool tree_is_held();
// Drops the installed tree and every queued op, flag and deferred task (tests).
void tree_uninstall_for_tests();

// Pending ops and the pump.
void tree_event_deliver(std::uint64_t target, NativeEvent event);
void native_event_sink(NativeViewKey key, NativeEvent event);
void pending_op_push(PendingOp op);
void pending_ops_push_many(std::vector<PendingOp> ops);
void pump_pending_ops();
void pending_ops_mark_queued();
std::size_t pending_op_count();
void flush_deferred();
void run_or_defer(std::move_only_function<void()> task);
std::uint64_t pump_drain_count();

using TreeEventObserver = std::function<void(std::uint64_t target, const NativeEvent& event)>;
void tree_set_observer(std::optional<TreeEventObserver> observer);

// Delivery to one node's handlers.
void tree_event_dispatch_handlers(std::uint64_t target, const NativeEvent& event);

// The focused node of the event state; written by the tree's focus record.
std::optional<NodeId> focused_node();
void focused_node_record(NodeId node, bool focused);

// The pointer-device kind (0 touch, 1 mouse, 2 stylus), once a pointer-kind event came.
std::optional<std::uint8_t> pointer_kind_current();

// Named accesses used across the framework.
void with_tree_run_layout();
void with_tree_layout_now();
void with_tree_pump();
NodeId with_tree_root();
std::optional<NodeId> try_with_tree_root();
std::optional<std::string> with_tree_node_kind(NodeId node);
void with_tree_append_child(NodeId parent, NodeId child);
void with_tree_detach_forget_root(NodeId node);
std::uint8_t with_tree_primary_input_kind();
bool try_with_tree_relayout_all();
void with_tree_open_url(std::string url);
// Text typed by the automation driver: a text patch for text areas and fields;
// a piece that takes keys itself (a web view) gets it as key presses. False,
// and nothing done, for a node that takes no text.
bool with_tree_synthesize_text(NodeId node, std::string_view text);
// The recorder's label for a packed node: its accessibility label, else its text.
std::optional<std::string> with_tree_describe_node(std::uint64_t packed);
// Whether a packed node is a secure (password) field; false without a tree.
bool with_tree_is_secure_field(std::uint64_t packed);
std::vector<EventHandler> in_tree_wrapper_handlers(TreeOps& tree, NodeId node);

// What the automation driver's steps read; each is one access with its after-access work.
std::optional<NodeId> with_tree_find_by_element_id(std::string_view id);
std::vector<std::string> with_tree_element_ids();
// Whether the frame a capture waits for was drawn, as a backend that keeps
// render checkpoints answers it.
enum class RenderCheckpoint : std::uint8_t { NotYetRendered, Rendered, NotKept };
// "window is gone", or the render checkpoint of the request; a null id means the
// main window. This backend keeps no checkpoints: a live window answers NotKept.
std::expected<RenderCheckpoint, std::string> with_tree_check_window(NodeId window, std::uint32_t request_number);
std::expected<std::vector<std::uint8_t>, std::string> with_tree_snapshot(NodeId window);
std::expected<std::vector<std::uint8_t>, std::string> with_tree_snapshot_window_script();
std::optional<std::pair<double, double>> with_tree_main_window_handles();
bool with_tree_lists_settled();
std::optional<NodeId> with_tree_parent(NodeId node);
std::optional<Rect> with_tree_node_frame(NodeId node);
// The node's frame in window coordinates: moved by the origins of its native ancestors.
std::optional<Rect> with_tree_absolute_frame(NodeId node);
std::optional<Rect> with_tree_root_frame();

}  // namespace vyr::core
