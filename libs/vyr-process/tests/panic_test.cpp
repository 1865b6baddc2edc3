/*
 * Checks that vyr::panic throws a vyr::Panic carrying its text, that panic_message gets text out
 * of differing payloads, and that a panic nobody catches reaches stderr as the process dies.
 */
#include <gtest/gtest.h>

#include "vyr/process/panic.hpp"

namespace {

TEST(PanicTest, PanicThrowsWithMessage) {
    try {
        vyr::panic("vyr: no tree installed on this thread");
        FAIL() << "panic returned";
    } catch (const vyr::Panic& p) {
        EXPECT_EQ(p.message(), "vyr: no tree installed on this thread");
        EXPECT_STREQ(p.what(), "vyr: no tree installed on this thread");
    }
}

TEST(PanicTest, MessageOfEachPayloadKind) {
    // Turns whatever the thrower throws into its message; current_exception must be called inside
    // the handler, while the exception is still being handled.
    auto of = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return vyr::process::panic_message(std::current_exception());
        }
        return std::string("not thrown");
    };
    EXPECT_EQ(of([] { vyr::panic("owned"); }), "owned");
    EXPECT_EQ(of([] { throw std::runtime_error("std"); }), "std");
    EXPECT_EQ(of([] { throw std::string("string"); }), "string");
    EXPECT_EQ(of([] { throw "literal"; }), "literal");
    EXPECT_EQ(of([] { throw 42; }), "<non-string panic>");
    EXPECT_EQ(vyr::process::panic_message(nullptr), "<non-string panic>");
}

// A panic that is not contained ends the process with its message on stderr.
TEST(PanicDeathTest, UncontainedPanicPrintsItsMessage) {
    // The noexcept lambda is what makes the panic fatal: an exception leaving it calls
    // std::terminate instead of unwinding into the test.
    EXPECT_DEATH({ []() noexcept { vyr::panic("broken invariant xyz"); }(); }, "vyr: stopped: broken invariant xyz");
}

}  // namespace
