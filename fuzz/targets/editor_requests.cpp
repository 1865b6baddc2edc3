// The editor's side of its page: requests (method and JSON value), the byte
// streams the page uploads, and the check of a document's text. Every request
// runs to an answer, a JSON value or one of the host's error names; an upload
// chunk is taken or refused by name; document_text_acceptable agrees with its
// plain statement.
#include "fuzz.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "documents.hpp"
#include "files.hpp"
#include "requests.hpp"
#include "vyr/core/runtime/task.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/reactive/test_poster.hpp"

namespace {

using namespace vyr::editor;

// A page that answers every call with null and takes every stream.
class QuietPage final : public PageLink {
public:
    vyr::core::Task<PageReply> call(std::string, Json, std::uint32_t) override { co_return PageReply(Json(nullptr)); }
    vyr::core::Task<std::expected<void, std::string>> send_bytes(std::string,
                                                                 std::shared_ptr<const std::string>) override {
        co_return std::expected<void, std::string>();
    }
    std::optional<std::uint64_t> epoch() override { return 1; }
    vyr::core::Task<std::expected<std::string, std::string>> eval(std::string) override {
        co_return std::string("true");
    }
    void reconnect() override {}
    std::shared_ptr<void> hold_call_deadlines() override { return nullptr; }
};

// Dialogs the person cancels at once.
std::shared_ptr<const EditorDialogs> cancelling_dialogs() {
    auto d = std::make_shared<EditorDialogs>();
    d->open_many = []() -> vyr::core::Task<std::vector<std::string>> { co_return std::vector<std::string>{}; };
    d->save = [](vyr::pieces::SaveOptions)
        -> vyr::core::Task<std::expected<std::optional<std::string>, vyr::pieces::DialogIoError>> {
        co_return std::optional<std::string>();
    };
    d->alert = [](std::string) -> vyr::core::Task<void> { co_return; };
    return d;
}

std::filesystem::path work_folder() {
    static const std::filesystem::path dir =
        (std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::path("/tmp")) /
        ("vyr-fuzz-editor-" + std::to_string(::getpid()));
    return dir / "work";
}

// A path the page names, kept inside the private folder: the requests open and
// save real files, and none outside it may be touched.
std::string inside_work(std::string_view named) {
    while (named.starts_with('/')) named.remove_prefix(1);
    std::filesystem::path path = (work_folder() / std::string(named)).lexically_normal();
    auto [end, unused] = std::mismatch(work_folder().begin(), work_folder().end(), path.begin(), path.end());
    return end == work_folder().end() ? path.string() : (work_folder() / "outside").string();
}

vyr::reactive::testing::TestPoster& setup() {
    static vyr::reactive::testing::TestPoster& poster = [] -> vyr::reactive::testing::TestPoster& {
        // The store's writes go to memory, not to a disk that syncs.
        const std::filesystem::path dir = work_folder().parent_path();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(work_folder().parent_path(), ignored);
        });
        ::setenv("VYR_PREFS_DIR", dir.c_str(), 1);
        // The files the page may name: a document, and what no reader may wait on or read without end.
        const std::filesystem::path work = work_folder();
        std::filesystem::create_directories(work / "folder");
        std::ofstream(work / "notes.md") << "# notes\n";
        (void)::mkfifo((work / "pipe").c_str(), 0600);
        std::error_code ignored;
        std::filesystem::create_symlink("/dev/zero", work / "zero", ignored);
        return vyr::reactive::testing::TestPoster::install();
    }();
    return poster;
}

PageReply run(vyr::reactive::testing::TestPoster& poster, vyr::core::Task<PageReply> task) {
    auto out = std::make_shared<std::optional<PageReply>>();
    auto body = [](vyr::core::Task<PageReply> t, std::shared_ptr<std::optional<PageReply>> o) -> vyr::core::Task<void> {
        PageReply value = co_await std::move(t);
        o->emplace(std::move(value));
    };
    vyr::core::spawn_on_ui(body(std::move(task), out));
    // Reads and writes run on the blocking pool: their answers come through the poster.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!out->has_value() && std::chrono::steady_clock::now() < deadline)
        if (poster.run_pending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    FUZZ_CHECK(out->has_value());
    return std::move(**out);
}

std::string_view cut(std::string_view& text, char mark) {
    auto at = text.find(mark);
    std::string_view head = text.substr(0, at);
    text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
    return head;
}

const std::set<std::string> kErrorNames = {"Disposed", "Settings", "Open",         "Save",
                                           "Conflict", "Invalid",  "UnknownMethod"};
const char* const kMethods[] = {"title", "settings", "open", "save", "clear", "recent", "forget", "quit"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& poster = setup();
    std::string_view text = as_text(data, size);

    bool acceptable =
        text.size() <= kDocumentLimit && text.find('\0') == std::string_view::npos && vyr::process::utf8_valid(text);
    FUZZ_CHECK(document_text_acceptable(text) == acceptable);

    auto page = std::make_shared<QuietPage>();
    SharedWorkspace workspace = workspace_state_new();
    RequestContext context{page, workspace, std::nullopt, cancelling_dialogs(), [](std::string) {}};
    // Records apart by 0xFF: "u<method>\xfe<stream>\xfe<offset>\xfe<end>\xfe<bytes>" is an upload
    // chunk, anything else "<method index or name>\xfe<JSON value>" a request.
    while (!text.empty()) {
        std::string_view record = cut(text, '\xff');
        if (record.starts_with('u')) {
            record.remove_prefix(1);
            UploadChunk chunk;
            chunk.method = std::string(cut(record, '\xfe'));
            chunk.stream = cut(record, '\xfe').size();
            chunk.offset = cut(record, '\xfe').size() * 7;
            chunk.end = !cut(record, '\xfe').empty();
            chunk.bytes = std::string(record);
            auto refused = upload_sink(workspace, chunk);
            FUZZ_CHECK(!refused || *refused == "Invalid" || *refused == "Recovery");
            continue;
        }
        std::string method(cut(record, '\xfe'));
        if (method.size() == 1 && static_cast<unsigned char>(method[0]) < std::size(kMethods))
            method = kMethods[static_cast<unsigned char>(method[0])];
        Json value = Json::parse(record, nullptr, false);
        if (value.is_discarded()) value = Json(std::string(record.substr(0, std::min<std::size_t>(record.size(), 64))));
        if (method == "open" && value.is_string()) value = inside_work(value.get<std::string>());
        PageReply reply = run(poster, handle_page_request(context, method, std::move(value)));
        if (!reply) FUZZ_CHECK(kErrorNames.contains(reply.error()));
    }
    vyr::core::tasks_reset_for_tests();
    poster.run_pending();
    return 0;
}
