// The four resource workers and the C interface of resource requests.

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/webview/resource_c.h"
#include "vyr/webview/resource_workers.hpp"
#include "vyr/webview/resources.hpp"

// What the host holds through the C interface. The text fields are kept as strings here so the
// accessors can return pointers that last until vyr_resource_response_free.
struct VyrResourceResponse {
    std::uint16_t status = 0;
    std::string content_type;
    std::string headers;
    vyr::webview::ResourceResponse response;
};

namespace vyr::webview {

namespace {

// Owns copies of the request texts, because a worker reads them after the requesting call has
// returned. The pending pointer is never dereferenced here, just handed back to done.
struct ResourceJob {
    std::string url, method, range;
    VyrResourceDoneFn done = nullptr;
    std::uint64_t site = 0;
    void* pending = nullptr;
};

// The mutex guards jobs. Workers sleep on ready, which is signalled after a push.
struct JobPool {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<ResourceJob> jobs;
};

constexpr std::string_view kTarget = "vyr_piece_webview::resources";

// A page cannot queue without limit: past this many waiting jobs requests are refused.
constexpr std::size_t kQueueBound = 1024;

std::string copy_text(const char* text) {
    if (!text) return {};
    std::string s(text);
    // Not UTF-8: handled as empty, which the handler's checks refuse.
    if (!vyr::process::utf8_valid(s)) return {};
    return s;
}

// The caller gets a raw pointer that it passes to done, and whoever receives it there has to free
// it.
VyrResourceResponse* resource_response_to_c(ResourceResponse response) {
    auto* out = new VyrResourceResponse();
    out->status = response.status;
    // A zero byte would end the C string early and show the host a cut-off type, so such a type
    // becomes empty.
    out->content_type = response.content_type.find('\0') == std::string::npos ? response.content_type : "";
    // Builds one block of lines, for example "A: 1\r\nB: 2\r\n", with a line end after the last
    // header too.
    for (const auto& [name, value] : response.headers) {
        out->headers += name;
        out->headers += ": ";
        out->headers += value;
        out->headers += "\r\n";
    }
    // One zero byte in any name or value drops the whole block, not just that header.
    if (out->headers.find('\0') != std::string::npos) out->headers.clear();
    // Must come last, since the lines above still read from response.
    out->response = std::move(response);
    return out;
}

// Answers the job once, whatever throws: a failure before the answer fails the
// request with 500; one inside the host's callback is only logged, since the
// host has the request by then.
void resource_job(ResourceJob& job) noexcept {
    bool handed = false;
    try {
        VyrResourceResponse* response =
            resource_response_to_c(resource_handler(job.site, job.url, job.method, job.range));
        // Set before the call, not after: if done throws, the handler below must see that the
        // answer was given and not send a second one.
        handed = true;
        job.done(job.pending, response);
        return;
    } catch (...) {}
    try {
        if (handed) {
            vyr::process::log_warn(kTarget, "vyr-piece-webview: the host failed while taking a resource answer");
            return;
        }
        vyr::process::log_warn(kTarget, "vyr-piece-webview: a resource request failed; answered 500");
        job.done(job.pending, resource_response_to_c(resource_error_response(500)));
    } catch (...) {}
}

void job_pool_worker(JobPool* pool) {
    for (;;) {
        ResourceJob job;
        {
            std::unique_lock lock(pool->mutex);
            // The condition is tested before sleeping and after each wake-up, so a job queued
            // earlier is not missed and a spurious wake-up does no harm.
            pool->ready.wait(lock, [&] { return !pool->jobs.empty(); });
            job = std::move(pool->jobs.front());
            pool->jobs.pop_front();
        }
        // Runs after the lock is released, so a slow request does not block the queue or the other
        // workers. Jobs start in queue order but may finish in another.
        resource_job(job);
    }
}

JobPool& job_pool() {
    // The first call builds the pool and starts the threads; calls made meanwhile wait for it. The
    // pool is never deleted because the detached threads keep using its mutex and queue.
    static JobPool* pool = [] {
        auto* p = new JobPool();  // never shut down: the workers run until the process ends
        for (int i = 0; i < 4; ++i) {
            try {
                std::thread(job_pool_worker, p).detach();
            } catch (...) {
                vyr::panic("failed to spawn thread");
            }
        }
        return p;
    }();
    return *pool;
}

}  // namespace

std::size_t resource_queue_bound() noexcept { return kQueueBound; }

}  // namespace vyr::webview

using vyr::webview::ResourceJob;

// Queues a request and returns without waiting for the handler. The answer normally comes on a
// worker thread, but a refusal or failure calls done on the caller's thread before this returns,
// so the caller must not hold a lock that done needs. Without done there is nowhere to send an
// answer, and the request is dropped.
extern "C" void vyr_webview_resource_request(uint64_t site, const char* url, const char* method, const char* range,
                                             void* pending, VyrResourceDoneFn done) {
    if (!done) return;
    try {
        // clang-format off
        ResourceJob job{vyr::webview::copy_text(url), vyr::webview::copy_text(method), vyr::webview::copy_text(range),
                        done, site, pending};
        // clang-format on
        auto& pool = vyr::webview::job_pool();
        {
            std::lock_guard lock(pool.mutex);
            // Counts waiting jobs, not the up to four being run. With 1023 waiting the request is
            // taken; with 1024 it gets 503.
            if (pool.jobs.size() < vyr::webview::kQueueBound) {
                pool.jobs.push_back(std::move(job));
                // Notifying cannot throw, so once a job is queued the catch below cannot answer it
                // as well.
                pool.ready.notify_one();
                return;
            }
        }
        // The lock has been released by now, so done may itself make a new request without
        // deadlocking.
        vyr::process::log_warn(vyr::webview::kTarget, "vyr-piece-webview: resource queue full; request refused");
        done(pending, vyr::webview::resource_response_to_c(vyr::webview::resource_error_response(503)));
    } catch (...) {
        // Nothing crosses into the host; the request still gets its one answer.
        try {
            done(pending, vyr::webview::resource_response_to_c(vyr::webview::resource_error_response(500)));
        } catch (...) {}
    }
}

// The accessors do not check for null. Pointers they return belong to the response and end with
// it.
extern "C" uint16_t vyr_resource_response_status(const VyrResourceResponse* r) { return r->status; }
extern "C" const char* vyr_resource_response_content_type(const VyrResourceResponse* r) {
    return r->content_type.c_str();
}
extern "C" const char* vyr_resource_response_headers(const VyrResourceResponse* r) { return r->headers.c_str(); }
// Raw bytes that may contain zeros, so they must be read with the length from
// vyr_resource_response_body_len and not as a C string.
extern "C" const uint8_t* vyr_resource_response_body(const VyrResourceResponse* r) { return r->response.body->data(); }
extern "C" uint64_t vyr_resource_response_body_len(const VyrResourceResponse* r) { return r->response.body->size(); }
// Call once for each response handed to done. Null is accepted, as delete ignores it.
extern "C" void vyr_resource_response_free(VyrResourceResponse* r) { delete r; }
