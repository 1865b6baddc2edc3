/*
 * Runs pointer steps against a laid out test tree and compares the native events that reach the
 * target. The element helper builds the target and adds a handler that appends each event to
 * events and the modifiers of that moment to held, while run executes one step. Whole vectors are
 * compared, so an extra, missing or reordered event fails; a test that runs steps for separate
 * comparisons clears events in between. A default element is 200x40, which is why a step without a
 * point lands on (100, 20). Scrolling is checked through the replies and the backend's text log
 * instead.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/runtime/context.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/services.hpp"

namespace {

using namespace vyr::script;
using vyr::core::GestureKind;
using vyr::core::NativeEvent;
using vyr::core::NodeId;
namespace sp = vyr::script_protocol;
namespace ks = vyr::script_protocol::steps;
namespace ev = vyr::core::ev;

// The handlers capture this, and events and held grow together, one entry per event.
class PointerSteps : public vyr::core::testing::TreeTest {
protected:
    void SetUp() override {
        vyr::reactive::testing::TestPoster::install();
        TreeTest::SetUp();
        script_services() = {};
    }
    // An element of this size on the root whose handlers record what reaches them,
    // with the modifiers held at each event.
    NodeId element(std::string id, std::string_view kind = "vyr.container", vyr::core::Size size = {200, 40}) {
        NodeId node = view(kind);
        tree->tree_append_child(root, node);
        // The size must be recorded before the layout that uses it; otherwise the element has no
        // such frame to aim at.
        log->sizes[view_of(node)] = size;
        run_layout();
        tree->tree_set_element_id(node, id);
        tree->tree_add_event_handlers(node, vyr::core::make_event_handler([this](const NativeEvent& e) {
                                          events.push_back(e);
                                          // Read while the event is being delivered, because the
                                          // step lets go of its modifiers before it returns.
                                          held.push_back(vyr::core::test_flags());
                                      }));
        return node;
    }
    ScriptResponse run(sp::Step step) { return run_step_with_evidence(std::move(step), 1); }

    std::vector<NativeEvent> events;
    std::vector<std::pair<bool, std::uint8_t>> held;
};

TEST_F(PointerSteps, TapSendsAClickAndATapPerRepeatAtTheCentreOrThePoint) {
    element("x");
    struct Case {
        std::optional<std::uint32_t> repeat;
        std::optional<sp::Point> at;
        std::size_t pairs;
        // A missing repeat and a repeat of 0 both give one pair; 3 gives three pairs, six events
        // in all. A given point replaces the centre.
        double x, y;
    } cases[] = {{{}, {}, 1, 100, 20}, {3, {}, 3, 100, 20}, {0, {}, 1, 100, 20}, {{}, sp::Point{5, 6}, 1, 5, 6}};
    for (const Case& c : cases) {
        // The cases share one element, so the events of the case before have to go.
        events.clear();
        ASSERT_TRUE(run(ks::Tap{"x", false, c.repeat, c.at, {}}).ok);
        std::vector<NativeEvent> want;
        // The click comes before the tap in each pair, and the pairs aren't grouped by kind.
        for (std::size_t i = 0; i < c.pairs; ++i) {
            want.push_back(ev::Click{});
            want.push_back(ev::Tap{c.x, c.y});
        }
        EXPECT_EQ(events, want) << c.pairs;
    }
}

TEST_F(PointerSteps, TapHoldsItsModifiersOnlyForItsEvents) {
    element("x");
    ASSERT_TRUE(run(ks::Tap{"x", false, {}, {}, {"shift"}}).ok);
    // One tap is two events, a click and a tap, and both see the modifier held.
    EXPECT_EQ(held, (std::vector<std::pair<bool, std::uint8_t>>{{true, 1}, {true, 1}}));
    EXPECT_EQ(vyr::core::test_flags(), (std::pair<bool, std::uint8_t>{false, 0}));
}

TEST_F(PointerSteps, TapFailsRetryablyOnAMissingHiddenOrDisabledElement) {
    // The root lays out its first child only: "flat" gets no frame.
    NodeId button = element("off", "vyr.button");
    element("flat");
    // Disabled only now, after it was laid out: "off" has a visible frame, so the step gets as far
    // as the enabled check.
    tree->tree_update_node(button, vyr::core::patch::Button{vyr::core::patch::Enabled{false}}, false);
    struct Case {
        ks::Tap step;
        std::string error;
    } cases[] = {
        {{"gone", false, {}, {}, {}}, "no element \"gone\""},
        {{"flat", false, {}, {}, {}}, "\"flat\" has no visible frame"},
        {{"off", false, {}, {}, {}}, "\"off\" is disabled"},
    };
    // All three states can change by themselves, so each failure is retryable.
    for (const Case& c : cases) {
        auto r = run(c.step);
        EXPECT_FALSE(r.ok) << c.error;
        EXPECT_TRUE(r.retryable) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(run(ks::Tap{"gone", true, {}, {}, {}}).ok) << "if_present: an absent element is no failure";
}

TEST_F(PointerSteps, PressesAndSingleEventStepsReachTheGestureRules) {
    element("x");
    ASSERT_TRUE(run(ks::Press{"x", {}, true}).ok);  // a release without a press is dropped
    // The step's flag and the event's run opposite ways: the step says whether this is a release,
    // the event whether the pointer is down. False here arrives as true.
    ASSERT_TRUE(run(ks::Press{"x", sp::Point{3, 4}, false}).ok);
    ASSERT_TRUE(run(ks::Press{"x", {}, true}).ok);
    ASSERT_TRUE(run(ks::LongPress{"x", {}}).ok);
    ASSERT_TRUE(run(ks::DoubleTap{"x", sp::Point{1, 1}}).ok);
    // The step's false arrives as phase 0 and its true as phase 2.
    ASSERT_TRUE(run(ks::Hover{"x", {}, false}).ok);
    ASSERT_TRUE(run(ks::Hover{"x", sp::Point{7, 8}, true}).ok);
    // Seven steps leave six events, since the first release had no press to end.
    EXPECT_EQ(events,
              (std::vector<NativeEvent>{ev::Press{3, 4, true}, ev::Press{100, 20, false}, ev::LongPress{100, 20},
                                        ev::DoubleTap{1, 1}, ev::Hover{100, 20, 0}, ev::Hover{7, 8, 2}}));
}

TEST_F(PointerSteps, DragSendsABeginTheStepsAndAnEndOnTheTranslation) {
    element("x");
    ASSERT_TRUE(run(ks::Drag{"x", {0, 0}, {100, 0}, {}, {}, {}}).ok);
    std::vector<NativeEvent> want{ev::Pan{0, 0, 0, 0, 0}};
    // A pan holds the position, the translation since the start, and the phase: 0 begin, 1 move, 2
    // end. With no step count the way is cut into four moves of 25.
    for (double x : {25, 50, 75, 100}) want.push_back(ev::Pan{x, 0, x, 0, 1});
    want.push_back(ev::Pan{100, 0, 100, 0, 2});
    EXPECT_EQ(events, want);

    events.clear();
    // One step makes a single move straight to the target. The translation is 20 - 10 and 30 - 10,
    // so it differs from the position when the start isn't the origin.
    ASSERT_TRUE(run(ks::Drag{"x", {10, 10}, {20, 30}, 1, {}, sp::Point{5, 6}}).ok);
    EXPECT_EQ(events, (std::vector<NativeEvent>{ev::Pan{10, 10, 0, 0, 0}, ev::Pan{20, 30, 10, 20, 1},
                                                ev::Pan{20, 30, 10, 20, 2}}))
        << "the velocity hint is consumed by the pump";
}

TEST_F(PointerSteps, ADragAcrossAVerticalViewIsHeldBackLikeRealInput) {
    NodeId node = element("x");
    // Mode 1 makes the view one for vertical drags. It is set before the first drag so that the
    // gesture rules apply from its begin.
    tree->tree_set_pointer_mode(node, 1);
    ASSERT_TRUE(run(ks::Drag{"x", {0, 0}, {100, 0}, {}, {}, {}}).ok);
    // A sideways drag is withheld as a whole, without even a begin or an end, although the step
    // itself succeeds.
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(run(ks::Drag{"x", {0, 0}, {0, 8}, 2, {}, {}}).ok);
    EXPECT_EQ(events, (std::vector<NativeEvent>{ev::Pan{0, 0, 0, 0, 0}, ev::Pan{0, 4, 0, 4, 1}, ev::Pan{0, 8, 0, 8, 1},
                                                ev::Pan{0, 8, 0, 8, 2}}));
}

TEST_F(PointerSteps, PanPinchAndRotateSendTheirPhasesAtTheCentre) {
    element("x");
    ASSERT_TRUE(run(ks::Pan{"x", {40, 0}, {}}).ok);
    ASSERT_TRUE(run(ks::Pinch{"x", 2.0, {}}).ok);
    ASSERT_TRUE(run(ks::Rotate{"x", 90, 2}).ok);
    std::vector<NativeEvent> want{ev::PanBy{0, 0, 100, 20, 0}};
    // Pan moves are increments: 40 over the default four steps is 10 each, and begin and end carry
    // 0.
    for (int i = 0; i < 4; ++i) want.push_back(ev::PanBy{10, 0, 100, 20, 1});
    want.push_back(ev::PanBy{0, 0, 100, 20, 2});
    want.push_back(ev::Pinch{1.0, 100, 20, 0});
    // Pinch scales are absolute, running from 1.0 to 2.0 in four steps of 0.25; the end repeats
    // the last scale.
    for (double s : {1.25, 1.5, 1.75, 2.0}) want.push_back(ev::Pinch{s, 100, 20, 1});
    want.push_back(ev::Pinch{2.0, 100, 20, 2});
    // Angles are absolute too: 90 in two steps gives 45 and 90, and the end repeats 90.
    for (auto [angle, phase] : {std::pair{0.0, 0}, {45.0, 1}, {90.0, 1}, {90.0, 2}})
        want.push_back(ev::Rotate{angle, 100, 20, static_cast<std::uint8_t>(phase)});
    EXPECT_EQ(events, want);
}

TEST_F(PointerSteps, TouchesSendOneFrameOfNumberedTouches) {
    element("x");
    ASSERT_TRUE(run(ks::Touches{"x", {{1, 2}, {3, 4}, {5, 6}}, "moved"}).ok);
    ASSERT_EQ(events.size(), 1u);
    const auto* frame = events[0].get_if<ev::PointerFrame>();
    ASSERT_NE(frame, nullptr);
    std::vector<vyr::core::PointerSample> want;
    // Touches are numbered from 0 in the order given, and "moved" becomes phase 1. The formula
    // rebuilds the points: i = 2 gives (5, 6).
    for (std::uint64_t i = 0; i < 3; ++i) want.push_back({i, 1, 1.0 + 2 * i, 2.0 + 2 * i, 1.0, 0});
    EXPECT_EQ(frame->samples, want);

    // Phase names are matched by exact case, and the name is refused even with no touches in the
    // list.
    auto unknown = run(ks::Touches{"x", {}, "Moved"});
    EXPECT_EQ(unknown.error, "unknown touch phase \"Moved\" (began, moved, ended or cancelled)");
    EXPECT_FALSE(unknown.retryable);
    EXPECT_EQ(run(ks::Touches{"gone", {}, "Moved"}).error, "no element \"gone\"") << "the lookup comes first";
}

TEST_F(PointerSteps, PointerSwitchesTheReportedKindAndRefusesOtherNames) {
    ASSERT_TRUE(run(ks::Pointer{"stylus"}).ok);
    EXPECT_EQ(vyr::core::pointer_kind_current(), 2);
    ASSERT_TRUE(run(ks::Pointer{"touch"}).ok);
    EXPECT_EQ(vyr::core::pointer_kind_current(), 0);
    // Kind names are matched by exact case as well, and a wrong one won't get better by waiting.
    auto r = run(ks::Pointer{"Mouse"});
    EXPECT_EQ(r.error, "unknown pointer kind \"Mouse\" (touch, mouse or stylus)");
    EXPECT_FALSE(r.retryable);
}

TEST_F(PointerSteps, ScrollToNeedsAScrollThatTakesTheTarget) {
    element("x");
    // "x" is no scroll and has none around it. An unknown edge name is final, while the other
    // failures are retryable because the tree may still change.
    struct Case {
        ks::ScrollTo step;
        std::string error;
        bool retryable;
    } cases[] = {
        {{"x", "middle", {}, {}}, "scroll_to: unknown edge \"middle\" (top|bottom|leading|trailing)", false},
        {{"x", "top", {}, {}}, "scroll_to: \"x\" does not support this scroll target", true},
        {{"x", {}, {}, 30.0}, "scroll_to: \"x\" does not support this scroll target", true},
        {{"x", {}, {}, {}}, "scroll_to: \"x\" has no enclosing scroll", true},
    };
    for (const Case& c : cases) {
        auto r = run(c.step);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.retryable, c.retryable) << c.error;
    }
}

TEST_F(PointerSteps, ScrollToReachesAnEnclosingScrollView) {
    NodeId scroll = view("vyr.scroll", std::make_shared<vyr::core::testing::PlaceAt>(vyr::core::Rect{0, 0, 50, 10}));
    tree->tree_append_child(root, scroll);
    tree->tree_set_element_id(scroll, "list");
    NodeId row = view();
    tree->tree_append_child(scroll, row);
    run_layout();
    tree->tree_set_element_id(row, "row");
    // Drops what building and layout logged, so the count below covers the two scroll steps alone.
    log->clear();
    // The row is no scroll itself; without an edge or offset the step brings it into view through
    // the scroll around it.
    ASSERT_TRUE(run(ks::ScrollTo{"row", {}, {}, {}}).ok);
    ASSERT_TRUE(run(ks::ScrollTo{"list", {}, {}, 30.0}).ok);
    ASSERT_EQ(log->texts().size(), 2u);
    // The offset of 30 becomes the y of the rectangle passed to the scroll's own view. The first
    // call is only counted.
    EXPECT_EQ(log->texts()[1], fmt::format("scroll_to({}, 0,30,50,10, false)", view_of(scroll)));
}

}  // namespace
