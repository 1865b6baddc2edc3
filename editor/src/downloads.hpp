#pragma once
// Copies of documents the page downloads: saved in the user's downloads folder
// under a name no file there has, and the page told where, or why not.

#include <expected>
#include <filesystem>
#include <string>

#include "page.hpp"
#include "vyr/webview/prompts.hpp"

namespace vyr::editor {

// The user's downloads folder, made when missing; the error is the reason.
std::expected<std::filesystem::path, std::string> download_folder();

// The web view's download handler. Only the page's own copies (blob addresses)
// are saved; the page hears "download" with {"name", "folder"} once the copy is
// under way, or with an "error" as well when it is not saved.
void save_download(const SharedPage& page, const vyr::webview::DownloadRequest& request,
                   vyr::webview::PromptResponder responder);

}  // namespace vyr::editor
