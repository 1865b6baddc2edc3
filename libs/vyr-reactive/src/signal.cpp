#include "vyr/reactive/signal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "runtime_internal.hpp"

namespace vyr::reactive::detail {

void panic_read_disposed(const std::source_location& created) {
    vyr::panic(
        fmt::format("vyr-reactive: read of disposed Signal created at {}:{}:{} (use try_with in closures that can "
                    "outlive their scope)",
                    created.file_name(), created.line(), created.column()));
}

void panic_write_during_read() {
    vyr::panic(
        "vyr-reactive: wrote to a Signal while a with()/try_with() read of it is still in flight — the write would be "
        "lost. Finish the read closure first (copy the value out with get()) and write after it returns.");
}

void panic_read_during_write() { vyr::panic("vyr-reactive: a Signal's value is already mutably borrowed"); }

NodeKey signal_insert(ValueCell* cell, std::source_location location) {
    ReactiveRuntime& rt = reactive_runtime_get();
    RuntimeBorrow b(rt);
    NodeKey key;
    try {
        key = reactive_insert_node(rt, NodeKind::Source, rt.current_owner, location);
    } catch (...) {
        cell_release(cell);
        throw;
    }
    rt.nodes.source_of(key).cell = cell;
    return key;
}

NodeKey signal_insert_inline(const void* type, const void* bytes, std::size_t size, std::source_location location) {
    ReactiveRuntime& rt = reactive_runtime_get();
    RuntimeBorrow b(rt);
    NodeKey key = reactive_insert_node(rt, NodeKind::Source, rt.current_owner, location);
    NodeHot& h = rt.nodes.hot_of(key);
    h.value_type = type;
    std::memcpy(h.inline_value, bytes, size);
    return key;
}

namespace {

// Whether a running effect has read the source so far in this run.
bool read_in_this_run(ReactiveRuntime& rt, NodeKey effect, NodeKey source) {
    const Node& n = rt.nodes.cold_of(effect);
    const std::size_t read = std::min<std::size_t>(n.track_cursor, n.sources.size());
    for (std::size_t i = 0; i < read; ++i)
        if (n.sources[i] == source) return true;
    return false;
}

void mark_subscribers(ReactiveRuntime& rt, NodeKey key, const NodeSource& node) {
    const NodeKey* subs = node.subscribers.data();
    const std::size_t count = node.subscribers.size();
    // Marking inserts no node, so the span stays valid throughout.
    const HotSpan hot = rt.nodes.hot_span();
    // Subscribers are scattered over the arena: ask for all of them first.
    for (std::size_t i = 0; i < count; ++i)
        if (subs[i].slot < hot.size) __builtin_prefetch(&hot.data[subs[i].slot]);
    // The drain sorts what it takes, so the order of queueing does not matter:
    // the first ones asked for above are the first to arrive.
    for (std::size_t i = 0; i < count; ++i) {
        NodeKey k = subs[i];
        NodeHot* s = hot.find(k);
        if (!s || s->state >= NodeState::Dirty) continue;
        // A link kept from the previous run counts only once it is read again.
        if (s->state == NodeState::Running && !read_in_this_run(rt, k, key)) continue;
        s->state = NodeState::Dirty;
        if (s->kind == NodeKind::Effect && !s->queued) {
            s->queued = true;
            rt.pending.push_back(WaveItem{s->effect.order, k});
        }
    }
}

}  // namespace

void signal_notify_core(NodeKey key, bool changed) {
    if (!changed) return;
    signal_notify_in(reactive_runtime_get(), key);
}

namespace {

// Stamps a changed node, marks its subscribers and answers the scheduler hook
// when a drain must be asked for. The caller holds the borrow.
Hook notify_locked(ReactiveRuntime& rt, NodeKey key, NodeSource& n) {
    n.changed_at = rt.clock++;
    mark_subscribers(rt, key, n);
    if (rt.batch_depth == 0 && !rt.draining && !rt.drain_requested) {
        rt.drain_requested = true;
        return rt.scheduler;
    }
    return nullptr;
}

}  // namespace

void signal_notify_in(ReactiveRuntime& rt, NodeKey key) {
    Hook scheduler;
    {
        RuntimeBorrow b(rt);
        NodeSource* n = rt.nodes.source(key);
        if (!n) return;
        scheduler = notify_locked(rt, key, *n);
    }
    if (scheduler) (*scheduler)();
}

void signal_set_inline(ReactiveRuntime& rt, NodeKey key, const void* type, const void* bytes, std::size_t size) {
    Hook scheduler;
    {
        RuntimeBorrow b(rt);
        NodeSource* n = rt.nodes.source(key);
        if (!n) return;
        NodeHot& h = rt.nodes.hot_of(key);
        if (!h.value_type && !n->cell) return;  // no value: not a signal
        if (n->inline_borrow != 0 || (n->cell && n->cell->borrow != 0)) [[unlikely]]
            panic_write_during_read();
        if (h.value_type != type) return;  // stores nothing, notifies nothing
        std::memcpy(h.inline_value, bytes, size);
        scheduler = notify_locked(rt, key, *n);
    }
    if (scheduler) (*scheduler)();
}

}  // namespace vyr::reactive::detail
