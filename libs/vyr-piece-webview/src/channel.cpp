#include "vyr/webview/channel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "channel_internal.hpp"
#include "oneshot.hpp"
#include "vyr/platform/base64.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/webview/eval.hpp"
#include "vyr/webview/hosts.hpp"

namespace vyr::webview {

using vyr::core::Task;
using vyr::core::TaskId;
using vyr::core::UiTimer;
using detail::Shot;
using detail::ShotReceiver;
using detail::ShotSender;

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
    ShotSender<HostAnswer> sender;
    std::shared_ptr<bool> queued;
};

struct ChannelFields {
    // Packets waiting for the pump, as script string literals, with the host call they carry (0: none).
    std::deque<std::pair<std::uint64_t, std::string>> outbox;
    std::unordered_map<std::uint64_t, Successor> successors;  // under the predecessor's id
    std::optional<ContextMenu> menu;
    std::optional<WebViewState> attachment;
    std::optional<std::string> page_prefix;
    std::unordered_map<std::uint64_t, ShotSender<HostAnswer>> pending;
    std::unordered_map<std::uint64_t, TaskId> running;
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

namespace {

auto borrow(const Channel& ch) { return ch.record().cell.borrow(); }

bool has_non_finite(const Json& v) {
    switch (v.type()) {
        case Json::value_t::number_float: return !std::isfinite(v.get<double>());
        case Json::value_t::array:
        case Json::value_t::object:
            for (const auto& item : v)
                if (has_non_finite(item)) return true;
            return false;
        default: return false;
    }
}

Json reply_packet(std::uint64_t id, const Reply<Json>& answer) {
    if (answer) return Json{{"id", id}, {"kind", "reply"}, {"value", *answer}};
    return Json{{"error", answer.error()}, {"id", id}, {"kind", "reply"}};
}

// The JSON text of a string, as dumping a value holding it writes it.
std::string json_string_text(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A call packet around an already encoded value: the same text as dumping the whole
// object ({"id","kind","method","value"} in name order), without walking the value again.
std::string call_packet_text(std::uint64_t id, std::string_view method, std::string_view value_text) {
    std::string method_text = json_string_text(method);
    std::string id_text = std::to_string(id);
    std::string text;
    text.reserve(value_text.size() + method_text.size() + id_text.size() + 40);
    text += R"({"id":)";
    text += id_text;
    text += R"(,"kind":"call","method":)";
    text += method_text;
    text += R"(,"value":)";
    text += value_text;
    text += '}';
    return text;
}

// A stream chunk's value text, written as dumping {"data","end","method","offset","stream"}
// would write it; Base64 needs no escaping.
std::string block_text(std::string_view method_text, std::uint64_t stream, std::uint64_t offset, bool end,
                       std::span<const std::uint8_t> part) {
    std::string text;
    text.reserve((part.size() + 2) / 3 * 4 + method_text.size() + 80);
    text += R"({"data":")";
    vyr::platform::base64_append(text, part);
    text += end ? R"(","end":true,"method":)" : R"(","end":false,"method":)";
    text += method_text;
    text += R"(,"offset":)";
    text += std::to_string(offset);
    text += R"(,"stream":)";
    text += std::to_string(stream);
    text += '}';
    return text;
}

void queue_and_pump(const Channel& ch, std::string text) {
    bool reset = false;
    {
        auto g = borrow(ch);
        if (g->outbox.size() >= kQueueLimit)
            reset = true;
        else
            g->outbox.emplace_back(0, js_string_literal(text));
    }
    if (reset)
        channel_disconnect(ch);
    else
        channel_schedule_pump(ch);
}

// Withdraws a host call whose waiting ended (answered, timed out or dropped).
void request_drop(const Channel& ch, std::uint64_t id) {
    std::optional<ShotSender<HostAnswer>> sender;
    bool reset = false;
    bool cancel = false;
    {
        auto g = borrow(ch);
        auto it = g->pending.find(id);
        if (it == g->pending.end()) return;
        sender.emplace(std::move(it->second));
        g->pending.erase(it);
        g->successors.erase(id);
        auto queued = std::find_if(g->outbox.begin(), g->outbox.end(), [&](const auto& p) { return p.first == id; });
        if (queued != g->outbox.end()) {
            g->outbox.erase(queued);
        } else if (g->outbox.size() >= kQueueLimit) {
            reset = true;
        } else {
            g->outbox.emplace_back(0, js_string_literal(Json{{"id", id}, {"kind", "cancel"}}.dump()));
            cancel = true;
        }
    }
    sender.reset();
    if (reset) channel_disconnect(ch);
    if (cancel) channel_schedule_pump(ch);
}

struct RequestGuard {
    Channel ch;
    std::uint64_t id;
    ~RequestGuard() { request_drop(ch, id); }
};

struct ChildGuard {
    TaskId id;
    ~ChildGuard() {
        if (id) vyr::core::task_cancel(id);
    }
};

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
    std::optional<UiTimer> timer_;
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
            if (it != list.end())
                it->second = waker;
            else
                list.emplace_back(key_, waker);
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

// The evaluation raced against the 15 s limit: nothing when it failed or ran out.
// The limit waits while the page's own dialog holds the page's script.
struct EvalRace {
    EvalFuture& eval;
    CallDeadline& timer;
    std::optional<std::optional<std::string>> poll(const vyr::core::Waker& waker) {
        if (auto r = eval.poll(waker)) {
            if (*r) return std::optional<std::string>(std::move(**r));
            return std::optional<std::string>();
        }
        if (timer.poll(waker)) return std::optional<std::string>();
        return std::nullopt;
    }
};

// The guarded evaluation against `timer`, restarted for it.
Task<std::optional<std::string>> eval_race_with(Channel ch, std::string script, CallDeadline& timer) {
    std::optional<WebViewState> state;
    std::string prefix;
    {
        auto g = borrow(ch);
        if (!g->page_prefix || !g->attachment) co_return std::nullopt;
        state = g->attachment;
        prefix = *g->page_prefix;
    }
    EvalFuture eval = webview_eval_raw(*state, channel_guard_script(prefix, script));
    timer.restart();
    EvalRace race{eval, timer};
    std::optional<std::string> answer = co_await race;
    co_return answer;
}

Task<std::optional<std::string>> channel_eval_race(Channel ch, std::string script) {
    CallDeadline timer(ch);
    std::optional<std::string> answer = co_await eval_race_with(ch, std::move(script), timer);
    co_return answer;
}

Task<void> channel_install_task(Channel ch, std::uint64_t epoch, std::string menu_json) {
    std::optional<std::string> answer = co_await channel_eval_race(ch, channel_install_text(epoch, menu_json));
    if (!answer || *answer != "true") co_return;
    std::shared_ptr<ConnectHandler> handler;
    std::optional<WebViewState> state;
    {
        auto g = borrow(ch);
        if (g->epoch != epoch || g->connected) co_return;
        g->connected = true;
        handler = g->connect_handler;
        state = g->attachment;
    }
    if (state) state->connection.set(epoch);
    if (handler && *handler) (*handler)(ch);
    channel_schedule_pump(ch);
}

Task<void> channel_pump(Channel ch, std::uint64_t epoch) {
    CallDeadline deadline(ch);
    for (;;) {
        std::optional<std::string> packet;
        {
            auto g = borrow(ch);
            if (g->epoch != epoch) co_return;
            if (!g->wake_pending && g->outbox.empty()) {
                g->pump_scheduled = false;
                co_return;
            }
            g->wake_pending = false;
            if (!g->outbox.empty()) {
                packet = std::move(g->outbox.front().second);
                g->outbox.pop_front();
            }
        }
        const std::string_view literal = packet ? std::string_view(*packet) : std::string_view("null");
        std::string script;
        script.reserve(literal.size() + 48);
        script += "window.vyrChannel.exchange(";
        script += std::to_string(epoch);
        script += ',';
        script += literal;
        script += ')';
        packet.reset();
        std::optional<std::string> answer = co_await eval_race_with(ch, std::move(script), deadline);
        {
            auto g = borrow(ch);
            if (!g->connected || g->epoch != epoch) co_return;
        }
        if (!answer || answer->size() > kPacketLimit) {
            channel_disconnect(ch);
            co_return;
        }
        auto parsed = parse_packet(*answer);
        if (!parsed || !channel_receive_checked(ch, parsed->packet, epoch, parsed->value_duplicates)) {
            channel_disconnect(ch);
            co_return;
        }
    }
}

Task<void> run_dispatch(Channel ch, std::string method, Json value, bool duplicates,
                        ShotSender<Reply<Json>> tx) {
    if (duplicates && (method == "$bytes" || method == "$menu")) {
        tx.send(std::unexpected(std::string("Invalid")));
        co_return;
    }
    Reply<Json> answer = co_await channel_dispatch_call(ch, std::move(method), std::move(value));
    tx.send(std::move(answer));
}

struct AnswerOrDeadline {
    ShotReceiver<Reply<Json>>& answer;
    CallDeadline& deadline;
    std::optional<int> poll(const vyr::core::Waker& waker) {
        if (answer.poll(waker)) return 0;
        if (deadline.poll(waker)) return 1;
        return std::nullopt;
    }
};

void wake_deadlines(const Channel& ch) {
    auto waiters = std::exchange(borrow(ch)->deadline_waiters, {});
    for (const auto& [key, w] : waiters) w.wake();
}

Task<void> channel_call_task(Channel ch, std::string method, Json value, std::uint64_t epoch, std::uint64_t id,
                             bool duplicates) {
    co_await UiTimer(0);
    auto shot = std::make_shared<Shot<Reply<Json>>>();
    ChildGuard child{vyr::core::spawn_on_ui(
        run_dispatch(ch, std::move(method), std::move(value), duplicates, ShotSender<Reply<Json>>(shot)))};
    ShotReceiver<Reply<Json>> rx{shot};
    CallDeadline deadline(ch);
    AnswerOrDeadline race{rx, deadline};
    int which = co_await race;
    Reply<Json> answer = std::unexpected(std::string("Timeout"));
    if (which == 0) {
        if (shot->value)
            answer = std::move(*shot->value);
        else
            answer = std::unexpected(std::string("Cancelled"));
    }
    {
        auto g = borrow(ch);
        if (!g->connected || g->epoch != epoch) co_return;
    }
    std::string text;
    auto encoded = channel_encode_value(reply_packet(id, answer));
    if (encoded)
        text = std::move(*encoded);
    else
        text = reply_packet(id, std::unexpected(std::string(encoded.error() == EncodeError::TooLarge ? "TooLarge"
                                                                                                      : "Invalid")))
                   .dump();
    borrow(ch)->running.erase(id);
    queue_and_pump(ch, std::move(text));
}

}  // namespace

// ---- packets ---------------------------------------------------------------------

std::optional<ParsedPacket> parse_packet(std::string_view text) {
    // Tracks the member names of every open object to see repeated members.
    std::vector<std::unordered_set<std::string>> open;
    bool top_duplicate = false;
    bool inner_duplicate = false;
    auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start: open.emplace_back(); break;
            case Json::parse_event_t::array_start: open.emplace_back(); break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                if (!open.empty()) open.pop_back();
                break;
            case Json::parse_event_t::key:
                if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second) {
                    if (depth <= 1)
                        top_duplicate = true;
                    else
                        inner_duplicate = true;
                }
                break;
            default: break;
        }
        return true;
    };
    Json packet = Json::parse(text.begin(), text.end(), callback, false);
    if (packet.is_discarded() || top_duplicate) return std::nullopt;
    return ParsedPacket{std::move(packet), inner_duplicate};
}

