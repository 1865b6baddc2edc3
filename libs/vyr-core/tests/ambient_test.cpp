/*
 * Checks the ambient values kept for each root, which are size classes and safe area insets, and
 * the registry of piece operations. A few tests run without a tree; the others use a fixture whose
 * tree has a main root, which a null node id also reaches. Changes are observed through the
 * records, through effects and through the number of measure calls. Effects and posted work run
 * only when a test drains them, so the order of steps in each test matters. Ambient state outlives
 * a single test and has to be reset at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/ambient.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/test_poster.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

// The cases sit on both sides of each limit and show that a limit belongs to the upper class.
// Widths change class at 600, 840, 1200 and 1600, heights at 480 and 900. So 1199 gives width
// class 2 and 1200 gives 3, while height 899 gives 1 and 900 gives 2.
TEST(AmbientSizeClass, FollowsTheWindowBreakpoints) {
    struct Case {
        double w, h;
        SizeClass c;
    } cases[] = {
        {1599, 899, {3, 1}}, {1600, 900, {4, 2}}, {599, 479, {0, 0}},  {600, 480, {1, 1}},
        {839, 100, {1, 0}},  {840, 100, {2, 0}},  {1199, 100, {2, 0}}, {1200, 100, {3, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ambient_root_size_update(kNullNodeId, c.w, c.h), c.c) << c.w << "x" << c.h;
}

// With no tree a reported size class is dropped and a pin is refused, so the root still reads as
// the default.
TEST(AmbientSizeClass, NothingHappensWithoutATree) {
    ambient_set_size_class(kNullNodeId, 1, 1);
    EXPECT_EQ(ambient_read_root(), SizeClass{});
    EXPECT_FALSE(ambient_script_set(1, 1));
}

class Ambient : public TreeTest {
protected:
    // The ambient records are cleared while the tree still exists, before the base class takes it
    // down.
    void TearDown() override {
        ambient_reset_for_tests();
        TreeTest::TearDown();
    }
    // A layout run that does work shows as a measure of the root's child.
    std::size_t layout_runs() const { return log->measure_calls; }
    // Layout needs a child to measure, or a run would leave no trace. The first run is done here
    // and the log cleared, so that a test counts only the runs it causes.
    void watch_layout() {
        NodeId leaf = view();
        tree->tree_append_child(root, leaf);
        run_layout();
        log->clear();
    }
    // Marks the child as needing layout without running it. watch_layout must come first, because
    // the root's first child is dereferenced unchecked.
    void touch() { tree->tree_invalidate_layout(*tree->tree_first_child(root)); }
};

TEST_F(Ambient, SizeClassesReachTheRootsRecordAndRunLayout) {
    watch_layout();
    touch();
    ambient_set_size_class(kNullNodeId, 2, 1);
    EXPECT_EQ(ambient_read_root(), (SizeClass{2, 1}));
    EXPECT_EQ(layout_runs(), 1u);
    // The child is made dirty again before the repeated value. Otherwise a layout run would have
    // nothing to measure, and the unchanged count would prove nothing.
    touch();
    ambient_set_size_class(kNullNodeId, 2, 1);  // unchanged: no layout
    EXPECT_EQ(layout_runs(), 1u);
}

TEST_F(Ambient, ViewsReadingTheSizeClassRunAgainWhenItChanges) {
    std::vector<SizeClass> seen;
    // The effect runs once when it is created and records the default class, which is the first of
    // the two expected entries.
    vyr::reactive::reactive_create_effect([&] { seen.push_back(ambient_read_root()); });
    // 1280 lies between 1200 and 1600 and 800 between 480 and 900, so this sets {3, 1}. The later
    // literal {3, 1} is therefore no change and must not run the effect again.
    ambient_set_size_class(kNullNodeId, ambient_root_size_update(root, 1280, 800).width,
                           ambient_root_size_update(root, 1280, 800).height);
    vyr::reactive::reactive_drain();
    ambient_set_size_class(kNullNodeId, 3, 1);  // the same classes: no change
    vyr::reactive::reactive_drain();
    EXPECT_EQ(seen, (std::vector<SizeClass>{SizeClass{}, SizeClass{3, 1}}));
}

TEST_F(Ambient, AScriptPinHoldsUntilReleased) {
    ambient_set_size_class(kNullNodeId, 1, 1);
    EXPECT_TRUE(ambient_script_set(2, 1));
    EXPECT_FALSE(ambient_script_set(2, 1));  // already pinned there
    // A window report during a pin is stored but not shown: the effective class stays {2, 1} while
    // the window field becomes {4, 2}. Releasing the pin then has {4, 2} to return to.
    ambient_set_size_class(kNullNodeId, 4, 2);
    EXPECT_EQ(ambient_read_root(), (SizeClass{2, 1}));
    EXPECT_EQ(ambient_entry_get(root).window.get_untracked(), (SizeClass{4, 2}));
    EXPECT_TRUE(ambient_script_clear());
    EXPECT_EQ(ambient_read_root(), (SizeClass{4, 2}));
}

TEST_F(Ambient, ClearingAPinWithoutAWindowReportChangesNothing) {
    EXPECT_TRUE(ambient_script_set(3, 1));
    // There is no window report to fall back to, so clearing returns false and the pinned class
    // stays in effect.
    EXPECT_FALSE(ambient_script_clear());
    EXPECT_EQ(ambient_read_root(), (SizeClass{3, 1}));
}

TEST_F(Ambient, TheSameInsetsTwiceRunLayoutOnce) {
    watch_layout();
    touch();
    ambient_set_insets_main(Insets{24, 0, 0, 0});
    // The child is dirty again, so the count staying at 1 shows that equal insets start no layout.
    touch();
    ambient_set_insets_main(Insets{24, 0, 0, 0});
    EXPECT_EQ(layout_runs(), 1u);
    EXPECT_EQ(ambient_entry_get(root).insets.get_untracked(), (Insets{24, 0, 0, 0}));
}

// Inside with_tree the tree is already held, so the change can't be applied there and the record
// still reads as the default. It has taken effect by the time with_tree returns.
TEST_F(Ambient, ChangesWhileTheTreeIsHeldAreDeferred) {
    with_tree([&](TreeOps&) {
        ambient_set_size_class(root, 1, 2);
        EXPECT_EQ(ambient_entry_get(root).effective.get_untracked(), SizeClass{});
    });
    EXPECT_EQ(ambient_read_root(), (SizeClass{1, 2}));
}

TEST_F(Ambient, NewRecordsStartFromPendingInsetsOrTheEnvironment) {
    struct Case {
        const char* env;
        Insets expected;
    } cases[] = {{"24", {24, 0, 0, 0}}, {"+2.5", {2.5, 0, 0, 0}}, {"12px", {0, 0, 0, 0}}, {"", {0, 0, 0, 0}}};
    // Each case asks for a new view, because the variable is read when a record is created and an
    // existing record would keep its insets. A leading plus is accepted, while "12px" is rejected
    // as a whole and not read as 12.
    for (const Case& c : cases) {
        setenv("VYR_SAFE_AREA_TOP", c.env, 1);
        EXPECT_EQ(ambient_entry_get(view()).insets.get_untracked(), c.expected) << c.env;
    }
    // Stored insets go to the next record that is created and to no other, so the second view
    // starts at zero again.
    window_insets_store(Insets{7, 0, 0, 0});
    EXPECT_EQ(ambient_entry_get(view()).insets.get_untracked(), (Insets{7, 0, 0, 0}));
    EXPECT_EQ(ambient_entry_get(view()).insets.get_untracked(), (Insets{0, 0, 0, 0}));  // consumed
    // The environment belongs to the whole process, so the variable is removed to keep it from
    // later tests.
    unsetenv("VYR_SAFE_AREA_TOP");
}

// The report has no root to go to, so it waits and starts the first record created, whichever node
// that is for. This test has no fixture to clean up after it, hence the reset at the end.
TEST(AmbientInsets, AnOverlayReportBeforeAnyTreeStartsTheFirstRecord) {
    ambient_overlay_title_bar(std::nullopt, 32);
    EXPECT_EQ(ambient_entry_get(NodeId{5, 1}).insets.get_untracked(), (Insets{32, 0, 0, 0}));
    ambient_reset_for_tests();
}

TEST_F(Ambient, AnOverlayReportWithoutARootIsPostedForTheMainRoot) {
    auto& poster = vyr::reactive::testing::TestPoster::install();
    ambient_overlay_title_bar(std::nullopt, 28);
    // Without a root the report is only posted, so the insets stay at zero until the poster runs.
    // A report that names its root, as for second below, takes effect at once.
    EXPECT_EQ(ambient_entry_get(root).insets.get_untracked(), (Insets{0, 0, 0, 0}));
    poster.run_pending();
    EXPECT_EQ(ambient_entry_get(root).insets.get_untracked(), (Insets{28, 0, 0, 0}));
    NodeId second = wrapper();
    tree->tree_mount_root(second, 9, 100, 100);
    ambient_overlay_title_bar(second, 40);
    EXPECT_EQ(ambient_entry_get(second).insets.get_untracked(), (Insets{40, 0, 0, 0}));
}

TEST_F(Ambient, ForgettingARecordStartsAFreshOne) {
    ambient_set_size_class(root, 1, 1);
    // This call drops the root's record; the next ambient_entry_get creates a new one with the
    // default class in place of {1, 1}.
    ambient_safe_area_query(root);
    EXPECT_EQ(ambient_entry_get(root).effective.get_untracked(), SizeClass{});
}

TEST_F(Ambient, PieceOperationsAreFoundByKindAndName) {
    NodeId web = view("vyr.piece.webview"), label = view("vyr.label");
    std::vector<std::string> calls;
    auto op = [&](std::string tag) {
        return std::make_shared<const std::function<void(NodeId, std::string, PieceOpReply)>>(
            [&calls, tag](NodeId, std::string arg, PieceOpReply reply) {
                calls.push_back(tag + ":" + arg);
                reply("done");
            });
    };
    piece_op_register("vyr.piece.webview", "vyr.webview.eval", op("first"));
    // Registering the same kind and name again replaces the first operation, so only "second" is
    // called.
    piece_op_register("vyr.piece.webview", "vyr.webview.eval", op("second"));
    std::string replied;
    EXPECT_TRUE(piece_op_invoke(web, "vyr.webview.eval", "1+1", [&](std::string r) { replied = r; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"second:1+1"}));
    EXPECT_EQ(replied, "done");
    // No registration for the kind: the reply is released unrun.
    auto witness = std::make_shared<int>(0);
    // The callback holds the only strong reference to the witness, so an expired weak pointer
    // shows that the callback was destroyed and not kept for later.
    std::weak_ptr<int> weak = witness;
    bool ran = false;
    EXPECT_FALSE(
        piece_op_invoke(label, "vyr.webview.eval", "", [&ran, w = std::move(witness)](std::string) { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(weak.expired());
    tree->tree_append_child(root, web);
    // The operation is still registered for this kind, but a detached node no longer reaches it.
    tree->tree_detach(web);
    EXPECT_FALSE(piece_op_invoke(web, "vyr.webview.eval", "", [](std::string) {}));
}
