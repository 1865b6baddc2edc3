#include "files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "vyr/pieces/dialogs.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/reactive/blocking.hpp"

namespace vyr::editor {

namespace fs = std::filesystem;

bool utf8_valid(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

bool document_text_acceptable(std::string_view bytes) {
    return bytes.size() <= kDocumentLimit && bytes.find('\0') == std::string_view::npos && utf8_valid(bytes);
}

namespace {

// The target's whole content, read without following a link.
std::expected<std::string, int> read_whole(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(errno);
    std::string out;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            return std::unexpected(error);
        }
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return out;
}

}  // namespace

std::expected<void, std::string> save_atomically(const std::string& path_text, std::string_view snapshot,
                                                 std::string_view text) {
    const fs::path target(path_text);
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return std::unexpected(std::string("Conflict"));
    if (static_cast<std::uint64_t>(st.st_size) != snapshot.size()) return std::unexpected(std::string("Conflict"));
    if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return std::unexpected(std::string("Conflict"));
    // Read-only means no write bit at all; root could still write, the person asked otherwise.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return std::unexpected(std::string("Save"));
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("Save"));

    fs::path absolute = target;
    if (absolute.is_relative()) {
        std::error_code ec;
        absolute = fs::absolute(target, ec);
        if (ec) return std::unexpected(std::string("Save"));
    }
    if (!absolute.has_parent_path() || absolute.filename().empty()) return std::unexpected(std::string("Save"));

    vyr::process::ReplaceOptions options;
    options.check = [&]() -> std::expected<void, std::string> {
        auto now = read_whole(absolute);
        if (!now || *now != snapshot) return std::unexpected(std::string("changed on disk"));
        return {};
    };
    auto replaced = vyr::process::replace_whole(absolute, text, options);
    if (!replaced) {
        if (replaced.error().kind == vyr::process::FileError::Kind::CheckFailed)
            return std::unexpected(std::string("Conflict"));
        return std::unexpected(std::string("Save"));
    }
    return {};
}

vyr::core::Task<ReadOutcome> spawn_blocking_read_file(std::string path, std::uint64_t limit) {
    auto job = vyr::reactive::spawn_blocking([path = std::move(path), limit]() -> ReadOutcome {
        auto bytes = vyr::pieces::dialog_read_file(path, limit);
        if (!bytes) return std::unexpected(bytes.error().message);
        return std::move(*bytes);
    });
    auto outcome = co_await job;
    if (!outcome) co_return std::unexpected(std::string(vyr::reactive::blocking_job_error_text(outcome.error())));
    co_return std::move(*outcome);
}

vyr::core::Task<SaveOutcome> spawn_blocking_save_file(std::string path, std::shared_ptr<const std::string> snapshot,
                                                      std::shared_ptr<const std::string> text) {
    auto job = vyr::reactive::spawn_blocking(
        [path = std::move(path), snapshot = std::move(snapshot), text = std::move(text)]() -> SaveOutcome {
            auto saved = save_atomically(path, *snapshot, *text);
            if (!saved) return std::unexpected(saved.error());
            return text;
        });
    auto outcome = co_await job;
    if (!outcome) co_return std::unexpected(std::string("Save"));
    co_return std::move(*outcome);
}

}  // namespace vyr::editor
