#pragma once
// Packet reading shared by the pump and the tests.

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

}  // namespace vyr::webview
