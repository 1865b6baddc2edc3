/*
 * Runs blocking jobs on a small pool of detached threads that grows on demand and shrinks when
 * idle. A submit queues the job under the pool's mutex, starts a worker if more jobs wait than
 * workers are idle, and wakes one waiter. Workers take jobs from the front and run them with the
 * mutex released. The queue and the counters are read and written under that one mutex.
 */
#include "vyr/reactive/blocking.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>

#include "runtime_internal.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"

namespace vyr::reactive {

namespace {

// `threads` counts the started workers that have not left; `idle` counts those inside the timed
// wait, including one already notified that has not yet retaken the mutex.
struct BlockingPool {
    std::mutex mutex;
    std::deque<Job> queue;
    std::size_t threads = 0;
    std::size_t idle = 0;
    std::size_t max_threads = 4;
    std::condition_variable job_queued;
};

std::atomic<bool> fail_thread_start{false};

BlockingPool* blocking_pool_init() {
    auto* pool = new BlockingPool();
    pool->max_threads = blocking_pool_max_threads_for(std::thread::hardware_concurrency());
    return pool;
}

// Created on the first submit and never destroyed: detached workers may still use it at exit.
BlockingPool& blocking_pool_init_once() {
    static BlockingPool* pool = blocking_pool_init();
    return *pool;
}

void worker_loop(BlockingPool& pool) {
    pthread_setname_np(pthread_self(), "vyr-blocking");
    std::unique_lock lock(pool.mutex);
    for (;;) {
        while (pool.queue.empty()) {
            ++pool.idle;
            std::cv_status status = pool.job_queued.wait_for(lock, kBlockingIdleTimeout);
            --pool.idle;
            // A timeout alone is not enough to leave: a job may have been queued before the mutex
            // was retaken. The count drops under the same lock, so the next submit sees that this
            // worker is gone.
            if (status == std::cv_status::timeout && pool.queue.empty()) {
                --pool.threads;
                return;
            }
        }
        Job job = std::move(pool.queue.front());
        pool.queue.pop_front();
        lock.unlock();
        // Result jobs contain their work's failure themselves; nothing else may end the thread.
        try {
            job();
        } catch (...) {
            vyr::process::log_error(detail::kLogTarget, "a blocking job failed: {}",
                                    vyr::process::panic_message(std::current_exception()));
        }
        // Destroys the job's captures before the mutex is retaken, so a destructor that submits
        // another job cannot deadlock.
        job = nullptr;
        lock.lock();
    }
}

bool start_worker(BlockingPool& pool) {
    if (fail_thread_start.load(std::memory_order_relaxed)) return false;
    try {
        std::thread([&pool] { worker_loop(pool); }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

std::string_view blocking_job_error_text(BlockingJobError error) noexcept {
    switch (error) {
        case BlockingJobError::Panicked: return "the blocking job panicked";
        case BlockingJobError::NeverRan: return "the blocking job never ran: no pool thread could start";
    }
    return "the blocking job failed";
}

// Zero means the processor count is unknown. Otherwise 2 gives 4, 12 gives 12 and 64 gives 32.
unsigned blocking_pool_max_threads_for(unsigned processors) noexcept {
    if (processors == 0) return 4;
    return std::clamp(processors, 4u, 32u);
}

void blocking_pool_submit(Job job) {
    BlockingPool& pool = blocking_pool_init_once();
    std::unique_lock lock(pool.mutex);
    pool.queue.push_back(std::move(job));
    // With one idle worker, a first job starts no thread; a second one queued before that worker
    // wakes makes 2 > 1 and does.
    if (pool.queue.size() > pool.idle && pool.threads < pool.max_threads) {
        if (start_worker(pool)) {
            // The new worker blocks on the mutex held here, so it is counted before it can run or
            // leave.
            ++pool.threads;
        } else if (pool.threads == 0) {
            // With other workers alive the job stays queued for them. With none, it is taken back
            // out and destroyed only after the unlock.
            Job dropped = std::move(pool.queue.back());
            pool.queue.pop_back();
            lock.unlock();
            return;  // dropping it tells its waiter it never ran
        }
    }
    pool.job_queued.notify_one();
}

BlockingPoolStats blocking_pool_stats() {
    BlockingPool& pool = blocking_pool_init_once();
    std::lock_guard lock(pool.mutex);
    return BlockingPoolStats{pool.threads, pool.idle, pool.queue.size(), pool.max_threads};
}

namespace detail {
void blocking_pool_fail_thread_start_for_tests(bool fail) { fail_thread_start.store(fail); }
}  // namespace detail

}  // namespace vyr::reactive
