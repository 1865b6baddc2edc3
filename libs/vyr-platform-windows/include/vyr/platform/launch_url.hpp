#pragma once
// The pending launch URL: one process-wide slot under its own lock, and a hook
// installed once that is told whenever a URL arrives.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::platform {

// Ignores an empty text; else replaces the pending URL and then, outside the lock,
// calls the hook when one is installed.
void launch_url_set(std::string_view url);

// The pending URL, leaving the slot empty.
std::optional<std::string> launch_url_take();

// A copy of the pending URL, leaving it in place.
std::optional<std::string> launch_url_peek();

// Installs the hook when none is installed yet; later calls are ignored.
void set_url_hook_once(std::function<void()> hook);

}  // namespace vyr::platform
