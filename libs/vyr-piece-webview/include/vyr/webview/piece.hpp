#pragma once
// The web view piece's configuration rules: profile and keep keys, zoom,
// state and numeric reports, link decisions, inline documents and the
// download-name filter.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vyr/webview/navigation.hpp"
#include "vyr/webview/resources.hpp"

namespace vyr::webview {

// "vyr-" + 16 lower-case hex digits of the FNV-1a hash of the three options.
std::string webview_profile_key(std::string_view profile_name, const std::optional<std::string>& user_data_folder,
                                bool private_mode);
// 0 stays 0; a key of a view with its own profile is folded with the profile key.
std::uint64_t webview_keep_key(std::optional<std::uint64_t> keep_key, std::string_view profile_name,
                               const std::optional<std::string>& user_data_folder, bool private_mode);
// Absent or not a positive finite number: 1.0; else clamped to 0.25 .. 5.0.
double webview_zoom_normalize(std::optional<double> zoom);

struct WebStateReport {
    bool loading = false;
    bool back = false;
    bool forward = false;
    double progress = 0;  // 0..1, two decimals
    std::string url;
    std::string title;
    friend bool operator==(const WebStateReport&, const WebStateReport&) = default;
};
std::optional<WebStateReport> web_state_parse(std::string_view text);

struct WebNumbers {
    double a = 0, b = 0, c = 0;
    bool flag = false;
    friend bool operator==(const WebNumbers&, const WebNumbers&) = default;
};
std::optional<WebNumbers> web_numbers_parse(std::string_view text);

// A finished load of the top document as the host reports it: "1" (loaded) or "0",
// the engine's number (digits), the address and the engine's text (the rest),
// joined by U+001F. A Reported event with the address, text, number and flag.
std::optional<NavigationEvent> navigation_report_parse(std::string_view text);
std::string navigation_report_write(const NavigationEvent& event);
// The view's history: address, title and "1" or "0" (current) of each entry, every
// field joined to the next by U+001F; an empty text is an empty history.
std::optional<std::vector<HistoryEntry>> history_entries_parse(std::string_view text);

// ---- links -----------------------------------------------------------------------

// Schemes the view loads itself (or no scheme at all).
bool in_view_scheme(std::string_view url);
// What the system launcher may be handed when no handler decided: http, https, mailto.
bool system_open_allowed(std::string_view url);

enum class LinkDecision : std::uint8_t { External = 0, Here = 1, Ignore = 2 };
using LinkHandler = std::function<std::uint8_t(std::string_view url)>;
enum class LinkAction : std::uint8_t { OpenWithSystem, Navigate, Nothing };
// Which handler decides a "webview:link" event and what follows from its answer.
LinkAction link_decide(const LinkHandler& link_handler, const LinkHandler& other_scheme_handler, std::string_view url);

// ---- inline documents ------------------------------------------------------------

namespace content {
struct Navigate {
    std::string url;
};
struct LoadHtml {
    std::shared_ptr<const std::string> base_url;
    std::shared_ptr<const std::string> html;
};
}  // namespace content
using InlineContent = std::variant<content::Navigate, content::LoadHtml>;

// The piece's registered inline site and its document slot.
struct InlineSiteRecord {
    std::shared_ptr<InlineSite> slot;
    std::shared_ptr<ResourceSite> site;
};
InlineSiteRecord inline_site_new();

struct InlineContentConfig {
    std::string base_url;
    std::optional<std::string> frame_sources;
    NavigationTracker* tracker = nullptr;
    const InlineSiteRecord* inline_site = nullptr;
};
InlineContent inline_site_document(const InlineContentConfig& config, std::string_view html);

// ---- download names --------------------------------------------------------------

// Drops control characters and the characters " * : < > ? | (slashes stay).
std::string download_name_filter(std::string_view text);

}  // namespace vyr::webview
