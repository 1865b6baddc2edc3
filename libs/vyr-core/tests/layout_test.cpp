/*
 * Runs the layout engine on small trees and checks the frames it stores, the calls it sends to the
 * backend and how often it measures. Most tests hang nodes under the fixture's root and call
 * run_layout, which does nothing unless layout is needed, so a change the tree cannot see, such as
 * a new rectangle in a behaviour, must be followed by an invalidation. Column, Fixed and Constant
 * are simple behaviours whose results can be worked out by hand. Tests of caches and cells call
 * layout_measure_node or layout_pass directly, also on nodes outside the root.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/layout.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

// Children one under the other, each at its measured size, starting at x.
class Column final : public LayoutBehaviour {
public:
    explicit Column(double x = 0) : x_(x) {}
    // The proposal is ignored and children are measured without limits. The width is the largest
    // of theirs and the height their sum: 50 by 10 and 50 by 30 give 50 by 40.
    Size measure(LayoutContext& c, const std::vector<NodeId>& children, const LayoutProposal&) override {
        ++measures;
        Size total;
        for (NodeId child : children) {
            Size s = c.measure_child(child, LayoutProposal{});
            total.width = std::max(total.width, s.width);
            total.height += s.height;
        }
        return total;
    }
    void arrange(LayoutContext& c, const std::vector<NodeId>& children, const Rect& bounds) override {
        ++arranges;
        double y = 0;
        for (NodeId child : children) {
            // Measures again with the same empty proposal as measure(), so the tree can answer
            // from its cache for children that did not change.
            Size s = c.measure_child(child, LayoutProposal{});
            // The width is cut to the bounds but the height is not, so a column may run past its
            // bottom edge.
            c.place_child(child, Rect{x_, y, std::min(s.width, bounds.width), s.height});
            y += s.height;
        }
    }
    int measures = 0, arranges = 0;

private:
    double x_;
};

// Places its only child at a rectangle the test sets.
class Fixed final : public LayoutBehaviour {
public:
    // The answer does not depend on the children, which are not measured here; the counter
    // therefore shows how often the tree's own cache missed.
    Size measure(LayoutContext&, const std::vector<NodeId>&, const LayoutProposal&) override {
        ++measures;
        return size;
    }
    void arrange(LayoutContext& c, const std::vector<NodeId>& children, const Rect&) override {
        for (NodeId child : children) c.place_child(child, rect);
        // Reports an extent that may exceed the bounds, which is what gives a scroll view
        // something to scroll.
        if (content) c.set_content_size(content->width, content->height);
    }
    // Tests change these fields between runs. The tree is not told, so the node or a descendant
    // has to be invalidated for the new values to take effect.
    Rect rect;
    Size size{10, 10};
    std::optional<Size> content;
    int measures = 0;
};

}  // namespace

// The key is the value times ten, rounded: 100.04 gives 1000 and shares it with 100.0, while
// 100.06 gives 1001 and 0.05 rounds up to 1. Negative numbers and NaN become 0. A value too large
// for the key and a missing value both give the largest one.
TEST(LayoutCacheKey, RoundsToTenthsAndSaturates) {
    struct Case {
        std::optional<double> v;
        std::uint64_t key;
    } cases[] = {
        // clang-format off
        {100.04, 1000}, {100.0, 1000}, {100.06, 1001}, {0.0, 0}, {-5.0, 0}, {std::nan(""), 0},
        {1e300, ~std::uint64_t{0}}, {std::nullopt, ~std::uint64_t{0}}, {0.05, 1},
        // clang-format on
    };
    // The -1 only labels a missing value in the failure message.
    for (const Case& c : cases) EXPECT_EQ(layout_cache_key(c.v), c.key) << (c.v ? *c.v : -1);
}

using Layout = TreeTest;

TEST_F(Layout, FramesAreSentOnlyForChangesAboveAQuarter) {
    auto fixed = std::make_shared<Fixed>();
    NodeId holder = wrapper(fixed), leaf = view();
    tree->tree_append_child(root, holder);
    tree->tree_append_child(holder, leaf);
    fixed->rect = Rect{10, 10, 50, 20};
    run_layout();
    EXPECT_EQ(log->texts("frame"),
              (std::vector<std::string>{fmt::format("frame({}, 10,10,50,20, none)", view_of(leaf))}));
    // A shift of exactly 0.25 is not sent, one of 0.26 is. One side is enough: in the last step
    // the height alone differs, by 0.5.
    struct Step {
        Rect rect;
        bool sent;
    } steps[] = {
        {{10.25, 10, 50, 20}, false},  {{10, 10, 50.25, 20}, false},  {{10.26, 10, 50, 20}, true},
        {{10.26, 9.9, 50, 20}, false}, {{10.26, 10, 50, 19.5}, true},
    };
    for (const Step& s : steps) {
        log->clear();
        fixed->rect = s.rect;
        // Invalidating the leaf also marks the nodes above it for arranging, which makes the
        // holder place it again with the new rectangle.
        tree->tree_invalidate_layout(leaf);
        run_layout();
        EXPECT_EQ(log->count("frame"), s.sent ? 1u : 0u) << fmt_rect(s.rect);
        EXPECT_EQ(tree->node(leaf)->frame, s.rect);  // the stored frame always follows
    }
}

TEST_F(Layout, AViewlessNodeAddsItsPositionToItsChildrensOrigin) {
    auto outer = std::make_shared<Fixed>(), inner = std::make_shared<Fixed>();
    NodeId a = wrapper(outer), b = wrapper(inner), leaf = view();
    tree->tree_append_child(root, a);
    tree->tree_append_child(a, b);
    tree->tree_append_child(b, leaf);
    outer->rect = Rect{5, 7, 100, 100};
    inner->rect = Rect{1, 2, 30, 40};
    run_layout();
    // Both wrappers lack a view, so their positions add up in the leaf's frame: 5 + 1 = 6 and 7 +
    // 2 = 9.
    EXPECT_EQ(tree->node(leaf)->frame, (Rect{6, 9, 30, 40}));
    // Under a node with a view, coordinates start again at 0.
    NodeId box = view("vyr.container", std::make_shared<Column>()), in_box = view();
    tree->tree_append_child(b, box);
    tree->tree_append_child(box, in_box);
    log->sizes[view_of(in_box)] = Size{3, 4};
    run_layout();
    // The box has a view of its own, so the offsets of a and b end at the box and do not show up
    // in its child.
    EXPECT_EQ(tree->node(in_box)->frame, (Rect{0, 0, 3, 4}));
}

TEST_F(Layout, MeasureCacheHoldsFourProposalsAndTheFifthEmptiesIt) {
    auto fixed = std::make_shared<Fixed>();
    NodeId n = wrapper(fixed);
    for (double w : {10.0, 20.0, 30.0, 40.0}) tree->layout_measure_node(n, LayoutProposal{w, std::nullopt});
    EXPECT_EQ(fixed->measures, 4);
    // The first four widths are hits. 100.04 is a fifth key, and since the four places are taken
    // the cache is emptied before it is stored. 100.0 rounds to the same key and is a hit again.
    for (double w : {10.0, 20.0, 30.0, 40.0, 100.04, 100.0})
        tree->layout_measure_node(n, LayoutProposal{w, std::nullopt});
    EXPECT_EQ(fixed->measures, 5);  // only 100.04 was new; 100.0 shares its key
    tree->layout_measure_node(n, LayoutProposal{10.0, std::nullopt});
    EXPECT_EQ(fixed->measures, 6);  // the fifth proposal started a fresh cache
    tree->layout_measure_node(n, LayoutProposal{100.06, std::nullopt});
    EXPECT_EQ(fixed->measures, 7);
}

TEST_F(Layout, UpwardInvalidationStopsAtAnInvalidationStopWithoutBaseline) {
    auto a = std::make_shared<Fixed>(), b = std::make_shared<Fixed>();
    NodeId top = wrapper(a, /*stop=*/true), mid = wrapper(b), leaf = view();
    tree->tree_append_child(root, top);
    tree->tree_append_child(top, mid);
    tree->tree_append_child(mid, leaf);
    run_layout();
    tree->tree_invalidate_layout(leaf);
    // Measuring is invalidated from the leaf up to mid but not in the stop node above, whose own
    // size is taken not to depend on its content. Arranging must still reach the root, or the next
    // run would not descend to the leaf.
    EXPECT_TRUE(tree->node(mid)->needs_measure);
    EXPECT_FALSE(tree->node(top)->needs_measure);
    EXPECT_FALSE(tree->node(root)->needs_measure);
    EXPECT_TRUE(tree->node(root)->needs_arrange);  // arrange still reaches the root
    // With a cached baseline the stop node is cleared too.
    tree->layout_child_baseline(top, 10, 10);
    tree->tree_invalidate_layout(leaf);
    EXPECT_TRUE(tree->node(top)->needs_measure);
}

