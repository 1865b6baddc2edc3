#pragma once
// Channel internals shared with the tests: packet reading and the deadline waiters.

#include <cstddef>
#include <optional>
#include <string_view>

#include "vyr/webview/channel.hpp"

namespace vyr::webview {

struct ParsedPacket {
    Json packet;
    bool value_duplicates = false;  // a member repeated inside the call's value
};

// One JSON text; a member repeated in the packet itself refuses it.
std::optional<ParsedPacket> parse_packet(std::string_view text);
bool channel_receive_checked(const Channel& ch, const Json& packet, std::uint64_t epoch, bool value_duplicates);
// Page calls whose time limit waits on the deadline holds.
std::size_t channel_deadline_waiter_count(const Channel& ch);

}  // namespace vyr::webview
