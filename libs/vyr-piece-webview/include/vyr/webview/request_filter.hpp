#pragma once
// The request filter context a view shares with the native host's request
// callback, its bounded backlog of blocked-load reports, which a task of the
// piece drains to the application, and the view's document-start scripts.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vyr/core/runtime/task.hpp"
#include "vyr/webview/reports.hpp"

namespace vyr::webview {

// A script run at the start of every document of the view.
struct DocumentScript {
    std::string text;
    // Runs once the document is parsed instead of when it is created.
    bool wait_for_document = false;
    // Runs in the top document only, never in a frame.
    bool top_frame_only = false;
    friend bool operator==(const DocumentScript&, const DocumentScript&) = default;
};

struct FilterRequest {
    std::optional<std::string> page_url;
    std::optional<std::string> source_url;
    std::string url;
    std::string method;
    std::uint8_t kind = 13;  // BlockedLoadKind
    bool main_frame = false;
};

// Wakes the task that drains the backlog.
struct BlockedLoadWaiter {
    std::mutex lock;
    bool woken = false;
    std::function<void()> wake;
    void notify();
};

inline constexpr std::size_t kBlockedLoadLimit = 2000;

struct BlockedLoadBacklog {
    std::mutex lock;
    std::vector<BlockedLoad> items;
    std::shared_ptr<BlockedLoadWaiter> waiter;
    std::uint64_t dropped = 0;
};

struct RequestFilterContext {
    // True blocks. May throw: a filter that fails blocks the request.
    std::shared_ptr<std::function<bool(const FilterRequest&)>> filter;
    std::mutex page_lock;
    std::string page_url;
    std::shared_ptr<BlockedLoadBacklog> backlog;  // none without a blocked-load handler
    bool bypass_resources = false;
};

void blocked_load_backlog(BlockedLoadBacklog& backlog, BlockedLoad report);
// Every waiting report, or (none waiting) a new waiter to wait on.
std::variant<std::vector<BlockedLoad>, std::shared_ptr<BlockedLoadWaiter>> blocked_loads_take(
    BlockedLoadBacklog& backlog);

// Hands the backlog's reports to `deliver` in batches, at most one per 100 ms,
// sleeping while there are none. Runs until cancelled.
vyr::core::Task<void> blocked_load_task(std::shared_ptr<BlockedLoadBacklog> backlog,
                                        std::function<void(std::vector<BlockedLoad>)> deliver);

}  // namespace vyr::webview
