/*
 * Finds asset, image and vector icon files on disk and maps asset files into memory. Root folders
 * come from environment variables first and then from folders beside the executable; they are
 * gathered anew on each call and the first hit wins, so a variable takes precedence over bundled
 * files. Image and icon lookups also demand that the resolved file lies inside its root. The only
 * shared state is the test override of the executable's folder, guarded by a mutex. MappedAsset
 * owns its mapping, hands it over when moved and unmaps it when destroyed.
 */
#include "vyr/platform/assets.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "env_internal.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/process/panic.hpp"

namespace vyr::platform {

namespace fs = std::filesystem;

namespace {

// The order is the preference: for a name without extension, sun.png is returned before sun.svg of
// the same root.
constexpr std::array<const char*, 8> kImageExtensions = {"png", "jpg", "jpeg", "gif", "bmp", "webp", "pdf", "svg"};
constexpr std::array<std::string_view, 2> kVariantSuffixes = {"__light", "__bold"};

// Keeps the given order, variables ahead of the executable's folders. Nothing is tested for
// existence here; a missing root simply gives no hit in the lookups.
std::vector<fs::path> roots(std::initializer_list<const char*> variables,
                            std::initializer_list<const char*> exe_relative) {
    std::vector<fs::path> out;
    for (const char* name : variables) {
        if (auto value = detail::env_utf8_nonempty(name)) out.emplace_back(*value);
    }
    if (auto exe = executable_dir()) {
        for (const char* relative : exe_relative) out.push_back(*exe / relative);
    }
    return out;
}

std::vector<fs::path> asset_roots() {
    return roots({"VYR_ASSET_ROOT", "VYR_PIECE_ASSET_ROOT"}, {"../Resources/assets", "Resources/assets", "assets"});
}

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The path with every link resolved, when it lies inside the root (resolved too).
std::optional<fs::path> resolved_inside(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    const fs::path base = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    fs::path file = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    // Compared component by component, so /a/assets2/x does not count as inside /a/assets, as it
    // would with a plain text prefix. The end of base is reached only when all its components
    // matched.
    auto [end, unused] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (end != base.end()) return std::nullopt;
    return file;
}

// A regular file named relative to the root that stays inside it: an absolute
// name, "..", or a link that leads out is refused.
bool file_inside(const fs::path& root, const fs::path& candidate) {
    return is_file(candidate) && resolved_inside(root, candidate).has_value();
}

// The name itself, then the name without a "__light" / "__bold" suffix.
std::vector<std::string> name_variants(std::string_view name) {
    std::vector<std::string> out{std::string(name)};
    for (std::string_view suffix : kVariantSuffixes) {
        // The size test keeps a name that is nothing but the suffix from becoming empty.
        // "sun__light" gives "sun__light" and "sun"; "sun__light.png" does not end in the suffix
        // and gives only itself.
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            out.emplace_back(name.substr(0, name.size() - suffix.size()));
            break;
        }
    }
    return out;
}

std::mutex& exe_override_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch this only while holding exe_override_mutex().
std::optional<fs::path>& exe_override() {
    static std::optional<fs::path> dir;
    return dir;
}

}  // namespace

// Returns the previous override so that a test can put it back; passing nullopt brings back the
// real lookup.
std::optional<fs::path> exchange_executable_dir_for_tests(std::optional<fs::path> dir) {
    std::lock_guard lock(exe_override_mutex());
    return std::exchange(exe_override(), std::move(dir));
}

std::optional<fs::path> executable_dir() {
    {
        std::lock_guard lock(exe_override_mutex());
        // The result is copied while the lock is held, and the block ends before the link below is
        // read.
        if (exe_override()) return exe_override();
    }
    std::error_code ec;
    // On Linux this link names the running binary, whatever the working directory is.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return std::nullopt;
    return exe.parent_path();
}

std::optional<fs::path> asset_path(std::string_view folder_name) {
    for (const fs::path& root : asset_roots()) {
        std::error_code ec;
        // canonical() fails on a path that does not exist, which moves the search on to the next
        // root. The folder returned has its links resolved, unlike the path from asset_file_path.
        fs::path canonical = fs::canonical(root / folder_name, ec);
        if (!ec && fs::is_directory(canonical, ec)) return canonical;
    }
    return std::nullopt;
}

