// Packets: reading the page's, encoding values, and the texts of the host's.

#include <cmath>
#include <unordered_set>

#include "channel_internal.hpp"
#include "channel_record.hpp"
#include "vyr/platform/base64.hpp"

namespace vyr::webview {

namespace {

// Dumping would write NaN or an infinity as null without an error, so channel_encode_value has to
// look for them beforehand. The search goes down through arrays and object values and stops at the
// first one found.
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

}  // namespace

Json reply_packet(std::uint64_t id, const Reply<Json>& answer) {
    if (answer) return Json{{"id", id}, {"kind", "reply"}, {"value", *answer}};
    // A failed call's packet has "error" where an answered one has "value"; the kind is "reply" in
    // both.
    return Json{{"error", answer.error()}, {"id", id}, {"kind", "reply"}};
}

std::string json_string_text(std::string_view text) {
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw.
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string call_packet_text(std::uint64_t id, std::string_view method, std::string_view value_text) {
    std::string method_text = json_string_text(method);
    std::string id_text = std::to_string(id);
    std::string text;
    // The 40 is exactly the fixed text: 6 characters up to the id, 24 up to the method, 9 up to
    // the value and the closing brace.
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

std::string block_text(std::string_view method_text, std::uint64_t stream, std::uint64_t offset, bool end,
                       std::span<const std::uint8_t> part) {
    std::string text;
    // Base64 takes 4 characters for every 3 bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((part.size() + 2) / 3 * 4 + method_text.size() + 80);
    text += R"({"data":")";
    vyr::platform::base64_append(text, part);
    text += end ? R"(","end":true,"method":)" : R"(","end":false,"method":)";
    // Goes in as it is, so the caller must pass a method already quoted and escaped by
    // json_string_text.
    text += method_text;
    text += R"(,"offset":)";
    text += std::to_string(offset);
    text += R"(,"stream":)";
    text += std::to_string(stream);
    text += '}';
    return text;
}

std::optional<ParsedPacket> parse_packet(std::string_view text) {
    // Tracks the member names of every open object to see repeated members.
    std::vector<std::unordered_set<std::string>> open;
    bool top_duplicate = false;
    bool inner_duplicate = false;
    auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start: open.emplace_back(); break;
            // Arrays push a set as well, though it stays empty, so that each end event pops the
            // entry its own start pushed.
            case Json::parse_event_t::array_start: open.emplace_back(); break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                if (!open.empty()) open.pop_back();
                break;
            case Json::parse_event_t::key:
                if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second) {
                    // Keys of the outermost object arrive at depth 1. Thus {"id":1,"id":2} refuses
                    // the packet, while {"value":{"a":1,"a":2}} is only reported through
                    // value_duplicates.
                    if (depth <= 1) top_duplicate = true;
                    else inner_duplicate = true;
                }
                break;
            default: break;
        }
        return true;
    };
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // turns into nullopt.
    Json packet = Json::parse(text.begin(), text.end(), callback, false);
    if (packet.is_discarded() || top_duplicate) return std::nullopt;
    return ParsedPacket{std::move(packet), inner_duplicate};
}

std::expected<std::string, EncodeError> channel_encode_value(const Json& value) {
    if (has_non_finite(value)) return std::unexpected(EncodeError::Invalid);
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // This measures the value alone. The packet around it is longer, so request_encoded checks the
    // finished text against the same limit again.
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

}  // namespace vyr::webview