std::expected<std::string, EncodeError> channel_encode_value(const Json& value) {
    if (has_non_finite(value)) return std::unexpected(EncodeError::Invalid);
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > kPacketLimit) return std::unexpected(EncodeError::TooLarge);
    return text;
}

std::string ChannelError::text() const {
    switch (kind) {
        case Kind::Disconnected: return "Disconnected";
        case Kind::Busy: return "Busy";
        case Kind::TooLarge: return "TooLarge";
        case Kind::Timeout: return "Timeout";
        case Kind::Remote: return remote;
        case Kind::Decode: return "Decode";
        case Kind::Invalid: return "Invalid";
    }
    return {};
}

// ---- the record ------------------------------------------------------------------

Channel channel_new() { return Channel(std::make_shared<ChannelRecord>()); }

namespace {

// Replaces one handler; the old one is released after the borrow ends, so its
// destruction may touch the channel again.
template <class H>
void replace_handler(const Channel& ch, std::shared_ptr<H> ChannelFields::*slot, H handler) {
    std::shared_ptr<H> old;
    auto g = borrow(ch);
    old = std::exchange((*g).*slot, std::make_shared<H>(std::move(handler)));
}

}  // namespace

void channel_on_request(const Channel& ch, RequestHandler handler) {
    replace_handler(ch, &ChannelFields::request_handler, std::move(handler));
}
void channel_on_bytes(const Channel& ch, BytesHandler handler) {
    replace_handler(ch, &ChannelFields::bytes_handler, std::move(handler));
}
void channel_on_connect(const Channel& ch, ConnectHandler handler) {
    replace_handler(ch, &ChannelFields::connect_handler, std::move(handler));
}
void channel_on_disconnect(const Channel& ch, DisconnectHandler handler) {
    replace_handler(ch, &ChannelFields::disconnect_handler, std::move(handler));
}
void channel_set_context_menu(const Channel& ch, std::vector<DocumentCommand> commands, MenuHandler handler) {
    std::optional<ContextMenu> old;
    auto g = borrow(ch);
    old = std::exchange(g->menu, ContextMenu{std::move(commands), std::move(handler)});
}

