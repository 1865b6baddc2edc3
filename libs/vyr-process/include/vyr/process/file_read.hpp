#pragma once
// The one way a file is read: opened without blocking (a pipe without a writer
// or a device cannot hold the caller in open), refused unless it is a regular
// file, refused when its size passes the caller's limit before any byte is
// read, then read whole (a file that grows past the limit meanwhile is refused
// too). Every reader states its limit beside its call; a reader whose limit is
// large runs this off the UI thread.

#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace vyr::process {

struct ReadFileError {
    enum class Kind : std::uint8_t {
        Missing,     // nothing under that name (ENOENT, ENOTDIR)
        NotRegular,  // a folder, pipe, device or socket (a link too, when links are not followed)
        TooLarge,    // more bytes than the limit
        Io,          // any other failure of the system
    };
    Kind kind = Kind::Io;
    int error = 0;        // errno: EISDIR for a folder, EINVAL for another kind, EFBIG when too large
    std::string message;  // what failed, naming the file, for logs
};

struct ReadFileOptions {
    std::uint64_t limit = 0;   // most bytes the reader takes
    bool follow_links = true;  // false: a symbolic link itself is NotRegular
};

// A regular file opened for reading, and its metadata when it was opened.
class OpenedFile {
public:
    OpenedFile(int fd, const struct stat& metadata) noexcept : fd_(fd), metadata_(metadata) {}
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&& other) noexcept;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile();

    int fd() const noexcept { return fd_; }
    const struct stat& metadata() const noexcept { return metadata_; }

private:
    int fd_ = -1;
    struct stat metadata_ {};
};

// Opens without blocking and refuses all but a regular file; the descriptor
// blocks again afterwards. No size check: for readers that map the file.
std::expected<OpenedFile, ReadFileError> open_regular_file(const std::filesystem::path& path, bool follow_links = true);

struct FileContent {
    std::string bytes;
    struct stat metadata {};  // as it was when the file was opened
};

std::expected<FileContent, ReadFileError> read_regular_file(const std::filesystem::path& path,
                                                            const ReadFileOptions& options);

}  // namespace vyr::process
