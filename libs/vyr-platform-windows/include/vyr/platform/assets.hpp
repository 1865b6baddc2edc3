#pragma once
// Packaged resources beside the executable. Each lookup tries its environment
// roots, then folders relative to the executable's own folder, in a fixed order,
// and answers none rather than failing.
//
//   asset folder / file:  VYR_ASSET_ROOT, VYR_PIECE_ASSET_ROOT,
//                         exe/../Resources/assets, exe/Resources/assets, exe/assets
//   image:                VYR_IMAGE_ROOT, VYR_VECTOR_RASTER_ROOT, VYR_ASSET_ROOT,
//                         exe/../Resources/images, exe/../Resources/vectors/raster,
//                         exe/../Resources/assets, exe/images, exe/vectors/raster, exe/assets
//   vector geometry:      VYR_VECTOR_XAML_ROOT, exe/vectors/xaml
//
// An environment root counts when it is set, not empty and valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vyr::platform {

// The folder of the running executable (from /proc/self/exe), or none.
std::optional<std::filesystem::path> executable_dir();

// For tests: makes executable_dir answer `dir` (none restores the real answer);
// returns the previous override.
std::optional<std::filesystem::path> exchange_executable_dir_for_tests(std::optional<std::filesystem::path> dir);

// The first asset root holding a directory of that name, in canonical form.
std::optional<std::filesystem::path> asset_path(std::string_view folder_name);

// The first asset root under which the relative name exists (any kind of entry), as joined.
std::optional<std::filesystem::path> asset_file_path(std::string_view relative_name);

// A read-only mapping of a whole file, unmapped when released. An empty file
// gives an empty view without a mapping.
class MappedAsset {
public:
    MappedAsset() = default;
    MappedAsset(MappedAsset&& other) noexcept;
    MappedAsset& operator=(MappedAsset&& other) noexcept;
    MappedAsset(const MappedAsset&) = delete;
    MappedAsset& operator=(const MappedAsset&) = delete;
    ~MappedAsset();

    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }
    std::string_view text() const noexcept { return {reinterpret_cast<const char*>(data_), size_}; }

    // Maps the file at path; none when it is not a regular file or cannot be opened or mapped.
    static std::optional<MappedAsset> map_file(const std::filesystem::path& path);

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// asset_file_path, then the file mapped in full; none when missing or unmappable.
std::optional<MappedAsset> asset_read_mapped(std::string_view relative_name);

// A named image: the full name, then (for a name ending in "__light" or "__bold")
// the name without the suffix; in each root the name as given and, only when the
// name has no extension, with png, jpg, jpeg, gif, bmp, webp, pdf, svg in that order.
// Only a file that stays inside its root counts: an absolute name, "..", or a
// link that leads out of the root is not found.
std::optional<std::filesystem::path> image_asset_path(std::string_view name);

// The image roots above, in search order: the only folders image files are read from.
std::vector<std::filesystem::path> image_roots();

// The path with every link resolved, when it lies inside one of the image roots.
std::optional<std::filesystem::path> image_file_in_roots(const std::filesystem::path& path);

// The vector geometry file "<name>.xamlgeom" of an icon, with the same suffix fallback.
std::optional<std::filesystem::path> xaml_geometry_asset_path(std::string_view name);

// The first directory of `dirs` holding "<icon name>.xamlgeom" as a file inside it.
std::optional<std::filesystem::path> vector_icon_probe(std::span<const std::filesystem::path> dirs,
                                                       std::string_view icon_name);

// The folder for temporary files: the system's temporary folder. Stops the
// program when the system cannot name one.
std::filesystem::path spec_temp_dir();

// Image identification from the first bytes.
enum class ImageFormat : std::uint8_t { Png = 0, Jpeg = 1, WebP = 2, Gif = 3, Bmp = 4, Tiff = 5, Heif = 6 };

std::optional<ImageFormat> image_format_sniff(std::span<const std::uint8_t> bytes) noexcept;

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// Pixel size from the header of a PNG, JPEG, WebP, GIF or BMP; none otherwise.
std::optional<ImageSize> image_size_from_header(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace vyr::platform
