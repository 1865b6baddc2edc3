#pragma once
// The channel's record, shared by the files of the channel: its fields, the
// borrow that reaches them, the time limits its calls keep and the packet texts
// they send.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "oneshot.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/webview/channel.hpp"

namespace vyr::webview {

// What a host call's reply slot receives: the page's value, or its error text.
using HostAnswer = std::variant<Json, std::string>;

struct ContextMenu {
    std::vector<DocumentCommand> commands;
    MenuHandler handler;
};

// A stream's next chunk, built while its predecessor is in flight and queued the
// moment the predecessor's acknowledgement arrives.
struct Successor {
    std::uint64_t id = 0;
    std::string literal;
    detail::ShotSender<HostAnswer> sender;
    std::shared_ptr<bool> queued;
};

struct ChannelFields {
    // Packets waiting for the pump, as script string literals, with the host call they carry (0: none).
    std::deque<std::pair<std::uint64_t, std::string>> outbox;
    std::unordered_map<std::uint64_t, Successor> successors;  // under the predecessor's id
    std::optional<ContextMenu> menu;
    std::optional<WebViewState> attachment;
    std::optional<std::string> page_prefix;
    std::unordered_map<std::uint64_t, detail::ShotSender<HostAnswer>> pending;
    std::unordered_map<std::uint64_t, vyr::core::TaskId> running;
    std::uint64_t epoch = 0;
    std::uint64_t last_id = 0;
    std::shared_ptr<RequestHandler> request_handler;
    std::shared_ptr<BytesHandler> bytes_handler;
    std::shared_ptr<ConnectHandler> connect_handler;
    std::shared_ptr<DisconnectHandler> disconnect_handler;
    // Deadline holds alive, holds taken so far, and the page calls whose
    // deadlines wait on them: one waker per waiting call, under the call's key.
    std::size_t deadline_holds = 0;
    std::uint64_t hold_serial = 0;
    std::vector<std::pair<std::uint64_t, vyr::core::Waker>> deadline_waiters;
    std::uint64_t last_waiter = 0;
    bool enabled = false;
    bool connected = false;
    bool pump_scheduled = false;
    bool wake_pending = false;
};

struct ChannelRecord {
    vyr::process::BorrowCell<ChannelFields> cell{"vyr-piece-webview: channel"};
};

inline auto borrow(const Channel& ch) { return ch.record().cell.borrow(); }

// kCallTimeoutMs counted from a moment that moves on (the last acknowledgement
// of a stream, the start of the pump's current evaluation). A timer per chunk
// or per evaluation would leave thousands of pending timers behind a large
// stream, and every timer the UI thread sets meanwhile would be sorted in
// among them; so one timer runs, and when it fires before the limit has passed
// since that moment it is armed again for what is left.
class MovingLimit {
public:
    using Clock = std::chrono::steady_clock;
    // True once kCallTimeoutMs have passed since `since`.
    bool expired(const vyr::core::Waker& waker, Clock::time_point since) {
        for (;;) {
            if (!timer_) {
                const std::uint32_t left = remaining(since);
                if (left == 0) return true;
                timer_.emplace(left);
                armed_for_ = since;
            }
            if (!timer_->poll(waker)) return false;
            timer_.reset();
            // It ran for what was left since that very moment.
            if (since == armed_for_) return true;
        }
    }
    void stop() { timer_.reset(); }

private:
    static std::uint32_t remaining(Clock::time_point since) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
        return waited >= kCallTimeoutMs ? 0 : static_cast<std::uint32_t>(kCallTimeoutMs - waited);
    }
    std::optional<vyr::core::UiTimer> timer_;
    Clock::time_point armed_for_{};
};

// A page call's or an evaluation's time limit: kCallTimeoutMs without a
// deadline hold; a hold stops the count, and after one the limit starts again
// from its release. The pump keeps one for all its evaluations and restarts it
// for each.
class CallDeadline {
public:
    explicit CallDeadline(Channel ch) : ch_(std::move(ch)) {}
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;
    ~CallDeadline() {
        // The call is over: its waker leaves the list (a destruction inside a
        // borrow leaves it to the next wake or reset, which drop it too).
        if (key_ == 0 || ch_.record().cell.is_borrowed()) return;
        std::erase_if(borrow(ch_)->deadline_waiters, [&](const auto& w) { return w.first == key_; });
    }
    // The limit counts again from now.
    void restart() { since_ = MovingLimit::Clock::now(); }
    bool poll(const vyr::core::Waker& waker) {
        {
            auto g = borrow(ch_);
            if (key_ == 0) key_ = ++g->last_waiter;
            auto& list = g->deadline_waiters;
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.first == key_; });
            if (it != list.end()) it->second = waker;
            else list.emplace_back(key_, waker);
            if (g->deadline_holds > 0) {
                limit_.stop();
                return false;
            }
            if (serial_ != g->hold_serial) {
                // A hold came and went: the limit is armed whole again.
                serial_ = g->hold_serial;
                since_ = MovingLimit::Clock::now();
                limit_.stop();
            }
        }
        return limit_.expired(waker, since_);
    }

private:
    Channel ch_;
    MovingLimit limit_;
    MovingLimit::Clock::time_point since_ = MovingLimit::Clock::now();
    std::uint64_t serial_ = 0;
    std::uint64_t key_ = 0;  // 0 until the first poll
};

// Wakes every page call whose deadline waits on the holds.
void wake_deadlines(const Channel& ch);

// The reply packet to a page call.
Json reply_packet(std::uint64_t id, const Reply<Json>& answer);
// The JSON text of a string, as dumping a value holding it writes it.
std::string json_string_text(std::string_view text);
// A call packet around an already encoded value: the same text as dumping the whole
// object ({"id","kind","method","value"} in name order), without walking the value again.
std::string call_packet_text(std::uint64_t id, std::string_view method, std::string_view value_text);
// A stream chunk's value text, written as dumping {"data","end","method","offset","stream"}
// would write it; Base64 needs no escaping.
std::string block_text(std::string_view method_text, std::uint64_t stream, std::uint64_t offset, bool end,
                       std::span<const std::uint8_t> part);

}  // namespace vyr::webview
