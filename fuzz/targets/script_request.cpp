// An automation request line; a step that reads writes back to the same step.
#include "fuzz.hpp"

#include "vyr/script_protocol/format.hpp"
#include "vyr/script_protocol/request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::script_protocol;
    auto request = read_script_request_text(as_text(data, size));
    if (!request) return 0;
    nlohmann::json written = step_to_json_map(request->step);
    auto again = step_from_content(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(step_to_json_map(*again) == written);
    return 0;
}
