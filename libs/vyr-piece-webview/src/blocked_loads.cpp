/*
 * Carries blocked-load reports from the request callback to a draining task through a bounded
 * backlog and a one-shot waiter. Taking from an empty backlog installs a fresh waiter for the task
 * to sleep on; the next report detaches that waiter and notifies it. The backlog's lock covers
 * list, count and waiter, and each waiter has its own lock, so a report may arrive between the
 * take and the sleep.
 */
#include "vyr/webview/request_filter.hpp"

#include "vyr/process/log.hpp"

namespace vyr::webview {

namespace {

constexpr std::string_view kTarget = "vyr_piece_webview::content";

// Ready once the waiter was notified; registers the task's waker with it.
struct WaiterFuture {
    std::shared_ptr<BlockedLoadWaiter> waiter;
    bool poll(const vyr::core::Waker& waker) {
        std::lock_guard guard(waiter->lock);
        // A notify that came before the first poll left `woken` set, so the wake is not lost
        // although no waker was registered yet.
        if (waiter->woken) return true;
        waiter->wake = waker;
        return false;
    }
};

}  // namespace

void BlockedLoadWaiter::notify() {
    std::function<void()> call;
    {
        std::lock_guard guard(lock);
        if (woken) return;
        woken = true;
        call = wake;
    }
    // Called after the lock is released: a waker that polls at once would take the same lock.
    if (call) call();
}

void blocked_load_backlog(BlockedLoadBacklog& backlog, BlockedLoad report) {
    std::shared_ptr<BlockedLoadWaiter> waiter;
    {
        std::lock_guard guard(backlog.lock);
        // The earliest reports win: with 2000 waiting, the next one only raises `dropped`.
        if (backlog.items.size() >= kBlockedLoadLimit) ++backlog.dropped;
        else backlog.items.push_back(std::move(report));
        if (!backlog.items.empty()) waiter = std::move(backlog.waiter);
        backlog.waiter.reset();
    }
    if (waiter) waiter->notify();
}

std::variant<std::vector<BlockedLoad>, std::shared_ptr<BlockedLoadWaiter>> blocked_loads_take(
    BlockedLoadBacklog& backlog) {
    std::lock_guard guard(backlog.lock);
    if (!backlog.items.empty()) {
        if (backlog.dropped != 0) {
            vyr::process::log_debug(kTarget, "vyr-piece-webview: {} blocked loads not reported (backlog full)",
                                    backlog.dropped);
            backlog.dropped = 0;
        }
        std::vector<BlockedLoad> out;
        out.swap(backlog.items);
        return out;
    }
    backlog.waiter = std::make_shared<BlockedLoadWaiter>();
    return backlog.waiter;
}

vyr::core::Task<void> blocked_load_task(std::shared_ptr<BlockedLoadBacklog> backlog,
                                        std::function<void(std::vector<BlockedLoad>)> deliver) {
    for (;;) {
        auto taken = blocked_loads_take(*backlog);
        if (auto* reports = std::get_if<std::vector<BlockedLoad>>(&taken)) {
            if (deliver) deliver(std::move(*reports));
        } else {
            // Named, not a temporary of the co_await: g++ 12 gets the lifetime of
            // a temporary awaited in a branch of this loop wrong (a use after free).
            WaiterFuture woken{std::get<std::shared_ptr<BlockedLoadWaiter>>(std::move(taken))};
            co_await woken;
        }
        co_await vyr::core::UiTimer(100);
    }
}

}  // namespace vyr::webview