std::string channel_page_prefix(std::string_view site_name) {
    std::string p(kReservedScheme);
    p += kAssetHost;
    p += '/';
    p += site_name;
    p += '/';
    return p;
}

bool channel_attach(const Channel& ch, const WebViewState& state, std::string_view site_name,
                    bool javascript_enabled, bool renderer_switch) {
    if (site_name.empty() || renderer_switch) return false;
    {
        auto g = borrow(ch);
        if (g->page_prefix) return false;
        g->attachment = state;
        g->page_prefix = channel_page_prefix(site_name);
        g->enabled = javascript_enabled;
    }
    if (!javascript_enabled) channel_disconnect(ch);
    vyr::reactive::on_cleanup_webview_a(vyr::reactive::reactive_current_owner(), [ch] {
        borrow(ch)->page_prefix.reset();
        channel_disconnect(ch);
    });
    return true;
}

bool channel_is_attached(const Channel& ch) { return borrow(ch)->page_prefix.has_value(); }

std::size_t channel_deadline_waiter_count(const Channel& ch) { return borrow(ch)->deadline_waiters.size(); }

void channel_set_enabled(const Channel& ch, bool enabled) {
    borrow(ch)->enabled = enabled;
    if (!enabled) channel_disconnect(ch);
}

std::optional<std::uint64_t> channel_epoch(const Channel& ch) {
    auto g = borrow(ch);
    if (!g->connected) return std::nullopt;
    return g->epoch;
}

