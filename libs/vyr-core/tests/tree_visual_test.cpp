/*
 * Drives opacity, animation, text style, direction, scrolling, frame requests and element offsets
 * through the tree, then checks node state and the calls recorded in the log. Nodes made with
 * view() have a native view, while those from wrapper() have none and so produce no backend calls.
 * Tests that compare the whole log clear it after their setup, since building the tree may record
 * calls of its own. Where a result depends on frames, layout has to run first or the frames are
 * written by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/tree_fixture.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

using Visual = TreeTest;

TEST_F(Visual, OpacityUsesTheNearestAnimationSpecUnlessMotionIsReduced) {
    NodeId grand = view("vyr.container"), parent = wrapper(), leaf = view();
    tree->tree_append_child(root, grand);
    tree->tree_append_child(grand, parent);
    tree->tree_append_child(parent, leaf);
    AnimationSpec spec;
    spec.duration_ms = 250;
    tree->tree_set_animation(grand, spec);
    log->clear();
    tree->tree_set_opacity(leaf, 0.5);
    // This switch is set outside the tree and overrides the 250 ms spec found on grand. It must be
    // off again before the last opacity change, which expects an animation.
    set_system_reduce_motion(true);
    tree->tree_set_opacity(leaf, 0.25);
    set_system_reduce_motion(false);
    AnimationSpec ambient;
    ambient.duration_ms = 99;
    current_frame_animation_set(ambient);
    // The current frame's animation wins over the spec inherited from grand, so the record shows
    // 99 and not 250.
    tree->tree_set_opacity(leaf, 1.0);
    tree->tree_set_opacity(parent, 1.0);  // no view: nothing
    EXPECT_EQ(log->texts(), (std::vector<std::string>{fmt::format("opacity({}, 0.5, anim250)", view_of(leaf)),
                                                      fmt::format("opacity({}, 0.25, none)", view_of(leaf)),
                                                      fmt::format("opacity({}, 1, anim99)", view_of(leaf))}));
}

// The count follows nodes, not calls. Setting a twice gives 1, adding b gives 2, clearing a gives
// 1, and clearing it again changes nothing. Detaching b while it is still animated must also
// release its share, which brings the count to 0.
TEST_F(Visual, AnimatedNodeCountNeverGoesBelowZero) {
    NodeId a = view(), b = view();
    tree->tree_set_animation(a, AnimationSpec{});
    tree->tree_set_animation(a, AnimationSpec{});
    EXPECT_EQ(tree->animated_node_count(), 1u);
    tree->tree_set_animation(b, AnimationSpec{});
    tree->tree_set_animation(a, std::nullopt);
    tree->tree_set_animation(a, std::nullopt);
    EXPECT_EQ(tree->animated_node_count(), 1u);
    tree->tree_append_child(root, b);
    tree->tree_detach(b);
    EXPECT_EQ(tree->animated_node_count(), 0u);
}

TEST_F(Visual, TextStyleUpdatesSkipUnchangedFields) {
    struct Case {
        std::uint64_t packed;
        TextStyle expected;
    } cases[] = {
        {0x00000000FFFF0000ull, TextStyle{}},
        {0x00000001FFFF0000ull, TextStyle{0, 0, 0xFF, 0xFF, 0, 1}},
        {0x0000000000000000ull, TextStyle{0, 0, 0, 0, 0, 0}},
        {0x0000000012340007ull, TextStyle{0, 7, 0x34, 0x12, 0, 0}},
    };
    for (const Case& c : cases) {
        NodeId n = view();
        tree->tree_set_text_style(n, c.packed);
        EXPECT_EQ(tree->node(n)->text_style, c.expected) << std::hex << c.packed;
    }
    NodeId source = view(), target = view();
    tree->tree_set_text_style(source, 0x00000001FFFF0000ull);
    tree->tree_copy_style_flag(target, source);
    EXPECT_EQ(tree->node(target)->text_style.copied_flag, 1);
    tree->tree_append_child(root, source);
    tree->tree_detach(source);
    // Copying from a source that has been detached writes 0 over the earlier 1 instead of leaving
    // the old flag in place.
    tree->tree_copy_style_flag(target, source);
    EXPECT_EQ(tree->node(target)->text_style.copied_flag, 0);
}

TEST_F(Visual, TextScaleFallsBackToOne) {
    struct Case {
        double reported, answer;
    } cases[] = {{0, 1}, {-1, 1}, {INFINITY, 1}, {NAN, 1}, {1.5, 1.5}};
    // A reported scale that is zero, negative, infinite or NaN is replaced by 1, so callers can
    // multiply by the answer. A positive finite value such as 1.5 passes unchanged.
    for (const Case& c : cases) {
        log->text_scale = c.reported;
        EXPECT_EQ(tree->tree_text_scale(), c.answer);
    }
}

TEST_F(Visual, SettingTheSameDirectionTwiceDoesNotInvalidate) {
    NodeId box = view("vyr.container"), leaf = view();
    tree->tree_append_child(root, box);
    tree->tree_append_child(box, leaf);
    run_layout();
    log->clear();
    // Setting rtl on box also reaches leaf, which has no direction of its own, so two calls are
    // logged.
    tree->tree_set_layout_direction(box, 1);
    EXPECT_TRUE(tree->layout_needed());
    EXPECT_EQ(log->texts("direction"), (std::vector<std::string>{fmt::format("direction({}, rtl)", view_of(box)),
                                                                 fmt::format("direction({}, rtl)", view_of(leaf))}));
    EXPECT_EQ(tree->tree_layout_direction(leaf), LayoutDirection::Rtl);
    // Layout must run here to clear the pending flag from the first change. Otherwise
    // layout_needed() would stay true and say nothing about the repeated call.
    run_layout();
    log->clear();
    tree->tree_set_layout_direction(box, 1);
    EXPECT_FALSE(tree->layout_needed());
    tree->tree_set_layout_direction(box, 2);  // back to the ambient direction
    EXPECT_EQ(log->count("direction"), 2u);
    EXPECT_EQ(tree->tree_layout_direction(leaf), LayoutDirection::Ltr);
    log->clear();
    tree->tree_set_layout_direction(box, 2);
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(Visual, ScrollRevealTargetsOfAScrollView) {
    NodeId scroll = view("vyr.scroll");
    tree->tree_append_child(root, scroll);
    NativeView v = view_of(scroll);
    // No layout has run, so the content has no extent and all four edge targets come out as the
    // same 1 by 1 rectangle at the origin. An offset becomes an empty rectangle at its own point,
    // here 5,6,0,0.
    struct Case {
        ScrollTarget target;
        bool rtl;
        std::string rect;
    } cases[] = {
        {{ScrollTarget::Top{}}, false, "0,0,1,1"},
        {{ScrollTarget::Bottom{}}, false, "0,0,1,1"},  // content height 0
        {{ScrollTarget::Leading{}}, false, "0,0,1,1"},
        {{ScrollTarget::Trailing{}}, false, "0,0,1,1"},
        {{ScrollTarget::Offset{5, 6}}, false, "5,6,0,0"},
    };
    for (const Case& c : cases) {
        log->clear();
        EXPECT_TRUE(tree->scroll_reveal(scroll, c.target, true));
        EXPECT_EQ(log->texts(), (std::vector<std::string>{fmt::format("scroll_to({}, {}, true)", v, c.rect)}));
    }
    // A node that is not a scroll view is refused with false.
    EXPECT_FALSE(tree->scroll_reveal(view("vyr.label"), ScrollTarget{ScrollTarget::Top{}}, false));
}

TEST_F(Visual, RevealingANodeScrollsItsScrollAncestor) {
    NodeId scroll = view("vyr.scroll", root_layout_behaviour()), box = view("vyr.container", root_layout_behaviour());
    NodeId leaf = view();
    tree->tree_append_child(root, scroll);
    tree->tree_append_child(scroll, box);
    tree->tree_append_child(box, leaf);
    EXPECT_FALSE(tree->tree_scroll_to(leaf, false));  // no frame yet
    // The size is keyed by native view and has to be in place before run_layout, which turns it
    // into the 30 by 20 frame that the reveal passes on.
    log->sizes[view_of(leaf)] = Size{30, 20};
    run_layout();
    log->clear();
    EXPECT_TRUE(tree->tree_scroll_to(leaf, true));
    EXPECT_EQ(log->texts("scroll_to"),
              (std::vector<std::string>{fmt::format("scroll_to({}, 0,0,30,20, true)", view_of(scroll))}));
    // This node has neither a frame nor a scroll view above it, so there is nothing to scroll.
    NodeId detached = view();
    EXPECT_FALSE(tree->tree_scroll_to(detached, false));
}

TEST_F(Visual, FrameRequestsAndCanvasPaintNeedAView) {
    bool ran = false;
    // A wrapper has no native view, so the request yields an unregistered handle and its callback
    // does not run.
    FrameRequestHandle none = tree->tree_request_frame(wrapper(), [&](double) { ran = true; });
    EXPECT_FALSE(none.registered());
    EXPECT_FALSE(ran);
    NodeId canvas = view("vyr.canvas");
    EXPECT_TRUE(tree->tree_request_frame(canvas, [&](double) { ran = true; }).registered());
    // The log keeps the callback, so the test plays the frame itself. The handle from the previous
    // request was a temporary and is already gone.
    log->frame_callbacks.at(0)(0.0);
    EXPECT_TRUE(ran);
    tree->tree_paint_canvas(canvas, std::make_shared<const PaintCommands>());
    EXPECT_EQ(log->texts("paint"), (std::vector<std::string>{fmt::format("paint({}, 0, 0, 0)", view_of(canvas))}));
}

TEST_F(Visual, ElementOffsetsWalkThroughViewlessNodesButNotListsOrScrolls) {
    // Frames are written straight into the nodes, without a layout pass, so that every offset
    // below is a known number.
    auto place = [&](NodeId n, double y) { const_cast<Node*>(tree->node(n))->frame = Rect{0, y, 10, 10}; };
    NodeId box = view("vyr.container"), named = view(), w = wrapper(), inner = view(), scroll = view("vyr.scroll");
    NodeId hidden = view();
    tree->tree_append_child(root, box);
    tree->tree_append_child(box, named);
    tree->tree_append_child(box, w);
    tree->tree_append_child(w, inner);
    tree->tree_append_child(box, scroll);
    tree->tree_append_child(scroll, hidden);
    for (auto [n, y] : {std::pair{box, 100.0}, {named, 5.0}, {w, 20.0}, {inner, 3.0}, {scroll, 50.0}, {hidden, 1.0}})
        place(n, y);
    const_cast<Node*>(tree->node(named))->element_id = "a::one";
    const_cast<Node*>(tree->node(inner))->element_id = "a::two";
    const_cast<Node*>(tree->node(hidden))->element_id = "a::three";
    // Offsets add up the frames of nodes with views: box 100 plus named 5 gives 105. For inner it
    // is 100 plus 3, because the 20 on the viewless wrapper is not counted. The node inside the
    // scroll view is left out although it has an id.
    EXPECT_EQ(tree->tree_element_offsets(root),
              (std::vector<std::pair<std::string, double>>{{"a::one", 105}, {"a::two", 103}}));
}
