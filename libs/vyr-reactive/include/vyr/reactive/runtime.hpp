#pragma once
// The calling thread's reactive runtime: node and owner arenas, the observer
// stack, the pending list and the hooks through which the application runtime
// learns that work is pending. One independent instance per thread, created on
// first use and destroyed with its thread (without running anything in it).
//
// Every operation borrows the runtime only for its own bookkeeping; no borrow is
// held while user code (effect bodies, cleanups, hooks, read callbacks) runs.
//
// How it works
// - Two kinds of node, sources (signals) and effects, live in generational
//   arenas and are named by 64-bit keys; a stale key finds nothing. Each effect
//   keeps the sources it read in its last run, each source its subscribers.
// - Tracking: a read inside a running effect moves the source to the run's read
//   cursor if the previous run had it, so a run that reads what it read before
//   links and allocates nothing; links the run did not read again are dropped
//   when it ends.
// - Propagation is push, one level deep (there are no derived values): a write
//   that changes a source marks its subscribers dirty and queues each effect
//   once, then asks the scheduler hook for a drain. Batches only defer that.
// - The drain takes the queued effects as a wave, sorts it by (priority, owner
//   depth, creation order) packed into one word, runs it, and takes what the
//   wave queued as the next wave: at most kDrainRoundLimit waves, and an effect
//   run more than kEffectRerunCap times in a drain is skipped and logged.
// - Owners form a tree of scopes: disposing one disposes its children first,
//   then frees its nodes, then runs its cleanups.
// What it assumes: one thread per runtime (no locks, plain reference counts);
// user code never runs inside a borrow (a re-entrant call panics instead).
// What it costs: a tracked read scans the effect's own sources (effects read
// few), a write is linear in its subscribers, a wave of w effects sorts in O(w)
// (insertion sort up to 20, then a bitmap or a radix sort on the packed orders)
// before it runs them; every node takes two 64-byte records and a 32-byte hot
// one, and keeps up to two links without allocating.

#include <cstdint>
#include <functional>
#include <memory>
#include <source_location>
#include <utility>
#include <vector>

#include "vyr/process/panic.hpp"
#include "vyr/reactive/key_list.hpp"
#include "vyr/reactive/keys.hpp"

namespace vyr::reactive {

namespace detail {

// Type identity of a stored value: the address of one object per type.
template <class T>
inline constexpr char kTypeTagObject = 0;
template <class T>
constexpr const void* type_tag() noexcept {
    return &kTypeTagObject<T>;
}

// A signal's value cell. Intrusively counted (the runtime is single-threaded),
// so a read in progress keeps the value alive even if its node is freed meanwhile.
struct ValueCell {
    explicit ValueCell(const void* t) noexcept : type(t) {}
    virtual ~ValueCell() = default;
    ValueCell(const ValueCell&) = delete;
    ValueCell& operator=(const ValueCell&) = delete;

    std::uint32_t refs = 1;
    // 0 free, n > 0 readers, -1 a write in progress.
    std::intptr_t borrow = 0;
    const void* type;
};

template <class T>
struct TypedCell final : ValueCell {
    template <class U>
    explicit TypedCell(U&& v) : ValueCell(type_tag<T>()), value(std::forward<U>(v)) {}
    T value;
};

inline void cell_retain(ValueCell* c) noexcept { ++c->refs; }
inline void cell_release(ValueCell* c) noexcept {
    if (--c->refs == 0) delete c;
}

// An effect's callback, counted like the cells: the drain holds its own
// reference while it runs, so an effect may dispose itself from inside.
struct EffectFn {
    EffectFn() = default;
    virtual ~EffectFn() = default;
    EffectFn(const EffectFn&) = delete;
    EffectFn& operator=(const EffectFn&) = delete;
    virtual void call() = 0;
    std::uint32_t refs = 1;
};

template <class F>
struct EffectFnImpl final : EffectFn {
    template <class G>
    explicit EffectFnImpl(G&& g) : f(std::forward<G>(g)) {}
    void call() override { f(); }
    F f;
};

inline void effect_retain(EffectFn* e) noexcept { ++e->refs; }
inline void effect_release(EffectFn* e) noexcept {
    if (--e->refs == 0) delete e;
}

// The version of the reserved slot 0: even, so no key handed out matches it,
// and not 0, so neither does the default key.
inline constexpr std::uint32_t kReservedSlotVersion = 0xFFFFFFFEu;

// A generational slot arena. Slot 0 is reserved; a slot holding a record has
// an odd version, and placing or freeing a record advances it by one. Keys are
// handed out only with odd versions, so equal versions are enough for a match.
template <class T, class Key>
class Arena {
public:
    Arena() { slots_.emplace_back().version = kReservedSlotVersion; }

