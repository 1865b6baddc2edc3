#include "vyr/process/atomic_file.hpp"

#include "vyr/process/log.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vyr::process {

namespace {

FileError io_error(std::string what, int error = errno) {
    return FileError{FileError::Kind::Io, error, std::move(what) + ": " + std::strerror(error)};
}

}  // namespace

std::string random_hex(std::size_t digits) {
    std::string bytes((digits + 1) / 2, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(digits);
    for (unsigned char c : bytes) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    out.resize(digits);
    return out;
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::exchange(other.path_, {})) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        this->~TempFile();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

TempFile::~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
}

std::expected<void, FileError> TempFile::close() {
    if (fd_ < 0) return {};
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return std::unexpected(io_error("close " + path_.string()));
    return {};
}

std::filesystem::path TempFile::release() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    return std::exchange(path_, {});
}

std::expected<TempFile, FileError> create_temp_file(const std::filesystem::path& dir, std::string_view stem) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path path = dir / (std::string(stem) + random_hex() + ".tmp");
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            TempFile file;
            file.fd_ = fd;
            file.path_ = std::move(path);
            return file;
        }
        if (errno != EEXIST) return std::unexpected(io_error("create " + path.string()));
    }
    return std::unexpected(io_error("create a temporary file in " + dir.string(), EEXIST));
}

std::expected<void, FileError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(io_error("write"));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, FileError> sync_directory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(io_error("open folder " + dir.string()));
    int rc = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (rc != 0) return std::unexpected(io_error("fsync folder " + dir.string(), error));
    return {};
}

std::expected<void, FileError> replace_whole(const std::filesystem::path& target, std::string_view bytes,
                                             const ReplaceOptions& options) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    auto temp = create_temp_file(dir, "." + target.filename().string() + ".");
    if (!temp) return std::unexpected(temp.error());

    if (auto written = write_all(temp->fd(), bytes); !written) return std::unexpected(written.error());
    if (::fsync(temp->fd()) != 0) return std::unexpected(io_error("fsync " + temp->path().string()));

    mode_t mode = options.new_file_mode;
    if (options.force_mode) {
        mode = *options.force_mode;
    } else if (struct stat st{}; ::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    }
    if (::fchmod(temp->fd(), mode) != 0) return std::unexpected(io_error("chmod " + temp->path().string()));
    if (auto closed = temp->close(); !closed) return std::unexpected(closed.error());

    if (options.check) {
        if (auto ok = options.check(); !ok) {
            return std::unexpected(FileError{FileError::Kind::CheckFailed, 0, ok.error()});
        }
    }
    if (::rename(temp->path().c_str(), target.c_str()) != 0) {
        return std::unexpected(io_error("rename over " + target.string()));
    }
    temp->release();
    // The new file is in place: a failed folder sync only weakens durability.
    if (auto synced = sync_directory(dir); !synced)
        log_warn("vyr_process::file", "{} was replaced, but {}", target.string(), synced.error().message);
    return {};
}

}  // namespace vyr::process
