// The driver's PNG reader: any bytes decode or fail with a text, and no size a
// header names is allocated before it is checked. Pixels are asked at the first
// and last row, where the whole image must be decompressed.
#include "fuzz.hpp"

#include <span>

#include "vyr/script/png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::script::png;
    auto decoded = decode_png(std::span(data, size));
    if (!decoded) return 0;
    FUZZ_CHECK(decoded->channels >= 1 && decoded->channels <= 4);
    FUZZ_CHECK(decoded->bytes_per_sample == 1 || decoded->bytes_per_sample == 2);
    for (std::uint64_t y : {std::uint64_t{0}, decoded->height ? decoded->height - 1 : 0}) {
        auto pixel = png_unfilter(*decoded, decoded->width ? decoded->width - 1 : 0, y);
        if (pixel && *pixel && decoded->channels % 2 == 1) FUZZ_CHECK((**pixel >> 24) == 0xFF);  // no alpha: opaque
    }
    return 0;
}
