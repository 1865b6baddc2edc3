/*
 * Turns the url and loading signals of a web view into navigation events for one observer, and
 * drops late signals of an older document. A begin raises a counter; in document id mode that
 * number travels as the last query parameter of the url, and a signal with another number is
 * ignored. Events go out through navigation_push, which stamps them from the shared state, so the
 * state is changed before the push.
 */
#include "vyr/webview/navigation.hpp"

#include <algorithm>
#include <charconv>

#include "vyr/core/tree/frame.hpp"
#include "vyr/reactive/runtime.hpp"

namespace vyr::webview {

namespace {
constexpr std::string_view kParam = "vyr-document-id=";
}

NavigationTracker::NavigationTracker(NavigationObserver observer)
    : state_(std::make_shared<State>()), observer_(std::move(observer)) {}

void navigation_push(NavigationTracker& t, NavigationEvent event) {
    if (!t.observer_) return;
    NavigationRecord record;
    {
        const auto& s = *t.state_;
        record.url = s.current_url;
        record.counter = s.counter;
        record.start_time = s.start_time;
        // Held at zero or above, should the clock read earlier than the start.
        record.elapsed = std::max(vyr::core::now_seconds() - s.start_time, 0.0);
    }
    record.event = std::move(event);
    // A copy: the observer may start a new navigation on this tracker.
    NavigationObserver observer = t.observer_;
    vyr::reactive::untrack_core([&] { observer(record); });
}

// The returned number goes to document_id_append; 0 means no observer, and then the url gets no
// parameter.
std::uint64_t navigation_begin(NavigationTracker& t, std::string_view url, bool document_id_mode) {
    if (!t.observer_) return 0;
    auto& s = *t.state_;
    s.counter += 1;
    s.start_time = vyr::core::now_seconds();
    s.navigating = true;
    s.document_id_mode = document_id_mode;
    s.current_url = std::string(url);
    // Taken before the push: the observer may begin another navigation and raise s.counter, but
    // the caller needs the number of its own.
    std::uint64_t counter = s.counter;
    navigation_push(t, NavigationEvent{NavigationEventKind::Started, {}, {}, 0, false, {}});
    return counter;
}

void navigation_restart(NavigationTracker& t) {
    if (!t.observer_) return;
    t.state_->start_time = vyr::core::now_seconds();
    t.state_->navigating = true;
    navigation_push(t, NavigationEvent{NavigationEventKind::Started, {}, {}, 0, false, {}});
}

std::optional<std::string> navigation_on_url(NavigationTracker& t, std::string_view url) {
    if (!t.observer_) return std::string(url);
    auto& s = *t.state_;
    // In this mode current_url stays the one given to navigation_begin, so the observer does not
    // see the added parameter. With counter 3, a url ending in number 2 is dropped.
    if (s.document_id_mode) {
        if (document_id_param(url) != std::optional<std::uint64_t>(s.counter)) return std::nullopt;
    } else {
        s.current_url = std::string(url);
    }
    s.navigating = false;
    std::string report = s.current_url;
    navigation_push(t, NavigationEvent{NavigationEventKind::UrlChanged, {}, {}, 0, false, {}});
    return report;
}

void navigation_on_state(NavigationTracker& t, bool loading, std::string_view url) {
    if (!t.observer_ || !loading || url.empty()) return;
    auto& s = *t.state_;
    if (!s.document_id_mode) {
        // A load while idle is a navigation the page began itself; a new url while one is under
        // way is a redirect.
        if (!s.navigating) {
            navigation_begin(t, url, false);
        } else if (s.current_url != url) {
            s.current_url = std::string(url);
            navigation_push(t, NavigationEvent{NavigationEventKind::Redirected, {}, {}, 0, false, {}});
        }
        return;
    }
    // A reload of the current document: the counter stays, so the number in its url still matches.
    if (!s.navigating && document_id_param(url) == std::optional<std::uint64_t>(s.counter)) navigation_restart(t);
}

void navigation_reported(NavigationTracker& t, const NavigationEvent& event) {
    auto& s = *t.state_;
    if (s.document_id_mode && document_id_param(event.url) != std::optional<std::uint64_t>(s.counter)) return;
    s.navigating = false;
    NavigationEvent copy = event;
    copy.kind = NavigationEventKind::Reported;
    navigation_push(t, std::move(copy));
}

// Only the last parameter before the fragment counts: "p?a=1&vyr-document-id=7#x" gives 7, but
// with "&b=2" after the 7 there is no id.
std::optional<std::uint64_t> document_id_param(std::string_view url) {
    auto q = url.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view query = url.substr(q + 1);
    query = query.substr(0, query.find('#'));
    auto amp = query.rfind('&');
    std::string_view last = amp == std::string_view::npos ? query : query.substr(amp + 1);
    if (last.size() <= kParam.size() || !last.starts_with(kParam)) return std::nullopt;
    std::string_view digits = last.substr(kParam.size());
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // Digits too large for 64 bits end here as no id.
    if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
    return v;
}

// The parameter goes before the fragment: "p?a=1#x" with 7 becomes "p?a=1&vyr-document-id=7#x",
// the form document_id_param reads.
std::string document_id_append(std::string_view url, std::uint64_t n) {
    if (n == 0) return std::string(url);
    auto hash = url.find('#');
    std::string_view before = url.substr(0, hash);
    std::string_view fragment = hash == std::string_view::npos ? std::string_view() : url.substr(hash);
    std::string out(before);
    out += before.find('?') != std::string_view::npos ? '&' : '?';
    out += kParam;
    out += std::to_string(n);
    out += fragment;
    return out;
}

std::string verbatim_path_display(std::string_view path) {
    // "\\?\UNC\srv\dir" becomes "\\srv\dir"; below, "\\?\C:\x" becomes "C:\x". Other forms stay as
    // they are.
    if (path.starts_with("\\\\?\\UNC\\")) return "\\\\" + std::string(path.substr(8));
    if (path.size() >= 7 && path.starts_with("\\\\?\\") &&
        ((path[4] >= 'A' && path[4] <= 'Z') || (path[4] >= 'a' && path[4] <= 'z')) && path[5] == ':' && path[6] == '\\')
        return std::string(path.substr(4));
    return std::string(path);
}

std::string trim_slashes(std::string_view text) {
    auto b = text.find_first_not_of('/');
    // Text of slashes alone gives an empty string; inner slashes stay, so "//a//b/" gives "a//b".
    if (b == std::string_view::npos) return {};
    auto e = text.find_last_not_of('/');
    return std::string(text.substr(b, e - b + 1));
}

}  // namespace vyr::webview
