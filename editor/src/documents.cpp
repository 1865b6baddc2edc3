/*
 * Keeps the host's side of the open documents: uploads arriving in chunks, the recent list, the
 * numbered documents and a stored record of file paths under keys. A recovery upload goes from
 * append_upload_chunk through finish_upload into the preferences, which also writes or prunes the
 * record of kept files. That record is read and rewritten whole unless a KeptFilesBatch holds it
 * in memory. The batch state is shared by the whole process under one mutex, while WorkspaceState
 * comes from the caller and is not locked here.
 */
#include "documents.hpp"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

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
    // Offset 0 starts afresh even halfway through another stream, so an upload can be restarted
    // without a separate reset.
    if (chunk.offset == 0) {
        upload.bytes.clear();
        upload.stream = chunk.stream;
        upload.complete = false;
    } else if (upload.complete || upload.stream != chunk.stream || chunk.offset != upload.bytes.size()) {
        return fail();
    }
    // The size is tested first so that the subtraction cannot wrap, and subtracting keeps a huge
    // offset from wrapping a sum. With a limit of 262144 and a chunk of 1000 bytes, the last
    // offset accepted is 261144.
    if (chunk.bytes.size() > limit || chunk.offset > limit - chunk.bytes.size()) return fail();
    // The end mark must come in an empty chunk, and an empty chunk must be the end. An empty text
    // is thus a single chunk with offset 0 and end set.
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
    // Taken out of the state, so no copy stays behind whether or not the checks and the store
    // below succeed.
    std::string text = std::move(state.recovery_upload.bytes);
    state.recovery_upload.bytes.clear();
    if (!vyr::process::utf8_valid(text)) return std::string("Invalid");
    if (text.empty()) {
        vyr::prefs::prefs_remove(kRecoveryKey);
        // Nothing left to recover: only the files still open stay kept.
        prune_kept_files([&state](std::string_view path) { return document_with_path(state, path).has_value(); });
        return std::nullopt;
    }
    write_pending_kept_files();
    if (!vyr::prefs::prefs_set(kRecoveryKey, text)) return std::string("Recovery");
    return std::nullopt;
}

void recent_remove_duplicate(RecentList& recent, std::string_view path) {
    std::erase_if(recent, [path](const std::string& entry) { return entry == path; });
}

void recent_insert(RecentList& recent, std::string_view path) {
    if (!vyr::pieces::path_file_name(path)) return;
    // Removing first moves a known path to the front instead of listing it twice. The path must
    // not be a view into recent, as its characters are read again after the removal.
    recent_remove_duplicate(recent, path);
    recent.insert(recent.begin(), std::string(path));
    if (recent.size() > kRecentLimit) recent.resize(kRecentLimit);
}