    T* get(Key k) noexcept {
        if (k.slot < slots_.size()) {
            Slot& s = slots_[k.slot];
            if (s.version == k.version) return &s.value;
        }
        return nullptr;
    }
    const T* get(Key k) const noexcept { return const_cast<Arena*>(this)->get(k); }
    bool alive(Key k) const noexcept { return get(k) != nullptr; }

    // Takes a free slot (freed ones first); the record left there is reset by the caller.
    Key insert() {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= 0xFFFFFFFFu) vyr::panic("vyr-reactive: arena is full");
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& s = slots_[index];
        ++s.version;
        if ((s.version & 1u) == 0) ++s.version;  // wrapped: keep live versions odd
        return Key{s.version, index};
    }

    // Frees a live key's slot; the record's contents stay for the caller to clear.
    void free(Key k) noexcept {
        Slot& s = slots_[k.slot];
        ++s.version;
        free_.push_back(k.slot);
    }

    std::size_t capacity() const noexcept { return slots_.size(); }

    // A hint that the key's record is needed soon. Inlined always: GCC takes a
    // call that only prefetches for one without effects and drops it.
    [[gnu::always_inline]] void prefetch(Key k) const noexcept {
        if (k.slot < slots_.size()) __builtin_prefetch(&slots_[k.slot]);
    }

    // Calls f(key, record) for every live record.
    template <class F>
    void for_each_live(F&& f) {
        for (std::uint32_t i = 1; i < slots_.size(); ++i)
            if (slots_[i].version & 1u) f(Key{slots_[i].version, i}, slots_[i].value);
    }

private:
    struct alignas(64) Slot {
        std::uint32_t version = 0;
        T value{};
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

}  // namespace detail

enum class NodeKind : std::uint8_t { Source = 0, Effect = 2 };
// Running: an effect whose callback is in progress; clean as far as the drain
// is concerned, but only the sources it read so far in this run can dirty it.
enum class NodeState : std::uint8_t { Clean = 0, Running = 1, Dirty = 2 };

// What a read of a source touches, kept dense (two per cache line) apart from
// the rest of the record.
struct NodeHot {
    // An effect's place in the drain order packed into one word: priority,
    // owner depth (16 bits), creation sequence (40 bits). Effects beyond those
    // ranges carry kUnpackedOrder and are ordered from their record.
    static constexpr std::uint64_t kUnpackedOrder = ~std::uint64_t{0};
    static constexpr std::uint64_t pack_order(std::uint8_t priority, std::uint32_t depth, std::uint64_t seq) noexcept {
        if (depth >= (1u << 16) || seq >= (std::uint64_t{1} << 40)) return kUnpackedOrder;
        return (std::uint64_t{priority} << 56) | (std::uint64_t{depth} << 40) | seq;
    }

