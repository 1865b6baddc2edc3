/*
 * Builds UI test steps as plain data: a TestStepKind paired with a JSON object of arguments.
 * Nothing runs or is checked here, so out-of-range numbers, unknown phase words and empty ids pass
 * straight into the step. The factories all end in make, while point, optional and optional_point
 * give coordinates and absent values one common shape. The JSON keys are the interface to whatever
 * reads the steps, so renaming one changes the format even though this code still compiles.
 */
#include "vyr/core/runtime/testing.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace vyr::core::test_step {

namespace {

using nlohmann::json;
using K = TestStepKind;

// Steps without arguments, such as wait_idle and nav_back, get an empty object rather than null,
// so fields is an object for every kind built here.
TestStep make(K kind, json fields = json::object()) { return TestStep{kind, std::move(fields)}; }

// Coordinates become a two-element array with x first; the names x and y are not written.
json point(TestPoint p) { return json::array({p.x, p.y}); }
// An empty optional turns into an explicit null, so the key stays in the object and "not given"
// remains distinct from a real 0, false or empty string.
template <class T>
json optional(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}
// Goes through point so that a point which is present has the same array shape as a mandatory one.
json optional_point(const std::optional<TestPoint>& p) { return p ? point(*p) : json(nullptr); }

}  // namespace

