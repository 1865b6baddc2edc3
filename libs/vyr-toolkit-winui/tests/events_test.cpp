/*
 * Checks how native events travel from dispatch_native_event to the one installed sink:
 * synchronously, without buffering, and with nesting and replacement allowed during a call. The
 * sink is shared state, so the tests that install a lambda clear it again before their locals go
 * away. Further tests pin the variant numbers of the events and the stop when the thread's toolkit
 * state is reached after its destruction.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include <thread>

#include "vyr/process/panic.hpp"
#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui {
namespace {

namespace ev = vyr::core::ev;

TEST(EventSink, WithoutSinkEventsAreDroppedAndNotReplayed) {
    install_event_sink(nullptr);
    dispatch_native_event(7, ev::TextChanged{"lost"});
    test::SinkRecorder sink;
    EXPECT_TRUE(sink.events.empty());
    dispatch_native_event(7, ev::Click{});
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].first, 7u);
    // Tag 0 is the click; the dropped text change would have shown tag 1.
    EXPECT_EQ(sink.events[0].second.tag(), 0);
}

TEST(EventSink, NestedDispatchArrivesBeforeTheOuterCallReturns) {
    std::vector<std::string> order;
    install_event_sink([&](NativeViewKey key, NativeEvent event) {
        order.push_back("enter " + std::to_string(key));
        // Only a click dispatches again, so the submit sent to key 2 ends the recursion after one
        // level.
        if (event.is<ev::Click>()) dispatch_native_event(key + 1, ev::Submit{});
        order.push_back("leave " + std::to_string(key));
    });
    dispatch_native_event(1, ev::Click{});
    // The lambda holds order by reference, so it is removed before order goes out of scope.
    install_event_sink(nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"enter 1", "enter 2", "leave 2", "leave 1"}));
}

TEST(EventSink, SinkReplacedFromInsideFinishesItsCall) {
    std::vector<std::string> seen;
    install_event_sink([&](NativeViewKey, NativeEvent) {
        install_event_sink([&](NativeViewKey, NativeEvent) { seen.push_back("second"); });
        // Still running after its own replacement.
        seen.push_back("first");
    });
    // The first dispatch swaps the sink and still records "first"; the second dispatch reaches the
    // replacement and records "second".
    dispatch_native_event(1, ev::Click{});
    dispatch_native_event(1, ev::Click{});
    install_event_sink(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

// The numbers are written out rather than derived, so inserting or reordering a variant
// alternative shows up here as a shifted tag.
TEST(EventSink, VariantNumbersMatchTheInterface) {
    struct Case {
        NativeEvent event;
        int tag;
    } cases[] = {
        // clang-format off
        {ev::Click{}, 0},        {ev::TextChanged{}, 1},     {ev::Toggled{}, 3},          {ev::Tap{}, 12},
        {ev::PointerFrame{}, 18}, {ev::Pan{}, 22},           {ev::Resized{}, 32},         {ev::Key{}, 35},
        {ev::WindowResized{}, 36}, {ev::DialogResponse{}, 38}, {ev::Piece{}, 43},         {ev::MenuBarItem{}, 44},
        {ev::ToolbarItem{}, 45}, {ev::Lifecycle{}, 50},      {ev::CloseRequested{}, 51},  {ev::WindowActivated{}, 52},
        {ev::WindowStateChanged{}, 53}, {ev::PopoverDismissed{}, 59}, {ev::CoverHidden{}, 60},
        // clang-format on
        {ev::TreeSelectionChanged{}, 64},
    };
    for (const auto& c : cases) EXPECT_EQ(c.event.tag(), c.tag);
}

}  // namespace
}  // namespace vyr::winui

namespace vyr::winui {
namespace {

TEST(ToolkitStateDeathTest, ReachedDuringThreadTeardownStops) {
    EXPECT_DEATH(
        {
            std::thread([] {
                struct Probe {
                    // Thread locals are destroyed in reverse order of construction, so this
                    // destructor asks for the state once it is already gone. The join keeps the
                    // process inside the death statement until that has happened.
                    ~Probe() { (void)toolkit_state(); }
                };
                // Made before the state, so it goes after it.
                thread_local Probe probe;
                (void)&probe;
                (void)toolkit_state();
            }).join();
        },
        "cannot access a Thread Local Storage value during or after destruction");
}

}  // namespace
}  // namespace vyr::winui
