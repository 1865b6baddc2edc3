#pragma once
// PNG files for the reader's tests: chunks written by hand, image data
// compressed by zlib at a chosen level (0 stored blocks, 1 fixed codes at small
// sizes, 9 dynamic codes).

#include <zlib.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace png_fixture {

using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void chunk(Bytes& out, std::string_view type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

inline Bytes compress_with(const Bytes& raw, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
    Bytes out(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Header {
    std::uint32_t width = 1, height = 1;
    std::uint8_t depth = 8, colour = 6, interlace = 0;
};

inline Bytes header_data(const Header& h) {
    Bytes data;
    put32(data, h.width);
    put32(data, h.height);
    data.insert(data.end(), {h.depth, h.colour, 0, 0, h.interlace});
    return data;
}

// A whole file from filtered scanlines (each row's filter byte included).
inline Bytes png(const Header& h, const Bytes& scanlines, int level = 9, int strategy = Z_DEFAULT_STRATEGY) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(out, "IHDR", header_data(h));
    chunk(out, "IDAT", compress_with(scanlines, level, strategy));
    chunk(out, "IEND", {});
    return out;
}

}  // namespace png_fixture
