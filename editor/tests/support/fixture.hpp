/*
 * Lets editor coroutines run to completion inside an ordinary GoogleTest body.
 * `EditorFixture::SetUp` installs a manual poster and wires `FakePage` and the dialog lambdas to
 * members of the fixture, which hold both the scripted choices and the records. `run` and
 * `run_void` spawn a task on that poster and pump it through `settle` until the task reports its
 * end. A test therefore sets choices before the run and reads the records after it.
 */
#pragma once
// A stand-in page that records what the host sends and answers from a script,
// stand-in dialogs, and a fixture that runs UI tasks on the test thread with a
// private folder for files and for the preferences store.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "page.hpp"
#include "requests.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "tests/support/process_testing.hpp"

// Readable failures: a reply prints as its JSON or its error name.
namespace nlohmann {
// GoogleTest finds `PrintTo` by argument-dependent lookup, and the JSON value type inside the
// reply is what brings this namespace into the search.
inline void PrintTo(const vyr::editor::PageReply& reply, std::ostream* os) {
    if (reply) *os << reply->dump();
    else *os << "error " << reply.error();
}
}  // namespace nlohmann

namespace vyr::editor::testing {

namespace fs = std::filesystem;

struct SentCall {
    std::string method;
    Json value;
};

class FakePage final : public PageLink {
public:
    std::vector<SentCall> calls;
    std::vector<std::pair<std::string, std::string>> streams;
    // Answers by method; a method without an entry answers null.
    std::map<std::string, PageReply> answers;
    // When set, every byte stream fails with this error, though it is still recorded first.
    std::optional<std::string> stream_error;
    // Starts out connected with epoch 1. A different number stands for a reloaded page and an
    // empty value for a lost connection.
    std::optional<std::uint64_t> current_epoch = 1;
    // JSON text, not a boolean: the default `true` is the one result that lets a session start.
    std::expected<std::string, std::string> eval_answer = std::string("true");
    // Runs while the evaluation is under way (a reload, say).
    std::function<void()> during_eval;
    std::string evaluated;
    // Shares ownership with the sender, so the text stays alive and a test can compare the pointer
    // as well as the content.
    std::vector<std::shared_ptr<const std::string>> streamed;  // the texts as handed over
    std::vector<std::string> order;                            // calls and streams by method, as they went out
    int reconnects = 0;
    std::function<void()> on_reconnect;
    // Counts every hold ever taken and never goes down, while `holds_alive` drops again as holds
    // are released.
    int holds_taken = 0;
    int holds_alive = 0;

    vyr::core::Task<PageReply> call(std::string method, Json value, std::uint32_t) override {
        calls.push_back({method, value});
        // `calls` and `streams` are separate lists, so only `order` shows how the two interleave;
        // streams carry the prefix `$bytes ` there.
        order.push_back(method);
        auto it = answers.find(method);
        co_return it == answers.end() ? PageReply(Json(nullptr)) : it->second;
    }
    vyr::core::Task<std::expected<void, std::string>> send_bytes(std::string method,
                                                                 std::shared_ptr<const std::string> bytes) override {
        streams.emplace_back(method, *bytes);
        order.push_back("$bytes " + method);
        streamed.push_back(bytes);
        if (stream_error) co_return std::unexpected(*stream_error);
        co_return std::expected<void, std::string>();
    }
    std::optional<std::uint64_t> epoch() override { return current_epoch; }
    vyr::core::Task<std::expected<std::string, std::string>> eval(std::string script) override {
        evaluated = script;
        // Runs before the answer is read, so the hook can change `eval_answer` as well as the
        // epoch.
        if (during_eval) during_eval();
        co_return eval_answer;
    }
    void reconnect() override {
        ++reconnects;
        if (on_reconnect) on_reconnect();
    }
    std::shared_ptr<void> hold_call_deadlines() override {
        ++holds_taken;
        ++holds_alive;
        // The pointer owns nothing: its deleter only lowers the count when the last copy goes. It
        // refers to the page by raw address, so a hold must not outlive the page.
        return std::shared_ptr<void>(this, [](void* page) { --static_cast<FakePage*>(page)->holds_alive; });
    }
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.method);
        return out;
    }
};