void channel_disconnect(const Channel& ch) {
    std::uint64_t old_epoch;
    std::shared_ptr<DisconnectHandler> handler;
    std::unordered_map<std::uint64_t, ShotSender<HostAnswer>> pending;
    std::unordered_map<std::uint64_t, TaskId> running;
    std::optional<WebViewState> state;
    {
        auto g = borrow(ch);
        old_epoch = g->epoch;
        if (g->connected) handler = g->disconnect_handler;
        g->connected = false;
        g->pump_scheduled = false;
        g->wake_pending = false;
        g->outbox.clear();
        g->successors.clear();
        g->epoch += 1;
        pending = std::exchange(g->pending, {});
        running = std::exchange(g->running, {});
        g->deadline_waiters.clear();
        if (g->page_prefix) state = g->attachment;
    }
    if (state) {
        auto held = vyr::reactive::untrack_core([&] { return state->connection.try_get(); });
        if (held && *held == old_epoch) state->connection.set(std::nullopt);
    }
    pending.clear();
    for (const auto& [id, task] : running) vyr::core::task_cancel(task);
    if (handler && *handler) (*handler)(old_epoch);
}

void channel_reconnect(const Channel& ch) {
    channel_disconnect(ch);
    std::uint64_t epoch;
    std::string menu_json;
    {
        auto g = borrow(ch);
        if (!g->enabled) return;
        epoch = g->epoch;
        menu_json = g->menu ? document_commands_json(g->menu->commands).dump() : std::string("[]");
    }
    vyr::core::spawn_on_ui(channel_install_task(ch, epoch, std::move(menu_json)));
}

void channel_schedule_pump(const Channel& ch) {
    std::uint64_t epoch;
    {
        auto g = borrow(ch);
        if (!g->connected) return;
        g->wake_pending = true;
        if (g->pump_scheduled) return;
        g->pump_scheduled = true;
        epoch = g->epoch;
    }
    vyr::core::spawn_on_ui(channel_pump(ch, epoch));
}

bool channel_receive(const Channel& ch, const Json& packet, std::uint64_t epoch) {
    return channel_receive_checked(ch, packet, epoch, false);
}

