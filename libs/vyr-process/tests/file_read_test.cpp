/*
 * Drives read_regular_file against plain files, /proc entries, pipes, devices, links and folders,
 * and checks the bytes or the error kind and errno it answers. The tests build their own inputs in
 * a temporary folder and go through the fixture's read, which runs the call on a second thread so
 * that a hang turns into a failure.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "tests/support/process_testing.hpp"
#include "vyr/process/file_read.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::process::read_regular_file;
using vyr::process::ReadFileError;
using vyr::process::ReadFileOptions;
using Kind = ReadFileError::Kind;

class FileReadTest : public ::testing::Test {
protected:
    // The read on a thread of its own: one that hangs fails the test instead of the suite.
    std::expected<vyr::process::FileContent, ReadFileError> read(const fs::path& path, ReadFileOptions options) {
        // std::launch::async is needed: a deferred task would never be ready in wait_for and would
        // pass for a hang. Capturing by reference holds because get() waits for the thread before
        // this function returns.
        auto result = std::async(std::launch::async, [&] { return read_regular_file(path, options); });
        if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // A non-fatal failure lets control go on to release the reader; leaving here would
            // block in the future's destructor, which waits for the thread.
            ADD_FAILURE() << path << ": the read did not return";
            // A writer that comes and goes releases a reader stuck on the pipe.
            int unblock = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (unblock >= 0) ::close(unblock);
        }
        return result.get();
    }
    vyr::process::testing::TempDir temp_;
    // Initialised from temp_, so temp_ must stay declared first.
    fs::path dir_ = temp_.path();
};

TEST_F(FileReadTest, ReadsARegularFileWithinItsLimit) {
    vyr::process::testing::write_file(dir_ / "ten", "0123456789");
    // The limit is inclusive: ten bytes pass a limit of 10 and fail one of 9.
    auto whole = read(dir_ / "ten", {.limit = 10});
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(whole->bytes, "0123456789");
    EXPECT_EQ(whole->metadata.st_size, 10);
    auto over = read(dir_ / "ten", {.limit = 9});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, Kind::TooLarge);
    EXPECT_EQ(over.error().error, EFBIG);
    vyr::process::testing::write_file(dir_ / "empty", "");
    auto empty = read(dir_ / "empty", {.limit = 0});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->bytes, "");
}

TEST_F(FileReadTest, AGiantIsRefusedByItsSizeBeforeAnyByteIsRead) {
    // Three sparse gigabytes: reading them would take seconds and all that memory.
    fs::path giant = dir_ / "giant";
    int fd = ::open(giant.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The shift is done in off_t because 3 << 30 is 3,221,225,472, more than a 32-bit int holds.
    ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
    ::close(fd);
    auto started = std::chrono::steady_clock::now();
    auto got = read(giant, {.limit = 1 << 20});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, Kind::TooLarge);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << "nothing was read";
}

TEST_F(FileReadTest, AFileThatTellsNoSizeIsReadOnlyToItsLimit) {
    // /proc files report a size of 0 and hold more.
    auto status = read("/proc/self/status", {.limit = 1 << 20});
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_TRUE(status->bytes.starts_with("Name:"));
    // The reported size of 0 passes the limit, so the bytes read must trip it: "Name:" alone is
    // five bytes against 4.
    auto cut = read("/proc/self/status", {.limit = 4});
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, Kind::TooLarge);
}

TEST_F(FileReadTest, AnythingButARegularFileIsRefusedAtOnce) {
    fs::path pipe = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::path plain = dir_ / "plain";
    vyr::process::testing::write_file(plain, "text");
    fs::create_symlink("/dev/zero", dir_ / "zero");
    fs::create_symlink(pipe, dir_ / "to-pipe");
    fs::create_symlink(plain, dir_ / "to-plain");
    // The expected errno tells apart what the kind lumps together: a folder gives EISDIR and other
    // non-regular targets EINVAL, while a path below a plain file gives ENOTDIR and still counts
    // as Missing.
    struct Case {
        fs::path path;
        bool follow_links;
        Kind kind;
        int error;
    } cases[] = {
        {pipe, true, Kind::NotRegular, EINVAL},
        {dir_ / "to-pipe", true, Kind::NotRegular, EINVAL},
        {"/dev/zero", true, Kind::NotRegular, EINVAL},
        {dir_ / "zero", true, Kind::NotRegular, EINVAL},
        {"/dev/null", true, Kind::NotRegular, EINVAL},
        {dir_, true, Kind::NotRegular, EISDIR},
        {dir_ / "missing", true, Kind::Missing, ENOENT},
        {plain / "below", true, Kind::Missing, ENOTDIR},
        {dir_ / "to-plain", false, Kind::NotRegular, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto got = read(c.path, {.limit = 1 << 20, .follow_links = c.follow_links});
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind, c.kind);
        EXPECT_EQ(got.error().error, c.error);
        EXPECT_NE(got.error().message.find(c.path.string()), std::string::npos) << got.error().message;
    }
    // With follow_links left at its default the same link is followed, though the last case above
    // refused it.
    auto linked = read(dir_ / "to-plain", {.limit = 1 << 20});
    ASSERT_TRUE(linked) << linked.error().message;
    EXPECT_EQ(linked->bytes, "text");
}

}  // namespace
