#pragma once
// Autodrive: a short script of user actions from VYR_AUTODRIVE, run once on the
// UI thread without an automation client. Commands are separated by ";":
//
//   ok-button:tap;name-field:text:a:b;card:drag:30:-12;shot:/tmp/window.png
//
// A command is split at ":" into the element ID (or "shot"), the action and the
// rest; unknown actions, missing arguments and bad numbers never stop the script.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::core {

struct AutodriveCommand {
    std::string first;
    std::optional<std::string> second;
    std::optional<std::string> rest;  // may itself contain ":"
    friend bool operator==(const AutodriveCommand&, const AutodriveCommand&) = default;
};

AutodriveCommand autodrive_split(std::string_view command);
// Where "shot" writes: the second and third parts joined with ":" again.
std::string autodrive_shot_path(const AutodriveCommand& command);
// A decimal double without trimming (an optional sign, inf and nan allowed); 0.0 otherwise.
double autodrive_number(std::string_view text);
// A signed 64-bit decimal with an optional sign; -1 for anything else.
std::int64_t autodrive_index(std::string_view text);

void autodrive_run(std::string_view script);

}  // namespace vyr::core
