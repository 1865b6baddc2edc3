// The transfer blob (round trip) and the file-URL list.
#include "fuzz.hpp"

#include <span>

#include "vyr/spec/transfer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::spec;
    auto payload = transfer_payload_decode(std::span<const std::uint8_t>(data, size));
    // Input that does not decode is no failure; the file-URL reader below still runs on it.
    if (payload) {
        auto blob = transfer_payload_encode(*payload);
        FUZZ_CHECK(blob.has_value());
        auto again = transfer_payload_decode(*blob);
        // Payloads are compared, not bytes, so the blob may differ from the input.
        FUZZ_CHECK(again.has_value() && *again == *payload);
    }
    (void)transfer_file_urls(as_text(data, size));
    return 0;
}
