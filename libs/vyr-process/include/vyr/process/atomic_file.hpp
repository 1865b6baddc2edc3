#pragma once
// Files that matter are replaced whole: a private temporary beside the target
// (random name of fixed length, created exclusively and locked while it is
// written), written, given the target's mode (and owner when asked), fsync'd,
// an optional last check, renamed over the target, and the folder fsync'd. On
// every failure the temporary is removed; one that a crash left behind is
// removed by the next replacement in that folder.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::process {

struct FileError {
    enum class Kind { Io, CheckFailed };
    Kind kind = Kind::Io;
    int error = 0;        // errno for Io
    std::string message;  // what failed, for logs
};

struct ReplaceOptions {
    // Mode of the file when the target does not exist yet.
    mode_t new_file_mode = 0644;
    // When set, the file gets this mode whatever the target had (private stores).
    std::optional<mode_t> force_mode;
    // The new file gets the target's owner and group. When the owner cannot be
    // kept the replacement fails instead of taking the file over; a group that
    // cannot be kept is left to the process's own.
    bool keep_owner = false;
    // Runs once the temporary is complete and on disk, right before the rename;
    // an error aborts the replacement (compare-and-replace).
    std::function<std::expected<void, std::string>()> check;
};

std::expected<void, FileError> replace_whole(const std::filesystem::path& target, std::string_view bytes,
                                             const ReplaceOptions& options = {});

// A temporary file created exclusively with a random name in `dir`, mode 0600.
// Removed on destruction unless released.
class TempFile {
public:
    TempFile() = default;
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    int fd() const noexcept { return fd_; }
    const std::filesystem::path& path() const noexcept { return path_; }
    // Closes the descriptor; the file stays until destruction or release.
    std::expected<void, FileError> close();
    // Keeps the file on disk and answers its path.
    std::filesystem::path release();

private:
    friend std::expected<TempFile, FileError> create_temp_file(const std::filesystem::path&, std::string_view);
    int fd_ = -1;
    std::filesystem::path path_;
};

// `stem` begins the name: "<stem><16 random hex digits>.tmp".
std::expected<TempFile, FileError> create_temp_file(const std::filesystem::path& dir, std::string_view stem);
// What create_temp_file adds to the stem: this many hex digits, then the suffix.
inline constexpr std::size_t kTempNameDigits = 16;
inline constexpr std::string_view kTempNameSuffix = ".tmp";

// replace_whole's temporaries are ".vyr-<16 hex digits>.tmp", whatever the target's name.
bool is_replace_temp_name(std::string_view name);

// Removes replace_whole's temporaries in `dir` that no writer holds locked any
// more (a crash leaves them behind); nothing else is touched. Answers how many.
std::size_t remove_stale_temps(const std::filesystem::path& dir);

// Writes all bytes to fd, retrying on EINTR and short writes.
std::expected<void, FileError> write_all(int fd, std::string_view bytes);

// Reads fd to its end, at most `cap` bytes: sized once for `size` bytes (a file's
// metadata), then read on as it comes when there is more.
std::expected<std::string, FileError> read_all(int fd, std::size_t size, std::size_t cap = SIZE_MAX);

// fsync of a folder, so a rename inside it survives a crash.
std::expected<void, FileError> sync_directory(const std::filesystem::path& dir);

// 16 hex digits from the system's random source.
std::string random_hex(std::size_t digits = 16);

}  // namespace vyr::process
