// Image identification from magic bytes and pixel size from the header.

#include <cstring>

#include "vyr/platform/assets.hpp"

namespace vyr::platform {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The length test comes first, so short input answers false instead of being read past its end.
bool has_at(Bytes bytes, std::size_t offset, std::string_view magic) {
    return bytes.size() >= offset + magic.size() && std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

// These readers do not check bounds; each caller tests the size first.
std::uint32_t be16(Bytes b, std::size_t at) { return (std::uint32_t{b[at]} << 8) | b[at + 1]; }
std::uint32_t be32(Bytes b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
std::uint32_t le16(Bytes b, std::size_t at) { return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8); }
std::uint32_t le24(Bytes b, std::size_t at) { return le16(b, at) | (std::uint32_t{b[at + 2]} << 16); }
std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// BMP stores signed sizes, and a negative height means rows run from top to bottom. Negating in 64
// bits also handles the lowest value: 0x80000000 gives 2147483648.
std::uint32_t magnitude(std::uint32_t bits) {
    auto value = static_cast<std::int32_t>(bits);
    return value < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(value)) : bits;
}

// Walks the segments after the two-byte start marker until a frame header turns up; gives nullopt
// when the data ends first.
std::optional<ImageSize> jpeg_size(Bytes b) {
    std::size_t pos = 2;
    // A frame header is read up to pos + 8, so nine bytes must remain.
    while (b.size() >= pos + 9) {
        if (b[pos] != 0xFF) {
            ++pos;
            continue;
        }
        std::uint8_t marker = b[pos + 1];
        // These markers have no length field. Stepping one byte, not two, matters for a run of
        // 0xFF, where the second may begin the real marker.
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            ++pos;
            continue;
        }
        // The frame headers are C0 to CF without C4, C8 and CC, which serve other purposes. Height
        // is stored before width.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return ImageSize{be16(b, pos + 7), be16(b, pos + 5)};
        }
        // The length counts its own two bytes but not the marker. Even a length of 0 moves pos on,
        // so the loop ends.
        pos += 2 + be16(b, pos + 2);
    }
    return std::nullopt;
}

std::optional<ImageSize> webp_size(Bytes b) {
    if (b.size() <= 15 || !has_at(b, 12, "VP8")) return std::nullopt;
    if (has_at(b, 12, "VP8 ")) {
        if (b.size() <= 29) return std::nullopt;
        // The lower 14 bits are the size; the upper two hold a scaling hint.
        return ImageSize{le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF};
    }
    if (has_at(b, 12, "VP8L")) {
        if (b.size() <= 24) return std::nullopt;
        // Two 14-bit fields, each one less than the size: 639 and 479 stand for 640 by 480.
        std::uint32_t bits = le32(b, 21);
        return ImageSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    if (has_at(b, 12, "VP8X")) {
        if (b.size() <= 29) return std::nullopt;
        // The canvas sizes are 24-bit values, also stored less one.
        return ImageSize{le24(b, 24) + 1, le24(b, 27) + 1};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageFormat> image_format_sniff(Bytes bytes) noexcept {
    if (has_at(bytes, 0, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
    if (bytes.size() < 3) {
        // The short input branch still accepts a bare "BM", since two bytes settle that format.
        if (bytes.size() == 2 && has_at(bytes, 0, "BM")) return ImageFormat::Bmp;
        return std::nullopt;
    }
    if (has_at(bytes, 0, "\xFF\xD8\xFF")) return ImageFormat::Jpeg;
    if (has_at(bytes, 0, "GIF87a") || has_at(bytes, 0, "GIF89a")) return ImageFormat::Gif;
    if (has_at(bytes, 0, "BM")) return ImageFormat::Bmp;
    if (bytes.size() <= 3) return std::nullopt;
    // The explicit length keeps the zero byte, at which a plain literal would be cut short.
    if (has_at(bytes, 0, std::string_view("II*\0", 4)) || has_at(bytes, 0, std::string_view("MM\0*", 4))) {
        return ImageFormat::Tiff;
    }
    if (bytes.size() < 12) return std::nullopt;
    if (has_at(bytes, 0, "RIFF") && has_at(bytes, 8, "WEBP")) return ImageFormat::WebP;
    if (has_at(bytes, 4, "ftyp") && (has_at(bytes, 8, "mif1") || has_at(bytes, 8, "msf1") || has_at(bytes, 8, "heic") ||
                                     has_at(bytes, 8, "heix"))) {
        return ImageFormat::Heif;
    }
    return std::nullopt;
}

std::optional<ImageSize> image_size_from_header(Bytes b) noexcept {
    auto format = image_format_sniff(b);
    if (!format) return std::nullopt;
    switch (*format) {
        case ImageFormat::Png:
            if (b.size() < 24) return std::nullopt;
            // Width and height open the IHDR data, after the 8-byte signature and 8 bytes of chunk
            // length and type.
            return ImageSize{be32(b, 16), be32(b, 20)};
        case ImageFormat::Jpeg: return jpeg_size(b);
        case ImageFormat::WebP: return webp_size(b);
        case ImageFormat::Gif:
            if (b.size() < 10) return std::nullopt;
            return ImageSize{le16(b, 6), le16(b, 8)};
        case ImageFormat::Bmp:
            if (b.size() < 26) return std::nullopt;
            return ImageSize{magnitude(le32(b, 18)), magnitude(le32(b, 22))};
        case ImageFormat::Tiff:
        // Recognised by the sniffer, but no size is read for them here.
        case ImageFormat::Heif: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vyr::platform
