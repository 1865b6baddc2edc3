#include "files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "vyr/pieces/dialogs.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/reactive/blocking.hpp"

namespace vyr::editor {

namespace fs = std::filesystem;

bool document_text_acceptable(std::string_view bytes) {
    if (bytes.size() > kDocumentLimit) return false;
    constexpr std::uint64_t kLow = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    const std::size_t size = bytes.size();
    std::size_t pos = 0;
    while (pos < size) {
        // One pass, eight bytes at a time while they are ASCII without NUL.
        while (size - pos >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + pos, sizeof word);
            if (word & kHigh) break;
            if ((word - kLow) & ~word & kHigh) return false;
            pos += 8;
        }
        if (pos == size) break;
        if (bytes[pos] == '\0' || !vyr::process::utf8_decode(bytes, pos)) return false;
    }
    return true;
}

std::string_view file_problem_name(FileProblem problem) {
    switch (problem) {
        case FileProblem::NotFound: return "not_found";
        case FileProblem::Folder: return "is_folder";
        case FileProblem::NotUtf8: return "not_utf8";
        case FileProblem::ContainsNul: return "contains_nul";
        case FileProblem::TooLarge: return "too_large";
        case FileProblem::PermissionDenied: return "permission_denied";
        case FileProblem::ReadOnlyDisk: return "read_only_disk";
        case FileProblem::DiskFull: return "disk_full";
        case FileProblem::Unreadable: return "unreadable";
    }
    return "unreadable";
}

FileProblem errno_problem(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP: return FileProblem::NotFound;
        case EISDIR: return FileProblem::Folder;
        case EACCES:
        case EPERM: return FileProblem::PermissionDenied;
        case EROFS: return FileProblem::ReadOnlyDisk;
        case ENOSPC:
        case EDQUOT: return FileProblem::DiskFull;
        case EFBIG:
        case EOVERFLOW: return FileProblem::TooLarge;
        default: return FileProblem::Unreadable;
    }
}

FileProblem read_problem(const vyr::pieces::DialogIoError& error) {
    using Kind = vyr::pieces::DialogIoError::Kind;
    switch (error.kind) {
        case Kind::Os: return errno_problem(error.os_error);
        // The reader's only refusal of the bytes it reads is their number.
        case Kind::InvalidData: return FileProblem::TooLarge;
        case Kind::Unsupported:
        case Kind::Other: return FileProblem::Unreadable;
    }
    return FileProblem::Unreadable;
}

