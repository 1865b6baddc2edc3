/*
 * Drives the native callbacks by hand and checks which events reach the sink, under which view key
 * and in which order. The fixture sets up the fake native layer and a recording sink; a test then
 * calls an entry point with raw native values and compares the recorded events. Work that a
 * callback posts runs only when the test calls run_posts, which lets a test check the state before
 * and after that turn. The toolkit state and the core registries are shared, so tests that fill
 * them also empty them. A few tests call the parsing and text helpers directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "support.hpp"
#include "vyr/core/tree/frame.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/views.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui {
namespace {

namespace ev = vyr::core::ev;
using vyr::xaml::fake;

// The fake scope comes before the recorder, so the native layer is in place while the sink exists.
// TearDown resets the covers because some tests fill that shared list.
class CallbackTest : public ::testing::Test {
protected:
    vyr::xaml::FakeScope scope;
    test::SinkRecorder sink;
    void TearDown() override { covers_reset(); }

    // A wrong event type is reported with its index and tag, then a default-made T is returned, so
    // the caller's comparison still has an object to read. The fallback is static because a
    // reference is returned. An index past the end makes at() throw.
    template <class T>
    const T& event_at(std::size_t i) {
        EXPECT_LT(i, sink.events.size());
        const T* e = sink.events.at(i).second.template get_if<T>();
        EXPECT_NE(e, nullptr) << "event " << i << " has tag " << int(sink.events.at(i).second.tag());
        static T none{};
        return e ? *e : none;
    }
};

TEST_F(CallbackTest, ForwardedCommandLineKeepsEmptyArguments) {
    // Arguments are separated by NUL bytes, and a separator at the end starts one more, empty
    // argument: "one" plus NUL gives "one" and "". The lengths are given by hand because a literal
    // with NULs would otherwise be cut at the first one. In the last case they add up as 15 + 1 +
    // 10 = 26.
    struct Case {
        std::string bytes;
        std::vector<std::string> args;
    } cases[] = {
        {std::string("a\0\0b", 4), {"a", "", "b"}},
        {std::string("one\0", 4), {"one", ""}},
        {std::string("--vyr-open-file\0/tmp/x \xC3\xA9\xFF", 26), {"--vyr-open-file", "/tmp/x \xC3\xA9\xEF\xBF\xBD"}},
    };
    std::vector<std::vector<std::string>> parsed;
    // The parse hook is shared, so the former one is kept and put back before the first ASSERT,
    // which could leave the test early. It stays swapped until run_posts is done, since the hook
    // is called from there.
    auto runtime_parse = std::exchange(winui_hooks().open_requests_parse,
                                       [&](std::vector<std::string> args) { parsed.push_back(std::move(args)); });
    for (const auto& c : cases) on_forwarded_command_line(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
    // A null pointer and a length of 0 must not reach the parser; the count of 3 below covers
    // both.
    on_forwarded_command_line(nullptr, 3);
    on_forwarded_command_line("x", 0);
    // The arguments are handed on from a posted job, not inside the callback.
    EXPECT_TRUE(parsed.empty());
    fake().run_posts();
    winui_hooks().open_requests_parse = std::move(runtime_parse);
    ASSERT_EQ(parsed.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(parsed[i], cases[i].args);
}

// Byte positions of the characters are 0, 1, 3 and 7, and their UTF-16 positions 0, 1, 2 and 4. So
// units 2 to 4 give bytes 3 to 7. Unit 3 lies inside the emoji's surrogate pair and moves on to
// its end, byte 7. An end of 100 is capped at 8, and a start of -4 becomes 0.
TEST_F(CallbackTest, LabelSelectionTurnsUtf16OffsetsIntoBytes) {
    const std::string text =
        "a\xC3\xA9\xF0\x9F\x98\x80"
        "b";  // a é 😀 b: 8 bytes, 5 UTF-16 units
    (*toolkit_state().selectable_label_texts.borrow())[5] = text;
    struct Case {
        int start, end;
        std::uint64_t bytes_start, bytes_end;
    } cases[] = {{2, 4, 3, 7}, {3, 4, 7, 7}, {0, 100, 0, 8}, {-4, 1, 0, 1}};
    for (const auto& c : cases) on_label_selection(5, c.start, c.end);
    // Without a text there is nothing to convert against, so the selection is reported as 0 to 0
    // and not dropped.
    on_label_selection(6, 1, 2);  // a label without a kept text
    toolkit_state().selectable_label_texts.borrow()->clear();
    ASSERT_EQ(sink.events.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(event_at<ev::TextSelectionChanged>(i),
                  (ev::TextSelectionChanged{cases[i].bytes_start, cases[i].bytes_end}))
            << i;
    }
    EXPECT_EQ(event_at<ev::TextSelectionChanged>(4), (ev::TextSelectionChanged{0, 0}));
}

// One call can carry several records, each closed by a semicolon. Bad records are left out and the
// good ones of the call share one PointerFrame. A call with no good record, or with null, raises
// no event, hence two events from four calls.
TEST_F(CallbackTest, PointerTraceSkipsRecordsThatDoNotParse) {
    on_canvas_pointers(3, "1,0,10.500,20.250,0.5000,1;garbage;");
    // The last field of the second record is 9 and is read as 1.
    on_canvas_pointers(3, "2,1,1.000,2.000,0.0000,0;7,3,5.000,6.000,1.0000,9;");
    on_canvas_pointers(3, "x;;1,2,3;");
    on_canvas_pointers(3, nullptr);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(event_at<ev::PointerFrame>(0).samples,
              (std::vector<vyr::core::PointerSample>{{1, 0, 10.5, 20.25, 0.5, 1}}));
    EXPECT_EQ(event_at<ev::PointerFrame>(1).samples,
              (std::vector<vyr::core::PointerSample>{{2, 1, 1, 2, 0, 0}, {7, 3, 5, 6, 1, 1}}));
}

TEST(PointerRecords, FieldRules) {
    using vyr::core::PointerSample;
    // A record needs exactly six fields, and a trailing comma already makes a seventh. Integers
    // may have one plus sign but no spaces. The first field covers the whole unsigned 64-bit range
    // and fails one above it. The second must fit in 0 to 255 before values above 4 are lowered,
    // so 255 gives 4 while 256 is refused. The last one may be negative: -3 is accepted and read
    // as 1.
    struct Case {
        std::string_view record;
        std::optional<PointerSample> sample;
    } cases[] = {
        {"7,9,1.000,2.000,0.5000,0", PointerSample{7, 4, 1, 2, 0.5, 0}},  // phases above 4 count as 4
        {"7,255,1.000,2.000,0.5000,0", PointerSample{7, 4, 1, 2, 0.5, 0}},
        {"7,4,1.000,2.000,0.5000,2", PointerSample{7, 4, 1, 2, 0.5, 2}},
        {"+7,+2,1.000,2.000,0.5000,+2", PointerSample{7, 2, 1, 2, 0.5, 2}},
        {"18446744073709551615,0,0,0,0,-3", PointerSample{18446744073709551615u, 0, 0, 0, 0, 1}},
        {"7,-1,1.000,2.000,0.5000,0", std::nullopt},
        {"7,256,1.000,2.000,0.5000,0", std::nullopt},
        {"-7,0,1.000,2.000,0.5000,0", std::nullopt},
        {"++7,0,1.000,2.000,0.5000,0", std::nullopt},
        {"+-7,0,1.000,2.000,0.5000,0", std::nullopt},
        {"+,0,1.000,2.000,0.5000,0", std::nullopt},
        {"7,+,1.000,2.000,0.5000,0", std::nullopt},
        {"7,0,1.000,2.000,0.5000,-", std::nullopt},
        {"7,0,1.000,2.000,0.5000,+-1", std::nullopt},
        {"18446744073709551616,0,0,0,0,0", std::nullopt},
        {"7,0,1.000,2.000,0.5000", std::nullopt},
        {"7,0,1.000,2.000,0.5000,0,", std::nullopt},
        {"7,0,1.0x,2.000,0.5000,0", std::nullopt},
        {"7 ,0,1.000,2.000,0.5000,0", std::nullopt},
    };
    for (const auto& c : cases) {
        auto samples = parse_pointer_records(c.record);
        // The whole vector is compared, so an extra sample would fail as well.
        if (c.sample) EXPECT_EQ(samples, std::vector<PointerSample>{*c.sample}) << c.record;
        else EXPECT_TRUE(samples.empty()) << c.record;
    }
}

// The last argument mixes modifiers in the low bits with 0x100 for a repeat and 0x200 for a
// release. Here a return of 1 goes with an event and 0 with none. Presses are reported only for
// registered key targets, for certain keys and without Shift; the release of "q" is reported even
// though view 8 is not registered.
TEST_F(CallbackTest, TextFieldKeysOnlyForAcceptingViewsAndReleases) {
    // The registry outlives the test, so the key is taken out again before the first ASSERT can
    // end it.
    vyr::core::spec_registry_add_key_target(9);
    EXPECT_EQ(on_text_field_key(9, "Escape", 1), 0);     // Shift held
    EXPECT_EQ(on_text_field_key(9, "ArrowLeft", 0), 0);  // not one of the three
    EXPECT_EQ(on_text_field_key(8, "Escape", 0), 0);     // view does not accept keys
    EXPECT_EQ(on_text_field_key(9, nullptr, 0), 0);
    EXPECT_EQ(on_text_field_key(9, "ArrowUp", 0x100), 1);  // repeat
    EXPECT_EQ(on_text_field_key(8, "q", 0x200 | 2), 1);    // any release
    vyr::core::spec_registry_remove(9);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].first, 9u);
    // Phase 1 is the repeat; the release below has phase 2 and keeps its modifier bits, 2.
    EXPECT_EQ(event_at<ev::Key>(0).payload.phase, 1);
    EXPECT_EQ(event_at<ev::Key>(0).payload.key, static_cast<std::uint64_t>(vyr::spec::NamedKey::ArrowUp));
    EXPECT_EQ(event_at<ev::Key>(1).payload, (vyr::core::KeyEventPayload{std::nullopt, 'q', 2, 0}));
}

// Text is carried on a press but not on a release, even when the native layer passes it along. A
// null key name raises no event, so five calls give four.
TEST_F(CallbackTest, CanvasKeyDropsTextOnRelease) {
    on_canvas_key(4, "a", "a", 0x200 | 8);
    on_canvas_key(4, "F5", nullptr, 0x100 | 2);
    on_canvas_key(4, "b", "b", 0);
    on_canvas_key(4, nullptr, "x", 0);
    // 0x300 sets the repeat and release bits together and gives phase 0. Bit 0x10 is masked out,
    // which leaves modifiers of 0.
    on_canvas_key(4, "c", "c", 0x300 | 0x10);  // both phase bits read as down; other bits are no modifiers
    ASSERT_EQ(sink.events.size(), 4u);
    EXPECT_EQ(event_at<ev::Key>(0).payload, (vyr::core::KeyEventPayload{std::nullopt, 'a', 2, 8}));
    // F5 is coded as 15 in the low byte with the key's number, 5, in the next one: 15 + 1280 =
    // 1295.
    EXPECT_EQ(event_at<ev::Key>(1).payload, (vyr::core::KeyEventPayload{std::nullopt, 15 + 5 * 256, 1, 2}));
    EXPECT_EQ(event_at<ev::Key>(2).payload, (vyr::core::KeyEventPayload{std::string("b"), 'b', 0, 0}));
    EXPECT_EQ(event_at<ev::Key>(3).payload, (vyr::core::KeyEventPayload{std::string("c"), 'c', 0, 0}));
}

TEST_F(CallbackTest, ANameThatIsNoKeyIsCodedFromItsFirstCharacter) {
    // Bit 32 lies above the highest Unicode code point, so these codes cannot collide with those
    // of plain one-character keys.
    constexpr std::uint64_t other = std::uint64_t{1} << 32;
    on_canvas_key(4, "\xC3\x89tape", nullptr, 0);
    on_canvas_key(4, "Dead", nullptr, 0);
    ASSERT_EQ(sink.events.size(), 2u);
    // The first character is decoded, not the first byte: C3 89 is U+00C9, so the code holds 0xC9.
    EXPECT_EQ(event_at<ev::Key>(0).payload.key, 0xC9 | other);
    EXPECT_EQ(event_at<ev::Key>(1).payload.key, 'D' | other);
}

TEST_F(CallbackTest, GesturesBecomeTheirEvents) {
    // Every kind is called with the same four numbers, 1 to 4, so the expected events show which
    // argument lands in which field. Pinch and Rotate take the third one first and the position
    // after it, PanBy puts the movement before the position, and kind 1 starts a Pan with no
    // movement although 3 and 4 were passed.
    struct Case {
        int kind;
        NativeEvent event;
    } cases[] = {
        {0, ev::Tap{1, 2}},
        {1, ev::Pan{1, 2, 0, 0, 0}},
        {2, ev::Pan{1, 2, 3, 4, 1}},
        {3, ev::Pan{1, 2, 3, 4, 2}},
        {4, ev::LongPress{1, 2}},
        {6, ev::Pinch{3, 1, 2, 1}},
        {8, ev::PanBy{3, 4, 1, 2, 1}},
        {9, ev::Pan{1, 2, 3, 4, 1}},
        {12, ev::Hover{1, 2, 2}},
        {15, ev::Rotate{3, 1, 2, 2}},
        {16, ev::DoubleTap{1, 2}},
        {17, ev::Press{1, 2, true}},
        {18, ev::Press{1, 2, false}},
        {19, ev::Velocity{3, 4, 5}},
        {42, ev::Pan{1, 2, 3, 4, 1}},
    };
    for (const auto& c : cases) on_gesture(11, c.kind, 1, 2, 3, 4);
    // The count is asserted first because the loop indexes both lists.
    ASSERT_EQ(sink.events.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(sink.events[i].second, cases[i].event) << cases[i].kind;
}

// Eleven calls give twelve events: a slider report with the last argument set counts as changing
// and as committed, in that order.
TEST_F(CallbackTest, ControlReports) {
    on_slider_changed(1, 0.25, 1);
    on_slider_changed(1, 0.5, 0);
    // Any value other than 0 should count as on, so 5 is used instead of 1.
    on_toggle_changed(2, 5);
    // The state 2 is a Submit and not a change of focus.
    on_focus_changed(3, 2);
    on_focus_changed(3, 0);
    on_picker_selection(4, -1);
    // The phase arrives as a floating-point number and loses its fraction, so 2.9 gives 2. The 7
    // in the next call is out of range and gives 0.
    on_scroll(5, 1, 2.9, 0);
    on_scroll(5, 1, 7, 0);
    on_scroll(5, 2, 1.5, 0);
    on_tab_command(6, 1, 3, nullptr);
    // Null text still raises a change, with an empty string.
    on_text_area_changed(7, nullptr);
    std::vector<NativeEvent> expected = {
        // clang-format off
        ev::ValueChanging{0.25},   ev::ValueCommitted{0.25},   ev::ValueChanging{0.5},
        ev::Toggled{true},         ev::Submit{},               ev::FocusChanged{false},
        ev::SelectionChanged{-1},  ev::ScrollPhaseChanged{2},  ev::ScrollPhaseChanged{0},
        ev::ZoomChanged{1.5},      ev::Piece{"", "vyr:tab-close", 3}, ev::TextChanged{""},
        // clang-format on
    };
    ASSERT_EQ(sink.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(sink.events[i].second, expected[i]) << i;
}

TEST_F(CallbackTest, TextEchoOfTheBackendRaisesNothing) {
    // Does what update_text_field does before it sets a text from code. The echo survives several
    // equal reports, because the native layer may send more than one. The first different text
    // ends it, after which the same words count as typing again.
    text_echo_set(3, "typed by code");
    on_text_changed(3, "typed by code");  // the echo: nothing, echo kept
    on_text_changed(3, "typed by code");
    on_text_changed(3, "typed by user");  // different: echo dropped
    on_text_changed(3, "typed by code");  // no echo pending any more
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(event_at<ev::TextChanged>(0).text, "typed by user");
    EXPECT_EQ(event_at<ev::TextChanged>(1).text, "typed by code");
}

// The events go to the main window's key, while the toolbar's own key, 9, is carried inside. The
// kinds are renumbered on the way: 0, 1, 2 and 3 become 2, 0, 3 and 1. The value 1 of the first
// call turns into the flag true, and -3 in the second comes out as 0.
TEST_F(CallbackTest, ToolbarActions) {
    on_toolbar_item(9, 0, 1, nullptr);
    on_toolbar_item(9, 2, static_cast<std::uint64_t>(-3), nullptr);
    on_toolbar_item(9, 3, 0, "find me");
    on_toolbar_item(9, 1, 0, "typing");
    ASSERT_EQ(sink.events.size(), 4u);
    for (auto& [key, _] : sink.events) EXPECT_EQ(key, kMainWindowKey);
    EXPECT_EQ(event_at<ev::ToolbarItem>(0), (ev::ToolbarItem{{2, "", true, 0}, 9}));
    EXPECT_EQ(event_at<ev::ToolbarItem>(1), (ev::ToolbarItem{{3, "", false, 0}, 9}));
    EXPECT_EQ(event_at<ev::ToolbarItem>(2), (ev::ToolbarItem{{1, "find me", false, 0}, 9}));
    EXPECT_EQ(event_at<ev::ToolbarItem>(3), (ev::ToolbarItem{{0, "typing", false, 0}, 9}));
}

TEST_F(CallbackTest, WindowReports) {
    // Only some activation codes are passed on as a Lifecycle: 2 and 7 arrive unchanged, and 5
    // raises nothing.
    on_window_activation(2);
    on_window_activation(5);  // ignored
    on_window_activation(7);
    on_window_show_state(kMainWindowKey, 2);
    on_window_show_state(44, 9);  // out of range: Normal
    on_main_window_close();
    on_secondary_window_close(44);
    // The state is 3 and the event says true, so this checks more than the value 1.
    on_secondary_window_activation(44, 3);
    on_secondary_window_resized(44, 300, 200);
    // The dialog's key is the first argument but the last field of the event, which goes to the
    // main window. The separator byte between the two paths is left in the text.
    on_dialog_result(12, 3, 0, "/a\x1F/b");
    on_menu_bar_item(77);
    std::vector<std::pair<NativeViewKey, NativeEvent>> expected = {
        // clang-format off
        {kMainWindowKey, ev::Lifecycle{2}},       {kMainWindowKey, ev::Lifecycle{7}},
        {kMainWindowKey, ev::WindowStateChanged{2}}, {44, ev::WindowStateChanged{0}},
        {kMainWindowKey, ev::CloseRequested{}},   {44, ev::CloseRequested{}},
        {44, ev::WindowActivated{true}},           {44, ev::WindowResized{300, 200}},
        // clang-format on
        {kMainWindowKey, ev::DialogResponse{3, 0, "/a\x1F/b", 12}},
        {kMainWindowKey, ev::MenuBarItem{77}},
    };
    EXPECT_EQ(sink.events, expected);
}

// A sheet gets half the height, rounded down, and the rest of the height goes above it: 601 / 2 =
// 300 and 601 - 300 = 301. Its lower edge then meets the window's at 601 with no gap from the odd
// height.
TEST_F(CallbackTest, MainResizeRelaysOutCoversHalfHeightAtTheBottom) {
    // Two covers, the second a half-height sheet.
    void* full = reinterpret_cast<void*>(0x1000);
    void* sheet = reinterpret_cast<void*>(0x2000);
    *toolkit_state().presented_covers.borrow() = {{full, 21}, {sheet, 22}};
    toolkit_state().sheet_covers.borrow()->insert(sheet);
    fake().set_out("vyr_xaml_window_get_size", {0, 0});  // native size unknown: the reported one is used
    on_main_window_resized(800, 601);
    std::vector<std::pair<NativeViewKey, NativeEvent>> expected = {
        {kMainWindowKey, ev::WindowResized{800, 601}}, {21, ev::Resized{800, 601}}, {22, ev::Resized{800, 300}}};
    // The window's own event comes first, then those of the covers in the order they were
    // presented.
    EXPECT_EQ(sink.events, expected);
    auto geometry = fake().calls("vyr_xaml_set_geometry");
    ASSERT_EQ(geometry.size(), 2u);
    EXPECT_EQ(geometry[0].h(0), full);
    EXPECT_EQ((std::vector<std::int64_t>{geometry[0].i(1), geometry[0].i(2), geometry[0].i(3), geometry[0].i(4)}),
              (std::vector<std::int64_t>{0, 0, 800, 601}));
    EXPECT_EQ((std::vector<std::int64_t>{geometry[1].i(1), geometry[1].i(2), geometry[1].i(3), geometry[1].i(4)}),
              (std::vector<std::int64_t>{0, 301, 800, 300}));
}

// With no cover presented, the event goes to the key that was passed in. Otherwise the last cover
// in the list gets it, whatever key was passed; here 22 and not 5.
TEST_F(CallbackTest, CoverEscapeGoesToTheTopCover) {
    on_cover_escape(5);
    *toolkit_state().presented_covers.borrow() = {{nullptr, 21}, {nullptr, 22}};
    on_cover_escape(5);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].first, 5u);
    EXPECT_EQ(sink.events[1].first, 22u);
    EXPECT_EQ(event_at<ev::BackRequested>(1).source, 0);
}

TEST_F(CallbackTest, NavigationAndInspectorReportsGoToTheirContent) {
    (*toolkit_state().nav_views.borrow())[30] = NavRecord{31, 41, {40, 41}};
    (*toolkit_state().inspector_panes.borrow())[50] = {51, 52};
    // The selection goes to key 31 of the record, and the two valid pane reports give three
    // Resized events, so key 41 is told twice. The unknown view and the width of 0 raise nothing.
    on_nav_selection(30, 2);
    on_nav_selection(99, 2);  // unknown navigation view
    on_nav_pane_size(30, 1, 200, 100);
    on_nav_pane_size(30, 0, 200, 100);
    on_nav_pane_size(30, 0, 0, 100);  // not positive
    // The second argument picks the content: 1 reaches key 52 and 0 reaches key 51.
    on_inspector_pane(50, 1, 10, 20);
    on_inspector_pane(50, 0, 10, 20);
    // Cleared before the comparison, so the made-up keys are gone whatever its result.
    toolkit_state().nav_views.borrow()->clear();
    toolkit_state().inspector_panes.borrow()->clear();
    std::vector<std::pair<NativeViewKey, NativeEvent>> expected = {
        {31, ev::SelectionChanged{2}}, {41, ev::Resized{200, 100}}, {40, ev::Resized{200, 100}},
        {41, ev::Resized{200, 100}},   {52, ev::Resized{10, 20}},   {51, ev::Resized{10, 20}}};
    EXPECT_EQ(sink.events, expected);
}

// A view with an entry in view_menus builds its menu at the moment of the click. An empty optional
// means there is nothing to show, and the click is still not reported. Of the four clicks, one
// becomes an event and one opens a menu.
TEST_F(CallbackTest, ButtonWithMenuShowsItInsteadOfClicking) {
    void* button = reinterpret_cast<void*>(0x3000);
    bool valid = true;
    (*toolkit_state().view_menus.borrow())[8] = ViewMenu{button, [&]() -> std::optional<std::vector<MenuItem>> {
                                                             if (!valid) return std::nullopt;
                                                             vyr::core::MenuAction open;
                                                             open.label = "Open";
                                                             open.action = 5;
                                                             return std::vector<MenuItem>{MenuItem{open}};
                                                         }};
    on_button_click(7);  // no menu: a click
    on_button_click(8);
    valid = false;
    on_button_click(8);  // handler gone: nothing
    // A build that registers the view again is stale: its items are dropped.
    valid = true;
    (*toolkit_state().view_menus.borrow())[9] =
        ViewMenu{button,
                 [&]() -> std::optional<std::vector<MenuItem>> {
                     (*toolkit_state().view_menus.borrow())[9].registration = 2;
                     return std::vector<MenuItem>{MenuItem{vyr::core::MenuSeparator{}}};
                 },
                 1};
    // The build starts with registration 1 and changes it to 2 while it runs. The mismatch marks
    // its items as out of date, so no second menu is shown.
    on_button_click(9);
    // The builders hold references to locals of this test, so they must not stay in the shared
    // table after it returns.
    toolkit_state().view_menus.borrow()->clear();
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].first, 7u);
    ASSERT_EQ(fake().count("vyr_xaml_show_context_menu"), 1u);
    EXPECT_EQ(fake().last("vyr_xaml_show_context_menu").h(0), button);
    // A menu crosses to the native layer as text, one line for an item with tabs between the
    // fields. The action 5 and the label "Open" can be found again in it.
    EXPECT_EQ(fake().last("vyr_xaml_show_context_menu").s(1), "A\t5\t-1\t0\t0\t1\tOpen\t\t-1\n");
}

// Registering a callback with the backend does two things: it files a menu entry for the node and
// hooks up the native menu report. A report of item 31 then arrives as MenuBarItem under key 12.
// Destroying the view removes the entry, so it does not outlive the button.
TEST_F(CallbackTest, AViewWithAMenuHandlerHasItsMenusReportForItsNode) {
    WinuiBackend backend;
    void* button = vyr_xaml_button_new("b", 12, &on_button_click);
    backend.register_view_callback(native_view(button), 12,
                                   std::make_shared<const std::function<void(std::uint64_t)>>([](std::uint64_t) {}));
    EXPECT_TRUE(toolkit_state().view_menus.borrow()->contains(12));
    const auto registered = fake().last("vyr_xaml_set_view_menu_callback");
    EXPECT_EQ(registered.h(0), button);
    ASSERT_TRUE(fake().fire<VyrViewMenuFn>("vyr_xaml_set_view_menu_callback", button, 0, std::uint64_t{31}));
    // Without a tree the button's menu cannot be built: the click does nothing.
    fake().fire_control<VyrTokenFn>(button, 0);
    backend.destroy_native_view(native_view(button));
    EXPECT_FALSE(toolkit_state().view_menus.borrow()->contains(12));
    std::vector<std::pair<NativeViewKey, NativeEvent>> expected = {{12, ev::MenuBarItem{31}}};
    EXPECT_EQ(sink.events, expected);
    EXPECT_EQ(fake().count("vyr_xaml_show_context_menu"), 0u);
}

TEST_F(CallbackTest, ManyLoadsPostOneRelayoutJob) {
    // The keys repeat as 100, 101 and 102, so ten loads leave three entries. Only the load that
    // finds no job waiting posts one.
    for (std::uint64_t i = 0; i < 10; ++i) on_control_loaded(100 + i % 3);
    EXPECT_EQ(fake().count("vyr_xaml_post"), 1u);
    EXPECT_EQ(toolkit_state().loaded_views.borrow()->size(), 3u);
    fake().run_posts();  // no tree: the set is dropped
    EXPECT_TRUE(toolkit_state().loaded_views.borrow()->empty());
    // Once the job has run, a new load must post again; otherwise later views would never be laid
    // out.
    on_control_loaded(1);
    EXPECT_EQ(fake().count("vyr_xaml_post"), 2u);
    // Runs the second job so that the loaded set is emptied again.
    fake().run_posts();
}

// A panic must not unwind into native code. It is caught at the callback's edge and logged, and
// the callback returns its fallback, 0, meaning the key was not taken. View 9 is registered so
// that Escape gets as far as the broken sink.
TEST_F(CallbackTest, FailureInsideTheSinkIsContainedWithTheFallback) {
    vyr::process::LogCapture logs;
    vyr::core::spec_registry_add_key_target(9);
    install_event_sink([](NativeViewKey, NativeEvent) { vyr::panic("sink broke"); });
    EXPECT_EQ(on_text_field_key(9, "Escape", 0), 0);
    on_menu_bar_item(1);
    vyr::core::spec_registry_remove(9);
    EXPECT_EQ(logs.count_containing("panic contained at an FFI boundary: sink broke"), 2u);
}

TEST_F(CallbackTest, InsetForMainWindowBeforeTreeIsKept) {
    // No tree: the value is stored at once, nothing is posted.
    on_overlay_title_bar(kMainWindowKey, 32);
    EXPECT_EQ(fake().count("vyr_xaml_post"), 0u);
}

// The tick itself only posts. The callback then runs from run_posts and is given the tick's own
// time, 1.5.
TEST_F(CallbackTest, FrameTickRunsTheKeyedCallbackOnALaterTurn) {
    std::optional<double> seen;
    std::uint64_t id =
        vyr::core::frame_callback_insert([&](const vyr::core::FrameArgument& a) { seen = a.frame_time; });
    frame_callback_entry(id, 1.5);
    EXPECT_FALSE(seen.has_value());
    fake().run_posts();
    EXPECT_EQ(seen, 1.5);
}

TEST_F(CallbackTest, CancelledFrameNeverRuns) {
    bool ran = false;
    std::uint64_t id = vyr::core::frame_callback_insert([&](const vyr::core::FrameArgument&) { ran = true; });
    frame_request_native(id);
    ASSERT_TRUE(fake().has_callback("vyr_xaml_request_frame"));
    // Cancelling must work on both sides: the native request is withdrawn by its id, and the
    // stored callback is dropped, so a tick that comes too late finds nothing to run.
    cancel_frame_request(id);
    EXPECT_EQ(fake().last("vyr_xaml_cancel_frame").u(0), id);
    frame_callback_entry(id, 2.0);  // a tick that was already on its way
    fake().run_posts();
    EXPECT_FALSE(ran);
}

TEST_F(CallbackTest, ThemeChangePushesThePalette) {
    int pushes = 0;
    void* view = vyr_xaml_container_new();
    set_theme_hook(view, 0,
                   std::make_shared<const std::function<void(void*, const ThemePalette&)>>(
                       [&](void* v, const ThemePalette&) { pushes += v == view; }));
    on_system_theme_changed();
    // The hook refers to the local counter, so it has to be removed before the test returns.
    set_theme_hook(view, 0, nullptr);
    EXPECT_EQ(pushes, 1);
}

// The action runs directly, whether the key is 0 or 4, and no event reaches the sink. The handler
// refers to a local vector and is therefore removed at the end.
TEST_F(CallbackTest, TrayEntryRunsItsMenuAction) {
    std::vector<std::uint64_t> ran;
    std::uint64_t id = vyr::core::command_handler_new([&] { ran.push_back(1); });
    on_menu_command(0, id);
    on_menu_command(4, id);
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_TRUE(sink.events.empty());
    vyr::core::menu_action_remove(id);
}

// Null gives an empty string. The cut-off sequence E2 82 is a valid beginning and becomes one
// replacement, while the five bytes starting with F8 become five, because none of them can begin
// or continue a character there.
TEST(Utf8, InvalidBytesAreReplaced) {
    EXPECT_EQ(native_text("ok"), "ok");
    EXPECT_EQ(native_text(nullptr), "");
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    EXPECT_EQ(native_text("a\xFF"
                          "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(native_text("\xE2\x82"), "\xEF\xBF\xBD");
    // One replacement for each maximal subpart: an overlong form and a surrogate are no prefix of any character.
    EXPECT_EQ(native_text("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(native_text("\xED\xA0\x80"
                          "a"),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(native_text("\xF8\x88\x80\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vyr::winui
