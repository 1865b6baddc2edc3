#include "vyr/reactive/effect.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <tuple>

#include "runtime_internal.hpp"
#include "vyr/process/log.hpp"

namespace vyr::reactive {

static_assert(kEffectRerunCap < 0xFFFF, "a node's run count holds the cap and one more");

namespace detail {

NodeKey create_effect(EffectFn* fn, std::uint8_t priority, std::source_location location) {
    ReactiveRuntime& rt = reactive_runtime_get();
    NodeKey key;
    {
        RuntimeBorrow b(rt);
        try {
            key = reactive_insert_node(rt, NodeKind::Effect, rt.current_owner, location);
        } catch (...) {
            effect_release(fn);
            throw;
        }
        rt.nodes.cold_of(key).effect = fn;
        NodeHot& h = rt.nodes.hot_of(key);
        h.priority = priority;
        const NodeSource& facts = rt.nodes.source_of(key);
        h.effect.order = NodeHot::pack_order(priority, facts.owner_depth, facts.creation_seq);
        h.effect.fn = fn;
    }
    run_effect(rt, key);
    return key;
}

namespace {

// Drops the links of the previous run from `read` on: sources not read again.
[[gnu::noinline]] void drop_unread_links(ReactiveRuntime& rt, NodeKey key, KeyList& sources, std::size_t read) {
    for (std::size_t j = read; j < sources.size(); ++j)
        if (NodeSource* src = rt.nodes.source(sources[j])) remove_first(src->subscribers, key);
    sources.truncate(read);
}

// Ends a run: drops the links of the previous run that were not read again and stamps the run.
[[gnu::always_inline]] inline void finish_run(ReactiveRuntime& rt, NodeKey key) {
    NodeHot* h = rt.nodes.hot(key);
    if (!h) return;
    Node& n = rt.nodes.cold_of(key);
    const std::size_t read = std::min<std::size_t>(n.track_cursor, n.sources.size());
    if (read != n.sources.size()) [[unlikely]]
        drop_unread_links(rt, key, n.sources, read);
    n.track_cursor = static_cast<std::uint32_t>(read);
    n.last_run = rt.clock++;
    if (h->state == NodeState::Running) h->state = NodeState::Clean;
}

// One run of an effect whose node the caller found live (runtime borrowed by `borrow`).
// The borrow ends before the callback is called.
template <class Borrow>
[[gnu::always_inline]] inline void run_live(ReactiveRuntime& rt, NodeKey key, NodeHot& h, Node& n, Borrow& borrow) {
    EffectFn* fn = n.effect;
    if (!fn) return;
    effect_retain(fn);
    h.state = NodeState::Running;
    n.track_cursor = 0;
    // Our own reference: the effect may dispose itself while it runs.
    struct Release {
        EffectFn* fn;
        [[gnu::always_inline]] ~Release() { effect_release(fn); }
    } release{fn};
    if (!n.listed) [[unlikely]] {
        finish_run(rt, key);  // not called: every link goes
        return;
    }
    OwnerKey saved = std::exchange(rt.current_owner, n.owner);
    rt.observers.push_back(key);
    rt.observer_record = &n;
    rt.observer_key = key;
    struct End {
        ReactiveRuntime& rt;
        NodeKey key;
        OwnerKey saved;
        [[gnu::always_inline]] ~End() {
            // Bookkeeping that calls out to nothing: checking the borrow is enough.
            if (rt.borrowed) [[unlikely]]
                panic_runtime_borrowed();
            if (!rt.observers.empty()) rt.observers.pop_back();
            refresh_observer(rt);
            rt.current_owner = saved;
            finish_run(rt, key);
        }
    } end{rt, key, saved};
    borrow.release();
    fn->call();
}

// A borrow that can end early.
class ScopedBorrow {
public:
    explicit ScopedBorrow(ReactiveRuntime& rt) : rt_(&rt) {
        if (rt.borrowed) [[unlikely]]
            panic_runtime_borrowed();
        rt.borrowed = true;
    }
    ~ScopedBorrow() { release(); }
    ScopedBorrow(const ScopedBorrow&) = delete;
    ScopedBorrow& operator=(const ScopedBorrow&) = delete;
    void release() noexcept {
        if (rt_) rt_->borrowed = false;
        rt_ = nullptr;
    }

private:
    ReactiveRuntime* rt_;
};

}  // namespace

void run_effect(ReactiveRuntime& rt, NodeKey key) {
    ScopedBorrow b(rt);
    NodeHot* h = rt.nodes.hot(key);
    if (!h) return;
    run_live(rt, key, *h, rt.nodes.cold_of(key), b);
}

void batch_begin() {
    ReactiveRuntime& rt = reactive_runtime_get();
    RuntimeBorrow b(rt);
    ++rt.batch_depth;
}

void batch_finish() {
    ReactiveRuntime& rt = reactive_runtime_get();
    bool drain;
    {
        RuntimeBorrow b(rt);
        if (rt.batch_depth > 0) --rt.batch_depth;
        drain = rt.batch_depth == 0 && !rt.draining && !rt.pending.empty();
    }
    if (drain) reactive_drain();
}

namespace {

// Orders of one large wave often lie close together: within a span of at most
// twice its size (and this bound) a bitmap of the orders sorts them in one pass.
constexpr std::uint64_t kBitmapSpan = 1u << 14;

// Places the wave in order through a bitmap, in place; answers false (wave
// untouched) when two items share an order.
bool bitmap_sort(ReactiveRuntime& rt, std::vector<WaveItem>& wave, std::uint64_t low, std::uint64_t span) {
    std::vector<std::uint64_t>& bits = rt.sort_bits;
    std::vector<NodeKey>& table = rt.sort_table;
    bits.assign((span + 63) / 64, 0);
    if (table.size() < span) table.resize(span);
    for (const WaveItem& w : wave) {
        const std::uint64_t i = w.order - low;
        const std::uint64_t bit = std::uint64_t{1} << (i & 63);
        if (bits[i >> 6] & bit) return false;
        bits[i >> 6] |= bit;
        table[i] = w.key;
    }
    WaveItem* out = wave.data();
    for (std::size_t word = 0; word < bits.size(); ++word) {
        for (std::uint64_t m = bits[word]; m != 0; m &= m - 1) {
            const std::uint64_t i = word * 64 + static_cast<std::uint64_t>(__builtin_ctzll(m));
            *out++ = WaveItem{low + i, table[i]};
        }
    }
    return true;
}

// The full order of an effect whose packed order does not fit; gone ones last.
struct FullOrder {
    std::uint8_t priority;
    std::uint32_t depth;
    std::uint64_t seq;
    friend bool operator<(const FullOrder& a, const FullOrder& b) noexcept {
        return std::tie(a.priority, a.depth, a.seq) < std::tie(b.priority, b.depth, b.seq);
    }
};

FullOrder full_order(ReactiveRuntime& rt, NodeKey key) {
    const NodeHot* h = rt.nodes.hot(key);
    if (!h) return FullOrder{255, 0xFFFFFFFFu, ~std::uint64_t{0}};
    const NodeSource& n = rt.nodes.source_of(key);
    return FullOrder{h->priority, n.owner_depth, n.creation_seq};
}

// A wave holding an effect whose order does not fit the packed word.
void sort_unpacked(ReactiveRuntime& rt, std::vector<WaveItem>& wave) {
    std::stable_sort(wave.begin(), wave.end(), [&rt](const WaveItem& a, const WaveItem& b) {
        return full_order(rt, a.key) < full_order(rt, b.key);
    });
}

// Stable LSD radix sort over the bytes of the packed orders that differ within
// the wave; the unpacked order is the largest word, so the scan for the span
// also finds it.
void radix_sort(ReactiveRuntime& rt, std::vector<WaveItem>& wave, std::vector<WaveItem>& buffer) {
    std::uint64_t low = ~std::uint64_t{0}, high = 0;
    for (const WaveItem& w : wave) {
        low = std::min(low, w.order);
        high = std::max(high, w.order);
    }
    if (high == NodeHot::kUnpackedOrder) return sort_unpacked(rt, wave);
    const std::uint64_t span = high - low + 1;
    if (span <= kBitmapSpan && span <= 2 * wave.size() && bitmap_sort(rt, wave, low, span)) return;
    std::uint64_t any = 0, all = ~std::uint64_t{0};
    for (const WaveItem& w : wave) {
        any |= w.order;
        all &= w.order;
    }
    buffer.resize(wave.size());
    const std::uint64_t varies = any ^ all;
    for (int shift = 0; shift < 64; shift += 8) {
        if (((varies >> shift) & 0xFF) == 0) continue;
        std::size_t count[257] = {};
        for (const WaveItem& w : wave) ++count[((w.order >> shift) & 0xFF) + 1];
        for (int i = 1; i < 257; ++i) count[i] += count[i - 1];
        for (const WaveItem& w : wave) buffer[count[(w.order >> shift) & 0xFF]++] = w;
        wave.swap(buffer);
    }
}

void sort_wave(ReactiveRuntime& rt, std::vector<WaveItem>& wave, std::vector<WaveItem>& buffer) {
    if (wave.size() > 20) return radix_sort(rt, wave, buffer);
    for (const WaveItem& w : wave)
        if (w.order == NodeHot::kUnpackedOrder) return sort_unpacked(rt, wave);
    for (std::size_t i = 1; i < wave.size(); ++i) {
        WaveItem item = wave[i];
        std::size_t j = i;
        for (; j > 0 && item.order < wave[j - 1].order; --j) wave[j] = wave[j - 1];
        wave[j] = item;
    }
}

// Keeps the runtime consistent when a drain unwinds: the draining flag is
// cleared and the effects of the wave that had not had their turn go back to
// the pending list (they still carry their queued flag).
struct DrainUnwind {
    ReactiveRuntime& rt;
    std::vector<WaveItem> wave;
    std::vector<WaveItem> buffer;
    std::size_t next = 0;
    bool in_wave = false;
    int exceptions = std::uncaught_exceptions();

