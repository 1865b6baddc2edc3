#include "requests.hpp"

#include <algorithm>
#include <filesystem>

#include "files.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/prefs/store.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::editor {

using vyr::core::Task;
namespace fs = std::filesystem;

namespace {

// A UI task's result handed to whoever still waits for it. The work runs as a
// task of its own, so a request given up on while the person is still in the
// dialog (the page cancelled it, the connection went) does not take the
// person's choice down with it.
template <class T>
struct Handoff {
    std::optional<T> value;
    std::optional<vyr::core::Waker> waker;
    bool abandoned = false;
};

template <class T>
class HandoffFuture {
public:
    explicit HandoffFuture(std::shared_ptr<Handoff<T>> slot) : slot_(std::move(slot)) {}
    HandoffFuture(HandoffFuture&&) = default;
    ~HandoffFuture() {
        if (slot_ && !slot_->value) slot_->abandoned = true;
    }
    std::optional<T> poll(const vyr::core::Waker& waker) {
        if (slot_->value) {
            std::optional<T> out = std::move(slot_->value);
            slot_->value.reset();
            slot_->abandoned = true;  // taken
            return out;
        }
        slot_->waker = waker;
        return std::nullopt;
    }

private:
    std::shared_ptr<Handoff<T>> slot_;
};

template <class T>
void handoff_complete(const std::shared_ptr<Handoff<T>>& slot, T value) {
    if (slot->abandoned) return;
    slot->value = std::move(value);
    if (slot->waker) slot->waker->wake();
}

Json recent_json(const RecentList& recent) {
    Json out = Json::array();
    for (const auto& p : recent) out.push_back(p);
    return out;
}

PageReply open_failed() { return std::unexpected(std::string("Open")); }

// Built outside the coroutines: g++ 12 mishandles braced JSON inside them.
Json open_value(DocumentId id, const std::string& name, const RecentList& recent, FileKey file) {
    return Json{{"id", id}, {"name", name}, {"recent", recent_json(recent)}, {"file", file}};
}
Json opening_value(DocumentId id, const std::string& name, std::size_t size, FileKey file) {
    return Json{{"id", id}, {"name", name}, {"size", size}, {"file", file}};
}
Json saved_value(DocumentId id, const RecentList& recent) { return Json{{"id", id}, {"recent", recent_json(recent)}}; }
Json saved_as_value(DocumentId id, const std::optional<std::string>& name, const RecentList& recent, FileKey file) {
    return Json{
        {"id", id}, {"name", name ? Json(*name) : Json(nullptr)}, {"recent", recent_json(recent)}, {"file", file}};
}
Json problem_value(std::string_view key, const std::string& path, std::optional<FileProblem> problem) {
    std::optional<std::string> name = vyr::pieces::path_file_name(path);
    return Json{{"key", key},
                {"name", name ? *name : path},
                {"path", path},
                {"reason", problem ? Json(file_problem_name(*problem)) : Json(nullptr)}};
}

// Why one open failed; no problem named when it was the page that did not take the document.
struct OpenFailure {
    std::optional<FileProblem> problem;
};
using OpenOutcome = std::expected<void, OpenFailure>;

// Marks a path as being read for an open until the open has registered it or given up.
class OpeningMark {
public:
    OpeningMark(SharedWorkspace workspace, std::string path)
        : workspace_(std::move(workspace)), path_(std::move(path)) {}
    OpeningMark(const OpeningMark&) = delete;
    OpeningMark& operator=(const OpeningMark&) = delete;
    ~OpeningMark() {
        // An open given up on mid-way (its request dropped) must not leave the path waited on.
        if (!workspace_->is_borrowed()) std::erase(workspace_->borrow()->opening, path_);
    }

private:
    SharedWorkspace workspace_;
    std::string path_;
};

}  // namespace

std::string absolute_path_text(std::string path) {
    if (path.empty() || path.find("://") != std::string::npos) return path;
    std::string whole;
    if (path[0] != '/') {
        std::error_code failed;
        fs::path here = fs::current_path(failed);
        if (failed) return path;
        whole = here.native();
    }
    whole += '/';
    whole += path;
    // Empty and "." parts name nothing; ".." is left alone, as a link before it decides where it leads.
    std::string out;
    std::size_t at = 0;
    while (at <= whole.size()) {
        std::size_t end = whole.find('/', at);
        if (end == std::string::npos) end = whole.size();
        std::string_view part(whole.data() + at, end - at);
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        at = end + 1;
    }
    if (out.empty()) out = "/";
    if (path.size() > 1 && path.back() == '/') out += '/';
    return out;
}

