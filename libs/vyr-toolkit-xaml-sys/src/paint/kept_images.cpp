// The kept-image registry (encoded bytes by id), its decoded cache, and the
// decoder and PNG encoder the painter, image elements and exports share.

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "paint/paint_replay.hpp"
#include "vyr/process/file_read.hpp"

namespace vyr::xaml {

namespace {

constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 64'000'000;
// Qt's own guard on what one decode may allocate (128 MiB by default, which
// stops near 33 million pixels): room for the largest picture allowed above in
// the widest pixels Qt decodes into, 8 bytes (16 bits a channel).
constexpr int kDecodeAllocationMiB = static_cast<int>((kMaxPixels * 8 + (1u << 20) - 1) >> 20);

std::map<uint64_t, std::vector<uint8_t>>& registry() {
    static std::map<uint64_t, std::vector<uint8_t>> kept;
    return kept;
}

std::map<uint64_t, QImage>& bitmap_cache() {
    static std::map<uint64_t, QImage> cache;
    return cache;
}

}  // namespace

const std::vector<uint8_t>* kept_image_bytes(uint64_t id) {
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : &it->second;
}

void keep_image_bytes(uint64_t id, std::vector<uint8_t> bytes) { registry()[id] = std::move(bytes); }

void release_kept_image(uint64_t id) {
    registry().erase(id);
    bitmap_cache().erase(id);
}

void drop_kept_bitmap(uint64_t id) { bitmap_cache().erase(id); }

const QImage* kept_image_bitmap(uint64_t id) {
    const std::vector<uint8_t>* bytes = kept_image_bytes(id);
    if (bytes == nullptr) return nullptr;
    auto cached = bitmap_cache().find(id);
    if (cached != bitmap_cache().end()) return &cached->second;
    auto decoded = decode_image_pixels(*bytes, 0, 0);
    if (!decoded) throw PaintError("kept image " + std::to_string(id) + ": " + decoded.error());
    return &bitmap_cache().emplace(id, std::move(*decoded)).first->second;
}

std::expected<QImage, std::string> decode_image_pixels(std::span<const uint8_t> bytes, uint32_t max_width,
                                                       uint32_t max_height) {
    if (bytes.empty()) return std::unexpected(std::string("no image bytes"));
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::unexpected(std::string("image bytes too large"));
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Once, as decodes may run on several threads.
    static const bool limited = (QImageReader::setAllocationLimit(kDecodeAllocationMiB), true);
    (void)limited;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    // The size comes from the header; a format that cannot tell it before
    // decoding is refused rather than decoded without a limit.
    const QSize natural = reader.size();
    if (!natural.isValid())
        return std::unexpected(std::string("image size unknown: ") + reader.errorString().toStdString());
    const uint64_t w = static_cast<uint64_t>(natural.width()), h = static_cast<uint64_t>(natural.height());
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        return std::unexpected(std::string("image size out of range"));
    if (max_width != 0 && max_height != 0) {
        const double factor = std::min({1.0, double(max_width) / double(w), double(max_height) / double(h)});
        const QSize target(std::max(1L, std::lround(double(w) * factor)),
                           std::max(1L, std::lround(double(h) * factor)));
        if (target != natural) reader.setScaledSize(target);
    }
    QImage image;
    if (!reader.read(&image)) return std::unexpected(reader.errorString().toStdString());
    // In place where the layouts allow it: a large picture is not held twice.
    return std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decode_image_file(const std::filesystem::path& path, std::uint64_t limit) {
    auto read = vyr::process::read_regular_file(path, {.limit = limit});
    if (!read || read->bytes.empty()) return {};
    auto decoded =
        decode_image_pixels(std::span(reinterpret_cast<const uint8_t*>(read->bytes.data()), read->bytes.size()), 0, 0);
    return decoded ? std::move(*decoded) : QImage();
}

std::expected<std::vector<uint8_t>, std::string> encode_png_bytes(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // PNG holds straight alpha.
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32)))
        return std::unexpected(writer.errorString().toStdString());
    return std::vector<uint8_t>(out.begin(), out.end());
}

uint8_t* png_for_caller(const QImage& image, int32_t* length) {
    if (length != nullptr) *length = 0;
    auto png = encode_png_bytes(image);
    if (!png || png->size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
    auto* out = static_cast<uint8_t*>(std::malloc(png->size()));
    if (out == nullptr) return nullptr;
    std::memcpy(out, png->data(), png->size());
    if (length != nullptr) *length = static_cast<int32_t>(png->size());
    return out;
}

}  // namespace vyr::xaml
