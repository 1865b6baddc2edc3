#pragma once
// The program's one logger: one line per record on standard error,
// "LEVEL target: message", the level word coloured on a capable console.

#include <optional>
#include <string>
#include <string_view>

#include "vyr/process/log.hpp"

namespace vyr::core {

// Sets the maximum level from VYR_LOG and installs the logger. First thing in the backend run.
void init_logger();

// Writes one record (when it passes the maximum level).
void stderr_log_write(const vyr::process::Record& record);

// The level VYR_LOG names (whole value, any ASCII case), if it names one.
std::optional<vyr::process::Level> parse_log_level(std::string_view value);

// The line without colour and without its line feed.
std::string format_log_line(const vyr::process::Record& record);

// Whether the level word gets colour, given the environment and whether stderr is a capable console.
bool log_colour_wanted(bool stream_capable);

}  // namespace vyr::core
