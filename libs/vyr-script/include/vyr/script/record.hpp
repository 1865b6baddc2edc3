#pragma once
// The action recorder: user actions on elements with IDs and route changes
// become steps, printed as action-log lines and, while recording, kept and
// written to the script file after every change. UI thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <functional>
#include <string_view>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/reactive/signal.hpp"
#include "vyr/script_protocol/step.hpp"

namespace vyr::script {

using vyr::script_protocol::Step;

// Starts recording into the file (written at once with the empty script) and installs the hooks.
void install_recorder(std::filesystem::path path);
// Turns the action log on and installs the hooks.
void enable_action_log();

// The hooks (tests call them directly).
void record_action(std::uint64_t node, const vyr::core::NativeEvent& event);
void record_route_change(std::string_view route, std::optional<std::string> label);

// One action-log line, without the line feed.
std::string format_recorded_action(const Step& step, const std::optional<std::string>& label, bool recording);
// The script text with label comments.
std::string render_recorded_script(const std::vector<Step>& steps,
                                   const std::vector<std::optional<std::string>>& labels);

struct RecorderView {
    bool recording = false;
    bool log_actions = false;
    std::vector<Step> steps;
    std::vector<std::optional<std::string>> labels;
    std::uint64_t revision = 0;
};
RecorderView recorder_snapshot();

// Published for application code, created under the root owner on first use:
// true once recording has started, and a count raised after every handled action.
vyr::reactive::Signal<bool> recorder_recording_signal();
vyr::reactive::Signal<std::uint64_t> recorder_revision_signal();

// Where action-log lines go (standard output unless a test captures them).
void set_action_line_sink_for_tests(std::function<void(std::string_view)> sink);
void recorder_reset_for_tests();

}  // namespace vyr::script
