// The driver's PNG reader and its inflate, against files zlib compresses.

#include <gtest/gtest.h>

#include <random>

#include "png_fixture.hpp"
#include "vyr/script/png.hpp"

using namespace vyr::script::png;
using namespace png_fixture;

namespace {

std::optional<Pixel> pixel_at(const Bytes& file, std::uint64_t x, std::uint64_t y) {
    auto decoded = decode_png(file);
    EXPECT_TRUE(decoded) << decoded.error();
    if (!decoded) return std::nullopt;
    auto pixel = png_unfilter(*decoded, x, y);
    EXPECT_TRUE(pixel) << pixel.error();
    return pixel ? *pixel : std::nullopt;
}

std::string error_of(const Bytes& file, std::uint64_t x = 0, std::uint64_t y = 0) {
    auto decoded = decode_png(file);
    if (!decoded) return decoded.error();
    auto pixel = png_unfilter(*decoded, x, y);
    return pixel ? "" : pixel.error();
}

}  // namespace

TEST(Png, SamplesOfEveryColourTypeAndDepth) {
    EXPECT_EQ(pixel_at(png({1, 1, 8, 6}, {0, 10, 20, 30, 40}), 0, 0), Pixel{673059850});
    EXPECT_EQ(pixel_at(png({1, 1, 8, 0}, {0, 200}), 0, 0), Pixel{0xFFC8C8C8});
    EXPECT_EQ(pixel_at(png({1, 1, 8, 4}, {0, 200, 7}), 0, 0), Pixel{0x07C8C8C8});
    // 16-bit RGB: the high bytes.
    EXPECT_EQ(pixel_at(png({1, 1, 16, 2}, {0, 0x12, 0xFF, 0x34, 0xFF, 0x56, 0xFF}), 0, 0), Pixel{0xFF563412});
    // x equal to the width is no pixel, not an error.
    EXPECT_EQ(pixel_at(png({1, 1, 8, 6}, {0, 1, 2, 3, 4}), 1, 0), std::nullopt);
}

TEST(Png, EveryFilterAndEveryBlockKindReadsBackTheSameRows) {
    // A 7 x 5 RGB image: each row filtered with another of the five filters.
    const std::uint32_t w = 7, h = 5;
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> rows(h, std::vector<std::uint8_t>(w * 3));
    for (auto& row : rows)
        for (auto& b : row) b = static_cast<std::uint8_t>(random());
    Bytes scanlines;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t filter = static_cast<std::uint8_t>(y % 5);
        scanlines.push_back(filter);
        for (std::size_t i = 0; i < rows[y].size(); ++i) {
            const int left = i >= 3 ? rows[y][i - 3] : 0;
            const int above = y > 0 ? rows[y - 1][i] : 0;
            const int corner = y > 0 && i >= 3 ? rows[y - 1][i - 3] : 0;
            int predictor = 0;
            if (filter == 1) predictor = left;
            if (filter == 2) predictor = above;
            if (filter == 3) predictor = (left + above) / 2;
            if (filter == 4) {
                const int p = left + above - corner, pa = std::abs(p - left), pb = std::abs(p - above),
                          pc = std::abs(p - corner);
                predictor = pa <= pb && pa <= pc ? left : pb <= pc ? above : corner;
            }
            scanlines.push_back(static_cast<std::uint8_t>(rows[y][i] - predictor));
        }
    }
    for (int level : {0, 1, 9}) {
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
            const Bytes file = png({w, h, 8, 2}, scanlines, level, strategy);
            for (std::uint32_t y = 0; y < h; ++y)
                for (std::uint32_t x = 0; x < w; ++x) {
                    const auto& px = rows[y];
                    const Pixel want = px[x * 3] | (px[x * 3 + 1] << 8) | (px[x * 3 + 2] << 16) | 0xFF000000u;
                    ASSERT_EQ(pixel_at(file, x, y), want) << "level " << level << " at " << x << "," << y;
                }
        }
    }
}

