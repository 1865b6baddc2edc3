#pragma once
// Remembered window frames: where a window with a frame key was when it
// closed, kept in "vyr-windows.txt" in the configuration folder, one line per
// key: key, x, y, width, height and "1"/"0" for maximized, joined by TAB.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr::core {

// Device-independent pixels: the window's position and its content size.
struct WindowFrame {
    double x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

inline constexpr std::string_view kFramesFileName = "vyr-windows.txt";

// The file's path, or none when the configuration folder is unknown.
std::optional<std::filesystem::path> frames_path();

// The file cut at LF (one CR before each LF dropped); empty when the folder or
// file is missing or the text is not UTF-8.
std::vector<std::string> frames_load();

// A valid line's key and frame: four finite numbers, a sixth field, and a
// width and height above 0.
std::optional<std::pair<std::string, WindowFrame>> frames_parse_line(std::string_view line);

// The first valid line of the key, compared byte for byte.
std::optional<WindowFrame> frames_lookup(std::string_view key);

// The lines without the valid lines of the key; everything else stays in order.
std::vector<std::string> frames_entry_update(std::vector<std::string> lines, std::string_view key);

// The line written for a frame, without its LF.
std::string frames_format_line(std::string_view key, const WindowFrame& frame);

// Rewrites the file with the frame as the key's only valid line, at the end.
// Failures are logged at debug level under "vyr_core::frames".
void frames_save(std::string_view key, const WindowFrame& frame);

}  // namespace vyr::core
