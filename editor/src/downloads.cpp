/*
 * Answers the web view's download requests by finding a usable downloads folder, claiming a free
 * name in it and telling the page the outcome. save_download drives this: download_folder gives a
 * path or a FolderProblem, and each way out answers the responder once, with cancel or save.
 * System errors pass through folder_problem, which gives the page a short reason where it has one
 * and the log the full words. The page is told from a separate UI task, so the handler does not
 * wait for its reply.
 */
#include "downloads.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files.hpp"
#include "vyr/platform/app_dirs.hpp"
#include "vyr/process/log.hpp"

namespace vyr::editor {

namespace fs = std::filesystem;
using vyr::core::Task;

FolderProblem folder_problem(std::error_code error) {
    FolderProblem problem{std::nullopt, error.message()};
    if (error == std::errc::file_exists || error == std::errc::not_a_directory) {
        // A file in the way, as the folder or on the way to it.
        problem.reason = "not_a_folder";
    } else if (const FileProblem kind = errno_problem(error.value());
               kind == FileProblem::PermissionDenied || kind == FileProblem::NotFound ||
               kind == FileProblem::ReadOnlyDisk || kind == FileProblem::DiskFull) {
        problem.reason = std::string(file_problem_name(kind));
    }
    return problem;
}

namespace {

constexpr std::string_view kTarget = "vyr_editor::downloads";

// Built outside the coroutine: g++ 12 mishandles braced JSON inside them.
Json outcome(const std::string& name, const std::string& folder, const FolderProblem* problem) {
    // The reason is left out when there is none, so the page must cope with ok false and no
    // reason.
    Json value{{"ok", problem == nullptr}, {"name", name}, {"folder", folder}};
    if (problem != nullptr && problem->reason) value["reason"] = *problem->reason;
    return value;
}

Task<void> tell_page(SharedPage page, Json value) {
    PageReply ignored = co_await page->call("download", std::move(value), kPageCallMs);
    (void)ignored;
}

void tell(const SharedPage& page, const std::string& name, const std::string& folder, const FolderProblem* problem) {
    if (problem != nullptr)
        vyr::process::log_warn(kTarget, "download of {} not saved in {}: {}", name, folder, problem->text);
    // The Json is built before the task is made, so the task holds no pointer to problem, which
    // can be a local of the caller.
    vyr::core::spawn_on_ui(tell_page(page, outcome(name, folder, problem)));
}

}  // namespace

std::expected<fs::path, FolderProblem> download_folder() {
    std::optional<fs::path> folder = vyr::platform::user_downloads_dir();
    if (!folder) return std::unexpected(folder_problem(std::make_error_code(std::errc::no_such_file_or_directory)));
    std::error_code made;
    // A failure here is not final: the is_directory test decides, and made is kept to explain why
    // the folder is missing.
    fs::create_directories(*folder, made);
    std::error_code ec;
    if (!fs::is_directory(*folder, ec)) {
        // A link that leads nowhere is no file in the way: what it names is missing.
        if (fs::is_symlink(fs::symlink_status(*folder, ec)) && !fs::exists(*folder, ec))
            return std::unexpected(FolderProblem{std::string(file_problem_name(FileProblem::NotFound)),
                                                 "a link to a folder that does not exist"});
        return std::unexpected(folder_problem(made ? made : std::make_error_code(std::errc::not_a_directory)));
    }
    // Creating a file in a folder takes both write and search permission on it.
    if (::access(folder->c_str(), W_OK | X_OK) != 0)
        return std::unexpected(folder_problem({errno, std::generic_category()}));
    return *folder;
}

void save_download(const SharedPage& page, const vyr::webview::DownloadRequest& request,
                   vyr::webview::PromptResponder responder) {
    // The page's copies are blobs it made; nothing else it loads is a file the person asked for.
    if (!request.url.starts_with("blob:")) {
        responder.cancel();
        return;
    }
    std::expected<fs::path, FolderProblem> folder = download_folder();
    if (!folder) {
        responder.cancel();
        // Asked for again because the error does not carry the path, and the page is to be told
        // which folder was meant.
        const std::optional<fs::path> wanted = vyr::platform::user_downloads_dir();
        tell(page, request.name, wanted ? wanted->string() : std::string(), &folder.error());
        return;
    }
    std::expected<std::string, std::error_code> name = vyr::webview::download_claim_name(*folder, request.name);
    if (!name) {
        responder.cancel();
        // Here file_exists is about the copy's name, not the folder; folder_problem would turn it
        // into "not_a_folder".
        const FolderProblem problem = name.error() == std::errc::file_exists
                                          ? FolderProblem{std::nullopt, "every numbered name is taken"}
                                          : folder_problem(name.error());
        tell(page, request.name, folder->string(), &problem);
        return;
    }
    responder.save(folder->string(), *name);
    // Reports the claimed name, which can differ from the one requested.
    tell(page, *name, folder->string(), nullptr);
}

}  // namespace vyr::editor
