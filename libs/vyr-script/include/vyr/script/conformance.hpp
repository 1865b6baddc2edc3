#pragma once
// The in-process conformance runner: the `tests` listing, the `run_tests` run
// with its report, and the driver that turns a case's builder steps into
// automation steps run on the UI thread.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/core/runtime/conformance.hpp"
#include "vyr/core/runtime/testing.hpp"
#include "vyr/script_protocol/reply.hpp"
#include "vyr/script_protocol/step.hpp"

namespace vyr::script {

using vyr::core::TestOutcome;
using vyr::core::TestStep;
using vyr::script_protocol::ScriptResponse;
using vyr::script_protocol::ShotsPolicy;

// ---- report ------------------------------------------------------------------

struct TestResult {
    std::string name;
    std::string kind;     // "gui" or "headless"
    std::string verdict;  // "pass", "fail" or "skip"
    std::vector<std::string> proves;
    std::vector<std::string> shots;
    std::vector<std::string> native_unread;
    std::optional<std::string> message;
    std::optional<std::string> reason;
    std::uint64_t ms = 0;
};

struct TestShot {
    std::string test;
    std::string name;
    std::string png_base64;
};

struct TestReport {
    std::vector<TestResult> tests;
    std::vector<TestShot> shots;
    std::vector<std::pair<std::string, std::string>> caps;  // capability name, "N", "E" or "-"
};

TestResult test_result_new(const vyr::core::ConformanceCase& c);
nlohmann::json serialize_test_result(const TestResult& result);
nlohmann::json serialize_test_shot(const TestShot& shot);
std::expected<nlohmann::json, std::string> serialize_test_report(const TestReport& report);

// ---- runner ------------------------------------------------------------------

// The `tests` answer: the registered cases as a JSON array, or the names clash.
std::expected<nlohmann::json, std::string> list_conformance_tests();
// One attempt of `run_tests`: starts a run, polls it ("tests running"), or hands
// out the finished run's report.
ScriptResponse run_conformance_tests(const std::vector<std::string>& filter, ShotsPolicy shots,
                                     std::optional<double> case_timeout_secs);
// Whether a case name is kept by the filter texts ("*" matches any run of bytes).
bool conformance_filter_keeps(std::string_view name, const std::vector<std::string>& filter);
// A UI-thread delay of the seconds: whole milliseconds, held to 0 .. 4 294 967 295.
std::uint32_t ui_delay_ms(double secs);
// "30" for thirty seconds, "2.5" for two and a half: the shortest text that reads back.
std::string shortest_seconds(double secs);

// ---- driver ------------------------------------------------------------------

// What a case's driver gathers for the runner.
struct DriverLists {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> shots;  // name, PNG bytes
    std::vector<std::string> unread;
};

std::string test_step_label(const TestStep& step);
std::expected<vyr::script_protocol::Step, std::string> test_step_to_step(const TestStep& step);
vyr::core::Task<TestOutcome> run_test_step(TestStep step, std::shared_ptr<DriverLists> lists);
vyr::core::TestDriver test_driver_new(std::shared_ptr<DriverLists> lists);

// For tests: forget this thread's run.
void conformance_run_reset_for_tests();

}  // namespace vyr::script
