/*
 * Keeps one thread's navigators and back handlers, and turns route text into navigation and back
 * again. A path is parsed into segments and query pairs, the segments are offered to the active
 * navigators, and the resulting route is published to the observer if it changed. Back requests go
 * to the navigators first and then to the back handlers. All of this shares one thread-local
 * state, and the functions copy what they need out of it before calling navigators, handlers or
 * the observer, so those callbacks can call back into this code.
 */
#include "vyr/core/runtime/nav.hpp"

#include "vyr/core/tree/tree_driver.hpp"

#include <algorithm>
#include <cstdlib>

#include "vyr/platform/launch_url.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/script_protocol/text.hpp"
#include "vyr/reactive/runtime.hpp"

namespace vyr::core {

namespace {

struct RegisteredNavigator {
    std::shared_ptr<Navigator> navigator;
    std::int64_t sequence;
};

// Held per thread: something registered on one thread is not seen from another.
struct NavState {
    std::vector<RegisteredNavigator> navigators;
    std::vector<std::shared_ptr<BackHandler>> back_handlers;
    std::vector<std::string> pending_segments;
    std::string last_published;
    std::shared_ptr<std::vector<std::pair<std::string, std::string>>> query =
        std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    std::shared_ptr<NavHost> host;
    std::shared_ptr<std::function<void(std::string_view)>> observer;
    // The back state last recorded by nav_notify_observers, which does nothing further while the
    // newly computed value equals it.
    std::uint8_t back_enabled = 0;
    bool reset = false;
    std::optional<std::string> launch_url;
};

thread_local vyr::process::BorrowCell<NavState> nav_state{"the navigation state"};

template <class F>
decltype(auto) with_nav(F&& f) {
    return nav_state.with(std::forward<F>(f));
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty pieces are dropped, so "/a//b/" gives "a" and "b", and empty text gives no parts. The
// views point into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        std::string_view piece = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!piece.empty()) parts.push_back(piece);
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Active navigators by rank, highest first; equal ranks by sequence, highest first.
std::vector<std::shared_ptr<Navigator>> offer_order() {
    // Works on a copy, so rank() and active() run outside the borrow of the state and a later
    // registration does not disturb the list being walked.
    auto navigators = with_nav([](NavState& s) { return s.navigators; });
    std::stable_sort(navigators.begin(), navigators.end(), [](const auto& a, const auto& b) {
        auto ra = a.navigator->rank(), rb = b.navigator->rank();
        return ra != rb ? ra > rb : a.sequence > b.sequence;
    });
    std::vector<std::shared_ptr<Navigator>> out;
    for (auto& n : navigators)
        if (n.navigator->active()) out.push_back(n.navigator);
    return out;
}

// The route goes to no native view yet; what its change queued is pumped.
void report_route(std::string_view) {
    if (!tree_installed()) return;
    with_tree([](TreeOps& t) { t.tree_noop_b(); });
    flush_deferred();
}

}  // namespace

// Decoding goes byte by byte and the UTF-8 repair comes last, because one character may span
// several escapes. "a%20b" becomes "a b"; a '%' without two hex digits after it is kept as it
// stands, and so is '+'.
std::string route_unescape(std::string_view piece) {
    std::string bytes;
    bytes.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '%' && i + 2 < piece.size()) {
            int h = hex_value(piece[i + 1]);
            int l = hex_value(piece[i + 2]);
            if (h >= 0 && l >= 0) {
                bytes.push_back(static_cast<char>(h * 16 + l));
                i += 2;
                continue;
            }
        }
        bytes.push_back(piece[i]);
    }
    return vyr::process::utf8_lossy(bytes);
}

