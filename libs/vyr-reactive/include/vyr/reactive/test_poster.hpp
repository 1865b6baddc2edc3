#pragma once
// For tests: posters that queue jobs instead of handing them to a message loop,
// run on the test thread when the test says so. Installed once per process.

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "vyr/reactive/poster.hpp"

namespace vyr::reactive::testing {

class TestPoster {
public:
    struct Delayed {
        std::uint32_t ms;
        Job job;
    };

    // Installs the test posters (the first call does; later calls answer the same instance).
    static TestPoster& install() {
        static TestPoster* instance = [] {
            auto* p = new TestPoster();
            install_main_poster([p](Job job) {
                std::lock_guard lock(p->mutex_);
                p->main_.push_back(std::move(job));
            });
            install_delayed_poster([p](std::uint32_t ms, Job job) {
                std::lock_guard lock(p->mutex_);
                p->delayed_.push_back(Delayed{ms, std::move(job)});
            });
            return p;
        }();
        return *instance;
    }

    // Runs the posted jobs (and those they post) on the calling thread; answers how many ran.
    std::size_t run_pending() {
        std::size_t ran = 0;
        for (;;) {
            Job job;
            {
                std::lock_guard lock(mutex_);
                if (main_.empty()) return ran;
                job = std::move(main_.front());
                main_.pop_front();
            }
            job();
            ++ran;
        }
    }

    std::size_t main_count() {
        std::lock_guard lock(mutex_);
        return main_.size();
    }
    std::size_t delayed_count() {
        std::lock_guard lock(mutex_);
        return delayed_.size();
    }
    // The delay the index-th waiting delayed token was posted with.
    std::uint32_t delayed_ms(std::size_t index) {
        std::lock_guard lock(mutex_);
        return delayed_.at(index).ms;
    }
    // Delivers the index-th waiting delayed token now (as a native timer firing).
    void fire_delayed(std::size_t index) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            job = std::move(delayed_.at(index).job);
            delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(index));
        }
        job();
    }

private:
    TestPoster() = default;
    std::mutex mutex_;
    std::deque<Job> main_;
    std::vector<Delayed> delayed_;
};

}  // namespace vyr::reactive::testing
