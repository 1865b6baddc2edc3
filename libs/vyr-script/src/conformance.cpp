// The conformance runner: one UI task per run takes the registered cases in
// name order, gates, runs and times each, and leaves the report in the run slot
// for the `run_tests` attempt that polls it next.

#include <algorithm>
#include <chrono>
#include <charconv>

#include <fmt/format.h>

#include "steps.hpp"
#include "vyr/core/runtime/capabilities.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/platform/base64.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/process/log.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/script/conformance.hpp"

namespace vyr::script {

namespace {

using vyr::core::CaseKind;
using vyr::core::ConformanceCase;
using vyr::core::Task;
using vyr::core::TestDriver;
using vyr::core::UiTimer;
using vyr::core::Waker;
namespace ts = vyr::core::test_step;

// An attempt of `run_tests` that finds no run creates one, puts it in the thread's slot and spawns
// the runner task; later attempts on that thread look at `done` and, once it is set, take the
// lists out as the report. Slot and runner share the run, so clearing the slot never frees it
// under the task. Each case that passes its gate runs in a task of its own and reports through a
// shared cell, which lets the runner stop waiting at the deadline while the body is still
// suspended. Results are added case by case, and `done` is set last.
struct ConformanceRun {
    std::vector<TestResult> tests;
    std::vector<TestShot> shots;
    std::vector<std::pair<std::string, std::string>> caps;
    bool done = false;
};
using SharedRun = std::shared_ptr<vyr::process::BorrowCell<ConformanceRun>>;

// Null means no run. It is filled from the start of a run until its report is handed out, so a
// thread has at most one run to poll.
thread_local std::shared_ptr<vyr::process::BorrowCell<ConformanceRun>> conformance_run_slot;

constexpr std::string_view kNoTestHost =
    "the app shows no test host: root its test build in `vyr::test_host(..)` (docs/testing.md)";

std::string_view letter_of(std::uint8_t level) { return level == 0 ? "N" : level == 1 ? "E" : "-"; }

// ---- one case under its deadline ----------------------------------------------

// Where the case's own task leaves its outcome for the runner.
struct CaseCell {
    // Two layers: an empty outer value means still running, while an outcome that holds no text
    // means the case passed.
    std::optional<TestOutcome> outcome;
    // Stays empty when the case ends before the runner's first poll; that poll then finds the
    // outcome without a wake.
    std::optional<Waker> runner;
};

// Case and driver come by value because this coroutine runs in a separate task. A GUI case is
// mounted, settled, checked for a page failure and photographed before its body runs; the first
// failure text ends the case.
Task<TestOutcome> case_operation(ConformanceCase c, TestDriver drive) {
    if (c.kind == CaseKind::Gui) {
        if (!vyr::core::conformance_begin_case(c)) co_return std::string(kNoTestHost);
        vyr::reactive::reactive_drain();
        if (TestOutcome failed = co_await drive(ts::wait_idle())) co_return failed;
        if (auto result = vyr::core::conformance_take_result()) co_return fmt::format("the page panicked: {}", *result);
        for (const std::string& name : c.shots)
            if (TestOutcome failed = co_await drive(ts::shot(name))) co_return failed;
    }
    // A case without a body passes once the steps above have passed.
    if (c.body && *c.body) co_return co_await (*c.body)(std::move(drive));
    co_return std::nullopt;
}

// Contains any failure of the case in its outcome.
Task<void> guarded_case(ConformanceCase c, TestDriver drive, std::shared_ptr<CaseCell> cell) {
    TestOutcome outcome;
    try {
        outcome = co_await case_operation(std::move(c), std::move(drive));
    } catch (...) {
        // Every exception becomes a failure text, because the runner wakes only for an outcome or
        // a deadline; without a deadline it would otherwise wait forever.
        outcome = fmt::format("panicked: {}", vyr::core::conformance_failure_text(std::current_exception()));
    }
    // Stored before the wake, since the woken runner decides by looking at the outcome.
    cell->outcome = std::move(outcome);
    if (cell->runner) cell->runner->wake();
}

// Ready when the case has an outcome or its deadline has passed.
struct CaseWait {
    std::shared_ptr<CaseCell> cell;
    std::optional<UiTimer> deadline;
    bool timed_out = false;

