#pragma once
// The small JSON records exchanged between page, native host and application.
// Readers take one whole text: members in any order, unknown members skipped,
// a repeated member ("duplicate field `x`") or a missing required one ("missing
// field `x`") refused, nothing but white space after the value. Writers emit
// compact JSON with the members in declaration order.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vyr::webview {

template <class T>
using ReadResult = std::expected<T, std::string>;

struct Envelope {
    std::string vyrMessage;
    std::uint64_t id = 0;
    std::string payload;
    friend bool operator==(const Envelope&, const Envelope&) = default;
};

struct MessageReport {
    std::uint64_t id = 0;
    std::string name;
    std::string payload;
    std::string origin;
    bool main_frame = false;
    friend bool operator==(const MessageReport&, const MessageReport&) = default;
};

struct MediaReport {
    std::uint64_t id = 0;
    std::string origin;
    bool camera = false;
    bool microphone = false;
    friend bool operator==(const MediaReport&, const MediaReport&) = default;
};

struct NewTabRequest {
    std::string url;
    bool background = false;
    friend bool operator==(const NewTabRequest&, const NewTabRequest&) = default;
};

struct WebMenuAction {
    std::string id;
    std::string url;
    std::string document;
    friend bool operator==(const WebMenuAction&, const WebMenuAction&) = default;
};

enum class BlockedLoadKind : std::uint8_t {
    // clang-format off
    Document, Subdocument, Script, Stylesheet, Image, Font, Media, Xhr, Fetch, WebSocket, Ping, Object, Other, Unknown,
    // clang-format on
};
std::string_view blocked_load_kind_name(BlockedLoadKind kind);

struct BlockedLoad {
    std::string url;
    std::string page_url;
    BlockedLoadKind kind = BlockedLoadKind::Unknown;
    friend bool operator==(const BlockedLoad&, const BlockedLoad&) = default;
};

struct ContentRulesError {
    std::string id;
    std::string message;
    friend bool operator==(const ContentRulesError&, const ContentRulesError&) = default;
};

// clang-format off
enum class LoadErrorKind : std::uint8_t { Offline, HostNotFound, Timeout, Connection, Certificate, Secure, Unsupported, Other };
// clang-format on

namespace notice {
struct LoadError {
    std::string url;
    LoadErrorKind error = LoadErrorKind::Other;
    std::int64_t code = 0;
    std::string text;
    friend bool operator==(const LoadError&, const LoadError&) = default;
};
struct RendererGone {
    bool crashed = false;
    friend bool operator==(const RendererGone&, const RendererGone&) = default;
};
}  // namespace notice
using Notice = std::variant<notice::LoadError, notice::RendererGone>;

ReadResult<Envelope> envelope_read(std::string_view text);
ReadResult<MessageReport> message_report_read(std::string_view text);
ReadResult<MediaReport> media_report_read(std::string_view text);
ReadResult<NewTabRequest> new_tab_request_read(std::string_view text);
ReadResult<WebMenuAction> web_menu_action_read(std::string_view text);
ReadResult<BlockedLoad> blocked_load_read(std::string_view text);
ReadResult<std::vector<BlockedLoad>> blocked_loads_read(std::string_view text);
ReadResult<ContentRulesError> content_rules_error_read(std::string_view text);
ReadResult<Notice> notice_read(std::string_view text);

std::string message_report_write(const MessageReport& report);
std::string new_tab_request_write(const NewTabRequest& request);
std::string web_menu_action_write(const WebMenuAction& action);

}  // namespace vyr::webview
