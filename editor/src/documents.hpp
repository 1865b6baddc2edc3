#pragma once
// What the host knows about the page's documents for one page connection: the
// open documents with the bytes each file held when last read or written, the
// recent list, and the two byte streams the page uploads.

#include <cstdint>
#include <functional>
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

// The number under which the host keeps a file the page had open (see keep_file).
using FileKey = std::uint64_t;

struct UploadState {
    std::string bytes;
    std::uint64_t stream = 0;
    bool complete = false;
};

struct OpenDocument {
    std::string path;
    std::shared_ptr<const std::string> snapshot;
    FileKey file = 0;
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
    // Paths being read for an open: a second open of one waits for the first.
    std::vector<std::string> opening;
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

// The files the page has had open, kept in the preferences across page
// connections and runs. A reloaded or recovered page names its files by these
// keys, never by path: it reopens only what the person chose. The paths are
// kept as their bytes, whatever their encoding; the oldest go past the limit.
inline constexpr std::string_view kKeptFilesKey = "editor.files.v1";
inline constexpr std::size_t kKeptFilesLimit = 64;
// The key of the path, kept anew (or found) as the newest.
FileKey keep_file(std::string_view path);
std::optional<std::string> kept_file(FileKey key);
// Forgets the kept files whose path `keep` does not want.
void prune_kept_files(const std::function<bool(std::string_view path)>& keep);

// Many files opened at once would write the record once a file. While a batch
// is alive the record is read once and written when the last batch ends, every
// kKeptFilesWriteEvery new entries, and before a recovery text is stored (which
// names files by these keys): a process that dies mid-batch loses at most those
// entries, never one its stored recovery text names.
inline constexpr std::size_t kKeptFilesWriteEvery = 32;
class KeptFilesBatch {
public:
    KeptFilesBatch();
    ~KeptFilesBatch();
    KeptFilesBatch(const KeptFilesBatch&) = delete;
    KeptFilesBatch& operator=(const KeptFilesBatch&) = delete;
};
// Writes what a batch holds unwritten.
void write_pending_kept_files();

}  // namespace vyr::editor
