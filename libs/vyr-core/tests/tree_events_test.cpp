/*
 * Sends events into a small node tree and checks which handlers ran and in what order, then covers
 * focus records, inert subtrees and the focusable lookup. The delivery tests attach handlers that
 * append to a shared list, pass a packed node id to tree_event_deliver and compare the list. The
 * inert and focusable tests compare what the fixture's log recorded, so they clear it after the
 * setup and before the step they measure.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/signal.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

using EventDelivery = TreeTest;

namespace {
// Each entry is the handler's name and the event's tag: a tap seen by inner is recorded as
// inner:12, a click as inner:0. One list per test keeps the order across nodes.
struct Hits {
    std::vector<std::string> order;
    // The handler holds this object's address but its own copy of the name, so the Hits object has
    // to stay in place until the last delivery.
    EventHandler on(std::string name) {
        return make_event_handler(
            [this, name](const NativeEvent& e) { order.push_back(fmt::format("{}:{}", name, e.tag())); });
    }
};
}  // namespace

TEST_F(EventDelivery, ATapGoesToTheLinkedAncestorWithATapRecogniser) {
    NodeId outer = view("vyr.container"), inner = view();
    tree->tree_append_child(root, outer);
    tree->tree_append_child(outer, inner);
    Hits hits;
    tree->tree_add_event_handlers(outer, hits.on("outer"));
    tree->tree_add_event_handlers(inner, hits.on("inner"));
    tree->enable_gesture(outer, static_cast<std::uint8_t>(GestureKind::Tap));
    // No link: the child keeps the tap.
    tree_event_deliver(node_id_pack(inner), NativeEvent{ev::Tap{1, 1}});
    // Outer has had the recogniser since before the first tap. Only the link changes here, so
    // being an ancestor is not enough to receive the child's tap.
    tree->tree_link_node(inner, outer);
    tree_event_deliver(node_id_pack(inner), NativeEvent{ev::Tap{1, 1}});
    // A click has no gesture kind: never redirected.
    tree_event_deliver(node_id_pack(inner), NativeEvent{ev::Click{}});
    EXPECT_EQ(hits.order, (std::vector<std::string>{"inner:12", "outer:12", "inner:0"}));
}

// Each gesture's event climbs the link to the ancestor that holds that gesture,
// and only that gesture: a holder of another kind leaves it with the child.
TEST_F(EventDelivery, EachGestureEventFindsTheHolderOfItsKind) {
    struct Case {
        NativeEvent event;
        GestureKind kind;
    } cases[] = {
        {ev::Tap{1, 1}, GestureKind::Tap},
        {ev::LongPress{1, 1}, GestureKind::LongPress},
        {ev::DoubleTap{1, 1}, GestureKind::DoubleTap},
        {ev::Press{1, 1, true}, GestureKind::Press},
        {ev::PointerFrame{}, GestureKind::Touches},
        {ev::Pan{1, 1, 2, 2, 1}, GestureKind::Drag},
        {ev::Hover{1, 1, 0}, GestureKind::Hover},
        {ev::Pinch{2, 1, 1, 1}, GestureKind::Pinch},
        {ev::Rotate{0.5, 1, 1, 1}, GestureKind::Rotate},
        {ev::PanBy{2, 2, 1, 1, 1}, GestureKind::Pan},
    };
    for (const Case& c : cases) {
        // The next kind, wrapping 9 to 0, differs from the kind itself, so the second pass enables
        // a gesture that does not match the event.
        auto other = static_cast<GestureKind>((static_cast<int>(c.kind) + 1) % 10);
        for (GestureKind held : {c.kind, other}) {
            NodeId outer = view("vyr.container"), inner = view();
            tree->tree_append_child(root, outer);
            tree->tree_append_child(outer, inner);
            Hits hits;
            tree->tree_add_event_handlers(outer, hits.on("outer"));
            tree->tree_add_event_handlers(inner, hits.on("inner"));
            tree->enable_gesture(outer, static_cast<std::uint8_t>(held));
            tree->tree_link_node(inner, outer);
            tree_event_deliver(node_id_pack(inner), c.event);
            std::string expected = fmt::format("{}:{}", held == c.kind ? "outer" : "inner", c.event.tag());
            EXPECT_EQ(hits.order, std::vector<std::string>{expected}) << int(c.kind) << " held " << int(held);
        }
    }
}

// Neither node enabled gesture 0, so no holder ends the search. The lookup has to stop by itself
// in the ring and answer nullopt; without a stop this test would hang.
TEST_F(EventDelivery, LinkCyclesEndTheWalk) {
    NodeId a = view(), c = view();
    tree->tree_append_child(root, a);
    tree->tree_append_child(root, c);
    tree->tree_link_node(a, c);
    tree->tree_link_nodes_mutual(a, c);  // c -> a as well
    EXPECT_EQ(tree->tree_event_target(a, 0), std::nullopt);
}

TEST_F(EventDelivery, KeysReachTheFieldThenItsWrappersInOneBatch) {
    NodeId w = wrapper(), field = view("vyr.text_field");
    tree->tree_append_child(root, w);
    tree->tree_append_child(w, field);
    Hits hits;
    tree->tree_add_event_handlers(field, hits.on("field"));
    tree->tree_add_event_handlers(w, hits.on("wrapper"));
    // Both handlers write a signal; its effect runs once, after the batch.
    auto count = vyr::reactive::signal_new_core_a(0);
    int effect_runs = 0;
    vyr::reactive::reactive_create_effect([&] {
        (void)count.get();
        ++effect_runs;
    });
    // Reads without subscribing and sees earlier writes of the same batch: the field's bump turns
    // 0 into 1, the wrapper's turns 1 into 2.
    auto bump = make_event_handler([&](const NativeEvent&) { count.set(count.get_untracked() + 1); });
    tree->tree_add_event_handlers(field, bump);
    tree->tree_add_event_handlers(w, bump);
    tree_event_deliver(node_id_pack(field), NativeEvent{ev::Key{}});
    // One run is the effect's first, which subscribes it to count; the other covers the whole key
    // event. Without batching, the two writes would bring the number to 3.
    EXPECT_EQ(effect_runs, 2);
    EXPECT_EQ(count.get_untracked(), 2);
    tree_event_deliver(node_id_pack(field), NativeEvent{ev::Click{}});  // not a key: no wrappers
    EXPECT_EQ(hits.order, (std::vector<std::string>{"field:35", "wrapper:35", "field:0"}));
}

// kNoTarget names no node, so the handlers are taken from the first entry of the roots, here the
// fixture's root.
TEST_F(EventDelivery, AnApplicationEventRunsTheFirstRootsHandlers) {
    Hits hits;
    tree->tree_add_event_handlers(root, hits.on("root"));
    tree_event_deliver(kNoTarget, NativeEvent{ev::CloseRequested{}});
    EXPECT_EQ(hits.order, (std::vector<std::string>{"root:51"}));
}

TEST_F(EventDelivery, HandlersAddedDuringDeliveryMissThatEvent) {
    NodeId n = view();
    Hits hits;
    tree->tree_add_event_handlers(n, make_event_handler([&](const NativeEvent&) {
                                      hits.order.push_back("first");
                                      // Registers a handler on the node whose handlers are running
                                      // right now. If delivery walked the live list, late:0 would
                                      // follow first.
                                      with_tree([&](TreeOps& t) { t.tree_add_event_handlers(n, hits.on("late")); });
                                  }));
    tree_event_deliver(node_id_pack(n), NativeEvent{ev::Click{}});
    EXPECT_EQ(hits.order, (std::vector<std::string>{"first"}));
}

// Focus is set on the middle wrapper, yet the record spreads both ways: up to outer and down
// through inner to the field.
TEST_F(EventDelivery, FocusRecordMarksThePieceItsWrappersAndInnerNodes) {
    NodeId outer = wrapper(), piece = wrapper(), inner = wrapper(), field = view("vyr.text_field");
    tree->tree_append_child(root, outer);
    tree->tree_append_child(outer, piece);
    tree->tree_append_child(piece, inner);
    tree->tree_append_child(inner, field);
    NodeId other = view();
    tree->tree_set_focused(other, true);
    tree->tree_set_focused(piece, true);
    for (NodeId id : {outer, piece, inner, field}) EXPECT_EQ(tree->node(id)->content.focused, 1);
    EXPECT_EQ(focused_node(), piece);
    tree->tree_set_focused(other, true);
    tree->tree_set_focused(piece, false);  // another node is focused: its record stays
    for (NodeId id : {outer, piece, inner, field}) EXPECT_EQ(tree->node(id)->content.focused, 0);
    EXPECT_EQ(focused_node(), other);
}

// The box has no view of its own, so its four children are the top views and each gets one inert
// call. Only the three controls also get an enabled patch; the label gets none.
TEST_F(EventDelivery, InertSubtreesInformTheNativeSideOnceAndToggleControls) {
    NodeId box = wrapper(), button = view("vyr.button"), field = view("vyr.text_field"), label = view("vyr.label");
    // Created with its own enabled flag off, to tell restoring a control from simply enabling it.
    NodeId disabled =
        tree->tree_create_node("vyr.toggle", props::Flags{false, false}, nullptr, TextStyle{}, true, false, {});
    tree->tree_append_child(root, box);
    for (NodeId n : {button, field, label, disabled}) tree->tree_append_child(box, n);
    log->clear();
    tree->tree_set_inert(box, true);
    tree->tree_set_inert(box, true);
    EXPECT_EQ(log->count("inert"), 4u);  // once per top view, only for the first call
    // Lists the enabled flags in the order sent. The pointer form of any_cast gives null for
    // another type, so a patch counts once at most; std::get throws if a control patch carries
    // something other than Enabled.
    auto enabled_sent = [&] {
        std::vector<bool> out;
        for (const std::any& p : log->patches) {
            if (auto* b = std::any_cast<patch::Button>(&p)) out.push_back(std::get<patch::Enabled>(*b).enabled);
            if (auto* f = std::any_cast<patch::TextField>(&p)) out.push_back(std::get<patch::Enabled>(*f).enabled);
            if (auto* t = std::any_cast<patch::Toggle>(&p)) out.push_back(std::get<patch::Enabled>(*t).enabled);
        }
        return out;
    };
    EXPECT_EQ(enabled_sent(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(tree->tree_is_inert(button));
    log->clear();
    tree->tree_set_inert(box, false);
    // Controls come back on unless their own enabled state is off.
    EXPECT_EQ(enabled_sent(), (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(tree->tree_is_inert(button));
    NodeId never = view();
    log->clear();
    tree->tree_set_inert(never, false);  // never inert: nothing
    EXPECT_TRUE(log->calls.empty());
}

// The box was made inert before the slider was attached, so the attach itself has to look at the
// parent's state and send the patch. The insert call is logged apart from the patches, hence
// exactly one.
TEST_F(EventDelivery, AttachingUnderAnInertNodeDisablesTheNewControl) {
    NodeId box = view("vyr.container");
    tree->tree_append_child(root, box);
    tree->tree_set_inert(box, true);
    NodeId slider = view("vyr.slider");
    log->clear();
    tree->tree_append_child(box, slider);
    ASSERT_EQ(log->patches.size(), 1u);
    EXPECT_FALSE(std::get<patch::Enabled>(std::any_cast<patch::Slider>(log->patches[0])).enabled);
}

// Both calls name the top wrapper; the backend gets the leaf's view together with the top's id. At
// 16 levels neither call reaches it, and only set_focusable warns, so a single message is
// expected.
TEST_F(EventDelivery, FocusableFindsTheViewFifteenLevelsDownAndWarnsBeyond) {
    for (int depth : {15, 16}) {
        auto [top, leaf] = wrapper_chain(depth);
        log->clear();
        vyr::process::LogCapture capture;
        tree->set_focusable(top, true);
        tree->tree_trap_focus(top, true);
        if (depth == 15) {
            EXPECT_EQ(log->texts(), (std::vector<std::string>{
                                        fmt::format("focusable({}, {}, true)", view_of(leaf), node_id_pack(top)),
                                        fmt::format("trap_focus({}, {}, true)", view_of(leaf), node_id_pack(top))}));
            EXPECT_TRUE(capture.messages("vyr_core::tree").empty());
        } else {
            EXPECT_TRUE(log->calls.empty());
            EXPECT_EQ(capture.messages("vyr_core::tree"),
                      (std::vector<std::string>{"set_focusable found no native view under the target node — the piece "
                                                "will not join the focus order"}));
        }
    }
}