// Escapes just the characters that deep_link_parse splits on, plus '%' itself so that literal text
// like "%2F" survives as "%252F" and decodes back unchanged.
std::string route_escape(std::string_view piece) {
    std::string out;
    out.reserve(piece.size());
    for (char c : piece) {
        switch (c) {
            case '%': out += "%25"; break;
            case '&': out += "%26"; break;
            case '/': out += "%2F"; break;
            case '=': out += "%3D"; break;
            case '?': out += "%3F"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// "a/b?x=1&y" gives segments a and b and the pairs (x, 1) and (y, empty). Only the first '=' of an
// item separates, so "k=a=b" has the value "a=b".
DeepLink deep_link_parse(std::string_view text) {
    DeepLink link;
    std::string_view path = text, query;
    bool has_query = false;
    if (auto q = text.find('?'); q != std::string_view::npos) {
        path = text.substr(0, q);
        query = text.substr(q + 1);
        has_query = true;
    }
    // Splitting must come before unescaping; otherwise an escaped slash in "a%2Fb" would break one
    // segment into two.
    for (auto piece : split(path, '/')) link.segments.push_back(route_unescape(piece));
    if (has_query) {
        for (auto item : split(query, '&')) {
            auto eq = item.find('=');
            if (eq == std::string_view::npos) link.query.emplace_back(route_unescape(item), std::string());
            else link.query.emplace_back(route_unescape(item.substr(0, eq)), route_unescape(item.substr(eq + 1)));
        }
    }
    return link;
}

std::string route_build(const std::vector<std::string>& segments,
                        const std::vector<std::pair<std::string, std::string>>& query) {
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i) out += '/';
        out += route_escape(segments[i]);
    }
    if (!query.empty()) {
        out += '?';
        for (std::size_t i = 0; i < query.size(); ++i) {
            if (i) out += '&';
            out += route_escape(query[i].first);
            out += '=';
            out += route_escape(query[i].second);
        }
    }
    return out;
}

std::string quoted_for_log(std::string_view text) { return vyr::script_protocol::quote_text(text); }

void nav_register_navigator(std::shared_ptr<Navigator> navigator, std::int64_t sequence) {
    with_nav([&](NavState& s) { s.navigators.push_back({std::move(navigator), sequence}); });
}

void nav_register_back_handler(std::shared_ptr<BackHandler> handler) {
    with_nav([&](NavState& s) { s.back_handlers.push_back(std::move(handler)); });
}

// Joins the segments of the active navigators in ascending sequence, the reverse of how
// offer_order breaks ties. No registered navigator gives nullopt, while navigators that are all
// inactive give an empty route. The query is not included.
std::optional<std::string> nav_current_route() {
    auto navigators = with_nav([](NavState& s) { return s.navigators; });
    if (navigators.empty()) return std::nullopt;
    std::stable_sort(navigators.begin(), navigators.end(),
                     [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
    std::vector<std::string> segments;
    for (auto& n : navigators) {
        if (!n.navigator->active()) continue;
        for (auto& s : n.navigator->route_segments()) segments.push_back(std::move(s));
    }
    return route_build(segments);
}

// The new route is stored before the observer runs, so a publish from inside the observer with the
// same route stops at the comparison. The shared pointer keeps the running observer alive even if
// it installs a replacement.
void nav_publish_route() {
    std::string route = nav_current_route().value_or("");
    auto observer = with_nav([&](NavState& s) -> std::shared_ptr<std::function<void(std::string_view)>> {
        if (s.last_published == route) return nullptr;
        s.last_published = route;
        return s.observer ? s.observer : std::make_shared<std::function<void(std::string_view)>>();
    });
    if (observer && *observer) (*observer)(route);
}

// The current route counts as already published, so the new observer hears only of later changes.
// It replaces the previous observer.
void nav_watch_route(std::function<void(std::string_view)> observer) {
    std::string route = nav_current_route().value_or("");
    with_nav([&](NavState& s) {
        s.observer = std::make_shared<std::function<void(std::string_view)>>(std::move(observer));
        s.last_published = route;
    });
}

std::vector<std::pair<std::string, std::string>> nav_query_parameters() {
    return with_nav([](NavState& s) { return *s.query; });
}

// A path of one segment, or an empty one, goes to the first navigator that accepts it. In a longer
// path the first segment must equal the id of an active navigator, and the rest are shown one
// after another. The result is true once that id is found, even if a later segment is refused.
bool nav_go_to_path(std::string_view text) {
    DeepLink link = deep_link_parse(text);
    // The old query and pending segments are replaced before matching, so they are gone even when
    // nothing matches.
    with_nav([&](NavState& s) {
        s.pending_segments.clear();
        s.query = std::make_shared<std::vector<std::pair<std::string, std::string>>>(link.query);
    });
    bool matched = false;
    auto order = offer_order();
    if (link.segments.size() <= 1) {
        std::string segment = link.segments.empty() ? std::string() : link.segments.front();
        for (auto& n : order) {
            if (n->show_segment(segment)) {
                matched = true;
                break;
            }
        }
    } else {
        for (auto& n : order) {
            if (n->id() != link.segments.front()) continue;
            matched = true;
            std::vector<std::string> rest(link.segments.begin() + 1, link.segments.end());
            with_nav([&](NavState& s) { s.pending_segments = rest; });
            for (const auto& segment : rest) {
                bool accepted = false;
                // The order is fetched anew for each segment because showing the previous one may
                // have registered or activated further navigators.
                for (auto& m : offer_order()) {
                    if (m->show_segment(segment)) {
                        accepted = true;
                        break;
                    }
                }
                if (!accepted) break;
                with_nav([&](NavState& s) {
                    // show_segment may itself have started a navigation that emptied the list,
                    // hence the check before erasing.
                    if (!s.pending_segments.empty()) s.pending_segments.erase(s.pending_segments.begin());
                });
            }
            break;
        }
    }
    nav_publish_route();
    return matched;
}

void nav_open_url_path(std::string_view text) {
    // The current route never carries a query, so text with one is navigated to even when its path
    // is already showing.
    if (auto current = nav_current_route(); current && *current == text) return;
    if (!nav_go_to_path(text))
        vyr::process::log_warn("vyr_core::nav", "requested route {} did not match", quoted_for_log(text));
}

// Sources in order: the environment variable, the platform's pending URL, then the one set by
// nav_set_launch_url. A pending URL that is present but empty ends the search with no link.
// Peeking leaves the pending URL in place for launch_deep_link_task to take.
std::optional<std::string> launch_deep_link() {
    // A value that is not UTF-8 is no route: the next source is tried.
    if (const char* env = std::getenv("VYR_DEEPLINK"); env && *env && vyr::process::utf8_valid(env))
        return std::string(env);
    if (auto pending = vyr::platform::launch_url_peek()) return pending->empty() ? std::nullopt : pending;
    auto own = with_nav([](NavState& s) { return s.launch_url; });
    if (own && own->empty()) return std::nullopt;
    return own;
}

void launch_deep_link_task() {
    if (auto link = launch_deep_link()) {
        if (!nav_go_to_path(*link))
            vyr::process::log_warn("vyr_core", "launch deep link {} did not match a route", quoted_for_log(*link));
    }
    (void)vyr::platform::launch_url_take();
    // Shared with the hook below, which reports the route at the end of a turn only if it differs
    // from the last one reported. Each call of this function adds another such hook.
    auto kept = std::make_shared<std::string>(nav_current_route().value_or(""));
    report_route(*kept);
    vyr::reactive::reactive_add_turn_end_hook([kept] {
        std::string route = nav_current_route().value_or("");
        if (route == *kept) return;
        *kept = route;
        report_route(route);
    });
}

void deep_link_open_pending() {
    if (auto url = vyr::platform::launch_url_take()) nav_open_url_path(*url);
}

// The handler registered last is asked first. One without an enabled function counts as disabled,
// while an enabled one without an action still consumes the request.
bool nav_dispatch_back() {
    auto handlers = with_nav([](NavState& s) { return s.back_handlers; });
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if ((*it)->enabled && (*it)->enabled()) {
            if ((*it)->action) (*it)->action();
            return true;
        }
    }
    return false;
}

void nav_notify_observers() {
    bool enabled = false;
    for (auto& h : with_nav([](NavState& s) { return s.back_handlers; }))
        if (h->enabled && h->enabled()) enabled = true;
    std::uint8_t byte = enabled ? 1 : 0;
    if (with_nav([](NavState& s) { return s.back_enabled; }) == byte) return;
    // Returning before the value is stored lets the next call see the difference again and retry.
    if (!tree_installed()) return;
    if (tree_is_held()) {
        // The deferred call works out the state afresh, since handlers may have changed by then.
        run_or_defer([] { nav_notify_observers(); });
        return;
    }
    // The back state goes to no native view yet; it is kept for the next change.
    with_nav([&](NavState& s) { s.back_enabled = byte; });
}

void nav_release_back() {
    if (!nav_dispatch_back()) {
        vyr::process::log_debug("vyr_core::nav", "vyr: system back with no enabled handler; releasing it");
        // Storing 1 makes the following call see a change when all handlers are disabled, instead
        // of returning early.
        with_nav([](NavState& s) { s.back_enabled = 1; });
    }
    nav_notify_observers();
}

// Publishes on every path, as a back handler's action may also have changed the route. A false
// result means that neither a navigator nor a handler took the request.
bool nav_system_back() {
    for (auto& n : offer_order()) {
        if (n->back()) {
            nav_publish_route();
            return true;
        }
    }
    bool taken = nav_dispatch_back();
    nav_publish_route();
    return taken;
}

bool nav_has_host() {
    return with_nav([](NavState& s) { return s.host != nullptr; });
}

void nav_host_register(std::shared_ptr<NavHost> host) {
    with_nav([&](NavState& s) { s.host = std::move(host); });
}

std::shared_ptr<NavHost> nav_host() {
    return with_nav([](NavState& s) { return s.host; });
}

void nav_set_launch_url(std::optional<std::string> url) {
    with_nav([&](NavState& s) { s.launch_url = std::move(url); });
}

// The host, the observer, the launch URL and the last published route survive a reset.
void nav_reset() {
    with_nav([](NavState& s) {
        s.navigators.clear();
        s.back_handlers.clear();
        s.reset = true;
        s.back_enabled = 0;
        s.pending_segments.clear();
        s.query = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    });
}

}  // namespace vyr::core
