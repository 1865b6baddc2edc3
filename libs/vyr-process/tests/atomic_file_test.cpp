#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "vyr/process/atomic_file.hpp"

namespace {

namespace fs = std::filesystem;

class ReplaceWholeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vyr-process-test-" + vyr::process::random_hex());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static mode_t mode_of(const fs::path& p) {
        struct stat st{};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    fs::path dir_;
};

TEST_F(ReplaceWholeTest, NewFileGetsTheNewFileMode) {
    fs::path target = dir_ / "a.txt";
    vyr::process::ReplaceOptions options;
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
    ASSERT_TRUE(vyr::process::replace_whole(target, "new"));
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(mode_of(target), 0604u);
}

TEST_F(ReplaceWholeTest, ForcedModeWins) {
    fs::path target = dir_ / "prefs.store";
    { std::ofstream(target) << "old"; }
    ::chmod(target.c_str(), 0644);
    vyr::process::ReplaceOptions options;
    options.force_mode = 0600;
    ASSERT_TRUE(vyr::process::replace_whole(target, "k=v\n", options));
    EXPECT_EQ(mode_of(target), 0600u);
}

TEST_F(ReplaceWholeTest, FailedCheckKeepsTheTargetAndLeavesNoTemporary) {
    fs::path target = dir_ / "doc.md";
    { std::ofstream(target) << "theirs"; }
    vyr::process::ReplaceOptions options;
    bool checked = false;
    options.check = [&]() -> std::expected<void, std::string> {
        checked = true;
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
        kept = b->release();
    }
    EXPECT_EQ(entries(), 1u);
    EXPECT_TRUE(fs::exists(kept));
}

}  // namespace
