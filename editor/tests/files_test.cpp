#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "files.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/log.hpp"
#include "tests/support/process_testing.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::editor::save_atomically;
using vyr::editor::save_error_name;
using vyr::editor::SaveError;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void spit(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        target_ = dir_ / "notes.md";
        spit(target_, "old text");
    }
    // Everything in the folder besides the named entries: leftovers of a save.
    std::vector<std::string> strays(std::initializer_list<std::string> known) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::string name = e.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
        }
        return out;
    }
    vyr::process::testing::TempDir temp_;
    fs::path dir_ = temp_.path(), target_;
};

TEST_F(SaveTest, UntouchedFileIsReplacedKeepingItsModeAndLeavingNoTemporary) {
    ::chmod(target_.c_str(), 0640);
    ASSERT_TRUE(save_atomically(target_.string(), "old text", "new text"));
    EXPECT_EQ(slurp(target_), "new text");
    struct stat st {};
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(strays({"notes.md"}).empty());
}

TEST_F(SaveTest, EmptyTextEmptiesTheFile) {
    ASSERT_TRUE(save_atomically(target_.string(), "old text", ""));
    EXPECT_EQ(slurp(target_), "");
}

TEST_F(SaveTest, RelativePathIsSavedAgainstTheCurrentFolder) {
    fs::path before = fs::current_path();
    fs::current_path(dir_);
    auto saved = save_atomically("notes.md", "old text", "relative");
    fs::current_path(before);
    ASSERT_TRUE(saved);
    EXPECT_EQ(slurp(target_), "relative");
}

// Each case changes the target behind the editor's back, then saves against the old snapshot.
TEST_F(SaveTest, ChangedOrUnsafeTargetsAreRefusedAndLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        SaveError error;
        std::optional<std::string> after;  // expected content, none: no file
    } cases[] = {
        {"one byte appended", [](const fs::path& p) { spit(p, "old text!"); }, SaveError::Conflict, "old text!"},
        {"same size, one byte changed", [](const fs::path& p) { spit(p, "old tExt"); }, SaveError::Conflict,
         "old tExt"},
        {"deleted", [](const fs::path& p) { fs::remove(p); }, SaveError::Conflict, std::nullopt},
        {"read-only", [](const fs::path& p) { ::chmod(p.c_str(), 0444); }, SaveError::Denied, "old text"},
        // clang-format off
        {"a directory", [](const fs::path& p) { fs::remove(p); fs::create_directory(p); }, SaveError::Conflict,
         std::nullopt},
        // clang-format on
        {"a link that leads nowhere",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_symlink("gone.md", p);
         },
         SaveError::Conflict, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(target_, ec);
        spit(target_, "old text");
        c.change(target_);
        auto saved = save_atomically(target_.string(), "old text", "new text");
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), c.error);
        if (c.after) {
            EXPECT_EQ(slurp(target_), *c.after);
        }
        EXPECT_TRUE(strays({"notes.md"}).empty());
        ::chmod(target_.c_str(), 0644);
    }
}

// A document opened through a link was read from the file it leads to: saves
// write that file, in its own folder, and leave the link as it is.
TEST_F(SaveTest, SavingThroughALinkWritesTheFileItLeadsTo) {
    fs::create_directory(dir_ / "links");
    fs::path link = dir_ / "links" / "link.md";
    fs::create_symlink("../notes.md", link);

    auto first = save_atomically(link.string(), "old text", "new text");
    ASSERT_TRUE(first) << save_error_name(first.error());
    auto second = save_atomically(link.string(), "new text", "newer text");
    ASSERT_TRUE(second) << save_error_name(second.error());
    EXPECT_EQ(slurp(target_), "newer text");
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), "../notes.md");
    EXPECT_TRUE(strays({"notes.md", "links"}).empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "links"), fs::directory_iterator()), 1);

    spit(target_, "theirs now");
    auto changed = save_atomically(link.string(), "newer text", "mine");
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(), SaveError::Conflict);
    EXPECT_EQ(slurp(target_), "theirs now");
}

