/*
 * Checks how command lines and wake requests become batches of documents to open. Scanning picks
 * the documents out of the arguments, waking moves web links to the URL queue and holds the rest
 * until a handler is installed, and posted work delivers the batches when the test poster runs.
 * Queues, ports and handler are process-wide, so the fixture empties them before a test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "vyr/core/runtime/documents.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/core/runtime/urls.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "tests/support/process_testing.hpp"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        poster_ = &vyr::reactive::testing::TestPoster::install();
        poster_->run_pending();
        fs::create_directories(dir_ / "folder");
        file_ = (dir_ / "notes.md").string();
        std::ofstream(file_) << "x";
        vyr::core::runtime_ports() = {};
        // Start with an empty queue and no handler: drain into a handler whose owner then goes.
        auto owner = vyr::reactive::reactive_create_root_owner();
        vyr::reactive::reactive_with_owner(
            owner, [] { vyr::core::documents_install_handler([](std::vector<std::string>) {}); });
        // The drain must run while the handler's owner is alive, since disposing the owner removes
        // the handler and would leave the batches queued.
        poster_->run_pending();
        vyr::reactive::reactive_dispose_owner(owner);
        vyr::core::drain_urls();
    }
    vyr::reactive::testing::TestPoster* poster_ = nullptr;
    vyr::process::testing::TempDir temp_;
    // Initialised from temp_, so it must stay declared after it.
    fs::path dir_ = temp_.path();
    std::string file_;
};

TEST_F(DocumentsTest, Grammar) {
    std::string folder = (dir_ / "folder").string();
    struct Case {
        Args args;
        Args taken;
    } cases[] = {
        {{}, {}},
        {{"--vyr-open-files", "plain", "-x", "--vyr-open-url", "other"}, {"plain", "-x", "--vyr-open-url", "other"}},
        {{"--vyr-open-url"}, {}},
        {{"--vyr-open-url", file_}, {file_}},
        {{"--vyr-open-file", "https://a"}, {"https://a"}},
        {{"https://example.org/x", "mailto:a@b", "-v", "--unknown"}, {"https://example.org/x"}},
        // A folder and a missing file are taken, for the application to say why they do not open.
        {{folder, file_, "", (dir_ / "missing").string()}, {folder, file_, (dir_ / "missing").string()}},
        {{"-platform", "offscreen", "--style", "Fusion", "-reverse", "notes.md"}, {"notes.md"}},
        {{"-style"}, {}},
    };
    // The plural option takes everything after it, even words that look like options, while the
    // singular ones take a single value as it stands. Without them, the value of "-platform" or
    // "--style" is skipped together with its option; "-reverse" has no value, so "notes.md"
    // survives. An option at the end with its value missing yields nothing.
    for (const auto& c : cases) EXPECT_EQ(vyr::core::open_requests_scan(c.args, false), c.taken);
}

TEST_F(DocumentsTest, ForwardedRelativePathsAreNotResolvedHere) {
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    EXPECT_EQ(vyr::core::open_requests_scan({"notes.md"}, false), (Args{"notes.md"}));
    // The file exists in the current folder, yet with the flag set its relative name is dropped:
    // it was meant for the sender's folder. The value of "-platform" is still skipped, even when
    // it looks like an absolute path.
    EXPECT_EQ(vyr::core::open_requests_scan({"notes.md", file_}, true), (Args{file_}));
    EXPECT_EQ(vyr::core::open_requests_scan({"/no/such/file", "-platform", "/was/made/absolute"}, true),
              (Args{"/no/such/file"}));
    // Leaves the temporary folder, so later tests do not inherit it as their working directory.
    ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(DocumentsTest, WakeSplitsUrlsAndQueuesBatchesUntilAHandlerExists) {
    vyr::core::documents_wake(
        {"C:\\x.txt", "notes.md", "file:///tmp/a", "web+x:thing", "https://h/p", "", "/abs/path"});
    vyr::core::documents_wake({"second"});
    // Of seven entries, "web+x:thing" and the https link go to the URL queue and the empty one is
    // dropped. A single letter before a colon is a drive and not a scheme, and file URLs stay with
    // the documents.
    EXPECT_EQ(vyr::core::urls_queued(), 2u);
    poster_->run_pending();  // no handler yet: batches stay
    std::vector<Args> batches;
    auto owner = vyr::reactive::reactive_create_root_owner();
    vyr::reactive::reactive_with_owner(owner, [&] {
        vyr::core::documents_install_handler([&](std::vector<std::string> b) { batches.push_back(std::move(b)); });
    });
    poster_->run_pending();
    EXPECT_EQ(batches, (std::vector<Args>{{"C:\\x.txt", "notes.md", "file:///tmp/a", "/abs/path"}, {"second"}}));

    // Disposing the owner that installed the handler empties the slot.
    vyr::reactive::reactive_dispose_owner(owner);
    vyr::core::documents_wake({"later"});
    poster_->run_pending();
    // The "later" batch stays queued without a handler; the next SetUp drains it.
    EXPECT_EQ(batches.size(), 2u);
}

TEST_F(DocumentsTest, ForwardedCommandLineBringsAWindowForward) {
    int forward = 0;
    vyr::core::runtime_ports().window_bring_forward = [&] { ++forward; };
    vyr::core::open_requests_parse({file_});
    EXPECT_EQ(forward, 1);
}

TEST_F(DocumentsTest, AppSchemeUrl) {
    ::unsetenv("VYR_APP_SCHEME");
    // An unset, empty or unreadable variable falls back to "editor". The variable is read again on
    // each call, so changes take effect at once.
    EXPECT_EQ(vyr::core::app_scheme_url("settings"), "editor://settings");
    ::setenv("VYR_APP_SCHEME", "", 1);
    EXPECT_EQ(vyr::core::app_scheme_url("a"), "editor://a");
    ::setenv("VYR_APP_SCHEME", "vyrx", 1);
    EXPECT_EQ(vyr::core::app_scheme_url("a"), "vyrx://a");
    ::setenv("VYR_APP_SCHEME", "vy\xffrx", 1);  // not UTF-8: unreadable
    EXPECT_EQ(vyr::core::app_scheme_url("a"), "editor://a");
    ::unsetenv("VYR_APP_SCHEME");
}

TEST(DocumentsArgsTest, OwnCommandLineIsReadOnce) {
    (void)vyr::core::open_requests_from_args();
    EXPECT_TRUE(vyr::core::open_requests_from_args().empty());
}

}  // namespace
