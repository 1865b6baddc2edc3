#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "files.hpp"
#include "vyr/process/atomic_file.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::editor::save_atomically;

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
        dir_ = fs::temp_directory_path() / ("vyr-editor-save-" + vyr::process::random_hex());
        fs::create_directories(dir_);
        target_ = dir_ / "notes.md";
        spit(target_, "old text");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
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
    fs::path dir_, target_;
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
        const char* error;
        std::optional<std::string> after;  // expected content, none: no file
    } cases[] = {
        {"one byte appended", [](const fs::path& p) { spit(p, "old text!"); }, "Conflict", "old text!"},
        {"same size, one byte changed", [](const fs::path& p) { spit(p, "old tExt"); }, "Conflict", "old tExt"},
        {"deleted", [](const fs::path& p) { fs::remove(p); }, "Conflict", std::nullopt},
        {"read-only", [](const fs::path& p) { ::chmod(p.c_str(), 0444); }, "Save", "old text"},
        {"a directory", [](const fs::path& p) { fs::remove(p); fs::create_directory(p); }, "Conflict", std::nullopt},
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

TEST_F(SaveTest, SymbolicLinkIsRefusedAndBothLinkAndTargetStay) {
    fs::path link = dir_ / "link.md";
    fs::create_symlink(target_, link);
    auto saved = save_atomically(link.string(), "old text", "new text");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Conflict");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(slurp(target_), "old text");
    EXPECT_TRUE(strays({"notes.md", "link.md"}).empty());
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
        {"\xff\xfeh\0i\0", false},               // UTF-16 with its mark
        {"\xc3", false},                         // cut inside a sequence
        {"\xc0\xaf", false},                     // overlong
        {"\xed\xa0\x80", false},                 // surrogate
        {"\xf4\x90\x80\x80", false},             // past U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(vyr::editor::document_text_acceptable(c.bytes), c.ok) << c.bytes;
    std::string at_limit(vyr::editor::kDocumentLimit, 'a');
    EXPECT_TRUE(vyr::editor::document_text_acceptable(at_limit));
    at_limit.push_back('a');
    EXPECT_FALSE(vyr::editor::document_text_acceptable(at_limit));
}

}  // namespace
