#pragma once
// Files that matter are replaced whole: a private temporary beside the target
// (random name of fixed length, created exclusively and locked while it is
// written), written, given the target's mode (and owner, extended attributes
// and ACL when asked), fsync'd, an optional last check, then put in the
// target's place, and the folder fsync'd. With a check the target is exchanged
// with the temporary (renameat2 RENAME_EXCHANGE) and the check runs again on
// what came out: a write that landed in between is never lost, the exchange is
// undone. Only where the file system refuses the exchange is the temporary
// renamed over the target. On every failure the temporary is removed; one that
// a crash left behind is removed by the next replacement in that folder.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::process {

struct FileError {
    enum class Kind {
        Io,           // the system failed: errno in `error`
        CheckFailed,  // the caller's check refused, or the target went meanwhile
        NotKept,      // the owner, an attribute or the ACL could not be kept
    };
    Kind kind = Kind::Io;
    int error = 0;        // errno for Io and NotKept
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
    // The new file gets the target's user.* extended attributes and its POSIX
    // ACL, so nobody gains or loses access by the save; when one cannot be kept
    // the replacement fails. The system's namespaces (security.*, trusted.*)
    // are the system's own and are not copied.
    bool keep_attributes = false;
    // A target with more than one name (hard links) is written in place, so
    // that every name sees the new content: a copy of the old content lies
    // beside it ("<name>.vyr-old-<16 hex>.tmp") until the write is on disk, and
    // stays there when the write fails and cannot be undone, or the writer dies
    // (restore_cut_writes puts it back).
    bool keep_links = false;
    // Runs once the new content is complete and on disk, right before it takes
    // the target's place, with the target's path; an error aborts the
    // replacement (compare-and-replace). After an exchange it runs again with
    // the path of what came out; an error then undoes the exchange.
    std::function<std::expected<void, std::string>(const std::filesystem::path& current)> check;
};

std::expected<void, FileError> replace_whole(const std::filesystem::path& target, std::string_view bytes,
                                             const ReplaceOptions& options = {});

// A copy "<name>.vyr-old-<hex>.tmp" that no writer holds any more means a write
// in place was cut short (a crash, a kill): the file's old content is put back
// from it, the copy removed, and the log says so. Every replacement in a folder
// does this first; a reader of one file calls restore_cut_write before it reads.
// Answers the files put back.
std::vector<std::filesystem::path> restore_cut_writes(const std::filesystem::path& dir);
bool restore_cut_write(const std::filesystem::path& file);

// Where a document save writes, by the rules every save shares (the editor's
// Save and a save dialog's Save As alike): a symbolic link is followed to the
// file it leads to, which is replaced while the link stays; a folder, a pipe or
// device, and a file nobody may write are refused.
struct SaveTarget {
    std::filesystem::path path;           // absolute; links resolved when a file is there
    std::optional<struct stat> existing;  // the file's metadata, when there is one
};
struct SaveTargetError {
    enum class Kind : std::uint8_t {
        Folder,      // a folder stands there
        NotRegular,  // a pipe, device or socket
        ReadOnly,    // no write bit at all, or the user may not write it
        Io,          // the path cannot be examined (a link that leads nowhere among others)
    };
    Kind kind = Kind::Io;
    int error = 0;
    std::string message;
};
std::expected<SaveTarget, SaveTargetError> save_target(const std::filesystem::path& chosen);

// The options a document save writes with: the file keeps its owner, its
// extended attributes and ACL, and all its names.
ReplaceOptions document_replace_options();

// Makes replace_whole take the file system's refusal of the exchange path
// (tests; on answers the previous setting).
bool refuse_exchange_for_tests(bool refuse);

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
    // The file was renamed to `path`; it is removed under that name.
    void rename_to(std::filesystem::path path);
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
