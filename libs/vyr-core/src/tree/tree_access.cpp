// The thread's tree cell and the access to it, the queue of native events
// and operation results, the focus record and the deferred tasks. This layer
// calls nothing above it: it reaches the pump only through the pointer the
// pump fills.

#include "tree/tree_state.hpp"

#include "vyr/core/runtime/command_routes.hpp"
#include "vyr/core/runtime/posted_task.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "tree/gestures.hpp"

namespace vyr::core {

using detail::TreeThreadState;

namespace {

// Gives each thread one lazily made state with the tree cell, the event queue and the deferred
// tasks, and decides who may touch the tree. While the cell is borrowed nothing that needs it is
// started: an event goes to the queue and sets ops_queued, a task goes to the deferred list.
// tree_after_access later works off both, the pump first and the tasks second. The state dies with
// its thread; after that an entry either panics or does nothing.
constexpr std::string_view kLogTarget = "vyr_core::tree";

constinit thread_local TreeThreadState* tls_state = nullptr;
constinit thread_local bool tls_dead = false;

struct StateOwner {
    ~StateOwner() {
        TreeThreadState* s = tls_state;
        // The pointer is cleared and the thread marked dead before the delete, so code run by the
        // state's destructors cannot reach a half-destroyed object: state() panics and
        // tree_borrow_try gives nothing.
        tls_state = nullptr;
        tls_dead = true;
        delete s;
    }
};
thread_local StateOwner tls_owner;

TreeThreadState& state() {
    if (!tls_state) [[unlikely]] {
        if (tls_dead) vyr::panic("vyr: the thread's tree state was reached during or after its teardown");
        (void)&tls_owner;
        // Naming tls_owner just above makes this thread construct it and so registers the
        // destructor that frees this allocation. Without that use the state would outlive the
        // thread.
        tls_state = new TreeThreadState();
    }
    return *tls_state;
}

void (*pump_fn)() = nullptr;

void run_pump() {
    // The pointer is null until the pump's own static initialiser fills it; a call before that
    // leaves the queue untouched.
    if (pump_fn) pump_fn();
}

}  // namespace

namespace detail {

TreeThreadState& tree_state() { return state(); }

// Null both before the first use and after teardown, and it does not create the state. Cleanup
// code needs this form, because tree_state() would panic on a dead thread.
TreeThreadState* tree_state_if_alive() { return tls_state; }

bool tree_state_gone() { return tls_dead; }

void tree_state_set_pump(void (*pump)()) { pump_fn = pump; }

}  // namespace detail

using detail::tree_state;

void hook_missing(std::string_view name) { vyr::process::log_not_built_once(kLogTarget, name); }

// ---------------------------------------------------------------------------
// Access

namespace detail {

TreeGuard tree_borrow_strict() {
    TreeGuard guard = tree_state().tree.borrow();
    if (!*guard) vyr::panic(std::string(kNoTreeMessage));
    return guard;
}

// Empty in three cases: the thread is torn down, the cell is already borrowed, or no tree is
// installed.
std::optional<TreeGuard> tree_borrow_try() {
    if (tls_dead) return std::nullopt;
    TreeCell& cell = tree_state().tree;
    if (cell.is_borrowed()) return std::nullopt;
    TreeGuard guard = cell.borrow();
    if (!*guard) return std::nullopt;
    return std::optional<TreeGuard>(std::move(guard));
}

}  // namespace detail

void tree_after_access() {
    TreeThreadState& s = tree_state();
    // The flag is cleared before the pump runs, because a pump that stops at its limit sets it
    // again; clearing it afterwards would lose that request.
    if (std::exchange(s.ops_queued, false)) run_pump();
    flush_deferred();
}

void tree_install(std::unique_ptr<TreeOps> tree) {
    detail::TreeGuard guard = tree_state().tree.borrow();
    std::unique_ptr<TreeOps> old = std::exchange(*guard, std::move(tree));
    // The old tree is destroyed while the guard still holds the cell, so events its teardown
    // raises are queued and not pumped at once.
    old.reset();
}

bool tree_installed() {
    if (tls_dead || !tls_state) return false;
    detail::TreeCell& cell = tls_state->tree;
    // A borrowed cell counts as filled without a look inside, since the look needs a borrow of its
    // own.
    if (cell.is_borrowed()) return true;
    return *cell.borrow() != nullptr;
}

bool tree_is_held() { return tls_state && tls_state->tree.is_borrowed(); }

void tree_uninstall_for_tests() {
    TreeThreadState& s = tree_state();
    s.tree.borrow()->reset();
    s.queue.clear();
    s.observer.reset();
    s.ops_queued = false;
    s.pump_running = false;
    s.flushing = false;
    s.deferred.clear();
    s.focused = NodeId{0, 0};
    s.pointer_kind.reset();
    detail::gesture_states_clear();
}

// ---------------------------------------------------------------------------
// Queue

void pending_op_push(PendingOp op) { tree_state().queue.push_back(std::move(op)); }

void pending_ops_push_many(std::vector<PendingOp> ops) {
    auto& q = tree_state().queue;
    for (PendingOp& op : ops) q.push_back(std::move(op));
}

void pending_ops_mark_queued() { tree_state().ops_queued = true; }

std::size_t pending_op_count() { return tree_state().queue.size(); }

std::uint64_t pump_drain_count() { return tree_state().drain_count; }

void tree_set_observer(std::optional<TreeEventObserver> observer) {
    std::shared_ptr<const TreeEventObserver> next;
    if (observer) next = std::make_shared<const TreeEventObserver>(std::move(*observer));
    // The previous observer is released at the end of the function, when the new one is already in
    // place.
    std::shared_ptr<const TreeEventObserver> old = std::exchange(tree_state().observer, std::move(next));
}

void tree_event_deliver(std::uint64_t target, NativeEvent event) {
    TreeThreadState& s = tree_state();
    // The local shared pointer keeps the observer alive even if it replaces itself during the
    // call. It sees the event before the event is queued.
    if (std::shared_ptr<const TreeEventObserver> observer = s.observer) {
        (*observer)(target, event);
        std::vector<PendingOp> ops;
        ops.push_back(PendingOp{target, std::move(event)});
        pending_ops_push_many(std::move(ops));
    } else {
        pending_op_push(PendingOp{target, std::move(event)});
    }
    if (!tree_is_held()) run_pump();
    else tree_state().ops_queued = true;
}

std::optional<NodeId> focused_node() {
    NodeId f = tree_state().focused;
    if (f.generation == 0) return std::nullopt;
    return f;
}

// A loss clears the record only if it still names that node. With a gain for B followed by a loss
// for A, B stays recorded.
void focused_node_record(NodeId node, bool focused) {
    TreeThreadState& s = tree_state();
    if (focused) s.focused = node;
    else if (s.focused == node) s.focused = NodeId{0, 0};
}

std::optional<std::uint8_t> pointer_kind_current() {
    TreeThreadState& s = tree_state();
    if (!s.pointer_kind) return std::nullopt;
    return s.pointer_kind->try_get();
}

// ---------------------------------------------------------------------------
// Deferred tasks

void run_or_defer(std::move_only_function<void()> task) {
    if (tls_dead) return;
    TreeThreadState& s = tree_state();
    if (!s.tree.is_borrowed()) {
        posted_task_run_guarded(std::move(task));
        return;
    }
    s.deferred.push_back(std::move(task));
}

void flush_deferred() {
    // A flush reached from inside a deferred task leaves the new tasks to the
    // running flush: nested flushes would recurse without bound.
    if (tree_state().flushing) return;
    tree_state().flushing = true;
    // The destructor resets the flag on each way out, exceptions included, and checks the raw
    // pointer because the state may be gone by then.
    struct Clear {
        ~Clear() {
            if (tls_state) tls_state->flushing = false;
        }
    } clear;
    for (std::uint32_t round = 0;; ++round) {
        TreeThreadState& s = tree_state();
        if (s.deferred.empty()) return;
        // The empty check comes first, so a list that runs dry exactly at the limit gives no
        // warning. Tasks left over stay in the list.
        if (round == kDeferredRoundLimit) {
            vyr::process::log_warn(kLogTarget,
                                   "deferred tasks kept deferring new ones for {} rounds; {} wait for the next "
                                   "tree access",
                                   kDeferredRoundLimit, s.deferred.size());
            return;
        }
        // The batch is swapped out before it runs: tasks deferred meanwhile land in a fresh vector
        // for the next round and cannot invalidate this loop.
        std::vector<std::move_only_function<void()>> tasks = std::exchange(s.deferred, {});
        for (auto& task : tasks) posted_task_run_guarded(std::move(task));
    }
}

CommandRoutes& command_routes() {
    static constinit CommandRoutes routes;
    return routes;
}

}  // namespace vyr::core
