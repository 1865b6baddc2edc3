#pragma once
// What callers do with a chosen file, below the dialogs that choose it: read it
// with a size limit (on the blocking pool), turn an answer into a path, name
// it. The dialogs report their failures with the same error.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vyr/core/runtime/task.hpp"

namespace vyr::pieces {

// ---- errors --------------------------------------------------------------------

struct DialogIoError {
    enum class Kind : std::uint8_t { Unsupported, InvalidData, Os, Other };
    Kind kind = Kind::Other;
    int os_error = 0;     // errno for Os
    std::string message;  // what failed
    std::string path;     // the file it concerns, where one was chosen

    // "unsupported", "invalid data", the system's text of os_error, "other error".
    std::string kind_text() const;
    friend bool operator==(const DialogIoError&, const DialogIoError&) = default;
};

// ---- reading and paths -----------------------------------------------------------

// The file's bytes when it holds at most `limit` of them.
std::expected<std::string, DialogIoError> dialog_read_file(std::string_view text, std::uint64_t limit);
// dialog_read_file on the blocking pool.
vyr::core::Task<std::expected<std::string, DialogIoError>> read_chosen_file(std::string text, std::uint64_t limit);

// A "file://" list's first path, nothing for any other URL, else the text itself.
std::optional<std::string> file_url_to_paths(std::string_view text);
// What follows the last "/" or "\" once trailing ones are dropped; nothing when empty.
std::optional<std::string> path_file_name(std::string_view path);

}  // namespace vyr::pieces
