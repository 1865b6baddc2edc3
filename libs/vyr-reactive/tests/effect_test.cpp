/*
 * Tests when effects run, in which order, and what state a drain leaves behind. Each test body
 * goes through run_isolated and mostly follows one pattern: create effects, which run once at
 * creation, then write a signal and drain. Because of that first run, the expected counts start at
 * 1, and many effects record something only once the signal is above 0. A write merely queues the
 * effects that read the signal; a drain or the end of an outermost batch runs them. Some tests
 * also look into the runtime for leftover flags, queue entries or depth.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "isolated.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/reactive.hpp"

namespace {

namespace vr = vyr::reactive;
using vr::testing::run_isolated;

// An owner `depth` levels below the root.
vr::OwnerKey owner_at_depth(unsigned depth) {
    vr::OwnerKey o = vr::reactive_root_owner();
    // Each step makes a child of the previous owner; depth 0 returns the root itself.
    for (unsigned i = 0; i < depth; ++i) o = vr::reactive_create_child_owner_of(o);
    return o;
}

TEST(EffectTest, RunsOnceAtCreationAlsoInsideABatch) {
    run_isolated([] {
        int runs = 0;
        vr::reactive_batch_core_a([&] {
            vr::reactive_create_effect([&] { ++runs; });
            // Checked inside the batch: the creation run is not postponed as a queued run would
            // be, and the end of the batch does not repeat it.
            EXPECT_EQ(runs, 1);
        });
        EXPECT_EQ(runs, 1);
    });
}

TEST(EffectTest, DrainRunsByPriorityThenDepthThenAge) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(0);
        std::vector<std::string> order;
        auto effect_in = [&](const char* name, unsigned depth, std::uint8_t priority) {
            vr::reactive_with_owner(owner_at_depth(depth), [&] {
                vr::reactive_create_effect(
                    [&order, &s, name] {
                        // The name is captured by value because effect_in's parameters are gone
                        // when the drain calls this again. The read comes first in the condition,
                        // so the creation run links the effect without recording anything.
                        if (s.get() > 0) order.push_back(name);
                    },
                    priority);
            });
        };
        // Created in an order that differs from the expected one. Priority 0 goes first although
        // it is deepest, depth 1 comes before depth 2, and the two effects at depth 2 keep their
        // creation order.
        effect_in("depth2-old", 2, 1);
        effect_in("depth1", 1, 1);
        effect_in("depth2-new", 2, 1);
        effect_in("priority0-deep", 3, 0);
        s.set(1);
        vr::reactive_drain();
        EXPECT_EQ(order, (std::vector<std::string>{"priority0-deep", "depth1", "depth2-old", "depth2-new"}));
    });
}

// Long waves take other sorting paths than short ones; each must give the same order.
TEST(EffectTest, LongWavesKeepTheSameOrder) {
    struct Case {
        const char* name;
        int effects;
        int read_every;  // only every n-th effect reads the signal
        bool mixed;      // random priorities and depths
    };
    // With every 7th of 400 effects reading, 58 are woken (indices 0, 7, up to 399), scattered
    // among nodes that stay asleep; every 3rd gives 134. In the cases that are not mixed, only age
    // decides the order.
    for (Case c : {Case{"mixed", 60, 1, true}, Case{"dense", 300, 1, false}, Case{"sparse", 400, 7, false},
                   Case{"mixed-sparse", 400, 3, true}}) {
        SCOPED_TRACE(c.name);
        run_isolated([c] {
            auto s = vr::signal_new_core_a(0);
            using Rank = std::tuple<int, unsigned, int>;  // priority, depth, creation index
            std::vector<Rank> ran;
            // The fixed seed gives the same priorities and depths on every run, so a failure can
            // be repeated.
            std::mt19937 random(7);
            std::vector<vr::OwnerKey> owners{owner_at_depth(0), owner_at_depth(1), owner_at_depth(2),
                                             owner_at_depth(3)};
            int readers = 0;
            for (int i = 0; i < c.effects; ++i) {
                unsigned depth = c.mixed ? random() % 4 : 1;
                int priority = c.mixed ? static_cast<int>(random() % 2) : 1;
                bool reads = i % c.read_every == 0;
                readers += reads;
                vr::reactive_with_owner(owners[depth], [&] {
                    vr::reactive_create_effect(
                        [&, priority, depth, i, reads] {
                            // Testing reads first skips the call to get(), so an effect that is
                            // not a reader never becomes a subscriber.
                            if (reads && s.get() > 0) ran.emplace_back(priority, depth, i);
                        },
                        static_cast<std::uint8_t>(priority));
                });
            }
            s.set(1);
            vr::reactive_drain();
            // A sorted list alone would also pass with effects missing; the count shows that none
            // was lost or run twice.
            ASSERT_EQ(ran.size(), static_cast<std::size_t>(readers));
            EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
        });
    }
}

TEST(EffectTest, EmptyDrainRunsEveryTurnEndHookOnce) {
    run_isolated([] {
        std::vector<int> calls;
        vr::reactive_add_turn_end_hook([&] { calls.push_back(1); });
        vr::reactive_add_turn_end_hook_b([&] { calls.push_back(2); });
        vr::reactive_drain();
        // The hooks run although no effect was queued, in the order they were added and through
        // either registration function.
        EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    });
}

TEST(EffectTest, SelfRetriggeringEffectIsCutOffAtTheCapWithOneWarning) {
    run_isolated([] {
        vyr::process::LogCapture capture;
        auto s = vr::signal_new_core_a(0);
        auto other = vr::signal_new_core_a(0);
        int runs = 0, other_runs = 0;
        int line = 0;
        // The creation call must stay on the very next line, because the warning's text is
        // compared with this number.
        line = __LINE__ + 1;
        vr::NodeKey runaway = vr::reactive_create_effect([&] {
            ++runs;
            s.set(s.get() + 1);
        });
        vr::reactive_create_effect([&] {
            (void)other.get();
            ++other_runs;
        });
        other.set(1);
        vr::reactive_drain();
        // One run at creation, whose write already queues the effect again, plus 100 in the drain
        // before the cap stops it. The other effect still gets its turn.
        EXPECT_EQ(runs, 1 + 100);
        EXPECT_EQ(other_runs, 2);
        const vr::NodeSource& n = *vr::reactive_runtime_get().nodes.source(runaway);
        const vr::NodeHot& flags = *vr::reactive_runtime_get().nodes.hot(runaway);
        // The effect that was cut off must not stay marked as queued or dirty: marking skips such
        // nodes, and a later write could then never wake it.
        EXPECT_FALSE(flags.queued);
        EXPECT_EQ(flags.state, vr::NodeState::Clean);
        EXPECT_TRUE(vr::reactive_runtime_get().pending.empty());
        auto messages = capture.messages("vyr_reactive");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], fmt::format("vyr-reactive: effect created at {}:{}:{} exceeded the re-run cap; skipping "
                                           "it for the rest of this drain (the next source write re-arms it)",
                                           __FILE__, line, n.location.column()));
        EXPECT_EQ(capture.records()[0].level, vyr::process::Level::Warn);

        // The next write re-arms it: another full round of 100 in the next drain.
        s.set(0);
        vr::reactive_drain();
        EXPECT_EQ(runs, 1 + 100 + 100);
        EXPECT_EQ(capture.messages("vyr_reactive").size(), 2u);
    });
}

TEST(EffectTest, TurnEndHookThatKeepsWritingStopsAfterEightRounds) {
    run_isolated([] {
        vyr::process::LogCapture capture;
        int scheduled = 0;
        vr::reactive_set_scheduler([&] { ++scheduled; });
        auto s = vr::signal_new_core_a(0);
        int runs = 0, hook_calls = 0;
        vr::NodeKey effect = vr::reactive_create_effect([&] {
            (void)s.get();
            ++runs;
        });
        vr::reactive_add_turn_end_hook([&] {
            ++hook_calls;
            s.set(hook_calls);
        });
        // Nothing is queued at first, so round 1 only calls the hook, whose write queues the
        // effect for round 2. The same repeats until the hook of round 8 has written.
        vr::reactive_drain();
        EXPECT_EQ(hook_calls, 8);
        EXPECT_EQ(runs, 1 + 7);  // rounds 2..8 run it; the last write stays queued
        EXPECT_TRUE(vr::reactive_runtime_get().nodes.hot(effect)->queued);
        EXPECT_FALSE(vr::reactive_runtime_get().draining);
        EXPECT_EQ(scheduled, 8);  // every turn-end phase clears the request, so each hook write asks
        EXPECT_EQ(capture.messages("vyr_reactive"),
                  std::vector<std::string>{"vyr-reactive: turn-end callbacks still scheduling work after 8 rounds; "
                                           "deferring the rest to the next turn"});
    });
}

TEST(EffectTest, HookWriteRunsAnotherRoundAndAsksTheSchedulerOnce) {
    run_isolated([] {
        int scheduled = 0;
        vr::reactive_set_scheduler([&] { ++scheduled; });
        auto s = vr::signal_new_core_a(0);
        std::vector<int> seen;
        vr::reactive_create_effect([&] { seen.push_back(s.get()); });
        bool wrote = false;
        vr::reactive_add_turn_end_hook([&] {
            // Writes only once, so the second round's hook call adds no work and the drain can
            // end.
            if (!wrote) {
                wrote = true;
                s.set(9);
            }
        });
        vr::reactive_drain();
        EXPECT_EQ(seen, (std::vector<int>{0, 9}));
        // The hook's write finds no request outstanding and asks for a drain, although the running
        // one picks the work up itself in its next round.
        EXPECT_EQ(scheduled, 1);
    });
}

// An effect is linked only to what it read so far in the current run: writing a
// signal before reading it again does not re-trigger the effect.
TEST(EffectTest, WriteBeforeReadInTheSameRunDoesNotRetrigger) {
    run_isolated([] {
        vyr::process::LogCapture capture;
        auto s = vr::signal_new_core_a(0);
        auto x = vr::signal_new_core_a(0);
        int runs = 0;
        vr::reactive_create_effect([&] {
            ++runs;
            s.set(x.get());
            (void)s.get();
        });
        vr::reactive_drain();
        EXPECT_EQ(runs, 1);
        // The effect is now linked to the second signal by its first run, but when this run writes
        // it, only the first one has been read. The kept link does not count yet, so the effect is
        // not queued again.
        x.set(5);
        vr::reactive_drain();
        EXPECT_EQ(runs, 2);
        EXPECT_TRUE(capture.messages("vyr_reactive").empty());
        // A write after the read in the same run does re-trigger it, once per change.
        auto y = vr::signal_new_core_a(0);
        int y_runs = 0;
        vr::reactive_create_effect([&] {
            ++y_runs;
            if (y.get() < 3) y.set(y.get() + 1);
        });
        vr::reactive_drain();
        // The creation run raises 0 to 1, the next two runs reach 2 and 3, and the fourth reads 3
        // and writes nothing.
        EXPECT_EQ(y_runs, 4);
        EXPECT_EQ(y.get(), 3);
    });
}

TEST(EffectTest, DrainInsideAnEffectReturnsAtOnce) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(0);
        std::vector<std::string> order;
        vr::reactive_create_effect([&] {
            // Returning early still leaves the link, because the signal has been read by then.
            if (s.get() == 0) return;
            order.push_back("first-start");
            vr::reactive_drain();
            order.push_back("first-end");
        });
        vr::reactive_create_effect([&] {
            if (s.get() > 0) order.push_back("second");
        });
        s.set(1);
        vr::reactive_drain();
        // A nested drain that did work would put "second" between the two marks of the first
        // effect.
        EXPECT_EQ(order, (std::vector<std::string>{"first-start", "first-end", "second"}));
    });
}

TEST(EffectTest, NestedBatchesDrainOnlyWhenTheOuterEnds) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(0);
        int runs = 0;
        vr::reactive_create_effect([&] {
            (void)s.get();
            ++runs;
        });
        vr::reactive_batch_core_a([&] {
            vr::reactive_batch_core_a([&] { s.set(1); });
            // The inner batch only lowers the depth from 2 to 1. The outer end then drains by
            // itself, as no explicit drain follows.
            EXPECT_EQ(runs, 1);
            EXPECT_EQ(vr::reactive_runtime_get().batch_depth, 1u);
        });
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(vr::reactive_runtime_get().batch_depth, 0u);
    });
}

TEST(EffectTest, BatchEndingDuringADrainDoesNotDrain) {
    run_isolated([] {
        auto a = vr::signal_new_core_a(0);
        auto b = vr::signal_new_core_a(0);
        std::vector<std::string> order;
        vr::reactive_create_effect([&] {
            if (a.get() == 0) return;
            // The batch brings the depth back to 0 in the middle of a drain. Draining there would
            // run the reader inside the writer; instead it is queued and runs once the writer has
            // returned.
            vr::reactive_batch_core_a([&] { b.set(1); });
            order.push_back("writer after batch");
        });
        vr::reactive_create_effect([&] {
            if (b.get() > 0) order.push_back("reader");
        });
        a.set(1);
        vr::reactive_drain();
        EXPECT_EQ(order, (std::vector<std::string>{"writer after batch", "reader"}));
    });
}

TEST(EffectTest, FailingBatchKeepsTheDepthBalanced) {
    run_isolated([] {
        // The depth must drop while the exception passes through; otherwise later writes would
        // count as batched and never ask the scheduler for a drain.
        EXPECT_THROW(vr::reactive_batch_core_a([] { throw std::runtime_error("x"); }), std::runtime_error);
        EXPECT_EQ(vr::reactive_runtime_get().batch_depth, 0u);
        vr::reactive_batch_end();  // never below 0
        EXPECT_EQ(vr::reactive_runtime_get().batch_depth, 0u);
    });
}

TEST(EffectTest, EffectDisposedByAnEarlierEffectOfTheWaveIsSkipped) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(0);
        vr::OwnerKey doomed = vr::reactive_create_child_owner();
        int doomed_runs = 0;
        // The disposer is older and shallower, so it runs first.
        vr::reactive_create_effect([&] {
            if (s.get() > 0) vr::reactive_dispose_owner(doomed);
        });
        vr::reactive_with_owner(doomed, [&] {
            vr::reactive_create_effect([&] {
                (void)s.get();
                ++doomed_runs;
            });
        });
        // One write queues both effects, so the second is already part of the wave when its owner
        // is disposed. The single run counted is the one at creation.
        s.set(1);
        vr::reactive_drain();
        EXPECT_EQ(doomed_runs, 1);
    });
}

TEST(EffectTest, EffectWithoutALiveOwnerIsNeverCalled) {
    run_isolated([] {
        vr::OwnerKey gone = vr::reactive_create_child_owner();
        vr::reactive_dispose_owner(gone);
        auto s = vr::signal_new_core_a(0);
        int runs = 0;
        // The disposed key can still be made current, but an effect created under it gets neither
        // its creation run nor one after a write.
        vr::reactive_with_owner(gone, [&] {
            vr::reactive_create_effect([&] {
                (void)s.get();
                ++runs;
            });
        });
        s.set(1);
        vr::reactive_drain();
        EXPECT_EQ(runs, 0);
    });
}

TEST(EffectTest, EffectMayDisposeItsOwnOwnerWhileRunning) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(0);
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        int runs = 0;
        vr::reactive_with_owner(owner, [&] {
            // The key is captured by value, as the owner it names is disposed from inside this
            // callback.
            vr::reactive_create_effect([&, owner] {
                ++runs;
                if (s.get() > 0) {
                    vr::reactive_dispose_owner(owner);
                    EXPECT_EQ(s.get(), 1);  // reads after disposing itself link nothing and do not stop
                }
            });
        });
        s.set(1);
        vr::reactive_drain();
        // Nothing may react to this write: the second run was the last, and its read after the
        // disposal added no new subscriber.
        s.set(2);
        vr::reactive_drain();
        EXPECT_EQ(runs, 2);
        EXPECT_FALSE(vr::reactive_owner_alive(owner));
        EXPECT_TRUE(vr::reactive_runtime_get().nodes.source(s.key())->subscribers.empty());
        EXPECT_EQ(vr::reactive_current_owner(), vr::reactive_root_owner());
    });
}

TEST(EffectTest, EffectRunsUnderItsOwnOwner) {
    run_isolated([] {
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        vr::OwnerKey seen{};
        vr::reactive_with_owner(owner,
                                [&] { vr::reactive_create_effect([&] { seen = vr::reactive_current_owner(); }); });
        EXPECT_EQ(seen, owner);
        // The owner that was current before is back once the effect and the enclosing call have
        // finished.
        EXPECT_EQ(vr::reactive_current_owner(), vr::reactive_root_owner());
    });
}

TEST(EffectTest, DrainNowDrainsInsideABatchAndRestoresItsDepth) {
    run_isolated([] {
        int scheduled = 0;
        vr::reactive_set_scheduler([&] { ++scheduled; });
        auto s = vr::signal_new_core_a(0);
        int runs = 0;
        vr::reactive_create_effect([&] {
            (void)s.get();
            ++runs;
        });
        // Starts at a value the depth never takes here, so a hook that is not called at all also
        // fails the check below.
        std::uint32_t depth_in_hook = 99;
        vr::reactive_add_turn_end_hook([&] { depth_in_hook = vr::reactive_runtime_get().batch_depth; });
        vr::reactive_batch_core_a([&] {
            s.set(1);
            // The drain sets the depth to 0 while it works and puts back 1 afterwards, so the rest
            // of the batch is still a batch.
            vr::reactive_drain_now();
            EXPECT_EQ(runs, 2);
            EXPECT_EQ(depth_in_hook, 0u);
            EXPECT_EQ(vr::reactive_runtime_get().batch_depth, 1u);
        });
        // The write happened at depth 1, where the runtime does not ask the scheduler for a drain.
        EXPECT_EQ(scheduled, 0);
    });
}

TEST(EffectTest, UnwindingDrainLeavesTheRestOfTheWaveToRun) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(0);
        bool fail = true;
        std::vector<std::string> order;
        // Priority 0 puts the throwing effect ahead of the other one, so the exception leaves the
        // drain while that one is still waiting.
        vr::reactive_create_effect(
            [&] {
                if (s.get() > 0 && fail) throw std::runtime_error("effect failed");
            },
            0);
        vr::reactive_create_effect([&] {
            if (s.get() > 0) order.push_back("later");
        });
        s.set(1);
        EXPECT_THROW(vr::reactive_drain(), std::runtime_error);
        // The exception must undo what the drain and the effect had set up. A draining flag left
        // on would make later drains return at once, and a leftover observer would collect links
        // for reads made outside effects.
        EXPECT_FALSE(vr::reactive_runtime_get().draining);
        EXPECT_TRUE(vr::reactive_runtime_get().observers.empty());
        EXPECT_EQ(vr::reactive_current_owner(), vr::reactive_root_owner());
        EXPECT_TRUE(order.empty());
        // Without a reset, the next drain runs what the failure interrupted.
        fail = false;
        vr::reactive_drain();
        EXPECT_EQ(order, std::vector<std::string>{"later"});
        s.set(2);
        vr::reactive_drain();
        EXPECT_EQ(order, (std::vector<std::string>{"later", "later"}));
    });
}

}  // namespace
