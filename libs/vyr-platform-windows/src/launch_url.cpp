/*
 * Holds the latest launch URL until someone takes it, and tells one hook about each new one. A
 * mutex guards the URL; an atomic flag publishes the hook.
 */
#include "vyr/platform/launch_url.hpp"

#include <atomic>
#include <mutex>

namespace vyr::platform {

namespace {

std::mutex& slot_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::string>& slot() {
    static std::optional<std::string> url;
    return url;
}

// Written once, then only read: readers look at `hook_ready` before touching it.
std::function<void()>& hook_slot() {
    static std::function<void()> hook;
    return hook;
}
std::atomic<bool> hook_ready{false};
std::once_flag hook_once;

}  // namespace

// Replaces a URL not yet taken.
void launch_url_set(std::string_view url) {
    if (url.empty()) return;
    {
        std::lock_guard lock(slot_mutex());
        slot() = std::string(url);
    }
    // Called after the lock is released, so the hook may call launch_url_take without deadlock.
    if (hook_ready.load(std::memory_order_acquire)) hook_slot()();
}

std::optional<std::string> launch_url_take() {
    std::lock_guard lock(slot_mutex());
    std::optional<std::string> url = std::move(slot());
    // A moved-from optional still counts as filled.
    slot().reset();
    return url;
}

std::optional<std::string> launch_url_peek() {
    std::lock_guard lock(slot_mutex());
    return slot();
}

void set_url_hook_once(std::function<void()> hook) {
    // An empty hook must not use up the single registration.
    if (!hook) return;
    std::call_once(hook_once, [&] {
        hook_slot() = std::move(hook);
        hook_ready.store(true, std::memory_order_release);
    });
}

}  // namespace vyr::platform
