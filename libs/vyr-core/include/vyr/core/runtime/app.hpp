#pragma once
// What an application hands the framework at start, and the copy the runtime keeps.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vyr::core {

struct WindowSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct WindowPlacement {
    enum class Mode : std::uint8_t { Default, Centered, Explicit };
    Mode mode = Mode::Default;
    double x = 0;  // for Explicit
    double y = 0;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

struct AppDescriptor {
    std::optional<WindowSize> min_size;
    std::optional<WindowSize> max_size;
    WindowPlacement window_placement;
    std::string window_title = "Vyr";
    std::optional<std::string> app_name;
    std::optional<std::string> app_version;
    std::optional<std::string> frame_key;
    WindowSize default_size{480, 640};
    std::optional<std::string> default_locale;
    // (locale, catalog text) pairs.
    std::vector<std::pair<std::string, std::string>> catalogs;
    std::function<std::string()> title_callback;
    std::uint8_t chrome_flag = 1;
    std::uint8_t resizable = 1;
    std::uint8_t title_bar_mode = 0;
    // 3 no backdrop, 4 the second backdrop mode, 0 to 2 a backdrop kind.
    std::uint8_t backdrop = 3;
};

// The runtime's copy (read for the remembered-frame key).
void descriptor_store(const AppDescriptor& descriptor);
const std::optional<AppDescriptor>& stored_descriptor();

}  // namespace vyr::core
