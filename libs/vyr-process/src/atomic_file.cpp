#include "vyr/process/atomic_file.hpp"

#include "vyr/process/log.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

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

FileError not_kept(std::string what, int error) {
    return FileError{FileError::Kind::NotKept, error, std::move(what) + ": " + std::strerror(error)};
}

// The target's owner on the temporary, or a failure when it cannot be kept.
std::expected<void, FileError> keep_owner(int fd, const std::filesystem::path& temp, const struct stat& target) {
    if (::fchown(fd, target.st_uid, target.st_gid) == 0) return {};
    int error = errno;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return std::unexpected(io_error("metadata of " + temp.string()));
    if (now.st_uid != target.st_uid) return std::unexpected(not_kept("keep the owner on " + temp.string(), error));
    return {};
}

constexpr std::string_view kAclAccess = "system.posix_acl_access";

// The user's attributes: their own namespace and the access ACL.
bool users_attribute(std::string_view name) { return name.starts_with("user.") || name == kAclAccess; }

// A list or value of extended attributes, asked for again when it grew meanwhile.
template <class Get>
std::expected<std::string, int> attribute_bytes(Get get) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        ssize_t size = get(nullptr, 0);
        if (size < 0) return std::unexpected(errno);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        ssize_t got = get(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno != ERANGE) return std::unexpected(errno);
    }
    return std::unexpected(ERANGE);
}

// Copies the user's extended attributes and the ACL of the target onto the
// temporary; a failure when one cannot be kept.
std::expected<void, FileError> keep_attributes(const std::filesystem::path& target, int to,
                                               const std::filesystem::path& temp) {
    const char* from = target.c_str();
    auto names = attribute_bytes([from](char* list, std::size_t size) { return ::listxattr(from, list, size); });
    if (!names) {
        // A file system without extended attributes gives the file none to keep.
        if (names.error() == ENOTSUP) return {};
        return std::unexpected(not_kept("read the attributes of " + target.string(), names.error()));
    }
    for (std::size_t at = 0; at < names->size();) {
        const std::string name(names->c_str() + at);
        at += name.size() + 1;
        if (!users_attribute(name)) continue;
        auto value = attribute_bytes(
            [from, &name](char* bytes, std::size_t size) { return ::getxattr(from, name.c_str(), bytes, size); });
        if (!value && value.error() == ENODATA) continue;  // removed meanwhile
        if (!value) return std::unexpected(not_kept("read " + name + " of " + target.string(), value.error()));
        if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0)
            return std::unexpected(not_kept("keep " + name + " on " + temp.string(), errno));
    }
    return {};
}

std::atomic<bool> exchange_refused{false};

// renameat2 with RENAME_EXCHANGE: both names stay, their files swap places.
int exchange(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (exchange_refused.load()) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
}

// The file system (or the kernel) has no exchange: the plain rename stands in.
bool exchange_unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

constexpr std::string_view kOldMark = ".vyr-old-";
constexpr std::size_t kOldNameRoom = NAME_MAX - kOldMark.size() - kTempNameDigits - kTempNameSuffix.size();

// The stem of the copy kept beside a file written in place, short enough that
// the whole name fits.
std::string old_copy_stem(const std::filesystem::path& target) {
    std::string name = target.filename().string();
    if (name.size() > kOldNameRoom) name.resize(kOldNameRoom);
    return name + std::string(kOldMark);
}

// The copy is written under a temporary's name and takes its own name only once
// it is whole on disk: a copy under that name always holds the complete old
// content. It stays locked while its writer lives.
std::expected<TempFile, FileError> keep_old_copy(const std::filesystem::path& target, const std::filesystem::path& dir,
                                                 std::string_view old) {
    auto temp = create_locked_temp(dir);
    if (!temp) return std::unexpected(temp.error());
    if (auto w = write_all(temp->fd(), old); !w) return std::unexpected(w.error());
    if (::fsync(temp->fd()) != 0) return std::unexpected(io_error("fsync " + temp->path().string()));
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path named =
            dir / (old_copy_stem(target) + random_hex(kTempNameDigits) + std::string(kTempNameSuffix));
        if (::renameat2(AT_FDCWD, temp->path().c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0) {
            TempFile copy = std::move(*temp);
            copy.rename_to(std::move(named));
            if (auto synced = sync_directory(dir); !synced) return std::unexpected(synced.error());
            return copy;
        }
        if (errno != EEXIST) return std::unexpected(io_error("name the copy of " + target.string()));
    }
    return std::unexpected(io_error("name the copy of " + target.string(), EEXIST));
}

// Writes `content` over the file through its open descriptor and puts it on disk.
std::expected<void, FileError> put_in_place(int fd, const std::filesystem::path& target, std::string_view content) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::unexpected(io_error("seek in " + target.string()));
    if (auto w = write_all(fd, content); !w) return std::unexpected(w.error());
    if (::ftruncate(fd, static_cast<off_t>(content.size())) != 0)
        return std::unexpected(io_error("truncate " + target.string()));
    if (::fsync(fd) != 0) return std::unexpected(io_error("fsync " + target.string()));
    return {};
}