    std::uint32_t version = 0;  // the slot's version
    bool queued = false;
    NodeKind kind = NodeKind::Source;
    NodeState state = NodeState::Clean;
    std::uint8_t priority = 1;
    // The type of a small plain value stored here; null when the value lives in
    // the record's cell (or the node holds none).
    const void* value_type = nullptr;
    // For effects: the packed order and the callback (the record holds the reference).
    struct EffectPart {
        std::uint64_t order;
        detail::EffectFn* fn;
    };
    union {
        alignas(8) unsigned char inline_value[16]{};  // sources
        EffectPart effect;                            // effects
    };
};

// What an effect's run touches, one cache line per node.
struct alignas(64) Node {
    detail::EffectFn* effect = nullptr;  // effects only; counted reference
    std::uint64_t run_round = 0;         // the drain round the run count belongs to
    OwnerKey owner{};
    std::uint16_t run_count = 0;  // runs in the round above (the re-run cap)
    // Created under a live owner and listed there. Only disposing that owner
    // frees the node, so a live listed node has a live owner, and an unlisted
    // one never has one.
    bool listed = false;
    // While the node runs: how many of `sources` were read so far in this run.
    // The rest are links of the previous run, dropped when the run ends unless
    // read again; this keeps unchanged dependencies linked without churn.
    std::uint32_t track_cursor = 0;
    KeyList sources;
    std::uint64_t last_run = 0;
};
static_assert(sizeof(Node) == 64, "a node's run record is one cache line");

// What a source's write and notification touch, with what only ordering and
// messages read; kept apart so that runs do not carry it through the cache.
struct alignas(64) NodeSource {
    KeyList subscribers;
    detail::ValueCell* cell = nullptr;  // sources only; counted reference
    std::uint64_t changed_at = 0;
    std::int32_t inline_borrow = 0;  // with() reads in progress of an inline value
    std::uint32_t owner_depth = 0;
    std::uint64_t creation_seq = 0;
    std::source_location location{};
};
static_assert(sizeof(NodeSource) == 64, "a node's source record is one cache line");

namespace detail {

// The hot records of the node arena as one span: lookups through it need no
// reload of the arena between them. Valid until the next node is inserted.
struct HotSpan {
    NodeHot* data;
    std::size_t size;
    [[gnu::always_inline]] NodeHot* find(NodeKey k) const noexcept {
        if (k.slot < size) {
            NodeHot& h = data[k.slot];
            if (h.version == k.version) return &h;
        }
        return nullptr;
    }
};

// The node arena: the generational rules of Arena, with each slot split into
// its NodeHot, Node and NodeSource parts, each in an array of its own.
class NodeArena {
public:
    NodeArena() {
        hot_.emplace_back().version = kReservedSlotVersion;
        cold_.emplace_back();
        source_.emplace_back();
    }

    NodeHot* hot(NodeKey k) noexcept { return hot_span().find(k); }
    HotSpan hot_span() noexcept { return HotSpan{hot_.data(), hot_.size()}; }
    Node* get(NodeKey k) noexcept { return hot(k) ? &cold_[k.slot] : nullptr; }
    const Node* get(NodeKey k) const noexcept { return const_cast<NodeArena*>(this)->get(k); }
    bool alive(NodeKey k) const noexcept { return get(k) != nullptr; }
    // The parts of a key known to be live.
    NodeHot& hot_of(NodeKey k) noexcept { return hot_[k.slot]; }
    Node& cold_of(NodeKey k) noexcept { return cold_[k.slot]; }
    NodeSource& source_of(NodeKey k) noexcept { return source_[k.slot]; }
    NodeSource* source(NodeKey k) noexcept { return hot(k) ? &source_[k.slot] : nullptr; }
    const NodeSource* source(NodeKey k) const noexcept { return const_cast<NodeArena*>(this)->source(k); }

    NodeKey insert() {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (hot_.size() >= 0xFFFFFFFFu) vyr::panic("vyr-reactive: arena is full");
            index = static_cast<std::uint32_t>(hot_.size());
            hot_.emplace_back();
            cold_.emplace_back();
            source_.emplace_back();
        }
        NodeHot& h = hot_[index];
        ++h.version;
        if ((h.version & 1u) == 0) ++h.version;
        h.value_type = nullptr;
        return NodeKey{h.version, index};
    }

