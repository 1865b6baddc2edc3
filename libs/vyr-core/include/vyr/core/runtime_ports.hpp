#pragma once
// What the application runtime needs of the view tree and the window records.
// Start-up fills these once the tree exists; an empty entry means "no tree yet"
// and the runtime answers as it does without a tree.

#include <cstdint>
#include <functional>
#include <string_view>

#include "vyr/geometry/color.hpp"
#include "vyr/spec/dialog.hpp"

namespace vyr::core {

struct RuntimePorts {
    std::function<bool()> tree_installed;
    // False while a tree operation holds the tree.
    std::function<bool()> tree_free;
    std::function<void(std::function<void()>)> run_or_defer;
    // Pumps queued tree operations and flushes deferred work.
    std::function<void()> pump_and_flush;
    std::function<void(std::string_view route)> report_route;
    std::function<void(bool back_enabled)> report_back_state;
    std::function<bool(std::uint8_t phase)> supports_lifecycle_event;
    std::function<void()> windows_save_frames;
    // Activates the focused window, else the last mounted one.
    std::function<void()> window_bring_forward;
    // Shows a presentation natively, and dismisses one answered on the user's behalf.
    std::function<void(std::uint64_t id, const vyr::spec::DialogSpec& spec)> present;
    std::function<void(std::uint64_t id)> dialog_respond;
    // System queries through the tree (each followed by pump_and_flush).
    std::function<bool()> system_dark;
    std::function<vyr::geometry::Rgba(std::uint8_t slot)> theme_color;
    std::function<bool()> system_reduce_motion;
};

// This thread's ports.
RuntimePorts& runtime_ports();

}  // namespace vyr::core