DocumentId register_document(WorkspaceState& state, std::string path, std::shared_ptr<const std::string> snapshot) {
    // Must come before path is moved into the document below.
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

namespace {

struct KeptFiles {
    // Keys are handed out from 1, so the default 0 in OpenDocument::file is never a key that
    // keep_file made.
    FileKey next = 1;
    std::vector<std::pair<FileKey, std::string>> files;  // oldest first
};

// The store takes UTF-8 text: every byte that is not printable ASCII, and "%", is written as %XX.
std::string escape_path(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // The byte 0xC3 becomes "%C3" and "%" itself "%25", so unescape_path can tell an escape
        // from a literal percent sign.
        if (c < 0x20 || c >= 0x7f || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> unescape_path(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = digit(text[i + 1]), lo = digit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// A record that does not read is taken as empty: it only ever narrows what the page can reopen.
KeptFiles read_kept_files() {
    KeptFiles kept;
    auto stored = vyr::prefs::prefs_get(kKeptFilesKey);
    if (!stored) return kept;
    // The last argument turns exceptions off: text that does not parse gives a discarded value,
    // which the is_object test below rejects.
    nlohmann::json value = nlohmann::json::parse(*stored, nullptr, false);
    if (!value.is_object() || !value["next"].is_number_unsigned() || !value["files"].is_array()) return kept;
    kept.next = std::max<FileKey>(1, value["next"].get<FileKey>());
    for (const auto& entry : value["files"]) {
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_unsigned() || !entry[1].is_string()) continue;
        auto path = unescape_path(entry[1].get_ref<const std::string&>());
        const FileKey key = entry[0].get<FileKey>();
        // A key at or above next would later be handed out again for another path, so such an
        // entry is dropped.
        if (path && key < kept.next) kept.files.emplace_back(key, std::move(*path));
    }
    return kept;
}

void write_kept_files(const KeptFiles& kept) {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& [key, path] : kept.files) files.push_back(nlohmann::json::array({key, escape_path(path)}));
    nlohmann::json value = nlohmann::json::object();
    value["next"] = kept.next;
    value["files"] = std::move(files);
    vyr::prefs::prefs_set(kKeptFilesKey, value.dump());
}

// The record a batch holds, with the entries it has not written yet.
struct Batch {
    int depth = 0;
    std::optional<KeptFiles> kept;
    std::size_t unwritten = 0;
};

Batch& batch() {
    static Batch b;
    return b;
}

std::mutex& batch_mutex() {
    static std::mutex m;
    return m;
}

// The record as it stands: the batch's copy, or read from the store into `local`.
KeptFiles& current_kept(KeptFiles& local) {
    Batch& b = batch();
    // Outside a batch the returned reference points at local, which must outlive its use. Callers
    // hold batch_mutex throughout.
    if (b.depth == 0) return local = read_kept_files();
    if (!b.kept) b.kept = read_kept_files();
    return *b.kept;
}

void kept_changed(const KeptFiles& kept) {
    Batch& b = batch();
    // Outside a batch the count is untouched and the write follows at once. Inside one, changes 1
    // to 31 return here and the 32nd writes.
    if (b.depth > 0 && ++b.unwritten < kKeptFilesWriteEvery) return;
    write_kept_files(kept);
    b.unwritten = 0;
}

}  // namespace

KeptFilesBatch::KeptFilesBatch() {
    std::lock_guard lock(batch_mutex());
    ++batch().depth;
}

KeptFilesBatch::~KeptFilesBatch() {
    std::lock_guard lock(batch_mutex());
    Batch& b = batch();
    // Batches can nest or overlap; the last to end writes and drops the copy, so later reads go to
    // the store again.
    if (--b.depth > 0) return;
    if (b.kept && b.unwritten > 0) write_kept_files(*b.kept);
    b = Batch{};
}

void write_pending_kept_files() {
    std::lock_guard lock(batch_mutex());
    Batch& b = batch();
    if (!b.kept || b.unwritten == 0) return;
    write_kept_files(*b.kept);
    b.unwritten = 0;
}

FileKey keep_file(std::string_view path) {
    std::lock_guard lock(batch_mutex());
    KeptFiles local;
    KeptFiles& kept = current_kept(local);
    auto it = std::ranges::find(kept.files, path, [](const auto& entry) { return std::string_view(entry.second); });
    FileKey key = 0;
    if (it != kept.files.end()) {
        key = it->first;
        if (std::next(it) == kept.files.end()) return key;  // already the newest
        // Appended again below under its old key: the list stays ordered by last use, and a key
        // the page already holds stays good.
        kept.files.erase(it);
    } else {
        key = kept.next++;
    }
    kept.files.emplace_back(key, std::string(path));
    if (kept.files.size() > kKeptFilesLimit)
        kept.files.erase(kept.files.begin(), kept.files.end() - static_cast<std::ptrdiff_t>(kKeptFilesLimit));
    kept_changed(kept);
    return key;
}

std::optional<std::string> kept_file(FileKey key) {
    std::lock_guard lock(batch_mutex());
    KeptFiles local;
    for (auto& [k, path] : current_kept(local).files)
        if (k == key) return path;
    return std::nullopt;
}

void prune_kept_files(const std::function<bool(std::string_view path)>& keep) {
    std::lock_guard lock(batch_mutex());
    KeptFiles local;
    KeptFiles& kept = current_kept(local);
    const std::size_t before = kept.files.size();
    // keep runs with the mutex held, and the mutex is not recursive, so keep must not call
    // keep_file, kept_file or anything else that locks it.
    std::erase_if(kept.files, [&](const auto& entry) { return !keep(entry.second); });
    // Written at once, with whatever a batch held unwritten.
    if (kept.files.size() != before || batch().unwritten > 0) {
        write_kept_files(kept);
        batch().unwritten = 0;
    }
}

}  // namespace vyr::editor
