#pragma once
// The tree's entries into the application runtime and the pieces built on top
// of it (presentation, images, menus, toolbar, navigation, lifecycle, list
// event translation, gesture rules). The runtime fills these at start; an
// entry still empty logs "not built yet" once and answers its neutral value.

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
    // Per-thread context queries.
    std::function<bool()> reduce_motion;
    std::function<std::optional<AnimationSpec>()> current_frame_animation;
    std::function<bool()> rtl_layout;
    // Operation results.
    std::function<void(std::uint64_t request, const ev::DialogResponse& response)> present_respond;
    std::function<void(const NativeEvent& event)> image_cache_deliver;  // 39 and 41
    // 40 (map 0) and 42 (map 1): completes the request; false when it is gone.
    std::function<bool(int map, std::uint64_t request, std::optional<std::vector<std::uint8_t>> bytes)>
        image_request_complete;
    std::function<void()> image_releases_flush;
    // Menus and toolbar.
    std::function<std::uint64_t(std::uint64_t id)> toolbar_command_lookup;
    std::function<MenuActionHandler(std::uint64_t id)> menu_action_lookup;
    std::function<void(const ev::ToolbarAction& action, std::uint64_t item)> toolbar_invoke;
    // Navigation and lifecycle.
    std::function<void(std::uint8_t phase)> lifecycle_emit;
    std::function<void()> nav_publish_route;
    std::function<void()> nav_notify_observers;
    std::function<void()> nav_release_back;
    std::function<bool(std::string_view url)> conformance_take_url;
    // List events: false when the event was consumed.
    std::function<bool(std::uint64_t key, NativeEvent& event)> list_event_translate;
    // Gesture rules for press (17) and drag (22) input on the resolved node.
    std::function<std::vector<PendingOp>(NodeId node, const PendingOp& op, double now)> press_rule;
    std::function<std::vector<PendingOp>(NodeId node, const PendingOp& op, double now)> drag_rule;
    std::function<void(std::uint64_t packed)> gesture_state_forget;
};

// The process's hooks; set them on the UI thread before the tree runs.
CoreRuntimeHooks& core_runtime_hooks();

// Logs "<name>: not built yet" once per name under "vyr_core::tree".
void hook_missing(std::string_view name);

}  // namespace vyr::core
