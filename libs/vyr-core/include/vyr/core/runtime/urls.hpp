#pragma once
// The incoming-URL queue: any thread posts; the UI thread offers each URL to the
// application's URL handlers, and one nobody takes becomes the pending deep link.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace vyr::core {

using UrlHandler = std::function<bool(std::string_view url)>;

// Any thread. Ignores an empty text; posts a drain once the main poster exists.
void post_url(std::string_view url);

// UI thread: handles every queued URL.
void drain_urls();

// Registers a handler; the most recently registered is asked first.
void urls_register_handler(UrlHandler handler);
std::vector<std::shared_ptr<UrlHandler>> urls_handlers_snapshot();

void deep_link_notifier_install();
// Any thread: posts the opening of the pending deep link once the main poster exists.
void deep_link_notify();

// Queued URLs not yet drained (any thread).
std::size_t urls_queued();

}  // namespace vyr::core
