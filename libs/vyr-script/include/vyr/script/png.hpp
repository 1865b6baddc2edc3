#pragma once
// The driver's own PNG reader for pixel checks: non-interlaced 8- and 16-bit
// grey, grey with alpha, RGB and RGBA, decompressed (with its own inflate) only
// as far as the row asked for. Pure functions: no state, no I/O.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vyr::script::png {

// The most bytes inflate produces for one call: rows of bigger images are refused
// before anything is allocated.
inline constexpr std::uint64_t kMaxOutputBytes = std::uint64_t{512} << 20;

struct DecodedPng {
    std::vector<std::uint8_t> image_data;  // the IDAT payloads joined, still compressed
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t channels = 0;          // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    std::uint32_t bytes_per_sample = 0;  // 1 or 2
};

// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
using Pixel = std::uint32_t;

std::expected<DecodedPng, std::string> decode_png(std::span<const std::uint8_t> bytes);
// The pixel at (x, y); none when the position lies outside the image.
std::expected<std::optional<Pixel>, std::string> png_unfilter(const DecodedPng& png, std::uint64_t x, std::uint64_t y);
Pixel png_pixel_rgba(std::uint32_t channels, std::uint32_t bytes_per_sample, const std::uint8_t* pixel);
// At least `wanted` bytes of the raw deflate stream, unless it ends first.
std::expected<std::vector<std::uint8_t>, std::string> inflate(std::span<const std::uint8_t> compressed,
                                                              std::uint64_t wanted);

}  // namespace vyr::script::png
