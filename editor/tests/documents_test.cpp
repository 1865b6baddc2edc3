/*
 * Drives chunked uploads, the record of kept files, the recent list and the document ids, and
 * checks the state each leaves behind. Uploads gather bytes in the borrowed WorkspaceState, and a
 * finished recovery text moves on to the preference store, where the record of kept files also
 * lives. The two are tied by order: the record must be written before a recovery text that may
 * name its files, and clearing that text drops kept files that are no longer open.
 */
#include "support/fixture.hpp"

#include "vyr/prefs/store.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::editor::testing {
namespace {

using Uploads = EditorFixture;

// An empty result means the chunk was accepted, so EXPECT_FALSE around a call reads as "no error";
// a refusal returns its name, such as Invalid.
std::optional<std::string> chunk(WorkspaceState& ws, const char* method, std::string bytes, std::uint64_t stream,
                                 std::uint64_t offset, bool end) {
    return finish_upload(ws, UploadChunk{method, std::move(bytes), stream, offset, end});
}

TEST_F(Uploads, ChunkRulesAndTheEmptyingOfAFailedUpload) {
    struct Step {
        const char* what;
        std::string bytes;
        std::uint64_t stream, offset;
        bool end;
        std::optional<std::string> result;
        std::string held;
        bool complete;
    };
    // The steps share one upload, so each starts from what the last one left. After abc and de
    // five bytes are held, so offset 4 is refused and the held bytes are dropped. Stream 7 at
    // offset 2 fails although two bytes are held, because they belong to stream 6; a new stream
    // has to start at 0. The end flag goes with an empty chunk, and an empty chunk with the end
    // flag.
    const Step steps[] = {
        {"start", "abc", 6, 0, false, std::nullopt, "abc", false},
        {"continue", "de", 6, 3, false, std::nullopt, "abcde", false},
        {"wrong offset", "x", 6, 4, false, "Invalid", "", false},
        {"restart", "ab", 6, 0, false, std::nullopt, "ab", false},
        {"another stream mid-way", "x", 7, 2, false, "Invalid", "", false},
        {"another stream from 0 replaces", "q", 7, 0, false, std::nullopt, "q", false},
        {"bytes with the end flag", "z", 7, 1, true, "Invalid", "", false},
        {"restart", "q", 8, 0, false, std::nullopt, "q", false},
        {"empty chunk without end", "", 8, 1, false, "Invalid", "", false},
        {"empty stream", "", 9, 0, true, std::nullopt, "", true},
        {"nothing after the end", "x", 9, 0 + 1, false, "Invalid", "", false},
    };
    auto ws = workspace_->borrow();
    for (const Step& s : steps) {
        EXPECT_EQ(chunk(*ws, "save", s.bytes, s.stream, s.offset, s.end), s.result) << s.what;
        EXPECT_EQ(ws->save_upload.bytes, s.held) << s.what;
        EXPECT_EQ(ws->save_upload.complete, s.complete) << s.what;
    }
    EXPECT_EQ(chunk(*ws, "other", "x", 1, 0, false), std::optional<std::string>("Invalid"));
    EXPECT_FALSE(ws->recovery_upload.complete);
}

TEST_F(Uploads, SaveUploadLimit) {
    auto ws = workspace_->borrow();
    // With an even limit the two halves fill it exactly, so the third chunk has the right offset
    // and is refused for its one byte too many.
    std::string half(kSaveUploadLimit / 2, 'a');
    EXPECT_FALSE(chunk(*ws, "save", half, 1, 0, false));
    EXPECT_FALSE(chunk(*ws, "save", half, 1, half.size(), false));
    EXPECT_EQ(chunk(*ws, "save", "a", 1, kSaveUploadLimit, false), std::optional<std::string>("Invalid"));
    EXPECT_TRUE(ws->save_upload.bytes.empty());
}

TEST_F(Uploads, RecoveryTextIsStoredRemovedOrRefused) {
    auto ws = workspace_->borrow();
    std::string full(kRecoveryUploadLimit, 'r');
    EXPECT_FALSE(chunk(*ws, "recovery", full, 1, 0, false));
    // The end chunk, whose offset is the full length, stores the text and empties the upload's
    // buffer.
    EXPECT_FALSE(chunk(*ws, "recovery", "", 1, full.size(), true));
    EXPECT_EQ(vyr::prefs::prefs_get(kRecoveryKey), full);
    EXPECT_TRUE(ws->recovery_upload.bytes.empty());

    EXPECT_FALSE(chunk(*ws, "recovery", full, 2, 0, false));
    EXPECT_EQ(chunk(*ws, "recovery", "x", 2, full.size(), false), std::optional<std::string>("Invalid"));

    // The byte c3 opens a two-byte character that a later chunk could still finish, so the check
    // waits for the end. Offset 4 is the right one there, which leaves the text itself as the
    // reason for the refusal.
    EXPECT_FALSE(chunk(*ws, "recovery", "caf\xc3", 3, 0, false));
    EXPECT_EQ(chunk(*ws, "recovery", "", 3, 4, true), std::optional<std::string>("Invalid"));
    EXPECT_EQ(vyr::prefs::prefs_get(kRecoveryKey), full) << "a text cut inside a character is not stored";

    EXPECT_FALSE(chunk(*ws, "recovery", "", 4, 0, true));
    EXPECT_FALSE(vyr::prefs::prefs_get(kRecoveryKey)) << "an empty stream clears the recovery text";
}

TEST_F(Uploads, RecoveryTextIsPrivate) {
    auto ws = workspace_->borrow();
    EXPECT_FALSE(chunk(*ws, "recovery", R"({"documents":[],"v":1})", 1, 0, false));
    // 22 is the length of the JSON text in bytes; with another offset the end chunk would be
    // refused.
    EXPECT_FALSE(chunk(*ws, "recovery", "", 1, 22, true));
    auto path = vyr::prefs::prefs_store_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(fs::status(*path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

using KeptFiles = EditorFixture;

// The record survives the store's text format whatever bytes a path holds, and
// keeps the newest files up to its limit.
TEST_F(KeptFiles, KeysStayWithTheirPathsAndTheOldestGoPastTheLimit) {
    const std::string odd[] = {"/d/caf\xe9.txt", "/d/100%/x\ny=z\\w", std::string("/d/\x01\xff\x7f", 6), "/d/é.md"};
    FileKey keys[4];
    for (int i = 0; i < 4; ++i) keys[i] = keep_file(odd[i]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(keep_file(odd[i]), keys[i]) << "one key per path";
        EXPECT_EQ(kept_file(keys[i]), odd[i]);
    }
    EXPECT_TRUE(vyr::process::utf8_valid(*vyr::prefs::prefs_get(kKeptFilesKey)));
    EXPECT_FALSE(kept_file(0));
    EXPECT_FALSE(kept_file(keys[3] + 1));

    // keys[0] is kept anew, so it is the newest when the others go.
    keep_file(odd[0]);
    // With odd[0] renewed, these make three files more than the limit, so the three oldest go:
    // odd[1] to odd[3]. Without the renewal odd[0] would go and odd[3] would stay.
    for (std::size_t i = 0; i < kKeptFilesLimit - 1; ++i) keep_file("/d/n" + std::to_string(i));
    EXPECT_EQ(kept_file(keys[0]), odd[0]);
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(kept_file(keys[i])) << odd[i];
    EXPECT_NE(keep_file(odd[1]), keys[1]) << "a key is never given to another file";

    prune_kept_files([](std::string_view path) { return path == "/d/n3"; });
    EXPECT_FALSE(kept_file(keys[0]));
    EXPECT_EQ(kept_file(keep_file("/d/n3")), "/d/n3");
}

TEST_F(KeptFiles, ABrokenRecordKeepsNothing) {
    // Each text is broken in its own way: no JSON, an escape with G as a hexadecimal digit, a next
    // key that file 1 already has, a negative next key, and an array in place of the object.
    for (const char* stored : {"not json", R"({"next":2,"files":[[1,"%G0"]]})", R"({"next":1,"files":[[1,"/a"]]})",
                               R"({"next":-1,"files":[]})", R"([[1,"/a"]])"}) {
        ASSERT_TRUE(vyr::prefs::prefs_set(kKeptFilesKey, stored));
        EXPECT_FALSE(kept_file(1)) << stored;
    }
    EXPECT_EQ(keep_file("/a"), 1u) << "and starts again";
}

// Once the page has nothing to recover, only the files still open stay kept.
TEST_F(KeptFiles, AnEmptyRecoveryTextLeavesOnlyTheOpenFiles) {
    const FileKey open = keep_file("/d/open.txt");
    const FileKey closed = keep_file("/d/closed.txt");
    auto ws = workspace_->borrow();
    register_document(*ws, "/d/open.txt", std::make_shared<const std::string>("x"));
    EXPECT_FALSE(chunk(*ws, "recovery", "{}", 1, 0, false));
    EXPECT_FALSE(chunk(*ws, "recovery", "", 1, 2, true));
    EXPECT_TRUE(kept_file(closed)) << "a stored recovery text may still name it";
    EXPECT_FALSE(chunk(*ws, "recovery", "", 2, 0, true));
    EXPECT_TRUE(kept_file(open));
    EXPECT_FALSE(kept_file(closed));
}

// Files opened together write the record once, and at the latest before a
// recovery text that may name them is stored, or after a bounded number.
TEST_F(KeptFiles, ABatchWritesTheRecordOnceYetNeverAfterTheRecoveryTextNamingIt) {
    // Reads the raw text in the store, because kept_file also answers for files whose record is
    // still waiting to be written. A missing record reads as empty text.
    auto stored = [] { return vyr::prefs::prefs_get(kKeptFilesKey).value_or(""); };
    keep_file("/d/before.txt");
    EXPECT_NE(stored().find("/d/before.txt"), std::string::npos) << "outside a batch, written at once";
    FileKey a = 0;
    {
        KeptFilesBatch outer;
        a = keep_file("/d/a.txt");
        {
            KeptFilesBatch inner;  // a second batch meanwhile (files forwarded by another instance)
            keep_file("/d/b.txt");
        }
        EXPECT_EQ(kept_file(a), "/d/a.txt");
        EXPECT_EQ(stored().find("/d/a.txt"), std::string::npos)
            << "not written once a file, nor as the inner batch ends";
        {
            auto ws = workspace_->borrow();
            EXPECT_FALSE(chunk(*ws, "recovery", "{}", 1, 0, false));
            EXPECT_FALSE(chunk(*ws, "recovery", "", 1, 2, true));
        }
        EXPECT_NE(stored().find("/d/b.txt"), std::string::npos) << "written before the recovery text";
        // The count starts anew with the write before the recovery text, so the last file of this
        // loop is the one that fills it, and last.txt begins the next count and waits.
        for (std::size_t i = 0; i < kKeptFilesWriteEvery; ++i) keep_file("/d/n" + std::to_string(i) + ".txt");
        EXPECT_NE(stored().find("/d/n" + std::to_string(kKeptFilesWriteEvery - 1) + ".txt"), std::string::npos)
            << "a long batch writes every so many";
        keep_file("/d/last.txt");
        EXPECT_EQ(stored().find("/d/last.txt"), std::string::npos);
    }
    EXPECT_NE(stored().find("/d/last.txt"), std::string::npos) << "written as the batch ends";
    EXPECT_EQ(kept_file(a), "/d/a.txt") << "read back from the store";
}

TEST(RecentList, NewestFirstAtMostTenNoDuplicates) {
    RecentList recent;
    // Eleven paths for ten places: f1 falls off the end. Inserting f9 again later moves it to the
    // front instead of adding a second entry.
    for (int i = 1; i <= 11; ++i) recent_insert(recent, "/d/f" + std::to_string(i));
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/d/f11");
    EXPECT_EQ(recent.back(), "/d/f2");
    recent_insert(recent, "/d/f9");
    EXPECT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/d/f9");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "/d/f9"), 1);

    RecentList other;
    // Paths that differ in case are two entries, and a folder keeps its trailing slash. The empty
    // path and those made of separators alone are not taken, so three of six remain.
    for (const char* path : {"/d/A.txt", "/d/a.txt", "/d/folder/", "", "///", "\\\\"}) recent_insert(other, path);
    EXPECT_EQ(other, (RecentList{"/d/folder/", "/d/a.txt", "/d/A.txt"}));
}

TEST(RecentList, DocumentIdsCountFromOnePerState) {
    WorkspaceState ws;
    auto snap = std::make_shared<const std::string>("x");
    EXPECT_EQ(register_document(ws, "/a", snap), 1u);
    EXPECT_EQ(register_document(ws, "/b", snap), 2u);
    EXPECT_EQ(document_with_path(ws, "/b"), std::optional<DocumentId>(2));
    EXPECT_FALSE(document_with_path(ws, "/B"));
    EXPECT_EQ(ws.recent, (RecentList{"/b", "/a"}));
}

TEST_F(Uploads, ADisconnectForgetsTheConnectionAndIdsStartAgain) {
    flags_->session_ready = true;
    {
        // The borrow ends with this block, so the reset runs without it. Left to be forgotten are
        // a document, a recent entry and an unfinished upload.
        auto ws = workspace_->borrow();
        register_document(*ws, "/a", std::make_shared<const std::string>("a"));
        ASSERT_FALSE(chunk(*ws, "save", "half", 1, 0, false));
    }
    reset_workspace_state(workspace_, flags_);
    EXPECT_FALSE(flags_->session_ready);
    auto ws = workspace_->borrow();
    EXPECT_TRUE(ws->documents.empty());
    EXPECT_TRUE(ws->recent.empty());
    EXPECT_TRUE(ws->save_upload.bytes.empty());
    // The document /a had id 1 before the reset, so an id means something within one connection
    // only.
    EXPECT_EQ(register_document(*ws, "/b", std::make_shared<const std::string>("b")), 1u);
}

}  // namespace
}  // namespace vyr::editor::testing