    bool poll(const Waker& waker) {
        // Looked at before the timer, so a case that finished just as its deadline passed counts
        // as finished.
        if (cell->outcome) return true;
        cell->runner = waker;
        if (deadline && deadline->poll(waker)) {
            timed_out = true;
            return true;
        }
        return false;
    }
};

// A run choice of 0 or less turns deadlines off even for cases with their own. Otherwise the
// case's own value wins: run 60 and own 10 give 10, run 60 alone gives 60, neither gives 30.
std::optional<double> case_deadline(std::optional<double> run_choice, std::optional<double> own) {
    if (run_choice && !(*run_choice > 0)) return std::nullopt;
    if (own) return own;
    if (run_choice) return run_choice;
    return 30.0;
}

Task<TestOutcome> run_case_with_deadline(ConformanceCase c, TestDriver drive, std::optional<double> deadline) {
    auto cell = std::make_shared<CaseCell>();
    vyr::core::TaskId id = vyr::core::spawn_on_ui(guarded_case(std::move(c), std::move(drive), cell));
    CaseWait wait{cell, std::nullopt};
    if (deadline) wait.deadline.emplace(ui_delay_ms(*deadline));
    co_await wait;
    // The outcome is checked again because the case can still finish between the timer's wake and
    // this line; its real outcome is then used.
    if (wait.timed_out && !cell->outcome) {
        vyr::core::task_cancel(id);  // the body is abandoned
        co_return fmt::format("timed out after {} s", shortest_seconds(*deadline));
    }
    co_return std::move(*cell->outcome);
}

// ---- the runner task ------------------------------------------------------------

struct RunChoice {
    std::optional<double> case_timeout_secs;
    std::vector<std::string> filter;
    ShotsPolicy shots = ShotsPolicy::OnFailure;
};

// Gives the first reason to skip, before anything is mounted. Only level 2 blocks a case; levels 0
// and 1 pass, and so does a probe without a function.
std::optional<std::string> gate(const ConformanceCase& c) {
    for (std::uint8_t code : c.required)
        if (vyr::core::with_tree_capability(code) == 2)
            return fmt::format("Cap::{} is Unsupported on this toolkit", vyr::core::cap_name(code));
    for (const vyr::core::NamedEntry& probe : c.probes)
        if (probe.kind && probe.kind() == 2) return fmt::format("{} is Unsupported on this toolkit", probe.name);
    return std::nullopt;
}

// An entry "kind:slider" is looked up as "slider"; entries without the "kind:" prefix are ignored.
std::optional<std::string> placeholder_proved(const ConformanceCase& c) {
    std::vector<std::string> placeholders = vyr::core::placeholder_kinds_snapshot();
    for (const std::string& entry : c.proves) {
        if (entry.size() < 5 || !entry.starts_with("kind:")) continue;
        std::string_view kind = std::string_view(entry).substr(5);
        if (std::find(placeholders.begin(), placeholders.end(), kind) != placeholders.end()) return std::string(kind);
    }
    return std::nullopt;
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The reference parameters must outlive the suspended coroutine; the runner awaits it directly, so
// they stay alive in its frame.
Task<void> run_one(const ConformanceCase& c, const RunChoice& choice, TestResult& result,
                   std::vector<TestShot>& shots) {
    const auto start = std::chrono::steady_clock::now();
    if (auto reason = gate(c)) {
        result.verdict = "skip";
        result.reason = std::move(reason);
        co_return;
    }
    auto lists = std::make_shared<DriverLists>();
    TestDriver drive = vyr::script::test_driver_new(lists);
    // The driver is copied into the case, so it can still take the failure shot below, and both
    // copies gather into the same lists.
    TestOutcome outcome = co_await run_case_with_deadline(c, drive, case_deadline(choice.case_timeout_secs, c.timeout));
    // Checked after the run and stronger than its outcome: even a failed or timed-out case becomes
    // a skip, and its shots are dropped.
    if (auto kind = placeholder_proved(c)) {
        result.verdict = "skip";
        result.reason = fmt::format("no {} renderer on this toolkit", *kind);
        result.ms = elapsed_ms(start);
        co_return;
    }
    if (outcome) {
        result.verdict = "fail";
        result.message = std::move(outcome);
        // The shot's own outcome is ignored so that it cannot replace the case's message. Its time
        // counts in `ms`.
        if (choice.shots != ShotsPolicy::Never) (void)co_await drive(ts::shot("failed"));
    }
    result.ms = elapsed_ms(start);
    result.native_unread = std::move(lists->unread);
    // Only neighbouring repeats go: a, a, b, a becomes a, b, a.
    result.native_unread.erase(std::unique(result.native_unread.begin(), result.native_unread.end()),
                               result.native_unread.end());
    // With OnFailure a failed case keeps all its shots, the ones it asked for as well as "failed";
    // a passing case keeps none.
    bool keep = choice.shots == ShotsPolicy::Always || (choice.shots == ShotsPolicy::OnFailure && outcome);
    if (!keep) co_return;
    for (auto& [name, bytes] : lists->shots) {
        result.shots.push_back(name);
        shots.push_back(TestShot{c.name, name, vyr::platform::base64_encode(bytes)});
    }
}

Task<void> conformance_runner(RunChoice choice, SharedRun run) {
    std::vector<ConformanceCase> cases;
    for (ConformanceCase& c : vyr::core::conformance_tests_collect())
        if (conformance_filter_keeps(c.name, choice.filter)) cases.push_back(std::move(c));
    bool gui_taken = false;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ConformanceCase& c = cases[i];
        TestResult result = test_result_new(c);
        std::vector<TestShot> shots;
        // Only earlier kept cases are compared, so the first case of a name runs and each later
        // one fails without running.
        bool duplicate = std::any_of(cases.begin(), cases.begin() + static_cast<std::ptrdiff_t>(i),
                                     [&](const ConformanceCase& earlier) { return earlier.name == c.name; });
        if (duplicate) {
            result.verdict = "fail";
            result.message = fmt::format("two #[vyr::test] functions are named {}; rename one", c.name);
        } else {
            if (c.kind == CaseKind::Gui) gui_taken = true;
            vyr::process::log_info("vyr_script::conformance", "conformance: {} ({}/{})", c.name, i + 1, cases.size());
            co_await run_one(c, choice, result, shots);
        }
        // The run is borrowed only after the case has ended, never across a co_await, so polling
        // attempts can borrow it in between.
        run->with([&](ConformanceRun& r) {
            r.shots.insert(r.shots.end(), std::make_move_iterator(shots.begin()), std::make_move_iterator(shots.end()));
            r.tests.push_back(std::move(result));
        });
    }
    if (gui_taken) vyr::core::conformance_end_case();
    vyr::core::conformance_mode_set(false);
    // Set after the mode is off, because the attempt that sees it empties the slot and the next
    // one may start a new run.
    run->with([](ConformanceRun& r) { r.done = true; });
}

}  // namespace

bool conformance_filter_keeps(std::string_view name, const std::vector<std::string>& filter) {
    if (filter.empty()) return true;
    auto matches = [&](std::string_view text) {
        std::size_t star = text.find('*');
        if (star == std::string_view::npos) return text == name;
        std::string_view prefix = text.substr(0, star);
        if (!name.starts_with(prefix)) return false;
        std::vector<std::string_view> pieces;
        // Empty pieces are left out, so "a**b" means the same as "a*b".
        for (std::size_t from = star + 1; from <= text.size();) {
            std::size_t next = text.find('*', from);
            if (next == std::string_view::npos) next = text.size();
            if (next > from) pieces.push_back(text.substr(from, next - from));
            from = next + 1;
        }
        std::size_t at = prefix.size();
        bool open_end = text.ends_with('*');
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Without a closing star the last piece must end the name, within what is left: "ab*b"
            // does not keep "ab", as nothing remains after the prefix.
            if (i + 1 == pieces.size() && !open_end) {
                std::string_view rest = name.substr(at);
                return rest.size() >= pieces[i].size() && rest.ends_with(pieces[i]);
            }
            // Taking the earliest match leaves the most text for later pieces. For "a*b*c" and
            // "a1b2c", b is found at 2, and the rest "2c" ends with c.
            std::size_t found = name.find(pieces[i], at);
            if (found == std::string_view::npos) return false;
            at = found + pieces[i].size();
        }
        return true;
    };
    return std::any_of(filter.begin(), filter.end(), matches);
}

