/*
 * Checks that a borrow of a BorrowCell lasts as long as its guard or its with callback, whether
 * that scope ends normally or by a panic.
 */
#include <gtest/gtest.h>

#include "vyr/process/borrow.hpp"

namespace {

TEST(BorrowCellTest, BorrowEndsWithTheGuard) {
    vyr::process::BorrowCell<int> cell("counter", 1);
    {
        auto guard = cell.borrow();
        EXPECT_TRUE(cell.is_borrowed());
        *guard = 5;
    }
    EXPECT_FALSE(cell.is_borrowed());
    EXPECT_EQ(cell.with([](int& v) { return v; }), 5);
}

TEST(BorrowCellTest, ReentrantBorrowPanicsAndReleasesOnUnwind) {
    vyr::process::BorrowCell<int> cell("the tree", 0);
    try {
        // The outer with still holds the borrow when the inner one asks, so the inner one panics
        // and unwinds through the outer.
        cell.with([&](int&) { cell.with([](int&) {}); });
        FAIL() << "re-entrant borrow allowed";
    } catch (const vyr::Panic& p) {
        EXPECT_EQ(p.message(), "the tree is already borrowed");
    }
    EXPECT_FALSE(cell.is_borrowed()) << "an unwinding borrow must end";
}

}  // namespace
