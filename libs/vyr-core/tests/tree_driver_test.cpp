/*
 * Tests how callers reach the installed tree and how queued work runs once it is free. Events and
 * tasks that arrive while an access holds the tree wait until the outermost access ends; the pump
 * then hands events to node handlers, menu actions or waiting operations. An event delivered from
 * outside while the tree is free is handled before the call returns, but one delivered by a
 * running handler joins the queue. Failures are caught and logged, and work that keeps producing
 * more work is cut off by limits. Many tests hold the tree with with_tree to build up a queue,
 * then check order and counts.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/list.hpp"
#include "vyr/core/tree/images.hpp"
#include "vyr/core/runtime/lifecycle.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/nav.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/signal.hpp"
#include "vyr/reactive/test_poster.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {
// Returns the panic's message, or an empty string if f returned normally. Exceptions of other
// types pass through to the caller.
std::string panic_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const vyr::Panic& p) {
        return p.message();
    }
    return "";
}

// A presentation awaited in scripted mode: nothing is shown and the answer comes
// back as an operation result.
struct AwaitedDialog {
    // The request member is created before this body runs. Its first poll comes after scripted
    // mode is set, and it must find no answer yet.
    AwaitedDialog() {
        vyr::reactive::testing::TestPoster::install();
        EXPECT_TRUE(dialog_mode_set(DialogMode::Scripted));
        EXPECT_EQ(request.poll(Waker()), std::nullopt);
    }
    ~AwaitedDialog() { present_reset_for_tests(); }
    // Stays empty until a DialogResponse carrying this request's id has been processed.
    std::optional<vyr::spec::DialogResponse> answer() { return request.poll(Waker()); }
    PresentRequest request =
        present_request_new(vyr::spec::DialogSpec{vyr::spec::DialogSpec::Message{"Save?", {}, std::nullopt, 0}});
};

// Records what each node's handlers saw, in order.
struct Seen {
    std::vector<std::string> events;
    std::vector<NativeEvent> payloads;
    // The handler keeps a pointer to this object, so a Seen must outlive every delivery to the
    // node. Entries have the form name:tag; a Click on "button" becomes "button:0".
    EventHandler handler(std::string name) {
        return make_event_handler([this, name](const NativeEvent& e) {
            events.push_back(fmt::format("{}:{}", name, e.tag()));
            payloads.push_back(e);
        });
    }
};
}  // namespace

// Uses no fixture, so nothing has installed a tree. Strict access panics, whereas the tolerant
// form reports absence: as an empty optional when the callback returns a value, and as false when
// it returns nothing.
TEST(TreeAccess, StrictAccessWithoutATreeStops) {
    EXPECT_FALSE(tree_installed());
    EXPECT_EQ(panic_text([] { with_tree([](TreeOps& t) { t.tree_request_layout(); }); }),
              "vyr: no tree installed on this thread");
    EXPECT_EQ(try_with_tree([](TreeOps& t) { return t.tree_root(); }), std::nullopt);
    EXPECT_FALSE(try_with_tree([](TreeOps& t) { t.tree_request_layout(); }));
}

using TreeAccessTest = TreeTest;

TEST_F(TreeAccessTest, ReentrantAccessStopsAndTolerantAccessAnswersAbsent) {
    bool installed_inside = false;
    // Starts out holding a value, so finding it empty afterwards proves that the nested call
    // assigned absence.
    std::optional<NodeId> tolerant = NodeId{};
    std::string reentrant;
    with_tree([&](TreeOps&) {
        // A held tree still counts as installed, so tree_installed does not tell whether an access
        // would succeed.
        installed_inside = tree_installed();
        tolerant = try_with_tree([](TreeOps& t) { return t.tree_root(); });
        // The nested panic is caught inside the outer callback, which lets the outer access end
        // normally.
        reentrant = panic_text([] { with_tree([](TreeOps& t) { t.tree_noop_b(); }); });
    });
    EXPECT_TRUE(installed_inside);
    EXPECT_EQ(tolerant, std::nullopt);
    EXPECT_NE(reentrant, "");
    // The borrow was released: the next access works.
    EXPECT_EQ(with_tree_root(), root);
}

TEST_F(TreeAccessTest, AnEventQueuedDuringAnOperationIsPumpedOnceAfterIt) {
    Seen seen;
    NodeId button = view("vyr.button");
    tree->tree_append_child(root, button);
    tree->tree_add_event_handlers(button, seen.handler("button"));
    std::uint64_t before = pump_drain_count();
    with_tree([&](TreeOps&) {
        tree_event_deliver(node_id_pack(button), NativeEvent{ev::Click{}});
        EXPECT_TRUE(seen.events.empty());  // not while the tree is held
    });
    EXPECT_EQ(seen.events, (std::vector<std::string>{"button:0"}));
    // The event cost one pump pass, started by the end of the access.
    EXPECT_EQ(pump_drain_count(), before + 1);
    // Delivered while the tree is free: handled before the call returns.
    tree_event_deliver(node_id_pack(button), NativeEvent{ev::Click{}});
    EXPECT_EQ(seen.events.size(), 2u);
}

TEST_F(TreeAccessTest, ATolerantAccessInsideAnOperationLeavesQueuedWorkForTheOuterOne) {
    Seen seen;
    tree->tree_add_event_handlers(root, seen.handler("root"));
    with_tree([&](TreeOps&) {
        tree_event_deliver(kNoTarget, NativeEvent{ev::CloseRequested{}});
        // Refused because the outer access holds the tree. Returning from it must not start the
        // pump, or the handler would run in the middle of the operation.
        EXPECT_FALSE(try_with_tree([](TreeOps&) {}));
        EXPECT_TRUE(seen.events.empty());
    });
    // A close request without a target is offered to the root's handlers.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"root:51"}));
}

TEST_F(TreeAccessTest, DeferredTasksRunAfterTheOperationInOrder) {
    std::vector<int> order;
    run_or_defer([&] { order.push_back(0); });  // tree free: at once
    with_tree([&](TreeOps&) {
        run_or_defer([&] {
            order.push_back(1);
            run_or_defer([&] { order.push_back(3); });  // free again: at once
        });
        run_or_defer([&] { order.push_back(2); });
        EXPECT_EQ(order, (std::vector<int>{0}));
    });
    // Task 0 ran at once. After the access, task 1 finds the tree free, so the task it defers runs
    // immediately and records 3 before the queued task 2 gets its turn.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 2}));
}

TEST_F(TreeAccessTest, AFailingDeferredTaskIsContainedAndTheRestRun) {
    vyr::process::LogCapture capture;
    std::vector<int> order;
    with_tree([&](TreeOps&) {
        run_or_defer([] { vyr::panic("deferred failure"); });
        run_or_defer([&] { order.push_back(1); });
    });
    // The panic ends only its own task; the one queued behind it still runs, and the failure shows
    // up in the log instead of reaching the caller.
    EXPECT_EQ(order, (std::vector<int>{1}));
    EXPECT_EQ(capture.count_containing("deferred failure"), 1u);
}

TEST_F(TreeAccessTest, FlushOfDeferredTasksIsBounded) {
    vyr::process::LogCapture capture;
    int runs = 0;
    // The function captures itself by reference, so it has to stay alive until the flush has
    // stopped.
    std::function<void()> again = [&] {
        ++runs;
        // Each run defers another while the tree is held by a nested access.
        with_tree([&](TreeOps&) { run_or_defer(again); });
    };
    with_tree([&](TreeOps&) { run_or_defer(again); });
    // Without a bound this test would never end. The upper limit allows one run beyond the round
    // limit, and the lower one makes sure that a deferred task did defer another.
    EXPECT_LE(runs, static_cast<int>(kDeferredRoundLimit) + 1);
    EXPECT_GE(runs, 2);
    EXPECT_EQ(capture.count_containing("deferred tasks kept deferring new ones"), 1u);
}

TEST_F(TreeAccessTest, DetachForgetRootDropsTheEntryBeforeRemoval) {
    NodeId second = wrapper();
    // Mounted beside the fixture's own root, so one entry must remain once this one is forgotten.
    tree->tree_mount_root(second, 77, 10, 10);
    with_tree_detach_forget_root(second);
    EXPECT_EQ(tree->roots().size(), 1u);
    EXPECT_FALSE(tree->tree_contains(second));
}

// Typed text goes where a person's typing goes: into fields and areas, as keys
// to a piece that takes them itself, and nowhere (no event either) else.
TEST_F(TreeAccessTest, SynthesizedTextGoesToFieldsAndToPiecesThatTakeKeys) {
    NodeId field = view("vyr.text_field"), area = view("vyr.text_area"), canvas = view("vyr.canvas");
    NodeId page = view("vyr.test.page");
    std::vector<std::string> typed, events;
    // The registration is keyed by the kind of piece and not by node, so the callback receives the
    // node and checks that it is the page.
    piece_key_input_register("vyr.test.page", PieceKeyInput{[&](NodeId n, std::string_view text) {
                                                                EXPECT_EQ(n, page);
                                                                typed.emplace_back(text);
                                                            },
                                                            nullptr});
    // The registered callback refers to locals of this test. This guard is declared after them and
    // is therefore destroyed first, removing the registration while they still exist, even when
    // the test returns early.
    struct Unregister {
        ~Unregister() { piece_key_input_register("vyr.test.page", {}); }
    } unregister;
    for (NodeId n : {page, canvas})
        tree->tree_add_event_handlers(
            n, make_event_handler([&](const NativeEvent& e) { events.push_back(fmt::format("{}", e.tag())); }));
    EXPECT_TRUE(with_tree_synthesize_text(field, "abc"));
    EXPECT_TRUE(with_tree_synthesize_text(area, "def"));
    EXPECT_TRUE(with_tree_synthesize_text(page, "ghi"));
    // False means that the text found no taker: the canvas has no key input registered and is no
    // text field.
    EXPECT_FALSE(with_tree_synthesize_text(canvas, "jkl"));
    EXPECT_EQ(tree->tree_describe_node(field)->text, "abc");
    EXPECT_EQ(tree->tree_describe_node(area)->text, "def");
    EXPECT_EQ(typed, (std::vector<std::string>{"ghi"}));
    EXPECT_TRUE(events.empty()) << "no piece event reaches the page or the canvas";
}

TEST_F(TreeAccessTest, RecorderLabelPrefersTheAccessibilityLabelThenTheText) {
    NodeId label = tree->tree_create_node("vyr.label", props::StyledText{std::nullopt, "Save"}, nullptr, TextStyle{},
                                          true, false, {});
    // This node was given no accessibility label, so the answer comes from its text. A plain view
    // has neither and gives no answer.
    EXPECT_EQ(with_tree_describe_node(node_id_pack(label)), "Save");
    EXPECT_EQ(with_tree_describe_node(node_id_pack(view())), std::nullopt);
    // While the tree is held the lookup answers absent and does not panic, unlike strict access.
    with_tree([&](TreeOps&) { EXPECT_EQ(with_tree_describe_node(node_id_pack(label)), std::nullopt); });
}

// ---------------------------------------------------------------------------
// The pump

using Pump = TreeTest;

TEST_F(Pump, AHandlerThatDeliversSeesItHandledLaterInTheSamePass) {
    std::vector<std::string> order;
    NodeId a = view(), b = view();
    tree->tree_add_event_handlers(a, make_event_handler([&](const NativeEvent&) {
                                      order.push_back("a");
                                      tree_event_deliver(node_id_pack(b), NativeEvent{ev::Click{}});
                                      order.push_back("a-done");
                                  }));
    tree->tree_add_event_handlers(b, make_event_handler([&](const NativeEvent&) { order.push_back("b"); }));
    std::uint64_t before = pump_drain_count();
    with_tree([&](TreeOps&) {
        tree_event_deliver(node_id_pack(a), NativeEvent{ev::Click{}});
        tree_event_deliver(node_id_pack(a), NativeEvent{ev::Submit{}});
    });
    // Both events for a are already queued when the first one runs, so its delivery to b lands
    // behind the second. Each handler finishes before the next event starts, which is why "a-done"
    // directly follows "a", and all four events fit into one pass.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a-done", "a", "a-done", "b", "b"}));
    EXPECT_EQ(pump_drain_count(), before + 1);
}

TEST_F(Pump, FocusGainIsHandledBeforeThePrecedingLoss) {
    NodeId a = view("vyr.text_field"), b = view("vyr.text_field"), c = view("vyr.text_field");
    std::vector<std::string> order;
    // The event is dereferenced without a check, so these handlers may receive nothing but
    // FocusChanged.
    auto record = [&](std::string name) {
        return make_event_handler([&order, name](const NativeEvent& e) {
            auto focused = focused_node();
            order.push_back(fmt::format("{}{} focused={}", name, e.get_if<ev::FocusChanged>()->focused ? "+" : "-",
                                        focused ? focused->index : 0));
        });
    };
    tree->tree_add_event_handlers(a, record("a"));
    tree->tree_add_event_handlers(b, record("b"));
    tree->tree_add_event_handlers(c, record("c"));
    with_tree([&](TreeOps& t) { t.tree_set_focused(a, true); });
    with_tree([&](TreeOps&) {
        tree_event_deliver(node_id_pack(a), NativeEvent{ev::FocusChanged{false}});
        tree_event_deliver(node_id_pack(b), NativeEvent{ev::FocusChanged{true}});
        tree_event_deliver(node_id_pack(c), NativeEvent{ev::FocusChanged{true}});
    });
    // The queue holds a-, b+, c+. The loss is swapped with the gain right behind it, so a's
    // handler already sees b focused and never a moment without focus. The gain of c has no loss
    // before it and keeps its place.
    EXPECT_EQ(order,
              (std::vector<std::string>{fmt::format("b+ focused={}", b.index), fmt::format("a- focused={}", b.index),
                                        fmt::format("c+ focused={}", c.index)}));
    EXPECT_EQ(focused_node(), c);
    EXPECT_EQ(tree->node(a)->content.focused, 0);
    // No loss event was delivered for b, so its own flag stays 1 although the focused node is now
    // c.
    EXPECT_EQ(tree->node(b)->content.focused, 1);
}

TEST_F(Pump, InertTargetsDropInputButLetExitsAndReleasesThrough) {
    NodeId box = view("vyr.container"), leaf = view();
    tree->tree_append_child(root, box);
    tree->tree_append_child(box, leaf);
    std::vector<int> seen;
    tree->tree_add_event_handlers(leaf, make_event_handler([&](const NativeEvent& e) { seen.push_back(e.tag()); }));
    // Held before the subtree went inert: its release still arrives.
    tree_event_deliver(node_id_pack(leaf), NativeEvent{ev::Press{0, 0, true}});
    // Inertness is set on the parent, and the leaf inside it is what stops receiving input.
    tree->tree_set_inert(box, true);
    // Press with true is dropped while Press with false arrives, so a press that began earlier can
    // still end. Of the two hovers only the one with phase 2 arrives. TextChanged reports a change
    // that has already taken place and passes as well.
    struct Case {
        NativeEvent event;
        bool arrives;
    } cases[] = {
        {ev::Click{}, false},           {ev::Tap{1, 2}, false},         {ev::Key{}, false},
        {ev::Press{0, 0, true}, false}, {ev::Press{0, 0, false}, true}, {ev::Hover{0, 0, 0}, false},
        {ev::Hover{0, 0, 2}, true},     {ev::TextChanged{"x"}, true},
    };
    for (const Case& c : cases) {
        // Also drops the press recorded before the box went inert, so each case judges only its
        // own event.
        seen.clear();
        tree_event_deliver(node_id_pack(leaf), c.event);
        EXPECT_EQ(!seen.empty(), c.arrives) << int(c.event.tag());
    }
    tree->tree_set_inert(box, false);
    seen.clear();
    tree_event_deliver(node_id_pack(leaf), NativeEvent{ev::Click{}});
    EXPECT_EQ(seen, (std::vector<int>{0}));
}

TEST_F(Pump, VelocityAndPointerKindNeverReachHandlers) {
    std::vector<int> seen;
    NodeId leaf = view();
    tree->tree_add_event_handlers(leaf, make_event_handler([&](const NativeEvent& e) { seen.push_back(e.tag()); }));
    // With the root listening as well, an event that fell back from the leaf or arrived without a
    // target would be noticed.
    tree->tree_add_event_handlers(root, make_event_handler([&](const NativeEvent& e) { seen.push_back(e.tag()); }));
    log->primary_input_kind = 0;
    tree_event_deliver(node_id_pack(leaf), NativeEvent{ev::Velocity{1, 2, 5}});
    EXPECT_EQ(pointer_kind_current(), std::nullopt);
    // The event updates the stored pointer kind, which was absent until now, without being shown
    // to a handler.
    tree_event_deliver(kNoTarget, NativeEvent{ev::PointerKindChanged{2}});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(pointer_kind_current(), 2);
}

TEST_F(Pump, MenuCommandsReachTheirActionOrWarn) {
    // Menu actions and toolbar aliases are kept outside the tree, so entries from other tests have
    // to be cleared first.
    menu_reset_for_tests();
    toolbar_reset_for_tests();
    std::vector<std::uint64_t> ran;
    std::uint64_t action = command_handler_new(
        std::make_shared<const std::function<void(std::uint64_t)>>([&](std::uint64_t x) { ran.push_back(x); }));
    // A toolbar item's key stands for the command it was declared with.
    std::uint64_t item = action + 100;
    toolbar_key_alias(root, item, action, "Run");
    Seen seen;
    tree->tree_add_event_handlers(root, seen.handler("root"));
    vyr::process::LogCapture capture;
    tree_event_deliver(kNoTarget, NativeEvent{ev::MenuBarItem{item}});
    tree_event_deliver(kNoTarget, NativeEvent{ev::MenuBarItem{action}});
    // Both runs report action, so the toolbar item's key was translated before the handler was
    // called.
    EXPECT_EQ(ran, (std::vector<std::uint64_t>{action, action}));
    // This number is neither a registered action nor an alias, since the alias lies 100 above the
    // action, so the warning has to name it.
    tree_event_deliver(kNoTarget, NativeEvent{ev::MenuBarItem{action + 1}});
    EXPECT_EQ(capture.messages("vyr_core::menu"),
              (std::vector<std::string>{fmt::format(
                  "menu action {} has no handler — the build that registered it was disposed and whatever is still "
                  "wired to it (an app menu, a context menu, a nav-bar action) was not updated. The native side "
                  "needs the NEW id.",
                  action + 1)}));
    EXPECT_TRUE(seen.events.empty());  // results and commands are not offered to node handlers
    menu_reset_for_tests();
    toolbar_reset_for_tests();
}

TEST_F(Pump, AViewsOwnMenuItemReachesItsNodesHandler) {
    menu_reset_for_tests();
    std::vector<std::string> ran;
    const std::uint64_t action = command_handler_new(std::make_shared<const std::function<void(std::uint64_t)>>(
        [&](std::uint64_t x) { ran.push_back(fmt::format("action {}", x)); }));
    NodeId button = view("vyr.button"), plain = view("vyr.button");
    tree->tree_append_child(root, button);
    tree->tree_append_child(root, plain);
    // A node's own menu handler takes the item in place of the application's action. The first
    // delivery therefore adds one line, "node", and no "action" line beside it.
    tree->tree_set_menu_action_handler(button, std::make_shared<const std::function<void(std::uint64_t)>>(
                                                   [&](std::uint64_t x) { ran.push_back(fmt::format("node {}", x)); }));
    tree_event_deliver(node_id_pack(button), NativeEvent{ev::MenuBarItem{action}});
    // A node without a handler of its own (or gone) leaves the item to the application's actions.
    tree_event_deliver(node_id_pack(plain), NativeEvent{ev::MenuBarItem{action}});
    tree_event_deliver(kNoTarget, NativeEvent{ev::MenuBarItem{action}});
    EXPECT_EQ(ran, (std::vector<std::string>{fmt::format("node {}", action), fmt::format("action {}", action),
                                             fmt::format("action {}", action)}));
    menu_reset_for_tests();
}

TEST_F(Pump, OperationResultsAndBackAreRoutedApart) {
    std::vector<std::string> routed;
    AwaitedDialog dialog;
    lifecycle_reset_for_tests();
    nav_reset();
    // Captures and image results are kept in separate maps, and each completion must come from the
    // map that fits its event. The lambdas write 0 for absent bytes, so the "result 5 0" expected
    // below stands for a result without data.
    image_request_insert<ImageMap::Captured>(
        4, {.on_complete = [&](std::optional<std::vector<std::uint8_t>> bytes) {
            routed.push_back(fmt::format("capture 4 {}", bytes ? bytes->size() : 0));
        }});
    image_request_insert<ImageMap::Result>(5, {.on_complete = [&](std::optional<std::vector<std::uint8_t>> bytes) {
                                               routed.push_back(fmt::format("result 5 {}", bytes ? bytes->size() : 0));
                                           }});
    lifecycle_register(LifecyclePhase::DidBecomeActive, [&](LifecyclePhase phase) {
        routed.push_back(fmt::format("phase {}", static_cast<int>(phase)));
    });
    nav_register_back_handler(
        std::make_shared<BackHandler>(BackHandler{[] { return true; }, [&] { routed.push_back("back"); }}));
    Seen seen;
    tree->tree_add_event_handlers(root, seen.handler("root"));
    // The response finds its dialog by the request's id. It leaves no line in routed, because its
    // answer is fetched by polling.
    tree_event_deliver(kNoTarget, NativeEvent{ev::DialogResponse{2, 0, "yes", dialog.request.id()}});
    tree_event_deliver(kNoTarget, NativeEvent{ev::ViewCaptured{4, std::vector<std::uint8_t>{1, 2}}});
    tree_event_deliver(kNoTarget, NativeEvent{ev::ImageResult{5, std::nullopt}});
    tree_event_deliver(kNoTarget, NativeEvent{ev::Lifecycle{2}});
    tree_event_deliver(kNoTarget, NativeEvent{ev::BackRequested{0}});
    tree_event_deliver(node_id_pack(root), NativeEvent{ev::BackRequested{0}});  // with a target: a node event
    EXPECT_EQ(routed, (std::vector<std::string>{"capture 4 2", "result 5 0", "phase 2", "back"}));
    EXPECT_EQ(dialog.answer(), (vyr::spec::DialogResponse{vyr::spec::DialogResponse::Text{"yes"}}));
    // Only the back request that named the root reached its handler. The same event without a
    // target went to the registered back handler, and the results and the lifecycle change were
    // not offered to the node at all.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"root:33"}));
    // The registered callbacks write to routed, a local of this test, so they have to be dropped
    // before it goes away.
    lifecycle_reset_for_tests();
    nav_reset();
}

TEST_F(Pump, AFailingHandlerIsContainedAndAwaitedResultsSurvive) {
    vyr::reactive::testing::TestPoster& poster = vyr::reactive::testing::TestPoster::install();
    AwaitedDialog dialog;
    NodeId bad = view(), good = view();
    tree->tree_add_event_handlers(bad, make_event_handler([](const NativeEvent&) { vyr::panic("handler broke"); }));
    Seen seen;
    tree->tree_add_event_handlers(good, seen.handler("good"));
    vyr::process::LogCapture capture;
    // Holding the tree puts all three events in one queue with the failing one in front, so the
    // other two are pending when the handler panics.
    with_tree([&](TreeOps&) {
        tree_event_deliver(node_id_pack(bad), NativeEvent{ev::Click{}});
        tree_event_deliver(node_id_pack(good), NativeEvent{ev::Click{}});
        tree_event_deliver(kNoTarget, NativeEvent{ev::DialogResponse{1, 4, "", dialog.request.id()}});
    });
    EXPECT_EQ(capture.messages("vyr_core::tree"),
              (std::vector<std::string>{"a native event handler panicked and was contained — the app continues, but "
                                        "reactive/UI state may be inconsistent until the next interaction. Cause: "
                                        "handler broke"}));
    EXPECT_TRUE(seen.events.empty());  // input behind the failure is dropped
    // The dialog's answer was not thrown away with the click. It has been handed to the poster and
    // becomes visible only once the pending posts run.
    EXPECT_EQ(dialog.answer(), std::nullopt);
    poster.run_pending();
    EXPECT_EQ(dialog.answer(), (vyr::spec::DialogResponse{vyr::spec::DialogResponse::Button{4}}));  // not lost
    // The pump has to be usable again after the failure, so a fresh click is handled as usual.
    tree_event_deliver(node_id_pack(good), NativeEvent{ev::Click{}});
    EXPECT_EQ(seen.events, (std::vector<std::string>{"good:0"}));
}

TEST_F(Pump, AFailureWithoutTextIsReportedAsUnknown) {
    NodeId bad = view();
    // An int carries no message and is no exception class, which makes the report fall back to
    // "unknown panic".
    tree->tree_add_event_handlers(bad, make_event_handler([](const NativeEvent&) { throw 42; }));
    vyr::process::LogCapture capture;
    tree_event_deliver(node_id_pack(bad), NativeEvent{ev::Click{}});
    EXPECT_EQ(capture.count_containing("Cause: unknown panic"), 1u);
    // The failed event is gone from the queue, so it will not be tried again on the next access.
    EXPECT_EQ(pending_op_count(), 0u);
}

TEST_F(Pump, AFailingEffectDuringTheDrainIsContainedAndTheRuntimeReset) {
    auto sig = vyr::reactive::signal_new_core_a(0);
    int runs = 0;
    // The effect runs once on creation, making runs 1. The run for value 1 panics before the
    // increment and is not counted, so the 2 expected at the end needs a successful run for value
    // 2.
    vyr::reactive::reactive_create_effect([&] {
        if (sig.get() == 1) vyr::panic("effect broke");
        ++runs;
    });
    NodeId n = view();
    // The handler only sets the signal and returns. The panic comes from the effect that this
    // change triggers, and it must be contained like a failure in the handler itself.
    tree->tree_add_event_handlers(n, make_event_handler([&](const NativeEvent&) { sig.set(1); }));
    vyr::process::LogCapture capture;
    tree_event_deliver(node_id_pack(n), NativeEvent{ev::Click{}});
    EXPECT_EQ(capture.count_containing("Cause: effect broke"), 1u);
    sig.set(2);
    vyr::reactive::reactive_drain();
    EXPECT_EQ(runs, 2);  // the effect still runs on the next change
}

TEST_F(Pump, AFeedbackLoopAcrossPassesIsCutAfterThePassLimit) {
    NodeId n = view();
    // Each pass ends by publishing the route, which is new every time; its observer
    // queues one more event: it never settles.
    struct Moving final : Navigator {
        mutable int step = 0;
        std::uint32_t rank() const override { return 0; }
        bool active() const override { return true; }
        std::string id() const override { return "moving"; }
        // Counts up on each call, so two reads of the route never agree and each publication looks
        // like a change.
        std::vector<std::string> route_segments() const override { return {std::to_string(++step)}; }
        bool show_segment(std::string_view) override { return false; }
        bool back() override { return false; }
    };
    nav_reset();
    nav_register_navigator(std::make_shared<Moving>(), 0);
    bool feeding = true;
    nav_watch_route([&, n](std::string_view) {
        // Puts the event straight into the queue, which gives the pump a reason for one more pass.
        // The flag lets the test stop the loop later.
        if (feeding) pending_op_push(PendingOp{node_id_pack(n), ev::Submit{}});
    });
    vyr::process::LogCapture capture;
    std::uint64_t before = pump_drain_count();
    tree_event_deliver(node_id_pack(n), NativeEvent{ev::Click{}});
    // The initial click starts the first pass and each publication feeds the next, so only the
    // pass limit of 64 ends the run.
    EXPECT_EQ(pump_drain_count() - before, kPumpPassLimit);
    EXPECT_EQ(capture.count_containing("the pending-op pump stopped after 64 passes"), 1u);
    EXPECT_EQ(pending_op_count(), 1u);  // left for the next access
    feeding = false;
    // With feeding switched off, this call handles the one event left over and the queue finally
    // settles.
    with_tree_pump();
    EXPECT_EQ(pending_op_count(), 0u);
    nav_reset();
    // Replaces the observer that refers to feeding, which is about to go out of scope.
    nav_watch_route([](std::string_view) {});
}

TEST_F(Pump, AHandlerThatKeepsQueuingIsCutAfterTheEventLimit) {
    NodeId n = view();
    int handled = 0;
    // The new event joins the queue that is being worked through, so the first pass never ends.
    // The pass limit cannot help here; the separate limit of 10000 events does, which is why the
    // warning speaks of 1 pass.
    tree->tree_add_event_handlers(n, make_event_handler([&, n](const NativeEvent&) {
                                      ++handled;
                                      tree_event_deliver(node_id_pack(n), NativeEvent{ev::Submit{}});
                                  }));
    vyr::process::LogCapture capture;
    tree_event_deliver(node_id_pack(n), NativeEvent{ev::Click{}});
    EXPECT_EQ(handled, static_cast<int>(kPumpEventLimit));
    EXPECT_EQ(capture.count_containing("the pending-op pump stopped after 1 passes and 10000 events"), 1u);
}

TEST_F(Pump, TheObserverSeesEveryEventBeforeItIsQueued) {
    std::vector<std::string> observed;
    tree_set_observer([&](std::uint64_t target, const NativeEvent& e) {
        // The last part is the queue length at the moment of the call. The click is seen with 0
        // pending and the close request with 1, so the click was queued only after the observer
        // had seen it.
        observed.push_back(fmt::format("{}:{}:{}", target == kNoTarget ? "app" : "node", e.tag(), pending_op_count()));
    });
    NodeId n = view();
    with_tree([&](TreeOps&) {
        tree_event_deliver(node_id_pack(n), NativeEvent{ev::Click{}});
        tree_event_deliver(kNoTarget, NativeEvent{ev::CloseRequested{}});
    });
    EXPECT_EQ(observed, (std::vector<std::string>{"node:0:0", "app:51:1"}));
    // Removing the observer keeps it from writing to the local list any longer; the click after it
    // must not add a third entry.
    tree_set_observer(std::nullopt);
    tree_event_deliver(node_id_pack(n), NativeEvent{ev::Click{}});
    EXPECT_EQ(observed.size(), 2u);
}

TEST_F(Pump, ListEventsSpeakOfItemsNotFlatRows) {
    // Two sections: flat rows 0 (header), 1, 2 (items 0, 1), 3 (header), 4 (item 2).
    auto spec = std::make_shared<ListSpec>();
    spec->row_count = [] { return std::uint64_t{3}; };
    spec->row_key = [](std::uint64_t item) { return item; };
    // A change of key between neighbouring items starts a new section, so items 0 and 1 share the
    // first and item 2 opens the second.
    spec->section_key = [](std::uint64_t item) { return item < 2 ? std::uint64_t{1} : std::uint64_t{2}; };
    Seen seen;
    NodeId list = view("vyr.list");
    tree->tree_create_list(list, spec);
    tree->tree_add_event_handlers(list, seen.handler("list"));
    // Rows are turned into items by leaving out the headers up to that row: row 4 has two headers
    // before it and becomes item 2, while row 3 is itself a header and has no item.
    native_event_sink(node_id_pack(list), NativeEvent{ev::RowActivated{3}});  // a header: dropped
    native_event_sink(node_id_pack(list), NativeEvent{ev::RowActivated{4}});  // item 2
    // A selection of -1 names no row, so it is passed on unchanged instead of being dropped like a
    // header.
    native_event_sink(node_id_pack(list), NativeEvent{ev::SelectionChanged{-1}});
    // Rows 0 and 3 are headers and 9 lies past the last row, 4. Only row 2 is left, and with one
    // header before it that is item 1.
    native_event_sink(node_id_pack(list), NativeEvent{ev::SelectionSetChanged{{0, 2, 3, 9}}});
    EXPECT_EQ(seen.events, (std::vector<std::string>{"list:7", "list:6", "list:10"}));
    // Stops the test here on a wrong count, because the checks below index the list directly.
    ASSERT_EQ(seen.payloads.size(), 3u);
    EXPECT_EQ(seen.payloads[0], NativeEvent{ev::RowActivated{2}});
    EXPECT_EQ(seen.payloads[1], NativeEvent{ev::SelectionChanged{-1}});
    EXPECT_EQ(seen.payloads[2], NativeEvent{ev::SelectionSetChanged{{1}}});
}