std::optional<fs::path> asset_file_path(std::string_view relative_name) {
    for (const fs::path& root : asset_roots()) {
        fs::path candidate = root / relative_name;
        std::error_code ec;
        if (fs::exists(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

// The source is left null and zero, so just one object unmaps the region.
MappedAsset::MappedAsset(MappedAsset&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedAsset& MappedAsset::operator=(MappedAsset&& other) noexcept {
    if (this != &other) {
        this->~MappedAsset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedAsset::~MappedAsset() {
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

std::optional<MappedAsset> MappedAsset::map_file(const fs::path& path) {
    // Mapped, not read: no size limit, but a pipe or device is refused at once.
    auto file = vyr::process::open_regular_file(path);
    if (!file) return std::nullopt;
    const off_t size = file->metadata().st_size;
    MappedAsset asset;
    // mmap refuses a length of zero, so an empty file skips it and yields an empty asset instead
    // of a failure.
    if (size > 0) {
        void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file->fd(), 0);
        if (mapped == MAP_FAILED) return std::nullopt;
        asset.data_ = static_cast<const std::uint8_t*>(mapped);
        asset.size_ = static_cast<std::size_t>(size);
    }
    return asset;  // the mapping outlives the descriptor
}

// The first root holding the name decides: if that entry cannot be mapped, later roots are not
// tried.
std::optional<MappedAsset> asset_read_mapped(std::string_view relative_name) {
    auto path = asset_file_path(relative_name);
    if (!path) return std::nullopt;
    return MappedAsset::map_file(*path);
}

std::vector<fs::path> image_roots() {
    return roots({"VYR_IMAGE_ROOT", "VYR_VECTOR_RASTER_ROOT", "VYR_ASSET_ROOT"},
                 {"../Resources/images", "../Resources/vectors/raster", "../Resources/assets", "images",
                  "vectors/raster", "assets"});
}

std::optional<fs::path> image_asset_path(std::string_view name) {
    std::vector<fs::path> search = image_roots();
    const bool has_extension = fs::path(name).has_extension();
    // Variants form the outer loop, so the exact name in a late root beats the shortened one in an
    // early root: with sun.png in the first and sun__light.png in the second, "sun__light" finds
    // the second.
    for (const std::string& variant : name_variants(name)) {
        for (const fs::path& root : search) {
            fs::path candidate = root / variant;
            if (file_inside(root, candidate)) return candidate;
            // A name that already carries an extension is tried only as it stands.
            if (has_extension) continue;
            for (const char* extension : kImageExtensions) {
                fs::path with_extension = root / (variant + "." + extension);
                if (file_inside(root, with_extension)) return with_extension;
            }
        }
    }
    return std::nullopt;
}

// Takes a full path, not a name, and returns it with links resolved. Only its place is tested, so
// a folder inside a root is returned too.
std::optional<fs::path> image_file_in_roots(const fs::path& path) {
    for (const fs::path& root : image_roots())
        if (auto inside = resolved_inside(root, path)) return inside;
    return std::nullopt;
}

std::optional<fs::path> vector_icon_probe(std::span<const fs::path> dirs, std::string_view icon_name) {
    const std::string file_name = std::string(icon_name) + ".xamlgeom";
    for (const fs::path& dir : dirs) {
        fs::path candidate = dir / file_name;
        if (file_inside(dir, candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> xaml_geometry_asset_path(std::string_view name) {
    std::vector<fs::path> search = roots({"VYR_VECTOR_XAML_ROOT"}, {"vectors/xaml"});
    for (const std::string& variant : name_variants(name)) {
        if (auto found = vector_icon_probe(search, variant)) return found;
    }
    return std::nullopt;
}

fs::path spec_temp_dir() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    // On failure dir is an empty path, which would read as the working directory, hence the panic.
    if (ec) vyr::panic("the system reports no folder for temporary files: " + ec.message());
    return dir;
}

}  // namespace vyr::platform