// A file with several names is written through itself, so every name keeps
// seeing it; the old content lies beside it until the new one is on disk.
std::expected<void, FileError> write_in_place(const std::filesystem::path& target, const std::filesystem::path& dir,
                                              std::string_view bytes, const ReplaceOptions& options) {
    Descriptor file(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) return std::unexpected(io_error("open " + target.string()));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return std::unexpected(io_error("metadata of " + target.string()));
    auto old = read_all(file.get(), static_cast<std::size_t>(st.st_size));
    if (!old) return std::unexpected(old.error());

    auto copy = keep_old_copy(target, dir, *old);
    if (!copy) return std::unexpected(copy.error());

    if (options.check) {
        if (auto ok = options.check(target); !ok)
            return std::unexpected(FileError{FileError::Kind::CheckFailed, 0, ok.error()});
    }
    if (auto written = put_in_place(file.get(), target, bytes); !written) {
        // Put the old content back; when even that fails, its copy stays.
        if (!put_in_place(file.get(), target, *old)) {
            FileError error = written.error();
            error.message += "; the old content is kept in " + copy->release().string();
            return std::unexpected(error);
        }
        ::unlink(copy->release().c_str());
        return std::unexpected(written.error());
    }
    // Unlinked while still locked: no reader takes it for a cut write meanwhile.
    ::unlink(copy->release().c_str());
    return {};
}

// The file a copy's name stands for: "<name>.vyr-old-<hex>.tmp", the name cut
// to fit. A cut name stands for the one file in the folder that it begins.
std::optional<std::filesystem::path> copy_owner(const std::filesystem::path& dir, std::string_view copy) {
    if (!copy.ends_with(kTempNameSuffix)) return std::nullopt;
    copy.remove_suffix(kTempNameSuffix.size());
    if (copy.size() < kTempNameDigits) return std::nullopt;
    for (char c : copy.substr(copy.size() - kTempNameDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    copy.remove_suffix(kTempNameDigits);
    if (!copy.ends_with(kOldMark)) return std::nullopt;
    copy.remove_suffix(kOldMark.size());
    if (copy.empty()) return std::nullopt;
    if (copy.size() < kOldNameRoom) return dir / std::string(copy);
    std::optional<std::filesystem::path> owner;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < copy.size() || !name.starts_with(copy) || copy_owner(dir, name)) continue;
        if (owner) return std::nullopt;  // two files begin so: neither is known to be its own
        owner = it->path();
    }
    return owner;
}

