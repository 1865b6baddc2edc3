/*
 * Checks the text file that remembers window frames: parsing and formatting one tab-separated
 * line, then loading, looking up and saving through real files. The fixture redirects
 * XDG_CONFIG_HOME and VYR_APP_ID to a temporary folder, so the frames functions find their file
 * through the environment, and restores both variables afterwards. File tests mostly write raw
 * bytes, call the frames functions and compare the bytes read back, which pins line order and line
 * endings as well as values. Saves that are refused or fail are observed through a LogCapture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "vyr/core/runtime/remembered_frames.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/log_capture.hpp"
#include "tests/support/process_testing.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::core::WindowFrame;

// A private configuration folder for the application id "frames-test".
class FramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both variables must be recorded before the first setenv; otherwise TearDown would
        // restore the test's own values.
        save_env("XDG_CONFIG_HOME");
        save_env("VYR_APP_ID");
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        ::setenv("VYR_APP_ID", "frames-test", 1);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            // An empty optional means the variable was not set at all. It is unset again then,
            // since an empty string would be a different state for the next test.
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    void save_env(const char* name) {
        const char* v = std::getenv(name);
        // The value is copied into a string because the pointer from getenv may stop being valid
        // once setenv changes the environment.
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    fs::path file() const { return root_ / "frames-test" / "vyr-windows.txt"; }
    void write(const std::string& text) {
        fs::create_directories(file().parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the code under test opens the file. Binary mode keeps CR LF pairs as written.
        std::ofstream(file(), std::ios::binary) << text;
    }
    std::string read() const {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    vyr::process::testing::TempDir temp_;
    // Initialised from temp_, so it must stay declared after it: members are constructed in
    // declaration order.
    fs::path root_ = temp_.path();
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(FramesTest, TheFileLiesInTheConfigurationFolder) { EXPECT_EQ(vyr::core::frames_path(), file()); }

TEST(FramesParse, LinesAreValidOnlyWithSixFieldsFiniteNumbersAndAPositiveSize) {
    struct Case {
        const char* line;
        std::optional<WindowFrame> frame;
    } cases[] = {
        {"main\t10\t20\t800\t600\t1", WindowFrame{10, 20, 800, 600, true}},
        {"main\t10\t20\t800\t600\t", WindowFrame{10, 20, 800, 600, false}},
        {"main\t10\t20\t800\t600\t1\textra\tmore", WindowFrame{10, 20, 800, 600, true}},
        {"main\t-8\t+2.5\t1e3\t0.1\t0", WindowFrame{-8, 2.5, 1000, 0.1, false}},
        {"main\t10\t20\t800\t600\t11", WindowFrame{10, 20, 800, 600, false}},
        {"main\t10\t20\t800\t600", std::nullopt},   // no sixth field
        {"main\t0\t0\t0\t600\t0", std::nullopt},    // width 0
        {"main\t0\t0\t800\t-1\t0", std::nullopt},   // negative height
        {"main\t0\t0\tNaN\t600\t0", std::nullopt},  // not a place on any screen
        {"main\t0\t0\t800\tinf\t0", std::nullopt},
        {"main\tinfinity\t0\t800\t600\t0", std::nullopt},
        {"main\t 10\t20\t800\t600\t1", std::nullopt},  // no trimming
        {"main\t10px\t20\t800\t600\t1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = vyr::core::frames_parse_line(c.line);
        // Asserting equal presence first makes it valid to dereference c.frame below whenever
        // parsed holds a value.
        ASSERT_EQ(parsed.has_value(), c.frame.has_value()) << c.line;
        if (parsed) {
            EXPECT_EQ(parsed->first, "main");
            EXPECT_EQ(parsed->second, *c.frame) << c.line;
        }
    }
}

TEST(FramesFormat, NumbersAreShortestWithoutExponentOrWholeFraction) {
    // The whole number 1136 gets no ".0", and 0.1 stays 0.1 instead of showing its binary rounding
    // error.
    EXPECT_EQ(vyr::core::frames_format_line("main", WindowFrame{-8, 100.5, 1136, 0.1, true}),
              "main\t-8\t100.5\t1136\t0.1\t1");
    // Even 1e21 is spelled out, as a 1 followed by 21 zeros.
    EXPECT_EQ(vyr::core::frames_format_line("k", WindowFrame{1e21, 0, 3, 4, false}),
              "k\t1000000000000000000000\t0\t3\t4\t0");
}

TEST_F(FramesTest, LookupUsesTheFirstValidLineAndKeepsInvalidOnesOnSave) {
    // The second line has width 0 and so does not parse, although its key matches.
    write("main\t10\t20\t800\t600\t1\nmain\t0\t0\t0\t600\t0\n");
    EXPECT_EQ(vyr::core::frames_lookup("main"), (WindowFrame{10, 20, 800, 600, true}));
    // Keys are compared with case.
    EXPECT_EQ(vyr::core::frames_lookup("Main"), std::nullopt);

    vyr::core::frames_save("main", WindowFrame{1, 2, 300, 400, false});
    // The save removed the valid line for the key, kept the unparsable one in its place and
    // appended the new frame at the end.
    EXPECT_EQ(read(), "main\t0\t0\t0\t600\t0\nmain\t1\t2\t300\t400\t0\n");
    EXPECT_EQ(vyr::core::frames_lookup("main"), (WindowFrame{1, 2, 300, 400, false}));
}

TEST_F(FramesTest, SavingAKeyMovesItToTheEndAndKeepsOtherKeys) {
    write("b\t1\t1\t10\t10\t0\na\t2\t2\t20\t20\t1\n");
    vyr::core::frames_save("a", WindowFrame{5, 6, 70, 80, true});
    EXPECT_EQ(read(), "b\t1\t1\t10\t10\t0\na\t5\t6\t70\t80\t1\n");
    vyr::core::frames_save("a", WindowFrame{5, 6, 71, 80, true});
    EXPECT_EQ(read(), "b\t1\t1\t10\t10\t0\na\t5\t6\t71\t80\t1\n") << "exactly one valid line per key";
}

TEST_F(FramesTest, CrLfFilesAreReadAsLfAndRewrittenWithLf) {
    write("a\t1\t2\t30\t40\t1\r\nnot a frame\r\n");
    // Loading yields raw lines without checking them, so text that is no frame is returned too;
    // the CR is stripped from both.
    EXPECT_EQ(vyr::core::frames_load(), (std::vector<std::string>{"a\t1\t2\t30\t40\t1", "not a frame"}));
    EXPECT_EQ(vyr::core::frames_lookup("a"), (WindowFrame{1, 2, 30, 40, true}));
    // Saving an unrelated key is enough to normalise the line endings of the whole file.
    vyr::core::frames_save("b", WindowFrame{0, 0, 1, 1, false});
    EXPECT_EQ(read(), "a\t1\t2\t30\t40\t1\nnot a frame\nb\t0\t0\t1\t1\t0\n");
}

TEST_F(FramesTest, MissingFileAndFolderAreCreatedOnSave) {
    // A missing file counts as an empty one. write() is not called in this test, so the folder is
    // missing as well.
    EXPECT_TRUE(vyr::core::frames_load().empty());
    EXPECT_EQ(vyr::core::frames_lookup("main"), std::nullopt);
    vyr::core::frames_save("main", WindowFrame{-8, 0, 1136, 756, false});
    EXPECT_EQ(read(), "main\t-8\t0\t1136\t756\t0\n");
}

TEST_F(FramesTest, TextThatIsNotUtf8IsNotUsedButItsLinesSurviveASave) {
    // The byte 0xFF cannot occur in UTF-8. The line would otherwise be a well-formed frame, so the
    // encoding alone decides the outcome.
    std::string odd = "x\xff\t1\t1\t10\t10\t0\n";
    write(odd + "a\t1\t1\t10\t10\t0\n");
    // One bad byte makes the whole file unusable for reading: even the valid line for "a" is not
    // found.
    EXPECT_TRUE(vyr::core::frames_load().empty());
    EXPECT_EQ(vyr::core::frames_lookup("a"), std::nullopt);
    vyr::core::frames_save("a", WindowFrame{2, 2, 20, 20, false});
    // Saving still works line by line on the bytes: the old line for "a" is replaced, and the odd
    // one comes back byte for byte.
    EXPECT_EQ(read(), odd + "a\t2\t2\t20\t20\t0\n");
}

TEST_F(FramesTest, UnusableFramesAndKeysAreNotWritten) {
    write("a\t1\t1\t10\t10\t0\n");
    vyr::process::LogCapture log(vyr::process::Level::Debug);
    // Four refusals follow: a width that is not a number, a height of 0, and keys holding a tab or
    // a newline, which would split the line into other fields or lines. Each leaves the file
    // untouched and logs one message.
    vyr::core::frames_save("a", WindowFrame{0, 0, std::nan(""), 10, false});
    vyr::core::frames_save("a", WindowFrame{0, 0, 10, 0, false});
    vyr::core::frames_save("a\tb", WindowFrame{0, 0, 10, 10, false});
    vyr::core::frames_save("a\nb", WindowFrame{0, 0, 10, 10, false});
    EXPECT_EQ(read(), "a\t1\t1\t10\t10\t0\n");
    EXPECT_EQ(log.count_containing("remembered window frame not saved: "), 4u);
}

TEST_F(FramesTest, TheFileIsReplacedWholeNotRewrittenInPlace) {
    write("a\t1\t1\t10\t10\t0\n");
    struct stat before {};
    ASSERT_EQ(::stat(file().c_str(), &before), 0);
    vyr::core::frames_save("a", WindowFrame{2, 2, 20, 20, false});
    struct stat after {};
    ASSERT_EQ(::stat(file().c_str(), &after), 0);
    // The old file still occupies its inode while the new one is written, so a replacement must
    // show another number; writing in place would keep it.
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file is renamed over the old one";
    for (const auto& entry : fs::directory_iterator(file().parent_path()))
        EXPECT_EQ(entry.path().filename(), "vyr-windows.txt") << "no temporary is left behind";
}

// Opening a pipe for reading normally blocks until a writer appears, and /dev/zero never ends, so
// a plain read would hang on either. The large file begins with a valid line for "a"; finding no
// frame there shows that its content is not used.
TEST_F(FramesTest, APipeADeviceOrAGiantIsNeitherWaitedForNorReadNorReplaced) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a sparse gigabyte",
         [](const fs::path& p) {
             std::ofstream(p) << "a\t1\t1\t10\t10\t0\n";
             // Growing the file to 2^30 bytes adds a hole that reads as zeros and takes up hardly
             // any disk space.
             fs::resize_file(p, std::uintmax_t{1} << 30);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case made. For a link this removes the link itself, not the
        // device behind it.
        fs::remove_all(file().parent_path());
        fs::create_directories(file().parent_path());
        c.make(file());
        vyr::process::LogCapture log(vyr::process::Level::Debug);
        EXPECT_TRUE(vyr::core::frames_load().empty());
        EXPECT_EQ(vyr::core::frames_lookup("a"), std::nullopt);
        vyr::core::frames_save("a", WindowFrame{2, 2, 20, 20, false});
        EXPECT_EQ(log.count_containing("remembered window frame not saved: "), 1u);
        // A replacement would be a regular file of 14 bytes. The pipe and the link are not
        // regular, as symlink_status does not follow links, and the large file is far above 100
        // bytes. The order matters too: file_size is asked only for a regular file.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(file())) && fs::file_size(file()) < 100)
            << "left as it was";
    }
}

TEST_F(FramesTest, AFailedWriteIsLoggedAtDebugLevel) {
    // A folder where the file should be: nothing can replace it.
    fs::create_directories(file());
    vyr::process::LogCapture log(vyr::process::Level::Debug);
    vyr::core::frames_save("a", WindowFrame{2, 2, 20, 20, false});
    auto messages = log.messages("vyr_core::frames");
    ASSERT_EQ(messages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(messages[0].rfind("remembered window frame not saved: ", 0), 0u) << messages[0];
    EXPECT_EQ(log.records()[0].level, vyr::process::Level::Debug);
}

TEST_F(FramesTest, AnUncreatableFolderCancelsTheSaveSilently) {
    // A regular file takes the folder's name, so the folder cannot be created.
    std::ofstream(root_ / "frames-test") << "a file, not a folder";
    // Captures from Trace instead of Debug, so that a more detailed message would also break the
    // silence expected here.
    vyr::process::LogCapture log(vyr::process::Level::Trace);
    vyr::core::frames_save("a", WindowFrame{2, 2, 20, 20, false});
    EXPECT_TRUE(log.records().empty());
}

}  // namespace
