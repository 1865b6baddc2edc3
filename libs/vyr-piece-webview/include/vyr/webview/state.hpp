#pragma once
// The shared state of one web view and the commands sent to its native view.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vyr/reactive/signal.hpp"

namespace vyr::webview {

// The view node of a web view piece: index and generation of its NodeId.
struct ViewNode {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(ViewNode, ViewNode) = default;
    std::uint64_t packed() const noexcept { return (std::uint64_t{generation} << 32) | index; }
};

enum class Availability : std::uint8_t { Available = 0, Unsupported = 1, Gone = 2 };

// Five signals, shared by copies.
struct WebViewState {
    vyr::reactive::Signal<std::optional<std::uint64_t>> connection;  // epoch of the connected page
    vyr::reactive::Signal<std::optional<bool>> shared_flag;
    vyr::reactive::Signal<std::optional<ViewNode>> node;  // set once the piece is mounted
    vyr::reactive::Signal<std::uint8_t> availability;     // Availability
    vyr::reactive::Signal<bool> renderer;
};

// Five new signals in the current owner, in the order above.
WebViewState webview_state_new();

// Text: items of the menu on editable text; a view with any of them shows no
// browser menu, and the ids "cut", "copy", "paste" and "select_all" are the
// engine's own edit actions.
enum class WebMenuTarget : std::uint8_t { Link = 0, Image = 1, DownloadImage = 2, Text = 3 };

struct WebMenuItem {
    std::string id;
    std::string label;
    WebMenuTarget target = WebMenuTarget::Link;
    bool browser_on_web = false;
    friend bool operator==(const WebMenuItem&, const WebMenuItem&) = default;
};

namespace cmd {
// clang-format off
struct Navigate { std::string url; };
struct LoadHtml { std::string base_url; std::string html; };
// clang-format on
struct Back {};
struct Forward {};
struct Stop {};
struct Reload {};
struct ForceReload {};
struct Eval {
    std::uint64_t request = 0;
    std::string text;
};
struct RefreshState {};
// clang-format off
struct Zoom { double factor = 1.0; };
struct Flag { bool on = false; };
struct JavaScript { bool enabled = true; };
struct Menu { std::vector<WebMenuItem> items; };
struct Reply { std::uint64_t id = 0; std::optional<std::string> value; };
struct Media { std::uint64_t id = 0; bool allow = false; };
// clang-format on
// The answer to a prompt, as JSON. It may hold a password: every copy is wiped when it goes.
struct Answer {
    std::uint64_t request = 0;
    std::string answer;
    ~Answer();
};
// A person's key on the page: its name ("Enter", "a"), what it types (none: what
// the key types by itself), the key event's phase and modifier bits.
struct Key {
    std::string name;
    std::optional<std::string> text;
    std::uint8_t phase = 0;      // 0 down, 1 repeat, 2 up
    std::uint8_t modifiers = 0;  // 1 shift, 2 primary, 4 alt, 8 control
    friend bool operator==(const Key&, const Key&) = default;
};
}  // namespace cmd

// One operation for the native view; the alternative's index is the command kind.
using WebCommand = std::variant<cmd::Navigate, cmd::LoadHtml, cmd::Back, cmd::Forward, cmd::Stop, cmd::Reload,
                                cmd::ForceReload, cmd::Eval, cmd::RefreshState, cmd::Zoom, cmd::Flag, cmd::JavaScript,
                                cmd::Menu, cmd::Reply, cmd::Media, cmd::Answer, cmd::Key>;

inline std::uint8_t web_command_kind(const WebCommand& c) noexcept { return static_cast<std::uint8_t>(c.index()); }

// Where renderer_send hands commands: the view tree's node update of the web view
// node. Until one is installed on this thread, commands are logged once and dropped.
using CommandSink = std::function<void(ViewNode, WebCommand)>;
void webview_set_command_sink(CommandSink sink);

// Hands one command to the native web view of the node (UI thread).
void renderer_send(ViewNode view, WebCommand command);

}  // namespace vyr::webview
