/*
 * Follows a dialog from request to answer: a task awaits a presentation, which is either handed to
 * the `present` port or recorded for a driver, and the answer wakes the task through the poster.
 * The fixture swaps the process-wide runtime ports for recorders, so a test sees which ids were
 * shown and which were dismissed. Answers come in by two routes, `present_respond` for the native
 * side and `dialog_respond` for a driver. A table test at the end covers how native results are
 * decoded.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/test_poster.hpp"

namespace {

using vyr::core::DialogMode;
using vyr::spec::DialogResponse;
using vyr::spec::DialogSpec;

// Only the title varies, so a test can build an equal spec again and compare it with the one that
// was recorded.
DialogSpec message(std::string title) {
    return DialogSpec{DialogSpec::Message{std::move(title), {{"OK", 0}}, std::nullopt, 0}};
}

class PresentTest : public ::testing::Test {
protected:
    void SetUp() override {
        poster_ = &vyr::reactive::testing::TestPoster::install();
        // Tasks of an earlier test are dropped before their posted wakes run.
        vyr::core::tasks_reset_for_tests();
        poster_->run_pending();
        // The tests name presentations by literal ids counted from 1, so each must start from a
        // reset state.
        vyr::core::present_reset_for_tests();
        vyr::core::runtime_ports() = {};
        vyr::core::runtime_ports().present = [this](std::uint64_t id, const DialogSpec&) { shown_.push_back(id); };
        vyr::core::runtime_ports().dialog_respond = [this](std::uint64_t id) { dismissed_.push_back(id); };
        ::unsetenv("VYR_TEST_DIALOGS");
    }
    // A presentation left pending would refuse the next test's mode switch.
    void TearDown() override {
        // The test's local answers are already gone here, while an unfinished task still holds a
        // pointer to one. Dropping the tasks before the posted wakes run keeps a resumed task from
        // writing through it.
        vyr::core::tasks_reset_for_tests();
        poster_->run_pending();
        vyr::core::present_reset_for_tests();
        // The recording ports capture the fixture, so they must not outlive it.
        vyr::core::runtime_ports() = {};
        ::unsetenv("VYR_TEST_DIALOGS");
    }
    // Spawns a task that presents `spec` and records its answer.
    vyr::core::TaskId ask(DialogSpec spec, std::optional<DialogResponse>& answer) {
        // The lambda captures nothing and takes its state as parameters: those are copied into the
        // coroutine frame, while captures would die with the closure when `ask` returns. `answer`
        // must outlive the task or the task must be dropped first.
        auto body = [](DialogSpec s, std::optional<DialogResponse>* out) -> vyr::core::Task<void> {
            *out = co_await vyr::core::present_request_new(std::move(s));
        };
        // Spawning already polls the task once, which is why tests see the dialog shown right
        // after `ask`, with no poster turn between.
        return vyr::core::spawn_on_ui(body(std::move(spec), &answer));
    }
    vyr::reactive::testing::TestPoster* poster_ = nullptr;
    std::vector<std::uint64_t> shown_, dismissed_;
};

TEST_F(PresentTest, NativeModeShowsOnceAndTheAnswerWakesTheTask) {
    std::optional<DialogResponse> answer;
    auto task = ask(message("Save?"), answer);
    EXPECT_EQ(shown_, (std::vector<std::uint64_t>{1}));
    vyr::core::task_poll(task);  // a later poll does not show it again
    EXPECT_EQ(shown_.size(), 1u);
    vyr::core::present_respond(1, DialogResponse{DialogResponse::Button{2}});
    EXPECT_FALSE(answer) << "the task resumes on a later turn";
    poster_->run_pending();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (DialogResponse{DialogResponse::Button{2}}));
    vyr::core::present_respond(1, DialogResponse{DialogResponse::Cancelled{}});  // late: dropped
}

TEST_F(PresentTest, ScriptedModeRecordsAndTheDriverAnswers) {
    ::setenv("VYR_TEST_DIALOGS", "scripted", 1);
    std::optional<DialogResponse> answer;
    ask(message("Open"), answer);
    EXPECT_TRUE(shown_.empty());
    auto oldest = vyr::core::dialog_pending_oldest();
    ASSERT_TRUE(oldest);
    EXPECT_EQ(oldest->first, 1u);
    EXPECT_EQ(oldest->second, message("Open"));
    EXPECT_TRUE(vyr::core::dialog_respond(1, DialogResponse{DialogResponse::Button{0}}));
    // The first answer took the pending entry, so a second one for the same id finds nothing and
    // reports false.
    EXPECT_FALSE(vyr::core::dialog_respond(1, DialogResponse{DialogResponse::Button{0}}));
    EXPECT_TRUE(dismissed_.empty()) << "a recorded presentation has no native dialog to dismiss";
    poster_->run_pending();
    EXPECT_EQ(answer, (DialogResponse{DialogResponse::Button{0}}));
}

TEST_F(PresentTest, ModeComesFromTheEnvironmentExactly) {
    for (const char* v : {"Scripted", "scripted ", "yes"}) {
        // Each value starts from a reset, so a mode taken from the previous value cannot decide
        // the result.
        vyr::core::present_reset_for_tests();
        ::setenv("VYR_TEST_DIALOGS", v, 1);
        EXPECT_EQ(vyr::core::dialog_mode(), DialogMode::Native) << v;
    }
}

TEST_F(PresentTest, OldestPendingAndModeSwitchRules) {
    std::optional<DialogResponse> a, b, c;
    ask(message("1"), a);
    ask(message("2"), b);
    ask(message("3"), c);
    // Answered out of order: 1 and 3 stay pending, so the oldest is still 1.
    vyr::core::present_respond(2, DialogResponse{DialogResponse::Cancelled{}});
    EXPECT_EQ(vyr::core::dialog_pending_oldest()->first, 1u);
    auto refused = vyr::core::dialog_mode_set(DialogMode::Scripted);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "answer pending dialogs with respond before changing dialog_mode");
    // Choosing the mode already in force is accepted even with 1 and 3 pending; only a real change
    // is refused.
    EXPECT_TRUE(vyr::core::dialog_mode_set(DialogMode::Native));
    // Answering on the user's behalf dismisses the native dialog.
    EXPECT_TRUE(vyr::core::dialog_respond(1, DialogResponse{DialogResponse::Cancelled{}}));
    EXPECT_EQ(dismissed_, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(vyr::core::dialog_pending_oldest()->first, 3u);
    vyr::core::present_respond(3, DialogResponse{DialogResponse::Cancelled{}});
    EXPECT_TRUE(vyr::core::dialog_mode_set(DialogMode::Scripted));
}

TEST_F(PresentTest, AnswerDuringTheShowIsNotLost) {
    // A backend that answers while showing (a dialog that closes at once).
    vyr::core::runtime_ports().present = [](std::uint64_t id, const DialogSpec&) {
        vyr::core::present_respond(id, DialogResponse{DialogResponse::Text{"now"}});
    };
    std::optional<DialogResponse> answer;
    auto task = ask(message("x"), answer);
    // The answer arrives inside the first poll, so the task finishes within the spawn and no
    // `run_pending` is needed.
    EXPECT_EQ(answer, (DialogResponse{DialogResponse::Text{"now"}}));
    EXPECT_TRUE(vyr::core::task_is_done(task));
}

TEST_F(PresentTest, NoTreeStops) {
    vyr::core::runtime_ports().present = nullptr;
    // Creating the request does not touch the port; the missing one is noticed at the first poll.
    // The request is polled directly, without a task, so the panic reaches this test.
    auto request = vyr::core::present_request_new(message("x"));
    try {
        (void)request.poll(vyr::core::Waker(1));
        FAIL();
    } catch (const vyr::Panic& p) {
        EXPECT_EQ(p.message(), "vyr: no tree installed on this thread");
    }
}

TEST(DialogResponseTest, FromNativeResult) {
    using R = DialogResponse;
    // `kind` picks the alternative: 1 is a button taken from `number`, 2 is text, 3 is a list of
    // paths split at 0x1F, and the other values tried here give Cancelled whatever `number` and
    // `text` hold.
    struct Case {
        std::int32_t kind;
        std::uint64_t number;
        const char* text;
        R expected;
    } cases[] = {
        {1, 2, "", R{R::Button{2}}},
        {2, 0, "typed", R{R::Text{"typed"}}},
        {3, 0, "/a\x1F/b c", R{R::Paths{{"/a", "/b c"}}}},
        {3, 0, "/only", R{R::Paths{{"/only"}}}},
        // Every piece is kept, empty ones too, so an empty text is one empty path.
        {3, 0, "", R{R::Paths{{""}}}},
        {3, 0, "/a\x1F\x1F/b", R{R::Paths{{"/a", "", "/b"}}}},
        {0, 0, "", R{R::Cancelled{}}},
        {7, 1, "x", R{R::Cancelled{}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vyr::core::dialog_response_from_native(c.kind, c.number, c.text), c.expected) << c.kind;
}

}  // namespace
