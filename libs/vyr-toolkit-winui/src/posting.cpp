// Jobs posted to the UI thread, now or after a delay.

#include <memory>
#include <utility>

#include "vyr/process/ffi_guard.hpp"
#include "vyr/winui/run.hpp"

namespace vyr::winui {

namespace {

struct PostedJob {
    vyr::reactive::Job job;
};

}  // namespace

void run_posted_job(void* data) noexcept {
    std::unique_ptr<PostedJob> job(static_cast<PostedJob*>(data));
    if (!job) return;
    vyr::process::ffi_guard([&] {
        if (job->job) job->job();
    });
}

void winui_post_to_ui(vyr::reactive::Job job) { vyr_xaml_post(&run_posted_job, new PostedJob{std::move(job)}); }

void winui_post_delayed(std::uint32_t delay_ms, vyr::reactive::Job job) {
    constexpr std::uint32_t step = 0x7FFFFFFFu;
    if (delay_ms < 0x80000000u) {
        vyr_xaml_post_delayed(delay_ms, &run_posted_job, new PostedJob{std::move(job)});
        return;
    }
    // The native timer takes at most 2^31 - 1 ms: wait that long, then post the rest.
    vyr::reactive::Job rest = [remaining = delay_ms - step, job = std::move(job)]() mutable {
        winui_post_delayed(remaining, std::move(job));
    };
    vyr_xaml_post_delayed(step, &run_posted_job, new PostedJob{std::move(rest)});
}

}  // namespace vyr::winui
