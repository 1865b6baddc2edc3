// The guard native entries run in: nothing thrown gets out, the neutral value of
// the entry's result comes back, and only entries that ask for it write a line.

#include "vyr/xaml/entry_guard.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "vyr/process/panic.hpp"

namespace {

using vyr::xaml::entry_guard;
using vyr::xaml::entry_guard_or;

// Each case leaves by a different kind of throw: a standard exception, a panic, a plain int and,
// for 3, bad_alloc through the default. Being noreturn lets the lambdas below declare a result
// type without returning a value.
[[noreturn]] void fail_with(int how) {
    switch (how) {
        case 0: throw std::runtime_error("platform call failed");
        case 1: vyr::panic("broken invariant");
        case 2: throw 42;
        default: throw std::bad_alloc();
    }
}

// Every way a body can fail gives the neutral value of every result type.
TEST(EntryGuard, FailingBodiesGiveTheNeutralValueOfTheirResultType) {
    for (int how = 0; how < 4; ++how) {
        SCOPED_TRACE(how);
        testing::internal::CaptureStderr();
        // The declared return type picks the guard's result type, since no body here ever returns
        // a value to deduce it from.
        EXPECT_EQ(entry_guard([&]() -> void* { fail_with(how); }), nullptr);
        EXPECT_EQ(entry_guard([&]() -> int32_t { fail_with(how); }), 0);
        EXPECT_EQ(entry_guard([&]() -> uint64_t { fail_with(how); }), 0u);
        EXPECT_EQ(entry_guard([&]() -> double { fail_with(how); }), 0.0);
        // A void body has no value to compare, so the flag set after the call shows that control
        // came back to the caller.
        bool reached_end = false;
        entry_guard([&] { fail_with(how); });
        reached_end = true;
        EXPECT_TRUE(reached_end);
        // The guard itself is silent.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(EntryGuard, SucceedingBodiesPassTheirResultThrough) {
    int side_effect = 0;
    EXPECT_EQ(entry_guard([&] {
                  side_effect = 1;
                  return int32_t{7};
              }),
              7);
    // Fallback and result differ on purpose: a body that succeeds with 0 must give 0, not the
    // fallback 1.
    EXPECT_EQ(entry_guard_or(int32_t{1}, [] { return int32_t{0}; }), 0);
    EXPECT_EQ(side_effect, 1);
}

// The guard catches but rolls nothing back, so an entry that fails halfway leaves its earlier
// writes in place.
TEST(EntryGuard, StateChangedBeforeTheFailureStaysChanged) {
    int applied = 0;
    entry_guard([&] {
        applied = 1;
        throw std::runtime_error("late failure");
    });
    EXPECT_EQ(applied, 1);
}

TEST(EntryGuard, OwnFallbackAndReporterForEntriesThatOweALine) {
    testing::internal::CaptureStderr();
    std::string heard;
    int32_t code = entry_guard_or(
        int32_t{9}, []() -> int32_t { throw std::runtime_error("device lost"); },
        [&](std::string_view why) {
            // The view points into a string that lives only while the reporter runs, so the text
            // is copied out.
            heard = std::string(why);
            vyr::xaml::diagnostic_line("capture threw {}", why);
        });
    EXPECT_EQ(code, 9);
    EXPECT_EQ(heard, "device lost");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vyr-toolkit-winui: capture threw device lost\n");
}

TEST(EntryGuard, AFailingReporterIsContainedToo) {
    // The reporter runs while the first failure is being handled, inside a noexcept function; if
    // its own throw were not caught there, the process would terminate.
    void* result = entry_guard([]() -> void* { throw std::runtime_error("x"); },
                               [](std::string_view) { throw std::runtime_error("reporter failed"); });
    EXPECT_EQ(result, nullptr);
}

TEST(EntryGuard, FailureTextNamesPanicsAndStrangeThrows) {
    std::string texts[3];
    entry_guard([] { vyr::panic("no installed tree"); }, [&](std::string_view t) { texts[0] = std::string(t); });
    // An int carries no message, so the guard's default text is reported, while the thrown
    // std::string below is used as the message itself.
    entry_guard([] { throw 42; }, [&](std::string_view t) { texts[1] = std::string(t); });
    entry_guard([] { throw std::string("plain text"); }, [&](std::string_view t) { texts[2] = std::string(t); });
    EXPECT_EQ(texts[0], "no installed tree");
    EXPECT_EQ(texts[1], "unknown failure");
    EXPECT_EQ(texts[2], "plain text");
}

}  // namespace