TEST(Png, LongRepeatsAcrossBlocksAndSeveralIdatChunks) {
    // A large, repetitive image: back references and dynamic blocks; the data split in three chunks.
    const std::uint32_t w = 300, h = 200;
    Bytes scanlines;
    for (std::uint32_t y = 0; y < h; ++y) {
        scanlines.push_back(0);
        for (std::uint32_t x = 0; x < w; ++x)
            scanlines.insert(scanlines.end(), {std::uint8_t(x / 30), std::uint8_t(y), 9, 255});
    }
    const Bytes packed = compress_with(scanlines, 9);
    Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(file, "IHDR", header_data({w, h, 8, 6}));
    const std::size_t third = packed.size() / 3;
    chunk(file, "IDAT", Bytes(packed.begin(), packed.begin() + third));
    chunk(file, "tEXt", {'a', 0, 'b'});
    chunk(file, "IDAT", Bytes(packed.begin() + third, packed.begin() + 2 * third));
    chunk(file, "IDAT", Bytes(packed.begin() + 2 * third, packed.end()));
    // No IEND: the walk ends with the data.
    EXPECT_EQ(pixel_at(file, 299, 199), Pixel{0xFF09C709});
    EXPECT_EQ(pixel_at(file, 45, 3), Pixel{0xFF090301});
}

TEST(Png, Faults) {
    Bytes valid = png({1, 1, 8, 6}, {0, 1, 2, 3, 4});
    Bytes after_end = valid;
    after_end.insert(after_end.end(), {1, 2, 3});
    EXPECT_EQ(error_of(after_end), "");
    Bytes bad_crc = valid;
    bad_crc[8 + 8 + 13] ^= 0xFF;  // the IHDR's CRC
    EXPECT_EQ(error_of(bad_crc), "");

    Bytes short_header = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(short_header, "IHDR", {0, 0, 0, 1});
    Bytes truncated(valid.begin(), valid.begin() + 20);
    Bytes no_header = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(no_header, "IEND", {});
    Bytes filter5 = png({1, 2, 8, 0}, {0, 1, 5, 2});
    Bytes short_data = png({1, 4, 8, 0}, {0, 1, 0, 2});
    Bytes bad_type = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(bad_type, "IHDR", header_data({1, 1, 8, 6}));
    chunk(bad_type, "IDAT", {0x78, 0x9C, 0x07});  // final block of type 3
    Bytes empty = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(empty, "IHDR", header_data({1, 1, 8, 6}));
    chunk(empty, "IDAT", {0x78});
    Bytes ran_out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(ran_out, "IHDR", header_data({1, 1, 8, 6}));
    chunk(ran_out, "IDAT", {0x78, 0x9C, 0x02});  // a fixed block that stops after its header
    Bytes before_start = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(before_start, "IHDR", header_data({4, 1, 8, 0}));
    // Fixed block: length symbol 257 (0000001) at once, distance 0: nothing precedes it.
    chunk(before_start, "IDAT", {0x78, 0x9C, 0x03, 0x02, 0x00});

    struct Case {
        const char* name;
        Bytes file;
        std::string error;
        std::uint64_t y = 0;
    };
    const Case cases[] = {
        {"no signature", {1, 2, 3}, "not a PNG"},
        {"short IHDR", short_header, "short IHDR"},
        {"truncated chunk", truncated, "truncated PNG chunk"},
        {"no IHDR", no_header, "no IHDR"},
        {"palette", png({1, 1, 8, 3}, {0, 0}), "PNG color type 3"},
        {"interlaced", png({1, 1, 8, 3, 1}, {0, 0}), "interlaced PNG"},
        {"depth 4", png({1, 1, 4, 0}, {0, 0}), "PNG bit depth 4"},
        {"filter 5", filter5, "PNG filter 5", 1},
        {"short data", short_data, "short image data", 3},
        {"block type 3", bad_type, "bad deflate block type"},
        {"empty IDAT", empty, "empty IDAT"},
        {"ran out", ran_out, "deflate data ran out"},
        {"distance before the start", before_start, "distance before the start"},
        // Sizes are products of header fields: refused before anything is allocated.
        {"huge row", png({0xFFFFFFFF, 1, 16, 6}, {0, 0}), "image data too large"},
        {"huge image", png({0xFFFFFF, 0xFFFFFFFF, 8, 6}, {0, 0}), "image data too large", 0xFFFFFFFE},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.file, 0, c.y), c.error) << c.name;
}

TEST(Png, StoredBlocksIgnoreTheirComplement) {
    // A stored block whose complement disagrees is still copied.
    const Bytes raw = {0x01, 0x05, 0x00, 0x00, 0x00, 0, 9, 8, 7, 6};
    auto out = inflate(raw, 5);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, (std::vector<std::uint8_t>{0, 9, 8, 7, 6}));
    EXPECT_EQ(inflate(Bytes{0x01, 0x05, 0x00}, 5).error(), "short stored block");
    EXPECT_EQ(inflate(Bytes{0x01, 0x05, 0x00, 0xFA, 0xFF, 1}, 5).error(), "short stored block");
}
