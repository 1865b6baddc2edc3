// A packet as the page sends it to the host, and the strict readers of the
// values inside one.
#include "fuzz.hpp"

#include "channel_internal.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::webview;
    auto parsed = parse_packet(as_text(data, size));
    if (!parsed) return 0;
    const Json& packet = parsed->packet;
    (void)block_read(packet);
    (void)document_action_read(packet);
    if (packet.is_object())
        for (const auto& [key, value] : packet.items()) {
            (void)block_read(value);
            (void)document_action_read(value);
        }
    return 0;
}