namespace {

Task<OpenOutcome> open_path(std::string given, SharedPage page, SharedWorkspace workspace) {
    // Relative paths come from this process's command line: its folder stays theirs in later runs only written out.
    std::string path = absolute_path_text(std::move(given));
    std::optional<DocumentId> open;
    for (;;) {
        bool busy = false;
        {
            auto ws = workspace->borrow();
            // Registered before the page has it: until that open is done, the page cannot bring it to the front.
            busy = std::ranges::find(ws->opening, path) != ws->opening.end();
            open = busy ? std::nullopt : document_with_path(*ws, path);
            if (!open && !busy) ws->opening.push_back(path);
        }
        if (!busy) break;
        // The same file already on its way in (the command line and a recovery at once): it opens once.
        vyr::core::UiTimer wait(kOpeningPollMs);
        co_await wait;
    }
    if (open) {
        PageReply activated = co_await page->call("activate", Json(*open), kPageCallMs);
        if (!activated) co_return std::unexpected(OpenFailure{});
        co_return OpenOutcome();
    }
    OpeningMark mark(workspace, path);
    std::optional<std::string> name = vyr::pieces::path_file_name(path);
    if (!name) co_return std::unexpected(OpenFailure{path.empty() ? FileProblem::NotFound : FileProblem::Folder});
    DocumentOutcome read = co_await spawn_blocking_read_document(path);
    if (!read) co_return std::unexpected(OpenFailure{read.error()});
    std::shared_ptr<const std::string> snapshot = std::move(*read);
    const FileKey file = keep_file(path);
    DocumentId id = 0;
    RecentList recent;
    {
        auto ws = workspace->borrow();
        id = register_document(*ws, path, snapshot);
        ws->documents[id].file = file;
        recent = ws->recent;
    }
    if (snapshot->size() > kOpeningAnnounceBytes) {
        // Only for the page's progress: a page that does not take it still gets the file.
        PageReply told = co_await page->call("opening", opening_value(id, *name, snapshot->size(), file), kPageCallMs);
        (void)told;
    }
    auto streamed = co_await page->send_bytes("open" + std::to_string(id), snapshot);
    bool ok = streamed.has_value();
    if (ok) {
        Json announcement = open_value(id, *name, recent, file);
        PageReply announced = co_await page->call("open", std::move(announcement), kPageCallMs);
        ok = announced.has_value();
    }
    if (!ok) {
        workspace->borrow()->documents.erase(id);
        co_return std::unexpected(OpenFailure{});
    }
    vyr::process::log_debug("vyr_editor::files", "opened {} as document {}", path, id);
    co_return OpenOutcome();
}

// Tells the page which file failed and why; the outcome is dropped.
Task<void> report_problem(SharedPage page, std::string_view key, std::string path, std::optional<FileProblem> problem) {
    Json value = problem_value(key, path, problem);
    PageReply ignored = co_await page->call("error", std::move(value), kPageCallMs);
    (void)ignored;
}

// Runs one open and reports a failure to the page by "error".
Task<void> open_or_report(std::string path, SharedPage page, SharedWorkspace workspace) {
    OpenOutcome done = co_await open_path(path, page, workspace);
    if (!done) co_await report_problem(page, "open_error", std::move(path), done.error().problem);
}

Task<void> open_dialog_work(SharedPage page, SharedWorkspace workspace, std::shared_ptr<const EditorDialogs> dialogs,
                            std::shared_ptr<Handoff<PageReply>> slot) {
    std::vector<std::string> paths;
    {
        std::shared_ptr<void> hold = page->hold_call_deadlines();
        paths = co_await dialogs->open_many();
    }
    // A file that does not open is named to the page, and the others still open.
    KeptFilesBatch batch;
    for (auto& path : paths) co_await open_or_report(std::move(path), page, workspace);
    handoff_complete(slot, PageReply(Json(nullptr)));
}

bool save_name_acceptable(const Json& name) {
    if (!name.is_string()) return false;
    const auto& s = name.get_ref<const std::string&>();
    if (s.empty() || s == "." || s == "..") return false;
    return s.find_first_of(std::string_view("\0/\\", 3)) == std::string::npos;
}

Task<void> save_dialog_work(SharedPage page, SharedWorkspace workspace, std::shared_ptr<const EditorDialogs> dialogs,
                            std::shared_ptr<const std::string> text, std::string name,
                            std::optional<DocumentId> replaced, std::shared_ptr<Handoff<PageReply>> slot) {
    auto options = vyr::pieces::save_dialog_file_name(vyr::pieces::save_dialog_options(*text), name);
    std::expected<std::optional<std::string>, vyr::pieces::DialogIoError> chosen;
    {
        std::shared_ptr<void> hold = page->hold_call_deadlines();
        chosen = co_await dialogs->save(std::move(options));
    }
    if (!chosen) {
        // A refused target is named to the page with the reason, as a refused Save is.
        if (!chosen.error().path.empty())
            co_await report_problem(page, "save_error", chosen.error().path, read_problem(chosen.error()));
        handoff_complete(slot, PageReply(std::unexpected(std::string("Save"))));
        co_return;
    }
    if (!*chosen) {
        handoff_complete(slot, PageReply(Json(nullptr)));
        co_return;
    }
    std::string path = std::move(**chosen);
    ReadOutcome back = co_await spawn_blocking_read_file(path, kDocumentLimit);
    if (!back || *back != *text) {
        handoff_complete(slot, PageReply(std::unexpected(std::string("Save"))));
        co_return;
    }
    std::optional<std::string> file_name = vyr::pieces::path_file_name(path);
    const FileKey file = keep_file(path);
    // Registered even when the request was given up meanwhile: the file is written.
    Json reply;
    {
        auto ws = workspace->borrow();
        if (replaced) ws->documents.erase(*replaced);
        DocumentId id = register_document(*ws, path, text);
        ws->documents[id].file = file;
        reply = saved_as_value(id, file_name, ws->recent, file);
    }
    handoff_complete(slot, PageReply(std::move(reply)));
}

}  // namespace