TEST_F(Layout, RootSizeChangesSetLayoutNeededOnlyWhenTheyDiffer) {
    run_layout();
    // The same size as before, so no layout is requested.
    tree->tree_resize_main_root(800, 600);
    EXPECT_FALSE(tree->layout_needed());
    tree->tree_resize_main_root(801, 600);
    EXPECT_TRUE(tree->layout_needed());
    run_layout();
    // NaN compares unequal to every number, so it counts as a change.
    tree->tree_set_root_size(root, std::nan(""), 600);
    EXPECT_TRUE(tree->layout_needed());
    tree->tree_set_root_size(view(), 1, 1);  // not a root: nothing
}

TEST_F(Layout, NothingRunsWhileLayoutIsNotNeeded) {
    NodeId leaf = view();
    tree->tree_append_child(root, leaf);
    run_layout();
    log->clear();
    run_layout();
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(log->measure_calls, 0u);
}

TEST_F(Layout, ACoverKeepsItsHostsFrameButItsChildrenAreArranged) {
    auto fixed = std::make_shared<Fixed>();
    NodeId cover = view("vyr.cover", fixed), inner = view();
    tree->tree_append_child(root, cover);
    tree->tree_append_child(cover, inner);
    fixed->rect = Rect{1, 1, 5, 5};
    run_layout();
    // One frame is sent in all, the child's. The cover's own 10 by 10 frame is stored in the tree
    // but not sent, as its host decides where it lies.
    EXPECT_EQ(log->count(fmt::format("frame")), 1u);
    EXPECT_EQ(log->texts("frame").front(), fmt::format("frame({}, 1,1,5,5, none)", view_of(inner)));
    EXPECT_EQ(tree->node(cover)->frame, (Rect{0, 0, 10, 10}));
}

