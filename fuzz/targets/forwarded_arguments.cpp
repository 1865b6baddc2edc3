// The command line a second instance hands over: NUL-separated arguments, each
// made valid UTF-8; valid input comes back whole.
#include "fuzz.hpp"

#include <algorithm>
#include <string>

#include "vyr/process/utf8.hpp"
#include "vyr/winui/callbacks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = as_text(data, size);
    auto arguments = vyr::winui::split_forwarded_arguments(bytes);
    FUZZ_CHECK(arguments.size() == static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0')) + 1);
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        FUZZ_CHECK(vyr::process::utf8_valid(arguments[i]));
        if (i > 0) joined.push_back('\0');
        joined += arguments[i];
    }
    if (vyr::process::utf8_valid(bytes)) FUZZ_CHECK(joined == bytes);
    return 0;
}
