/*
 * Builds small trees of owners holding signals, effects and cleanups, then disposes or resets them
 * and checks what is left. Each body goes through run_isolated, so it starts with the root owner
 * current and an empty pending queue. An effect runs once when it is created; after that a write
 * queues it and reactive_drain runs it, which is why the run counts start at one. Disposal frees
 * nodes and unlinks them from their sources and subscribers, while a reset clears only the state
 * of work in progress.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "isolated.hpp"
#include "vyr/reactive/reactive.hpp"

namespace {

namespace vr = vyr::reactive;
using vr::testing::run_isolated;

TEST(OwnerTest, DisposalRunsChildrenFirstThenTheParentsCleanupsInOrder) {
    run_isolated([] {
        std::vector<std::string> log;
        vr::OwnerKey parent = vr::reactive_create_child_owner();
        vr::OwnerKey a = vr::reactive_create_child_owner_of(parent);
        vr::OwnerKey b = vr::reactive_create_child_owner_of(parent);
        // Hanging this owner below a makes the walk depth first: a's subtree is finished before
        // its sibling b is touched, so the log begins with grandchild, a, b.
        vr::OwnerKey grandchild = vr::reactive_create_child_owner_of(a);
        auto sa = vr::reactive_with_owner(a, [] { return vr::signal_new_core_a(1); });
        auto sb = vr::reactive_with_owner(b, [] { return vr::signal_new_core_a(2); });
        auto sp = vr::reactive_with_owner(parent, [] { return vr::signal_new_core_a(3); });
        vr::on_cleanup_webview_a(parent, [&] {
            log.push_back("parent-1");
            // The parent's own nodes are already freed when its cleanups run.
            EXPECT_EQ(sp.try_get(), std::nullopt);
        });
        vr::on_cleanup_webview_a(parent, [&] { log.push_back("parent-2"); });
        vr::on_cleanup_webview_a(a, [&] {
            log.push_back("a");
            EXPECT_EQ(sp.try_get(), std::optional<int>(3));  // the parent is not freed yet
        });
        vr::on_cleanup_webview_a(b, [&] { log.push_back("b"); });
        vr::on_cleanup_webview_a(grandchild, [&] { log.push_back("grandchild"); });

        vr::reactive_dispose_owner(parent);
        EXPECT_EQ(log, (std::vector<std::string>{"grandchild", "a", "b", "parent-1", "parent-2"}));
        EXPECT_EQ(sa.try_get(), std::nullopt);
        EXPECT_EQ(sb.try_get(), std::nullopt);
        EXPECT_EQ(sp.try_get(), std::nullopt);
        // The keys of the whole subtree go stale with the one call, not just the key that was
        // passed in.
        for (vr::OwnerKey k : {parent, a, b, grandchild}) EXPECT_FALSE(vr::reactive_owner_alive(k));

        vr::reactive_dispose_owner(parent);  // a second disposal does nothing
        EXPECT_EQ(log.size(), 5u);
    });
}

TEST(OwnerTest, DisposedChildLeavesItsParentsList) {
    run_isolated([] {
        vr::OwnerKey parent = vr::reactive_create_child_owner();
        vr::OwnerKey a = vr::reactive_create_child_owner_of(parent);
        vr::OwnerKey b = vr::reactive_create_child_owner_of(parent);
        vr::reactive_dispose_owner(a);
        // The disposed key is taken out of the middle of the tree as well as freed, so the parent
        // does not keep a stale entry and b stays listed.
        EXPECT_EQ(vr::reactive_runtime_get().owners.get(parent)->children, std::vector<vr::OwnerKey>{b});
    });
}

TEST(OwnerTest, CleanupAndKeepAliveOnADisposedOwner) {
    run_isolated([] {
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        vr::reactive_dispose_owner(owner);
        bool called = false;
        // A dead owner neither stores the callback nor calls it at once; it is dropped, and called
        // stays false.
        vr::on_cleanup_webview_a(owner, [&] { called = true; });
        auto value = std::make_shared<int>(5);
        std::weak_ptr<int> weak = value;
        // Moving the pointer in leaves the test without a strong reference, so an expired weak
        // pointer proves that the runtime did not keep the value either.
        vr::owner_keep_alive_app(owner, std::move(value));
        EXPECT_TRUE(weak.expired());
        EXPECT_FALSE(called);
    });
}

TEST(OwnerTest, KeepAliveHoldsTheValueUntilDisposal) {
    run_isolated([] {
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        auto value = std::make_shared<std::string>("held");
        std::weak_ptr<std::string> weak = value;
        // From here the owner holds the only strong reference, so the string lives exactly as long
        // as the owner does.
        vr::owner_keep_alive_app(owner, std::move(value));
        EXPECT_FALSE(weak.expired());
        vr::reactive_dispose_owner(owner);
        EXPECT_TRUE(weak.expired());
    });
}

TEST(OwnerTest, QueuedEffectOfADisposedOwnerIsSkipped) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(0);
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        int runs = 0;
        // The effect belongs to owner while s belongs to the root owner, so the signal outlives
        // its subscriber and can be inspected afterwards.
        vr::reactive_with_owner(owner, [&] {
            vr::reactive_create_effect([&] {
                (void)s.get();
                ++runs;
            });
        });
        s.set(1);
        ASSERT_EQ(vr::reactive_runtime_get().pending.size(), 1u);
        // The effect is disposed while it is still queued. The drain has to cope with an entry
        // whose node is gone, and runs stays at the 1 from creation.
        vr::reactive_dispose_owner(owner);
        vr::reactive_drain();
        EXPECT_EQ(runs, 1);
        // Disposal also removes the effect from the signal's subscriber list, so later writes to s
        // find nothing to queue.
        EXPECT_TRUE(vr::reactive_runtime_get().nodes.source(s.key())->subscribers.empty());
    });
}

TEST(OwnerTest, DisposingASourcesOwnerUnlinksItAndTheEffectKeepsItsOtherSources) {
    run_isolated([] {
        vr::OwnerKey other = vr::reactive_create_child_owner();
        auto foreign = vr::reactive_with_owner(other, [] { return vr::signal_new_core_a(1); });
        auto local = vr::signal_new_core_a(10);
        std::vector<int> seen;
        // foreign is read with try_get because its node disappears halfway through. The first run
        // gives 10 + 1 = 11; after the disposal the missing value counts as 0 and the second run
        // gives 20 + 0 = 20.
        vr::NodeKey effect =
            vr::reactive_create_effect([&] { seen.push_back(local.get() + foreign.try_get().value_or(0)); });
        EXPECT_EQ(vr::reactive_runtime_get().nodes.get(effect)->sources.size(), 2u);
        vr::reactive_dispose_owner(other);
        // Only the link to the freed signal is removed. The link to local must survive, or the
        // write below would not queue the effect.
        EXPECT_EQ(vr::reactive_runtime_get().nodes.get(effect)->sources, std::vector<vr::NodeKey>{local.key()});
        local.set(20);
        vr::reactive_drain();
        EXPECT_EQ(seen, (std::vector<int>{11, 20}));
    });
}

TEST(OwnerTest, FailingCleanupPropagatesAndTheLaterOnesAreNotCalled) {
    run_isolated([] {
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        std::vector<int> called;
        vr::on_cleanup_webview_a(owner, [&] { called.push_back(1); });
        vr::on_cleanup_webview_a(owner, [&] {
            called.push_back(2);
            vyr::panic("cleanup failed");
        });
        vr::on_cleanup_webview_a(owner, [&] { called.push_back(3); });
        // The panic leaves through the dispose call itself, so the caller sees the failure and the
        // third callback is not reached.
        EXPECT_THROW(vr::reactive_dispose_owner(owner), vyr::Panic);
        EXPECT_EQ(called, (std::vector<int>{1, 2}));
        // The owner is already dead although its disposal was cut short, so its key cannot be used
        // as a live one after the exception.
        EXPECT_FALSE(vr::reactive_owner_alive(owner));
    });
}

TEST(OwnerTest, RootOwnerIsListedNowhereAndOutlivesTheScopeItWasMadeIn) {
    run_isolated([] {
        vr::OwnerKey scope = vr::reactive_create_child_owner();
        // Being created while scope is current does not make the new owner a child of it: depth is
        // 0 and the parent is null. Disposing scope therefore does not reach it, and whoever made
        // it has to dispose it explicitly.
        vr::OwnerKey root = vr::reactive_with_owner(scope, [] { return vr::reactive_create_root_owner(); });
        EXPECT_EQ(vr::reactive_runtime_get().owners.get(root)->depth, 0u);
        EXPECT_EQ(vr::reactive_runtime_get().owners.get(root)->parent, vr::kNullOwnerKey);
        vr::reactive_dispose_owner(scope);
        EXPECT_TRUE(vr::reactive_owner_alive(root));
        vr::reactive_dispose_owner(root);
        EXPECT_FALSE(vr::reactive_owner_alive(root));
    });
}

TEST(OwnerTest, WithOwnerRestoresTheOwnerWhenItsCallbackFails) {
    run_isolated([] {
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        EXPECT_THROW(vr::reactive_with_owner(owner, [] { throw std::runtime_error("x"); }), std::runtime_error);
        // Without the restore on the exception path, nodes created later would attach to owner and
        // vanish with it.
        EXPECT_EQ(vr::reactive_current_owner(), vr::reactive_root_owner());
    });
}

TEST(OwnerTest, CreationInsideACleanupAttachesToTheCurrentOwner) {
    run_isolated([] {
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        vr::Signal<int> made;
        // Disposing an owner does not make it current for its cleanups. The root owner is current
        // here, so the new signal attaches to the root and can still be read after the disposal.
        vr::on_cleanup_webview_a(owner, [&] { made = vr::signal_new_core_a(4); });
        vr::reactive_dispose_owner(owner);
        EXPECT_EQ(vr::reactive_runtime_get().nodes.get(made.key())->owner, vr::reactive_root_owner());
        EXPECT_EQ(made.get(), 4);
    });
}

TEST(ResetTest, LeavesAnIdleConsistentRuntime) {
    run_isolated([] {
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        // The calls up to the reset leave the runtime as if work had stopped midway: a foreign
        // current owner, two open batches, an open untracked section and both drain flags set.
        // None of them is closed by hand, so the checks depend on the reset alone.
        vr::reactive_set_current_owner(owner);
        vr::detail::batch_begin();
        vr::detail::batch_begin();
        vr::reactive_untrack_begin();
        vr::ReactiveRuntime& rt = vr::reactive_runtime_get();
        rt.draining = true;
        rt.drain_requested = true;
        vr::reactive_reset_runtime();
        // rt was taken before the reset and still shows the new state, because the reset works on
        // the runtime in place.
        EXPECT_EQ(rt.batch_depth, 0u);
        EXPECT_FALSE(rt.draining);
        EXPECT_FALSE(rt.drain_requested);
        EXPECT_TRUE(rt.observers.empty());
        EXPECT_TRUE(rt.pending.empty());
        EXPECT_EQ(vr::reactive_current_owner(), vr::reactive_root_owner());
        EXPECT_TRUE(vr::reactive_owner_alive(owner));  // owners and nodes are left as they are
    });
}

TEST(ResetTest, EffectsThatWereQueuedRunAgainAfterTheNextWrite) {
    run_isolated([] {
        int scheduled = 0;
        vr::reactive_set_scheduler([&] { ++scheduled; });
        auto s = vr::signal_new_core_a(0);
        std::vector<int> seen;
        vr::reactive_create_effect([&] { seen.push_back(s.get()); });
        s.set(1);  // queued, then a failure elsewhere is contained
        vr::reactive_reset_runtime();
        vr::reactive_drain();
        // The reset emptied the queue, so the drain finds nothing and the value 1 is never seen by
        // the effect.
        EXPECT_EQ(seen, std::vector<int>{0});
        s.set(2);
        // One request came from each write. The second shows that being dropped from the queue
        // does not stop the effect from being queued again.
        EXPECT_EQ(scheduled, 2);
        vr::reactive_drain();
        EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    });
}

TEST(ResetTest, AfterAFailedDrainTheInterruptedEffectsRunAgain) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(0);
        bool fail = true;
        int failing_runs = 0, later_runs = 0;
        vr::reactive_create_effect(
            [&] {
                ++failing_runs;
                // s.get() comes first in the condition so that every run reads s and stays
                // subscribed; with fail first, the short circuit would skip the read once fail is
                // false.
                if (s.get() == 1 && fail) vyr::panic("effect failed");
            },
            0);
        vr::reactive_create_effect([&] {
            (void)s.get();
            ++later_runs;
        });
        s.set(1);
        EXPECT_THROW(vr::reactive_drain(), vyr::Panic);
        vr::reactive_reset_runtime();
        fail = false;
        s.set(2);
        vr::reactive_drain();
        // The failing effect ran at creation, in the failed drain and after the reset, which makes
        // 3. The other one was not reached in the failed drain, so it has only its first and its
        // last run.
        EXPECT_EQ(failing_runs, 3);
        EXPECT_EQ(later_runs, 2);
    });
}

}  // namespace