    void free(NodeKey k) noexcept {
        NodeHot& h = hot_[k.slot];
        ++h.version;
        h.value_type = nullptr;
        free_.push_back(k.slot);
    }

    std::size_t capacity() const noexcept { return hot_.size(); }

    // Both prefetches are inlined always: GCC takes a call that only
    // prefetches for one without effects and drops it.
    [[gnu::always_inline]] void prefetch(NodeKey k) const noexcept {
        if (k.slot < hot_.size()) {
            __builtin_prefetch(&hot_[k.slot]);
            __builtin_prefetch(&cold_[k.slot]);
        }
    }

    [[gnu::always_inline]] void prefetch_hot(NodeKey k) const noexcept {
        if (k.slot < hot_.size()) __builtin_prefetch(&hot_[k.slot]);
    }

    template <class F>
    void for_each_live(F&& f) {
        for (std::uint32_t i = 1; i < hot_.size(); ++i)
            if (hot_[i].version & 1u) f(NodeKey{hot_[i].version, i}, cold_[i], source_[i]);
    }

private:
    std::vector<NodeHot> hot_;
    std::vector<Node> cold_;
    std::vector<NodeSource> source_;
    std::vector<std::uint32_t> free_;
};

}  // namespace detail

struct Owner {
    std::vector<OwnerKey> children;
    std::vector<NodeKey> nodes;
    std::vector<std::move_only_function<void()>> cleanups;
    OwnerKey parent = kNullOwnerKey;
    std::uint32_t depth = 0;
};

using Hook = std::shared_ptr<const std::function<void()>>;
// The application runtime's task spawner; this library only keeps it.
using SpawnHook = std::shared_ptr<void>;

namespace detail {
// One pending effect of a wave with its packed order (NodeHot::pack_order).
struct WaveItem {
    std::uint64_t order;
    NodeKey key;
};
}  // namespace detail

struct ReactiveRuntime {
    ReactiveRuntime();
    ~ReactiveRuntime();
    ReactiveRuntime(const ReactiveRuntime&) = delete;
    ReactiveRuntime& operator=(const ReactiveRuntime&) = delete;

    detail::NodeArena nodes;
    detail::Arena<Owner, OwnerKey> owners;
    std::vector<NodeKey> observers;
    // The record of the observer on top of the stack: null when there is none,
    // inside an untracked section, or when it is gone. Refreshed whenever the
    // stack or the node arena changes.
    Node* observer_record = nullptr;
    NodeKey observer_key{};
    // Effects queued to run, each with its order (fixed at creation).
    std::vector<detail::WaveItem> pending;
    std::vector<Hook> turn_end_hooks;
    OwnerKey root_owner{};
    OwnerKey current_owner{};
    std::uint64_t clock = 1;
    std::uint64_t creation_counter = 0;
    Hook scheduler;
    SpawnHook spawn_hook;
    std::uint32_t batch_depth = 0;
    bool draining = false;
    bool drain_requested = false;