    ~DrainUnwind() {
        if (std::uncaught_exceptions() > exceptions) {
            rt.draining = false;
            if (in_wave)
                rt.pending.insert(rt.pending.end(), wave.begin() + static_cast<std::ptrdiff_t>(next), wave.end());
        }
        wave.clear();
        if (rt.wave_scratch.capacity() < wave.capacity()) rt.wave_scratch = std::move(wave);
        buffer.clear();
        if (rt.sort_scratch.capacity() < buffer.capacity()) rt.sort_scratch = std::move(buffer);
    }
};

// Runs the effects of one sorted wave in order; `state.next` follows the
// position, so an unwinding drain knows which ones have not had their turn.
void run_wave(ReactiveRuntime& rt, DrainUnwind& state, std::uint64_t serial) {
    // The wave is not touched while it runs: effects queue into the pending list.
    const WaveItem* const items = state.wave.data();
    const std::size_t count = state.wave.size();
    for (std::size_t i = 0; i < count; ++i) {
        const NodeKey k = items[i].key;
        state.next = i + 1;
        ScopedBorrow b(rt);
        // The arena grows only while callbacks run: one span serves up to the call.
        const HotSpan hot = rt.nodes.hot_span();
        // Waves walk scattered records: fetch the next ones ahead of use.
        if (i + 8 < count) {
            const NodeKey ahead = items[i + 8].key;
            rt.nodes.prefetch(ahead);
            if (const NodeHot* a = hot.find(ahead); a && a->kind == NodeKind::Effect && a->effect.fn) {
                // The callback with its captures may straddle two lines.
                __builtin_prefetch(a->effect.fn);
                __builtin_prefetch(reinterpret_cast<const char*>(a->effect.fn) + 63);
            }
        }
        NodeHot* h = hot.find(k);
        if (!h) continue;
        Node& n = rt.nodes.cold_of(k);
        if (n.run_round != serial) {
            n.run_round = serial;
            n.run_count = 0;
        }
        if (++n.run_count > kEffectRerunCap) [[unlikely]] {
            if (n.run_count == kEffectRerunCap + 1) {
                const std::source_location& at = rt.nodes.source_of(k).location;
                vyr::process::log_warn(kLogTarget,
                                       "vyr-reactive: effect created at {}:{}:{} exceeded the re-run cap; "
                                       "skipping it for the rest of this drain (the next source write "
                                       "re-arms it)",
                                       at.file_name(), at.line(), at.column());
            }
            n.run_count = kEffectRerunCap + 1;
            h->queued = false;
            h->state = NodeState::Clean;
            continue;
        }
        h->queued = false;
        if (h->state == NodeState::Clean) continue;
        run_live(rt, k, *h, n, b);
    }
}

}  // namespace

}  // namespace detail

void reactive_drain() {
    using namespace detail;
    ReactiveRuntime& rt = reactive_runtime_get();
    if (rt.borrowed) vyr::panic("vyr-reactive: reactive_drain called while the runtime is borrowed");
    if (rt.draining) return;
    rt.draining = true;

    DrainUnwind state{rt, std::move(rt.wave_scratch), std::move(rt.sort_scratch)};
    std::vector<WaveItem>& wave = state.wave;

    for (std::uint32_t round = 1; round <= kDrainRoundLimit; ++round) {
        std::uint64_t serial = ++rt.round_serial;
        for (;;) {
            {
                RuntimeBorrow b(rt);
                if (rt.pending.empty()) break;
                wave.clear();
                wave.swap(rt.pending);
            }
            state.next = 0;
            state.in_wave = true;
            sort_wave(rt, wave, state.buffer);
            run_wave(rt, state, serial);
            state.in_wave = false;
        }

        // Turn-end phase: hooks added meanwhile run from the next round on.
        std::vector<Hook> hooks;
        {
            RuntimeBorrow b(rt);
            hooks = rt.turn_end_hooks;
            rt.draining = false;
            rt.drain_requested = false;
        }
        for (const Hook& hook : hooks) (*hook)();

        RuntimeBorrow b(rt);
        if (rt.pending.empty()) return;
        rt.draining = true;
        if (round == kDrainRoundLimit) {
            rt.draining = false;
            vyr::process::log_warn(kLogTarget,
                                   "vyr-reactive: turn-end callbacks still scheduling work after {} rounds; deferring "
                                   "the rest to the next turn",
                                   kDrainRoundLimit);
            return;
        }
    }
}

void reactive_drain_now() {
    ReactiveRuntime& rt = reactive_runtime_get();
    std::uint32_t saved;
    {
        detail::RuntimeBorrow b(rt);
        saved = std::exchange(rt.batch_depth, 0);
    }
    struct Restore {
        ReactiveRuntime& rt;
        std::uint32_t saved;
        ~Restore() { rt.batch_depth = saved; }
    } restore{rt, saved};
    reactive_drain();
}

void reactive_batch_end() {
    ReactiveRuntime& rt = reactive_runtime_get();
    detail::RuntimeBorrow b(rt);
    if (rt.batch_depth > 0) --rt.batch_depth;
}

}  // namespace vyr::reactive