bool channel_receive_checked(const Channel& ch, const Json& packet, std::uint64_t epoch, bool value_duplicates) {
    if (!packet.is_object()) return false;
    if (packet.empty()) return true;
    auto id_it = packet.find("id");
    auto kind_it = packet.find("kind");
    if (id_it == packet.end() || !id_it->is_number_unsigned() || kind_it == packet.end() || !kind_it->is_string())
        return false;
    std::uint64_t id = id_it->get<std::uint64_t>();
    const std::string& kind = kind_it->get_ref<const std::string&>();
    if (kind == "reply") {
        auto err = packet.find("error");
        const bool failed = err != packet.end() && err->is_string();
        std::optional<ShotSender<HostAnswer>> sender;
        std::optional<Successor> next;
        {
            auto g = borrow(ch);
            auto it = g->pending.find(id);
            if (it == g->pending.end()) return true;
            sender.emplace(std::move(it->second));
            g->pending.erase(it);
            if (auto s = g->successors.find(id); s != g->successors.end()) {
                next.emplace(std::move(s->second));
                g->successors.erase(s);
                // Queued here, so the pump sends it in this turn: the stream's task catches up later.
                if (!failed && g->connected && g->epoch == epoch && g->pending.size() < kCallCapacity &&
                    g->outbox.size() < kCallCapacity) {
                    g->outbox.emplace_back(next->id, std::move(next->literal));
                    g->pending.emplace(next->id, std::move(next->sender));
                    g->wake_pending = true;
                    *next->queued = true;
                }
            }
        }
        next.reset();
        if (failed) {
            sender->send(err->get<std::string>());
        } else {
            auto val = packet.find("value");
            sender->send(val == packet.end() ? Json(nullptr) : *val);
        }
        return true;
    }
    if (kind == "cancel") {
        std::optional<TaskId> task;
        {
            auto g = borrow(ch);
            if (auto it = g->running.find(id); it != g->running.end()) {
                task = it->second;
                g->running.erase(it);
            }
        }
        if (task) vyr::core::task_cancel(*task);
        return true;
    }
    if (kind == "call") {
        auto method = packet.find("method");
        if (method == packet.end() || !method->is_string()) return false;
        auto val = packet.find("value");
        Json value = val == packet.end() ? Json(nullptr) : *val;
        {
            auto g = borrow(ch);
            if (g->running.size() >= kCallCapacity || g->running.contains(id)) return false;
            // Reserved at once so a repeated id in the same turn is refused.
            g->running.emplace(id, 0);
        }
        TaskId task = vyr::core::spawn_on_ui(
            channel_call_task(ch, method->get<std::string>(), std::move(value), epoch, id, value_duplicates));
        auto g = borrow(ch);
        if (auto it = g->running.find(id); it != g->running.end() && it->second == 0) it->second = task;
        return true;
    }
    return false;
}

// ---- deadline holds -------------------------------------------------------------

CallDeadlineHold channel_hold_call_deadlines(const Channel& ch) {
    {
        auto g = borrow(ch);
        if (g->deadline_holds++ == 0) ++g->hold_serial;
    }
    wake_deadlines(ch);
    CallDeadlineHold hold;
    hold.record_ = ch.shared();
    return hold;
}

CallDeadlineHold& CallDeadlineHold::operator=(CallDeadlineHold&& other) noexcept {
    if (this != &other) {
        release();
        record_ = std::move(other.record_);
    }
    return *this;
}

void CallDeadlineHold::release() {
    if (!record_) return;
    Channel ch(std::exchange(record_, nullptr));
    bool last;
    {
        auto g = borrow(ch);
        last = --g->deadline_holds == 0;
    }
    if (last) wake_deadlines(ch);
}

// ---- host calls ------------------------------------------------------------------

Task<std::expected<Json, ChannelError>> channel_request(Channel ch, std::string method, Json value) {
    return channel_request_with_timeout(std::move(ch), std::move(method), std::move(value), kCallTimeoutMs);
}

