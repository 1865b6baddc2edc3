#pragma once
// The tree's entries into parts that are not built yet: image caches and list
// event translation. The runtime calls everything it has directly; an entry
// here still empty logs "not built yet" once and answers its neutral value.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "vyr/core/native_event.hpp"
#include "vyr/core/node_id.hpp"
#include "vyr/core/tree_ops.hpp"
#include "vyr/core/tree_types.hpp"

namespace vyr::core {

struct CoreRuntimeHooks {
    // Image results 39 and 41. Open: nothing fills it yet.
    std::function<void(const NativeEvent& event)> image_cache_deliver;
    // 40 (map 0) and 42 (map 1): completes the request; false when it is gone.
    // Open: nothing fills it yet; tests substitute it.
    std::function<bool(int map, std::uint64_t request, std::optional<std::vector<std::uint8_t>> bytes)>
        image_request_complete;
    // Open: nothing fills it yet.
    std::function<void()> image_releases_flush;
};

// The process's hooks; set them on the UI thread before the tree runs.
CoreRuntimeHooks& core_runtime_hooks();

// Logs "<name>: not built yet" once per name under "vyr_core::tree".
void hook_missing(std::string_view name);

}  // namespace vyr::core
