/*
 * Exercises whole-file replacement, temporary files, save targets, reading from pipes and recovery
 * from an interrupted in-place write, on real files in temporary folders. Many replacement tests
 * pass a check callback, which runs while the replacement is under way and can therefore inspect
 * or change the folder in the middle of it. Listing the folder afterwards shows whether anything
 * was left behind. The last tests fork a writer, have it killed during its write, and then expect
 * a later call to bring the old text back.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <fstream>
#include <sstream>
#include <thread>

#include "vyr/process/atomic_file.hpp"
#include "vyr/process/log.hpp"
#include "tests/support/process_testing.hpp"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own. The folder helpers see everything in it, hidden names
// included, so a forgotten temporary changes the count or the list.
class ReplaceWholeTest : public ::testing::Test {
protected:
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static mode_t mode_of(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Keeps the permission, set-id and sticky bits and drops the file type.
        return st.st_mode & 07777;
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before tests compare
        // them or pick one by index.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Must stay declared before dir_, whose initializer asks it for the path: members are
    // initialized in declaration order.
    vyr::process::testing::TempDir temp_;
    fs::path dir_ = temp_.path();
};

TEST_F(ReplaceWholeTest, NewFileGetsTheNewFileMode) {
    fs::path target = dir_ / "a.txt";
    vyr::process::ReplaceOptions options;
    // Differs from the 0600 that a fresh temporary has, so the mode check shows that the option
    // was applied.
    options.new_file_mode = 0640;
    ASSERT_TRUE(vyr::process::replace_whole(target, "hello\n", options));
    EXPECT_EQ(read(target), "hello\n");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceWholeTest, ReplacedFileKeepsItsMode) {
    fs::path target = dir_ / "doc.md";
    { std::ofstream(target) << "old"; }
    ::chmod(target.c_str(), 0604);
    // No options are given: keeping the mode of an existing file is the default. 0604 is odd
    // enough not to come from a usual creation mode.
    ASSERT_TRUE(vyr::process::replace_whole(target, "new"));
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(mode_of(target), 0604u);
}

TEST_F(ReplaceWholeTest, ForcedModeWins) {
    fs::path target = dir_ / "prefs.store";
    { std::ofstream(target) << "old"; }
    ::chmod(target.c_str(), 0644);
    vyr::process::ReplaceOptions options;
    // The target has 0644 at this point, so 0600 afterwards can only come from the forced mode
    // winning over the kept one.
    options.force_mode = 0600;
    ASSERT_TRUE(vyr::process::replace_whole(target, "k=v\n", options));
    EXPECT_EQ(mode_of(target), 0600u);
}

TEST_F(ReplaceWholeTest, FailedCheckKeepsTheTargetAndLeavesNoTemporary) {
    fs::path target = dir_ / "doc.md";
    { std::ofstream(target) << "theirs"; }
    vyr::process::ReplaceOptions options;
    bool checked = false;
    options.check = [&](const fs::path& current) -> std::expected<void, std::string> {
        checked = true;
        EXPECT_EQ(current, target);
        // The callback's text must come back unchanged as the message of the error, with the kind
        // telling a refusal from a failed system call.
        return std::unexpected("changed on disk");
    };
    auto result = vyr::process::replace_whole(target, "mine", options);
    ASSERT_FALSE(result);
    EXPECT_TRUE(checked);
    EXPECT_EQ(result.error().kind, vyr::process::FileError::Kind::CheckFailed);
    EXPECT_EQ(result.error().message, "changed on disk");
    EXPECT_EQ(read(target), "theirs");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceWholeTest, MissingFolderIsAnIoError) {
    auto result = vyr::process::replace_whole(dir_ / "no" / "such" / "file", "x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, vyr::process::FileError::Kind::Io);
    // The system's own error number is handed through, so a caller can tell a missing folder from
    // other I/O failures.
    EXPECT_EQ(result.error().error, ENOENT);
}

TEST_F(ReplaceWholeTest, TempFilesArePrivateUniqueAndRemovedUnlessReleased) {
    fs::path kept;
    {
        auto a = vyr::process::create_temp_file(dir_, "staged-");
        auto b = vyr::process::create_temp_file(dir_, "staged-");
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->path(), b->path());
        EXPECT_EQ(mode_of(a->path()), 0600u);
        EXPECT_EQ(a->path().filename().string().rfind("staged-", 0), 0u);
        // Releasing b hands over its path and ends its duty to remove the file, while a still
        // removes its own at the end of the block. Of the two files one is left.
        kept = b->release();
    }
    EXPECT_EQ(entries(), 1u);
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(ReplaceWholeTest, TheLongestFileNameCanBeReplaced) {
    // 255 bytes is the usual Linux limit for one name. A temporary named by adding something to
    // the target's name would be too long to create, so this pins down that the temporary's name
    // does not grow with the target's.
    fs::path target = dir_ / std::string(255, 'n');
    { std::ofstream(target) << "old"; }
    auto result = vyr::process::replace_whole(target, "new");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(), 1u);
}

// When the last check runs the new content is whole, on disk with its final
// mode, and locked, so that no other writer takes it for a crash's leftover.
TEST_F(ReplaceWholeTest, TheCheckSeesTheTemporaryCompleteAndLocked) {
    fs::path target = dir_ / "doc.md";
    { std::ofstream(target) << "old"; }
    ::chmod(target.c_str(), 0640);
    vyr::process::ReplaceOptions options;
    bool checked = false;
    options.check = [&](const fs::path& current) -> std::expected<void, std::string> {
        if (current != target) return {};  // after the exchange
        checked = true;
        std::vector<fs::path> temps;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path() != target) temps.push_back(e.path());
        EXPECT_EQ(temps.size(), 1u);
        // ASSERT macros need a function that returns void, so the callback tests the count by hand
        // before it uses temps[0].
        if (temps.size() != 1) return {};
        EXPECT_EQ(read(temps[0]), "new content");
        EXPECT_EQ(mode_of(temps[0]), 0640u);
        // A separate open has its own open file description, so its flock conflicts with the
        // writer's lock even though both belong to this process.
        int fd = ::open(temps[0].c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        // LOCK_NB is essential: the lock's holder is waiting for this callback to return, so a
        // blocking request would never end.
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the temporary is not locked";
        ::close(fd);
        return {};
    };
    ASSERT_TRUE(vyr::process::replace_whole(target, "new content", options));
    EXPECT_TRUE(checked);
    EXPECT_EQ(read(target), "new content");
}

// Leftovers of a crash go at the next replacement in the folder; a temporary
// that a live writer holds, and anything that only looks like one, stay.
TEST_F(ReplaceWholeTest, StaleTemporariesAreRemovedAndNothingElse) {
    // The form that is cleaned up is ".vyr-", sixteen lower-case hex digits and ".tmp". The
    // lookalikes each break one part of it: upper-case digits, fifteen digits, seventeen digits,
    // no leading dot, another ending, and a document name in front of the digits.
    const std::string stale = ".vyr-0123456789abcdef.tmp";
    const std::string held = ".vyr-fedcba9876543210.tmp";
    const std::string lookalikes[] = {
        ".vyr-0123456789ABCDEF.tmp", ".vyr-0123456789abcde.tmp",  ".vyr-0123456789abcdef0.tmp",
        "vyr-0123456789abcdef.tmp",  ".vyr-0123456789abcdef.txt", ".doc.md.0123456789abcdef.tmp",
    };
    for (const auto& name : lookalikes) std::ofstream(dir_ / name) << "keep";
    std::ofstream(dir_ / stale) << "left by a crash";
    std::ofstream(dir_ / held) << "being written";
    // A matching name is not enough: a directory and a symbolic link that bear one must stay as
    // well. The link points at the stale file, so it dangles once that file is removed, yet it is
    // still listed.
    fs::create_directory(dir_ / ".vyr-1111111111111111.tmp");
    fs::create_symlink(dir_ / stale, dir_ / ".vyr-2222222222222222.tmp");
    // The descriptor stays open across the replacement because closing it would drop the lock and
    // make the file look abandoned.
    int holder = ::open((dir_ / held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    fs::path target = dir_ / "doc.md";
    ASSERT_TRUE(vyr::process::replace_whole(target, "text"));
    ::close(holder);

    std::vector<std::string> expected(std::begin(lookalikes), std::end(lookalikes));
    // The stale name is the single one missing from the expected list.
    expected.insert(expected.end(), {held, ".vyr-1111111111111111.tmp", ".vyr-2222222222222222.tmp", "doc.md"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
}

// Tests run as root, which may give the file any owner.
TEST_F(ReplaceWholeTest, KeepOwnerGivesTheNewFileTheTargetsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
    fs::path target = dir_ / "theirs.md";
    { std::ofstream(target) << "old"; }
    // Owner and group get different numbers, so mixing up the two would show.
    ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    ::chmod(target.c_str(), 0664);
    vyr::process::ReplaceOptions options;
    options.keep_owner = true;
    ASSERT_TRUE(vyr::process::replace_whole(target, "new", options));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(read(target), "new");
}

// A write that lands between the last check and the replace is never lost:
// what the exchange took out is checked again, and a change undoes it.
TEST_F(ReplaceWholeTest, AWriteAfterTheCheckIsKeptAndTheReplaceUndone) {
    struct Case {
        const char* what;
        bool outside_write;
        bool exchange_refused;
    } cases[] = {
        {"nobody else writes", false, false},
        {"another program writes after the check", true, false},
        {"the file system has no exchange", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path target = dir_ / "doc.md";
        { std::ofstream(target) << "old"; }
        // The setting is shared by the whole process. Its earlier value is put back right after
        // the replacement, before an ASSERT can leave the test early, so later tests do not
        // inherit it.
        bool refused_before = vyr::process::refuse_exchange_for_tests(c.exchange_refused);
        std::vector<std::string> seen;  // what each check found at the path it was given
        vyr::process::ReplaceOptions options;
        options.check = [&](const fs::path& current) -> std::expected<void, std::string> {
            seen.push_back(read(current));
            if (current == target) {
                // Written inside the first check but after its read, which places the write
                // exactly in the gap between an approving check and the exchange.
                if (c.outside_write) std::ofstream(target) << "theirs";
                return {};
            }
            // This second call gets the path to which the exchange moved the former target. In the
            // outside-write case it finds "theirs" there and refuses, and the exchange is then
            // undone.
            if (seen.back() != "old") return std::unexpected(std::string("changed on disk"));
            return {};
        };
        auto result = vyr::process::replace_whole(target, "mine", options);
        vyr::process::refuse_exchange_for_tests(refused_before);
        if (c.outside_write) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind, vyr::process::FileError::Kind::CheckFailed);
            EXPECT_EQ(read(target), "theirs") << "the other program's write stays";
            // Both contents in this order show that the first check passed on the old text and
            // that the second one caught the change.
            EXPECT_EQ(seen, (std::vector<std::string>{"old", "theirs"}));
        } else {
            ASSERT_TRUE(result) << result.error().message;
            EXPECT_EQ(read(target), "mine");
            // With the exchange the replaced file is checked where it went.
            const std::vector<std::string> expected =
                c.exchange_refused ? std::vector<std::string>{"old"} : std::vector<std::string>{"old", "old"};
            EXPECT_EQ(seen, expected);
        }
        EXPECT_EQ(names(), std::vector<std::string>{"doc.md"}) << "no temporary is left";
    }
}

TEST_F(ReplaceWholeTest, AFileWithSeveralNamesIsWrittenInPlaceAndKeepsThemAll) {
    fs::path target = dir_ / "doc.md", other = dir_ / "other-name.md";
    { std::ofstream(target) << "old text"; }
    ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    struct stat before {};
    // The inode number is compared afterwards. A rename would put a new inode under doc.md and
    // leave the other name with the old text, so equal numbers prove a write in place.
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    vyr::process::ReplaceOptions options;
    options.keep_links = true;
    std::vector<std::string> beside;  // what lies in the folder while the check runs
    std::string copy;
    options.check = [&](const fs::path& current) -> std::expected<void, std::string> {
        EXPECT_EQ(current, target);
        beside = names();
        // Sorted, the folder reads doc.md, doc.md.vyr-old-..., other-name.md, so the copy is at
        // index 1. The size is tested first because the index would otherwise be out of range.
        if (beside.size() == 3) copy = read(dir_ / beside[1]);
        return {};
    };
    ASSERT_TRUE(vyr::process::replace_whole(target, "new", options));
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(read(other), "new") << "the other name sees the new text";
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    // This must stop the test on failure, since the lines below index into the list.
    ASSERT_EQ(beside.size(), 3u);
    EXPECT_TRUE(beside[1].starts_with("doc.md.vyr-old-")) << beside[1];
    EXPECT_FALSE(vyr::process::is_replace_temp_name(beside[1])) << "no cleaner takes it for a crash's leftover";
    EXPECT_EQ(copy, "old text") << "the old content waits beside until the new is on disk";
    EXPECT_EQ(names(), (std::vector<std::string>{"doc.md", "other-name.md"}));

    // A refused check writes nothing and leaves no copy.
    options.check = [](const fs::path&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("no"));
    };
    auto refused = vyr::process::replace_whole(target, "newer", options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, vyr::process::FileError::Kind::CheckFailed);
    // Read through the second name, which shares the inode, so a partial write through the first
    // would be seen here too.
    EXPECT_EQ(read(other), "new");
    EXPECT_EQ(names(), (std::vector<std::string>{"doc.md", "other-name.md"}));
}

// The access ACL of a shared file: the owning group may not read it, one other
// group may read and write (so the mode's group bits, the mask, say rw).
std::string shared_acl() {
    // Eight bytes without padding, appended as they lie in memory after a four-byte header, which
    // is the form in which Linux exchanges an ACL as an attribute on a little-endian machine.
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    // In order: the owner with read and write, the owning group with nothing, group 4242 with read
    // and write, the mask with read and write, others with nothing. Entries that name nobody carry
    // ~0u as id. With the mask shown as the group bits, the file's mode reads 0660.
    const Entry entries[] = {{0x01, 6, ~0u}, {0x04, 0, ~0u}, {0x08, 6, 4242}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    std::string bytes(4, '\0');
    bytes[0] = 2;  // version
    for (const Entry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
    return bytes;
}

std::optional<std::string> attribute(const fs::path& path, const char* name) {
    char value[1024];
    ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    // A missing attribute gives nothing, and so does any other failure, such as a value longer
    // than the buffer. A present but empty value gives an empty string instead.
    if (n < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(n));
}

TEST_F(ReplaceWholeTest, KeepAttributesKeepsTheUsersAttributesAndTheAclButNotTheSystems) {
    fs::path target = dir_ / "shared.md";
    { std::ofstream(target) << "old"; }
    const std::string acl = shared_acl();
    if (::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(target.c_str(), "user.colour", "blue", 4, 0) != 0)
        GTEST_SKIP() << "this file system keeps no ACL or user attributes: " << std::strerror(errno);
    // Remembered because an unprivileged run cannot set this mark, and finding it absent later
    // would then prove nothing.
    const bool trusted = ::setxattr(target.c_str(), "trusted.mark", "1", 1, 0) == 0;  // root only
    ASSERT_EQ(mode_of(target), 0660u) << "the mode's group bits are the ACL's mask";
    vyr::process::ReplaceOptions options;
    options.keep_attributes = true;
    ASSERT_TRUE(vyr::process::replace_whole(target, "new", options));
    EXPECT_EQ(read(target), "new");
    // The mode alone could not show this: 0660 would look the same if the owning group had gained
    // access, so the ACL is compared byte for byte.
    EXPECT_EQ(attribute(target, "system.posix_acl_access"), acl) << "the owning group still may not read it";
    EXPECT_EQ(attribute(target, "user.colour"), "blue");
    if (trusted) {
        EXPECT_EQ(attribute(target, "trusted.mark"), std::nullopt);
    }
    EXPECT_EQ(mode_of(target), 0660u);

    // Without the option nothing is copied: the file is the process's own new one.
    ASSERT_TRUE(vyr::process::replace_whole(target, "plain"));
    EXPECT_EQ(attribute(target, "user.colour"), std::nullopt);
    EXPECT_EQ(attribute(target, "system.posix_acl_access"), std::nullopt);
}

TEST_F(ReplaceWholeTest, SaveTargetsFollowLinksAndRefuseWhatASaveMayNotReplace) {
    using Kind = vyr::process::SaveTargetError::Kind;
    { std::ofstream(dir_ / "plain.md") << "x"; }
    { std::ofstream(dir_ / "locked.md") << "x"; }
    ::chmod((dir_ / "locked.md").c_str(), 0444);
    // The links cover the three outcomes of following one: a writable file, which is accepted
    // under its real path; a read-only file, which is refused like the file itself; and a missing
    // file, which is refused although a plain new name is accepted.
    fs::create_symlink(dir_ / "plain.md", dir_ / "link.md");
    fs::create_symlink(dir_ / "locked.md", dir_ / "link-to-locked.md");
    fs::create_symlink(dir_ / "nowhere.md", dir_ / "dangling.md");
    fs::create_directory(dir_ / "folder");
    // A FIFO stands for files that exist but are neither regular nor folders.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::optional<Kind> refused;
        // Null for the refused cases, which leave the loop body before it is read.
        const char* saved_to;  // for an accepted one
        bool existing;
    } cases[] = {
        {"new.md", std::nullopt, "new.md", false},
        {"plain.md", std::nullopt, "plain.md", true},
        {"link.md", std::nullopt, "plain.md", true},
        {"locked.md", Kind::ReadOnly, nullptr, false},
        {"link-to-locked.md", Kind::ReadOnly, nullptr, false},
        {"dangling.md", Kind::Io, nullptr, false},
        {"folder", Kind::Folder, nullptr, false},
        {"pipe", Kind::NotRegular, nullptr, false},
    };
    for (const Case& c : cases) {
        auto target = vyr::process::save_target(dir_ / c.name);
        if (c.refused) {
            ASSERT_FALSE(target) << c.name;
            EXPECT_EQ(target.error().kind, *c.refused) << c.name;
            continue;
        }
        ASSERT_TRUE(target) << c.name << ": " << target.error().message;
        // The expected path is resolved as well, since the temporary folder may itself lie behind
        // a link. The weak form is needed because new.md does not exist, which fs::canonical would
        // report as an error.
        EXPECT_EQ(target->path, fs::weakly_canonical(dir_ / c.saved_to)) << c.name;
        EXPECT_EQ(target->existing.has_value(), c.existing) << c.name;
    }
}

}  // namespace

namespace {

// A pipe holds what its writer put in, whatever size the reader guessed: fewer
// bytes than the guess, exactly as many, more, or more than the cap allows.
TEST(ReadAll, ReadsToTheEndWhateverTheSizeSaidUpToTheCap) {
    struct Case {
        // The fields are the bytes written, the reader's guess, the cap, and the bytes expected
        // back. In {1000, 10, 11, 11} a thousand bytes are waiting, the guess is 10 and the cap
        // 11, so exactly the first 11 come back.
        std::size_t content, size, cap, read;
    } cases[] = {
        {0, 0, SIZE_MAX, 0},         {5, 10, SIZE_MAX, 5}, {10, 10, SIZE_MAX, 10},
        {70000, 0, SIZE_MAX, 70000}, {1000, 10, 11, 11},   {200000, 1000, SIZE_MAX, 200000},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::string content(c.content, '\0');
        // A repeating alphabet instead of one letter makes a lost or misplaced chunk visible in
        // the comparison.
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
        // Written from another thread: a pipe holds only so much.
        std::thread writer([&] {
            // The write end is closed right after this, and that is what lets the reader see the
            // end of the content; without it an uncapped read would wait forever.
            EXPECT_TRUE(vyr::process::write_all(fds[1], content));
            ::close(fds[1]);
        });
        auto got = vyr::process::read_all(fds[0], c.size, c.cap);
        // Joined before the read end is closed, or a writer still at work could be hit by SIGPIPE.
        // The capped case does not hang here although most of its content stays unread, as 1000
        // bytes fit into the pipe.
        writer.join();
        ::close(fds[0]);
        ASSERT_TRUE(got) << c.content;
        EXPECT_EQ(*got, content.substr(0, c.read)) << c.content << " " << c.size << " " << c.cap;
    }
    // A descriptor that is not open must give an error with the system's number, not an empty
    // result.
    auto closed = vyr::process::read_all(-1, 4);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().error, EBADF);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Sorted like the fixture's list, for the same reason: the tests below pick the copy by its index.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Keeps the warnings logged while it lives.
struct WarningLog : vyr::process::Logger {
    std::vector<std::string> lines;
    // Follows lines on purpose: members are initialized in order, so the list exists before a
    // message can arrive.
    vyr::process::Logger* previous = vyr::process::exchange_logger_for_tests(this);
    // Member initializers run before the constructor body, so this still reads the level from
    // before the change to Warn.
    vyr::process::Level level = vyr::process::max_level();
    WarningLog() { vyr::process::set_max_level(vyr::process::Level::Warn); }
    ~WarningLog() override {
        vyr::process::exchange_logger_for_tests(previous);
        vyr::process::set_max_level(level);
    }
    // More severe levels compare lower, so this lets warnings and errors through.
    bool enabled(vyr::process::Level l, std::string_view) const override { return l <= vyr::process::Level::Warn; }
    void log(const vyr::process::Record& r) override { lines.emplace_back(r.message); }
    void flush() override {}
};

// Cycles through seven letters from the first one: 'a' gives a to g, 'n' gives n to t. The two
// texts share no letter, so a single byte tells which of them it came from.
std::string pattern(std::size_t size, char first) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(first + i % 7);
    return s;
}

// A writer killed while it writes a file with two names in place tears both
// names; the old text waits in its copy, and the next save in the folder, or
// the next open of the file, puts it back, removes the copy and says so.
TEST(CutInPlaceWrite, TheOldTextIsPutBackByTheNextSaveInTheFolderOrTheNextOpen) {
    enum class Kill { FileSizeLimit, Sigkill };
    enum class Then { SaveInTheFolder, OpenTheFile };
    struct Case {
        Kill kill;
        Then then;
    } cases[] = {{Kill::FileSizeLimit, Then::SaveInTheFolder},
                 {Kill::FileSizeLimit, Then::OpenTheFile},
                 {Kill::Sigkill, Then::OpenTheFile}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kill " << int(c.kill) << ", then " << int(c.then));
        vyr::process::testing::TempDir temp;
        const fs::path doc = temp.path() / "doc.md", other = temp.path() / "other.md";
        // The sizes surround the 2 MB limit set in the child: the copy of the old 1.5 MB fits
        // below it, while the new 3 MB do not, so the kill falls into the write of the new text
        // and not into the making of the copy. The 64 MB text for the other kill keeps the write
        // going long enough to be hit.
        const std::string old_text = pattern(1536 * 1024, 'a');
        const std::string new_text = pattern(c.kill == Kill::Sigkill ? 64u << 20 : 3u << 20, 'n');
        { std::ofstream(doc, std::ios::binary) << old_text; }
        ASSERT_EQ(::link(doc.c_str(), other.c_str()), 0);

        bool torn = false;
        // Where a kill lands depends on timing, so a writer that finished first, or was killed
        // before it changed the file, gets another try, up to five in all.
        for (int attempt = 0; attempt < 5 && !torn; ++attempt) {
            pid_t writer = ::fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                // Set in the child alone, so the limits end with it and the test process can go on
                // writing large files.
                if (c.kill == Kill::FileSizeLimit) {
                    // The kernel kills the writer (SIGXFSZ) at the 2 MB mark of the new text.
                    rlimit size{2u << 20, 2u << 20}, core{0, 0};
                    ::setrlimit(RLIMIT_CORE, &core);
                    ::setrlimit(RLIMIT_FSIZE, &size);
                }
                (void)vyr::process::replace_whole(doc, new_text, vyr::process::document_replace_options());
                // Leaves without running destructors or flushing stdio buffers inherited from the
                // parent, which would otherwise remove the shared temporary folder or print output
                // twice.
                std::_Exit(0);
            }
            if (c.kill == Kill::Sigkill) {
                // Killed once the new text has begun to arrive in the file.
                int fd = ::open(doc.c_str(), O_RDONLY | O_CLOEXEC);
                char first = 'a';
                // Polls the first byte with a 50 microsecond pause, which bounds the wait at
                // 200000 rounds, or a little over ten seconds. If the new text never shows up the
                // writer is killed anyway and the attempt counts as not torn.
                for (int i = 0; i < 200000 && first != 'n'; ++i) {
                    // A read at offset 0 returns nothing while the file is empty, so the byte is
                    // reset and the loop goes on.
                    if (::pread(fd, &first, 1, 0) != 1) first = 'a';
                    if (first != 'n') ::usleep(50);
                }
                ::close(fd);
                ::kill(writer, SIGKILL);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(writer, &status, 0), writer);
            const std::string now = file_text(doc);
            // Torn means that a signal ended the writer and the file holds neither the whole old
            // text nor the whole new one.
            torn = WIFSIGNALED(status) && now != old_text && now != new_text;
            if (!torn) {
                // Truncates and rewrites the same inode, so other.md remains a second name of it
                // for the next attempt.
                std::ofstream(doc, std::ios::binary | std::ios::trunc) << old_text;
            }
        }
        ASSERT_TRUE(torn) << "the writer was killed in the middle of its write";
        EXPECT_EQ(file_text(other), file_text(doc)) << "both names see the torn file";
        std::vector<std::string> beside = names_in(temp.path());
        ASSERT_EQ(beside.size(), 3u);
        EXPECT_TRUE(beside[1].starts_with("doc.md.vyr-old-")) << beside[1];

        // Created only after the tear, so the single line expected below belongs to the recovery.
        WarningLog log;
        if (c.then == Then::SaveInTheFolder) {
            // Saves an unrelated file: the recovery covers the folder, not just the file being
            // replaced.
            ASSERT_TRUE(vyr::process::replace_whole(temp.path() / "notes.txt", "another file"));
        } else {
            EXPECT_TRUE(vyr::process::restore_cut_write(doc));
        }
        EXPECT_TRUE(file_text(doc) == old_text) << "the old text is back";
        EXPECT_TRUE(file_text(other) == old_text) << "under both names";
        for (const std::string& name : names_in(temp.path())) EXPECT_EQ(name.find(".vyr-old-"), std::string::npos);
        // One warning for the one file put back, although it has two names; the text must give the
        // document's path and say what was done.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(doc.string()), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("put back"), std::string::npos) << log.lines[0];
    }
}

// A copy is put back only when its writer is gone and its file is known.
TEST(CutInPlaceWrite, ACopyStillHeldOrOfNoKnownFileIsLeftAlone) {
    vyr::process::testing::TempDir temp;
    const fs::path doc = temp.path() / "doc.md";
    { std::ofstream(doc) << "torn"; }
    const fs::path copy = temp.path() / "doc.md.vyr-old-0123456789abcdef.tmp";
    // Has the right form for a copy, but no gone.md exists beside it, so there is no file to put
    // its text into.
    const fs::path orphan = temp.path() / "gone.md.vyr-old-0123456789abcdef.tmp";
    { std::ofstream(copy) << "old"; }
    { std::ofstream(orphan) << "old of a file that is gone"; }

    // The lock plays the live writer. As long as this descriptor is open, both the call for the
    // file and the call for the folder must leave the torn text as it is.
    int held = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_FALSE(vyr::process::restore_cut_write(doc)) << "its writer is still at work";
    EXPECT_EQ(vyr::process::restore_cut_writes(temp.path()), std::vector<fs::path>{});
    EXPECT_EQ(file_text(doc), "torn");
    ::close(held);

    // With the lock gone the same call now succeeds. It returns the files it restored, not the
    // copies, and the orphan does not appear among them.
    EXPECT_EQ(vyr::process::restore_cut_writes(temp.path()), std::vector<fs::path>{doc});
    EXPECT_EQ(file_text(doc), "old");
    // The used copy is removed, while the orphan stays on disk, since it may be the last place
    // where that text exists.
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"doc.md", orphan.filename().string()}));
}

}  // namespace
