/*
 * Checks the undo hook: calls without a hook do nothing, a hook runs inside a reactive batch, and
 * it may install its own successor while it runs. An effect that reads two signals counts the
 * batches, and a vector of numbers records which hook ran and how far it got.
 */
#include <gtest/gtest.h>

#include "vyr/core/runtime/context.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/signal.hpp"
#include "vyr/reactive/test_poster.hpp"

namespace {

TEST(EditHooksTest, HooksRunInOneBatchAndMayReplaceThemselves) {
    vyr::reactive::testing::TestPoster::install();
    EXPECT_FALSE(vyr::core::undo_stack_invoke(0));
    vyr::core::edit_command_hook_call(2);  // no hook: nothing

    auto owner = vyr::reactive::reactive_create_root_owner();
    auto a = vyr::reactive::reactive_with_owner(owner, [] { return vyr::reactive::signal_new_core_a(0); });
    auto b = vyr::reactive::reactive_with_owner(owner, [] { return vyr::reactive::signal_new_core_a(0); });
    int runs = 0;
    vyr::reactive::reactive_with_owner(owner, [&] {
        vyr::reactive::reactive_create_effect([&] {
            (void)a.get();
            (void)b.get();
            ++runs;
        });
    });
    std::vector<int> bytes;
    vyr::core::undo_hook_set([&](std::uint8_t kind) {
        bytes.push_back(kind);
        a.set(1);
        b.set(2);
        // Replacing the running hook must not free it under our feet.
        vyr::core::undo_hook_set([&](std::uint8_t k) { bytes.push_back(100 + k); });
        bytes.push_back(static_cast<int>(kind) + 10);
    });
    EXPECT_TRUE(vyr::core::undo_stack_invoke(1));
    // The first run comes from creating the effect, the second from both signals together.
    EXPECT_EQ(runs, 2) << "both writes drained once, after the hook";
    vyr::core::undo_hook_call(0);
    // The 11 is 1 + 10, pushed after the replacement, so the old hook ran to its end; 100 is 100 +
    // 0 from its successor.
    EXPECT_EQ(bytes, (std::vector<int>{1, 11, 100}));
}

}  // namespace