namespace {

// A host call whose value is already encoded (or failed to encode).
Task<std::expected<Json, ChannelError>> request_encoded(Channel ch, std::string method,
                                                        std::expected<std::string, EncodeError> value_text,
                                                        std::uint32_t ms) {
    using K = ChannelError::Kind;
    std::uint64_t id;
    auto shot = std::make_shared<Shot<HostAnswer>>();
    {
        auto g = borrow(ch);
        if (!g->connected) co_return std::unexpected(ChannelError::of(K::Disconnected));
        if (g->pending.size() >= kCallCapacity || g->outbox.size() >= kCallCapacity)
            co_return std::unexpected(ChannelError::of(K::Busy));
        id = ++g->last_id;
        if (!value_text)
            co_return std::unexpected(
                ChannelError::of(value_text.error() == EncodeError::TooLarge ? K::TooLarge : K::Invalid));
        std::string text = call_packet_text(id, method, *value_text);
        if (text.size() > kPacketLimit) co_return std::unexpected(ChannelError::of(K::TooLarge));
        g->outbox.emplace_back(id, js_string_literal(text));
        g->pending.emplace(id, ShotSender<HostAnswer>(shot));
    }
    RequestGuard guard{ch, id};
    channel_schedule_pump(ch);
    ShotReceiver<HostAnswer> rx{shot};
    UiTimer timer(ms);
    detail::RaceTimer<ShotReceiver<HostAnswer>> race{rx, timer};
    int which = co_await race;
    if (which == 1) co_return std::unexpected(ChannelError::of(K::Timeout));
    if (!shot->value) co_return std::unexpected(ChannelError::of(K::Disconnected));
    if (auto* err = std::get_if<std::string>(&*shot->value))
        co_return std::unexpected(ChannelError{K::Remote, std::move(*err)});
    co_return std::move(std::get<Json>(*shot->value));
}

}  // namespace

Task<std::expected<Json, ChannelError>> channel_request_with_timeout(Channel ch, std::string method, Json value,
                                                                     std::uint32_t ms) {
    return request_encoded(std::move(ch), std::move(method), channel_encode_value(value), ms);
}

namespace {

// One chunk's call, ready for the pump.
struct ChunkCall {
    std::uint64_t id = 0;
    std::string literal;
    std::size_t length = 0;  // the bytes it carries
    bool end = false;
};

// Withdraws the stream's calls still waiting when its task ends early.
struct StreamGuard {
    Channel ch;
    std::uint64_t current = 0;
    std::uint64_t following = 0;  // queued by the acknowledgement of `current`, or not at all
    ~StreamGuard() {
        if (following) request_drop(ch, following);
        if (current) request_drop(ch, current);
    }
};

// Queues one chunk's call as request_encoded queues a call.
std::expected<std::shared_ptr<Shot<HostAnswer>>, ChannelError> queue_chunk(const Channel& ch, std::uint64_t epoch,
                                                                           ChunkCall& call) {
    using K = ChannelError::Kind;
    auto shot = std::make_shared<Shot<HostAnswer>>();
    {
        auto g = borrow(ch);
        if (!g->connected || g->epoch != epoch) return std::unexpected(ChannelError::of(K::Disconnected));
        if (g->pending.size() >= kCallCapacity || g->outbox.size() >= kCallCapacity)
            return std::unexpected(ChannelError::of(K::Busy));
        g->outbox.emplace_back(call.id, std::move(call.literal));
        g->pending.emplace(call.id, ShotSender<HostAnswer>(shot));
    }
    channel_schedule_pump(ch);
    return shot;
}

// The call timeout of the chunk in flight, kept for the whole stream and
// counted from the last acknowledgement.
class ChunkDeadline {
public:
    // The chunk in flight was acknowledged; the next one waits from now on.
    void acknowledged() { last_ack_ = MovingLimit::Clock::now(); }
    // True once the chunk in flight has waited kCallTimeoutMs.
    bool poll(const vyr::core::Waker& waker) { return limit_.expired(waker, last_ack_); }

private:
    MovingLimit limit_;
    MovingLimit::Clock::time_point last_ack_ = MovingLimit::Clock::now();
};

// Streams the bytes `keep` holds in order, one acknowledged chunk at a time. The
// next chunk is built while the current one is in flight and goes out from the
// pump as soon as the current one is acknowledged.
// `keep` holds the bytes for as long as the coroutine's frame lives.
Task<std::expected<void, ChannelError>> stream_bytes(Channel ch, std::string method,
                                                     [[maybe_unused]] std::shared_ptr<const void> keep,
                                                     std::span<const std::uint8_t> bytes) {
    using K = ChannelError::Kind;
    std::optional<std::uint64_t> epoch = channel_epoch(ch);
    if (!epoch) co_return std::unexpected(ChannelError::of(K::Disconnected));
    const std::uint64_t stream = ++borrow(ch)->last_id;
    const std::string method_text = json_string_text(method);
    auto prepare = [&](std::uint64_t offset) -> std::expected<ChunkCall, ChannelError> {
        std::size_t length = std::min<std::size_t>(kChunkSize, bytes.size() - offset);
        std::uint64_t id = ++borrow(ch)->last_id;
        std::string text = call_packet_text(
            id, "$bytes", block_text(method_text, stream, offset, length == 0, bytes.subspan(offset, length)));
        if (text.size() > kPacketLimit) return std::unexpected(ChannelError::of(K::TooLarge));
        return ChunkCall{id, js_string_literal(text), length, length == 0};
    };

    std::uint64_t offset = 0;
    auto first = prepare(0);
    if (!first) co_return std::unexpected(first.error());
    ChunkCall current = std::move(*first);
    auto shot = queue_chunk(ch, *epoch, current);
    if (!shot) co_return std::unexpected(shot.error());
    StreamGuard guard{ch, current.id, 0};
    ChunkDeadline deadline;
    for (;;) {
        std::optional<std::expected<ChunkCall, ChannelError>> next;
        auto next_shot = std::make_shared<Shot<HostAnswer>>();
        auto chained = std::make_shared<bool>(false);
        if (!current.end) {
            next = prepare(offset + current.length);
            auto g = borrow(ch);
            if (*next && g->pending.contains(current.id)) {
                g->successors.emplace(current.id, Successor{(*next)->id, std::move((*next)->literal),
                                                            ShotSender<HostAnswer>(next_shot), chained});
                guard.following = (*next)->id;
            }
        }
        ShotReceiver<HostAnswer> rx{*shot};
        detail::RaceTimer<ShotReceiver<HostAnswer>, ChunkDeadline> race{rx, deadline};
        int which = co_await race;
        if (which == 1) co_return std::unexpected(ChannelError::of(K::Timeout));
        deadline.acknowledged();
        if (!(*shot)->value) co_return std::unexpected(ChannelError::of(K::Disconnected));
        if (auto* err = std::get_if<std::string>(&*(*shot)->value))
            co_return std::unexpected(ChannelError{K::Remote, std::move(*err)});
        if (current.end) {
            guard.current = 0;
            co_return std::expected<void, ChannelError>();
        }
        if (!*next) co_return std::unexpected(next->error());
        offset += current.length;
        current = std::move(**next);
        guard.current = current.id;
        guard.following = 0;
        if (*chained) {
            *shot = std::move(next_shot);
            continue;
        }
        // The acknowledgement came before the successor was set: queue it from here.
        if (current.literal.empty()) {
            auto again = prepare(offset);
            if (!again) co_return std::unexpected(again.error());
            current = std::move(*again);
            guard.current = current.id;
        }
        shot = queue_chunk(ch, *epoch, current);
        if (!shot) co_return std::unexpected(shot.error());
    }
}

}  // namespace