// Puts the copy's content back into `owner` when no writer holds the copy any
// more, then removes the copy. Answers whether it did.
bool restore_from_copy(const std::filesystem::path& copy, const std::filesystem::path& owner) {
    Descriptor held(::open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (held.get() < 0) return false;
    struct stat st {
    }, named{};
    if (::fstat(held.get(), &st) != 0 || !S_ISREG(st.st_mode) || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0)
        return false;  // its writer is still at work
    if (::lstat(copy.c_str(), &named) != 0 || named.st_ino != st.st_ino || named.st_dev != st.st_dev) return false;
    auto old = read_all(held.get(), static_cast<std::size_t>(st.st_size));
    if (!old) return false;
    Descriptor file(::open(owner.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat owner_st {};
    if (file.get() < 0 || ::fstat(file.get(), &owner_st) != 0 || !S_ISREG(owner_st.st_mode)) return false;
    auto now = read_all(file.get(), static_cast<std::size_t>(owner_st.st_size));
    if (!now) return false;
    const bool differs = *now != *old;
    if (differs) {
        if (auto put = put_in_place(file.get(), owner, *old); !put) {
            log_warn("vyr_process::file",
                     "{}: a save was cut short and its old content could not be put back "
                     "({}); it is kept in {}",
                     owner.string(), put.error().message, copy.string());
            return false;
        }
    }
    ::unlink(copy.c_str());
    (void)sync_directory(copy.parent_path());
    if (differs)
        log_warn("vyr_process::file", "{}: a save was cut short; its old content was put back from {}", owner.string(),
                 copy.filename().string());
    return differs;
}

// The copies in `dir` that crashed writers left, oldest first, with their files;
// only those of `only` when given.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>> left_copies(
    const std::filesystem::path& dir, const std::optional<std::filesystem::path>& only) {
    std::vector<std::pair<std::filesystem::file_time_type, std::pair<std::filesystem::path, std::filesystem::path>>>
        found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find(kOldMark) == std::string::npos) continue;
        auto owner = copy_owner(dir, name);
        if (!owner || (only && owner->filename() != only->filename())) continue;
        std::error_code time_ec;
        found.push_back({it->last_write_time(time_ec), {it->path(), *owner}});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

}  // namespace

bool refuse_exchange_for_tests(bool refuse) { return exchange_refused.exchange(refuse); }

std::expected<SaveTarget, SaveTargetError> save_target(const std::filesystem::path& chosen) {
    using Kind = SaveTargetError::Kind;
    auto refuse = [&](Kind kind, int error, std::string why) {
        return std::unexpected(SaveTargetError{kind, error, chosen.string() + ": " + std::move(why)});
    };
    std::error_code ec;
    SaveTarget target{std::filesystem::absolute(chosen, ec), std::nullopt};
    if (ec) return refuse(Kind::Io, ec.value(), ec.message());
    struct stat st {};
    if (::lstat(target.path.c_str(), &st) != 0) {
        if (errno == ENOENT) return target;  // a new file
        return refuse(Kind::Io, errno, std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) {
        // The file the link leads to is the one saved; the link stays as it is.
        target.path = std::filesystem::canonical(target.path, ec);
        if (ec) return refuse(Kind::Io, ec.value(), "the link leads nowhere: " + ec.message());
        if (::lstat(target.path.c_str(), &st) != 0) return refuse(Kind::Io, errno, std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) return refuse(Kind::Folder, EISDIR, "a folder");
    if (!S_ISREG(st.st_mode)) return refuse(Kind::NotRegular, EINVAL, "not a regular file");
    // No write bit at all is read-only even for root, who could write it anyway;
    // and the rename needs only the folder, so the file's own access is asked.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return refuse(Kind::ReadOnly, EACCES, "read-only");
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
        return refuse(Kind::ReadOnly, errno, std::strerror(errno));
    target.existing = st;
    return target;
}

ReplaceOptions document_replace_options() {
    ReplaceOptions options;
    options.keep_owner = true;
    options.keep_attributes = true;
    options.keep_links = true;
    return options;
}

namespace {}  // namespace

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

void TempFile::rename_to(std::filesystem::path path) { path_ = std::move(path); }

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
    for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (!is_replace_temp_name(path.filename().native())) continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        // A plain file whose writer holds no lock on it any more, still under this name.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

std::vector<std::filesystem::path> restore_cut_writes(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> restored;
    for (const auto& [copy, owner] : left_copies(dir.empty() ? "." : dir, std::nullopt))
        if (restore_from_copy(copy, owner)) restored.push_back(owner);
    return restored;
}

bool restore_cut_write(const std::filesystem::path& file) {
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    bool restored = false;
    for (const auto& [copy, owner] : left_copies(dir, file)) restored = restore_from_copy(copy, owner) || restored;
    return restored;
}

std::expected<void, FileError> replace_whole(const std::filesystem::path& target, std::string_view bytes,
                                             const ReplaceOptions& options) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    remove_stale_temps(dir);
    restore_cut_writes(dir);

    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && options.keep_links && S_ISREG(st.st_mode) && st.st_nlink > 1)
        return write_in_place(target, dir, bytes, options);

    auto temp = create_locked_temp(dir);
    if (!temp) return std::unexpected(temp.error());
    if (auto written = write_all(temp->fd(), bytes); !written) return std::unexpected(written.error());

    // The file being replaced, held open and locked, so that once exchanged no
    // cleaner takes it for a crash's leftover.
    Descriptor old(exists ? ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) : -1);
    if (old.get() >= 0) (void)::flock(old.get(), LOCK_EX | LOCK_NB);
    if (exists && options.keep_owner) {
        if (auto kept = keep_owner(temp->fd(), temp->path(), st); !kept) return std::unexpected(kept.error());
    }
    // After the owner: a change of owner clears the set-id bits.
    mode_t mode = options.force_mode ? *options.force_mode : exists ? st.st_mode & 07777 : options.new_file_mode;
    if (::fchmod(temp->fd(), mode) != 0) return std::unexpected(io_error("chmod " + temp->path().string()));
    // After the mode: the ACL sets the group bits from its mask.
    if (exists && options.keep_attributes) {
        if (auto kept = keep_attributes(target, temp->fd(), temp->path()); !kept) return std::unexpected(kept.error());
    }
    if (::fsync(temp->fd()) != 0) return std::unexpected(io_error("fsync " + temp->path().string()));

    if (options.check) {
        if (auto ok = options.check(target); !ok) {
            return std::unexpected(FileError{FileError::Kind::CheckFailed, 0, ok.error()});
        }
    }
    if (exists && options.check) {
        if (exchange(temp->path(), target) == 0) {
            // The temporary's name now holds what was replaced: it must still be what the check saw.
            if (auto again = options.check(temp->path()); !again) {
                if (exchange(temp->path(), target) != 0) {
                    // Both stay: the new content under the file's name, the other writer's beside it.
                    FileError error = io_error("undo the exchange with " + target.string());
                    error.message += "; the file's other content is kept in " + temp->release().string();
                    return std::unexpected(error);
                }
                return std::unexpected(FileError{FileError::Kind::CheckFailed, 0, again.error()});
            }
            ::unlink(temp->release().c_str());
            if (auto synced = sync_directory(dir); !synced)
                log_warn("vyr_process::file", "{} was replaced, but {}", target.string(), synced.error().message);
            return {};
        }
        if (errno == ENOENT)
            return std::unexpected(FileError{FileError::Kind::CheckFailed, ENOENT, "the file is gone"});
        if (!exchange_unsupported(errno)) return std::unexpected(io_error("exchange with " + target.string()));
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
