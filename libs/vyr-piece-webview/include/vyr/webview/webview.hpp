#pragma once
// The web view piece: an application describes a web view with WebViewConfig,
// optionally shares a WebViewState with it, and builds it with webview_builder,
// which mounts one node of kind "vyr.piece.webview" carrying WebProps.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vyr/reactive/keys.hpp"
#include "vyr/reactive/signal.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/dispatch.hpp"
#include "vyr/webview/navigation.hpp"
#include "vyr/webview/piece.hpp"
#include "vyr/webview/prompts.hpp"
#include "vyr/webview/request_filter.hpp"
#include "vyr/webview/state.hpp"

namespace vyr::webview {

inline constexpr std::string_view kWebViewKind = "vyr.piece.webview";

// A fixed value or the current value of a signal.
template <class T>
using Source = std::variant<T, vyr::reactive::Signal<T>>;

struct ContentSettings {
    // Sees every request of the page and may block it; none lets everything through.
    std::shared_ptr<RequestFilterContext> request_filter;
    std::vector<DocumentScript> user_scripts;
    std::vector<std::string> user_styles;
    std::vector<std::string> message_names;
};

struct WebViewConfig {
    std::string site_name;
    std::string entry_page = "index.html";
    std::string start_url;
    std::optional<vyr::reactive::Signal<std::string>> start_url_signal;
    std::string profile_name;
    std::optional<std::string> user_data_folder;
    bool private_mode = false;
    std::optional<std::uint64_t> keep_key;
    std::optional<Source<double>> zoom;
    std::optional<Source<bool>> javascript;
    std::optional<Source<bool>> flag;
    std::optional<Source<std::vector<WebMenuItem>>> menu;
    // Called with the chosen custom menu item (web pages only).
    std::function<void(const WebMenuAction&)> menu_handler;
    std::optional<std::pair<std::string, std::string>> navigation_scope;
    ContentSettings content;
    // HTML text shown through the piece's inline site (served under the resource host).
    std::optional<Source<std::string>> html;
    std::string html_base_url = "about:blank";
    std::optional<std::string> frame_sources;
    std::optional<Channel> channel;
    std::optional<WebViewState> state;
    LinkHandler link_handler;
    LinkHandler other_scheme_link_handler;
    NavigationObserver navigation_observer;
    // A navigation the page reports (a Reported event) and the view's history
    // entries: the navigation tracker records each before the handler sees it.
    std::function<void(const NavigationEvent&)> navigation_handler;
    std::function<void(const std::vector<HistoryEntry>&)> history_handler;
    // Each accepted address change: the address, then the navigated handler.
    std::function<void(std::string)> address_handler;
    std::function<void()> navigated_handler;
    // The numeric report, coalesced over 16 ms and delivered when it changed.
    std::function<void(const WebNumbers&)> numbers_handler;
    std::function<void(const ContentRulesError&)> rules_error_handler;
    std::vector<std::pair<std::string, MessageHandler>> message_handlers;
    MessagePolicy message_policy;
    std::function<void(const NewTabRequest&)> new_tab_handler;
    std::function<bool(const MediaReport&)> media_handler;
    std::function<void(const WebStateReport&)> state_handler;
    // The page's prompts and notices. Any prompt handler hands the page's file
    // choosers to the piece (the files handler, else the framework's dialog).
    PromptHandlers prompts;
    // Batches of the loads the request filter blocked, at most ten a second.
    std::function<void(std::vector<BlockedLoad>)> blocked_load_handler;
    // Pauses the page's media while true.
    std::optional<vyr::reactive::Signal<bool>> media_suspended;
    // Each firing (a new value) starts that navigation.
    std::optional<vyr::reactive::Signal<std::uint64_t>> back, forward, stop, reload, force_reload;
    // Each firing loads the source again: the inline document, else the start address.
    std::optional<vyr::reactive::Signal<std::uint64_t>> refresh_source;
    std::array<std::uint8_t, 6> flags{};
    bool renderer_switch = false;
};

struct WebProps {
    std::string profile_name;
    std::string profile_key;
    std::optional<std::string> user_data_folder;
    bool private_mode = false;
    std::vector<WebMenuItem> menu_items;
    std::string start_url;
    std::string site_name;
    std::string entry_page;
    ContentSettings content;
    std::optional<std::pair<std::string, std::string>> navigation_scope;
    double zoom = 1.0;
    bool flag = false;
    bool javascript = true;
    std::uint64_t inline_site = 0;  // 0: none
    std::uint64_t keep_key = 0;
    bool intercept_files = false;
    std::array<std::uint8_t, 6> flags{};
    bool start_at_inline_site = false;
};

// Also registers the evaluation capability.
WebViewConfig webview_new(std::string_view site_name);
WebViewConfig webview_set_channel(WebViewConfig config, Channel channel);

// Builds the piece in the current owner; the node id (zero when the tree could not mount it).
ViewNode webview_builder(WebViewConfig config);

// Seams to the view tree: mounting a piece node, and attaching the node's
// native-event handler (code, payload). Until they are installed on this thread
// the builder logs once and mounts nothing.
using PieceMountHook = std::function<std::optional<ViewNode>(std::string_view kind, std::shared_ptr<const WebProps>)>;
using NodeEventHook = std::function<void(ViewNode, std::function<void(double code, std::string_view payload)>)>;
void webview_set_tree_hooks(PieceMountHook mount, NodeEventHook attach_events);

// The node's event handler: drops events once the piece's owner is gone.
void webview_event_handler(vyr::reactive::OwnerKey owner, WebViewEventContext& context, double code,
                           std::string_view payload);

}  // namespace vyr::webview