TEST_F(Layout, ACanvasGetsOneResizedEventPerFrameChange) {
    auto fixed = std::make_shared<Fixed>();
    NodeId holder = wrapper(fixed), canvas = view("vyr.canvas");
    tree->tree_append_child(root, holder);
    tree->tree_append_child(holder, canvas);
    std::vector<std::string> sizes;
    tree->tree_add_event_handlers(canvas, make_event_handler([&](const NativeEvent& e) {
                                      if (const auto* r = e.get_if<ev::Resized>())
                                          sizes.push_back(fmt::format("{}x{}", r->width, r->height));
                                  }));
    // The second width differs from the first by 0.2, below the quarter needed for a new frame, so
    // it brings no event.
    for (Rect r : {Rect{0, 0, 100, 50}, Rect{0, 0, 100.2, 50}, Rect{0, 0, 120, 50}}) {
        fixed->rect = r;
        tree->tree_invalidate_layout(canvas);
        with_tree_run_layout();
    }
    EXPECT_EQ(sizes, (std::vector<std::string>{"100x50", "120x50"}));
}

TEST_F(Layout, RightToLeftMirrorsPlacement) {
    rtl_flag_set(true);
    auto fixed = std::make_shared<Fixed>();
    NodeId box = view("vyr.container", fixed), leaf = view();
    tree->tree_append_child(root, box);
    tree->tree_append_child(box, leaf);
    fixed->size = Size{200, 100};
    fixed->rect = Rect{10, 0, 50, 10};
    run_layout();
    // Mirrored within the box's width of 200: 200 - 10 - 50 = 140. The size and the vertical
    // position stay.
    EXPECT_EQ(tree->node(leaf)->frame, (Rect{140, 0, 50, 10}));
    // An explicit left-to-right override on the box is not mirrored.
    tree->tree_set_layout_direction(box, 0);
    // A run does nothing unless layout is needed, and no invalidation is made here, so setting the
    // direction has to request it by itself.
    run_layout();
    EXPECT_EQ(tree->node(leaf)->frame, (Rect{10, 0, 50, 10}));
}

