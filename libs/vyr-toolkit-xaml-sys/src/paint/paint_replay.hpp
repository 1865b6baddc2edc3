#pragma once
// The canvas painter: replays a display list (nine doubles per command plus its
// strings) onto a QPainter, with the conic wedge fill, shadows, blend modes and
// clips; and the kept-image registry with its decoded cache. UI thread only.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "paint/paint_strings.hpp"

namespace vyr::xaml {

struct DisplayList {
    std::vector<double> commands;
    std::vector<std::string> strings;  // always at least one
};

// Copies the floats and splits the strings at U+001F (null reads as empty).
DisplayList make_display_list(const double* values, int32_t count, const char* strings);

// A failure that ends a replay at its command (an image that cannot be decoded).
struct PaintError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Replays onto a painter whose device is a raster image (blend modes and the
// erase mode act on its pixels). Size in device-independent pixels; the scale
// maps command units to the painter's units. Throws PaintError.
void paint_canvas(QPainter& painter, const DisplayList& list, QSizeF size, float scale);

// ---------------------------------------------------------------- conversions

// Truncation toward zero into the type's range; NaN gives 0.
int32_t saturate_i32(double value);
int64_t saturate_i64(double value);
uint64_t saturate_u64(double value);
// The nearest float, infinities past its range.
float to_f32(double value);

// ---------------------------------------------------------------- conic fill

struct ConicStop {
    double offset;
    uint32_t color;  // 0xAARRGGBB
};
uint32_t gradient_colour_at(std::span<const ConicStop> stops, double t);
std::vector<double> conic_boundaries(std::span<const ConicStop> stops, int segments);
// The number of equal wedges for a farthest-corner distance r: ceil(r * pi) in 360..1440.
int conic_segments(double r);
// Fills the geometry (in the painter's coordinates) with wedges around
// (X + W cx, Y + H cy) of the reference rectangle, turned by angle degrees clockwise.
void conic_fill(QPainter& painter, const QPainterPath& geometry, QRectF reference, double cx, double cy, double angle,
                std::span<const ConicStop> stops);

// ---------------------------------------------------------------- kept images

// The encoded bytes kept under id, or null.
const std::vector<uint8_t>* kept_image_bytes(uint64_t id);
void keep_image_bytes(uint64_t id, std::vector<uint8_t> bytes);
void release_kept_image(uint64_t id);
// The decoded picture of a kept id, decoded once and cached; null when the id is
// not kept. Throws PaintError when the bytes do not decode.
const QImage* kept_image_bitmap(uint64_t id);
void drop_kept_bitmap(uint64_t id);

// Premultiplied ARGB pixels of encoded bytes at natural size, or scaled down to
// fit max_width x max_height when both are non-zero. Refuses, before decoding,
// sides outside 1..16384 and more than 64,000,000 pixels. Safe on any thread.
std::expected<QImage, std::string> decode_image_pixels(std::span<const uint8_t> bytes, uint32_t max_width,
                                                       uint32_t max_height);
// The picture in a file the program names (an icon, a tray picture), read
// through the one safe read, at most `limit` bytes, and decoded; null when
// either fails. UI thread: keep the limit small.
QImage decode_image_file(const std::filesystem::path& path, std::uint64_t limit);
// PNG bytes (straight alpha) of an image.
std::expected<std::vector<uint8_t>, std::string> encode_png_bytes(const QImage& image);
// The image as PNG bytes in a buffer of the C allocator (the caller frees it),
// its size written to length; null with length 0 when encoding fails.
uint8_t* png_for_caller(const QImage& image, int32_t* length);

// A path model as a QPainterPath.
QPainterPath painter_path(const paint::PathModel& model);

}  // namespace vyr::xaml
