/*
 * Looks inside the runtime after signals, effects and owners have been used, to pin down slots and
 * versions, dependency links, owner depth and hooks. Bodies run through run_isolated because slot
 * numbers and the clock are only predictable in a fresh runtime. Reads inside an effect link it to
 * the signal in both directions: the effect lists its sources and the signal lists its
 * subscribers. The tests compare both sides after a drain, since a write alone only queues the
 * effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "isolated.hpp"
#include "vyr/reactive/reactive.hpp"

namespace {

namespace vr = vyr::reactive;
using vr::testing::run_isolated;

// Throws on a stale key instead of dereferencing null; run_isolated carries the exception back to
// the test. The lookup uses the calling thread's runtime, so it must be called inside the isolated
// body, and the reference points into that runtime's storage.
const vr::Node& node_of(vr::NodeKey key) {
    const vr::Node* n = vr::reactive_runtime_get().nodes.get(key);
    if (!n) throw std::runtime_error("stale key");
    return *n;
}

// Same contract as node_of, but for the source part of a node, which holds the subscribers and the
// owner depth.
const vr::NodeSource& source_of(vr::NodeKey key) {
    const vr::NodeSource* n = vr::reactive_runtime_get().nodes.source(key);
    if (!n) throw std::runtime_error("stale key");
    return *n;
}

TEST(RuntimeTest, FreshRuntimeHandsOutSlotOneWithAnOddVersionAndTheRootIsCurrent) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(0);
        EXPECT_EQ(s.key().slot, 1u);
        // Versions of live keys are odd, for nodes as well as for owners.
        EXPECT_EQ(s.key().version % 2, 1u);
        vr::OwnerKey root = vr::reactive_root_owner();
        EXPECT_EQ(root.slot, 1u);
        EXPECT_EQ(root.version % 2, 1u);
        EXPECT_EQ(vr::reactive_current_owner(), root);
        EXPECT_EQ(vr::reactive_runtime_get().clock, 1u);
    });
}

TEST(RuntimeTest, EachThreadHasItsOwnRuntime) {
    run_isolated([] {
        auto a = vr::signal_new_core_a(1);
        auto b = vr::signal_new_core_a(2);
        EXPECT_EQ(b.key().slot, 2u);
        // The inner body gets a third thread while the outer one waits in join. Its first signal
        // takes slot 1 again, and a, which is slot 1 of the outer runtime, still reads 1
        // afterwards.
        run_isolated([&] {
            auto c = vr::signal_new_core_a(3);
            EXPECT_EQ(c.key().slot, 1u);  // its own arena
            EXPECT_EQ(c.get(), 3);
        });
        EXPECT_EQ(a.get(), 1);
    });
}

TEST(RuntimeTest, AFreedSlotReusedByAnotherNodeLeavesTheOldKeyStale) {
    run_isolated([] {
        vr::OwnerKey first = vr::reactive_create_child_owner();
        auto old = vr::reactive_with_owner(first, [] { return vr::signal_new_core_a(10); });
        vr::reactive_dispose_owner(first);
        auto fresh = vr::signal_new_core_a(20);
        // The rest proves something only if the slot really was reused, so a mismatch ends the
        // test here.
        ASSERT_EQ(fresh.key().slot, old.key().slot);
        EXPECT_NE(fresh.key().version, old.key().version);
        EXPECT_EQ(old.try_get(), std::nullopt);
        // The slot now belongs to fresh, and only the version tells the two keys apart. The stale
        // write must be ignored, or fresh would read 99.
        old.set(99);
        EXPECT_EQ(fresh.get(), 20);
    });
}

TEST(RuntimeTest, ReadsRegisterOnceAndNotInsideAnUntrackedSection) {
    run_isolated([] {
        auto tracked = vr::signal_new_core_a(1);
        auto untracked = vr::signal_new_core_a(2);
        int runs = 0;
        // tracked is read three times, twice with get and once with with, yet must give one link.
        // untracked is read through both untracked ways and must give none.
        vr::NodeKey effect = vr::reactive_create_effect([&] {
            (void)tracked.get();
            (void)tracked.get();
            tracked.with([](int) {});
            (void)vr::untrack_core([&] { return untracked.get(); });
            (void)untracked.get_untracked();
            ++runs;
        });
        EXPECT_EQ(node_of(effect).sources, std::vector<vr::NodeKey>{tracked.key()});
        EXPECT_EQ(source_of(tracked.key()).subscribers, std::vector<vr::NodeKey>{effect});
        EXPECT_TRUE(source_of(untracked.key()).subscribers.empty());

        untracked.set(3);
        vr::reactive_drain();
        EXPECT_EQ(runs, 1);
        tracked.set(4);
        vr::reactive_drain();
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(node_of(effect).sources.size(), 1u);  // links rebuilt, not doubled
        EXPECT_TRUE(vr::reactive_runtime_get().observers.empty());
    });
}

// Each run relinks the effect to exactly what it read, in read order.
TEST(RuntimeTest, LinksFollowWhatEachRunReads) {
    run_isolated([] {
        std::vector<vr::Signal<int>> s;
        for (int i = 0; i < 6; ++i) s.push_back(vr::signal_new_core_a(i));
        auto plan = vr::signal_new_core_a(0);
        // Row n is what the effect reads when plan is n. Row 1 repeats row 0, row 2 shrinks and
        // reorders, row 3 swaps to another signal, row 4 reads nothing but plan, row 5 grows again
        // and row 6 repeats reads: 2, 2, 1, 2 must leave plan, s[2], s[1].
        const std::vector<std::vector<int>> reads = {{0, 1, 2, 3, 4},    {0, 1, 2, 3, 4}, {4, 3, 0}, {5}, {},
                                                     {1, 5, 0, 2, 3, 4}, {2, 2, 1, 2}};
        vr::NodeKey effect = vr::reactive_create_effect([&] {
            for (int i : reads[static_cast<std::size_t>(plan.get())]) (void)s[static_cast<std::size_t>(i)].get();
        });
        for (std::size_t step = 0; step < reads.size(); ++step) {
            SCOPED_TRACE(step);
            // Row 0 was already read when the effect was created, so the first step only checks.
            if (step > 0) {
                plan.set(static_cast<int>(step));
                vr::reactive_drain();
            }
            // The effect reads plan before anything else, so its key leads the list even for the
            // empty row.
            std::vector<vr::NodeKey> expected{plan.key()};
            for (int i : reads[step]) {
                vr::NodeKey k = s[static_cast<std::size_t>(i)].key();
                if (std::find(expected.begin(), expected.end(), k) == expected.end()) expected.push_back(k);
            }
            EXPECT_EQ(node_of(effect).sources, expected);
            for (std::size_t i = 0; i < s.size(); ++i) {
                bool read = std::find(expected.begin(), expected.end(), s[i].key()) != expected.end();
                const auto& subs = source_of(s[i].key()).subscribers;
                // Counting instead of searching catches both a subscription left over from an
                // earlier row and one entered twice.
                EXPECT_EQ(std::count(subs.begin(), subs.end(), effect), read ? 1 : 0) << "signal " << i;
            }
        }
        // A write to a signal the last run did not read queues nothing.
        s[0].set(100);
        EXPECT_TRUE(vr::reactive_runtime_get().pending.empty());
    });
}

TEST(RuntimeTest, UntrackedSectionIsPoppedWhenItsCallbackFails) {
    run_isolated([] {
        // The exception passes through untrack_core unchanged, and the section it opened is closed
        // on the way out.
        EXPECT_THROW(vr::untrack_core([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
        EXPECT_TRUE(vr::reactive_runtime_get().observers.empty());
        vr::reactive_untrack_end();  // popping an empty stack does nothing
        EXPECT_TRUE(vr::reactive_runtime_get().observers.empty());
    });
}

TEST(RuntimeTest, NodeUnderAStaleOwnerHasDepthZeroAndIsNotListed) {
    run_isolated([] {
        vr::OwnerKey gone = vr::reactive_create_child_owner();
        vr::reactive_dispose_owner(gone);
        // A stale key is accepted as the current owner. The signal made under it gets depth 0 and
        // still works, and the child owner gets depth 1, as if its parent were at depth 0.
        vr::reactive_set_current_owner(gone);
        auto s = vr::signal_new_core_a(std::string("orphan"));
        vr::OwnerKey child = vr::reactive_create_child_owner();
        vr::reactive_restore_owner(vr::reactive_root_owner());
        EXPECT_EQ(source_of(s.key()).owner_depth, 0u);
        EXPECT_EQ(vr::reactive_runtime_get().owners.get(child)->depth, 1u);
        EXPECT_EQ(s.get(), "orphan");
    });
}

TEST(RuntimeTest, NodeDepthFollowsItsOwner) {
    run_isolated([] {
        vr::OwnerKey a = vr::reactive_create_child_owner();
        vr::OwnerKey b = vr::reactive_create_child_owner_of(a);
        vr::OwnerKey c = vr::reactive_create_child_owner_menus(b);
        auto s = vr::reactive_with_owner(c, [] { return vr::signal_new_core_a(0); });
        // The root is at depth 0, so a, b and c are at 1, 2 and 3. A node takes the depth of its
        // owner without adding a level.
        EXPECT_EQ(source_of(s.key()).owner_depth, 3u);
        EXPECT_EQ(node_of(s.key()).owner, c);
        EXPECT_EQ(vr::reactive_current_owner(), vr::reactive_root_owner());
    });
}

TEST(RuntimeTest, HooksAreReplacedAndTheSpawnHookIsKept) {
    run_isolated([] {
        int first = 0, second = 0;
        vr::reactive_set_scheduler([&] { ++first; });
        vr::reactive_set_scheduler([&] { ++second; });
        auto s = vr::signal_new_core_a(0);
        // The signal has no subscribers, yet the write still calls the scheduler, and only the one
        // set last.
        s.set(1);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 1);
        auto spawn = std::make_shared<int>(7);
        vr::reactive_set_spawn_hook(spawn);
        // Comparing the pointers shows that the very same object comes back, not an equal copy.
        EXPECT_EQ(vr::reactive_spawn_hook(), spawn);
        vr::reactive_drain();
    });
}

}  // namespace
