#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "tests/support/fresh_process.hpp"
#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/ambient.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/script/dispatch.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/services.hpp"

namespace {

using namespace std::chrono;
using vyr::script::ScriptResponse;
namespace sp = vyr::script_protocol;
namespace ks = vyr::script_protocol::steps;

sp::Step wait_for(std::string id, double secs) { return ks::WaitFor{std::move(id), secs}; }

// Runs the dispatcher on its own thread while this thread plays the UI thread.
ScriptResponse dispatch_pumping(const sp::Step& step, vyr::reactive::testing::TestPoster& poster,
                                std::function<void()> each_turn = {}) {
    auto result = std::async(std::launch::async, [&] { return vyr::script::run_step_on_main_thread(step); });
    while (result.wait_for(milliseconds(5)) != std::future_status::ready) {
        poster.run_pending();
        if (each_turn) each_turn();
    }
    return result.get();
}

// Posters, once installed, stay for the process: this one runs in a fresh child.
TEST(DispatchWithoutPoster, StillStartingUntilTheBudgetEnds) {
    vyr::process::testing::in_fresh_process([] {
        auto start = steady_clock::now();
        ScriptResponse reply = vyr::script::run_step_on_main_thread(wait_for("editor", 0.3));
        EXPECT_GE(steady_clock::now() - start, milliseconds(300));
        EXPECT_FALSE(reply.ok);
        EXPECT_TRUE(reply.retryable);
        EXPECT_EQ(reply.error, "the app is still starting (its UI thread is not running yet)");
    });
}

TEST(DispatchWithoutTree, StillStartingIsRetryable) {
    auto& poster = vyr::reactive::testing::TestPoster::install();
    ScriptResponse reply = dispatch_pumping(wait_for("editor", 0.3), poster);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.retryable);
    EXPECT_EQ(reply.error, "the app is still starting");
    EXPECT_FALSE(reply.fast_animations) << "no step ran";
}

TEST(DispatchBudget, TimeoutSecsOnlyForTheKindsThatCarryIt) {
    EXPECT_EQ(vyr::script::step_budget(wait_for("x", 12)).count(), 12.0);
    EXPECT_EQ(vyr::script::step_budget(wait_for("x", 0)).count(), 5.0);
    EXPECT_EQ(vyr::script::step_budget(wait_for("x", -1)).count(), 5.0);
    EXPECT_EQ(vyr::script::step_budget(ks::WebEval{"w", "1", {}, {}, 7.5}).count(), 7.5);
    EXPECT_EQ(vyr::script::step_budget(ks::WaitIdle{}).count(), 5.0);
}

TEST(DispatchMainTimeout, OnlyAPlainPositiveDecimalIsTaken) {
    struct Case {
        const char* text;
        double secs;
    } cases[] = {
        {"2.5", 2.5}, {"12", 12}, {".5", 0.5}, {"1e1", 10}, {"100000", 86400}, {nullptr, 30}, {"", 30},
        {"abc", 30},  {"0", 30},  {"-3", 30},  {"inf", 30}, {"nan", 30},       {"1e400", 30}, {"2s", 30},
        {" 2", 30},   {"2 ", 30}, {"\t2", 30}, {"+2", 30},  {"0x10", 30},      {"2,5", 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyr::script::parse_main_timeout(c.text).count(), c.secs) << (c.text ? c.text : "(none)");
}

TEST(DispatchMainTimeout, TheEnvironmentIsNotReadPerDispatch) {
    ::setenv("VYR_SCRIPT_MAIN_TIMEOUT_SECS", "2.5", 1);
    EXPECT_EQ(vyr::script::main_timeout().count(), 30.0) << "only the start reads it";
    vyr::script::set_main_timeout(duration<double>(2.5));
    ::unsetenv("VYR_SCRIPT_MAIN_TIMEOUT_SECS");
    EXPECT_EQ(vyr::script::main_timeout().count(), 2.5);
    vyr::script::set_main_timeout(duration<double>(30.0));
}

TEST(DispatchRequestNumbers, OnePerDispatchFromOne) {
    vyr::process::testing::in_fresh_process([] {
        std::uint32_t a = vyr::script::take_request_number();
        std::uint32_t b = vyr::script::take_request_number();
        EXPECT_EQ(a, 1u);
        EXPECT_EQ(b, 2u);
    });
}

class DispatchTest : public vyr::core::testing::TreeTest {
protected:
    void SetUp() override {
        poster = &vyr::reactive::testing::TestPoster::install();
        TreeTest::SetUp();
        vyr::script::id_catalog_reset_for_tests();
        vyr::script::script_services().element_registry = [] {
            return std::expected<std::vector<sp::IdCatalogEntry>, std::string>(std::vector<sp::IdCatalogEntry>{
                {"late", false, "vyr-test", "1.0", {}}, {"web", false, "vyr-test", "1.0", {}}});
        };
    }
    void TearDown() override {
        vyr::script::dispatch_reset_for_tests();
        vyr::script::pending_web_evals_reset_for_tests();
        vyr::script::id_catalog_reset_for_tests();
        vyr::script::script_services() = vyr::script::script_services_defaults();
        vyr::script::set_main_timeout(duration<double>(30.0));
        TreeTest::TearDown();
    }
    vyr::core::NodeId sized(std::string id, std::string_view kind = "vyr.label") {
        vyr::core::NodeId node = view(kind);
        tree->tree_append_child(root, node);
        log->sizes[view_of(node)] = vyr::core::Size{120, 40};
        run_layout();
        tree->tree_set_element_id(node, std::move(id));
        return node;
    }
    vyr::reactive::testing::TestPoster* poster = nullptr;
};

TEST_F(DispatchTest, RetriesUntilTheElementIsMountedAndGivesEvidence) {
    auto start = steady_clock::now();
    bool mounted = false;
    ScriptResponse reply = dispatch_pumping(wait_for("late", 3), *poster, [&] {
        if (!mounted && steady_clock::now() - start > milliseconds(300)) {
            mounted = true;
            sized("late");
        }
    });
    EXPECT_TRUE(reply.ok) << reply.error.value_or("");
    EXPECT_GE(steady_clock::now() - start, milliseconds(300));
    ASSERT_EQ(reply.id_evidence.size(), 1u);
    EXPECT_EQ(reply.id_evidence[0].family, "late");
    EXPECT_EQ(reply.id_evidence[0].evidence_class, sp::EvidenceClass::Observed);
    EXPECT_TRUE(reply.fast_animations.has_value());
}

TEST_F(DispatchTest, ABudgetShorterThanTheMountGetsTheLastLookupFailure) {
    ScriptResponse reply = dispatch_pumping(wait_for("never", 0.2), *poster);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.retryable);
    EXPECT_EQ(reply.error, "no element \"never\"");
    EXPECT_TRUE(reply.id_evidence.empty());
}

