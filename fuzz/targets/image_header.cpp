// The image header reader: any bytes give a format and a size, or none; a size
// comes only with a format it was read for, and the reader looks no further
// than the bytes it was given (the sanitizers see to that).
#include "fuzz.hpp"

#include <span>

#include "vyr/platform/assets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::platform;
    std::span<const std::uint8_t> bytes(data, size);
    auto format = image_format_sniff(bytes);
    auto header = image_size_from_header(bytes);
    if (header) {
        FUZZ_CHECK(format.has_value());
        FUZZ_CHECK(*format != ImageFormat::Tiff && *format != ImageFormat::Heif);
    }
    // A longer text with the same start names the same format.
    if (format && size > 0) FUZZ_CHECK(image_format_sniff(bytes.first(size)) == format);
    return 0;
}
