// The automation environment's number readers: VYRSCRIPT_PORT (an optional
// "+", then decimal digits up to 65535) and VYR_SCRIPT_MAIN_TIMEOUT_SECS (a
// positive decimal number of seconds, at most a day, else 30 s).
#include "fuzz.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "vyr/script/dispatch.hpp"
#include "vyr/script/server.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = as_text(data, size);
    // The plain statement: digits only after one optional "+", their value at most 65535.
    std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
    std::optional<std::uint32_t> expected;
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        std::uint64_t value = 0;
        for (char c : digits)
            value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 1u << 20);
        if (value <= 65535) expected = static_cast<std::uint32_t>(value);
    }
    auto port = vyr::script::parse_script_port(text);
    FUZZ_CHECK(port.has_value() == expected.has_value());
    if (port) FUZZ_CHECK(*port == *expected);
    const std::string terminated(text.substr(0, text.find('\0')));
    double seconds = vyr::script::parse_main_timeout(terminated.c_str()).count();
    FUZZ_CHECK(std::isfinite(seconds) && seconds > 0 && seconds <= 86400);
    return 0;
}
