/*
 * Exercises the dialog tasks, the staging of saves and the reading of chosen files without any
 * real user interface. The fixture puts a recorder in the present port: a test starts a task,
 * looks at the spec recorded in shown_, then calls answer, which responds and runs the poster so
 * the task can finish. TMPDIR points into a folder of the test's own, so the staged files there
 * can be counted. The tests for pure name and path functions need none of this and use plain TEST.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/pieces/dialogs.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "tests/support/process_testing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vyr::pieces;
using vyr::core::Task;
using vyr::spec::DialogResponse;
using vyr::spec::DialogSpec;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Presentations are recorded instead of shown; TMPDIR is a private folder.
class DialogsTest : public ::testing::Test {
protected:
    // The poster comes first because the reset may leave work for it. Old tasks are dropped and
    // the queue drained before this test's recorder goes into the port.
    void SetUp() override {
        poster_ = &vyr::reactive::testing::TestPoster::install();
        vyr::core::tasks_reset_for_tests();
        poster_->run_pending();
        vyr::core::present_reset_for_tests();
        vyr::core::runtime_ports() = {};
        vyr::core::runtime_ports().present = [this](std::uint64_t id, const DialogSpec& spec) {
            shown_.emplace_back(id, spec);
        };
        ::unsetenv("VYR_TEST_DIALOGS");
        fs::create_directories(dir_ / "tmp");
        const char* old = std::getenv("TMPDIR");
        // An unset variable is kept apart from an empty one, so TearDown can restore either state
        // exactly.
        old_tmpdir_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    }
    // Tasks still waiting are dropped while the fixture's members, the recorder's list and the
    // temporary folder among them, still exist.
    void TearDown() override {
        vyr::core::tasks_reset_for_tests();
        if (old_tmpdir_) ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

    // Runs the task on the UI side and stores its result in out, which has to outlive the task. An
    // empty out means the task has not finished.
    template <class T>
    void start(Task<T> task, std::optional<T>& out) {
        // The lambda captures nothing on purpose: a coroutine frame copies its parameters, but
        // captures would live in body, which is gone once start returns.
        auto body = [](Task<T> t, std::optional<T>* o) -> Task<void> { *o = co_await std::move(t); };
        vyr::core::spawn_on_ui(body(std::move(task), &out));
    }
    // Answers the newest presentation and lets the task resume.
    void answer(DialogResponse response) {
        // ASSERT leaves this helper alone, not the calling test.
        ASSERT_FALSE(shown_.empty());
        // The response goes to the newest id; running the poster then lets the waiting coroutine
        // continue before answer returns.
        vyr::core::present_respond(shown_.back().first, std::move(response));
        poster_->run_pending();
    }
    std::vector<fs::path> staged_files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_ / "tmp")) out.push_back(e.path());
        return out;
    }

    vyr::reactive::testing::TestPoster* poster_ = nullptr;
    // Grows with each presentation within a test, so back() is the dialog started last.
    std::vector<std::pair<std::uint64_t, DialogSpec>> shown_;
    // Made before TMPDIR points inside it.
    vyr::process::testing::TempDir temp_;
    // Initialised from temp_, so it has to stay declared after it: members are built in
    // declaration order.
    fs::path dir_ = temp_.path();
    std::optional<std::string> old_tmpdir_;
};

// ---- choice, prompt, open ------------------------------------------------------

TEST_F(DialogsTest, ChoiceAnswersTheValueOfTheChosenButtonOnly) {
    struct Case {
        // The button number is a position in the list: 1 picks "No" and gives its value 20.
        // Position 2 lies past the two buttons, and the remaining kinds of answer do not name a
        // button, so these give nothing.
        DialogResponse response;
        std::optional<int> value;
    } cases[] = {
        {DialogResponse{DialogResponse::Button{1}}, 20},
        {DialogResponse{DialogResponse::Button{0}}, 10},
        {DialogResponse{DialogResponse::Button{2}}, std::nullopt},
        {DialogResponse{DialogResponse::Text{"x"}}, std::nullopt},
        {DialogResponse{DialogResponse::Paths{{"a"}}}, std::nullopt},
        {DialogResponse{DialogResponse::Cancelled{}}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<std::optional<int>> out;
        start(choice_dialog(ChoiceInput<int>{"Keep?", {{"Yes", 1, 10}, {"No", 2, 20}}, "Really", 7}), out);
        ASSERT_FALSE(shown_.empty());
        // The spec carries the label and the number beside it; the values 10 and 20 stay with the
        // task.
        EXPECT_EQ(shown_.back().second,
                  (DialogSpec{DialogSpec::Message{"Keep?", {{"Yes", 1}, {"No", 2}}, "Really", 7}}));
        answer(c.response);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, c.value);
    }
}

TEST_F(DialogsTest, ChoiceWithoutButtonsAnswersNothing) {
    std::optional<std::optional<int>> out;
    start(choice_dialog(ChoiceInput<int>{"Empty", {}, std::nullopt, 0}), out);
    // With no buttons even position 0 is out of range, so it must not be used as an index.
    answer(DialogResponse{DialogResponse::Button{0}});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, std::nullopt);
}

TEST_F(DialogsTest, PromptFillsItsDefaultsAndAnswersText) {
    PromptInput input = prompt_input_message(prompt_input_text(prompt_input_new("Name"), "draft"), "Pick one");
    // The fields are compared by position: the draft is the third, and the labels come from the
    // translations.
    EXPECT_EQ(input, (PromptInput{"Name", "", "draft", "OK", "Cancel", "Pick one"}));
    std::optional<std::optional<std::string>> out;
    start(prompt_dialog(input), out);
    EXPECT_EQ(shown_.back().second, DialogSpec{input});
    answer(DialogResponse{DialogResponse::Text{"final"}});
    // The outer optional says the task finished, the inner one holds its answer.
    EXPECT_EQ(out, std::optional<std::optional<std::string>>("final"));

    // out still holds "final" here, so the nullopt checked below can come from the second run
    // alone.
    start(prompt_dialog(input), out);
    answer(DialogResponse{DialogResponse::Button{0}});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, std::nullopt);
}

// One answer with three paths shows the difference: the single dialog keeps "/a" and drops the
// rest, the other returns its list in order.
TEST_F(DialogsTest, OpenOneTakesTheFirstPathAndOpenManyTheList) {
    EXPECT_EQ(dialog_open_options().title, "Open");
    std::optional<std::optional<std::string>> one;
    start(open_one_dialog(OpenOptions{"Pick", {{"Text", {"txt"}}}}), one);
    EXPECT_EQ(shown_.back().second, (DialogSpec{DialogSpec::FileOpen{"Pick", {{"Text", {"txt"}}}, false}}));
    answer(DialogResponse{DialogResponse::Paths{{"/a", "/b", "/c"}}});
    EXPECT_EQ(one, std::optional<std::optional<std::string>>("/a"));

    start(open_one_dialog(dialog_open_options()), one);
    // Paths without an entry must end like a cancel.
    answer(DialogResponse{DialogResponse::Paths{}});
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, std::nullopt);

    std::optional<std::vector<std::string>> many;
    start(open_many_dialog(dialog_open_options()), many);
    // This flag in the spec is what sets the two open dialogs apart for whoever shows them.
    EXPECT_TRUE(std::get<DialogSpec::FileOpen>(shown_.back().second.value).multiple);
    answer(DialogResponse{DialogResponse::Paths{{"/a", "/b"}}});
    EXPECT_EQ(many, (std::optional<std::vector<std::string>>{{"/a", "/b"}}));

    start(open_many_dialog(dialog_open_options()), many);
    answer(DialogResponse{DialogResponse::Cancelled{}});
    // An engaged optional holding an empty list: the task did finish.
    EXPECT_EQ(many, (std::optional<std::vector<std::string>>{std::vector<std::string>{}}));
}

// ---- save ----------------------------------------------------------------------

using SaveResult = std::expected<std::optional<std::string>, DialogIoError>;

TEST(StagedNames, LettersDigitsAndThreeMarksStay) {
    // The space and the '?' each turn into one '_', while the dot stays.
    EXPECT_EQ(staged_file_name(4242, "notes 2?.md"), "vyr-save-4242-notes_2_.md");
    EXPECT_EQ(staged_file_name(4242, ""), "vyr-save-4242-untitled");
    // Accented letters, ideographs and an Arabic-Indic digit all count as letters or numbers.
    EXPECT_EQ(staged_file_name(4242, "Résumé-日本_١.txt"), "vyr-save-4242-Résumé-日本_١.txt");
    EXPECT_EQ(staged_file_name(1, "../../etc/passwd"), "vyr-save-1-.._.._etc_passwd");
    // The literal is split because "\xffb" would be read as one longer hex escape. The invalid
    // byte alone becomes '_'.
    EXPECT_EQ(staged_file_name(1,
                               "a\xff"
                               "b"),
              "vyr-save-1-a_b");
}

// Follows one save from end to end: the staged file while the dialog is open, then the target and
// the clean-up after the answer.
TEST_F(DialogsTest, SaveStagesPrivatelyThenWritesTheChosenFile) {
    EXPECT_EQ(save_dialog_options("x").file_name, "untitled.txt");
    EXPECT_EQ(save_dialog_options("x").title, "Save");
    std::optional<SaveResult> out;
    start(save_dialog(save_dialog_file_name(save_dialog_options("hello\n"), "notes 2?.md")), out);

    // No poster run is needed before this: the task stages its file and presents the dialog within
    // start.
    auto staged = staged_files();
    ASSERT_EQ(staged.size(), 1u);
    // Random digits follow the last dash, so just the beginning of the name can be compared.
    std::string prefix = "vyr-save-" + std::to_string(::getpid()) + "-notes_2_.md-";
    // rfind with position 0 can match at the start alone, which makes this a starts-with test.
    EXPECT_EQ(staged[0].filename().string().rfind(prefix, 0), 0u) << staged[0];
    struct stat st {};
    ASSERT_EQ(::stat(staged[0].c_str(), &st), 0);
    // Read and write for the owner and nothing for others, since the content waits here while the
    // dialog is open.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(staged[0]), "hello\n");
    const auto& spec = std::get<DialogSpec::FileSave>(shown_.back().second.value);
    // The dialog gets the name as suggested; the cleaned form is for the staged file.
    EXPECT_EQ(spec.file_name, "notes 2?.md");
    EXPECT_EQ(spec.staged_path, staged[0].string());

    fs::path target = dir_ / "out dir" / "a.md";
    fs::create_directories(target.parent_path());
    // The folder has a space, written as %20 in the URL, so the save works only if the URL is
    // decoded.
    std::string url = "file://" + (dir_ / "out%20dir" / "a.md").string();
    answer(DialogResponse{DialogResponse::Paths{{url, "/ignored"}}});
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->has_value()) << out->error().message;
    // The result repeats the URL as answered, though the write went to the decoded path.
    EXPECT_EQ(**out, url);
    EXPECT_EQ(read_file(target), "hello\n");
    EXPECT_TRUE(staged_files().empty());
}

// The mode 0640 and the foreign owner are set beforehand, so a replacement that simply made a new
// file would show up in the checks below.
TEST_F(DialogsTest, SaveKeepsTheTargetsModeAndOwnerAndReplacesItWhole) {
    fs::path target = dir_ / "doc.txt";
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0640);
    // Tests run as root, which may hand the file to another user.
    const bool root = ::geteuid() == 0;
    // Giving a file away needs root, so for other users the owner is neither changed nor checked.
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    }
    std::optional<SaveResult> out;
    start(save_dialog(save_dialog_options("new")), out);
    answer(DialogResponse{DialogResponse::Paths{{target.string()}}});
    ASSERT_TRUE(out && out->has_value());
    EXPECT_EQ(read_file(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
}

// Save As writes by the rules of Save: through a link, never over a file
// nobody may write.
TEST_F(DialogsTest, SaveWritesThroughALinkAndRefusesAReadOnlyFile) {
    // Three places: a writable file, a link to it and a read-only file.
    fs::path real = dir_ / "real.md", link = dir_ / "link.md", locked = dir_ / "locked.md";
    std::ofstream(real) << "old";
    std::ofstream(locked) << "kept";
    ::chmod(locked.c_str(), 0444);
    fs::create_symlink(real, link);
    std::optional<SaveResult> out;
    start(save_dialog(save_dialog_options("new")), out);
    answer(DialogResponse{DialogResponse::Paths{{link.string()}}});
    ASSERT_TRUE(out && out->has_value()) << out->error().message;
    // Replacing the link itself would also leave "new" under its name, so both the link and the
    // real file are checked.
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
    EXPECT_EQ(read_file(real), "new");

    // Refusal is tried directly and through a link; the link is made in the second round.
    for (const fs::path& refused : {locked, dir_ / "to-locked.md"}) {
        if (refused != locked) fs::create_symlink(locked, refused);
        // Clears the earlier result, so a task that did not finish cannot pass with it.
        out.reset();
        start(save_dialog(save_dialog_options("new")), out);
        answer(DialogResponse{DialogResponse::Paths{{refused.string()}}});
        ASSERT_TRUE(out);
        ASSERT_FALSE(out->has_value()) << refused;
        // Root may write to a 0444 file as far as the kernel's check goes, so under root this
        // error has to come from the save rules.
        EXPECT_EQ(out->error().os_error, EACCES) << refused;
        EXPECT_EQ(out->error().path, refused.string()) << "the failure names the file chosen";
        EXPECT_EQ(read_file(locked), "kept");
        EXPECT_TRUE(staged_files().empty());
    }
}

// A file with several names keeps them all, each seeing the new content.
TEST_F(DialogsTest, SaveKeepsEveryNameOfTheFile) {
    fs::path target = dir_ / "doc.md", other = dir_ / "alias.md";
    std::ofstream(target) << "old";
    // A second hard link: both names now lead to one inode.
    ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    std::optional<SaveResult> out;
    start(save_dialog(save_dialog_options("new")), out);
    answer(DialogResponse{DialogResponse::Paths{{target.string()}}});
    ASSERT_TRUE(out && out->has_value());
    EXPECT_EQ(read_file(other), "new");
    // Renaming a new file over the target would leave "old" under the alias and a link count of 1.
    EXPECT_EQ(fs::hard_link_count(target), 2u);
}

// The longest name a folder takes can be suggested and chosen.
TEST_F(DialogsTest, SaveTakesTheLongestFileName) {
    // One byte plus 127 times the two bytes of é makes 255, the most a name can have on common
    // Linux file systems.
    std::string name = "n";
    while (name.size() < 255) name += "\xc3\xa9";
    ASSERT_EQ(name.size(), 255u);
    std::optional<SaveResult> out;
    start(save_dialog(save_dialog_file_name(save_dialog_options("long"), name)), out);
    // The staged name adds a prefix and random digits to that, so staging works only because the
    // name is shortened.
    ASSERT_EQ(staged_files().size(), 1u);
    // An odd cut through the two-byte characters would leave half of one at the end.
    EXPECT_TRUE(vyr::process::utf8_valid(staged_files()[0].filename().string()));
    fs::path target = dir_ / name;
    answer(DialogResponse{DialogResponse::Paths{{target.string()}}});
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->has_value()) << out->error().message;
    EXPECT_EQ(read_file(target), "long");
    EXPECT_TRUE(staged_files().empty());
}

TEST_F(DialogsTest, SaveCancelledRemovesTheStagedFile) {
    // Four ways to answer without choosing a path. The text "/x" looks like a path but is the
    // wrong kind of answer.
    for (DialogResponse r : {DialogResponse{DialogResponse::Cancelled{}}, DialogResponse{DialogResponse::Paths{}},
                             DialogResponse{DialogResponse::Button{0}}, DialogResponse{DialogResponse::Text{"/x"}}}) {
        std::optional<SaveResult> out;
        start(save_dialog(save_dialog_options("data")), out);
        EXPECT_EQ(staged_files().size(), 1u);
        answer(r);
        ASSERT_TRUE(out);
        // A cancel is a success without a path, not an error.
        EXPECT_EQ(*out, SaveResult(std::nullopt));
        EXPECT_TRUE(staged_files().empty());
    }
}

// The URL is refused before any write is tried, and the staged file is removed as after a cancel.
TEST_F(DialogsTest, SaveToSomethingThatIsNotAFileIsAFailure) {
    std::optional<SaveResult> out;
    start(save_dialog(save_dialog_options("data")), out);
    answer(DialogResponse{DialogResponse::Paths{{"https://example.com/a.txt"}}});
    ASSERT_TRUE(out);
    ASSERT_FALSE(out->has_value());
    EXPECT_EQ(out->error().kind_text(), "unsupported");
    EXPECT_TRUE(staged_files().empty());
}

TEST_F(DialogsTest, AFailedWriteIsAFailure) {
    std::optional<SaveResult> out;
    start(save_dialog(save_dialog_options("data")), out);
    // The parent folder does not exist. The save reports ENOENT and, as the last check shows, does
    // not create the folder.
    answer(DialogResponse{DialogResponse::Paths{{(dir_ / "missing" / "a.txt").string()}}});
    ASSERT_TRUE(out);
    ASSERT_FALSE(out->has_value());
    EXPECT_EQ(out->error().kind, DialogIoError::Kind::Os);
    EXPECT_EQ(out->error().os_error, ENOENT);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// The staged file must outlive the task here, unlike in the other saves.
TEST_F(DialogsTest, ChoosingTheStagedFileItselfKeepsTheContent) {
    std::optional<SaveResult> out;
    start(save_dialog(save_dialog_options("precious")), out);
    fs::path staged = staged_files().at(0);
    // The extra "." makes the text differ from the staged path, so a plain string comparison would
    // miss that both name one file.
    answer(DialogResponse{DialogResponse::Paths{{(staged.parent_path() / "." / staged.filename()).string()}}});
    ASSERT_TRUE(out && out->has_value());
    EXPECT_EQ(read_file(staged), "precious");
}

TEST_F(DialogsTest, DroppingAPendingSaveRemovesTheStagedFile) {
    std::optional<SaveResult> out;
    start(save_dialog(save_dialog_options("data")), out);
    EXPECT_EQ(staged_files().size(), 1u);
    // Destroys the suspended coroutine. No answer arrives, so the removal has to come from the
    // destructor of the staged file in its frame.
    vyr::core::tasks_reset_for_tests();
    EXPECT_TRUE(staged_files().empty());
}

// ---- reading and paths -----------------------------------------------------------

TEST_F(DialogsTest, ReadingStopsAtTheLimit) {
    // The limit is inclusive: ten bytes pass a limit of 10 and eleven do not.
    fs::path ten = dir_ / "ten", eleven = dir_ / "eleven";
    std::ofstream(ten) << "0123456789";
    std::ofstream(eleven) << "0123456789A";
    auto ok = dialog_read_file(ten.string(), 10);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, "0123456789");
    auto big = dialog_read_file(eleven.string(), 10);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().kind_text(), "invalid data");
    // All bits set is the largest limit the type can hold.
    EXPECT_TRUE(dialog_read_file("file://" + ten.string(), ~std::uint64_t{0}));
    auto missing = dialog_read_file((dir_ / "nope").string(), 10);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().os_error, ENOENT);
    EXPECT_EQ(dialog_read_file("https://a/b", 10).error().kind_text(), "unsupported");
    // A file holding more than its metadata says is read on to its end, or to the limit.
    auto status = dialog_read_file("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_TRUE(status->starts_with("Name:")) << *status;
    EXPECT_TRUE(status->ends_with("\n"));
    // Files in /proc usually report a size of 0, so the limit has to be applied to the bytes read,
    // not just to the reported size.
    EXPECT_EQ(dialog_read_file("/proc/self/status", 4).error().kind_text(), "invalid data");
}

// A pipe, a device or a folder must be refused at once: a blocking open or an
// endless read would hold a pool thread for good. A regular file still reads.
TEST_F(DialogsTest, ReadingRefusesAnythingButARegularFileAtOnce) {
    fs::path pipe = dir_ / "pipe";
    // Nobody opens the pipe for writing, so an ordinary blocking open for reading would wait
    // without end.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::path plain = dir_ / "plain";
    std::ofstream(plain) << "text";
    struct Case {
        fs::path path;
        int error;  // 0: read
    } cases[] = {
        {pipe, EINVAL}, {"/dev/zero", EINVAL}, {"/dev/null", EINVAL}, {dir_, EISDIR}, {plain, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Read on a thread of its own, so a stuck read shows up as a failure after five seconds
        // instead of stopping the suite.
        auto read = std::async(std::launch::async, [&] { return dialog_read_file(c.path.string(), 1 << 20); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // A writer that comes and goes ends a reader stuck on the pipe, so the suite goes on.
            int unblock = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (unblock >= 0) ::close(unblock);
            ADD_FAILURE() << "the read did not return";
        }
        // get() waits without a limit, which is why a stuck reader has to be released above first.
        auto got = read.get();
        if (c.error == 0) {
            ASSERT_TRUE(got) << got.error().message;
            EXPECT_EQ(*got, "text");
            continue;
        }
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind, DialogIoError::Kind::Os);
        // The folder reports EISDIR, while the pipe and the devices report EINVAL.
        EXPECT_EQ(got.error().os_error, c.error);
    }
}

TEST_F(DialogsTest, ReadChosenFileRunsOnThePool) {
    fs::path f = dir_ / "f";
    std::ofstream(f) << "abc";
    std::optional<std::expected<std::string, DialogIoError>> out;
    // A limit of 3 equals the length of "abc", so the inclusive bound is checked here too.
    start(read_chosen_file(f.string(), 3), out);
    // The job finishes on another thread at an unknown time, so the poster is run repeatedly until
    // the result arrives; the deadline keeps a lost result from looping forever.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!out && std::chrono::steady_clock::now() < deadline) {
        poster_->run_pending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->has_value()) << out->error().message;
    EXPECT_EQ(**out, "abc");
}

TEST(DialogPaths, AnswerTextsToPaths) {
    struct Case {
        const char* text;
        std::optional<std::string> path;
    } cases[] = {
        {"/docs/a.txt", "/docs/a.txt"},
        {"C:\\docs\\a.txt", "C:\\docs\\a.txt"},
        {"file:///docs/a%20b.txt", "/docs/a b.txt"},
        {"file://localhost/docs/a.txt", "/docs/a.txt"},
        {"file://", std::nullopt},
        {"://", std::nullopt},
        {"https://example.com/a", std::nullopt},
        {"a://b", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(file_url_to_paths(c.text), c.path) << c.text;
}

TEST(DialogPaths, FileNames) {
    struct Case {
        const char* path;
        std::optional<std::string> name;
    } cases[] = {
        {"C:\\docs\\a.txt", "a.txt"}, {"dir/sub/", "sub"}, {"/", std::nullopt}, {"", std::nullopt},
        {"plain", "plain"},           {"a\\b/c", "c"},     {"x//\\", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(path_file_name(c.path), c.name) << c.path;
}

}  // namespace
