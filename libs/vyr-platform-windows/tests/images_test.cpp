/*
 * Table-driven checks of the two header parsers, the format sniffer and the size reader, over
 * images assembled in memory. Small helpers encode text and integers as bytes and are joined with
 * `+` into just enough of a header for each case. Cases cut one byte short of a needed field pin
 * down the minimum lengths, and their expected answer is an empty optional rather than a guess.
 */
#include <gtest/gtest.h>

#include "vyr/platform/assets.hpp"

namespace {

using vyr::platform::ImageFormat;
using vyr::platform::ImageSize;
using Bytes = std::vector<std::uint8_t>;

Bytes b(std::string_view text) { return {text.begin(), text.end()}; }

// Takes the left side by value, so a chain such as `be32(24) + b("ftypmif1")` grows one temporary
// from left to right.
Bytes operator+(Bytes a, const Bytes& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// `n` has to be at most the current size: a larger value would pad with zeros instead of cutting.
Bytes prefix(Bytes bytes, std::size_t n) {
    bytes.resize(n);
    return bytes;
}

// Parentheses matter here: braces would ask for a list of two elements, not `n` zeros.
Bytes zeros(std::size_t n) { return Bytes(n, 0); }
Bytes be16(unsigned v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
Bytes be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
Bytes le16(unsigned v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

const Bytes kPngMagic = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Width lies at offset 16 and height at 20, so 24 bytes are the least that hold both; the 23-byte
// case loses the last byte of the height.
Bytes png(std::uint32_t w, std::uint32_t h) { return kPngMagic + be32(13) + b("IHDR") + be32(w) + be32(h) + zeros(5); }

// SOI, an APP0 segment, then a frame header with the given marker.
Bytes jpeg(std::uint8_t frame_marker, unsigned w, unsigned h) {
    // A segment's length counts its own two bytes but not the marker: 2 + 4 + 10 = 16.
    Bytes app0 = Bytes{0xFF, 0xE0} + be16(16) + b("JFIF") + zeros(10);
    Bytes dht = Bytes{0xFF, 0xC4} + be16(5) + zeros(3);  // a C4 segment is skipped, not a frame
    // Height comes before width in a frame header, the reverse of the function's arguments.
    Bytes frame = Bytes{0xFF, frame_marker} + be16(17) + Bytes{8} + be16(h) + be16(w) + zeros(10);
    return Bytes{0xFF, 0xD8} + app0 + dht + frame;
}

struct SniffCase {
    const char* name;
    Bytes bytes;
    std::optional<ImageFormat> expected;
};

TEST(ImageFormatSniffTest, MagicBytesInOrder) {
    // The form or brand sits at offset 8. RIFF without WEBP there must not end the search: in
    // `RIFFftypheic` the bytes at 4 still read `ftyp`, so the answer is Heif.
    const SniffCase cases[] = {
        {"png", kPngMagic, ImageFormat::Png},
        {"png cut short", prefix(kPngMagic, 7), std::nullopt},
        {"empty", {}, std::nullopt},
        {"two bytes BM", b("BM"), ImageFormat::Bmp},
        {"two other bytes", b("BX"), std::nullopt},
        {"three bytes BM", b("BMx"), ImageFormat::Bmp},
        {"jpeg", {0xFF, 0xD8, 0xFF}, ImageFormat::Jpeg},
        {"gif87a", b("GIF87a"), ImageFormat::Gif},
        {"gif89a", b("GIF89a"), ImageFormat::Gif},
        {"gif cut", b("GIF89"), std::nullopt},
        {"tiff little", {0x49, 0x49, 0x2A, 0x00}, ImageFormat::Tiff},
        {"tiff big", {0x4D, 0x4D, 0x00, 0x2A}, ImageFormat::Tiff},
        {"three unknown", b("abc"), std::nullopt},
        {"webp", b("RIFF") + le32(100) + b("WEBP"), ImageFormat::WebP},
        {"riff cut before the form", b("RIFF") + le32(100) + b("WEB"), std::nullopt},
        {"riff of another form falls to ftyp", b("RIFF") + b("ftyp") + b("heic"), ImageFormat::Heif},
        {"riff wave", b("RIFF") + le32(100) + b("WAVE"), std::nullopt},
        {"heif mif1", be32(24) + b("ftypmif1"), ImageFormat::Heif},
        {"heif msf1", be32(24) + b("ftypmsf1"), ImageFormat::Heif},
        {"heif heix", be32(24) + b("ftypheix"), ImageFormat::Heif},
        {"mp4 brand", be32(24) + b("ftypisom"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(vyr::platform::image_format_sniff(c.bytes), c.expected) << c.name;
}

struct SizeCase {
    const char* name;
    Bytes bytes;
    std::optional<ImageSize> expected;
};

TEST(ImageSizeFromHeaderTest, EachFormat) {
    // The start marker, APP0 and C4 segments take 2 + 18 + 7 = 27 bytes, so 29 keeps the frame's
    // marker but neither its length nor its size.
    Bytes cut_jpeg = prefix(jpeg(0xC0, 1, 1), 29);  // ends just after the tables, before the frame
    // Width is at offset 18 and height at 22, 26 bytes in all. A negative height marks rows stored
    // top-down; the reader answers its magnitude, 200.
    Bytes bmp_header = b("BM") + zeros(16) + le32(640) + le32(static_cast<std::uint32_t>(-200));
    // WebP stores sizes in three ways. Lossy keeps 14 bits per side, so the top two bits set here
    // must be masked off. Lossless packs each side minus one into 14 bits: 199 and 99 give 200 by
    // 100. Extended uses 24-bit little-endian values minus one: 0F 27 00 is 9999, giving 10000.
    const SizeCase cases[] = {
        {"png", png(1920, 1080), ImageSize{1920, 1080}},
        {"png too short", prefix(png(1, 1), 23), std::nullopt},
        {"jpeg baseline", jpeg(0xC0, 640, 480), ImageSize{640, 480}},
        {"jpeg progressive", jpeg(0xC2, 300, 200), ImageSize{300, 200}},
        {"jpeg cut before the frame", cut_jpeg, std::nullopt},
        {"jpeg with fill bytes",
         Bytes{0xFF, 0xD8, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 0xD9} + Bytes{0xFF, 0xC1} + be16(17) + Bytes{8} + be16(7) +
             be16(9) + zeros(4),
         ImageSize{9, 7}},
        {"gif", b("GIF89a") + le16(320) + le16(240), ImageSize{320, 240}},
        {"gif too short", b("GIF89a") + le16(320) + Bytes{1}, std::nullopt},
        {"bmp top-down", bmp_header, ImageSize{640, 200}},
        {"bmp too short", prefix(bmp_header, 25), std::nullopt},
        {"webp lossy", b("RIFF") + le32(0) + b("WEBPVP8 ") + zeros(10) + le16(0xC000 | 500) + le16(0x4000 | 400),
         ImageSize{500, 400}},
        {"webp lossy too short", b("RIFF") + le32(0) + b("WEBPVP8 ") + zeros(10) + le16(500) + Bytes{1}, std::nullopt},
        {"webp lossless", b("RIFF") + le32(0) + b("WEBPVP8L") + zeros(5) + le32((99u << 14) | 199u),
         ImageSize{200, 100}},
        {"webp extended", b("RIFF") + le32(0) + b("WEBPVP8X") + zeros(8) + Bytes{0x0F, 0x27, 0x00, 0x3F, 0x1F, 0x00},
         ImageSize{10000, 8000}},
        {"webp unknown chunk", b("RIFF") + le32(0) + b("WEBPVP9 ") + zeros(20), std::nullopt},
        {"tiff", Bytes{0x49, 0x49, 0x2A, 0x00} + zeros(40), std::nullopt},
        {"heif", be32(24) + b("ftypheic") + zeros(40), std::nullopt},
        {"unknown", b("not an image at all"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(vyr::platform::image_size_from_header(c.bytes), c.expected) << c.name;
}

}  // namespace
