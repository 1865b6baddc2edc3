#include "documents.hpp"

#include "files.hpp"
#include "vyr/pieces/dialogs.hpp"
#include "vyr/prefs/store.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::editor {

SharedWorkspace workspace_state_new() {
    return std::make_shared<vyr::process::BorrowCell<WorkspaceState>>("editor workspace state");
}

std::optional<std::string> append_upload_chunk(UploadState& upload, const UploadChunk& chunk, std::uint64_t limit) {
    auto fail = [&upload] {
        upload = UploadState{};
        return std::optional<std::string>("Invalid");
    };
    if (chunk.offset == 0) {
        upload.bytes.clear();
        upload.stream = chunk.stream;
        upload.complete = false;
    } else if (upload.complete || upload.stream != chunk.stream || chunk.offset != upload.bytes.size()) {
        return fail();
    }
    if (chunk.bytes.size() > limit || chunk.offset > limit - chunk.bytes.size()) return fail();
    if (chunk.end != chunk.bytes.empty()) return fail();
    upload.bytes += chunk.bytes;
    upload.complete = chunk.end;
    return std::nullopt;
}

std::optional<std::string> finish_upload(WorkspaceState& state, const UploadChunk& chunk) {
    if (chunk.method == "save") return append_upload_chunk(state.save_upload, chunk, kSaveUploadLimit);
    if (chunk.method != "recovery") return std::string("Invalid");
    if (append_upload_chunk(state.recovery_upload, chunk, kRecoveryUploadLimit)) return std::string("Invalid");
    if (!state.recovery_upload.complete) return std::nullopt;
    std::string text = std::move(state.recovery_upload.bytes);
    state.recovery_upload.bytes.clear();
    if (!vyr::process::utf8_valid(text)) return std::string("Invalid");
    if (text.empty()) {
        vyr::prefs::prefs_remove(kRecoveryKey);
        return std::nullopt;
    }
    if (!vyr::prefs::prefs_set(kRecoveryKey, text)) return std::string("Recovery");
    return std::nullopt;
}

void recent_remove_duplicate(RecentList& recent, std::string_view path) {
    std::erase_if(recent, [path](const std::string& entry) { return entry == path; });
}

void recent_insert(RecentList& recent, std::string_view path) {
    if (!vyr::pieces::path_file_name(path)) return;
    recent_remove_duplicate(recent, path);
    recent.insert(recent.begin(), std::string(path));
    if (recent.size() > kRecentLimit) recent.resize(kRecentLimit);
}

DocumentId register_document(WorkspaceState& state, std::string path, std::shared_ptr<const std::string> snapshot) {
    recent_insert(state.recent, path);
    DocumentId id = ++state.counter;
    state.documents[id] = OpenDocument{std::move(path), std::move(snapshot)};
    return id;
}

std::optional<DocumentId> document_with_path(const WorkspaceState& state, std::string_view path) {
    for (const auto& [id, doc] : state.documents)
        if (doc.path == path) return id;
    return std::nullopt;
}

}  // namespace vyr::editor
