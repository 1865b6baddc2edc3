#pragma once
// The page's requests to the host, the byte streams it uploads, and the opening
// of files handed to the editor by the page or by the system.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents.hpp"
#include "page.hpp"
#include "vyr/core/tree/window_id.hpp"

namespace vyr::editor {

struct SessionFlags {
    bool session_ready = false;
    // A session started at least once in this window: the page may hold unsaved work.
    bool ever_ready = false;
    std::vector<std::string> pending_files;
};
using SharedFlags = std::shared_ptr<SessionFlags>;

struct RequestContext {
    std::weak_ptr<PageLink> page;
    SharedWorkspace workspace;
    std::optional<vyr::core::WindowId> window;
    std::shared_ptr<const EditorDialogs> dialogs;
    // Sets the window's title; empty when no window was known at build time.
    std::function<void(std::string)> set_title;
    // Follows stored settings' appearance with the native colour scheme; empty: nothing follows.
    std::function<void(const Json& settings)> follow_settings;
};

inline constexpr std::size_t kSettingsLimit = 8192;
// A file longer than this is announced to the page by "opening" before its
// bytes, so that the page can show its tab with the stream's progress.
inline constexpr std::size_t kOpeningAnnounceBytes = 1048576;
inline constexpr std::size_t kTitleLimit = 255;
// How often an open looks again whether the same file's read, under way in another open, is done.
inline constexpr std::uint32_t kOpeningPollMs = 20;

// The path written out from the root, without empty or "." parts; other texts (URLs, "") as given.
std::string absolute_path_text(std::string path);

// Only a non-negative integer written without fraction or exponent.
std::optional<std::uint64_t> json_unsigned(const Json& value);

vyr::core::Task<PageReply> handle_page_request(RequestContext context, std::string method, Json value);
std::optional<std::string> upload_sink(const SharedWorkspace& workspace, const UploadChunk& chunk);
void reset_workspace_state(const SharedWorkspace& workspace, const SharedFlags& flags);

// The open routine for one path text: null or "Open". A file that does not open
// is first named to the page, with the reason, by "error"; so is each failing
// file of a batch (the open dialog's choice, files handed over by the system),
// and the batch goes on with the rest.
vyr::core::Task<PageReply> open_document_from_page(std::string path, SharedPage page, SharedWorkspace workspace);
vyr::core::Task<void> open_files_task(std::vector<std::string> paths, SharedPage page, SharedWorkspace workspace);
// Opens at once when the session is ready, else keeps the paths for it.
void queue_activated_files(std::vector<std::string> paths, const SharedFlags& flags, const SharedPage& page,
                           const SharedWorkspace& workspace);

vyr::core::Task<PageReply> save_request(RequestContext context, Json value);

}  // namespace vyr::editor
