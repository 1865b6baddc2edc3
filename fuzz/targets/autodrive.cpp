// The VYR_AUTODRIVE reader: a command splits into parts that join back into
// it, a shot's path is what followed "shot:", and numbers and indices read as
// the plain decimal reader reads them, or fall back.
#include "fuzz.hpp"

#include <charconv>
#include <string>

#include "vyr/core/runtime/autodrive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::core;
    std::string_view text = as_text(data, size);
    AutodriveCommand cmd = autodrive_split(text);
    std::string joined = cmd.first;
    if (cmd.second) joined += ":" + *cmd.second;
    if (cmd.rest) joined += ":" + *cmd.rest;
    FUZZ_CHECK(joined == text);
    FUZZ_CHECK(cmd.first.find(':') == std::string::npos);
    if (cmd.second) FUZZ_CHECK(cmd.second->find(':') == std::string::npos);
    if (cmd.second) FUZZ_CHECK(autodrive_shot_path(cmd) == text.substr(cmd.first.size() + 1));
    (void)autodrive_number(text);
    std::int64_t index = autodrive_index(text);
    std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
    std::int64_t expected = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
    bool plain = !digits.empty() && ec == std::errc{} && end == digits.data() + digits.size() &&
                 !(text.starts_with('+') && digits.starts_with('-'));
    FUZZ_CHECK(index == (plain ? expected : -1));
    return 0;
}