// A change that lands after the content was compared is still refused: the
// file's metadata is looked at again right before the rename.
TEST_F(SaveTest, AChangeAfterTheComparisonIsAConflict) {
    // As a file that nobody touched for a while, so that any write shows in its time.
    struct timespec old_times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, target_.c_str(), old_times, 0), 0);
    vyr::editor::SaveHooks hooks;
    hooks.after_compare = [&] { spit(target_, "old tExt"); };
    auto saved = save_atomically(target_.string(), "old text", "new text", hooks);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), SaveError::Conflict);
    EXPECT_EQ(slurp(target_), "old tExt");
    EXPECT_TRUE(strays({"notes.md"}).empty());
}

// A write that lands after the last look at the file, right before the
// replace, is not lost either: what the replace took out is compared again.
TEST_F(SaveTest, AWriteRightBeforeTheReplaceIsAConflictAndStays) {
    for (std::string theirs : {"old tExt", "appended old text"}) {
        SCOPED_TRACE(theirs);
        spit(target_, "old text");
        vyr::editor::SaveHooks hooks;
        hooks.before_replace = [&] { spit(target_, theirs); };
        auto saved = save_atomically(target_.string(), "old text", "new text", hooks);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), SaveError::Conflict);
        EXPECT_EQ(slurp(target_), theirs);
        EXPECT_TRUE(strays({"notes.md"}).empty());
    }
}

// Every name of the file sees the saved text, and the file keeps the
// attributes the user gave it.
TEST_F(SaveTest, TheSavedFileKeepsItsOtherNamesAndItsAttributes) {
    fs::path other = dir_ / "other.md";
    ASSERT_EQ(::link(target_.c_str(), other.c_str()), 0);
    const bool attributes = ::setxattr(target_.c_str(), "user.tag", "draft", 5, 0) == 0;
    ASSERT_TRUE(save_atomically(target_.string(), "old text", "new text"));
    EXPECT_EQ(slurp(other), "new text");
    EXPECT_EQ(fs::hard_link_count(target_), 2u);
    if (attributes) {
        char value[16];
        EXPECT_EQ(::getxattr(other.c_str(), "user.tag", value, sizeof value), 5);
    }
    // Its other name changed behind the editor's back: a conflict, as for the first.
    spit(other, "theirs");
    auto changed = save_atomically(target_.string(), "new text", "mine");
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(), SaveError::Conflict);
    EXPECT_EQ(slurp(target_), "theirs");
    EXPECT_TRUE(strays({"notes.md", "other.md"}).empty());
}

