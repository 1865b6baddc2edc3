// A line of the window frames file: what reads writes back to the same frame.
#include "fuzz.hpp"

#include "vyr/core/runtime/remembered_frames.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::core;
    auto entry = frames_parse_line(as_text(data, size));
    if (!entry) return 0;
    std::string line = frames_format_line(entry->first, entry->second);
    auto again = frames_parse_line(line);
    FUZZ_CHECK(again && *again == *entry);
    return 0;
}