Task<std::expected<void, ChannelError>> channel_send_bytes(Channel ch, std::string method,
                                                           std::vector<std::uint8_t> bytes) {
    auto kept = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    std::span<const std::uint8_t> view(*kept);
    return stream_bytes(std::move(ch), std::move(method), std::move(kept), view);
}

Task<std::expected<void, ChannelError>> channel_send_shared(Channel ch, std::string method,
                                                            std::shared_ptr<const std::string> bytes) {
    std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    return stream_bytes(std::move(ch), std::move(method), std::move(bytes), view);
}

// ---- page calls ------------------------------------------------------------------

namespace {

// Canonical Base64 only: what decodes must encode back to the same text.
std::optional<std::vector<std::uint8_t>> strict_base64(std::string_view text) {
    auto bytes = vyr::platform::base64_decode(text);
    if (!bytes || vyr::platform::base64_encode(*bytes) != text) return std::nullopt;
    return bytes;
}

}  // namespace

Task<Reply<Json>> channel_dispatch_call(Channel ch, std::string method, Json value) {
    if (method == "$bytes") {
        std::shared_ptr<BytesHandler> handler = borrow(ch)->bytes_handler;
        if (!handler || !*handler) co_return std::unexpected(std::string("Unhandled"));
        auto block = block_read(value);
        if (!block) co_return std::unexpected(std::string("Invalid"));
        auto bytes = strict_base64(block->data);
        if (!bytes || bytes->size() > kChunkSize || (block->end != bytes->empty()) ||
            block->offset > UINT64_MAX - bytes->size())
            co_return std::unexpected(std::string("Invalid"));
        Reply<void> r = co_await (*handler)(block->method, std::move(*bytes), block->stream, block->offset, block->end);
        if (!r) co_return std::unexpected(std::move(r.error()));
        co_return Json(nullptr);
    }
    if (method == "$menu") {
        auto action = document_action_read(value);
        if (!action) co_return std::unexpected(std::string("Invalid"));
        MenuHandler handler;
        {
            auto g = borrow(ch);
            if (!g->menu) co_return std::unexpected(std::string("Invalid"));
            bool found = false;
            for (const auto& c : g->menu->commands)
                if (c.id == action->id && (!c.target || *c.target == action->target)) {
                    found = true;
                    break;
                }
            if (!found) co_return std::unexpected(std::string("Invalid"));
            handler = g->menu->handler;
        }
        if (handler) handler(*action);
        co_return Json(nullptr);
    }
    std::shared_ptr<RequestHandler> handler = borrow(ch)->request_handler;
    if (!handler || !*handler) co_return std::unexpected(std::string("Unhandled"));
    co_return co_await (*handler)(std::move(method), std::move(value));
}

