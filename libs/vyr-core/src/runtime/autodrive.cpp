#include "vyr/core/runtime/autodrive.hpp"

#include "vyr/core/runtime/context.hpp"
#include "vyr/core/runtime/nav.hpp"

#include <charconv>

#include <fmt/format.h>

#include "vyr/core/runtime/startup.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/geometry/text.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/log.hpp"

namespace vyr::core {

namespace {

constexpr std::string_view kLogTarget = "vyr_core";

void deliver(NodeId node, NativeEvent event) {
    tree_event_deliver(node_id_pack(node), std::move(event));
    pump_pending_ops();
    flush_deferred();
}

std::optional<Rect> node_frame(NodeId node) {
    return with_tree([&](TreeOps& t) { return t.tree_node_frame(node); });
}

void shot(const AutodriveCommand& cmd) {
    std::string path = autodrive_shot_path(cmd);
    auto bytes = with_tree([](TreeOps& t) { return t.tree_snapshot_window(t.tree_root()); });
    // No PNG is empty: an empty answer is a failed snapshot, never a file.
    if (bytes && bytes->empty()) bytes = std::unexpected(std::string("the snapshot is empty"));
    if (!bytes) {
        vyr::process::log_warn(kLogTarget, "vyr autodrive: snapshot failed: {}", bytes.error());
        return;
    }
    std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    (void)vyr::process::replace_whole(path, data);
}

void act(std::string_view id, NodeId node, std::string_view action, const std::optional<std::string>& argument) {
    if (action == "tap") {
        if (auto f = node_frame(node)) deliver(node, ev::Tap{f->width / 2, f->height / 2});
    } else if (action == "drag") {
        double dx = 0, dy = 0;
        if (argument) {
            std::size_t colon = argument->find(':');
            if (colon != std::string::npos) {
                auto x = vyr::geometry::parse_float(std::string_view(*argument).substr(0, colon));
                auto y = vyr::geometry::parse_float(std::string_view(*argument).substr(colon + 1));
                if (x && y) {
                    dx = *x;
                    dy = *y;
                }
            }
        }
        if (auto f = node_frame(node)) {
            double cx = f->width / 2, cy = f->height / 2;
            deliver(node, ev::Pan{cx, cy, 0, 0, ev::kPhaseBegan});
            deliver(node, ev::Pan{cx + dx, cy + dy, dx, dy, ev::kPhaseChanged});
            deliver(node, ev::Pan{cx + dx, cy + dy, dx, dy, ev::kPhaseEnded});
        }
    } else if (action == "text") {
        if (!argument) return;
        if (!synthesize_text_input(node, *argument))
            vyr::process::log_warn(kLogTarget, "vyr autodrive: {} takes no text", quoted_for_log(id));
    } else if (action == "press") {
        deliver(node, ev::Click{});
    } else if (action == "value") {
        if (argument) deliver(node, ev::ValueChanging{autodrive_number(*argument)});
    } else if (action == "toggle") {
        if (argument) deliver(node, ev::Toggled{*argument == "true"});
    } else if (action == "select") {
        if (argument) deliver(node, ev::SelectionChanged{autodrive_index(*argument)});
    }
}

}  // namespace

AutodriveCommand autodrive_split(std::string_view command) {
    AutodriveCommand out;
    std::size_t a = command.find(':');
    out.first = std::string(command.substr(0, a));
    if (a == std::string_view::npos) return out;
    std::string_view tail = command.substr(a + 1);
    std::size_t b = tail.find(':');
    out.second = std::string(tail.substr(0, b));
    if (b != std::string_view::npos) out.rest = std::string(tail.substr(b + 1));
    return out;
}

std::string autodrive_shot_path(const AutodriveCommand& command) {
    std::string path = command.second.value_or("");
    if (command.rest) path += ":" + *command.rest;
    return path;
}

double autodrive_number(std::string_view text) { return vyr::geometry::parse_float(text).value_or(0.0); }

std::int64_t autodrive_index(std::string_view text) {
    std::string_view digits = text;
    // One sign at most: from_chars takes a "-" itself but not a "+".
    if (!digits.empty() && digits[0] == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits[0] < '0' || digits[0] > '9') return -1;
    }
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return -1;
    return n;
}

void autodrive_run(std::string_view script) {
    while (true) {
        std::size_t semi = script.find(';');
        std::string_view command = script.substr(0, semi);
        if (!command.empty()) {
            AutodriveCommand cmd = autodrive_split(command);
            if (cmd.first == "shot") {
                shot(cmd);
            } else {
                auto node = with_tree([&](TreeOps& t) { return t.tree_find_by_element_id(cmd.first); });
                pump_pending_ops();
                flush_deferred();
                if (!node) {
                    vyr::process::log_warn(kLogTarget, "vyr autodrive: id {} not found", quoted_for_log(cmd.first));
                } else if (cmd.second) {
                    act(cmd.first, *node, *cmd.second, cmd.rest);
                }
            }
        }
        if (semi == std::string_view::npos) break;
        script.remove_prefix(semi + 1);
    }
}

}  // namespace vyr::core