TEST_F(DispatchTest, ASilentUiThreadGetsTheStalledReplyAndTheQueuedJobNeverRuns) {
    vyr::script::set_main_timeout(duration<double>(0.3));
    int runs = 0;
    vyr::core::piece_op_register(
        "vyr.piece.webview", "vyr.webview.eval",
        std::make_shared<const std::function<void(vyr::core::NodeId, std::string, vyr::core::PieceOpReply)>>(
            [&](vyr::core::NodeId, std::string, vyr::core::PieceOpReply) { ++runs; }));
    sized("web", "vyr.piece.webview");
    sp::Step step = ks::WebEval{"web", "1+1", {}, {}, 0.2};
    ScriptResponse reply = vyr::script::run_step_on_main_thread(step);  // nobody pumps
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.retryable);
    EXPECT_TRUE(reply.main_thread_stalled);
    EXPECT_EQ(
        reply.error,
        "main thread did not respond within 0s \u2014 raise VYR_SCRIPT_MAIN_TIMEOUT_SECS if this machine is just slow");
    poster->run_pending();
    EXPECT_EQ(runs, 0) << "the cancelled job is dropped when the UI thread gets to it";
}

TEST_F(DispatchTest, AResentStepTakesTheStalledRunAsItsFirstAttemptAndRetriesWithinItsBudget) {
    vyr::script::set_main_timeout(duration<double>(0.3));
    std::atomic<int> runs = 0;
    std::shared_future<ScriptResponse> first;
    std::optional<vyr::core::PieceOpReply> late;
    vyr::core::piece_op_register(
        "vyr.piece.webview", "vyr.webview.eval",
        std::make_shared<const std::function<void(vyr::core::NodeId, std::string, vyr::core::PieceOpReply)>>(
            [&](vyr::core::NodeId, std::string, vyr::core::PieceOpReply reply) {
                ++runs;
                first.wait();  // the UI thread hangs in the step until the dispatcher gave up
                late = std::move(reply);
            }));
    sized("web", "vyr.piece.webview");
    sp::Step step = ks::WebEval{"web", "1+1", {}, std::string("2"), 1.0};
    first = std::async(std::launch::async, [&] { return vyr::script::run_step_on_main_thread(step); }).share();
    while (first.wait_for(milliseconds(5)) != std::future_status::ready) poster->run_pending();
    EXPECT_TRUE(first.get().main_thread_stalled);

    // The stalled run answers "awaiting the engine"; the page's result comes later.
    ScriptResponse resent = dispatch_pumping(step, *poster, [&] {
        if (!late) return;
        vyr::core::PieceOpReply reply = std::move(*late);
        late.reset();
        reply("2");
    });
    EXPECT_TRUE(resent.ok) << resent.error.value_or("");
    EXPECT_FALSE(resent.main_thread_stalled);
    EXPECT_EQ(runs.load(), 1) << "the evaluation was started once";
}

TEST_F(DispatchTest, AWebEvalMismatchOutlastsTheEvaluationThatFollowsIt) {
    // The engine answers the first evaluation at once and is slow for the next.
    int runs = 0;
    vyr::core::piece_op_register(
        "vyr.piece.webview", "vyr.webview.eval",
        std::make_shared<const std::function<void(vyr::core::NodeId, std::string, vyr::core::PieceOpReply)>>(
            [&](vyr::core::NodeId, std::string, vyr::core::PieceOpReply reply) {
                if (runs++ == 0) reply(R"("Draft")");
            }));
    sized("web", "vyr.piece.webview");
    ScriptResponse reply = dispatch_pumping(ks::WebEval{"web", "document.title", {}, "Notes", 0.6}, *poster);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.retryable);
    EXPECT_EQ(reply.error, "web_eval \"web\": result \"Draft\", expected \"Notes\"");
    EXPECT_GE(runs, 2) << "the evaluation was started again after the mismatch";
}

}  // namespace
