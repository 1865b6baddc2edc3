// Page calls: the reserved methods ($bytes, $menu) and the request handler.

#include "channel_record.hpp"
#include "vyr/platform/base64.hpp"

namespace vyr::webview {

using vyr::core::Task;

namespace {

// Canonical Base64 only: what decodes must encode back to the same text.
std::optional<std::vector<std::uint8_t>> strict_base64(std::string_view text) {
    // Decoding alone may accept several spellings of the same bytes; encoding the result again and
    // comparing leaves one.
    auto bytes = vyr::platform::base64_decode(text);
    if (!bytes || vyr::platform::base64_encode(*bytes) != text) return std::nullopt;
    return bytes;
}

}  // namespace

Task<Reply<Json>> channel_dispatch_call(Channel ch, std::string method, Json value) {
    if (method == "$bytes") {
        // The copied pointer keeps this handler alive across the co_await even if the channel gets
        // another one meanwhile, and the borrow ends with this statement, before the handler runs.
        std::shared_ptr<BytesHandler> handler = borrow(ch)->bytes_handler;
        if (!handler || !*handler) co_return std::unexpected(std::string("Unhandled"));
        auto block = block_read(value);
        if (!block) co_return std::unexpected(std::string("Invalid"));
        auto bytes = strict_base64(block->data);
        // The end mark and an empty chunk must come together, as stream_bytes sends them: data
        // with end set is refused, and so is an empty chunk without it. The offset test keeps
        // offset plus size within 64 bits, so UINT64_MAX with one byte fails.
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
            // The page's choice must match a command of the menu set now, by id and, where the
            // command names a target, by that target too.
            for (const auto& c : g->menu->commands)
                if (c.id == action->id && (!c.target || *c.target == action->target)) {
                    found = true;
                    break;
                }
            if (!found) co_return std::unexpected(std::string("Invalid"));
            // Copied so that it can be called after the borrow has ended, leaving the handler free
            // to use the channel.
            handler = g->menu->handler;
        }
        if (handler) handler(*action);
        co_return Json(nullptr);
    }
    std::shared_ptr<RequestHandler> handler = borrow(ch)->request_handler;
    if (!handler || !*handler) co_return std::unexpected(std::string("Unhandled"));
    co_return co_await (*handler)(std::move(method), std::move(value));
}

}  // namespace vyr::webview
