/*
 * Keeps one reactive runtime per thread and offers the operations that create nodes, link
 * observers to sources and change the runtime's hooks and current owner. The public functions
 * fetch the thread's runtime and hold a borrow while they touch it, and a second borrow during
 * that time panics. Code that may run user callbacks or destructors is therefore kept outside the
 * borrow. Helpers that take the runtime as a parameter, such as the one inserting nodes, borrow
 * nothing themselves and can be called by a holder of the borrow.
 */
#include "vyr/reactive/runtime.hpp"

#include <algorithm>
#include <memory>

#include "runtime_internal.hpp"

namespace vyr::reactive {

namespace detail {

// A plain pointer with constant initialisation, so reading it needs no lazy construction; it also
// has no destructor and stays readable while the thread's other storage is torn down.
constinit thread_local ReactiveRuntime* tls_runtime __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

thread_local bool tls_destroyed = false;

// Owns the thread's runtime and destroys it with the thread, running nothing in it.
struct RuntimeHolder {
    std::unique_ptr<ReactiveRuntime> runtime;
    ~RuntimeHolder() {
        // This body runs before the member is destroyed. Values dropped with the runtime therefore
        // already see a null pointer, and an attempt to create a new runtime from their
        // destructors panics.
        tls_runtime = nullptr;
        tls_destroyed = true;
    }
};

thread_local RuntimeHolder tls_holder;

}  // namespace

ReactiveRuntime* runtime_create() {
    if (tls_destroyed)
        vyr::panic("vyr-reactive: the reactive runtime was used after its thread's storage was destroyed");
    tls_holder.runtime = std::make_unique<ReactiveRuntime>();
    tls_runtime = tls_holder.runtime.get();
    return tls_runtime;
}

void panic_runtime_borrowed() { vyr::panic("vyr-reactive: the reactive runtime is already borrowed"); }

// The first track_cursor entries of sources are those read in the current run; the rest are left
// from the previous one. With [A, B, C] and cursor 0, reading C swaps it forward to [C, B, A],
// cursor 1. Reading a new D then gives [C, D, A, B], cursor 2. Only a new link is added to the
// source's subscribers, so repeated reads create no duplicates.
void track_link(ReactiveRuntime& rt, NodeKey observer, NodeKey source) {
    // An effect may dispose itself while it runs; its later reads link nothing.
    Node* o = rt.nodes.get(observer);
    if (!o) return;
    KeyList& sources = o->sources;
    const std::size_t read = std::min<std::size_t>(o->track_cursor, sources.size());
    for (std::size_t i = 0; i < read; ++i)
        if (sources[i] == source) return;  // already read in this run
    for (std::size_t j = read; j < sources.size(); ++j) {
        if (sources[j] == source) {  // linked by the previous run: keep the link
            std::swap(sources[read], sources[j]);
            o->track_cursor = static_cast<std::uint32_t>(read + 1);
            return;
        }
    }
    // A read of a disposed source links nothing; the read itself reports it.
    NodeSource* s = rt.nodes.source(source);
    if (!s) return;
    sources.push_back(source);
    std::swap(sources[read], sources.back());
    o->track_cursor = static_cast<std::uint32_t>(read + 1);
    s->subscribers.push_back(observer);
}

}  // namespace detail

ReactiveRuntime::ReactiveRuntime() {
    root_owner = owners.insert();
    Owner& root = *owners.get(root_owner);
    root.parent = kNullOwnerKey;
    root.depth = 0;
    current_owner = root_owner;
}

ReactiveRuntime::~ReactiveRuntime() {
    // Values and callbacks are dropped, never called.
    nodes.for_each_live([](NodeKey, Node& n, NodeSource& src) {
        // The field is cleared before the release, so a destructor run by it cannot find the
        // pointer again.
        if (src.cell) detail::cell_release(std::exchange(src.cell, nullptr));
        if (n.effect) detail::effect_release(std::exchange(n.effect, nullptr));
    });
}

NodeKey reactive_insert_node(ReactiveRuntime& rt, NodeKind kind, OwnerKey owner, std::source_location location) {
    const Owner* o = rt.owners.get(owner);
    std::uint32_t depth = o ? o->depth : 0;
    std::uint64_t seq = rt.creation_counter++;
    NodeKey key = rt.nodes.insert();
    Node& n = rt.nodes.cold_of(key);
    n.sources.clear();
    n.owner = owner;
    n.effect = nullptr;
    n.last_run = 0;
    n.run_round = 0;
    n.run_count = 0;
    // A node whose owner is gone is still created, at depth 0, but no owner lists it. This flag
    // must agree with the push onto the owner's nodes below.
    n.listed = o != nullptr;
    n.track_cursor = 0;
    NodeSource& src = rt.nodes.source_of(key);
    src.subscribers.clear();
    src.location = location;
    src.inline_borrow = 0;
    src.cell = nullptr;
    src.creation_seq = seq;
    src.changed_at = 0;
    src.owner_depth = depth;
    NodeHot& h = rt.nodes.hot_of(key);
    h.queued = false;
    h.kind = kind;
    h.state = NodeState::Clean;
    h.priority = 1;
    // Effects carry a packed key of priority, depth and age. It is copied into the pending item
    // when the effect is queued, so the drain can sort without looking up the node.
    if (kind == NodeKind::Effect) h.effect = NodeHot::EffectPart{NodeHot::pack_order(1, depth, seq), nullptr};
    if (Owner* live = rt.owners.get(owner)) live->nodes.push_back(key);
    if (rt.observer_record) detail::refresh_observer(rt);  // the arena may have moved
    return key;
}

void reactive_set_scheduler(std::function<void()> hook) {
    Hook next = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : Hook{};
    // Declared outside the block so the replaced hook is destroyed after the borrow ends; its
    // captures may have destructors that use the runtime.
    Hook previous;
    {
        ReactiveRuntime& rt = reactive_runtime_get();
        detail::RuntimeBorrow b(rt);
        previous = std::exchange(rt.scheduler, std::move(next));
    }
}

void reactive_set_spawn_hook(SpawnHook hook) {
    // Declared before the borrow, hence destroyed after it, for the same reason as the old
    // scheduler.
    SpawnHook previous;
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    previous = std::exchange(rt.spawn_hook, std::move(hook));
}

SpawnHook reactive_spawn_hook() {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    return rt.spawn_hook;
}

void reactive_add_turn_end_hook(std::function<void()> hook) {
    // An empty function is dropped here, since calling it at the end of a turn would throw.
    if (!hook) return;
    auto shared = std::make_shared<const std::function<void()>>(std::move(hook));
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    rt.turn_end_hooks.push_back(std::move(shared));
}

OwnerKey reactive_root_owner() {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    return rt.root_owner;
}

OwnerKey reactive_current_owner() {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    return rt.current_owner;
}

void reactive_set_current_owner(OwnerKey key) {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    // The key is not checked: a disposed owner may become current, and nodes inserted under it are
    // then unlisted.
    rt.current_owner = key;
}

void reactive_restore_owner(OwnerKey saved) { reactive_set_current_owner(saved); }

void reactive_untrack_begin() {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    // Pushing a placeholder instead of clearing the stack lets untracked sections nest: each end
    // uncovers the observer that was active before its begin.
    rt.observers.push_back(kNoObserverKey);
    detail::refresh_observer(rt);
}

void reactive_untrack_end() {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    if (!rt.observers.empty()) rt.observers.pop_back();
    detail::refresh_observer(rt);
}

}  // namespace vyr::reactive