    // The runtime's own borrow flag.
    bool borrowed = false;
    // Drain rounds started on this runtime; the run counts of nodes refer to it.
    std::uint64_t round_serial = 0;
    // A wave's buffer, lent to the running drain and given back after it.
    std::vector<detail::WaveItem> wave_scratch;
    std::vector<detail::WaveItem> sort_scratch;
    // The bitmap sort's order bits and the keys placed by order.
    std::vector<std::uint64_t> sort_bits;
    std::vector<NodeKey> sort_table;
};

namespace detail {

// The library is linked at start-up, so the pointer can live in static TLS.
extern constinit thread_local ReactiveRuntime* tls_runtime __attribute__((tls_model("initial-exec")));
ReactiveRuntime* runtime_create();
[[noreturn]] void panic_runtime_borrowed();

// Holds the runtime's borrow flag for one bookkeeping step.
class RuntimeBorrow {
public:
    explicit RuntimeBorrow(ReactiveRuntime& rt) : rt_(rt) {
        if (rt.borrowed) [[unlikely]]
            panic_runtime_borrowed();
        rt.borrowed = true;
    }
    ~RuntimeBorrow() { rt_.borrowed = false; }
    RuntimeBorrow(const RuntimeBorrow&) = delete;
    RuntimeBorrow& operator=(const RuntimeBorrow&) = delete;

private:
    ReactiveRuntime& rt_;
};

void track_link(ReactiveRuntime& rt, NodeKey observer, NodeKey source);

inline void refresh_observer(ReactiveRuntime& rt) noexcept {
    if (rt.observers.empty() || rt.observers.back().version == 0) {
        rt.observer_record = nullptr;
        return;
    }
    rt.observer_key = rt.observers.back();
    rt.observer_record = rt.nodes.get(rt.observer_key);
}

}  // namespace detail

// The calling thread's runtime, created on first use. Use after the thread's
// storage was torn down stops the program.
inline ReactiveRuntime& reactive_runtime_get() {
    ReactiveRuntime* rt = detail::tls_runtime;
    if (!rt) [[unlikely]]
        rt = detail::runtime_create();
    return *rt;
}

// Hooks installed by the application runtime at backend start.
void reactive_set_scheduler(std::function<void()> hook);
void reactive_set_spawn_hook(SpawnHook hook);
SpawnHook reactive_spawn_hook();

// Turn-end hooks run at the end of every drain round, in the order added; no removal.
void reactive_add_turn_end_hook(std::function<void()> hook);
inline void reactive_add_turn_end_hook_b(std::function<void()> hook) { reactive_add_turn_end_hook(std::move(hook)); }

OwnerKey reactive_root_owner();
OwnerKey reactive_current_owner();
// Makes the key current without checking it.
void reactive_set_current_owner(OwnerKey key);
void reactive_restore_owner(OwnerKey saved);

// Registers a read of `source` with the current observer (no-op in an untracked
// section, with no observer, or when the observer is the source itself).
[[gnu::always_inline]] inline void reactive_track_in(ReactiveRuntime& rt, NodeKey source) {
    if (Node* on = rt.observer_record) [[likely]] {
        if (rt.observer_key == source) return;
        // The common case: the run reads what the previous run read, in the same order.
        if (on->track_cursor < on->sources.size() && on->sources[on->track_cursor] == source) {
            ++on->track_cursor;
            return;
        }
        detail::track_link(rt, rt.observer_key, source);
        return;
    }
    if (rt.observers.empty()) return;
    NodeKey o = rt.observers.back();
    if (o.version == 0 || o == source) return;
    // The common case: the run reads what the previous run read, in the same order.
    if (Node* on = rt.nodes.get(o);
        on && on->track_cursor < on->sources.size() && on->sources[on->track_cursor] == source) {
        ++on->track_cursor;
        return;
    }
    detail::track_link(rt, o, source);
}
inline void reactive_track(NodeKey source) {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    reactive_track_in(rt, source);
}

void reactive_untrack_begin();
// Pops the observer stack; popping an empty stack does nothing.
void reactive_untrack_end();

// Runs f with nothing subscribed by its reads; the entry is popped also when f throws.
template <class F>
decltype(auto) untrack_core(F&& f) {
    struct End {
        ~End() { reactive_untrack_end(); }
    };
    reactive_untrack_begin();
    End end;
    return std::forward<F>(f)();
}

// Node insertion under an owner (kind, owner, location); answers the new key.
// The caller holds the runtime's borrow.
NodeKey reactive_insert_node(ReactiveRuntime& rt, NodeKind kind, OwnerKey owner, std::source_location location);

}  // namespace vyr::reactive
