#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/runtime/capabilities.hpp"
#include "vyr/core/runtime/conformance.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/script/conformance.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/services.hpp"

namespace {

using namespace vyr::script;
using vyr::core::CaseKind;
using vyr::core::ConformanceCase;
using vyr::core::Task;
using vyr::core::TestDriver;
using vyr::core::TestOutcome;
namespace ts = vyr::core::test_step;
namespace ks = vyr::script_protocol::steps;
using nlohmann::json;

// The shared bodies: each answers the outcome the case name stands for.
Task<TestOutcome> passes(TestDriver) { co_return std::nullopt; }
Task<TestOutcome> fails(TestDriver) { co_return std::string("boom"); }
Task<TestOutcome> panics(TestDriver) {
    vyr::panic("bad state");
    co_return std::nullopt;
}
Task<TestOutcome> waits_long(TestDriver drive) { co_return co_await drive(ts::pause(100)); }
Task<TestOutcome> submits_missing(TestDriver drive) { co_return co_await drive(ts::submit("missing")); }
Task<TestOutcome> pauses_zero(TestDriver drive) {
    if (auto e = co_await drive(ts::pause(0))) co_return e;
    co_return co_await drive(ts::pause(-3));
}

std::shared_ptr<const vyr::core::TestBody> body(Task<TestOutcome> (*f)(TestDriver)) {
    return std::make_shared<const vyr::core::TestBody>(f);
}
ConformanceCase headless(std::string name, Task<TestOutcome> (*f)(TestDriver) = passes) {
    ConformanceCase c;
    c.name = std::move(name);
    c.kind = CaseKind::Headless;
    c.body = body(f);
    return c;
}

class ConformanceRunTest : public vyr::core::testing::TreeTest {
protected:
    void SetUp() override {
        poster = &vyr::reactive::testing::TestPoster::install();
        TreeTest::SetUp();
        forget_tasks();
        vyr::core::conformance_reset_for_tests();
        conformance_run_reset_for_tests();
        script_services() = {};
        registered().clear();
    }
    void TearDown() override {
        forget_tasks();
        vyr::core::conformance_reset_for_tests();
        conformance_run_reset_for_tests();
        TreeTest::TearDown();
    }
    // Drops every task, then lets the delays they left fire into nothing.
    void forget_tasks() {
        vyr::core::tasks_reset_for_tests();
        while (poster->delayed_count() > 0) poster->fire_delayed(0);
        poster->run_pending();
    }

    // Cases reach the registry through description functions; these read a table.
    static std::vector<ConformanceCase>& registered() {
        static std::vector<ConformanceCase> cases;
        return cases;
    }
    template <std::size_t I>
    static void describe(ConformanceCase& c) {
        c = registered().at(I);
    }
    void add(ConformanceCase c) {
        static constexpr vyr::core::ConformanceDescribe describers[] = {
            describe<0>, describe<1>, describe<2>, describe<3>, describe<4>, describe<5>, describe<6>, describe<7>};
        std::size_t at = registered().size();
        registered().push_back(std::move(c));
        vyr::core::conformance_register({"conformance_tests::cases", describers[at]});
    }

    ScriptResponse run_tests(std::vector<std::string> filter = {}, ShotsPolicy shots = ShotsPolicy::OnFailure,
                             std::optional<double> case_timeout = std::nullopt) {
        return run_step_with_evidence(ks::RunTests{std::move(filter), shots, std::nullopt, case_timeout}, 1);
    }
    // Lets every posted job and delay run, the shortest delay first, until nothing waits.
    void settle(std::size_t rounds = 2000) {
        for (std::size_t i = 0; i < rounds; ++i) {
            poster->run_pending();
            if (poster->delayed_count() == 0) return;
            std::size_t shortest = 0;
            for (std::size_t d = 1; d < poster->delayed_count(); ++d)
                if (poster->delayed_ms(d) < poster->delayed_ms(shortest)) shortest = d;
            poster->fire_delayed(shortest);
        }
        ADD_FAILURE() << "the run did not settle";
    }
    std::optional<std::size_t> delayed_with(std::uint32_t ms) {
        for (std::size_t i = 0; i < poster->delayed_count(); ++i)
            if (poster->delayed_ms(i) == ms) return i;
        return std::nullopt;
    }
    json finished_report() {
        ScriptResponse reply = run_tests();
        EXPECT_TRUE(reply.ok) << reply.error.value_or("");
        return reply.data.value_or(json());
    }
    json result_named(const json& report, std::string_view name) {
        for (const json& t : report["tests"])
            if (t["name"] == name) return t;
        ADD_FAILURE() << "no result for " << name;
        return json();
    }