std::string shortest_seconds(double secs) {
    char buffer[64];
    // The shortest form may be scientific: 100000 gives "1e+05".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, secs);
    if (error != std::errc()) return fmt::format("{}", secs);
    return std::string(buffer, end);
}

ScriptResponse run_conformance_tests(const std::vector<std::string>& filter, ShotsPolicy shots,
                                     std::optional<double> case_timeout_secs) {
    if (auto clash = vyr::core::conformance_names_check()) return reply_fail(*clash, false);
    if (SharedRun run = conformance_run_slot) {
        // While a run is going the arguments are not looked at; filter, shots and timeout count
        // only on the attempt that starts it.
        if (!run->with([](ConformanceRun& r) { return r.done; })) return reply_fail("tests running", true);
        // Emptied before the report is serialized, so a report that fails to serialize is gone and
        // the next attempt starts afresh.
        conformance_run_slot.reset();
        TestReport report = run->with([](ConformanceRun& r) {
            return TestReport{std::exchange(r.tests, {}), std::exchange(r.shots, {}), std::exchange(r.caps, {})};
        });
        auto json = serialize_test_report(report);
        if (!json) return reply_fail(fmt::format("test report: {}", json.error()), false);
        return reply_data(std::move(*json));
    }
    auto run = std::make_shared<vyr::process::BorrowCell<ConformanceRun>>("the conformance run");
    run->with([](ConformanceRun& r) {
        for (std::size_t code = 0; code < vyr::core::kCapCount; ++code) {
            auto c = static_cast<std::uint8_t>(code);
            r.caps.emplace_back(std::string(vyr::core::cap_name(c)),
                                std::string(letter_of(vyr::core::with_tree_capability(c))));
        }
    });
    // The slot and the mode are set before the task is spawned, so both are in place whenever its
    // first case starts.
    conformance_run_slot = run;
    vyr::core::conformance_mode_set(true);
    vyr::core::spawn_on_ui(conformance_runner(RunChoice{case_timeout_secs, filter, shots}, run));
    return reply_fail("tests running", true);
}

// Drops only the slot: a runner already spawned holds its own share and goes on, but its report is
// no longer handed out.
void conformance_run_reset_for_tests() { conformance_run_slot.reset(); }

namespace steps {

ScriptResponse run(const k::Tests&) {
    auto list = list_conformance_tests();
    if (!list) return reply_fail(list.error(), false);
    return reply_data(std::move(*list));
}

ScriptResponse run(const k::RunTests& step) {
    return run_conformance_tests(step.filter, step.shots, step.case_timeout_secs);
}

}  // namespace steps

}  // namespace vyr::script