// Tests run as root, which may hand a file to anyone and act as anyone.
// A save onto a real full or read-only disk: a 64 KiB tmpfs mounted in a mount
// namespace of a child's own (with a user namespace when not root), which goes
// with the child and is never seen outside it.
namespace small_disk {

enum Outcome : int { kRefusedAsExpected = 0, kSaved, kOtherError, kFileChanged, kNotLogged, kNoNamespace = 90 };

bool write_text(const char* path, std::string_view text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

bool enter_private_mounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        if (!write_text("/proc/self/setgroups", "deny") ||
            !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Nothing mounted here travels back to the parent's namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

struct Lines : vyr::process::Logger {
    std::string text;
    bool enabled(vyr::process::Level, std::string_view) const override { return true; }
    void log(const vyr::process::Record& r) override { (text += r.message) += '\n'; }
    void flush() override {}
};

// Runs in the child: the outcome as its exit status.
int save_on(const fs::path& folder, bool read_only, SaveError expected, const char* logged) {
    const fs::path disk = folder / "disk";
    fs::create_directories(disk);
    if (!enter_private_mounts() || ::mount("vyr-small-disk", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        return kNoNamespace;
    const fs::path target = disk / "notes.md";
    spit(target, "old text");
    if (read_only) {
        if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return kNoNamespace;
    } else {
        // Fill the disk to its last byte.
        const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {}
        while (::write(fd, "f", 1) > 0) {}
        ::close(fd);
    }
    Lines lines;
    vyr::process::exchange_logger_for_tests(&lines);
    vyr::process::set_max_level(vyr::process::Level::Warn);
    auto saved = save_atomically(target.string(), "old text", std::string(8192, 'n'));
    vyr::process::exchange_logger_for_tests(nullptr);
    if (saved) return kSaved;
    if (saved.error() != expected) return kOtherError;
    if (slurp(target) != "old text") return kFileChanged;
    if (lines.text.find(target.string()) == std::string::npos || lines.text.find(logged) == std::string::npos)
        return kNotLogged;
    return kRefusedAsExpected;
}

}  // namespace small_disk

TEST_F(SaveTest, AFullOrReadOnlyDiskIsNamedLoggedAndTheFileStays) {
    struct Case {
        const char* what;
        bool read_only;
        SaveError error;
        const char* logged;
    } cases[] = {
        {"a full disk", false, SaveError::DiskFull, "No space left on device"},
        {"a read-only disk", true, SaveError::ReadOnlyDisk, "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(small_disk::save_on(dir_ / c.what, c.read_only, c.error, c.logged));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == small_disk::kNoNamespace) GTEST_SKIP() << "no mount namespace for a small disk here";
        EXPECT_EQ(WEXITSTATUS(status), small_disk::kRefusedAsExpected)
            << "1: saved, 2: another error, 3: the file changed, 4: not logged with the path and the cause";
    }
}

class SaveOwnerTest : public SaveTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
        SaveTest::SetUp();
    }
};

TEST_F(SaveOwnerTest, TheSavedFileKeepsItsOwnerAndGroup) {
    ASSERT_EQ(::chown(target_.c_str(), 4321, 4322), 0);
    ::chmod(target_.c_str(), 0664);
    ASSERT_TRUE(save_atomically(target_.string(), "old text", "new text"));
    struct stat st {};
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(slurp(target_), "new text");
}

// In a folder anyone may write, another user could replace root's file by the
// rename, and would then own it. Each case saves as that user, in a child.
TEST_F(SaveOwnerTest, AFileTheUserMayNotWriteOrTakeOverIsRefused) {
    constexpr uid_t kUser = 4321;
    ::chmod(dir_.c_str(), 0777);
    struct Case {
        const char* what;
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"root's file, writable by root only", 0, 0644},
        {"root's file the user's group may write", 0, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spit(target_, "old text");
        ASSERT_EQ(::chown(target_.c_str(), c.owner, kUser), 0);
        ASSERT_EQ(::chmod(target_.c_str(), c.mode), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(3);
            if (::access(dir_.c_str(), W_OK | X_OK) != 0) ::_exit(4);
            auto saved = save_atomically(target_.string(), "old text", "new text");
            ::_exit(saved ? 0 : saved.error() == SaveError::Denied ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "the user cannot reach " << dir_;
        EXPECT_EQ(WEXITSTATUS(status), 1) << "0: saved, 2: conflict, 3: could not become the user";
        EXPECT_EQ(slurp(target_), "old text");
        struct stat st {};
        ASSERT_EQ(::stat(target_.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_TRUE(strays({"notes.md"}).empty());
    }
}

TEST(DocumentText, LimitsNulAndEncoding) {
    struct Case {
        std::string bytes;
        bool ok;
    } cases[] = {
        {"", true},
        {"plain ascii\n", true},
        {"caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x8c\x8a", true},
        {std::string("a\0b", 3), false},
        {"\xff\xfeh\0i\0", false},    // UTF-16 with its mark
        {"\xc3", false},              // cut inside a sequence
        {"\xc0\xaf", false},          // overlong
        {"\xed\xa0\x80", false},      // surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(vyr::editor::document_text_acceptable(c.bytes), c.ok) << c.bytes;
    // Checked eight bytes at a time: a NUL or a bad byte is found at every place of a
    // word, in the tail after the last whole word, and after a character of several bytes.
    for (const std::string& bad : {std::string(1, '\0'), std::string("\xff"), std::string("\xc3")}) {
        for (std::size_t at = 0; at < 19; ++at) {
            std::string text(19, 'a');
            text.replace(at, 1, bad);
            EXPECT_FALSE(vyr::editor::document_text_acceptable(text)) << at;
            EXPECT_FALSE(vyr::editor::document_text_acceptable("\xc3\xa9" + text)) << at;
        }
    }
    std::string at_limit(vyr::editor::kDocumentLimit, 'a');
    EXPECT_TRUE(vyr::editor::document_text_acceptable(at_limit));
    EXPECT_EQ(vyr::editor::document_text_problem(at_limit), std::nullopt);
    at_limit.push_back('a');
    EXPECT_FALSE(vyr::editor::document_text_acceptable(at_limit));
    EXPECT_EQ(vyr::editor::document_text_problem(at_limit), vyr::editor::FileProblem::TooLarge);
}

// A refused text names why: NUL bytes in otherwise sound UTF-8 are named as such.
TEST(DocumentText, TheReasonForARefusal) {
    using vyr::editor::FileProblem;
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<FileProblem> problem;
    } cases[] = {
        {"text", "caf\xc3\xa9\n", std::nullopt},
        {"one NUL", std::string("a\0b", 3), FileProblem::ContainsNul},
        {"a binary's head",
         std::string("\x7f"
                     "ELF\0\0",
                     6),
         FileProblem::ContainsNul},
        {"UTF-16 with its mark", std::string("\xff\xfeh\0i\0", 6), FileProblem::NotUtf8},
        {"Latin-1", "caf\xe9", FileProblem::NotUtf8},
    };
    for (const Case& c : cases) EXPECT_EQ(vyr::editor::document_text_problem(c.bytes), c.problem) << c.what;
}

}  // namespace

namespace {

// The reasons a person is told, from the errors of a read or a save. Root reads
// a file without read bits, so those cases are the error numbers themselves.
TEST(FileProblems, ReadsAndErrorNumbersNameTheirReason) {
    using vyr::editor::errno_problem;
    using vyr::editor::file_problem_name;
    using vyr::editor::FileProblem;
    using vyr::editor::read_problem;
    using vyr::pieces::DialogIoError;
    struct Case {
        int error;
        FileProblem problem;
    } numbers[] = {
        {ENOENT, FileProblem::NotFound},        {ENOTDIR, FileProblem::NotFound},
        {EISDIR, FileProblem::Folder},          {EACCES, FileProblem::PermissionDenied},
        {EPERM, FileProblem::PermissionDenied}, {EROFS, FileProblem::ReadOnlyDisk},
        {ENOSPC, FileProblem::DiskFull},        {EDQUOT, FileProblem::DiskFull},
        {EIO, FileProblem::Unreadable},
    };
    for (const Case& c : numbers) EXPECT_EQ(errno_problem(c.error), c.problem) << c.error;
    // A save refused by the system names the same reason; other failures name none.
    struct SaveCase {
        int error;
        SaveError save;
        const char* reason;
    } saves[] = {
        {EACCES, SaveError::Denied, "permission_denied"},
        {EROFS, SaveError::ReadOnlyDisk, "read_only_disk"},
        {ENOSPC, SaveError::DiskFull, "disk_full"},
        {EDQUOT, SaveError::DiskFull, "disk_full"},
        {EIO, SaveError::Failed, nullptr},
    };
    for (const SaveCase& c : saves) {
        EXPECT_EQ(vyr::editor::errno_save_error(c.error), c.save) << c.error;
        EXPECT_EQ(save_error_name(c.save), "Save");
        auto problem = vyr::editor::save_problem(c.save);
        EXPECT_EQ(problem ? std::string(file_problem_name(*problem)) : std::string(), c.reason ? c.reason : "")
            << c.error;
    }

    vyr::process::testing::TempDir dir;
    spit(dir.path() / "big.txt", "");
    ASSERT_EQ(::truncate((dir.path() / "big.txt").c_str(), vyr::editor::kDocumentLimit + 1), 0);
    struct Read {
        std::string path;
        const char* name;
    } reads[] = {
        {(dir.path() / "missing.txt").string(), "not_found"},
        {dir.path().string(), "is_folder"},
        {(dir.path() / "big.txt").string(), "too_large"},
        {"https://example.com/a.txt", "unreadable"},
    };
    for (const Read& r : reads) {
        auto bytes = vyr::pieces::dialog_read_file(r.path, vyr::editor::kDocumentLimit);
        ASSERT_FALSE(bytes) << r.path;
        EXPECT_EQ(file_problem_name(read_problem(bytes.error())), r.name) << r.path;
    }
}

}  // namespace