    vyr::reactive::testing::TestPoster* poster = nullptr;
};

TEST_F(ConformanceRunTest, NoCasesListEmptyAndReportCarriesEveryCapability) {
    ScriptResponse listing = run_step_with_evidence(ks::Tests{}, 1);
    ASSERT_TRUE(listing.ok);
    EXPECT_EQ(listing.data, json::array());

    ScriptResponse first = run_tests();
    EXPECT_FALSE(first.ok);
    EXPECT_TRUE(first.retryable);
    EXPECT_EQ(first.error, "tests running");
    EXPECT_FALSE(first.data.has_value());
    settle();

    json report = finished_report();
    ASSERT_EQ(report["caps"].size(), vyr::core::kCapCount);
    // The recording backend answers odd codes 1, even codes 0 and codes past 104 as unsupported.
    EXPECT_EQ(report["caps"]["SearchField"], "N");
    EXPECT_EQ(report["caps"]["ComboBox"], "E");
    EXPECT_EQ(report["caps"]["NavLargeTitle"], "-");
    std::string wire = report.dump();
    EXPECT_TRUE(wire.starts_with(R"({"caps":{"Animation":"E",)")) << wire.substr(0, 60);
    EXPECT_TRUE(wire.ends_with(R"(},"shots":[],"tests":[]})"));

    EXPECT_EQ(run_tests().error, "tests running") << "the first attempt after a report starts a new run";
}

TEST_F(ConformanceRunTest, ListingHasTheWireFormInNameOrder) {
    ConformanceCase b = headless("b_case");
    b.proves = {"kind:vyr.label", "labels"};
    b.required = {0, 57};
    ConformanceCase a = headless("a_case");
    a.kind = CaseKind::Gui;
    add(std::move(b));
    add(std::move(a));
    auto list = list_conformance_tests();
    ASSERT_TRUE(list);
    EXPECT_EQ(
        list->dump(),
        R"([{"kind":"gui","name":"a_case","proves":[],"requires":[]},)"
        R"({"kind":"headless","name":"b_case","proves":["kind:vyr.label","labels"],"requires":["SearchField","Toolbar"]}])");
}

TEST_F(ConformanceRunTest, VerdictsFollowGatesOutcomesAndFailures) {
    ConformanceCase cap = headless("c_cap");
    cap.required = {1, 106};
    ConformanceCase probe = headless("d_probe");
    probe.probes = {{"fine", [] { return std::uint8_t{1}; }}, {"Blur", [] { return std::uint8_t{2}; }}};
    ConformanceCase gui = headless("f_gui");
    gui.kind = CaseKind::Gui;
    ConformanceCase placeholder = headless("g_placeholder");
    placeholder.proves = {"kind:", "kind:conformance.test.widget"};
    vyr::core::spec_placeholder_warning("conformance.test.widget", "test");
    add(headless("a_pass"));
    add(headless("b_fail", fails));
    add(std::move(cap));
    add(std::move(probe));
    add(headless("e_panic", panics));
    add(std::move(gui));
    add(std::move(placeholder));
    add(headless("h_step", submits_missing));

    ASSERT_EQ(run_tests({}, ShotsPolicy::Never).error, "tests running");
    settle();
    json report = finished_report();

    struct Expected {
        std::string_view name;
        std::string_view verdict;
        std::optional<std::string> message;
        std::optional<std::string> reason;
    } table[] = {
        {"a_pass", "pass", {}, {}},
        {"b_fail", "fail", "boom", {}},
        {"c_cap", "skip", {}, "Cap::FormTrailing is Unsupported on this toolkit"},
        {"d_probe", "skip", {}, "Blur is Unsupported on this toolkit"},
        {"e_panic", "fail", "panicked: bad state", {}},
        {"f_gui",
         "fail",
         "the app shows no test host: root its test build in `vyr::test_host(..)` (docs/testing.md)",
         {}},
        {"g_placeholder", "skip", {}, "no conformance.test.widget renderer on this toolkit"},
        {"h_step", "fail", "submit missing: no element \"missing\"", {}},
    };
    ASSERT_EQ(report["tests"].size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Expected& e = table[i];
        const json& r = report["tests"][i];
        EXPECT_EQ(r["name"], e.name) << "cases run in name order";
        EXPECT_EQ(r["verdict"], e.verdict) << e.name;
        EXPECT_EQ(r.contains("message"), e.message.has_value()) << e.name;
        if (e.message) {
            EXPECT_EQ(r["message"], *e.message);
        }
        EXPECT_EQ(r.contains("reason"), e.reason.has_value()) << e.name;
        if (e.reason) {
            EXPECT_EQ(r["reason"], *e.reason);
        }
        EXPECT_EQ(r["shots"], json::array()) << e.name;
        EXPECT_FALSE(r.contains("native_unread")) << e.name;
    }
    EXPECT_EQ(result_named(report, "c_cap")["ms"], 0) << "a gated case does not run";
    EXPECT_EQ(result_named(report, "a_pass")["kind"], "headless");
    EXPECT_EQ(result_named(report, "f_gui")["kind"], "gui");
}

TEST_F(ConformanceRunTest, ARetryableStepIsTriedEveryTenthOfASecondForFiveSeconds) {
    add(headless("step", submits_missing));
    ASSERT_EQ(run_tests({}, ShotsPolicy::Never).error, "tests running");  // no "failed" shot retrying too
    std::size_t pauses = 0;
    for (;;) {
        poster->run_pending();
        auto pause = delayed_with(100);
        if (!pause) break;
        poster->fire_delayed(*pause);
        ++pauses;
    }
    EXPECT_EQ(pauses, 50u) << "the waited time alone reaches the limit: 51 attempts";
    json report = finished_report();
    EXPECT_EQ(result_named(report, "step")["message"], "submit missing: no element \"missing\"");
}

TEST_F(ConformanceRunTest, DeadlineChoice) {
    struct Case {
        std::optional<double> run_timeout;
        std::optional<double> own;
        std::optional<std::uint32_t> deadline_ms;  // none: no deadline is armed
        std::string message;
    } cases[] = {
        {std::nullopt, std::nullopt, 30000, "timed out after 30 s"},
        {std::nullopt, 2.5, 2500, "timed out after 2.5 s"},
        {4.0, std::nullopt, 4000, "timed out after 4 s"},
        {4.0, 0.75, 750, "timed out after 0.75 s"},
        {0.0, 2.5, std::nullopt, ""},
        {-1.0, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        ConformanceCase waiting = headless("waits", waits_long);
        waiting.timeout = c.own;
        add(std::move(waiting));
        ASSERT_EQ(run_tests({}, ShotsPolicy::Never, c.run_timeout).error, "tests running");
        poster->run_pending();
        auto deadline = c.deadline_ms ? delayed_with(*c.deadline_ms) : std::nullopt;
        EXPECT_EQ(deadline.has_value(), c.deadline_ms.has_value()) << c.message;
        EXPECT_EQ(poster->delayed_count(), c.deadline_ms ? 2u : 1u) << "the body's pause, and the deadline if any";
        if (!deadline) {
            EXPECT_EQ(run_tests().error, "tests running") << "no deadline: the case is still running";
            continue;
        }
        poster->fire_delayed(*deadline);
        poster->run_pending();
        json report = finished_report();
        EXPECT_EQ(result_named(report, "waits")["message"], c.message);
    }
}

TEST_F(ConformanceRunTest, ASecondRunTestsPollsTheRunInProgress) {
    add(headless("a_waits", waits_long));
    add(headless("b_pass"));
    ASSERT_EQ(run_tests({"a_*"}, ShotsPolicy::OnFailure, 0.0).error, "tests running");
    poster->run_pending();
    ScriptResponse again = run_tests({"b_pass"}, ShotsPolicy::Always, 1.0);
    EXPECT_EQ(again.error, "tests running");
    EXPECT_TRUE(again.retryable);
    settle();
    json report = finished_report();
    ASSERT_EQ(report["tests"].size(), 1u) << "the report is the first run's, with its filter";
    EXPECT_EQ(report["tests"][0]["name"], "a_waits");
    EXPECT_EQ(report["tests"][0]["verdict"], "pass");
}

TEST_F(ConformanceRunTest, ANamesClashRefusesToRun) {
    add(headless("same"));
    add(headless("same", fails));
    ScriptResponse reply = run_tests();
    EXPECT_FALSE(reply.retryable);
    EXPECT_EQ(reply.error, "duplicate conformance test name same; rename one before running");
    EXPECT_EQ(run_step_with_evidence(ks::Tests{}, 1).error, reply.error);
}

TEST_F(ConformanceRunTest, PauseOfZeroOrLessFinishesAtOnce) {
    add(headless("pauses", pauses_zero));
    ASSERT_EQ(run_tests().error, "tests running");
    poster->run_pending();
    EXPECT_EQ(poster->delayed_count(), 0u);
    EXPECT_EQ(result_named(finished_report(), "pauses")["verdict"], "pass");
}

TEST(ConformanceFilter, StarsMatchRunsOfBytes) {
    struct Case {
        std::vector<std::string> filter;
        std::string_view name;
        bool kept;
    } cases[] = {
        {{}, "anything", true},
        {{"list_scroll"}, "list_scroll", true},
        {{"list_scroll"}, "list_scroll_more", false},
        {{"*"}, "x", true},
        {{"list*"}, "list_scroll", true},
        {{"list*"}, "tree_list", false},
        {{"*scroll"}, "list_scroll", true},
        {{"*scroll"}, "list_scroll_x", false},
        {{"a*mid*z"}, "a_mid_z", true},
        {{"a*mid*z"}, "a_z_mid", false},
        {{"a*b*b"}, "ab", false},
        {{"a*b*b"}, "abb", true},
        {{"**x**"}, "yxy", true},
        {{"nope", "t*"}, "tree", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(conformance_filter_keeps(c.name, c.filter), c.kept)
            << c.name << " by " << ::testing::PrintToString(c.filter);
}

TEST(ConformanceSeconds, ShortestFormReadsBack) {
    EXPECT_EQ(shortest_seconds(30), "30");
    EXPECT_EQ(shortest_seconds(2.5), "2.5");
    EXPECT_EQ(shortest_seconds(0.1), "0.1");
}

TEST(TestSteps, LabelsAndStepForms) {
    struct Case {
        vyr::core::TestStep step;
        std::string label;
        std::string wire;  // the step as the protocol writes it back
    } cases[] = {
        {ts::tap("ok"), "tap ok", R"("op":"tap")"},
        {ts::navigate("/settings"), "navigate /settings", R"("route":"/settings")"},
        {ts::shot("first"), "shot first", R"("in_process":true,"name":"first","op":"screenshot")"},
        {ts::expand("tree", "r1", false), "expand tree r1", R"("expanded":false)"},
        {ts::context_menu("doc", "Rename"), "context_menu doc Rename", R"("item":"Rename")"},
        {ts::press("b", true), "press b", R"("release":false)"},
        {ts::toolbar_set("bold", true), "toolbar bold", R"("on":true)"},
        {ts::respond_button(std::nullopt), "respond", R"("dismiss":true)"},
        {ts::swipe_row("list", 3, 1, false), "swipe_row list", R"("edge":"trailing")"},
        {ts::assert_displayed("box", {.background = std::array<double, 3>{1.2, 0.5, -1}}), "assert_displayed box",
         R"("background":"#ff8000")"},
        {ts::wait_idle(), "wait_idle", R"({"op":"wait_idle"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test_step_label(c.step), c.label);
        auto step = test_step_to_step(c.step);
        ASSERT_TRUE(step) << step.error();
        std::string wire = vyr::script_protocol::serialize_step(*step).dump();
        EXPECT_NE(wire.find(c.wire), std::string::npos) << c.label << ": " << wire;
    }
    vyr::core::TestStep wrong{vyr::core::TestStepKind::Tap, {{"id", 5}}};
    auto refused = test_step_to_step(wrong);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("tap 5: ")) << refused.error();
}

}  // namespace