std::optional<std::uint64_t> json_unsigned(const Json& value) {
    // The reader gives non-negative integers the unsigned kind; a value built in code may be signed.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

Task<PageReply> open_document_from_page(std::string path, SharedPage page, SharedWorkspace workspace) {
    OpenOutcome done = co_await open_path(path, page, workspace);
    if (done) co_return Json(nullptr);
    // The page hears the file and the reason first; the name of the error stays "Open".
    if (done.error().problem) co_await report_problem(page, "open_error", std::move(path), done.error().problem);
    co_return open_failed();
}

Task<void> open_files_task(std::vector<std::string> paths, SharedPage page, SharedWorkspace workspace) {
    KeptFilesBatch batch;
    for (auto& path : paths) co_await open_or_report(std::move(path), page, workspace);
}

void queue_activated_files(std::vector<std::string> paths, const SharedFlags& flags, const SharedPage& page,
                           const SharedWorkspace& workspace) {
    if (flags->session_ready) {
        vyr::core::spawn_on_ui(open_files_task(std::move(paths), page, workspace));
        return;
    }
    for (auto& p : paths) flags->pending_files.push_back(std::move(p));
}

Task<PageReply> save_request(RequestContext context, Json value) {
    UploadState upload = std::exchange(context.workspace->borrow()->save_upload, UploadState{});
    if (!upload.complete || !document_text_acceptable(upload.bytes)) co_return std::unexpected(std::string("Save"));
    auto text = std::make_shared<const std::string>(std::move(upload.bytes));

    std::optional<DocumentId> id;
    bool copy = false;
    if (value.is_object()) {
        if (auto it = value.find("id"); it != value.end()) id = json_unsigned(*it);
        if (auto it = value.find("copy"); it != value.end()) copy = it->is_boolean() && it->get<bool>();
    }

    if (id && !copy) {
        std::string path;
        std::shared_ptr<const std::string> snapshot;
        {
            auto ws = context.workspace->borrow();
            auto it = ws->documents.find(*id);
            if (it == ws->documents.end()) co_return std::unexpected(std::string("Save"));
            path = it->second.path;
            snapshot = it->second.snapshot;
        }
        std::optional<std::string> file = vyr::pieces::file_url_to_paths(path);
        if (!file) co_return std::unexpected(std::string("Save"));
        SaveOutcome saved = co_await spawn_blocking_save_file(*file, snapshot, text);
        if (!saved) {
            if (auto problem = save_problem(saved.error())) {
                if (SharedPage page = context.page.lock()) co_await report_problem(page, "save_error", path, problem);
            }
            co_return std::unexpected(std::string(save_error_name(saved.error())));
        }
        auto ws = context.workspace->borrow();
        if (auto it = ws->documents.find(*id); it != ws->documents.end()) it->second.snapshot = *saved;
        recent_insert(ws->recent, path);
        co_return saved_value(*id, ws->recent);
    }

    Json name = value.is_object() && value.contains("name") ? value["name"] : Json();
    if (!save_name_acceptable(name)) co_return std::unexpected(std::string("Save"));
    SharedPage page = context.page.lock();
    if (!page) co_return std::unexpected(std::string("Disposed"));
    auto slot = std::make_shared<Handoff<PageReply>>();
    HandoffFuture<PageReply> reply(slot);
    vyr::core::spawn_on_ui(save_dialog_work(page, context.workspace, context.dialogs, text, name.get<std::string>(),
                                            copy ? id : std::nullopt, slot));
    PageReply answer = co_await reply;
    co_return answer;
}

Task<PageReply> handle_page_request(RequestContext context, std::string method, Json value) {
    SharedPage page = context.page.lock();
    if (!page) co_return std::unexpected(std::string("Disposed"));
    if (method == "title") {
        if (value.is_string() && context.set_title)
            context.set_title(std::string(vyr::process::utf8_prefix(value.get<std::string>(), kTitleLimit)));
        co_return Json(nullptr);
    }
    if (method == "settings") {
        std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (text.size() > kSettingsLimit || !vyr::prefs::prefs_set(kSettingsKey, text))
            co_return std::unexpected(std::string("Settings"));
        if (context.follow_settings) context.follow_settings(value);
        co_return Json(nullptr);
    }
    if (method == "open") {
        auto slot = std::make_shared<Handoff<PageReply>>();
        HandoffFuture<PageReply> reply(slot);
        vyr::core::spawn_on_ui(open_dialog_work(page, context.workspace, context.dialogs, slot));
        PageReply answer = co_await reply;
        co_return answer;
    }
    if (method == "save") {
        PageReply answer = co_await save_request(context, std::move(value));
        co_return answer;
    }
    if (method == "clear") {
        context.workspace->borrow()->recent.clear();
        co_return Json(nullptr);
    }
    if (method == "recent") {
        auto index = json_unsigned(value);
        if (!index) co_return open_failed();
        std::string path;
        {
            auto ws = context.workspace->borrow();
            if (*index >= ws->recent.size()) co_return open_failed();
            path = ws->recent[*index];
        }
        PageReply answer = co_await open_document_from_page(std::move(path), page, context.workspace);
        co_return answer;
    }
    if (method == "restore") {
        // A file the page had open before a reload or a crash, by the key the host gave it.
        auto key = json_unsigned(value);
        std::optional<std::string> path = key ? kept_file(*key) : std::nullopt;
        if (!path) co_return open_failed();
        PageReply answer = co_await open_document_from_page(std::move(*path), page, context.workspace);
        co_return answer;
    }
    if (method == "forget") {
        auto id = json_unsigned(value);
        if (!id) co_return std::unexpected(std::string("Invalid"));
        context.workspace->borrow()->documents.erase(*id);
        co_return Json(nullptr);
    }
    co_return std::unexpected(std::string("UnknownMethod"));
}

std::optional<std::string> upload_sink(const SharedWorkspace& workspace, const UploadChunk& chunk) {
    return finish_upload(*workspace->borrow(), chunk);
}

void reset_workspace_state(const SharedWorkspace& workspace, const SharedFlags& flags) {
    flags->session_ready = false;
    WorkspaceState old;
    {
        auto ws = workspace->borrow();
        old = std::exchange(*ws, WorkspaceState{});
    }
}

}  // namespace vyr::editor
