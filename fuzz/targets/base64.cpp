// Base64: what decodes encodes back to bytes that decode the same; every
// encoding decodes to its bytes.
#include "fuzz.hpp"

#include <span>

#include "vyr/platform/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::platform;
    if (auto bytes = base64_decode(as_text(data, size))) {
        auto again = base64_decode(base64_encode(*bytes));
        FUZZ_CHECK(again && *again == *bytes);
    }
    auto back = base64_decode(base64_encode(std::span<const std::uint8_t>(data, size)));
    FUZZ_CHECK(back && std::equal(back->begin(), back->end(), data, data + size) && back->size() == size);
    return 0;
}
