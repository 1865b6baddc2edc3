/*
 * Sends page requests through handle_page_request, and paths through the host's own open routines,
 * then checks the reply, what the page was called with or streamed, and the state left in
 * workspace_. Files are real ones below dir_, while open_choice_ and save_choice_ stand for what
 * the person picks in a dialog. A failed request answers with a short error name, and where a file
 * is to blame the details go to the page in a separate "error" call. A save uses up its upload, so
 * a test calls upload() again before the next one. Document ids count up from 1, so the expected
 * ids depend on the order of the steps.
 */
#include "support/fixture.hpp"

#include <sys/stat.h>

#include "files.hpp"
#include "vyr/prefs/store.hpp"

namespace vyr::editor::testing {
namespace {

using Requests = EditorFixture;

PageReply error(const char* name) { return std::unexpected(std::string(name)); }

TEST_F(Requests, TitleTakesTheFirst255CharactersOfAStringOnly) {
    // A value that is no string is ignored, not refused: the answer is null, yet no title is set.
    EXPECT_EQ(request("title", 42), PageReply(Json(nullptr)));
    EXPECT_TRUE(titles_.empty());
    std::string long_title;
    // "é" takes two bytes in UTF-8, so the limit must count characters: 255 of them are 510 bytes,
    // and a cut at byte 255 would split one in half.
    for (int i = 0; i < 300; ++i) long_title += "é";
    EXPECT_EQ(request("title", long_title), PageReply(Json(nullptr)));
    ASSERT_EQ(titles_.size(), 1u);
    std::string expected;
    for (int i = 0; i < 255; ++i) expected += "é";
    EXPECT_EQ(titles_[0], expected);
    EXPECT_EQ(request("title", "• notes.md — Vyr Editor"), PageReply(Json(nullptr)));
    EXPECT_EQ(titles_.back(), "• notes.md — Vyr Editor");
}

TEST_F(Requests, SettingsAreStoredUpTo8192BytesOfCompactJson) {
    // {"k":"…"} is 8 bytes around the string.
    Json fits = {{"k", std::string(8192 - 8, 'x')}};
    ASSERT_EQ(fits.dump().size(), 8192u);
    EXPECT_EQ(request("settings", fits), PageReply(Json(nullptr)));
    EXPECT_EQ(vyr::prefs::prefs_get(kSettingsKey), fits.dump());
    // One more "x" than above: 8 bytes around 8185 characters make 8193, one over the limit.
    Json too_big = {{"k", std::string(8192 - 7, 'x')}};
    EXPECT_EQ(request("settings", too_big), error("Settings"));
    EXPECT_EQ(vyr::prefs::prefs_get(kSettingsKey), fits.dump()) << "the stored settings stay";
}

TEST_F(Requests, ValueChecksAndUnknownMethods) {
    // "recent" with 0 is a valid index, but the list is empty, so it fails like the wrong types
    // do. "forget" tells the two apart: a value that cannot be an id is Invalid, while an id that
    // is not open, such as 3, succeeds and changes nothing. Method names have to match exactly,
    // including case and spaces.
    struct Case {
        const char* method;
        Json value;
        PageReply reply;
    } cases[] = {
        // clang-format off
        {"recent", 0, error("Open")},       {"recent", 1.0, error("Open")}, {"recent", -1, error("Open")},
        {"recent", "0", error("Open")},     {"forget", "3", error("Invalid")}, {"forget", -3, error("Invalid")},
        {"forget", 3, Json(nullptr)},       {"clear", nullptr, Json(nullptr)}, {"Title", "x", error("UnknownMethod")},
        {"title ", "x", error("UnknownMethod")}, {"quit", nullptr, error("UnknownMethod")},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(request(c.method, c.value), c.reply) << c.method << " " << c.value.dump();
}

TEST_F(Requests, EveryMethodAnswersDisposedOnceThePageIsGone) {
    // The context is made while the page still exists, as for a request under way when the page
    // goes. It must not keep the page alive, or the reset below would have no effect.
    RequestContext c = context();
    page_.reset();
    // "nothing" is no method at all and still answers Disposed, so the page is checked before the
    // method name.
    for (const char* method : {"title", "settings", "open", "save", "nothing"})
        EXPECT_EQ(run(handle_page_request(c, method, nullptr)), error("Disposed")) << method;
}

// ---- opening -----------------------------------------------------------------------

TEST_F(Requests, OpenStreamsTheTextThenAnnouncesTheDocument) {
    fs::path a = file("a.md", "# hello\n");
    open_choice_ = {a.string()};
    EXPECT_EQ(request("open", nullptr), PageReply(Json(nullptr)));
    ASSERT_EQ(page_->streams.size(), 1u);
    // The stream is named after the document's id: "open" and 1.
    EXPECT_EQ(page_->streams[0], std::make_pair(std::string("open1"), std::string("# hello\n")));
    // This compares the pointers, not the text, so an equal copy of the snapshot would fail.
    EXPECT_EQ(page_->streamed[0], workspace_->borrow()->documents.at(1).snapshot)
        << "streamed from the snapshot itself";
    ASSERT_EQ(page_->calls.size(), 1u);
    EXPECT_EQ(page_->calls[0].method, "open");
    EXPECT_EQ(page_->calls[0].value, (Json{{"id", 1}, {"name", "a.md"}, {"recent", {a.string()}}, {"file", 1}}));

    // Open again: only brought forward, nothing read, the recent list as it was.
    EXPECT_EQ(request("open", nullptr), PageReply(Json(nullptr)));
    EXPECT_EQ(page_->methods(), (std::vector<std::string>{"open", "activate"}));
    EXPECT_EQ(page_->calls[1].value, Json(1));
    EXPECT_EQ(page_->streams.size(), 1u);
}

// Each refused file of the dialog's choice is named to the page with its reason,
// and the files after it still open.
TEST_F(Requests, OpenNamesEachRefusedFileWithItsReasonAndGoesOn) {
    fs::create_directory(dir_ / "folder");
    // Contents with NUL bytes are built with an explicit length, because a plain literal would end
    // at the first NUL and "ab\0c" would become "ab". The UTF-16 text contains NUL bytes as well,
    // yet it has to be reported as not_utf8, so that reason comes before contains_nul.
    struct Case {
        const char* what;
        std::string path;  // below dir_, or a whole path text when absolute or a URL
        std::optional<std::string> content;
        const char* reason;
    } cases[] = {
        {"one byte over 32 MiB", "big.txt", std::string(kDocumentLimit + 1, 'a'), "too_large"},
        {"a NUL byte", "nul.txt", std::string("ab\0c", 4), "contains_nul"},
        {"UTF-16", "utf16.txt",
         std::string("\xff\xfe"
                     "a\0b\0",
                     6),
         "not_utf8"},
        {"Latin-1", "latin1.txt", std::string("caf\xe9"), "not_utf8"},
        {"missing", "missing.txt", std::nullopt, "not_found"},
        {"a folder", "folder", std::nullopt, "is_folder"},
        {"another kind of URL", "https://example.com/a.txt", std::nullopt, "unreadable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page_->calls.clear();
        // A URL is used as it stands, and the page is told its last part, "a.txt", as the name.
        const bool whole = c.path.find("://") != std::string::npos;
        std::string bad = whole ? c.path : (dir_ / c.path).string();
        // Without content nothing is written, so "missing.txt" stays missing and "folder" stays a
        // folder.
        if (c.content) spit(bad, *c.content);
        fs::path after = file("after.txt", "after");
        open_choice_ = {bad, after.string()};
        EXPECT_EQ(request("open", nullptr), PageReply(Json(nullptr)));
        ASSERT_EQ(page_->methods(), (std::vector<std::string>{"error", "open"}));
        const std::string name = whole ? "a.txt" : c.path;
        EXPECT_EQ(page_->calls[0].value,
                  (Json{{"key", "open_error"}, {"name", name}, {"path", bad}, {"reason", c.reason}}));
        EXPECT_EQ(page_->calls[1].value["name"], "after.txt");
        // after.txt would otherwise still be open in the next round, and the page would get
        // "activate" where the test expects "open".
        workspace_->borrow()->documents.clear();
    }
}

TEST_F(Requests, APageRequestForOneFileNamesTheReasonThenAnswersOpen) {
    fs::path a = file("a.md", "a");
    ASSERT_EQ(run(open_document_from_page(a.string(), page_, workspace_)), PageReply(Json(nullptr)));
    // Forgetting closes the document but leaves its path in the recent list. Without this step the
    // request below would only bring the open document forward and never notice that the file is
    // gone.
    EXPECT_EQ(request("forget", 1), PageReply(Json(nullptr)));
    fs::remove(a);
    page_->calls.clear();
    EXPECT_EQ(request("recent", 0), error("Open"));
    ASSERT_EQ(page_->methods(), std::vector<std::string>{"error"});
    EXPECT_EQ(page_->calls[0].value["reason"], "not_found");
    EXPECT_EQ(page_->calls[0].value["path"], a.string());
}

// The page is outside input: a path it names is never read, and it saves only
// documents the host opened, to the path the host recorded.
TEST_F(Requests, ThePageReachesNoFileThePersonDidNotChoose) {
    fs::path secret = file("secret.txt", "private");
    fs::path unopened = file("unopened.txt", "theirs");
    for (const Json& named :
         {Json("/etc/passwd"), Json("file:///etc/hostname"), Json(secret.string()), Json{{"path", secret.string()}}}) {
        SCOPED_TRACE(named.dump());
        const int shown = dialogs_shown_;
        // An empty choice stands for a cancelled dialog, which answers null and not an error.
        open_choice_ = {};
        EXPECT_EQ(request("open", named), PageReply(Json(nullptr)));
        EXPECT_EQ(dialogs_shown_, shown + 1) << "the value is ignored: the person chooses in the dialog";
    }
    EXPECT_TRUE(page_->streams.empty());
    EXPECT_TRUE(workspace_->borrow()->documents.empty());

    // The dialog's choice still opens.
    open_choice_ = {secret.string()};
    EXPECT_EQ(request("open", "/etc/passwd"), PageReply(Json(nullptr)));
    ASSERT_EQ(page_->streams.size(), 1u);
    EXPECT_EQ(page_->streams[0].second, "private");

    // No document of that id, so no save, and no dialog either.
    for (const Json& id : {Json(7), Json(0)}) {
        // The upload is complete, so the refusal can only come from the id. The path sent along
        // with it has no effect.
        upload("overwritten");
        EXPECT_EQ(request("save", Json{{"id", id}, {"path", unopened.string()}}), error("Save")) << id;
    }
    EXPECT_EQ(slurp(unopened), "theirs");
    // Four dialogs from the loop and one for the choice that opened.
    EXPECT_EQ(dialogs_shown_, 5);
    // Nor can a recovery key that the host never gave reach a file.
    for (const Json& key : {Json(99), Json(unopened.string()), Json(-1)})
        EXPECT_EQ(request("restore", key), error("Open"));
    // Still the one stream from the dialog's choice: none of the refused keys led to a read.
    EXPECT_EQ(page_->streams.size(), 1u);
}

// Kept files come back by key across connections and runs, their bytes as they were.
TEST_F(Requests, RestoreOpensAKeptFileByItsKeyOnly) {
    // The name holds a byte that is not valid UTF-8, while the text is valid. JSON text has to be
    // UTF-8, so such a path could not be relied on to come back from the page unchanged; the
    // numeric key can.
    fs::path latin1 = file("caf\xe9 notes.txt", "du caf\xc3\xa9\n");
    open_choice_ = {latin1.string()};
    ASSERT_EQ(request("open", nullptr), PageReply(Json(nullptr)));
    ASSERT_EQ(page_->calls.back().method, "open");
    const Json key = page_->calls.back().value["file"];
    ASSERT_TRUE(key.is_number_unsigned());
    reset_workspace_state(workspace_, flags_);  // a reload, or the next run after a crash
    page_->calls.clear();
    EXPECT_EQ(request("restore", key), PageReply(Json(nullptr)));
    ASSERT_EQ(page_->methods(), std::vector<std::string>{"open"});
    EXPECT_EQ(page_->calls[0].value["file"], key);
    EXPECT_EQ(page_->streams.back().second, "du caf\xc3\xa9\n");
    // The document gets id 1 again because the reset starts a new workspace state, while the file
    // key stays the same across it.
    EXPECT_EQ(workspace_->borrow()->documents.at(1).path, latin1.string()) << "the path's own bytes";
    // Saved back to that very file, no dialog.
    upload("saved");
    EXPECT_TRUE(request("save", Json{{"id", 1}}));
    EXPECT_EQ(slurp(latin1), "saved");
    // The one dialog is the first open; neither the restore nor the save needed another.
    EXPECT_EQ(dialogs_shown_, 1);
    // Asked for again while open: only brought forward.
    EXPECT_EQ(request("restore", key), PageReply(Json(nullptr)));
    EXPECT_EQ(page_->methods(), (std::vector<std::string>{"open", "activate"}));
}

// The same file from the command line (relative to this process's folder) and
// from the page's recovery at the same moment: read once, one document.
TEST_F(Requests, OneFileArrivingTwiceAtOnceOpensOnce) {
    fs::path q = file("query.sql", "SELECT 1;\n");
    const fs::path before = fs::current_path();
    // The relative name "query.sql" below resolves against the process's current folder, so that
    // has to be dir_ while the tasks run.
    fs::current_path(dir_);
    const FileKey key = keep_file(q.string());
    auto done = std::make_shared<int>(0);
    // This coroutine lambda captures nothing and takes what it needs by value. Parameters are kept
    // in the coroutine's frame, whereas captures stay in the lambda object and could be gone when
    // the coroutine resumes.
    auto count = [](vyr::core::Task<void> t, std::shared_ptr<int> d) -> vyr::core::Task<void> {
        co_await std::move(t);
        ++*d;
    };
    auto restore = [](RequestContext c, FileKey k) -> vyr::core::Task<void> {
        PageReply r = co_await handle_page_request(c, "restore", Json(k));
        EXPECT_EQ(r, PageReply(Json(nullptr)));
    };
    // Both tasks are spawned before settle() lets either finish, so the second request meets the
    // first one's opening still under way. One of them opens the document and the other only
    // activates it.
    vyr::core::spawn_on_ui(count(restore(context(), key), done));
    vyr::core::spawn_on_ui(count(open_files_task({"query.sql"}, page_, workspace_), done));
    settle([&] { return *done == 2; });
    // The current folder belongs to the whole process. It is put back before the first ASSERT, so
    // a failure there cannot leave later tests in the wrong folder.
    fs::current_path(before);
    ASSERT_EQ(*done, 2);
    EXPECT_EQ(page_->methods(), (std::vector<std::string>{"open", "activate"}));
    EXPECT_EQ(page_->streams.size(), 1u);
    auto ws = workspace_->borrow();
    ASSERT_EQ(ws->documents.size(), 1u);
    EXPECT_EQ(ws->documents.begin()->second.path, q.string()) << "the command line's path written out";
    // The note that a file is being opened must be cleared once the work is done, whichever
    // request came first.
    EXPECT_TRUE(ws->opening.empty());
}

TEST_F(Requests, PathsAreWrittenOutFromTheRoot) {
    const std::string here = fs::current_path().native();
    // Only the text is worked on: "." parts and doubled slashes go, so "/srv//x/./y" becomes
    // "/srv/x/y". A trailing slash, an empty path, a URL and bytes that are not UTF-8 come through
    // unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"query.sql", here + "/query.sql"},
        {"./a//b/./c.txt", here + "/a/b/c.txt"},
        {"/srv//x/./y", "/srv/x/y"},
        {"/a/../b", "/a/../b"},  // a link before ".." decides where it leads
        {"/d/folder/", "/d/folder/"},
        {"/", "/"},
        {"", ""},
        {"file:///etc/hostname", "file:///etc/hostname"},
        {"/caf\xe9", "/caf\xe9"},
    };
    for (const auto& [given, want] : cases) EXPECT_EQ(absolute_path_text(given), want) << given;
}

TEST_F(Requests, EmptyFileAndFileAtTheLimitOpen) {
    fs::path empty = file("empty.txt", "");
    // The limit is inclusive: exactly kDocumentLimit bytes open, while one byte more is refused as
    // too_large.
    fs::path full = file("full.txt", std::string(kDocumentLimit, 'z'));
    open_choice_ = {empty.string(), full.string()};
    EXPECT_EQ(request("open", nullptr), PageReply(Json(nullptr)));
    ASSERT_EQ(page_->streams.size(), 2u);
    // An empty file still gets its stream, with no text in it.
    EXPECT_EQ(page_->streams[0].second, "");
    EXPECT_EQ(page_->streams[1].second.size(), kDocumentLimit);
}

TEST_F(Requests, ALongFileIsAnnouncedWithItsNameAndSizeBeforeItsBytes) {
    struct Case {
        std::size_t size;
        std::optional<PageReply> opening_answer;
        std::vector<std::string> order;
    };
    // The order list mixes calls and streams, a stream being written as "$bytes" and its name.
    // That is how the test can tell that "opening" came before the bytes. A file of exactly
    // kOpeningAnnounceBytes is not announced; one byte more is.
    const std::vector<std::string> announced{"opening", "$bytes open1", "open"};
    const Case cases[] = {
        {kOpeningAnnounceBytes, std::nullopt, {"$bytes open1", "open"}},
        {kOpeningAnnounceBytes + 1, std::nullopt, announced},
        // A page that does not take the announcement still gets the file.
        {kOpeningAnnounceBytes + 1, error("UnknownMethod"), announced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // A fresh state closes the long.log of the previous round, so the file is read again and
        // gets id 1 again.
        reset_workspace_state(workspace_, std::make_shared<SessionFlags>());
        page_->order.clear();
        page_->calls.clear();
        if (c.opening_answer) page_->answers["opening"] = *c.opening_answer;
        fs::path long_file = file("long.log", std::string(c.size, 'l'));
        EXPECT_EQ(run(open_document_from_page(long_file.string(), page_, workspace_)), PageReply(Json(nullptr)));
        EXPECT_EQ(page_->order, c.order);
        if (c.order.size() == 3) {
            // The same key as the open that follows: the page puts the progress where that file's tab waits.
            const Json file = page_->calls.back().value["file"];
            EXPECT_TRUE(file.is_number_unsigned() && file.get<FileKey>() > 0) << file;
            EXPECT_EQ(page_->calls[0].value, (Json{{"id", 1}, {"name", "long.log"}, {"size", c.size}, {"file", file}}));
        }
        page_->answers.erase("opening");
    }
}

TEST_F(Requests, AFailedAnnouncementDropsTheDocumentButKeepsItInTheRecentList) {
    fs::path a = file("a.md", "text");
    // The bytes get through and only the closing "open" call fails. The page then knows no such
    // document, so the host must not keep one either.
    page_->answers["open"] = error("Timeout");
    EXPECT_EQ(run(open_document_from_page(a.string(), page_, workspace_)), error("Open"));
    EXPECT_TRUE(workspace_->borrow()->documents.empty());
    EXPECT_EQ(workspace_->borrow()->recent, RecentList{a.string()});
    page_->answers.erase("open");
    // Now the stream itself fails, which has to drop the document in the same way. The scripted
    // "open" answer was removed first, so it cannot be the cause of this error.
    page_->stream_error = "Disconnected";
    EXPECT_EQ(run(open_document_from_page(a.string(), page_, workspace_)), error("Open"));
    EXPECT_TRUE(workspace_->borrow()->documents.empty());
}

TEST_F(Requests, RecentOpensByIndexAndClearEmptiesTheList) {
    fs::path a = file("a.md", "a");
    fs::path b = file("b.md", "b");
    ASSERT_EQ(run(open_document_from_page(a.string(), page_, workspace_)), PageReply(Json(nullptr)));
    ASSERT_EQ(run(open_document_from_page(b.string(), page_, workspace_)), PageReply(Json(nullptr)));
    // The list has the newest file first: b.md at 0 and a.md at 1. With document 1 closed, opening
    // index 1 has to read a.md again, and it gets id 3 because ids are not used twice.
    EXPECT_EQ(request("forget", 1), PageReply(Json(nullptr)));
    EXPECT_EQ(request("recent", 1), PageReply(Json(nullptr)));  // a.md, read again under id 3
    EXPECT_EQ(page_->calls.back().value["id"], 3);
    // Two entries mean that 2 is the first index past the end.
    EXPECT_EQ(request("recent", 2), error("Open"));
    EXPECT_EQ(request("clear", nullptr), PageReply(Json(nullptr)));
    EXPECT_EQ(request("recent", 0), error("Open"));
    EXPECT_EQ(workspace_->borrow()->documents.size(), 2u) << "clear keeps the open documents";
}

TEST_F(Requests, HandedOverFilesReportEachFailureAndGoOn) {
    fs::path a = file("a.txt", "a");
    fs::path big = file("big.txt", std::string(kDocumentLimit + 1, 'b'));
    fs::path c = file("c.txt", "c");
    // This task returns no reply, so the "error" call is how the page learns about big.txt.
    run_void(open_files_task({a.string(), big.string(), c.string()}, page_, workspace_));
    EXPECT_EQ(page_->methods(), (std::vector<std::string>{"open", "error", "open"}));
    EXPECT_EQ(page_->calls[1].value,
              (Json{{"key", "open_error"}, {"name", "big.txt"}, {"path", big.string()}, {"reason", "too_large"}}));
}

TEST_F(Requests, FilesWaitForTheSessionAndOpenAtOnceAfterwards) {
    fs::path a = file("a.txt", "a");
    // Before the session is ready the paths are only kept in pending_files, and nothing reaches
    // the page.
    queue_activated_files({a.string()}, flags_, page_, workspace_);
    EXPECT_EQ(flags_->pending_files, std::vector<std::string>{a.string()});
    EXPECT_TRUE(page_->calls.empty());
    flags_->session_ready = true;
    fs::path b = file("b.txt", "b");
    queue_activated_files({b.string()}, flags_, page_, workspace_);
    settle([&] { return !page_->calls.empty(); });
    // The second call opens its own file and not a.txt, which was queued earlier.
    ASSERT_EQ(page_->calls.size(), 1u);
    EXPECT_EQ(page_->calls[0].value["name"], "b.txt");
}

// ---- saving ------------------------------------------------------------------------

class Saving : public EditorFixture {
protected:
    // Each test starts with notes.md, containing "old", open as document 1. Its "open" call is
    // already in page_->calls, so a test that checks the whole list clears it first.
    void SetUp() override {
        EditorFixture::SetUp();
        target_ = file("notes.md", "old");
        ASSERT_EQ(run(open_document_from_page(target_.string(), page_, workspace_)), PageReply(Json(nullptr)));
    }
    // The names are sorted because a directory iterator gives them in no fixed order.
    std::vector<std::string> folder() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path target_;
};

TEST_F(Saving, DirectSaveReplacesTheFileAndUpdatesTheSnapshot) {
    upload("new text");
    EXPECT_EQ(request("save", Json{{"id", 1}}), PageReply(Json{{"id", 1}, {"recent", {target_.string()}}}));
    EXPECT_EQ(slurp(target_), "new text");
    // Nothing else may be left in the folder, such as a helper file written on the way to
    // replacing the target.
    EXPECT_EQ(folder(), std::vector<std::string>{"notes.md"});
    // The next save compares against what was just written.
    upload("third");
    EXPECT_EQ(request("save", Json{{"id", 1}}), PageReply(Json{{"id", 1}, {"recent", {target_.string()}}}));
    EXPECT_EQ(slurp(target_), "third");
}

TEST_F(Saving, ChangesOnDiskAreConflictsAndStayConflicts) {
    spit(target_, "old!");
    upload("mine");
    EXPECT_EQ(request("save", Json{{"id", 1}}), error("Conflict"));
    EXPECT_EQ(slurp(target_), "old!");
    spit(target_, "old");  // even back as it was, the snapshot decides
    upload("mine");
    // This succeeds only because the refused save left the snapshot at "old". Had it taken over
    // "old!" from the disk, the restored file would count as changed and conflict again.
    EXPECT_EQ(request("save", Json{{"id", 1}}), PageReply(Json{{"id", 1}, {"recent", {target_.string()}}}));
}

// The folder itself stays writable, which on POSIX is enough to replace a file in it by renaming.
// The file's own mode 0444 must stop the save all the same.
TEST_F(Saving, ReadOnlyByModeIsSaveAndThePageHearsWhy) {
    ::chmod(target_.c_str(), 0444);
    upload("mine");
    page_->calls.clear();
    EXPECT_EQ(request("save", Json{{"id", 1}}), error("Save"));
    EXPECT_EQ(slurp(target_), "old");
    ASSERT_EQ(page_->methods(), std::vector<std::string>{"error"});
    EXPECT_EQ(
        page_->calls[0].value,
        (Json{
            {"key", "save_error"}, {"name", "notes.md"}, {"path", target_.string()}, {"reason", "permission_denied"}}));
}

// Save As onto a file the save refuses names that file and the reason; a
// failure before any file was chosen names none.
TEST_F(Saving, ARefusedSaveAsTargetIsNamedToThePageWithTheReason) {
    fs::path locked = dir_ / "locked.md";
    // The failure is handed in as the dialog's result, so locked.md does not have to exist. EACCES
    // must reach the page as "permission_denied", with the path taken from the error.
    save_failure_ = vyr::pieces::DialogIoError{vyr::pieces::DialogIoError::Kind::Os, EACCES, "open", locked.string()};
    upload("mine");
    page_->calls.clear();
    EXPECT_EQ(request("save", Json{{"name", "locked.md"}}), error("Save"));
    ASSERT_EQ(page_->methods(), std::vector<std::string>{"error"});
    EXPECT_EQ(
        page_->calls[0].value,
        (Json{
            {"key", "save_error"}, {"name", "locked.md"}, {"path", locked.string()}, {"reason", "permission_denied"}}));

    save_failure_ = vyr::pieces::DialogIoError{vyr::pieces::DialogIoError::Kind::Os, ENOSPC, "staging", ""};
    upload("mine");
    page_->calls.clear();
    EXPECT_EQ(request("save", Json{{"name", "locked.md"}}), error("Save"));
    EXPECT_TRUE(page_->calls.empty());
}

TEST_F(Saving, TheUploadIsConsumedWhateverTheOutcome) {
    EXPECT_EQ(request("save", Json{{"id", 1}}), error("Save")) << "no upload";
    upload("x");
    EXPECT_EQ(request("save", Json{{"id", 9}}), error("Save")) << "unknown id";
    // Document 1 is open and could be saved, so the error shows that the failed request for id 9
    // had already used up the upload.
    EXPECT_EQ(request("save", Json{{"id", 1}}), error("Save")) << "the upload went with the failed save";
    {
        // The inner block gives the borrowed workspace back before the request, which works on it
        // too. finish_upload returns false because the upload is not whole yet.
        auto ws = workspace_->borrow();
        ASSERT_FALSE(finish_upload(*ws, UploadChunk{"save", "half", 2, 0, false}));
    }
    EXPECT_EQ(request("save", Json{{"id", 1}}), error("Save")) << "an incomplete upload";
    upload(std::string("a\0b", 3));
    EXPECT_EQ(request("save", Json{{"id", 1}}), error("Save")) << "a NUL byte";
    EXPECT_EQ(slurp(target_), "old");
}

// The name has to be a plain file name: a string that is not empty, "." or "..", with no slash,
// backslash or NUL. The backslash is refused even though POSIX would allow it in a name. Each
// round has a fresh upload, so the name alone causes the error.
TEST_F(Saving, DialogPathNamesAreCheckedBeforeAnyDialog) {
    for (Json name :
         {Json("a/b"), Json("a\\b"), Json("."), Json(".."), Json(""), Json(3), Json(std::string("a\0b", 3))}) {
        upload("x");
        EXPECT_EQ(request("save", Json{{"name", name}}), error("Save")) << name.dump();
    }
    upload("x");
    EXPECT_EQ(request("save", Json::object()), error("Save")) << "no name";
    EXPECT_EQ(dialogs_shown_, 0);
}

TEST_F(Saving, SaveAsRegistersANewDocumentAndDropsTheCopiedOne) {
    // The request's name is just the suggestion shown in the dialog. The person picks copy.md
    // instead, and that name is the one in the reply.
    save_choice_ = dir_ / "copy.md";
    upload("copied text");
    PageReply reply = request("save", Json{{"id", 1}, {"copy", true}, {"name", "notes copy.md"}});
    EXPECT_EQ(suggested_, "notes copy.md");
    ASSERT_TRUE(reply);
    // This reply also carries name and file, which a direct save leaves out, since the page does
    // not know the new document yet. The new path goes to the front of the recent list.
    EXPECT_EQ(
        *reply,
        (Json{{"id", 2}, {"name", "copy.md"}, {"recent", {save_choice_->string(), target_.string()}}, {"file", 2}}));
    EXPECT_EQ(kept_file(2), save_choice_->string()) << "the new file is kept for a later reload or recovery";
    EXPECT_EQ(slurp(*save_choice_), "copied text");
    upload("x");
    EXPECT_EQ(request("save", Json{{"id", 1}}), error("Save")) << "id 1 left the map";
    upload("later");
    EXPECT_EQ(request("save", Json{{"id", 2}}),
              (PageReply(Json{{"id", 2}, {"recent", {save_choice_->string(), target_.string()}}})));
    EXPECT_EQ(slurp(*save_choice_), "later");
}

TEST_F(Saving, NonIntegerIdsGoThroughTheDialog) {
    save_choice_ = dir_ / "fresh.md";
    // The string "1" is not taken for the open document 1. Values like these count as no id and
    // lead to Save As, unlike an unknown whole number, which is refused without a dialog.
    for (Json id : {Json("1"), Json(-1), Json(1.5)}) {
        upload("t");
        PageReply reply = request("save", Json{{"id", id}, {"name", "fresh.md"}});
        ASSERT_TRUE(reply) << id.dump();
        EXPECT_EQ((*reply)["name"], "fresh.md");
    }
    EXPECT_EQ(dialogs_shown_, 3);
}

TEST_F(Saving, CancelledOrUnprovenDialogSaves) {
    upload("t");
    // No save_choice_ is set yet, so the dialog counts as cancelled. That answers null, so the
    // page can tell it from a failure.
    EXPECT_EQ(request("save", Json{{"name", "x.md"}}), PageReply(Json(nullptr)));
    EXPECT_EQ(request("save", Json{{"id", 1}}), error("Save")) << "the cancelled save consumed the upload";
    save_choice_ = dir_ / "x.md";
    save_corrupt_ = true;
    upload("t");
    EXPECT_EQ(request("save", Json{{"name", "x.md"}}), error("Save"));
    // Still only notes.md: neither the cancelled save nor the failed one registers a document.
    EXPECT_EQ(workspace_->borrow()->documents.size(), 1u);
}

TEST_F(Saving, ASaveAsThatOutlivesItsRequestStillRegistersTheWrittenFile) {
    save_choice_ = dir_ / "slow.md";
    hold_save_ = true;
    upload("slow text");
    // The result is shared with the coroutine, so the test can still look at it after the task is
    // cancelled. It stays empty if the request never answers.
    auto out = std::make_shared<std::optional<PageReply>>();
    auto body = [](vyr::core::Task<PageReply> t, std::shared_ptr<std::optional<PageReply>> o) -> vyr::core::Task<void> {
        PageReply r = co_await std::move(t);
        o->emplace(std::move(r));
    };
    vyr::core::TaskId id =
        vyr::core::spawn_on_ui(body(handle_page_request(context(), "save", Json{{"name", "slow.md"}}), out));
    // Runs the request as far as the dialog, so that the cancel below hits it while it waits
    // there.
    poster_->run_pending();
    // The channel gives up on the request while the person is still choosing.
    vyr::core::task_cancel(id);
    ASSERT_GT(poster_->delayed_count(), 0u);
    // The delayed entry added last is taken to be the held dialog.
    poster_->fire_delayed(poster_->delayed_count() - 1);  // the person chooses
    settle([&] { return workspace_->borrow()->documents.size() == 2; });
    // The cancelled request gives no reply, yet the file is written and registered, so that work
    // must not depend on the request's own task.
    EXPECT_FALSE(out->has_value());
    EXPECT_EQ(slurp(*save_choice_), "slow text");
    auto ws = workspace_->borrow();
    ASSERT_EQ(ws->documents.count(2), 1u);
    EXPECT_EQ(ws->documents.at(2).path, save_choice_->string());
    EXPECT_EQ(*ws->documents.at(2).snapshot, "slow text");
}

TEST_F(Saving, OpenAndSaveDialogsHoldThePageCallLimitOnlyWhileShown) {
    open_choice_ = {file("a.md", "a").string()};
    EXPECT_EQ(request("open", nullptr), PageReply(Json(nullptr)));
    save_choice_ = dir_ / "b.md";
    upload("b");
    EXPECT_TRUE(request("save", Json{{"name", "b.md"}}).has_value());
    // One hold during each of the two dialogs, the open dialog first.
    EXPECT_EQ(holds_in_dialog_, (std::vector<int>{1, 1}));
    EXPECT_EQ(page_->holds_alive, 0) << "released once the dialogs closed";
}

TEST_F(Requests, AnOpenChoiceMadeAfterTheRequestWasDroppedStillOpens) {
    fs::path a = file("late.md", "late");
    open_choice_ = {a.string()};
    // The open dialog answers only once the request is gone.
    dialogs_->open_many = [this]() -> vyr::core::Task<std::vector<std::string>> {
        // The test fires this timer by hand, so nothing waits in real time. open_choice_ is read
        // only after it, when the request is already cancelled.
        vyr::core::UiTimer wait(60000);
        co_await wait;
        co_return open_choice_;
    };
    // The lambda object is gone after this statement while its coroutine lives on. That works
    // because it captures nothing and gets the context as a parameter.
    vyr::core::TaskId id = vyr::core::spawn_on_ui([](RequestContext c) -> vyr::core::Task<void> {
        PageReply ignored = co_await handle_page_request(c, "open", nullptr);
        (void)ignored;
    }(context()));
    poster_->run_pending();
    vyr::core::task_cancel(id);
    poster_->fire_delayed(poster_->delayed_count() - 1);
    settle([&] { return !page_->calls.empty(); });
    // The page still gets the document, although nobody waits for the request's answer any more.
    ASSERT_EQ(page_->methods(), std::vector<std::string>{"open"});
    EXPECT_EQ(page_->calls[0].value["name"], "late.md");
}

}  // namespace
}  // namespace vyr::editor::testing