TestStep tap(std::string id) { return make(K::Tap, {{"id", std::move(id)}}); }
TestStep input(std::string id, std::string text) {
    return make(K::Input, {{"id", std::move(id)}, {"text", std::move(text)}});
}
TestStep toggle(std::string id, bool value) { return make(K::Toggle, {{"id", std::move(id)}, {"value", value}}); }
// clang-format off
TestStep set_value(std::string id, double value) { return make(K::SetValue, {{"id", std::move(id)}, {"value", value}}); }
// The index is signed here, unlike the unsigned rows and indexes of activate, reorder and
// delete_row, so a negative value is kept as it is.
TestStep select(std::string id, std::int64_t index) { return make(K::Select, {{"id", std::move(id)}, {"index", index}}); }
// clang-format on
TestStep focus(std::string id) { return make(K::Focus, {{"id", std::move(id)}}); }
TestStep submit(std::string id) { return make(K::Submit, {{"id", std::move(id)}}); }
TestStep navigate(std::string route) { return make(K::Navigate, {{"route", std::move(route)}}); }
TestStep wait_idle() { return make(K::WaitIdle); }
// The duration is a double in secs; pause(0.25) gives {"secs": 0.25}. The JSON library writes NaN
// or infinity as null when the step is dumped to text.
TestStep pause(double secs) { return make(K::Pause, {{"secs", secs}}); }
// Callers cannot choose in_process: the field is true for every shot built here.
TestStep shot(std::string name) { return make(K::Shot, {{"name", std::move(name)}, {"in_process", true}}); }
TestStep assert_text(std::string id, std::string text) {
    return make(K::AssertText, {{"id", std::move(id)}, {"text", std::move(text)}});
}
TestStep assert_visible(std::string id) { return make(K::AssertVisible, {{"id", std::move(id)}}); }
// Has the same payload as assert_visible and assert_hidden; the kind alone tells the three apart.
TestStep assert_missing(std::string id) { return make(K::AssertMissing, {{"id", std::move(id)}}); }
TestStep assert_hidden(std::string id) { return make(K::AssertHidden, {{"id", std::move(id)}}); }
// Without a point, at is still written, as null.
TestStep hover(std::string id, std::optional<TestPoint> at) {
    return make(K::Hover, {{"id", std::move(id)}, {"at", optional_point(at)}});
}
// The payload repeats the kind as a leave flag, where a plain hover carries at instead.
TestStep hover_leave(std::string id) { return make(K::HoverLeave, {{"id", std::move(id)}, {"leave", true}}); }
TestStep pan(std::string id, TestPoint by) { return make(K::Pan, {{"id", std::move(id)}, {"by", point(by)}}); }
TestStep pinch(std::string id, double scale) { return make(K::Pinch, {{"id", std::move(id)}, {"scale", scale}}); }
TestStep rotate(std::string id, double rotation) {
    return make(K::Rotate, {{"id", std::move(id)}, {"rotation", rotation}});
}
TestStep drag(std::string id, TestPoint from, TestPoint to) {
    return make(K::Drag, {{"id", std::move(id)}, {"from", point(from)}, {"to", point(to)}});
}
TestStep tap_at(std::string id, TestPoint at) { return make(K::TapAt, {{"id", std::move(id)}, {"at", point(at)}}); }
// A key step without a target keeps id in the object as null.
TestStep key(std::optional<std::string> id, std::string key) {
    return make(K::Key, {{"id", optional(id)}, {"key", std::move(key)}});
}
TestStep key_phase(std::optional<std::string> id, std::string key, std::string phase) {
    return make(K::KeyPhase, {{"id", optional(id)}, {"key", std::move(key)}, {"phase", std::move(phase)}});
}
// The flag is stored inverted: press(id, true) writes release false, and press(id, false) writes
// release true.
TestStep press(std::string id, bool press) { return make(K::Press, {{"id", std::move(id)}, {"release", !press}}); }
TestStep long_press(std::string id) { return make(K::LongPress, {{"id", std::move(id)}}); }
TestStep double_tap(std::string id) { return make(K::DoubleTap, {{"id", std::move(id)}}); }
// Keeps the nesting of the input: {{{0, 0}}, {{5, 0}}} becomes [[[0, 0]], [[5, 0]]], so positions
// in the outer list still line up with the caller's.
TestStep touches(std::string id, std::vector<std::vector<TestPoint>> points, std::string phase) {
    // An explicit array is needed because a default json value is null: an empty list, outer or
    // inner, must come out as [].
    json frames = json::array();
    for (const auto& frame : points) {
        json touch = json::array();
        for (TestPoint p : frame) touch.push_back(point(p));
        frames.push_back(std::move(touch));
    }
    return make(K::Touches, {{"id", std::move(id)}, {"points", std::move(frames)}, {"phase", std::move(phase)}});
}
TestStep drag_velocity(std::string id, TestPoint from, TestPoint to, TestPoint velocity) {
    return make(K::DragVelocity,
                {{"id", std::move(id)}, {"from", point(from)}, {"to", point(to)}, {"velocity", point(velocity)}});
}
// The kind field here is ordinary string data; the step's own kind is K::Pointer.
TestStep pointer(std::string kind) { return make(K::Pointer, {{"kind", std::move(kind)}}); }
TestStep drop_text(std::string id, std::string text, std::string phase) {
    return make(K::DropText, {{"id", std::move(id)}, {"text", std::move(text)}, {"phase", std::move(phase)}});
}
// The vector converts to a JSON array, and an empty one gives [].
TestStep drop_files(std::string id, std::vector<std::string> files) {
    return make(K::DropFiles, {{"id", std::move(id)}, {"files", std::move(files)}});
}
TestStep assert_announced(std::string text) { return make(K::AssertAnnounced, {{"text", std::move(text)}}); }
TestStep assert_number(std::string id, double value) {
    return make(K::AssertNumber, {{"id", std::move(id)}, {"value", value}});
}
TestStep assert_flag(std::string id, bool value) {
    return make(K::AssertFlag, {{"id", std::move(id)}, {"value", value}});
}
TestStep assert_focused(std::string id, bool focused) {
    return make(K::AssertFocused, {{"id", std::move(id)}, {"focused", focused}});
}
TestStep assert_route(std::string route) { return make(K::AssertRoute, {{"route", std::move(route)}}); }
TestStep a11y_audit(std::optional<std::string> id) { return make(K::A11yAudit, {{"id", optional(id)}}); }
// Each expectation has its key written, with null for those the caller left open. Expecting an
// empty text is therefore different from expecting nothing about the text.
TestStep assert_native(std::string id, NativeExpectation e) {
    return make(K::AssertNative, {{"id", std::move(id)},
                                  {"text", optional(e.text)},
                                  {"number", optional(e.number)},
                                  {"checked", optional(e.checked)},
                                  {"enabled", optional(e.enabled)},
                                  {"visible", optional(e.visible)}});
}
// Uses the same null convention as assert_native, including for tolerance: no default is filled in
// here.
TestStep assert_frame(std::string id, FrameExpectation e) {
    return make(K::AssertFrame, {{"id", std::move(id)},
                                 {"width", optional(e.width)},
                                 {"height", optional(e.height)},
                                 {"x", optional(e.x)},
                                 {"y", optional(e.y)},
                                 {"relative_to", optional(e.relative_to)},
                                 {"tolerance", optional(e.tolerance)}});
}
// The numeric expectations pass through as they are; only the background is converted, from
// channel values to a hex colour string.
TestStep assert_displayed(std::string id, DisplayedExpectation e) {
    // Starts as null so that a missing background looks like the other missing expectations.
    json background = nullptr;
    if (e.background) {
        // Maps a channel from 0..1 to 0..255, rounding halves upward: 0.5 gives 127.5 and then
        // 128, while 1.2 is first clamped to 1 and gives 255.
        auto channel = [](double c) {
            // NaN clamps to 0 rather than reaching the integer conversion.
            double scaled = std::round((std::isnan(c) ? 0.0 : std::clamp(c, 0.0, 1.0)) * 255.0);
            // The bound keeps the value within two hex digits and within the range of the unsigned
            // conversion.
            return static_cast<unsigned>(std::clamp(scaled, 0.0, 255.0));
        };
        const auto& [r, g, b] = *e.background;
        // Lower-case digits padded to two places per channel: (1, 0.5, 0) becomes "#ff8000".
        background = fmt::format("#{:02x}{:02x}{:02x}", channel(r), channel(g), channel(b));
    }
    return make(K::AssertDisplayed, {{"id", std::move(id)},
                                     {"opacity", optional(e.opacity)},
                                     {"tx", optional(e.tx)},
                                     {"ty", optional(e.ty)},
                                     {"width", optional(e.width)},
                                     {"height", optional(e.height)},
                                     {"background", std::move(background)},
                                     {"tolerance", optional(e.tolerance)}});
}
// The colour is stored exactly as the caller spelled it, without the conversion assert_displayed
// applies to its background.
TestStep sample_pixel(std::string id, double x, double y, std::string color) {
    return make(K::SamplePixel, {{"id", std::move(id)}, {"x", x}, {"y", y}, {"color", std::move(color)}});
}
TestStep assert_opened_url(std::string url) { return make(K::AssertOpenedUrl, {{"url", std::move(url)}}); }
TestStep activate(std::string id, std::uint64_t index) {
    return make(K::Activate, {{"id", std::move(id)}, {"index", index}});
}
TestStep reorder(std::string id, std::uint64_t from, std::uint64_t to) {
    return make(K::Reorder, {{"id", std::move(id)}, {"from", from}, {"to", to}});
}
TestStep delete_row(std::string id, std::uint64_t row) {
    return make(K::DeleteRow, {{"id", std::move(id)}, {"row", row}});
}
// The bool becomes a word: leading true writes edge "leading", false writes "trailing".
TestStep swipe_row(std::string id, std::uint64_t row, std::uint64_t action, bool leading) {
    return make(K::SwipeRow,
                {{"id", std::move(id)}, {"row", row}, {"action", action}, {"edge", leading ? "leading" : "trailing"}});
}
// Unlike the factories that write null for an absent value, this one leaves edge out altogether,
// so a reader has to test for the key.
TestStep scroll_to(std::string id, std::optional<std::string> edge) {
    json fields = {{"id", std::move(id)}};
    if (edge) fields["edge"] = std::move(*edge);
    return make(K::ScrollTo, std::move(fields));
}
TestStep expand(std::string id, std::string row, bool expanded) {
    return make(K::Expand, {{"id", std::move(id)}, {"row", std::move(row)}, {"expanded", expanded}});
}
TestStep nav_back() { return make(K::NavBack); }
// parent and index are independent: either can be null while the other has a value.
TestStep tree_move(std::string id, std::string row, std::optional<std::string> parent,
                   std::optional<std::uint64_t> index) {
    return make(
        K::TreeMove,
        {{"id", std::move(id)}, {"row", std::move(row)}, {"parent", optional(parent)}, {"index", optional(index)}});
}
TestStep context_menu(std::string id, std::string item) {
    return make(K::ContextMenu, {{"id", std::move(id)}, {"item", std::move(item)}});
}
TestStep menu(std::string id) { return make(K::Menu, {{"id", std::move(id)}}); }
TestStep toolbar(std::string item) { return make(K::Toolbar, {{"item", std::move(item)}}); }
TestStep toolbar_set(std::string item, bool on) { return make(K::ToolbarSet, {{"item", std::move(item)}, {"on", on}}); }
// Stored as a word, "native" or "scripted", rather than as the flag itself.
TestStep dialog_mode(bool native) { return make(K::DialogMode, {{"mode", native ? "native" : "scripted"}}); }
TestStep assert_presented(std::optional<std::string> title) {
    return make(K::AssertPresented, {{"title", optional(title)}});
}
// Produces one of two shapes: {"button": n}, or {"dismiss": true} when no button is given. The
// test is on the optional and not on its value, so button 0 is a real answer and does not dismiss.
TestStep respond_button(std::optional<std::int64_t> button) {
    if (button) return make(K::RespondButton, {{"button", *button}});
    return make(K::RespondButton, {{"dismiss", true}});
}
TestStep respond_text(std::string text) { return make(K::RespondText, {{"text", std::move(text)}}); }

}  // namespace vyr::core::test_step
