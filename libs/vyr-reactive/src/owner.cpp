/*
 * Keeps the tree of owners and tears down what each one holds: child owners, reactive nodes and
 * cleanups. Disposal goes children first, then unlinks and frees the owner's nodes while the
 * runtime is borrowed, and releases values and effects and calls cleanups once the borrow has
 * ended. Foreign code can therefore re-enter the runtime, which is why owners are looked up again
 * by key after each such gap.
 */
#include "vyr/reactive/owner.hpp"

#include <algorithm>
#include <vector>

#include "runtime_internal.hpp"

namespace vyr::reactive {

namespace {

// An unlisted owner gets depth 0 and no parent. A listed one sits one deeper than its live parent;
// if the parent is gone it gets depth 1 and enters no child list.
OwnerKey create_owner(ReactiveRuntime& rt, OwnerKey parent, bool listed) {
    const Owner* p = listed ? rt.owners.get(parent) : nullptr;
    std::uint32_t depth = listed ? (p ? p->depth + 1 : 1) : 0;
    OwnerKey key = rt.owners.insert();
    Owner& o = *rt.owners.get(key);
    o.children.clear();
    o.nodes.clear();
    o.cleanups.clear();
    o.parent = listed ? parent : kNullOwnerKey;
    o.depth = depth;
    if (listed)
        if (Owner* live = rt.owners.get(parent)) live->children.push_back(key);
    return key;
}

// Removes a freed source from a subscriber's list, keeping the order: a running
// subscriber's list is split at its read cursor.
void unlink_source(Node& subscriber, NodeKey source) {
    auto& sources = subscriber.sources;
    auto it = std::find(sources.begin(), sources.end(), source);
    if (it == sources.end()) return;
    // With sources A, B, C and cursor 2, removing A must leave cursor 1, so that B still counts as
    // read and C does not. Otherwise the end of the run would keep C as if it had been read again.
    if (static_cast<std::size_t>(it - sources.begin()) < subscriber.track_cursor) --subscriber.track_cursor;
    sources.erase(it);
}

}  // namespace

// While an effect runs, the current owner is the effect's own owner, so a child made in its
// callback hangs there.
OwnerKey reactive_create_child_owner() {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    return create_owner(rt, rt.current_owner, true);
}

OwnerKey reactive_create_child_owner_of(OwnerKey parent) {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    return create_owner(rt, parent, true);
}

// No parent lists this owner, so disposing another owner does not reach it through the tree; it
// needs its own dispose call.
OwnerKey reactive_create_root_owner() {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    return create_owner(rt, kNullOwnerKey, false);
}

bool reactive_owner_alive(OwnerKey key) {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    return rt.owners.alive(key);
}

namespace detail {

// The cleanup is moved from only on success; on false the caller still holds it and decides what
// becomes of it.
bool owner_push_cleanup(OwnerKey key, std::move_only_function<void()>& cleanup) {
    ReactiveRuntime& rt = reactive_runtime_get();
    RuntimeBorrow b(rt);
    Owner* o = rt.owners.get(key);
    if (!o) return false;
    o->cleanups.push_back(std::move(cleanup));
    return true;
}

}  // namespace detail

void reactive_dispose_owner(OwnerKey key) {
    ReactiveRuntime& rt = reactive_runtime_get();
    std::vector<OwnerKey> children;
    {
        detail::RuntimeBorrow b(rt);
        Owner* o = rt.owners.get(key);
        if (!o) return;
        // Copied because each child removes itself from this list as it is disposed.
        children = o->children;
    }
    for (OwnerKey child : children) reactive_dispose_owner(child);

    std::vector<std::move_only_function<void()>> cleanups;
    std::vector<detail::ValueCell*> cells;
    std::vector<detail::EffectFn*> effects;
    {
        detail::RuntimeBorrow b(rt);
        Owner* o = rt.owners.get(key);
        if (!o) return;  // a child's cleanup disposed it already
        std::vector<NodeKey> nodes = std::move(o->nodes);
        cleanups = std::move(o->cleanups);
        // Read before the free below, after which the record must not be used.
        OwnerKey parent = o->parent;
        o->nodes.clear();
        o->cleanups.clear();
        o->children.clear();
        rt.owners.free(key);
        if (Owner* p = rt.owners.get(parent)) detail::remove_first(p->children, key);
        for (NodeKey nk : nodes) {
            Node* n = rt.nodes.get(nk);
            if (!n) continue;
            NodeSource& own = rt.nodes.source_of(nk);
            // Links are held on both sides, so both are undone: this node leaves its sources'
            // subscriber lists, then its subscribers' source lists.
            for (NodeKey s : n->sources)
                if (NodeSource* src = rt.nodes.source(s)) detail::remove_first(src->subscribers, nk);
            n->sources.clear();
            for (NodeKey sub : own.subscribers)
                if (Node* sn = rt.nodes.get(sub)) unlink_source(*sn, nk);
            own.subscribers.clear();
            // Ownership moves to the local lists, leaving null in the record, so each reference is
            // released once.
            if (own.cell) cells.push_back(std::exchange(own.cell, nullptr));
            if (n->effect) effects.push_back(std::exchange(n->effect, nullptr));
            rt.nodes.hot_of(nk).queued = false;
            rt.nodes.free(nk);
        }
        // The observer record is a direct pointer to a node, which may be among those just freed.
        detail::refresh_observer(rt);
    }
    // Values and callbacks are released outside the borrow: their destructors may use the runtime.
    for (detail::ValueCell* c : cells) detail::cell_release(c);
    // An effect disposing itself survives this: its run holds a reference of its own until the
    // callback returns.
    for (detail::EffectFn* e : effects) detail::effect_release(e);
    // Cleanups run in the order they were added, with the owner and its nodes already gone; each
    // is destroyed before the next is called.
    for (auto& cleanup : cleanups) {
        auto call = std::move(cleanup);
        call();
    }
}

// Clears the state of a turn only: owners, nodes and their links stay.
void reactive_reset_runtime() {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    rt.draining = false;
    rt.drain_requested = false;
    rt.batch_depth = 0;
    // Effects that were queued become clean and unqueued, so the next write to
    // one of their sources queues them again.
    for (const detail::WaveItem& item : rt.pending) {
        // The list may still name effects disposed after they were queued; those are skipped.
        if (NodeHot* n = rt.nodes.hot(item.key)) {
            n->queued = false;
            n->state = NodeState::Clean;
        }
    }
    rt.pending.clear();
    rt.observers.clear();
    detail::refresh_observer(rt);
    rt.current_owner = rt.root_owner;
}

}  // namespace vyr::reactive
