#pragma once
// The blocking-job pool: worker threads named "vyr-blocking", started on demand
// (at most the processor count clamped to 4..32) and retired after 2 s idle.
// A UI task hands it work and polls a one-shot result slot; the work's value or
// failure completes the slot and wakes the task.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "vyr/reactive/poster.hpp"

namespace vyr::reactive {

enum class BlockingJobError : std::uint8_t { Panicked, NeverRan };

// "the blocking job panicked" / "the blocking job never ran: no pool thread could start"
std::string_view blocking_job_error_text(BlockingJobError error) noexcept;

// Wakes the waiting task; may be called from any thread.
using Waker = std::function<void()>;

inline constexpr std::chrono::milliseconds kBlockingIdleTimeout{2000};

// The processor count clamped to 4..32 (4 when unknown, given as 0).
unsigned blocking_pool_max_threads_for(unsigned processors) noexcept;

// Queues a job on the pool (created on first use). Any thread.
void blocking_pool_submit(Job job);

struct BlockingPoolStats {
    std::size_t threads = 0;
    std::size_t idle = 0;
    std::size_t queued = 0;
    std::size_t max_threads = 0;
};
BlockingPoolStats blocking_pool_stats();

namespace detail {
// Stands in for a failing thread start (tests): while set, no thread can start.
void blocking_pool_fail_thread_start_for_tests(bool fail);
}  // namespace detail

// The slot shared by one job and its waiting task.
template <class T>
struct ResultSlot {
    std::mutex mutex;
    std::optional<std::expected<T, BlockingJobError>> outcome;
    Waker waker;
    bool closed = false;
};

// The waiting side of a blocking job. Dropping it before it answered ready sets
// the job's cancellation flag: a job not started by then is skipped.
template <class T>
class BlockingJob {
public:
    BlockingJob(std::shared_ptr<ResultSlot<T>> slot, std::shared_ptr<std::atomic<bool>> cancelled)
        : slot_(std::move(slot)), cancelled_(std::move(cancelled)) {}
    BlockingJob(BlockingJob&&) noexcept = default;
    BlockingJob& operator=(BlockingJob&& other) noexcept {
        if (this != &other) {
            cancel();
            slot_ = std::move(other.slot_);
            cancelled_ = std::move(other.cancelled_);
            done_ = other.done_;
        }
        return *this;
    }
    ~BlockingJob() { cancel(); }

    // Ready (the value or the error) or pending (nullopt, the waker stored).
    std::optional<std::expected<T, BlockingJobError>> poll(const Waker& waker) {
        std::unique_lock lock(slot_->mutex);
        if (slot_->outcome) {
            std::optional<std::expected<T, BlockingJobError>> out = std::move(slot_->outcome);
            slot_->outcome.reset();
            done_ = true;
            return out;
        }
        if (slot_->closed) {
            done_ = true;
            return std::expected<T, BlockingJobError>(std::unexpect, BlockingJobError::NeverRan);
        }
        slot_->waker = waker;
        return std::nullopt;
    }

private:
    void cancel() noexcept {
        if (cancelled_ && !done_) cancelled_->store(true, std::memory_order_release);
    }
    std::shared_ptr<ResultSlot<T>> slot_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    bool done_ = false;
};

template <class T>
std::optional<std::expected<T, BlockingJobError>> blocking_job_poll(BlockingJob<T>& job, const Waker& waker) {
    return job.poll(waker);
}

namespace detail {

// The pool job around a work callback. Dropped without an outcome (never ran,
// or cancelled), it closes the slot so the waiter sees Never ran.
template <class T, class F>
class BlockingWork {
public:
    BlockingWork(F work, std::shared_ptr<ResultSlot<T>> slot, std::shared_ptr<std::atomic<bool>> cancelled)
        : work_(std::move(work)), slot_(std::move(slot)), cancelled_(std::move(cancelled)) {}
    BlockingWork(BlockingWork&&) noexcept = default;
    BlockingWork& operator=(BlockingWork&&) = delete;
    ~BlockingWork() {
        if (!slot_) return;
        Waker waker;
        {
            std::lock_guard lock(slot_->mutex);
            slot_->closed = true;
            waker = std::move(slot_->waker);
        }
        if (waker) waker();
    }

    void operator()() {
        if (cancelled_->load(std::memory_order_acquire)) return;
        std::expected<T, BlockingJobError> outcome(std::unexpect, BlockingJobError::Panicked);
        try {
            outcome = std::expected<T, BlockingJobError>(std::in_place, std::invoke(std::move(work_)));
        } catch (...) {}
        Waker waker;
        {
            std::lock_guard lock(slot_->mutex);
            slot_->outcome = std::move(outcome);
            waker = std::move(slot_->waker);
        }
        slot_.reset();
        if (waker) waker();
    }

private:
    F work_;
    std::shared_ptr<ResultSlot<T>> slot_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace detail

// Submits `work` (producing a T) to the pool and answers its waiting side.
template <class F>
auto spawn_blocking(F&& work) -> BlockingJob<std::invoke_result_t<std::decay_t<F>&&>> {
    using T = std::invoke_result_t<std::decay_t<F>&&>;
    auto slot = std::make_shared<ResultSlot<T>>();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    blocking_pool_submit(Job(detail::BlockingWork<T, std::decay_t<F>>(std::forward<F>(work), slot, cancelled)));
    return BlockingJob<T>(std::move(slot), std::move(cancelled));
}

}  // namespace vyr::reactive
