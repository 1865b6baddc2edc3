// The texts paint commands carry: every reader takes any text, keeps what it
// read before the first fault, and a number it reads uses up what it says.
#include "fuzz.hpp"

#include "paint/paint_strings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::xaml::paint;
    std::string_view text = as_text(data, size);
    std::size_t used = 0;
    if (read_number(text, used)) FUZZ_CHECK(used > 0 && used <= text.size());
    else FUZZ_CHECK(used == 0);
    FUZZ_CHECK(parse_dashes(text).size() <= text.size());
    FUZZ_CHECK(parse_stops(text).size() <= text.size());
    PathModel points = parse_points_path(text);
    FUZZ_CHECK(points.figures.size() == 1 && points.figures[0].closed);
    for (std::int32_t rule : {0, 1}) {
        PathModel path = parse_path_commands(text, rule);
        FUZZ_CHECK(path.even_odd == (rule == 1));
        FUZZ_CHECK(path.figures.size() <= text.size());
    }
    return 0;
}
