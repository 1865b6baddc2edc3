#pragma once
// The page channel: a request/reply link between the host and the script of the
// page shown in one web view, carried by exchange evaluations that move at most
// one packet each way. Packets are compact JSON objects, members in ascending
// order of their names, at most 65,536 bytes. UI thread only.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/core/runtime/task.hpp"
#include "vyr/webview/state.hpp"

namespace vyr::webview {

using Json = nlohmann::json;

inline constexpr std::size_t kPacketLimit = 65536;
inline constexpr std::size_t kCallCapacity = 16;
inline constexpr std::size_t kQueueLimit = 48;
inline constexpr std::uint32_t kCallTimeoutMs = 15000;
inline constexpr std::size_t kChunkSize = 24576;
inline constexpr std::string_view kWakeName = "__vyrChannelSignal";
// What the page's bridge posts for the channel's wake: no reply comes back to it.
inline constexpr std::string_view kWakeMessage = R"({"vyrChannelWake":true})";

struct ChannelError {
    // Invalid: the call's value has no JSON form (a non-finite number).
    enum class Kind : std::uint8_t { Disconnected, Busy, TooLarge, Timeout, Remote, Decode, Invalid };
    Kind kind = Kind::Disconnected;
    std::string remote;  // Remote: the page's error text
    // "Disconnected", "Busy", ... or the page's text for Remote.
    std::string text() const;
    friend bool operator==(const ChannelError&, const ChannelError&) = default;
    static ChannelError of(Kind k) { return {k, {}}; }
};

// One "$bytes" chunk.
struct Block {
    std::string method;
    std::uint64_t stream = 0;
    std::uint64_t offset = 0;
    bool end = false;
    std::string data;  // Base64
};

// One "$menu" choice of the page.
struct DocumentAction {
    std::string id;
    std::string target;
    double x = 0, y = 0;
    std::string selection;
    bool truncated = false;
};

// A command the page's context menu offers; no target: offered on every target.
struct DocumentCommand {
    std::string id;
    std::string label;
    std::optional<std::string> target;
};

// Strict readers (object form, or an array of the values in member order).
std::optional<Block> block_read(const Json& value);
std::optional<DocumentAction> document_action_read(const Json& value);
Json document_commands_json(const std::vector<DocumentCommand>& commands);

class Channel;

template <class T>
using Reply = std::expected<T, std::string>;
using RequestHandler = std::function<vyr::core::Task<Reply<Json>>(std::string method, Json value)>;
using BytesHandler = std::function<vyr::core::Task<Reply<void>>(std::string method, std::vector<std::uint8_t> bytes,
                                                                std::uint64_t stream, std::uint64_t offset, bool end)>;
using ConnectHandler = std::function<void(Channel)>;
using DisconnectHandler = std::function<void(std::uint64_t epoch)>;
using MenuHandler = std::function<void(const DocumentAction&)>;

struct ChannelRecord;

// A shared handle; copies name the same channel.
class Channel {
public:
    explicit Channel(std::shared_ptr<ChannelRecord> record) : record_(std::move(record)) {}
    ChannelRecord& record() const { return *record_; }
    const std::shared_ptr<ChannelRecord>& shared() const { return record_; }
    friend bool operator==(const Channel& a, const Channel& b) { return a.record_ == b.record_; }

private:
    std::shared_ptr<ChannelRecord> record_;
};

Channel channel_new();
void channel_on_request(const Channel& channel, RequestHandler handler);
void channel_on_bytes(const Channel& channel, BytesHandler handler);
void channel_on_connect(const Channel& channel, ConnectHandler handler);
void channel_on_disconnect(const Channel& channel, DisconnectHandler handler);
void channel_set_context_menu(const Channel& channel, std::vector<DocumentCommand> commands, MenuHandler handler);

// Binds the channel to one web view: refused without a site, with the renderer
// switch on, or when already attached. Detached again when the current owner goes.
bool channel_attach(const Channel& channel, const WebViewState& state, std::string_view site_name,
                    bool javascript_enabled, bool renderer_switch);
// The JavaScript switch of the view (on: may install; off: resets).
void channel_set_enabled(const Channel& channel, bool enabled);
void channel_reconnect(const Channel& channel);
void channel_disconnect(const Channel& channel);
std::optional<std::uint64_t> channel_epoch(const Channel& channel);
bool channel_is_attached(const Channel& channel);

vyr::core::Task<std::expected<Json, ChannelError>> channel_request(Channel channel, std::string method, Json value);
vyr::core::Task<std::expected<Json, ChannelError>> channel_request_with_timeout(Channel channel, std::string method,
                                                                                Json value, std::uint32_t ms);
vyr::core::Task<std::expected<void, ChannelError>> channel_send_bytes(Channel channel, std::string method,
                                                                      std::vector<std::uint8_t> bytes);
// As channel_send_bytes, straight from bytes the caller shares: nothing is copied.
vyr::core::Task<std::expected<void, ChannelError>> channel_send_shared(Channel channel, std::string method,
                                                                       std::shared_ptr<const std::string> bytes);

// While a hold lives, the page calls the host is serving do not run out of
// time: a person choosing a file in a dialog is not a handler that hangs. Nor
// do the exchanges with a page whose own dialog stops its script. Each
// call's 15 s start again, whole, once the last hold is released.
class CallDeadlineHold {
public:
    CallDeadlineHold() = default;
    CallDeadlineHold(CallDeadlineHold&& other) noexcept : record_(std::move(other.record_)) {}
    CallDeadlineHold& operator=(CallDeadlineHold&& other) noexcept;
    CallDeadlineHold(const CallDeadlineHold&) = delete;
    CallDeadlineHold& operator=(const CallDeadlineHold&) = delete;
    ~CallDeadlineHold() { release(); }
    void release();

private:
    friend CallDeadlineHold channel_hold_call_deadlines(const Channel& channel);
    std::shared_ptr<ChannelRecord> record_;
};
CallDeadlineHold channel_hold_call_deadlines(const Channel& channel);

void channel_schedule_pump(const Channel& channel);
bool channel_receive(const Channel& channel, const Json& packet, std::uint64_t epoch);

enum class EncodeError : std::uint8_t { TooLarge, Invalid };
// Compact text; TooLarge over 65,536 bytes, Invalid for a non-finite number.
std::expected<std::string, EncodeError> channel_encode_value(const Json& value);
vyr::core::Task<Reply<Json>> channel_dispatch_call(Channel channel, std::string method, Json value);

// The page end, a function expression of (generation, menu, name).
std::string_view channel_script();
// What the install evaluates: script(epoch, menu JSON, '__vyrChannelSignal').
std::string channel_install_text(std::uint64_t epoch, std::string_view menu_json);
// Runs the script only while the page's address begins with the prefix; else answers null.
std::string channel_guard_script(std::string_view page_prefix, std::string_view script);
// Removes every copy of the wake name and appends one.
void reserve_channel_signal_name(std::vector<std::string>& names);
// kReservedScheme + asset host + "/" + site + "/".
std::string channel_page_prefix(std::string_view site_name);

}  // namespace vyr::webview
