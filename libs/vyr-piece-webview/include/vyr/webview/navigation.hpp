#pragma once
// The navigation tracker of one web view piece: turns URL, loading-state and
// page events into navigation records for an optional observer. With inline
// content every load is a document numbered in the URL ("vyr-document-id=");
// events of older documents are dropped. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vyr::webview {

enum class NavigationEventKind : std::uint8_t {
    Started = 0,
    Redirected = 1,
    UrlChanged = 2,
    Reported = 3,
    Engine = 4,    // one flag (renderer gone: crashed)
    Entries = 5,   // list of (text, text, flag)
    Controls = 6,  // one flag (media suspended)
};

// One entry of a view's history: two texts (address and title) and a flag.
using HistoryEntry = std::tuple<std::string, std::string, bool>;

struct NavigationEvent {
    NavigationEventKind kind = NavigationEventKind::Started;
    // Reported: the page event's URL, text, value and flag; Engine and Controls: flag.
    std::string url;
    std::string text;
    std::uint64_t value = 0;
    bool flag = false;
    std::vector<HistoryEntry> entries;
};

struct NavigationRecord {
    std::string url;
    NavigationEvent event;
    std::uint64_t counter = 0;
    double start_time = 0;
    double elapsed = 0;
};

using NavigationObserver = std::function<void(const NavigationRecord&)>;

class NavigationTracker {
public:
    explicit NavigationTracker(NavigationObserver observer = nullptr);
    bool has_observer() const noexcept { return static_cast<bool>(observer_); }

    struct State {
        std::uint64_t counter = 0;
        std::string current_url;
        double start_time = 0;
        bool navigating = false;
        bool document_id_mode = false;
    };
    State state() const { return *state_; }

private:
    friend std::uint64_t navigation_begin(NavigationTracker&, std::string_view, bool);
    friend void navigation_restart(NavigationTracker&);
    friend std::optional<std::string> navigation_on_url(NavigationTracker&, std::string_view);
    friend void navigation_on_state(NavigationTracker&, bool, std::string_view);
    friend void navigation_reported(NavigationTracker&, const NavigationEvent&);
    friend void navigation_push(NavigationTracker&, NavigationEvent);
    std::shared_ptr<State> state_;
    NavigationObserver observer_;
};

// Starts a navigation; the counter, or 0 without an observer.
std::uint64_t navigation_begin(NavigationTracker& tracker, std::string_view url, bool document_id_mode);
void navigation_restart(NavigationTracker& tracker);
// The URL to report for an address change, or nothing for a stale document.
std::optional<std::string> navigation_on_url(NavigationTracker& tracker, std::string_view url);
void navigation_on_state(NavigationTracker& tracker, bool loading, std::string_view url);
void navigation_reported(NavigationTracker& tracker, const NavigationEvent& event);
void navigation_push(NavigationTracker& tracker, NavigationEvent event);

std::optional<std::uint64_t> document_id_param(std::string_view url);
std::string document_id_append(std::string_view url, std::uint64_t n);
std::string verbatim_path_display(std::string_view path);
std::string trim_slashes(std::string_view text);

}  // namespace vyr::webview