// A file that cannot be opened reads as an empty string, so an empty result does not prove that
// the file exists.
inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Replaces any earlier content. The parent folder must already exist, because opening the stream
// does not create it.
inline void spit(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        poster_ = &vyr::reactive::testing::TestPoster::install();
        vyr::core::tasks_reset_for_tests();
        poster_->run_pending();
        // The folder and both variables are in place before any test body touches the preferences,
        // which keeps the stored values inside this test's own directory.
        fs::create_directories(dir_ / "prefs");
        ::setenv("VYR_PREFS_DIR", (dir_ / "prefs").c_str(), 1);
        ::setenv("VYR_APP_ID", "org.vyr.editor-test", 1);
        page_ = std::make_shared<FakePage>();
        workspace_ = workspace_state_new();
        flags_ = std::make_shared<SessionFlags>();
        dialogs_ = std::make_shared<EditorDialogs>();
        dialogs_->open_many = [this]() -> vyr::core::Task<std::vector<std::string>> {
            ++dialogs_shown_;
            // Taken at the moment the dialog shows, because the hold may be gone by the time the
            // test looks.
            holds_in_dialog_.push_back(page_->holds_alive);
            co_return open_choice_;
        };
        dialogs_->save = [this](vyr::pieces::SaveOptions options)
            -> vyr::core::Task<std::expected<std::optional<std::string>, vyr::pieces::DialogIoError>> {
            ++dialogs_shown_;
            holds_in_dialog_.push_back(page_->holds_alive);
            suggested_ = options.file_name;
            if (hold_save_) {
                // `settle` does not fire delays of 60000 ms or more, so the dialog stays open
                // until the test fires the timer itself. The body uses its captured `this` after
                // the wait, so the lambda in `dialogs_` must not be replaced meanwhile.
                vyr::core::UiTimer wait(60000);
                co_await wait;
            }
            // The checks go from failure to cancel to success: an error wins over a chosen path,
            // and no path is a successful result holding nothing.
            if (save_failure_) co_return std::unexpected(*save_failure_);
            if (!save_choice_) co_return std::optional<std::string>();
            // With `save_corrupt_` the file gets one extra byte, yet the dialog still reports
            // success, so only reading the file back reveals the difference.
            spit(*save_choice_, save_corrupt_ ? options.data + "!" : options.data);
            co_return std::optional<std::string>(*save_choice_);
        };
        dialogs_->alert = [this](std::string text) -> vyr::core::Task<void> {
            alerts_.push_back(std::move(text));
            co_return;
        };
    }
    // Runs while the fixture's members still exist, which tasks left over from the test may refer
    // to.
    void TearDown() override { vyr::core::tasks_reset_for_tests(); }

    // Each call builds a new context around the same page, workspace and dialogs, so hooks added
    // to one are absent from the next.
    RequestContext context() {
        RequestContext c{page_, workspace_, std::nullopt, dialogs_, {}};
        c.set_title = [this](std::string t) { titles_.push_back(std::move(t)); };
        return c;
    }

    // Runs the task to its end, letting blocking jobs finish (bounded, not a timing check).
    template <class T>
    T run(vyr::core::Task<T> task) {
        // The result is shared with the task, so one that ends after `run` has given up still
        // writes to live memory. For the same reason `body` takes parameters and captures nothing:
        // parameters are kept in the coroutine frame, captures are not.
        auto out = std::make_shared<std::optional<T>>();
        auto body = [](vyr::core::Task<T> t, std::shared_ptr<std::optional<T>> o) -> vyr::core::Task<void> {
            T value = co_await std::move(t);
            o->emplace(std::move(value));
        };
        vyr::core::spawn_on_ui(body(std::move(task), out));
        settle([&] { return out->has_value(); });
        EXPECT_TRUE(out->has_value()) << "the task did not finish";
        // `T` must be default-constructible, since a task that did not finish yields an empty
        // value alongside the failed check.
        if (!out->has_value()) return T{};
        return std::move(**out);
    }
    void run_void(vyr::core::Task<void> task) {
        auto done = std::make_shared<bool>(false);
        auto body = [](vyr::core::Task<void> t, std::shared_ptr<bool> d) -> vyr::core::Task<void> {
            co_await std::move(t);
            *d = true;
        };
        vyr::core::spawn_on_ui(body(std::move(task), done));
        settle([&] { return *done; });
        EXPECT_TRUE(*done) << "the task did not finish";
    }
    template <class F>
    void settle(F finished) {
        // Allows at most 2000 turns, and a turn that found no work sleeps for 1 ms, so a task that
        // never ends gives up after roughly two seconds of idling or somewhat more.
        for (int i = 0; i < 2000 && !finished(); ++i) {
            if (poster_->run_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            while (poster_->delayed_count() > 0 && poster_->delayed_ms(0) < 60000) poster_->fire_delayed(0);
        }
        // Runs whatever the last turn queued, so the test does not read its records with ready
        // work still waiting.
        poster_->run_pending();
    }

    PageReply request(std::string method, Json value) {
        return run(handle_page_request(context(), std::move(method), std::move(value)));
    }
    // Sends the text as one open chunk and then an empty closing chunk carrying the total length.
    // For `abc` these are `abc` at 0 and an empty chunk at 3; empty text sends only the closing
    // chunk, at 0.
    void upload(std::string_view text, std::uint64_t stream = 1) {
        auto ws = workspace_->borrow();
        if (!text.empty()) {
            ASSERT_FALSE(finish_upload(*ws, UploadChunk{"save", std::string(text), stream, 0, false}));
        }
        ASSERT_FALSE(finish_upload(*ws, UploadChunk{"save", "", stream, text.size(), true}));
    }
    fs::path file(std::string name, std::string_view content) {
        fs::path p = dir_ / name;
        spit(p, content);
        return p;
    }

    vyr::reactive::testing::TestPoster* poster_ = nullptr;
    // Must be declared before `dir_`, whose initialiser reads its path; members are initialised in
    // declaration order.
    vyr::process::testing::TempDir temp_;
    fs::path dir_ = temp_.path();
    std::shared_ptr<FakePage> page_;
    SharedWorkspace workspace_;
    SharedFlags flags_;
    std::shared_ptr<EditorDialogs> dialogs_;
    std::vector<std::string> open_choice_;
    // Empty means that the person cancels the save dialog.
    std::optional<fs::path> save_choice_;
    bool save_corrupt_ = false;
    std::optional<vyr::pieces::DialogIoError> save_failure_;
    bool hold_save_ = false;
    int dialogs_shown_ = 0;
    // The page's deadline holds alive as each dialog showed.
    std::vector<int> holds_in_dialog_;
    std::string suggested_;
    std::vector<std::string> alerts_;
    std::vector<std::string> titles_;
};

}  // namespace vyr::editor::testing
