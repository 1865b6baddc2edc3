#pragma once
// Navigation: the application's state as a route text, deep links applied to
// registered navigators, and the system back request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr::core {

struct DeepLink {
    std::vector<std::string> segments;
    std::vector<std::pair<std::string, std::string>> query;
    bool operator==(const DeepLink&) const = default;
};

DeepLink deep_link_parse(std::string_view text);
std::string route_build(const std::vector<std::string>& segments,
                        const std::vector<std::pair<std::string, std::string>>& query = {});
// Percent-decoding of one piece; invalid UTF-8 becomes U+FFFD.
std::string route_unescape(std::string_view piece);
// Writes "%", "&", "/", "=", "?" as %XX and copies everything else.
std::string route_escape(std::string_view piece);
// The text in double quotes with quotes, backslashes and control characters escaped.
std::string quoted_for_log(std::string_view text);

// A part of the application that owns route segments.
class Navigator {
public:
    virtual ~Navigator() = default;
    virtual std::uint32_t rank() const = 0;
    virtual bool active() const = 0;
    virtual std::string id() const = 0;
    virtual std::vector<std::string> route_segments() const = 0;
    virtual bool show_segment(std::string_view segment) = 0;
    virtual bool back() = 0;
};

struct BackHandler {
    std::function<bool()> enabled;
    std::function<void()> action;
};

// Keeps a navigator's state by navigator id.
class NavHost {
public:
    virtual ~NavHost() = default;
    virtual std::optional<std::string> load(std::string_view navigator_id) = 0;
    virtual void save(std::string_view navigator_id, std::string_view state) = 0;
};

void nav_register_navigator(std::shared_ptr<Navigator> navigator, std::int64_t sequence);
void nav_register_back_handler(std::shared_ptr<BackHandler> handler);

std::optional<std::string> nav_current_route();
void nav_publish_route();
void nav_watch_route(std::function<void(std::string_view)> observer);
bool nav_go_to_path(std::string_view text);
void nav_open_url_path(std::string_view text);
std::vector<std::pair<std::string, std::string>> nav_query_parameters();

std::optional<std::string> launch_deep_link();
void launch_deep_link_task();
void deep_link_open_pending();

void nav_release_back();
bool nav_system_back();
bool nav_dispatch_back();
void nav_notify_observers();

bool nav_has_host();
void nav_host_register(std::shared_ptr<NavHost> host);
std::shared_ptr<NavHost> nav_host();

void nav_set_launch_url(std::optional<std::string> url);
void nav_reset();

}  // namespace vyr::core
