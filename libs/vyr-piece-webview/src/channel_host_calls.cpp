// Host calls: a request to the page, and bytes streamed to it one acknowledged
// chunk at a time.

#include <algorithm>

#include "channel_record.hpp"
#include "vyr/webview/eval.hpp"

namespace vyr::webview {

using detail::Shot;
using detail::ShotReceiver;
using detail::ShotSender;
using vyr::core::Task;
using vyr::core::UiTimer;

namespace {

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

}  // namespace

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

}  // namespace vyr::webview
