#pragma once
// What the host knows about the page's documents for one page connection: the
// open documents with the bytes each file held when last read or written, the
// recent list, and the two byte streams the page uploads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vyr/process/borrow.hpp"

namespace vyr::editor {

using DocumentId = std::uint64_t;

inline constexpr std::size_t kRecentLimit = 10;
inline constexpr std::uint64_t kSaveUploadLimit = 33554432;
inline constexpr std::uint64_t kRecoveryUploadLimit = 262144;
inline constexpr std::string_view kRecoveryKey = "editor.recovery.v1";
inline constexpr std::string_view kSettingsKey = "editor.settings.v1";

using RecentList = std::vector<std::string>;

struct UploadState {
    std::string bytes;
    std::uint64_t stream = 0;
    bool complete = false;
};

struct OpenDocument {
    std::string path;
    std::shared_ptr<const std::string> snapshot;
};

struct UploadChunk {
    std::string method;
    std::string bytes;
    std::uint64_t stream = 0;
    std::uint64_t offset = 0;
    bool end = false;
};

struct WorkspaceState {
    RecentList recent;
    UploadState save_upload;
    UploadState recovery_upload;
    std::unordered_map<DocumentId, OpenDocument> documents;
    std::uint64_t counter = 0;
};

// Shared by the root view's handlers; borrowed one step at a time.
using SharedWorkspace = std::shared_ptr<vyr::process::BorrowCell<WorkspaceState>>;
SharedWorkspace workspace_state_new();

// Nothing, or "Invalid"; a failed chunk empties the upload.
std::optional<std::string> append_upload_chunk(UploadState& upload, const UploadChunk& chunk, std::uint64_t limit);
// Nothing, "Invalid" or "Recovery". A complete recovery text goes to the store.
std::optional<std::string> finish_upload(WorkspaceState& state, const UploadChunk& chunk);

void recent_remove_duplicate(RecentList& recent, std::string_view path);
void recent_insert(RecentList& recent, std::string_view path);
DocumentId register_document(WorkspaceState& state, std::string path, std::shared_ptr<const std::string> snapshot);
std::optional<DocumentId> document_with_path(const WorkspaceState& state, std::string_view path);

}  // namespace vyr::editor
