#pragma once
// Steps arrive on the server thread and run on the UI thread: each attempt is
// a posted job with a reply channel of one and a state the dispatcher and the
// job share; a retryable reply is tried again until the step's budget is spent.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "vyr/script_protocol/reply.hpp"
#include "vyr/script_protocol/step.hpp"

namespace vyr::script {

using vyr::script_protocol::ScriptResponse;
using vyr::script_protocol::Step;

// Queued until the UI thread takes it; a job taken while cancelled never runs.
enum class JobState : std::uint8_t { Queued = 0, Running = 1, Done = 2, Cancelled = 3 };

// The channel of one attempt: at most one reply, and a mark once the job is gone.
struct ReplyChannel {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<ScriptResponse> reply;
    bool sender_gone = false;
    std::atomic<std::uint8_t> state{static_cast<std::uint8_t>(JobState::Queued)};

    // False when a reply was already sent.
    bool send(ScriptResponse response);
    void drop_sender();
};

struct StepJob {
    std::shared_ptr<ReplyChannel> channel;
    Step step;
    std::uint32_t request_number = 0;

    StepJob(std::shared_ptr<ReplyChannel> c, Step s, std::uint32_t n)
        : channel(std::move(c)), step(std::move(s)), request_number(n) {}
    StepJob(StepJob&&) noexcept = default;
    StepJob& operator=(StepJob&&) noexcept = default;
    ~StepJob();
};

// The step's budget: 5 s, or its timeout_secs for the kinds that carry one.
std::chrono::duration<double> step_budget(const Step& step);
// A VYR_SCRIPT_MAIN_TIMEOUT_SECS text: a plain decimal number of seconds, finite
// and above 0, read the same in every locale (no blanks, no sign, no hex);
// anything else, or no text, means 30 s.
std::chrono::duration<double> parse_main_timeout(const char* text) noexcept;
// The main timeout of every dispatch: fixed once when the server starts, so the
// server thread never reads the environment (30 s until then).
void set_main_timeout(std::chrono::duration<double> timeout) noexcept;
std::chrono::duration<double> main_timeout() noexcept;

// Server thread: runs the step on the UI thread and answers its reply.
ScriptResponse run_step_on_main_thread(const Step& step);

// UI thread: the job's body.
void ui_step_job(StepJob job);

// The next request number (first 1, wraps at 32 bits).
std::uint32_t take_request_number();

// Forgets a step left running by a stalled attempt (tests).
void dispatch_reset_for_tests();

}  // namespace vyr::script
