/*
 * Runs a script step on the UI thread on behalf of another thread and retries it until it
 * succeeds, fails for good or uses up its time budget. Each attempt posts a job that shares a
 * reply channel with the waiting dispatcher; the job's atomic state decides whether the dispatcher
 * may still cancel it or must let it finish. If the wait ends while an attempt is running, its
 * channel is parked in one mutex-guarded slot, where the next dispatch looks before it posts
 * anything.
 */
#include "vyr/script/dispatch.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/poster.hpp"
#include "vyr/script/executor.hpp"
#include "steps.hpp"

namespace vyr::script {

namespace sp = vyr::script_protocol;
using namespace std::chrono;

// The first reply wins: while one is waiting to be read, a later send changes nothing and returns
// false. The lock is released before the notify so the woken waiter can take it at once.
bool ReplyChannel::send(ScriptResponse response) {
    {
        std::lock_guard lock(mutex);
        if (reply) return false;
        reply = std::move(response);
    }
    ready.notify_all();
    return true;
}

// Tells the waiter that no reply can come any more, so it need not sit out its full wait.
void ReplyChannel::drop_sender() {
    {
        std::lock_guard lock(mutex);
        sender_gone = true;
    }
    ready.notify_all();
}

// Runs on every way a job can end, including being discarded unrun. The null check covers a job
// whose channel has been moved out.
StepJob::~StepJob() {
    if (channel) channel->drop_sender();
}

namespace {
ScriptResponse still_starting(std::string text) {
    ScriptResponse r;
    r.error = std::move(text);
    r.retryable = true;
    return r;
}

// A step whose attempt was already running on the UI thread when the dispatcher
// stopped waiting. A resend of the same step waits for that run and takes its
// reply as its first attempt's, instead of running the step a second time.
struct Stalled {
    Step step;
    std::shared_ptr<ReplyChannel> channel;
};
std::mutex stalled_mutex;
std::optional<Stalled> stalled;

ScriptResponse stalled_reply(duration<double> wait) {
    ScriptResponse r;
    r.error = fmt::format(
        "main thread did not respond within {:.0f}s \u2014 raise VYR_SCRIPT_MAIN_TIMEOUT_SECS if this machine is just "
        "slow",
        wait.count());
    r.main_thread_stalled = true;
    return r;
}

enum class WaitResult { Reply, Timeout, Gone };
// Takes the reply out of the channel, so each reply is read once. Gone means the job was destroyed
// without an answer; Timeout means it may still produce one.
WaitResult wait_reply(ReplyChannel& channel, duration<double> wait, ScriptResponse& out) {
    std::unique_lock lock(channel.mutex);
    bool done = channel.ready.wait_for(lock, wait, [&] { return channel.reply.has_value() || channel.sender_gone; });
    // The reply is tested before sender_gone because a finished job sets both: it sends, then its
    // destructor drops the sender. The other order would lose good replies.
    if (channel.reply) {
        out = std::move(*channel.reply);
        channel.reply.reset();
        return WaitResult::Reply;
    }
    return done ? WaitResult::Gone : WaitResult::Timeout;
}
}  // namespace

// How long a step may keep being retried. Kinds without a timeout get 5 seconds, as do zero,
// negative and NaN values; 90000 is held at 86400.
duration<double> step_budget(const Step& step) {
    std::optional<double> timeout;
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, sp::steps::WaitFor> || std::is_same_v<K, sp::steps::WebEval> ||
                          std::is_same_v<K, sp::steps::AssertText> || std::is_same_v<K, sp::steps::Screenshot> ||
                          std::is_same_v<K, sp::steps::RunTests>)
                timeout = k.timeout_secs;
            // A long text put into a page answers once the page holds it.
            if constexpr (std::is_same_v<K, sp::steps::Input>)
                if (k.text && k.text->size() > steps::kInputKeyTypingMax) timeout = 60.0;
        },
        step.kind);
    // Durations beyond a day are held at a day: the arithmetic stays finite.
    if (timeout && std::isfinite(*timeout) && *timeout > 0) return duration<double>(std::min(*timeout, 86400.0));
    // Infinity fails the isfinite test above but still asks for the longest wait, so it gets the
    // one-day cap and not the default.
    if (timeout && std::isinf(*timeout) && *timeout > 0) return duration<double>(86400.0);
    return duration<double>(5.0);
}

// Accepts only a complete, positive, finite number: "1.5" gives 1.5 s, while "30s", "0", an empty
// string or null gives the 30 s fallback. Values above a day are cut to 86400.
duration<double> parse_main_timeout(const char* text) noexcept {
    constexpr duration<double> fallback(30.0);
    if (!text) return fallback;
    std::string_view s(text);
    double value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (s.empty() || error != std::errc() || end != s.data() + s.size() || !std::isfinite(value) || value <= 0)
        return fallback;
    return duration<double>(std::min(value, 86400.0));
}

