#include "vyr/process/atomic_file.hpp"

#include "vyr/process/log.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vyr::process {

namespace {

FileError io_error(std::string what, int error = errno) {
    return FileError{FileError::Kind::Io, error, std::move(what) + ": " + std::strerror(error)};
}

constexpr std::string_view kTempStem = ".vyr-";

// A temporary that is locked before anyone may take it for stale: the cleaner
// of another process can unlink a fresh one in the moment between its creation
// and the lock, so a name that is gone once the lock is held is given up.
std::expected<TempFile, FileError> create_locked_temp(const std::filesystem::path& dir) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto temp = create_temp_file(dir, kTempStem);
        if (!temp) return temp;
        // Where the file system has no locks no cleaner can lock it either,
        // so it is never taken for stale: go on without.
        int rc;
        do rc = ::flock(temp->fd(), LOCK_EX);
        while (rc != 0 && errno == EINTR);
        struct stat st {};
        if (::fstat(temp->fd(), &st) != 0) return std::unexpected(io_error("metadata of " + temp->path().string()));
        if (st.st_nlink > 0) return temp;
        temp->release();  // already unlinked: the name is not ours any more
    }
    return std::unexpected(io_error("create a temporary file in " + dir.string(), EEXIST));
}

// The target's owner on the temporary, or a failure when it cannot be kept.
std::expected<void, FileError> keep_owner(int fd, const std::filesystem::path& temp, const struct stat& target) {
    if (::fchown(fd, target.st_uid, target.st_gid) == 0) return {};
    int error = errno;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return std::unexpected(io_error("metadata of " + temp.string()));
    if (now.st_uid != target.st_uid) return std::unexpected(io_error("keep the owner on " + temp.string(), error));
    return {};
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
        std::filesystem::path path =
            dir / (std::string(stem) + random_hex(kTempNameDigits) + std::string(kTempNameSuffix));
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

std::expected<std::string, FileError> read_all(int fd, std::size_t size, std::size_t cap) {
    // One byte over the size shows at once whether there is more.
    const std::size_t first = std::min(cap, size == SIZE_MAX ? size : size + 1);
    std::string bytes;
    int error = 0;
    bytes.resize_and_overwrite(first, [&](char* data, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            ssize_t r = ::read(fd, data + got, n - got);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                error = errno;
                break;
            }
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        return got;
    });
    if (error != 0) return std::unexpected(io_error("read", error));
    char buffer[65536];
    for (bool more = bytes.size() == first; more && bytes.size() < cap;) {
        ssize_t r = ::read(fd, buffer, std::min(sizeof buffer, cap - bytes.size()));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return std::unexpected(io_error("read"));
        more = r > 0;
        bytes.append(buffer, static_cast<std::size_t>(r));
    }
    return bytes;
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

bool is_replace_temp_name(std::string_view name) {
    if (name.size() != kTempStem.size() + kTempNameDigits + kTempNameSuffix.size()) return false;
    if (!name.starts_with(kTempStem) || !name.ends_with(kTempNameSuffix)) return false;
    for (char c : name.substr(kTempStem.size(), kTempNameDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::size_t remove_stale_temps(const std::filesystem::path& dir) {
    std::size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (!is_replace_temp_name(path.filename().native())) continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        // A plain file whose writer holds no lock on it any more, still under this name.
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

std::expected<void, FileError> replace_whole(const std::filesystem::path& target, std::string_view bytes,
                                             const ReplaceOptions& options) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    remove_stale_temps(dir);
    auto temp = create_locked_temp(dir);
    if (!temp) return std::unexpected(temp.error());

    if (auto written = write_all(temp->fd(), bytes); !written) return std::unexpected(written.error());

    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && options.keep_owner) {
        if (auto kept = keep_owner(temp->fd(), temp->path(), st); !kept) return std::unexpected(kept.error());
    }
    // After the owner: a change of owner clears the set-id bits.
    mode_t mode = options.force_mode ? *options.force_mode : exists ? st.st_mode & 07777 : options.new_file_mode;
    if (::fchmod(temp->fd(), mode) != 0) return std::unexpected(io_error("chmod " + temp->path().string()));
    if (::fsync(temp->fd()) != 0) return std::unexpected(io_error("fsync " + temp->path().string()));

    if (options.check) {
        if (auto ok = options.check(); !ok) {
            return std::unexpected(FileError{FileError::Kind::CheckFailed, 0, ok.error()});
        }
    }
    // Renamed while still open and locked, so no cleaner takes it for stale.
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