TEST_F(Layout, RightToLeftScrollViewScrollsToItsEndWhenContentFirstOutgrowsIt) {
    rtl_flag_set(true);
    auto fixed = std::make_shared<Fixed>();
    auto holder_layout = std::make_shared<Fixed>();
    NodeId holder = wrapper(holder_layout), scroll = view("vyr.scroll", fixed);
    tree->tree_append_child(root, holder);
    tree->tree_append_child(holder, scroll);
    holder_layout->rect = Rect{0, 0, 400, 300};
    // In a view 400 wide, the content first fits at 300, then outgrows it at 500 and grows further
    // at 600.
    for (double width : {300.0, 500.0, 600.0}) {
        fixed->content = Size{width, 100};
        tree->tree_invalidate_layout(scroll);
        run_layout();
    }
    // A single scroll, made when the content reached 500: the target is a 1 by 1 rectangle at x =
    // 499, the last column of the content. Growing to 600 does not scroll again, so the user's
    // position would be kept.
    EXPECT_EQ(log->texts("scroll_to"),
              (std::vector<std::string>{fmt::format("scroll_to({}, 499,0,1,1, false)", view_of(scroll))}));
    EXPECT_EQ(log->count("extent"), 3u);
    // The viewport size comes first, then the content size of the last run.
    EXPECT_EQ(tree->tree_arranged_rect(scroll), (ScrollMetrics{400, 300, 600, 100}));
}

TEST_F(Layout, BaselinesComeFromTheBackendAndAreCached) {
    NodeId leaf = view();
    log->baselines[view_of(leaf)] = 12.5;
    tree->layout_measure_node(leaf, LayoutProposal{});  // a node never measured has no usable cache
    EXPECT_EQ(tree->layout_child_baseline(leaf, 100, 30), 12.5);
    // 100.04 rounds to the same key as 100, so the backend is asked once.
    EXPECT_EQ(tree->layout_child_baseline(leaf, 100.04, 30), 12.5);
    EXPECT_EQ(log->count("baseline"), 1u);
    NodeId other = view();
    // A negative answer from the backend means that there is no baseline.
    log->baselines[view_of(other)] = -1;
    EXPECT_EQ(tree->layout_child_baseline(other, 1, 1), std::nullopt);
}

TEST_F(Layout, IncrementalRunReframesOnlyWhatMoved) {
    auto column = std::make_shared<Column>();
    NodeId box = view("vyr.container", column);
    std::vector<NodeId> rows;
    tree->tree_append_child(root, box);
    for (int i = 0; i < 4; ++i) {
        auto inner = std::make_shared<Column>();
        NodeId row = view("vyr.container", inner), label = view();
        log->sizes[view_of(label)] = Size{50, 10};
        tree->tree_append_child(row, label);
        tree->tree_append_child(box, row);
        // The list holds the labels, not the rows; a row is reached through its label's parent.
        rows.push_back(label);
    }
    run_layout();
    log->clear();
    // Switched on after the first layout, so the log names just the measures of the second run.
    log->record_measures = true;
    // The second row's label grows: rows 3 and 4 move, row 1 stays.
    log->sizes[view_of(rows[1])] = Size{50, 30};
    tree->tree_invalidate_layout(rows[1]);
    run_layout();
    std::vector<std::string> frames = log->texts("frame");
    EXPECT_EQ(frames.size(), 5u);  // label 2, row 2, rows 3 and 4, and the taller box
    // The other labels did not change, and their sizes come from the cache without asking the
    // backend.
    EXPECT_EQ(log->texts("measure"), (std::vector<std::string>{fmt::format("measure({})", view_of(rows[1]))}));
    EXPECT_EQ(tree->node(rows[1])->frame, (Rect{0, 0, 50, 30}));
    // The fourth row starts below heights of 10, 30 and 10, so at 50.
    EXPECT_EQ(tree->node(*tree->tree_parent(rows[3]))->frame, (Rect{0, 50, 50, 10}));
}

TEST_F(Layout, InvalidateAllRemeasuresEveryNode) {
    NodeId leaf = view();
    tree->tree_append_child(root, leaf);
    run_layout();
    log->clear();
    // Without this the run would do nothing; with it the one leaf is measured again although
    // nothing about it changed.
    tree->tree_invalidate_all_layout();
    run_layout();
    EXPECT_EQ(log->measure_calls, 1u);
}

