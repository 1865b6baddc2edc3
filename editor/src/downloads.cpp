#include "downloads.hpp"

#include <unistd.h>

#include <system_error>

#include "vyr/platform/app_dirs.hpp"
#include "vyr/process/log.hpp"

namespace vyr::editor {

namespace fs = std::filesystem;
using vyr::core::Task;

namespace {

constexpr std::string_view kTarget = "vyr_editor::downloads";

std::string reason(std::errc code) { return std::make_error_code(code).message(); }

// Built outside the coroutine: g++ 12 mishandles braced JSON inside them.
Json outcome(const std::string& name, const std::string& folder, const std::string* error) {
    Json value{{"name", name}, {"folder", folder}};
    if (error != nullptr) value["error"] = *error;
    return value;
}

Task<void> tell_page(SharedPage page, Json value) {
    PageReply ignored = co_await page->call("download", std::move(value), kPageCallMs);
    (void)ignored;
}

void tell(const SharedPage& page, const std::string& name, const std::string& folder, const std::string* error) {
    if (error != nullptr) vyr::process::log_warn(kTarget, "download of {} not saved in {}: {}", name, folder, *error);
    vyr::core::spawn_on_ui(tell_page(page, outcome(name, folder, error)));
}

}  // namespace

std::expected<fs::path, std::string> download_folder() {
    std::optional<fs::path> folder = vyr::platform::user_downloads_dir();
    if (!folder) return std::unexpected(reason(std::errc::no_such_file_or_directory));
    std::error_code made;
    fs::create_directories(*folder, made);
    std::error_code ec;
    if (!fs::is_directory(*folder, ec)) {
        // A file in the way is the telling reason, not that something "exists".
        const bool in_the_way = !made || made == std::errc::file_exists || made == std::errc::not_a_directory;
        return std::unexpected(in_the_way ? reason(std::errc::not_a_directory) : made.message());
    }
    if (::access(folder->c_str(), W_OK | X_OK) != 0) return std::unexpected(reason(std::errc::permission_denied));
    return *folder;
}

void save_download(const SharedPage& page, const vyr::webview::DownloadRequest& request,
                   vyr::webview::PromptResponder responder) {
    // The page's copies are blobs it made; nothing else it loads is a file the person asked for.
    if (!request.url.starts_with("blob:")) {
        responder.cancel();
        return;
    }
    std::expected<fs::path, std::string> folder = download_folder();
    if (!folder) {
        responder.cancel();
        const std::optional<fs::path> wanted = vyr::platform::user_downloads_dir();
        tell(page, request.name, wanted ? wanted->string() : std::string(), &folder.error());
        return;
    }
    std::optional<std::string> name = vyr::webview::download_free_name(*folder, request.name);
    if (!name) {
        responder.cancel();
        const std::string taken = reason(std::errc::file_exists);
        tell(page, request.name, folder->string(), &taken);
        return;
    }
    responder.save(folder->string(), *name);
    tell(page, *name, folder->string(), nullptr);
}

}  // namespace vyr::editor
