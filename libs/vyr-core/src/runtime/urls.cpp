/*
 * Takes in URLs from any thread, queues them, and hands them out on the main thread. drain_urls
 * offers each URL to the registered handlers, and one that nobody takes becomes the launch URL,
 * from which the deep link is opened.
 */
#include "vyr/core/runtime/urls.hpp"

#include <deque>
#include <mutex>
#include <string>

#include "vyr/core/runtime/nav.hpp"
#include "vyr/platform/launch_url.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/reactive/poster.hpp"

namespace vyr::core {

namespace {

// std::mutex does not poison: a thread that fails while holding it releases it on unwind.
std::mutex queue_mutex;
// Shared by all threads and guarded by queue_mutex, whereas the handlers are per thread.
std::deque<std::string> queue;

thread_local vyr::process::BorrowCell<std::vector<std::shared_ptr<UrlHandler>>> handlers{"the URL handlers"};

}  // namespace

// Without a main poster the URL just waits in the queue until something calls drain_urls.
void post_url(std::string_view url) {
    if (url.empty()) return;
    {
        std::lock_guard lock(queue_mutex);
        queue.emplace_back(url);
    }
    if (vyr::reactive::main_poster_installed()) vyr::reactive::post_to_main([] { drain_urls(); });
}

std::size_t urls_queued() {
    std::lock_guard lock(queue_mutex);
    return queue.size();
}

void urls_register_handler(UrlHandler handler) {
    handlers.with([&](auto& list) { list.push_back(std::make_shared<UrlHandler>(std::move(handler))); });
}

// Newest handler first. The shared pointers keep each handler alive even if the list changes
// during a call.
std::vector<std::shared_ptr<UrlHandler>> urls_handlers_snapshot() {
    return handlers.with(
        [](auto& list) { return std::vector<std::shared_ptr<UrlHandler>>(list.rbegin(), list.rend()); });
}

void drain_urls() {
    for (;;) {
        std::string url;
        {
            // Held only to take one URL, so a handler may call post_url without deadlock.
            std::lock_guard lock(queue_mutex);
            if (queue.empty()) return;
            url = std::move(queue.front());
            queue.pop_front();
        }
        bool taken = false;
        for (const auto& handler : urls_handlers_snapshot()) {
            if ((*handler)(url)) {
                taken = true;
                break;
            }
        }
        if (taken) continue;
        std::string_view path = url;
        if (auto at = path.find("://"); at != std::string_view::npos) path.remove_prefix(at + 3);
        // The hook has to be in place before the URL is set, or this change could go unnoticed.
        deep_link_notifier_install();
        vyr::platform::launch_url_set(path);  // ignores an empty path
    }
}

void deep_link_notifier_install() { vyr::platform::set_url_hook_once(&deep_link_notify); }

void deep_link_notify() {
    if (vyr::reactive::main_poster_installed()) vyr::reactive::post_to_main([] { deep_link_open_pending(); });
}

}  // namespace vyr::core
