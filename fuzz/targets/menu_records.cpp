// The menu record text the backend hands the native layer: every line reads,
// and splitting gives back the text it was cut from.
#include "fuzz.hpp"

#include <string>

#include "menu_records.hpp"

namespace {

std::string join(const std::vector<std::string_view>& pieces, char separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out.push_back(separator);
        out += pieces[i];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::xaml;
    std::string_view text = as_text(data, size);
    auto lines = split_lines(text);
    FUZZ_CHECK(join(lines, '\n') == text);
    for (std::string_view line : lines) {
        FUZZ_CHECK(join(split_fields(line), '\t') == line);
        MenuRecord record = read_menu_record(line);
        FUZZ_CHECK(record.kind == split_fields(line).front());
    }
    return 0;
}
