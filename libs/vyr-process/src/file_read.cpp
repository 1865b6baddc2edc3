/*
 * Opens a path as a regular file and reads it whole under a byte limit. The type check, the
 * metadata and the read all go through one descriptor, so they concern the same file even if the
 * path is renamed meanwhile. OpenedFile owns that descriptor and closes it on every return from
 * the read.
 */
#include "vyr/process/file_read.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "vyr/process/atomic_file.hpp"

namespace vyr::process {

namespace {

ReadFileError failure(ReadFileError::Kind kind, int error, std::string message) {
    return ReadFileError{kind, error, std::move(message)};
}

}  // namespace

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
OpenedFile::OpenedFile(OpenedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), metadata_(other.metadata_) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        metadata_ = other.metadata_;
    }
    return *this;
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<OpenedFile, ReadFileError> open_regular_file(const std::filesystem::path& path, bool follow_links) {
    const std::string name = path.string();
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return std::unexpected(
                failure(ReadFileError::Kind::Missing, error, "open " + name + ": " + std::strerror(error)));
        // Only with O_NOFOLLOW is this read as a link at the path; when links are followed, ELOOP
        // falls through to Io.
        if (error == ELOOP && !follow_links)
            return std::unexpected(failure(ReadFileError::Kind::NotRegular, EINVAL, name + " is a symbolic link"));
        return std::unexpected(failure(ReadFileError::Kind::Io, error, "open " + name + ": " + std::strerror(error)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        ::close(fd);
        return std::unexpected(
            failure(ReadFileError::Kind::Io, error, "metadata of " + name + ": " + std::strerror(error)));
    }
    // From here the object owns fd, so the error returns below need no close.
    OpenedFile file(fd, st);
    if (!S_ISREG(st.st_mode))
        return std::unexpected(failure(ReadFileError::Kind::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
                                       name + " is not a regular file"));
    // Non-blocking mode served only the open and is cleared, so callers get a descriptor with
    // ordinary blocking reads.
    if (int now = ::fcntl(fd, F_GETFL); now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
        int error = errno;
        return std::unexpected(failure(ReadFileError::Kind::Io, error, "open " + name + ": " + std::strerror(error)));
    }
    return file;
}

std::expected<FileContent, ReadFileError> read_regular_file(const std::filesystem::path& path,
                                                            const ReadFileOptions& options) {
    auto file = open_regular_file(path, options.follow_links);
    if (!file) return std::unexpected(std::move(file.error()));
    const auto size = static_cast<std::uint64_t>(file->metadata().st_size);
    auto too_large = [&] {
        return failure(ReadFileError::Kind::TooLarge, EFBIG,
                       path.string() + " holds more than " + std::to_string(options.limit) + " bytes");
    };
    if (size > options.limit) return std::unexpected(too_large());
    // Sized once from the metadata; one byte past the limit shows a file that
    // grew meanwhile (or one like /proc's whose metadata tells no size).
    const std::uint64_t cap = options.limit == UINT64_MAX ? options.limit : options.limit + 1;
    // With a limit of 10 the cap is 11: a file that grew from 8 to 50 bytes gives 11 bytes and is
    // refused below, without reading the rest. A limit of UINT64_MAX stays as it is, since adding
    // one would wrap to 0.
    auto bytes = read_all(file->fd(), static_cast<std::size_t>(size),
                          static_cast<std::size_t>(std::min<std::uint64_t>(cap, SIZE_MAX)));
    if (!bytes) {
        return std::unexpected(failure(ReadFileError::Kind::Io, bytes.error().error,
                                       "read " + path.string() + ": " + std::strerror(bytes.error().error)));
    }
    if (bytes->size() > options.limit) return std::unexpected(too_large());
    return FileContent{std::move(*bytes), file->metadata()};
}

}  // namespace vyr::process
