/*
 * Turns the text a file dialog answers with into a path and reads the file behind it. Plain paths
 * and file URLs are accepted; text holding any other "://" is refused before a file is touched.
 * The blocking read works on the calling thread, while the awaitable one hands that same read to
 * spawn_blocking, so both report file failures alike through DialogIoError.
 */
#include "vyr/pieces/chosen_files.hpp"

#include <cstring>

#include "os_error.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/reactive/blocking.hpp"
#include "vyr/spec/transfer.hpp"

namespace vyr::pieces {

// os_error is read for the Os kind alone; the other kinds have fixed texts.
std::string DialogIoError::kind_text() const {
    switch (kind) {
        case Kind::Unsupported: return "unsupported";
        case Kind::InvalidData: return "invalid data";
        case Kind::Os: return std::strerror(os_error);
        case Kind::Other: break;
    }
    return "other error";
}

// ---- reading and paths -----------------------------------------------------------

std::expected<std::string, DialogIoError> dialog_read_file(std::string_view text, std::uint64_t limit) {
    std::optional<std::string> path = file_url_to_paths(text);
    if (!path)
        return std::unexpected(
            DialogIoError{DialogIoError::Kind::Unsupported, 0, "not a path or file URL: " + std::string(text)});
    // A pipe without a writer or a device cannot hold the pool thread, and only
    // a regular file within the limit is read at all.
    auto read = vyr::process::read_regular_file(*path, {.limit = limit});
    // Exceeding the limit becomes InvalidData. Any other failure keeps its errno, so a missing
    // file reports ENOENT.
    if (!read) {
        if (read.error().kind == vyr::process::ReadFileError::Kind::TooLarge)
            return std::unexpected(
                DialogIoError{DialogIoError::Kind::InvalidData, 0, "the file is larger than the limit"});
        return std::unexpected(os_error(read.error().error, read.error().message));
    }
    return std::move(read->bytes);
}

vyr::core::Task<std::expected<std::string, DialogIoError>> read_chosen_file(std::string text, std::uint64_t limit) {
    // The job owns the text by move, because it runs apart from this frame.
    auto job = vyr::reactive::spawn_blocking([text = std::move(text), limit] { return dialog_read_file(text, limit); });
    auto outcome = co_await job;
    // Two layers can fail: an error here means the job gave no result, while a failed read travels
    // inside *outcome.
    if (!outcome)
        co_return std::expected<std::string, DialogIoError>(
            std::unexpect, DialogIoError{DialogIoError::Kind::Other, 0,
                                         std::string(vyr::reactive::blocking_job_error_text(outcome.error()))});
    co_return std::move(*outcome);
}

std::optional<std::string> file_url_to_paths(std::string_view text) {
    if (text.starts_with("file://")) {
        // A text may list several file URLs; the first one counts.
        auto paths = vyr::spec::transfer_file_urls(text);
        if (!paths || paths->empty()) return std::nullopt;
        return paths->front();
    }
    if (text.find("://") != std::string_view::npos) return std::nullopt;
    return std::string(text);
}

// Both slash kinds separate on any platform, and trailing ones are dropped first: "dir/sub/" gives
// "sub", "/" gives nothing.
std::optional<std::string> path_file_name(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    std::size_t cut = path.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

}  // namespace vyr::pieces