namespace {

// The target's whole content, read without following a link, and its metadata
// as it was when the read began.
struct Seen {
    struct stat before {};
    std::string bytes;
};

// At most the snapshot's size: anything longer differs from it anyway.
std::expected<Seen, int> read_whole(const fs::path& path, std::uint64_t limit) {
    auto read = vyr::process::read_regular_file(path, {.limit = limit, .follow_links = false});
    if (!read) return std::unexpected(read.error().error);
    return Seen{read->metadata, std::move(read->bytes)};
}

bool same_version(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::unexpected<SaveError> fail(SaveError error) { return std::unexpected(error); }

// A write the system refused: logged with its cause, which the page hears as a reason.
std::unexpected<SaveError> refused(const std::string& path, int error, const std::string& what) {
    vyr::process::log_warn("vyr_editor::files", "could not save {}: {}", path,
                           what.empty() ? std::string(std::strerror(error)) : what);
    return std::unexpected(errno_save_error(error));
}

}  // namespace

std::string_view save_error_name(SaveError error) {
    switch (error) {
        case SaveError::Conflict: return "Conflict";
        case SaveError::Denied:
        case SaveError::ReadOnlyDisk:
        case SaveError::DiskFull:
        case SaveError::Failed: return "Save";
    }
    return "Save";
}

std::optional<FileProblem> save_problem(SaveError error) {
    switch (error) {
        case SaveError::Denied: return FileProblem::PermissionDenied;
        case SaveError::ReadOnlyDisk: return FileProblem::ReadOnlyDisk;
        case SaveError::DiskFull: return FileProblem::DiskFull;
        case SaveError::Conflict:
        case SaveError::Failed: return std::nullopt;
    }
    return std::nullopt;
}

SaveError errno_save_error(int error) {
    switch (errno_problem(error)) {
        case FileProblem::PermissionDenied: return SaveError::Denied;
        case FileProblem::ReadOnlyDisk: return SaveError::ReadOnlyDisk;
        case FileProblem::DiskFull: return SaveError::DiskFull;
        default: return SaveError::Failed;
    }
}

std::optional<FileProblem> document_text_problem(std::string_view bytes) {
    if (document_text_acceptable(bytes)) return std::nullopt;
    if (bytes.size() > kDocumentLimit) return FileProblem::TooLarge;
    // NUL is valid UTF-8: text that is otherwise sound is refused for its NULs alone.
    return vyr::process::utf8_valid(bytes) ? FileProblem::ContainsNul : FileProblem::NotUtf8;
}

std::expected<void, SaveError> save_atomically(const std::string& path_text, std::string_view snapshot,
                                               std::string_view text, const SaveHooks& hooks) {
    // The rules every save shares: a link leads to the file saved (the link
    // stays); a folder, a pipe or device, and a file the user may not write are
    // refused, the last even where the rename would need only the folder.
    auto place = vyr::process::save_target(path_text);
    if (!place) {
        using Kind = vyr::process::SaveTargetError::Kind;
        switch (place.error().kind) {
            case Kind::Folder:
            case Kind::Io: return fail(SaveError::Conflict);  // not the file the editor read, or none at all
            case Kind::NotRegular: return fail(SaveError::Failed);
            case Kind::ReadOnly: return refused(path_text, place.error().error, place.error().message);
        }
    }
    if (!place->existing) return fail(SaveError::Conflict);  // gone
    if (static_cast<std::uint64_t>(place->existing->st_size) != snapshot.size()) return fail(SaveError::Conflict);
    const fs::path target = place->path;
    if (!target.has_parent_path() || target.filename().empty()) return fail(SaveError::Failed);

    // The file keeps its owner, attributes, ACL and every name it has.
    vyr::process::ReplaceOptions options = vyr::process::document_replace_options();
    // Runs on the file before it is replaced, and again on what the exchange
    // took out of its place: a write that landed in between is not lost.
    options.check = [&](const fs::path& current) -> std::expected<void, std::string> {
        auto seen = read_whole(current, snapshot.size());
        if (!seen || seen->bytes != snapshot) return std::unexpected(std::string("changed on disk"));
        if (hooks.after_compare && current == target) hooks.after_compare();
        // Reading a large file takes a while: a write meanwhile shows in the
        // metadata, looked at again as close to the replace as can be.
        struct stat now {};
        if (::lstat(current.c_str(), &now) != 0 || !same_version(seen->before, now))
            return std::unexpected(std::string("changed on disk"));
        if (hooks.before_replace && current == target) hooks.before_replace();
        return {};
    };
    auto replaced = vyr::process::replace_whole(target, text, options);
    if (!replaced) {
        if (replaced.error().kind == vyr::process::FileError::Kind::CheckFailed) return fail(SaveError::Conflict);
        // A folder the user may not write into refuses the temporary file; a
        // full or read-only disk refuses it or its bytes.
        return refused(path_text, replaced.error().error, replaced.error().message);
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

vyr::core::Task<DocumentOutcome> spawn_blocking_read_document(std::string path) {
    auto job = vyr::reactive::spawn_blocking([path = std::move(path)]() -> DocumentOutcome {
        // A save in place that a crash cut short gets the file's old text back first (the log says so).
        vyr::process::restore_cut_write(path);
        auto bytes = vyr::pieces::dialog_read_file(path, kDocumentLimit);
        if (!bytes) return std::unexpected(read_problem(bytes.error()));
        if (auto problem = document_text_problem(*bytes)) return std::unexpected(*problem);
        return std::make_shared<const std::string>(std::move(*bytes));
    });
    auto outcome = co_await job;
    if (!outcome) co_return std::unexpected(FileProblem::Unreadable);
    co_return std::move(*outcome);
}

vyr::core::Task<SaveOutcome> spawn_blocking_save_file(std::string path, std::shared_ptr<const std::string> snapshot,
                                                      std::shared_ptr<const std::string> text) {
    auto job =
        vyr::reactive::spawn_blocking([path, snapshot = std::move(snapshot), text = std::move(text)]() -> SaveOutcome {
            auto saved = save_atomically(path, *snapshot, *text);
            if (!saved) return std::unexpected(saved.error());
            return text;
        });
    auto outcome = co_await job;
    if (!outcome) {
        vyr::process::log_warn("vyr_editor::files", "could not save {}: the save job failed", path);
        co_return std::unexpected(SaveError::Failed);
    }
    co_return std::move(*outcome);
}

}  // namespace vyr::editor
