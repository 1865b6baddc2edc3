#include "support/fixture.hpp"

#include "vyr/prefs/store.hpp"

namespace vyr::editor::testing {
namespace {

using Uploads = EditorFixture;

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
    EXPECT_FALSE(chunk(*ws, "recovery", "", 1, full.size(), true));
    EXPECT_EQ(vyr::prefs::prefs_get(kRecoveryKey), full);
    EXPECT_TRUE(ws->recovery_upload.bytes.empty());

    EXPECT_FALSE(chunk(*ws, "recovery", full, 2, 0, false));
    EXPECT_EQ(chunk(*ws, "recovery", "x", 2, full.size(), false), std::optional<std::string>("Invalid"));

    EXPECT_FALSE(chunk(*ws, "recovery", "caf\xc3", 3, 0, false));
    EXPECT_EQ(chunk(*ws, "recovery", "", 3, 4, true), std::optional<std::string>("Invalid"));
    EXPECT_EQ(vyr::prefs::prefs_get(kRecoveryKey), full) << "a text cut inside a character is not stored";

    EXPECT_FALSE(chunk(*ws, "recovery", "", 4, 0, true));
    EXPECT_FALSE(vyr::prefs::prefs_get(kRecoveryKey)) << "an empty stream clears the recovery text";
}

TEST_F(Uploads, RecoveryTextIsPrivate) {
    auto ws = workspace_->borrow();
    EXPECT_FALSE(chunk(*ws, "recovery", R"({"documents":[],"v":1})", 1, 0, false));
    EXPECT_FALSE(chunk(*ws, "recovery", "", 1, 22, true));
    auto path = vyr::prefs::prefs_store_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(fs::status(*path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(RecentList, NewestFirstAtMostTenNoDuplicates) {
    RecentList recent;
    for (int i = 1; i <= 11; ++i) recent_insert(recent, "/d/f" + std::to_string(i));
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/d/f11");
    EXPECT_EQ(recent.back(), "/d/f2");
    recent_insert(recent, "/d/f9");
    EXPECT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/d/f9");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "/d/f9"), 1);

    RecentList other;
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
    EXPECT_EQ(register_document(*ws, "/b", std::make_shared<const std::string>("b")), 1u);
}

}  // namespace
}  // namespace vyr::editor::testing