namespace {
std::atomic<double> main_timeout_secs{30.0};
}

void set_main_timeout(duration<double> timeout) noexcept { main_timeout_secs.store(timeout.count()); }

duration<double> main_timeout() noexcept { return duration<double>(main_timeout_secs.load()); }

void ui_step_job(StepJob job) {
    auto expected = static_cast<std::uint8_t>(JobState::Queued);
    // Queued to Running here competes with Queued to Cancelled in the dispatcher. Exactly one
    // exchange succeeds, so a step reported as cancelled cannot run later.
    if (!job.channel->state.compare_exchange_strong(expected, static_cast<std::uint8_t>(JobState::Running)))
        return;  // cancelled before it ran
    ScriptResponse reply;
    if (!vyr::core::tree_installed()) reply = still_starting("the app is still starting");
    else reply = run_step_with_evidence(std::move(job.step), job.request_number);
    // Done is stored before the reply is sent. A dispatcher whose wait ends between the two sees
    // Done and waits briefly for the reply instead of reporting a stall.
    job.channel->state.store(static_cast<std::uint8_t>(JobState::Done));
    job.channel->send(std::move(reply));
}

namespace {
// The still-running attempt of this very step, when the last dispatch stalled on it.
std::shared_ptr<ReplyChannel> take_stalled_run(const Step& step) {
    std::lock_guard lock(stalled_mutex);
    if (!stalled) return nullptr;
    Stalled previous = std::move(*stalled);
    stalled.reset();
    return previous.step == step ? std::move(previous.channel) : nullptr;
}
}  // namespace

// Blocks the calling thread, so it must not be called on the UI thread, which has to be free to
// run the posted job.
ScriptResponse run_step_on_main_thread(const Step& step) {
    duration<double> budget = step_budget(step);
    auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(budget);
    // One attempt may wait longer than the retry budget: with a 5 s budget and a 30 s main timeout
    // it waits 30 s, with a 60 s budget it waits 60 s.
    duration<double> wait = std::max(budget, main_timeout());
    // A resend of a step that is still running takes that run as its first attempt.
    std::shared_ptr<ReplyChannel> resumed = take_stalled_run(step);

    // Taken once, outside the loop, so that all attempts posted by this call carry the same number
    // and polled handlers can recognise them.
    std::uint32_t number = take_request_number();
    for (;;) {
        ScriptResponse reply;
        if (resumed) {
            // The exchange clears resumed, so if the old run's reply is retryable the next round
            // posts a fresh job.
            std::shared_ptr<ReplyChannel> channel = std::exchange(resumed, nullptr);
            switch (wait_reply(*channel, wait, reply)) {
                case WaitResult::Reply: break;
                case WaitResult::Gone: return stalled_reply(wait);
                case WaitResult::Timeout: {
                    std::lock_guard lock(stalled_mutex);
                    stalled = Stalled{step, std::move(channel)};
                    return stalled_reply(wait);
                }
            }
        } else if (!vyr::reactive::main_poster_installed()) {
            reply = still_starting("the app is still starting (its UI thread is not running yet)");
        } else {
            auto channel = std::make_shared<ReplyChannel>();
            auto job = std::make_shared<StepJob>(channel, step, number);
            vyr::reactive::post_to_main_script([job]() mutable { ui_step_job(std::move(*job)); });
            // Gives up this thread's reference so the posted closure is the last owner. If the
            // queue discards the closure, the job is destroyed and the wait ends as Gone.
            job.reset();
            WaitResult got = wait_reply(*channel, wait, reply);
            if (got != WaitResult::Reply) {
                // A failed exchange writes the actual state back into queued; the tests below read
                // that value to tell Done from Running.
                auto queued = static_cast<std::uint8_t>(JobState::Queued);
                bool cancelled =
                    channel->state.compare_exchange_strong(queued, static_cast<std::uint8_t>(JobState::Cancelled));
                if (!cancelled && queued == static_cast<std::uint8_t>(JobState::Done) &&
                    wait_reply(*channel, seconds(1), reply) == WaitResult::Reply) {
                    got = WaitResult::Reply;  // it finished just as the wait ended
                } else {
                    if (!cancelled && queued == static_cast<std::uint8_t>(JobState::Running)) {
                        std::lock_guard lock(stalled_mutex);
                        stalled = Stalled{step, channel};
                    }
                    return stalled_reply(wait);
                }
            }
        }
        if (reply.ok || !reply.retryable) return reply;
        // Checked after the attempt, so a step is tried at least once and its last real reply is
        // what the caller gets.
        if (steady_clock::now() > deadline) return reply;
        std::this_thread::sleep_for(milliseconds(reply.fast_retry ? 16 : 100));
    }
}

void dispatch_reset_for_tests() {
    std::lock_guard lock(stalled_mutex);
    stalled.reset();
}

}  // namespace vyr::script
