#pragma once
// The host-event dispatcher of one web view piece: decodes each host event by
// its code and drives the piece's state, the evaluations, the application's
// handlers and the page channel. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vyr/core/runtime/task.hpp"
#include "vyr/reactive/keys.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/navigation.hpp"
#include "vyr/webview/piece.hpp"
#include "vyr/webview/prompts.hpp"
#include "vyr/webview/reports.hpp"
#include "vyr/webview/request_filter.hpp"
#include "vyr/webview/state.hpp"

namespace vyr::webview {

// The view a piece's commands go to; unavailable when it could not be created as asked.
struct WebCommandTarget {
    ViewNode view;
    bool unavailable = false;
};

// What a host event reports, by its code; an evaluation's reply carries its
// request number (1 or more) instead. Any other code is ignored.
enum class HostEvent : int {
    Url = 0,    // the document's address
    Link = -1,  // a link or navigation the host left to the piece
    NewTab = -4,
    State = -5,    // loading and address
    Numbers = -6,  // progress, zoom and the like
    BlockedLoads = -7,
    Message = -8,  // a script message from the page
    RulesError = -9,
    Media = -10,   // a camera or microphone request
    Prompt = -11,  // a dialog, sign-in, download or file chooser to answer
    Notice = -12,
    ContextMenu = -13,  // a chosen item of the page's text menu
    ChannelWake = -14,  // no payload: wakes the channel's pump
    PageDialog = -15,   // the page's own script dialog opened ("1") or closed ("0")
    Navigation = -16,   // a finished load of the top document (navigation_report_parse)
    History = -17,      // the view's history (history_entries_parse)
};
inline constexpr double host_event_code(HostEvent event) { return static_cast<double>(event); }

// Sends or answers a command: an unavailable view answers Eval at once with
// "Unsupported" / "private browsing unavailable" and drops everything else.
void webview_command(const WebCommandTarget& target, WebCommand command);

using MessageHandler = std::function<std::optional<std::string>(const MessageReport&)>;

struct MessagePolicy {
    bool main_frame_only = false;
    std::optional<std::vector<std::string>> origins;  // allowed http(s) origins
};
bool message_origin_allowed(const MessagePolicy& policy, const MessageReport& report);

// The latest undelivered report and the task that delivers it after 16 ms.
template <class T>
struct BindingSlot {
    std::function<void(const T&)> deliver;
    std::optional<T> latest;
    std::optional<T> delivered;
    vyr::core::TaskId task = 0;
};

struct WebViewEventContext {
    WebCommandTarget target;
    std::optional<Channel> channel;
    std::shared_ptr<NavigationTracker> tracker;
    std::vector<std::pair<std::string, MessageHandler>> message_handlers;
    MessagePolicy message_policy;
    std::vector<WebMenuItem> native_menu;
    std::function<void(const WebMenuAction&)> menu_handler;
    std::function<void(const NewTabRequest&)> new_tab_handler;
    std::function<void(std::string)> address_binding;
    std::shared_ptr<BindingSlot<WebStateReport>> state_binding;
    std::shared_ptr<BindingSlot<WebNumbers>> numeric_binding;
    // Blocked loads reported by the host (code -7) join the filter's backlog.
    std::shared_ptr<BlockedLoadBacklog> blocked_loads;
    std::function<void(const ContentRulesError&)> rules_error_handler;
    std::function<bool(const MediaReport&)> media_handler;
    LinkHandler link_handler;
    LinkHandler other_link_handler;
    std::function<void()> navigated_handler;
    // The application's navigation and history handlers, wrapped by the builder so
    // that the navigation tracker records each event first.
    std::function<void(const NavigationEvent&)> navigation_handler;
    std::function<void(const std::vector<HistoryEntry>&)> history_handler;
    // The view's shared state (for evaluations) and the media-suspended switch.
    std::optional<WebViewState> state;
    std::shared_ptr<bool> media_suspended;
    // Prompts (code -11) and notices (code -12).
    PromptHandlers prompts;
    // Held while the page's own dialog is up: the page cannot answer meanwhile.
    std::optional<CallDeadlineHold> page_dialog_hold;
};

// Runs with `owner` as the current owner; unreadable payloads are dropped.
void host_event_dispatch(vyr::reactive::OwnerKey owner, WebViewEventContext& context, double code,
                         std::string_view payload);

// The script that pauses (true) or resumes (false) the page's media, in every
// frame it can reach; answers true.
std::string media_script(bool suspended);
// Applies the switch's value `suspended` to the page unless the switch changed
// since; a success is recorded as a Controls navigation event.
vyr::core::Task<void> controls_task(std::shared_ptr<bool> media_suspended, WebViewState state,
                                    std::shared_ptr<NavigationTracker> tracker, bool suspended);

// Where pages' links are opened with the system: the view tree's open-URL
// operation. Until one is installed, the URL is logged once and dropped.
void webview_set_open_url_hook(std::function<void(std::string)> hook);

}  // namespace vyr::webview
