/*
 * Tests how the tree filters pointer events, attaches gestures and answers questions about a
 * node's ancestors. Delivery tests push press or pan events through tree_event_deliver at a node
 * from target(), whose handler appends to seen, and compare what arrived with what was sent.
 * Attachment is judged by the calls in the backend log, by captured warnings and by looking the
 * gesture up again from a descendant. The last tests cover frames relative to an ancestor and the
 * default hit slop.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/layout.hpp"
#include "vyr/process/log_capture.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

// The tree takes gesture kinds as plain bytes, so the enum is converted at each call.
std::uint8_t kind(GestureKind k) { return static_cast<std::uint8_t>(k); }

class Gestures : public TreeTest {
protected:
    // A container on the root that records every event its handlers receive.
    NodeId target() {
        NodeId node = view("vyr.container");
        tree->tree_append_child(root, node);
        tree->tree_add_event_handlers(node, make_event_handler([this](const NativeEvent& e) { seen.push_back(e); }));
        // Drops the calls made while building the node, so a test sees just what follows.
        log->clear();
        return node;
    }
    std::vector<std::string> tree_warnings() { return capture.messages("vyr_core::tree"); }

    std::vector<NativeEvent> seen;
    vyr::process::LogCapture capture;
};

TEST_F(Gestures, PressUpsReachAHandlerOnlyAfterTheirDown) {
    NodeId node = target();
    // The first up has no down before it and the last one comes after the press has already ended;
    // both are dropped, leaving one down and up pair.
    for (bool down : {false, true, false, false})
        tree_event_deliver(node_id_pack(node), NativeEvent{ev::Press{1, 2, down}});
    EXPECT_EQ(seen, (std::vector<NativeEvent>{ev::Press{1, 2, true}, ev::Press{1, 2, false}}));
}

// Drags as (x, y, dx, dy, phase) on a view with the given axis; what reaches the handler.
TEST_F(Gestures, SingleAxisDragsWaitForTheirDirectionAndFollowTheAxis) {
    using P = ev::Pan;
    // Phase 0 begins a drag, 1 moves it and 2 ends it; axis 0 accepts horizontal drags, 1 vertical
    // ones and 2 does not filter. In the first case the move (1, 0.5) is too short to decide and
    // is lost. The move (1, 4) decides, so the held begin is delivered first and then this move.
    // The later (10, 4) is mostly horizontal but still arrives, because a decision stands until
    // the drag ends.
    struct Case {
        const char* name;
        std::uint8_t axis;
        std::vector<P> sent, delivered;
    } cases[] = {
        {"vertical: decided once the translation reaches 3, mostly downwards",
         1,
         {P{10, 10, 0, 0, 0}, P{11, 10.5, 1, 0.5, 1}, P{11, 14, 1, 4, 1}, P{20, 14, 10, 4, 1}, P{20, 14, 10, 4, 2}},
         {P{10, 10, 0, 0, 0}, P{11, 14, 1, 4, 1}, P{20, 14, 10, 4, 1}, P{20, 14, 10, 4, 2}}},
        {"horizontal: a mostly vertical drag is rejected, its end included",
         0,
         {P{0, 0, 0, 0, 0}, P{1, 5, 1, 5, 1}, P{9, 5, 9, 5, 1}, P{9, 5, 9, 5, 2}},
         {}},
        {"horizontal: a begin already past the threshold is decided at once",
         0,
         {P{0, 0, 4, 1, 0}, P{6, 0, 6, 1, 1}, P{6, 0, 6, 1, 2}},
         {P{0, 0, 4, 1, 0}, P{6, 0, 6, 1, 1}, P{6, 0, 6, 1, 2}}},
        {"vertical: a drag that ends below the threshold delivers nothing",
         1,
         {P{0, 0, 0, 0, 0}, P{0, 1, 0, 1, 1}, P{0, 2, 0, 2, 2}},
         {}},
        {"vertical: an end that first passes the threshold delivers the begin before it",
         1,
         {P{5, 5, 0, 0, 0}, P{5, 5, 0, 4, 2}},
         {P{5, 5, 0, 0, 0}, P{5, 5, 0, 4, 2}}},
        {"free: drags arrive exactly as sent",
         2,
         {P{0, 0, 0, 0, 0}, P{0, 1, 0.5, 1, 1}, P{0, 1, 0.5, 1, 2}},
         {P{0, 0, 0, 0, 0}, P{0, 1, 0.5, 1, 1}, P{0, 1, 0.5, 1, 2}}},
    };
    for (const Case& c : cases) {
        // A new node per case keeps the drag state of one case out of the next. The handlers all
        // write to the same list, which is why seen is cleared as well.
        NodeId node = target();
        tree->tree_set_pointer_mode(node, c.axis);
        seen.clear();
        for (const P& e : c.sent) tree_event_deliver(node_id_pack(node), NativeEvent{e});
        // Converts the pans to NativeEvent so that both lists can be compared directly.
        std::vector<NativeEvent> want(c.delivered.begin(), c.delivered.end());
        EXPECT_EQ(seen, want) << c.name;
    }
}

TEST_F(Gestures, ANewBeginOverridesADecisionLeftWithoutAnEnd) {
    NodeId node = target();
    // On the horizontal axis the first begin, already 9 down, is rejected at once. The second
    // begin discards that verdict and waits; the move 4 to the right then accepts the drag and
    // releases the begin ahead of itself.
    tree->tree_set_pointer_mode(node, 0);
    using P = ev::Pan;
    // Rejected, and the drag never ended; the next drag decides again.
    for (P e : {P{0, 0, 0, 9, 0}, P{0, 0, 0, 0, 0}, P{4, 0, 4, 0, 1}})
        tree_event_deliver(node_id_pack(node), NativeEvent{e});
    EXPECT_EQ(seen, (std::vector<NativeEvent>{P{0, 0, 0, 0, 0}, P{4, 0, 4, 0, 1}}));
}

TEST_F(Gestures, EnablingAttachesOnceToTheViewUnderTheNode) {
    auto [top, leaf] = wrapper_chain(3);
    log->clear();
    tree->enable_gesture(top, kind(GestureKind::LongPress));
    tree->enable_gesture(top, kind(GestureKind::LongPress));
    // The call pairs the view of the leaf with the id of the top node: the native recogniser sits
    // on the view below, while the gesture belongs to the node that asked for it.
    EXPECT_EQ(log->texts(),
              (std::vector<std::string>{fmt::format("gesture({}, {}, 1)", view_of(leaf), node_id_pack(top)),
                                        fmt::format("gesture({}, {}, 1)", view_of(leaf), node_id_pack(top))}))
        << "the tree asks each time; the backend attaches once per view and kind";
    EXPECT_EQ(tree->tree_gesture_ancestor(leaf, kind(GestureKind::LongPress)), top);
    EXPECT_TRUE(tree_warnings().empty());
}

TEST_F(Gestures, EnablingWarnsForATapOnAButtonAndForANodeWithoutAView) {
    NodeId button = view("vyr.button");
    tree->tree_set_element_id(button, "ok");
    log->clear();
    tree->enable_gesture(button, kind(GestureKind::Tap));
    // The warning does not stop the attachment: the backend is still asked to add the tap to the
    // button.
    EXPECT_EQ(log->texts(),
              (std::vector<std::string>{fmt::format("gesture({}, {}, 0)", view_of(button), node_id_pack(button))}));
    // This wrapper has no children yet, so there is no native view to attach to.
    NodeId bare = wrapper();
    tree->enable_gesture(bare, kind(GestureKind::Pinch));
    EXPECT_EQ(tree_warnings(),
              (std::vector<std::string>{
                  fmt::format("tap gesture attached to native button {} (id: Some(\"ok\")): use .action(...) instead "
                              "of .on_tap(...) or .on_tap_at(...). A separate gesture recognizer can delay pressed "
                              "feedback and bypass native keyboard, accessibility, and disabled behavior",
                              node_id_debug(button)),
                  "enable_gesture(Pinch) found no native view under the target node — the gesture will not fire "
                  "natively (attach it to a piece with a native handle)"}));
    // The kind is still recorded: a child finds the view-less holder.
    NodeId child = view();
    tree->tree_append_child(bare, child);
    EXPECT_EQ(tree->tree_gesture_ancestor(child, kind(GestureKind::Pinch)), bare);
}

// The match is not symmetric. A holder of Press answers for both Drag and Tap, but a holder of
// Drag does not answer for Tap, nor Tap for Drag. Kinds outside these families match only
// themselves in the cases here, so Pinch does not answer for Rotate.
TEST_F(Gestures, TheGestureAncestorMatchesTapsAndDragsByFamily) {
    struct Case {
        GestureKind held, asked;
        bool found;
    } cases[] = {
        {GestureKind::Press, GestureKind::Drag, true},    {GestureKind::Touches, GestureKind::Drag, true},
        {GestureKind::DoubleTap, GestureKind::Tap, true}, {GestureKind::Press, GestureKind::Tap, true},
        {GestureKind::Drag, GestureKind::Tap, false},     {GestureKind::Tap, GestureKind::Drag, false},
        {GestureKind::Hover, GestureKind::Hover, true},   {GestureKind::Press, GestureKind::Hover, false},
        {GestureKind::Pinch, GestureKind::Rotate, false},
    };
    for (const Case& c : cases) {
        // The middle node holds no gesture, so the search has to climb past it to reach the
        // holder.
        NodeId holder = view("vyr.container"), middle = view("vyr.container"), leaf = view();
        tree->tree_append_child(root, holder);
        tree->tree_append_child(holder, middle);
        tree->tree_append_child(middle, leaf);
        tree->enable_gesture(holder, kind(c.held));
        EXPECT_EQ(tree->tree_gesture_ancestor(leaf, kind(c.asked)).has_value(), c.found)
            << int(c.held) << " asked " << int(c.asked);
        if (c.found) {
            EXPECT_EQ(tree->tree_gesture_ancestor(leaf, kind(c.asked)), holder);
        }
        // The node itself never answers.
        EXPECT_EQ(tree->tree_gesture_ancestor(holder, kind(c.held)), std::nullopt);
    }
}

TEST_F(Gestures, RelativeFramesAddTheOriginsOfNativeAncestorsBetween) {
    // The holder has no native view, while outer and inner do, so their children's frames are
    // stored relative to them.
    NodeId holder = wrapper(std::make_shared<PlaceAt>(Rect{10, 20, 200, 200}));
    NodeId outer = view("vyr.container", std::make_shared<PlaceAt>(Rect{5, 5, 100, 100}));
    NodeId inner = view("vyr.container", std::make_shared<PlaceAt>(Rect{1, 2, 30, 40}));
    NodeId leaf = view();
    tree->tree_append_child(root, holder);
    tree->tree_append_child(holder, outer);
    tree->tree_append_child(outer, inner);
    tree->tree_append_child(inner, leaf);
    run_layout();
    Rect in_inner = *tree->tree_node_frame(leaf), inner_in_outer = *tree->tree_node_frame(inner);
    // With no node between the leaf and its parent, the relative frame is simply the stored one.
    EXPECT_EQ(tree->tree_frame_relative(leaf, inner), (Rect{in_inner.x, in_inner.y, in_inner.width, in_inner.height}));
    // The origin of inner is added because it lies between the two; that of outer is not, since
    // outer is the reference. The size stays that of the leaf.
    EXPECT_EQ(tree->tree_frame_relative(leaf, outer),
              (Rect{in_inner.x + inner_in_outer.x, in_inner.y + inner_in_outer.y, in_inner.width, in_inner.height}));
    // Not an ancestor, or a node without a frame: none.
    EXPECT_EQ(tree->tree_frame_relative(inner, leaf), std::nullopt);
    // The new view was never attached or laid out, so it has no frame to convert.
    EXPECT_EQ(tree->tree_frame_relative(view(), root), std::nullopt);
}

TEST_F(Gestures, HitSlopOfANodeWithoutInsetsIsFourZeros) {
    NodeId node = target();
    EXPECT_EQ(tree->tree_hit_slop_of(node), (HitSlop{0, 0, 0, 0}));
}

}  // namespace
