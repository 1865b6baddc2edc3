#include "vyr/core/runtime/remembered_frames.hpp"

#include <cmath>
#include <system_error>

#include "vyr/geometry/text.hpp"
#include "vyr/platform/app_dirs.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::core {

namespace {

constexpr std::string_view kLogTarget = "vyr_core::frames";

enum class ReadOutcome { Ok, Missing, Failed };

struct RawFile {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes;
    std::string error;
};

// A few lines per window: anything larger is no file of ours.
constexpr std::uint64_t kFramesLimit = 1u << 20;

RawFile read_raw(const std::filesystem::path& path) {
    RawFile out;
    auto read = vyr::process::read_regular_file(path, {.limit = kFramesLimit});
    if (!read) {
        if (read.error().kind != vyr::process::ReadFileError::Kind::Missing) {
            out.outcome = ReadOutcome::Failed;
            out.error = read.error().message;
        }
        return out;
    }
    out.bytes = std::move(read->bytes);
    out.outcome = ReadOutcome::Ok;
    return out;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

bool key_is_writable(std::string_view key) { return key.find_first_of("\t\n\r") == std::string_view::npos; }

}  // namespace

std::optional<std::filesystem::path> frames_path() {
    auto dir = vyr::platform::app_config_dir();
    if (!dir) return std::nullopt;
    return *dir / std::string(kFramesFileName);
}

std::vector<std::string> frames_load() {
    auto path = frames_path();
    if (!path) return {};
    RawFile raw = read_raw(*path);
    if (raw.outcome != ReadOutcome::Ok || !vyr::process::utf8_valid(raw.bytes)) return {};
    return split_lines(raw.bytes);
}

std::optional<std::pair<std::string, WindowFrame>> frames_parse_line(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    if (fields.size() < 6) return std::nullopt;
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        auto value = vyr::geometry::parse_float(fields[static_cast<std::size_t>(i) + 1]);
        // NaN and infinities would place a window nowhere: the line is not used.
        if (!value || !std::isfinite(*value)) return std::nullopt;
        numbers[i] = *value;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
    return std::pair{std::string(fields[0]),
                     WindowFrame{numbers[0], numbers[1], numbers[2], numbers[3], fields[5] == "1"}};
}

std::optional<WindowFrame> frames_lookup(std::string_view key) {
    for (const std::string& line : frames_load()) {
        auto parsed = frames_parse_line(line);
        if (parsed && parsed->first == key) return parsed->second;
    }
    return std::nullopt;
}

std::vector<std::string> frames_entry_update(std::vector<std::string> lines, std::string_view key) {
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    for (std::string& line : lines) {
        auto parsed = frames_parse_line(line);
        if (parsed && parsed->first == key) continue;
        kept.push_back(std::move(line));
    }
    return kept;
}

std::string frames_format_line(std::string_view key, const WindowFrame& frame) {
    std::string line(key);
    for (double v : {frame.x, frame.y, frame.width, frame.height}) {
        line += '\t';
        vyr::geometry::float_text_append(line, v);
    }
    line += frame.maximized ? "\t1" : "\t0";
    return line;
}

void frames_save(std::string_view key, const WindowFrame& frame) {
    auto path = frames_path();
    if (!path) return;
    if (!key_is_writable(key)) {
        vyr::process::log_debug(kLogTarget, "remembered window frame not saved: {}",
                                "the frame key contains a tab or a line break");
        return;
    }
    if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.width) ||
        !std::isfinite(frame.height) || frame.width <= 0 || frame.height <= 0) {
        vyr::process::log_debug(kLogTarget, "remembered window frame not saved: {}",
                                "the frame is not a usable rectangle");
        return;
    }
    // Lines are kept byte for byte, readable or not; a file that cannot be read
    // at all is left alone rather than replaced by one line.
    RawFile raw = read_raw(*path);
    if (raw.outcome == ReadOutcome::Failed) {
        vyr::process::log_debug(kLogTarget, "remembered window frame not saved: {}", raw.error);
        return;
    }
    std::vector<std::string> lines = frames_entry_update(split_lines(raw.bytes), key);
    lines.push_back(frames_format_line(key, frame));

    std::error_code ec;
    std::filesystem::create_directories(path->parent_path(), ec);
    if (ec) return;

    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    if (auto written = vyr::process::replace_whole(*path, text); !written)
        vyr::process::log_debug(kLogTarget, "remembered window frame not saved: {}", written.error().message);
}

}  // namespace vyr::core
