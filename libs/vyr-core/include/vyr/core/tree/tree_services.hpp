#pragma once
// Records the window and platform operations of the tree hand to the backend.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "vyr/core/tree/tree_types.hpp"

namespace vyr::core {

// What tree_open_window asks of a new native window.
struct WindowSpec {
    std::string title;
    double width = 480, height = 640;  // device-independent pixels; also the root entry's size
    std::optional<Size> min_size;
    std::optional<Size> max_size;
    std::optional<std::pair<double, double>> placement;
    std::uint8_t title_bar_mode = 0;
    std::uint8_t chrome_flags = 0;
    // Set: the window keeps its own menu and does not get the application's menu bar.
    bool own_menu = false;
};

// A taskbar badge: none, a count, a text (no effect on this platform) or a dot.
struct TaskbarBadge {
    struct None {};
    struct Dot {};
    std::variant<None, std::uint32_t, std::string, Dot> value;
};

// Options of a window snapshot; the window is captured as it is shown.
struct SnapshotOptions {};

// Only these schemes reach the system launcher.
bool url_scheme_launchable(std::string_view url);

}  // namespace vyr::core
