#include "vyr/reactive/effect.hpp"

#include <algorithm>
#include <exception>
#include <limits>

#include "runtime_internal.hpp"
#include "vyr/process/log.hpp"

namespace vyr::reactive {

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
        Node& n = *rt.nodes.get(key);
        n.effect = fn;
        n.priority = priority;
    }
    run_effect(rt, key);
    return key;
}

void run_effect(ReactiveRuntime& rt, NodeKey key) {
    EffectFn* fn;
    OwnerKey owner;
    OwnerKey saved{};
    bool owner_live;
    {
        RuntimeBorrow b(rt);
        Node* n = rt.nodes.get(key);
        if (!n || !n->effect) return;
        fn = n->effect;
        effect_retain(fn);
        for (NodeKey s : n->sources)
            if (Node* src = rt.nodes.get(s)) remove_first(src->subscribers, key);
        n->sources.clear();
        n->state = NodeState::Clean;
        owner = n->owner;
        owner_live = rt.owners.alive(owner);
        if (owner_live) {
            saved = rt.current_owner;
            rt.current_owner = owner;
            rt.observers.push_back(key);
        }
    }
    // Our own reference: the effect may dispose itself while it runs.
    struct Release {
        EffectFn* fn;
        ~Release() { effect_release(fn); }
    } release{fn};
    if (owner_live) {
        struct Pop {
            ReactiveRuntime& rt;
            OwnerKey saved;
            ~Pop() {
                RuntimeBorrow b(rt);
                if (!rt.observers.empty()) rt.observers.pop_back();
                rt.current_owner = saved;
            }
        } pop{rt, saved};
        fn->call();
    }
    RuntimeBorrow b(rt);
    if (Node* n = rt.nodes.get(key)) n->last_run = rt.clock++;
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

constexpr std::uint64_t stale_rank = (std::uint64_t{255} << 32) | 0xFFFFFFFFu;

bool wave_less(const WaveItem& a, const WaveItem& b) noexcept {
    return a.rank != b.rank ? a.rank < b.rank : a.seq < b.seq;
}

void sort_wave(std::vector<WaveItem>& wave) {
    if (wave.size() <= 20) {
        for (std::size_t i = 1; i < wave.size(); ++i) {
            WaveItem item = wave[i];
            std::size_t j = i;
            for (; j > 0 && wave_less(item, wave[j - 1]); --j) wave[j] = wave[j - 1];
            wave[j] = item;
        }
    } else {
        std::stable_sort(wave.begin(), wave.end(), wave_less);
    }
}

// Keeps the runtime consistent when a drain unwinds: the draining flag is
// cleared and the effects of the wave that had not had their turn go back to
// the pending list (they still carry their queued flag).
struct DrainUnwind {
    ReactiveRuntime& rt;
    std::vector<WaveItem> wave;
    std::size_t next = 0;
    bool in_wave = false;
    int exceptions = std::uncaught_exceptions();

    ~DrainUnwind() {
        if (std::uncaught_exceptions() > exceptions) {
            rt.draining = false;
            if (in_wave)
                for (std::size_t i = next; i < wave.size(); ++i) rt.pending.push_back(wave[i].key);
        }
        wave.clear();
        if (rt.wave_scratch.capacity() < wave.capacity()) rt.wave_scratch = std::move(wave);
    }
};

}  // namespace

}  // namespace detail

void reactive_drain() {
    using namespace detail;
    ReactiveRuntime& rt = reactive_runtime_get();
    if (rt.borrowed) vyr::panic("vyr-reactive: reactive_drain called while the runtime is borrowed");
    if (rt.draining) return;
    rt.draining = true;

    DrainUnwind state{rt, std::move(rt.wave_scratch)};
    std::vector<WaveItem>& wave = state.wave;

    for (std::uint32_t round = 1; round <= drain_round_limit; ++round) {
        std::uint64_t serial = ++rt.round_serial;
        for (;;) {
            {
                RuntimeBorrow b(rt);
                if (rt.pending.empty()) break;
                wave.clear();
                for (NodeKey k : rt.pending) {
                    if (const Node* n = rt.nodes.get(k))
                        wave.push_back(WaveItem{(std::uint64_t{n->priority} << 32) | n->owner_depth, n->creation_seq, k});
                    else
                        wave.push_back(WaveItem{stale_rank, std::numeric_limits<std::uint64_t>::max(), k});
                }
                rt.pending.clear();
            }
            sort_wave(wave);
            state.in_wave = true;
            for (std::size_t i = 0; i < wave.size(); ++i) {
                NodeKey k = wave[i].key;
                state.next = i + 1;
                bool run = false;
                {
                    RuntimeBorrow b(rt);
                    Node* n = rt.nodes.get(k);
                    if (!n) continue;
                    if (n->run_round != serial) {
                        n->run_round = serial;
                        n->run_count = 0;
                    }
                    if (++n->run_count > effect_rerun_cap) {
                        if (n->run_count == effect_rerun_cap + 1)
                            vyr::process::log_warn(log_target,
                                                   "vyr-reactive: effect created at {}:{}:{} exceeded the re-run cap; "
                                                   "skipping it for the rest of this drain (the next source write "
                                                   "re-arms it)",
                                                   n->location.file_name(), n->location.line(), n->location.column());
                        n->run_count = effect_rerun_cap + 1;
                        n->queued = false;
                        n->state = NodeState::Clean;
                        continue;
                    }
                    n->queued = false;
                    run = n->state != NodeState::Clean;
                }
                if (run) run_effect(rt, k);
            }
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
        if (round == drain_round_limit) {
            rt.draining = false;
            vyr::process::log_warn(log_target,
                                   "vyr-reactive: turn-end callbacks still scheduling work after {} rounds; deferring "
                                   "the rest to the next turn",
                                   drain_round_limit);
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
