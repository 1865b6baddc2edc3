#pragma once
// Reading and writing the documents the page edits: the read limit and text
// rules, and the compare-and-replace save that refuses to overwrite a file that
// changed since the editor last read or wrote it.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vyr/core/runtime/task.hpp"
#include "vyr/pieces/dialogs.hpp"

namespace vyr::editor {

inline constexpr std::uint64_t kDocumentLimit = 33554432;  // 32 MiB

// At most 32 MiB, no NUL byte, valid UTF-8.
bool document_text_acceptable(std::string_view bytes);

// Why a file could not be opened or saved, as the person is told.
enum class FileProblem : std::uint8_t {
    NotFound,
    Folder,
    NotUtf8,
    ContainsNul,
    TooLarge,
    PermissionDenied,
    ReadOnlyDisk,
    DiskFull,
    Unreadable,
};
// The page's name of the reason ("not_found", "is_folder", ...), also its label key.
std::string_view file_problem_name(FileProblem problem);
// The reason behind a failed read of a path.
FileProblem read_problem(const vyr::pieces::DialogIoError& error);
// The reason behind a system error number.
FileProblem errno_problem(int error);

// Lets a test act inside the save, where only another program could.
struct SaveHooks {
    // Between the last comparison with the snapshot and the replace.
    std::function<void()> after_compare;
    // After the last look at the file, right before it is replaced.
    std::function<void()> before_replace;
};

enum class SaveError : std::uint8_t {
    Conflict,      // the file is gone, changed or a directory
    Denied,        // the file is read-only, or the user may not write it or its folder
    ReadOnlyDisk,  // the file system is mounted read-only
    DiskFull,      // no space left, or the user's quota is used up
    Failed,        // among others: the owner could not be kept
};
// The save error behind a system error number met while writing.
SaveError errno_save_error(int error);
// The name the page receives: "Conflict" or "Save".
std::string_view save_error_name(SaveError error);
// The reason the person is told, when there is more to say than the name.
std::optional<FileProblem> save_problem(SaveError error);

// Why the bytes read are not a document: too large, not UTF-8, or UTF-8 with NUL bytes.
std::optional<FileProblem> document_text_problem(std::string_view bytes);

// The compare-and-replace write. A link is followed to the file it leads to,
// which is saved in place of it. The file keeps its owner, mode, extended
// attributes, ACL and every name it has; a write by another program up to the
// moment of the replace answers Conflict and stays.
std::expected<void, SaveError> save_atomically(const std::string& path, std::string_view snapshot,
                                               std::string_view text, const SaveHooks& hooks = {});

// The read job's outcome: the bytes, or the reason it failed.
using ReadOutcome = std::expected<std::string, std::string>;
// The save job's outcome: the saved bytes, or why they were not saved.
using SaveOutcome = std::expected<std::shared_ptr<const std::string>, SaveError>;

// Reads a path text (or "file://" URL) on the blocking pool, at most `limit` bytes.
vyr::core::Task<ReadOutcome> spawn_blocking_read_file(std::string path, std::uint64_t limit);
// A document's text read and checked on the blocking pool, shared from the start.
using DocumentOutcome = std::expected<std::shared_ptr<const std::string>, FileProblem>;
vyr::core::Task<DocumentOutcome> spawn_blocking_read_document(std::string path);
// save_atomically on the blocking pool; a failure inside the job is Failed. A
// failure is logged with the path and the reason.
vyr::core::Task<SaveOutcome> spawn_blocking_save_file(std::string path, std::shared_ptr<const std::string> snapshot,
                                                      std::shared_ptr<const std::string> text);

}  // namespace vyr::editor
