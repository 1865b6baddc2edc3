/*
 * Hands download requests to save_download with the downloads folder pointed into the fixture's
 * directory, then compares the answer given through the responder, the calls the page receives and
 * the files on disk. The page is told through posted work, so the poster has to run before its
 * calls are read. The last test checks by itself how system errors become the reasons the page
 * knows.
 */
#include "support/fixture.hpp"

#include "downloads.hpp"

namespace vyr::editor::testing {
namespace {

namespace wv = vyr::webview;

class Downloads : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        env_.set("XDG_DOWNLOAD_DIR", folder_.c_str());
    }

    // Hands a download to the handler and lets the page hear of it.
    std::optional<wv::Answer> download(std::string url, std::string name) {
        // Shared with the responder's callback, which may outlive this call. It stays empty when
        // no answer came, so the tests assert it before looking inside.
        auto answer = std::make_shared<std::optional<wv::Answer>>();
        wv::DownloadRequest request{7, std::move(url), std::move(name), "application/octet-stream", 12};
        save_download(page_, request,
                      wv::PromptResponder(7, [answer](std::uint64_t, const wv::Answer& a) { *answer = a; }));
        // Running one task can post another, so this goes on until a round runs none.
        while (poster_->run_pending() > 0) {}
        return *answer;
    }
    std::vector<Json> told() const {
        std::vector<Json> out;
        for (const SentCall& call : page_->calls)
            if (call.method == "download") out.push_back(call.value);
        return out;
    }

    vyr::process::testing::EnvGuard env_;
    // Two levels below dir_, so making the folder can mean making its parent too.
    fs::path folder_ = dir_ / "new" / "Downloads";
};

TEST_F(Downloads, ACopyGoesToTheDownloadsFolderMadeWhenMissingUnderAFreeName) {
    auto first = download("blob:vyr-resource://vyr-piece-document-editor/1", "notes.md");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->ok);
    EXPECT_EQ(first->folder, folder_.string());
    EXPECT_EQ(first->name, "notes.md");
    EXPECT_TRUE(fs::is_directory(folder_));
    EXPECT_TRUE(fs::is_regular_file(folder_ / "notes.md")) << "the name is taken before the engine writes";

    // Plays the engine's part of writing the download; the second copy must neither take this name
    // nor touch this text.
    spit(folder_ / "notes.md", "the first copy");
    auto second = download("blob:null/2", "notes.md");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "notes (1).md");
    EXPECT_EQ(slurp(folder_ / "notes.md"), "the first copy");
    EXPECT_EQ(told(), (std::vector<Json>{{{"ok", true}, {"name", "notes.md"}, {"folder", folder_.string()}},
                                         {{"ok", true}, {"name", "notes (1).md"}, {"folder", folder_.string()}}}));
}

// Quick clicks start downloads before any of them is written: each still gets a name of its own.
TEST_F(Downloads, DownloadsStartedTogetherEachKeepTheirOwnName) {
    std::vector<std::string> names;
    // The test writes nothing between the downloads, so the names differ because each answer
    // already left a file under its own name.
    for (int i = 0; i < 5; ++i) {
        auto answer = download("blob:null/" + std::to_string(i), "notes.md");
        ASSERT_TRUE(answer && answer->ok && answer->name);
        names.push_back(*answer->name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"notes.md", "notes (1).md", "notes (2).md", "notes (3).md", "notes (4).md"}));
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(told()[i]["name"], names[i]);
}

TEST_F(Downloads, WhatThePageDidNotMakeIsCancelledUnheard) {
    // An https address, unlike the blob: ones in the other tests, is not the page's own making.
    // The request is still answered, with a refusal, while the page gets no call.
    auto answer = download("https://example.org/report.pdf", "report.pdf");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_TRUE(told().empty());
    EXPECT_FALSE(fs::exists(folder_)) << "no folder is made for it";
}

TEST_F(Downloads, AFolderThatCannotBeUsedCancelsAndTellsThePageWhy) {
    struct Case {
        const char* what;
        fs::path folder;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"a file by the folder's name", dir_ / "file", [&] { spit(dir_ / "file", "x"); }, "not_a_folder"},
        {"a file on the way to it", dir_ / "plain" / "Downloads", [&] { spit(dir_ / "plain", "x"); }, "not_a_folder"},
        {"a link to nothing", dir_ / "dangling", [&] { fs::create_symlink(dir_ / "gone", dir_ / "dangling"); },
         "not_found"},
    };
    for (const Case& c : cases) {
        // Calls pile up over the whole test, and told() is compared with a list of one entry.
        page_->calls.clear();
        c.arrange();
        env_.set("XDG_DOWNLOAD_DIR", c.folder.c_str());
        auto answer = download("blob:null/3", "notes.md");
        ASSERT_TRUE(answer) << c.what;
        EXPECT_FALSE(answer->ok) << c.what;
        // The page hears the requested name unchanged and the folder as the environment names it,
        // along with the reason.
        EXPECT_EQ(told(),
                  (std::vector<Json>{
                      {{"ok", false}, {"name", "notes.md"}, {"folder", c.folder.string()}, {"reason", c.reason}}}))
            << c.what;
    }
}

// The system's errors as the page names them; the others it has no words for.
TEST(DownloadFolderProblems, ErrorsMapToThePagesReasons) {
    struct Case {
        std::errc error;
        std::optional<std::string> reason;
    } cases[] = {
        {std::errc::permission_denied, "permission_denied"},
        {std::errc::read_only_file_system, "read_only_disk"},
        {std::errc::no_such_file_or_directory, "not_found"},
        {std::errc::file_exists, "not_a_folder"},
        {std::errc::not_a_directory, "not_a_folder"},
        {std::errc::no_space_on_device, "disk_full"},
        {std::errc::io_error, std::nullopt},
    };
    // An error without a reason of its own, such as io_error, still carries the system's message
    // as its text.
    for (const Case& c : cases) {
        const std::error_code error = std::make_error_code(c.error);
        const FolderProblem problem = folder_problem(error);
        EXPECT_EQ(problem.reason, c.reason) << error.message();
        EXPECT_EQ(problem.text, error.message());
    }
}

}  // namespace
}  // namespace vyr::editor::testing