// ---------------------------------------------------------------------------
// Built-in behaviours

namespace {
// A leaf that measures the same for every proposal.
class Constant final : public LayoutBehaviour {
public:
    explicit Constant(Size s) : s_(s) {}
    Size measure(LayoutContext&, const std::vector<NodeId>&, const LayoutProposal&) override { return s_; }
    // Nothing to place, as these nodes have no children.
    void arrange(LayoutContext&, const std::vector<NodeId>&, const Rect&) override {}

private:
    Size s_;
};
}  // namespace

// A child of 100 by 20 gets 12 on either side, so the cell is 124 wide. Its height would be 20 + 4
// + 4 = 28 and is raised to the minimum of 44. With the flag on the child the width stays 124, but
// the height is the child's own 20.
TEST_F(Layout, ListCellAppliesInsetsAndMinimumHeight) {
    struct Case {
        bool copied_flag;
        Size measured;
        Rect child;
    } cases[] = {
        {false, {124, 44}, {12, 12, 276, 20}},
        {true, {124, 20}, {12, 12, 276, 20}},
    };
    for (const Case& c : cases) {
        NodeId cell = wrapper(list_cell_layout_behaviour(ListCellInsets{4, 12, 4, 12, 44}));
        NodeId child = wrapper(std::make_shared<Constant>(Size{100, 20}));
        // The shift is done in 64 bits, because shifting a 32-bit one by 32 places would be
        // undefined.
        if (c.copied_flag) tree->tree_set_text_style(child, std::uint64_t{1} << 32 | 0xFFFF0000u);
        tree->tree_append_child(cell, child);
        EXPECT_EQ(tree->layout_measure_node(cell, LayoutProposal{300, std::nullopt}), c.measured);
        // Both cases are arranged in the same 300 by 44 cell, so the child's frame does not depend
        // on the flag: 300 - 24 = 276 wide and (44 - 20) / 2 = 12 from the top.
        tree->layout_pass(cell, Rect{0, 0, 300, 44}, 0, 0, true);
        EXPECT_EQ(tree->node(child)->frame, c.child);
    }
}

TEST_F(Layout, ListCellCentresATallerChildOnTheFullHeight) {
    NodeId cell = wrapper(list_cell_layout_behaviour(ListCellInsets{4, 12, 4, 12, 44}));
    NodeId child = wrapper(std::make_shared<Constant>(Size{100, 80}));
    tree->tree_append_child(cell, child);
    tree->layout_pass(cell, Rect{0, 0, 300, 44}, 0, 0, true);
    // The child wants 80 but gets the whole 44 from y = 0. The vertical insets are not taken off,
    // which would have left 36; the horizontal ones still apply.
    EXPECT_EQ(tree->node(child)->frame, (Rect{12, 0, 276, 44}));
}

TEST_F(Layout, RootAndCellBehavioursLayOutOnlyTheFirstChild) {
    NodeId first = view(), second = view();
    // Sets the size by view number instead of through view_of, so the 30 by 20 frame expected
    // below depends on the first view being number 100.
    log->sizes[100] = Size{30, 20};
    tree->tree_append_child(root, first);
    tree->tree_append_child(root, second);
    run_layout();
    EXPECT_EQ(tree->node(first)->frame, (Rect{0, 0, 30, 20}));
    // A child that is not laid out has no frame at all, not an empty one.
    EXPECT_EQ(tree->node(second)->frame, std::nullopt);

    NodeId cell = wrapper(tree_view_cell_layout_behaviour());
    NodeId child = wrapper(std::make_shared<Constant>(Size{100, 20}));
    tree->tree_append_child(cell, child);
    tree->tree_append_child(cell, wrapper(std::make_shared<Constant>(Size{1, 1})));
    tree->layout_pass(cell, Rect{0, 0, 200, 30}, 0, 0, true);
    // This cell centres its child vertically, (30 - 20) / 2 = 5, and leaves it at its measured
    // width of 100 instead of stretching it to 200.
    EXPECT_EQ(tree->node(child)->frame, (Rect{0, 5, 100, 20}));
    // Without a child the cell measures as nothing.
    EXPECT_EQ(tree->layout_measure_node(wrapper(tree_view_cell_layout_behaviour()), LayoutProposal{}), (Size{0, 0}));
}