// ---- reserved members ------------------------------------------------------------

namespace {

const Json* member(const Json& v, std::size_t index, const char* name) {
    if (v.is_array()) return index < v.size() ? &v[index] : nullptr;
    auto it = v.find(name);
    return it == v.end() ? nullptr : &*it;
}

bool shape_ok(const Json& v, std::size_t members) {
    if (v.is_array()) return v.size() == members;
    return v.is_object();
}

}  // namespace

std::optional<Block> block_read(const Json& v) {
    if (!shape_ok(v, 5)) return std::nullopt;
    const Json* method = member(v, 0, "method");
    const Json* stream = member(v, 1, "stream");
    const Json* offset = member(v, 2, "offset");
    const Json* end = member(v, 3, "end");
    const Json* data = member(v, 4, "data");
    if (!method || !method->is_string() || !stream || !stream->is_number_unsigned() || !offset ||
        !offset->is_number_unsigned() || !end || !end->is_boolean() || !data || !data->is_string())
        return std::nullopt;
    return Block{method->get<std::string>(), stream->get<std::uint64_t>(), offset->get<std::uint64_t>(),
                 end->get<bool>(), data->get<std::string>()};
}

std::optional<DocumentAction> document_action_read(const Json& v) {
    if (!shape_ok(v, 6)) return std::nullopt;
    const Json* id = member(v, 0, "id");
    const Json* target = member(v, 1, "target");
    const Json* x = member(v, 2, "x");
    const Json* y = member(v, 3, "y");
    const Json* selection = member(v, 4, "selection");
    const Json* truncated = member(v, 5, "truncated");
    if (!id || !id->is_string() || !target || !target->is_string() || !x || !x->is_number() || !y ||
        !y->is_number() || !selection || !selection->is_string() || !truncated || !truncated->is_boolean())
        return std::nullopt;
    return DocumentAction{id->get<std::string>(), target->get<std::string>(), x->get<double>(), y->get<double>(),
                          selection->get<std::string>(), truncated->get<bool>()};
}

Json document_commands_json(const std::vector<DocumentCommand>& commands) {
    Json out = Json::array();
    for (const auto& c : commands)
        out.push_back(Json{{"id", c.id}, {"label", c.label}, {"target", c.target ? Json(*c.target) : Json(nullptr)}});
    return out;
}

// ---- page script texts -----------------------------------------------------------

std::string channel_install_text(std::uint64_t epoch, std::string_view menu_json) {
    std::string text(channel_script());
    text += "(";
    text += std::to_string(epoch);
    text += ",";
    text += menu_json;
    text += ",'";
    text += kWakeName;
    text += "')";
    return text;
}

std::string channel_guard_script(std::string_view page_prefix, std::string_view script) {
    std::string text;
    text.reserve(script.size() + page_prefix.size() + 640);
    text += "/*vyr-channel*/(function(){var p=";
    text += js_string_literal(page_prefix);
    text += R"JS(;var h=String(window.location.href);if(h.length<p.length)return "1\u001fnull";)JS"
            R"JS(for(var i=0;i<p.length;i++){if(h.charCodeAt(i)!==p.charCodeAt(i))return "1\u001fnull";})JS"
            "return ";
    text += eval_expression_form(script);
    text += ";})()";
    return text;
}

void reserve_channel_signal_name(std::vector<std::string>& names) {
    std::erase(names, std::string(kWakeName));
    names.emplace_back(kWakeName);
}

}  // namespace vyr::webview
