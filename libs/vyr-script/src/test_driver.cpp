// The conformance driver: a case's builder steps become automation steps, run
// in process with the evidence wrapper and retried like the dispatcher would.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "vyr/platform/base64.hpp"
#include "vyr/script/conformance.hpp"
#include "vyr/script/dispatch.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script_protocol/request.hpp"

namespace vyr::script {

namespace {

using vyr::core::Task;
using vyr::core::TestStepKind;
using vyr::core::UiTimer;
namespace ts = vyr::core::test_step;

// One row of the table below. Rows are found by position, so their order must follow TestStepKind:
// a row in the wrong place gives the following kinds a wrong label and operation. A row missing at
// the end still compiles and leaves an empty operation. Several kinds may share one operation.
struct StepForm {
    std::string_view label;  // "{}" placeholders, filled from `subjects`
    std::string_view op;
    // Unused places stay empty, and the first empty one ends the filling of the label.
    std::array<std::string_view, 2> subjects{};  // field names, in placeholder order
};

// By TestStepKind: the label and the automation step each kind becomes.
constexpr std::array<StepForm, vyr::core::kTestStepKinds> kForms = {{
    {"tap {}", "tap", {"id"}},
    {"input {}", "input", {"id"}},
    {"toggle {}", "toggle", {"id"}},
    {"set_value {}", "set_value", {"id"}},
    {"select {}", "select", {"id"}},
    {"focus {}", "focus", {"id"}},
    {"submit {}", "submit", {"id"}},
    {"navigate {}", "navigate", {"route"}},
    {"wait_idle", "wait_idle", {}},
    {"pause", "pause", {}},
    {"shot {}", "screenshot", {"name"}},
    {"assert_text {}", "assert_text", {"id"}},
    {"assert_visible {}", "assert_visible", {"id"}},
    {"assert_missing {}", "assert_missing", {"id"}},
    {"assert_hidden {}", "assert_hidden", {"id"}},
    {"hover {}", "hover", {"id"}},
    {"hover {}", "hover", {"id"}},
    {"pan {}", "pan", {"id"}},
    {"pinch {}", "pinch", {"id"}},
    {"rotate {}", "rotate", {"id"}},
    {"drag {}", "drag", {"id"}},
    {"tap {}", "tap", {"id"}},
    {"key {}", "key", {"id"}},
    {"key {}", "key", {"id"}},
    {"press {}", "press", {"id"}},
    {"long_press {}", "long_press", {"id"}},
    {"double_tap {}", "double_tap", {"id"}},
    {"touches {}", "touches", {"id"}},
    {"drag {}", "drag", {"id"}},
    {"pointer {}", "pointer", {"kind"}},
    {"drop {}", "drop", {"id"}},
    {"drop {}", "drop", {"id"}},
    {"assert_announced {}", "assert_announced", {"text"}},
    {"assert_value {}", "assert_value", {"id"}},
    {"assert_value {}", "assert_value", {"id"}},
    {"assert_focused {}", "assert_focused", {"id"}},
    {"assert_route {}", "assert_route", {"route"}},
    {"a11y_audit", "a11y_audit", {}},
    {"assert_native {}", "assert_native", {"id"}},
    {"assert_frame {}", "assert_frame", {"id"}},
    {"assert_displayed {}", "assert_displayed", {"id"}},
    {"sample_pixel {}", "sample_pixel", {"id"}},
    {"assert_opened_url {}", "assert_opened_url", {"url"}},
    {"activate {}", "activate", {"id"}},
    {"reorder {}", "reorder", {"id"}},
    {"delete_row {}", "delete_row", {"id"}},
    {"swipe_row {}", "swipe_row", {"id"}},
    {"scroll_to {}", "scroll_to", {"id"}},
    {"expand {} {}", "expand", {"id", "row"}},
    {"nav_back", "nav_back", {}},
    {"tree_move {} {}", "tree_move", {"id", "row"}},
    {"context_menu {} {}", "context_menu", {"id", "item"}},
    {"menu {}", "menu", {"id"}},
    {"toolbar {}", "toolbar", {"item"}},
    {"toolbar {}", "toolbar", {"item"}},
    {"dialog_mode", "dialog_mode", {}},
    {"assert_presented", "assert_presented", {}},
    {"respond", "respond", {}},
    {"respond", "respond", {}},
}};

// Uses at() so that a kind outside the table throws instead of reading past its end.
const StepForm& form_of(const TestStep& step) { return kForms.at(static_cast<std::size_t>(step.kind)); }

// A missing or null field gives an empty text. Strings come without quotes, and other values in
// their JSON form, so a row of 3 reads as 3.
std::string subject_text(const nlohmann::json& fields, std::string_view key) {
    auto it = fields.find(key);
    if (it == fields.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

Task<void> delay(std::uint32_t ms) {
    // A zero delay finishes without setting a timer, so it does not give up a turn of the event
    // loop.
    if (ms == 0) co_return;
    co_await UiTimer(ms);
}

bool reads_native(std::string_view op) {
    return op == "assert_native" || op == "assert_frame" || op == "assert_displayed" || op == "sample_pixel";
}

// Called only for a step that passed, so failed attempts leave nothing in the lists. Screenshots
// go to shots, and the properties that a native check could not read go to unread.
void keep_evidence(const TestStep& step, const ScriptResponse& reply, DriverLists& lists) {
    std::string_view op = form_of(step).op;
    if (step.kind == TestStepKind::Shot) {
        if (!reply.png_base64) return;
        auto bytes = vyr::platform::base64_decode(*reply.png_base64);
        // An image that cannot be decoded is kept under its name with no bytes, so the shot still
        // shows up in the list. Only a reply without any image adds nothing.
        lists.shots.emplace_back(subject_text(step.fields, "name"), bytes.value_or(std::vector<std::uint8_t>{}));
        return;
    }
    if (!reads_native(op) || !reply.data || !reply.data->is_object()) return;
    auto unread = reply.data->find("unread");
    if (unread == reply.data->end() || !unread->is_array()) return;
    std::string id = subject_text(step.fields, "id");
    // Prefixed with the element's id, because the list collects entries from many steps: an unread
    // colour of the element title is stored as "title colour".
    for (const nlohmann::json& entry : *unread)
        if (entry.is_string()) lists.unread.push_back(fmt::format("{} {}", id, entry.get<std::string>()));
}

// The native check that follows a passing text or value assertion.
std::optional<TestStep> native_follow_up(const TestStep& step) {
    std::string id = subject_text(step.fields, "id");
    // Decided by kind and not by operation, because number and flag assertions both check a value
    // but need different native fields. An absent expectation falls back to an empty text, 0 or
    // false.
    switch (step.kind) {
        case TestStepKind::AssertText: return ts::assert_native(id, {.text = step.fields.value("text", std::string())});
        case TestStepKind::AssertNumber: return ts::assert_native(id, {.number = step.fields.value("value", 0.0)});
        case TestStepKind::AssertFlag: return ts::assert_native(id, {.checked = step.fields.value("value", false)});
        default: return std::nullopt;
    }
}

}  // namespace

std::uint32_t ui_delay_ms(double secs) {
    double ms = secs * 1000.0;
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(ms > 0)) return 0;
    // Capped before the cast, as converting a double beyond the target range is undefined. 1.5
    // seconds gives 1500, and a fraction of a millisecond is cut off.
    return static_cast<std::uint32_t>(std::min(ms, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

// Fills the placeholders from left to right with the subjects in their order: "expand {} {}" with
// id list and row 3 becomes "expand list 3". Error messages start with this label.
std::string test_step_label(const TestStep& step) {
    const StepForm& form = form_of(step);
    std::string label(form.label);
    for (std::string_view key : form.subjects) {
        if (key.empty()) break;
        auto at = label.find("{}");
        if (at == std::string::npos) break;
        label.replace(at, 2, subject_text(step.fields, key));
    }
    return label;
}

std::expected<vyr::script_protocol::Step, std::string> test_step_to_step(const TestStep& step) {
    nlohmann::json object = step.fields.is_object() ? step.fields : nlohmann::json::object();
    // Set after the fields are copied, so the operation from the table replaces any op the fields
    // may contain.
    object["op"] = std::string(form_of(step).op);
    auto read = vyr::script_protocol::step_from_content(std::move(object));
    if (!read) return std::unexpected(fmt::format("{}: {}", test_step_label(step), read.error().message));
    return std::move(*read);
}

// An empty outcome means the step passed, otherwise it holds the error text. Only retryable
// failures are tried again, and the message returned is that of the last attempt. The parameters
// are taken by value because the coroutine outlives the call that starts it.
Task<TestOutcome> run_test_step(TestStep step, std::shared_ptr<DriverLists> lists) {
    auto converted = test_step_to_step(step);
    if (!converted) co_return converted.error();
    constexpr std::uint32_t limit = 5000;
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t waited = 0;
    // Taken once, outside the loop, so that the attempts count as one request and not as a new one
    // each time.
    const std::uint32_t request_number = take_request_number();
    for (;;) {
        ScriptResponse reply = run_step_with_evidence(*converted, request_number);
        if (reply.ok) {
            keep_evidence(step, reply, *lists);
            co_return std::nullopt;
        }
        std::string error = reply.error.value_or("failed");
        if (reply.retryable) {
            auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            // The range check comes first because the cast would otherwise wrap. The budget uses
            // the larger of real time and the sum of the pauses, so it also runs out if the timers
            // complete faster than the clock advances. With pauses of 100 ms at most 50 retries
            // follow the first attempt: then waited is 5000 and no longer below the limit.
            if (elapsed.count() <= std::numeric_limits<std::uint32_t>::max() &&
                std::max(static_cast<std::uint32_t>(elapsed.count()), waited) < limit) {
                // A reply may ask for a quick retry, which waits 16 ms in place of 100.
                std::uint32_t pause = reply.fast_retry ? 16 : 100;
                waited += pause;
                co_await delay(pause);
                continue;
            }
        }
        co_return fmt::format("{}: {}", test_step_label(step), error);
    }
}

namespace {

Task<TestOutcome> drive(TestStep step, std::shared_ptr<DriverLists> lists) {
    if (step.kind == TestStepKind::Pause) {
        // A missing entry is created as null by the lookup, is not a number and therefore means no
        // delay.
        const nlohmann::json& secs = step.fields["secs"];
        co_await delay(ui_delay_ms(secs.is_number() ? secs.get<double>() : 0.0));
        co_return std::nullopt;
    }
    // The step is copied into the call, since the follow-up check below still reads its fields.
    if (TestOutcome failed = co_await run_test_step(step, lists)) co_return failed;
    // A text or value that passed is checked again on the native side, with a retry budget of its
    // own. The whole step passes only if both do.
    if (std::optional<TestStep> native = native_follow_up(step))
        co_return co_await run_test_step(std::move(*native), lists);
    co_return std::nullopt;
}

}  // namespace

vyr::core::TestDriver test_driver_new(std::shared_ptr<DriverLists> lists) {
    // The lambda only calls a coroutine and is not one itself. The step and the list pointer are
    // copied into the coroutine's own frame, so a running task stays valid even if the driver
    // object is destroyed. Steps run by the same driver add to the same lists.
    return [lists = std::move(lists)](TestStep step) { return drive(std::move(step), lists); };
}

}  // namespace vyr::script
