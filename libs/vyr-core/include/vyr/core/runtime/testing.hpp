#pragma once
// The testing interface of the runtime: the steps a conformance case's body
// hands its driver. Each builder fills the step's fields under the names of the
// automation step it becomes; the automation driver turns it into that step
// and runs it in process.
//
//   Task<std::optional<std::string>> body(TestDriver drive) {
//       if (auto e = co_await drive(test_step::tap("ok"))) co_return e;
//       co_return co_await drive(test_step::assert_text("label", "Saved"));
//   }

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/core/runtime/task.hpp"

namespace vyr::core {

// The 59 builder steps, in their fixed order.
enum class TestStepKind : std::uint8_t {
    // clang-format off
    Tap, Input, Toggle, SetValue, Select, Focus, Submit, Navigate, WaitIdle, Pause,
    Shot, AssertText, AssertVisible, AssertMissing, AssertHidden, Hover, HoverLeave, Pan, Pinch, Rotate,
    Drag, TapAt, Key, KeyPhase, Press, LongPress, DoubleTap, Touches, DragVelocity, Pointer,
    DropText, DropFiles, AssertAnnounced, AssertNumber, AssertFlag, AssertFocused, AssertRoute, A11yAudit,
    AssertNative, AssertFrame, AssertDisplayed, SamplePixel, AssertOpenedUrl, Activate, Reorder, DeleteRow,
    SwipeRow, ScrollTo, Expand, NavBack, TreeMove, ContextMenu, Menu, Toolbar, ToolbarSet, DialogMode,
    AssertPresented, RespondButton, RespondText,
    // clang-format on
};
inline constexpr std::size_t kTestStepKinds = 59;

struct TestPoint {
    double x = 0;
    double y = 0;
};

struct TestStep {
    TestStepKind kind = TestStepKind::WaitIdle;
    nlohmann::json fields = nlohmann::json::object();  // the step's members, without "op"
};

// The native checks of assert_native; an absent field is not checked.
struct NativeExpectation {
    std::optional<std::string> text;
    std::optional<double> number;
    std::optional<bool> checked;
    std::optional<bool> enabled;
    std::optional<bool> visible;
};
struct FrameExpectation {
    std::optional<double> width, height, x, y;
    std::optional<std::string> relative_to;
    std::optional<double> tolerance;
};
struct DisplayedExpectation {
    std::optional<double> opacity, tx, ty, width, height;
    std::optional<std::array<double, 3>> background;  // red, green, blue in 0 to 1
    std::optional<double> tolerance;
};

namespace test_step {
TestStep tap(std::string id);
TestStep input(std::string id, std::string text);
TestStep toggle(std::string id, bool value);
TestStep set_value(std::string id, double value);
TestStep select(std::string id, std::int64_t index);
TestStep focus(std::string id);
TestStep submit(std::string id);
TestStep navigate(std::string route);
TestStep wait_idle();
TestStep pause(double secs);
TestStep shot(std::string name);
TestStep assert_text(std::string id, std::string text);
TestStep assert_visible(std::string id);
TestStep assert_missing(std::string id);
TestStep assert_hidden(std::string id);
TestStep hover(std::string id, std::optional<TestPoint> at = std::nullopt);
TestStep hover_leave(std::string id);
TestStep pan(std::string id, TestPoint by);
TestStep pinch(std::string id, double scale);
TestStep rotate(std::string id, double rotation);
TestStep drag(std::string id, TestPoint from, TestPoint to);
TestStep tap_at(std::string id, TestPoint at);
TestStep key(std::optional<std::string> id, std::string key);
TestStep key_phase(std::optional<std::string> id, std::string key, std::string phase);
TestStep press(std::string id, bool press);
TestStep long_press(std::string id);
TestStep double_tap(std::string id);
TestStep touches(std::string id, std::vector<std::vector<TestPoint>> points, std::string phase);
TestStep drag_velocity(std::string id, TestPoint from, TestPoint to, TestPoint velocity);
TestStep pointer(std::string kind);
TestStep drop_text(std::string id, std::string text, std::string phase);
TestStep drop_files(std::string id, std::vector<std::string> files);
TestStep assert_announced(std::string text);
TestStep assert_number(std::string id, double value);
TestStep assert_flag(std::string id, bool value);
TestStep assert_focused(std::string id, bool focused);
TestStep assert_route(std::string route);
TestStep a11y_audit(std::optional<std::string> id = std::nullopt);
TestStep assert_native(std::string id, NativeExpectation expected);
TestStep assert_frame(std::string id, FrameExpectation expected);
TestStep assert_displayed(std::string id, DisplayedExpectation expected);
TestStep sample_pixel(std::string id, double x, double y, std::string color);
TestStep assert_opened_url(std::string url);
TestStep activate(std::string id, std::uint64_t index);
TestStep reorder(std::string id, std::uint64_t from, std::uint64_t to);
TestStep delete_row(std::string id, std::uint64_t row);
TestStep swipe_row(std::string id, std::uint64_t row, std::uint64_t action, bool leading);
TestStep scroll_to(std::string id, std::optional<std::string> edge = std::nullopt);
TestStep expand(std::string id, std::string row, bool expanded);
TestStep nav_back();
TestStep tree_move(std::string id, std::string row, std::optional<std::string> parent = std::nullopt,
                   std::optional<std::uint64_t> index = std::nullopt);
TestStep context_menu(std::string id, std::string item);
TestStep menu(std::string id);
TestStep toolbar(std::string item);
TestStep toolbar_set(std::string item, bool on);
TestStep dialog_mode(bool native);
TestStep assert_presented(std::optional<std::string> title = std::nullopt);
TestStep respond_button(std::optional<std::int64_t> button);
TestStep respond_text(std::string text);
}  // namespace test_step

// Runs one step for a case: nothing on success, else the error text.
using TestOutcome = std::optional<std::string>;
using TestDriver = std::function<Task<TestOutcome>(TestStep)>;
using TestBody = std::function<Task<TestOutcome>(TestDriver)>;

}  // namespace vyr::core
