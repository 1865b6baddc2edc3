/*
 * Exercises signals through reads, writes, effects, disposal by an owner and handles of the wrong
 * type. Each test hands its body to run_isolated and keeps its counters in locals that effects and
 * scheduler callbacks capture by reference. Where a scheduler callback is installed it only
 * counts, so pending effects rerun when the test calls reactive_drain or when a batch ends.
 * Refused reads and writes surface as vyr::Panic, which panic_text turns into a string to compare.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "isolated.hpp"
#include "vyr/reactive/reactive.hpp"

namespace {

namespace vr = vyr::reactive;
using vr::testing::run_isolated;

// Catches vyr::Panic alone; an exception of another type passes through to the caller. The fixed
// text for a run without a panic differs from the expected messages, so a missing panic shows up
// as a failed comparison.
std::string panic_text(auto&& f) {
    try {
        f();
    } catch (const vyr::Panic& p) {
        return p.message();
    }
    return "<no panic>";
}

TEST(SignalTest, ReadsAnswerTheValue) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(std::string("abc"));
        EXPECT_EQ(s.get(), "abc");
        EXPECT_EQ(s.with([](const std::string& v) { return v.size(); }), 3u);
        EXPECT_EQ(s.try_with([](const std::string& v) { return v + "!"; }), std::optional<std::string>("abc!"));
        // With a closure that returns void there is no value to hand back, so the result only
        // tells whether the closure ran; a disposed signal gives false.
        EXPECT_TRUE(s.try_with([](const std::string&) {}));
        EXPECT_EQ(s.try_get(), std::optional<std::string>("abc"));
        EXPECT_EQ(s.get_untracked(), "abc");
        s.set("xyz");
        EXPECT_EQ(s.get(), "xyz");
    });
}

TEST(SignalTest, TwoWritesBeforeADrainAskTheSchedulerOnceAndRunTheEffectOnce) {
    run_isolated([] {
        int scheduled = 0;
        vr::reactive_set_scheduler([&] { ++scheduled; });
        auto s = vr::signal_new_core_a(0);
        std::vector<int> seen;
        vr::reactive_create_effect([&] { seen.push_back(s.get()); });
        s.set(1);
        s.set(2);
        EXPECT_EQ(scheduled, 1);
        vr::reactive_drain();
        // The 0 comes from the run at creation. The 1 is overwritten before the drain, so the
        // effect never sees it.
        EXPECT_EQ(seen, (std::vector<int>{0, 2}));
        s.set(3);  // after the drain's turn-end phase: asks again
        EXPECT_EQ(scheduled, 2);
        vr::reactive_drain();
    });
}

TEST(SignalTest, WriteInsideABatchAsksNoSchedulerAndTheBatchEndDrains) {
    run_isolated([] {
        int scheduled = 0;
        vr::reactive_set_scheduler([&] { ++scheduled; });
        auto s = vr::signal_new_core_a(0);
        int runs = 0;
        vr::reactive_create_effect([&] {
            (void)s.get();
            ++runs;
        });
        vr::reactive_batch_core_a([&] {
            s.set(1);
            s.set(2);
            EXPECT_EQ(runs, 1);
        });
        EXPECT_EQ(scheduled, 0);
        // One run at creation plus one for both writes, without any call to reactive_drain.
        EXPECT_EQ(runs, 2);
    });
}

TEST(SignalTest, WriteInsideAnEffectAsksNoSchedulerAndItsEffectsRunInTheSameDrain) {
    run_isolated([] {
        int scheduled = 0;
        vr::reactive_set_scheduler([&] { ++scheduled; });
        auto a = vr::signal_new_core_a(0);
        auto b = vr::signal_new_core_a(0);
        // Runs at once on creation, so b is already written here, before the second effect
        // subscribes to it.
        vr::reactive_create_effect([&] { b.set(a.get() * 10); });
        std::vector<int> seen;
        vr::reactive_create_effect([&] { seen.push_back(b.get()); });
        vr::reactive_drain();  // settle the creation writes
        scheduled = 0;
        seen.clear();
        a.set(4);
        EXPECT_EQ(scheduled, 1);
        vr::reactive_drain();
        // The drain reran the first effect, which wrote 4 * 10 to b. That nested write left the
        // count at 1, yet the second effect still saw 40 before the drain returned.
        EXPECT_EQ(scheduled, 1);
        EXPECT_EQ(seen, std::vector<int>{40});
    });
}

TEST(SignalTest, WritingAnEqualValueStillRerunsSubscribers) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(5);
        int runs = 0;
        vr::reactive_create_effect([&] {
            (void)s.get();
            ++runs;
        });
        // There is no equality check on writes: 5 over 5 still marks the effect, giving the
        // creation run plus one more.
        s.set(5);
        vr::reactive_drain();
        EXPECT_EQ(runs, 2);
    });
}

TEST(SignalTest, DisposedSignalReadsStopNamingTheCreationSiteTryFormsAnswerNothing) {
    run_isolated([] {
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        // Declared outside the owner's closure so that the handle outlives the signal it names.
        vr::Signal<int> s;
        unsigned line = 0;
        vr::reactive_with_owner(owner, [&] {
            // Must stay directly above the creation call; a line put between them makes the
            // recorded line wrong.
            line = __LINE__ + 1;
            s = vr::signal_new_core_a(1);
        });
        vr::reactive_dispose_owner(owner);

        // The line is the one noted by hand, while the column has no such macro and is taken from
        // the handle.
        const std::string expected = fmt::format(
            "vyr-reactive: read of disposed Signal created at {}:{}:{} (use try_with in closures that can "
            "outlive their scope)",
            __FILE__, line, s.location().column());
        EXPECT_EQ(s.location().line(), line);
        EXPECT_EQ(panic_text([&] { (void)s.get(); }), expected);
        EXPECT_EQ(panic_text([&] { s.with([](int) {}); }), expected);
        EXPECT_EQ(panic_text([&] { (void)s.get_untracked(); }), expected);
        EXPECT_EQ(s.try_get(), std::nullopt);
        EXPECT_EQ(s.try_with([](int v) { return v; }), std::nullopt);
        EXPECT_FALSE(s.try_with([](int) {}));
        int scheduled = 0;
        vr::reactive_set_scheduler([&] { ++scheduled; });
        s.set(2);  // dropped
        EXPECT_EQ(scheduled, 0);
        EXPECT_EQ(s.try_get(), std::nullopt);
    });
}

TEST(SignalTest, TryReadOfADisposedSignalInsideAnEffectAnswersNothing) {
    run_isolated([] {
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        auto gone = vr::reactive_with_owner(owner, [] { return vr::signal_new_core_a(1); });
        vr::reactive_dispose_owner(owner);
        auto live = vr::signal_new_core_a(1);
        std::vector<std::optional<int>> seen;
        vr::reactive_create_effect([&] {
            (void)live.get();
            seen.push_back(gone.try_get());
        });
        live.set(2);
        vr::reactive_drain();
        // One entry from the creation run and one from the rerun that live caused. The empty read
        // neither panics nor stops the effect.
        EXPECT_EQ(seen, (std::vector<std::optional<int>>{std::nullopt, std::nullopt}));
    });
}

// Compared as a whole, so a change to the panic text, punctuation included, has to be repeated
// here.
const std::string kWriteDuringRead =
    "vyr-reactive: wrote to a Signal while a with()/try_with() read of it is still in flight — the write would be "
    "lost. Finish the read closure first (copy the value out with get()) and write after it returns.";

// Small values live in the node, others in a cell: both refuse the write.
TEST(SignalTest, WriteDuringAReadOfTheSameSignalStopsAndKeepsTheValue) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(1);
        // The panic leaves the inner set, unwinds through the running with() and reaches
        // panic_text.
        EXPECT_EQ(panic_text([&] { s.with([&](int) { s.set(2); }); }), kWriteDuringRead);
        EXPECT_EQ(panic_text([&] { s.try_with([&](int) { s.set(2); }); }), kWriteDuringRead);
        EXPECT_EQ(s.get(), 1);
        s.set(3);  // the read's borrow was released by the unwinding
        EXPECT_EQ(s.get(), 3);
        // Nested reads are fine.
        EXPECT_EQ(s.with([&](int a) { return a + s.get(); }), 6);

        auto text = vr::signal_new_core_a(std::string("kept"));
        EXPECT_EQ(panic_text([&] { text.with([&](const std::string&) { text.set("lost"); }); }), kWriteDuringRead);
        EXPECT_EQ(panic_text([&] { text.try_with([&](const std::string&) { text.set("lost"); }); }), kWriteDuringRead);
        EXPECT_EQ(text.get(), "kept");
        text.set("next");
        EXPECT_EQ(text.with([&](const std::string& a) { return a + text.get(); }), "nextnext");
    });
}

TEST(SignalTest, AHandleOfAnotherTypeReadsAsDisposedAndWritesNothing) {
    run_isolated([] {
        auto s = vr::signal_new_core_a(std::string("text"));
        // A handle can be built from any key and location, so the mismatch between int and string
        // is only found on access.
        vr::Signal<int> wrong(s.key(), s.location());
        int runs = 0;
        vr::reactive_create_effect([&] {
            (void)s.get();
            ++runs;
        });
        int scheduled = 0;
        vr::reactive_set_scheduler([&] { ++scheduled; });
        EXPECT_EQ(wrong.try_get(), std::nullopt);
        EXPECT_THROW((void)wrong.get(), vyr::Panic);
        wrong.set(5);
        EXPECT_EQ(scheduled, 0);
        vr::reactive_drain();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(s.get(), "text");
    });
}

TEST(SignalTest, SharedSignalGivesEveryReaderTheSameInstance) {
    run_isolated([] {
        auto shared = std::make_shared<std::vector<int>>(3, 7);
        auto s = vr::signal_new_shared_webview(shared);
        // Compares raw pointers, so an equal copy of the vector would fail.
        EXPECT_EQ(s.get().get(), shared.get());
        EXPECT_EQ(s.with([](const auto& p) { return p->size(); }), 3u);
    });
}

// Counts destructions to follow a value's lifetime.
struct Tracked {
    explicit Tracked(int* d) : dead(d) {}
    // Copies share the counter pointer, so destroying a copy counts as well.
    Tracked(const Tracked&) = default;
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() {
        if (dead) ++*dead;
    }
    int* dead;
};

TEST(SignalTest, AValueStillBeingReadOutlivesItsDisposal) {
    run_isolated([] {
        int dead = 0;
        vr::OwnerKey owner = vr::reactive_create_child_owner();
        // The null pointer keeps the initial value and its temporaries out of the count.
        auto s = vr::reactive_with_owner(owner, [&] { return vr::signal_new_core_a(Tracked(nullptr)); });
        s.set(Tracked(&dead));
        // Passing the argument to set() may already have destroyed temporaries that count; from
        // here on only the stored value matters.
        dead = 0;
        s.with([&](const Tracked& v) {
            // Disposal happens in the middle of the read, yet v must stay valid until the closure
            // returns.
            vr::reactive_dispose_owner(owner);
            EXPECT_EQ(dead, 0);
            EXPECT_EQ(v.dead, &dead);
        });
        // The stored value is destroyed exactly once, after the read has ended.
        EXPECT_EQ(dead, 1);
        EXPECT_EQ(s.try_get().has_value(), false);
    });
}

}  // namespace
