// The channel's record: its life (attach, handlers, disconnect, reconnect), the
// pump that carries packets both ways, and each page call's task.

#include "vyr/webview/channel.hpp"

#include <string>
#include <utility>

#include "channel_internal.hpp"
#include "channel_record.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/webview/eval.hpp"
#include "vyr/webview/hosts.hpp"

namespace vyr::webview {

using detail::Shot;
using detail::ShotReceiver;
using detail::ShotSender;
using vyr::core::Task;
using vyr::core::TaskId;
using vyr::core::UiTimer;

namespace {

// Queues one reply for the page as a JavaScript string literal, under id 0, whereas a queued call
// carries its own id. A full queue ends the connection instead of losing a reply silently. The
// decision is kept in a flag because channel_disconnect borrows the record itself.
void queue_and_pump(const Channel& ch, std::string text) {
    bool reset = false;
    {
        auto g = borrow(ch);
        if (g->outbox.size() >= kQueueLimit) reset = true;
        else g->outbox.emplace_back(0, js_string_literal(text));
    }
    if (reset) channel_disconnect(ch);
    else channel_schedule_pump(ch);
}

// Ties a child task to the scope that started it: when the owning coroutine returns or is
// cancelled, its frame goes and the child is cancelled too. An id of 0 means no task.
struct ChildGuard {
    TaskId id;
    ~ChildGuard() {
        if (id) vyr::core::task_cancel(id);
    }
};

// The evaluation raced against the 15 s limit: nothing when it failed or ran out.
// The limit waits while the page's own dialog holds the page's script.
struct EvalRace {
    EvalFuture& eval;
    CallDeadline& timer;
    // The outer optional says whether the race is over, the inner one whether there is an answer.
    // The evaluation is polled first, so an answer that is ready together with the limit still
    // counts.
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
    // State and prefix are copied out so that no borrow is held across the co_await, during which
    // other code needs the record. A channel without a view gives nothing at once, the same result
    // as a failed evaluation.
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

// Installs the page's side of the channel and marks it connected only if the script answers
// exactly `true`. Any other answer, a failure or a timeout leaves the channel unconnected without
// calling a handler.
Task<void> channel_install_task(Channel ch, std::uint64_t epoch, std::string menu_json) {
    std::optional<std::string> answer = co_await channel_eval_race(ch, channel_install_text(epoch, menu_json));
    if (!answer || *answer != "true") co_return;
    std::shared_ptr<ConnectHandler> handler;
    std::optional<WebViewState> state;
    {
        auto g = borrow(ch);
        // A disconnect or reconnect during the evaluation has raised the epoch, so a late answer
        // must not connect the newer page.
        if (g->epoch != epoch || g->connected) co_return;
        g->connected = true;
        handler = g->connect_handler;
        state = g->attachment;
    }
    // The signal is set before the handler runs, so the handler already sees the connected epoch.
    // The handler runs on a shared copy and outside the borrow, so it may use the channel or
    // replace itself.
    if (state) state->connection.set(epoch);
    if (handler && *handler) (*handler)(ch);
    channel_schedule_pump(ch);
}

// The one loop that exchanges packets for an epoch. Each round sends at most one queued packet and
// takes at most one back; the loop ends when the queue is empty and nobody asked for another
// round. For epoch 7 and queued text `{}` the script is `window.vyrChannel.exchange(7,"{}")`; a
// wake with an empty queue sends `null` instead, just to collect what the page has.
Task<void> channel_pump(Channel ch, std::uint64_t epoch) {
    CallDeadline deadline(ch);
    for (;;) {
        std::optional<std::string> packet;
        {
            auto g = borrow(ch);
            // On a changed epoch `pump_scheduled` is left alone: the disconnect cleared it, and it
            // may by now belong to a newer pump.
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
        // `literal` views this string, so it may go only now that the script holds a copy; this
        // frees a large packet before the wait.
        packet.reset();
        std::optional<std::string> answer = co_await eval_race_with(ch, std::move(script), deadline);
        {
            auto g = borrow(ch);
            // The connection may have ended during the wait. Its answer is dropped then, and a
            // newer connection must not be disconnected for it.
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

Task<void> run_dispatch(Channel ch, std::string method, Json value, bool duplicates, ShotSender<Reply<Json>> tx) {
    // A repeated member in the value is refused for these two methods before dispatch sees the
    // call; for other methods the flag has no effect.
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
    // Gives 0 for the answer and 1 for the deadline; the answer wins when both are ready.
    std::optional<int> poll(const vyr::core::Waker& waker) {
        if (answer.poll(waker)) return 0;
        if (deadline.poll(waker)) return 1;
        return std::nullopt;
    }
};

// Runs one call from the page: the dispatch goes into a child task, raced against the deadline,
// and the outcome is queued as a reply. A timeout returns through ChildGuard, which stops a
// handler still at work.
Task<void> channel_call_task(Channel ch, std::string method, Json value, std::uint64_t epoch, std::uint64_t id,
                             bool duplicates) {
    // Gives way once before any work, so that channel_receive_checked can store this task's id in
    // `running` before the handler starts.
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
        // Ready with no value means the sender went away without sending, as when the child was
        // cancelled.
        if (shot->value) answer = std::move(*shot->value);
        else answer = std::unexpected(std::string("Cancelled"));
    }
    {
        auto g = borrow(ch);
        if (!g->connected || g->epoch != epoch) co_return;
    }
    std::string text;
    // An answer that cannot be encoded becomes an error reply under the same id, so the page's
    // call still ends rather than waiting for a reply that never comes.
    auto encoded = channel_encode_value(reply_packet(id, answer));
    if (encoded) text = std::move(*encoded);
    else
        text = reply_packet(
                   id, std::unexpected(std::string(encoded.error() == EncodeError::TooLarge ? "TooLarge" : "Invalid")))
                   .dump();
    // Must come before queueing: on a full queue queue_and_pump disconnects, which cancels every
    // task in `running`, and this task must not be among them. It also frees the id and its place
    // for a new call.
    borrow(ch)->running.erase(id);
    queue_and_pump(ch, std::move(text));
}

}  // namespace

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
// Takes effect from the next connection: setting it while a page is connected does not call it.
void channel_on_connect(const Channel& ch, ConnectHandler handler) {
    replace_handler(ch, &ChannelFields::connect_handler, std::move(handler));
}
void channel_on_disconnect(const Channel& ch, DisconnectHandler handler) {
    replace_handler(ch, &ChannelFields::disconnect_handler, std::move(handler));
}
// Sends nothing to a page already connected; channel_reconnect puts the commands into the install
// text. `old` is declared before the borrow so that it is destroyed after it.
void channel_set_context_menu(const Channel& ch, std::vector<DocumentCommand> commands, MenuHandler handler) {
    std::optional<ContextMenu> old;
    auto g = borrow(ch);
    old = std::exchange(g->menu, ContextMenu{std::move(commands), std::move(handler)});
}

// The closing slash keeps the prefix for a site `docs` from also matching addresses under `docs2`.
std::string channel_page_prefix(std::string_view site_name) {
    std::string p(kReservedScheme);
    p += kAssetHost;
    p += '/';
    p += site_name;
    p += '/';
    return p;
}

bool channel_attach(const Channel& ch, const WebViewState& state, std::string_view site_name, bool javascript_enabled,
                    bool renderer_switch) {
    if (site_name.empty() || renderer_switch) return false;
    {
        auto g = borrow(ch);
        // A set prefix doubles as the mark of being attached, so a channel serves one view at a
        // time and can be attached again after the cleanup below.
        if (g->page_prefix) return false;
        g->attachment = state;
        g->page_prefix = channel_page_prefix(site_name);
        g->enabled = javascript_enabled;
    }
    if (!javascript_enabled) channel_disconnect(ch);
    vyr::reactive::on_cleanup_webview_a(vyr::reactive::reactive_current_owner(), [ch] {
        // The prefix goes first: channel_disconnect then finds the channel unattached and leaves
        // the view's connection signal alone while its owner is being cleaned up.
        borrow(ch)->page_prefix.reset();
        channel_disconnect(ch);
    });
    return true;
}

bool channel_is_attached(const Channel& ch) { return borrow(ch)->page_prefix.has_value(); }

std::size_t channel_deadline_waiter_count(const Channel& ch) { return borrow(ch)->deadline_waiters.size(); }

// Turning it on only permits a connection; channel_reconnect has to be called to make one.
void channel_set_enabled(const Channel& ch, bool enabled) {
    borrow(ch)->enabled = enabled;
    if (!enabled) channel_disconnect(ch);
}

std::optional<std::uint64_t> channel_epoch(const Channel& ch) {
    auto g = borrow(ch);
    if (!g->connected) return std::nullopt;
    return g->epoch;
}

// Ends the current connection, or an install still under way, and may be called when nothing is
// connected. The record is emptied under one borrow; the signal, senders, tasks and handler are
// dealt with after it, since each may lead back into the channel.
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
        // Raised even when nothing was connected: suspended installs, pumps and calls compare
        // their epoch with it and stop.
        g->epoch += 1;
        pending = std::exchange(g->pending, {});
        running = std::exchange(g->running, {});
        g->deadline_waiters.clear();
        if (g->page_prefix) state = g->attachment;
    }
    if (state) {
        auto held = vyr::reactive::untrack_core([&] { return state->connection.try_get(); });
        // Cleared only if it still shows the connection that ended, so a value set for another one
        // survives.
        if (held && *held == old_epoch) state->connection.set(std::nullopt);
    }
    pending.clear();
    for (const auto& [id, task] : running) vyr::core::task_cancel(task);
    if (handler && *handler) (*handler)(old_epoch);
}

// Starts afresh for a new page. With the epoch at 4, the disconnect makes it 5 and the install
// runs for 5; a second reconnect before the answer makes it 6, and the first install then gives
// up.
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
        // Set before looking for a running pump: that pump reads the flag at the top of its loop
        // and makes one more round, so a second pump is never needed.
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

// Handles one packet from the page. False means a malformed or refused packet, on which the pump
// disconnects; an empty object means the page had nothing to send.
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
            // A reply nobody waits for is ignored, not treated as a malformed packet.
            if (it == g->pending.end()) return true;
            sender.emplace(std::move(it->second));
            g->pending.erase(it);
            // A successor is the call to send once this one is answered. If call 8 has successor
            // 9, the reply to 8 moves 9 into the outbox and `pending`, and `wake_pending` keeps
            // the pump going. After an error or without room it is not queued.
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
        // A successor that was not queued still holds its sender, which is released here, outside
        // the borrow.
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
        // A cancelled call gets no reply, as its task ends before queueing one. An id not found
        // belongs to no running call and is ignored.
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
        // Fills only the placeholder 0; if the entry has gone meanwhile, it is not added again.
        if (auto it = g->running.find(id); it != g->running.end() && it->second == 0) it->second = task;
        return true;
    }
    return false;
}

}  // namespace vyr::webview
