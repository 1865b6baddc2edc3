#pragma once
// Copies of documents the page downloads: saved in the user's downloads folder
// under a name no file there has, and the page told where, or why not.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "page.hpp"
#include "vyr/webview/prompts.hpp"

namespace vyr::editor {

// Why the downloads folder cannot take a copy.
struct FolderProblem {
    std::optional<std::string> reason;  // the page's name of it ("permission_denied", ...), when it has one
    std::string text;                   // the system's words, for the log
};

// How the page names a system error about the folder.
FolderProblem folder_problem(std::error_code error);
// The user's downloads folder, made when missing.
std::expected<std::filesystem::path, FolderProblem> download_folder();

// The web view's download handler. Only the page's own copies (blob addresses)
// are saved; the page hears "download" with {"ok", "name", "folder"} once the
// copy is under way, or with ok false and the reason when it is not saved.
void save_download(const SharedPage& page, const vyr::webview::DownloadRequest& request,
                   vyr::webview::PromptResponder responder);

}  // namespace vyr::editor
