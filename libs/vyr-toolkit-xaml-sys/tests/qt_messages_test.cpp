// Qt's own messages through the program's logger, and the runtime folder given
// when the session sets none.

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QtGlobal>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell.hpp"
#include "vyr/process/log_capture.hpp"
#include "tests/support/process_testing.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::process::Level;
using vyr::xaml::QtLogLine;

// Most of these tests are tables over functions that turn given values into a result: Qt messages
// into log lines, engine flags into a completed flag text, and a GL renderer name into the choice
// of software drawing. One test instead sends real Qt messages through the installed route and
// reads back the captured records. The runtime folder tests work on real folders under a temporary
// directory and on the process environment, which their fixture sets up before each test.
TEST(QtMessages, LevelsLinesAndTheEnginesChatter) {
    // The blank lines at the start must vanish, while the indent and the trailing space of the
    // last line must survive.
    const std::string dump = "\n\nGL Type: disabled\nInit Parameters:\n  *  no-sandbox \n";
    struct Case {
        const char* name;
        QtMsgType type;
        std::string category;
        std::string text;
        bool headless;
        Level max;
        std::vector<QtLogLine> lines;
    };
    // The category "default" and an empty one add no prefix, and other names are put before each
    // line. Informational messages are dropped at the Info maximum and appear only when Debug is
    // allowed, though still marked Info. The known headless notes sink from Warn to Debug, but
    // only when the headless flag is set.
    const Case cases[] = {
        {"warning", QtWarningMsg, "default", "a widget broke", false, Level::Info, {{Level::Warn, "a widget broke"}}},
        {"critical", QtCriticalMsg, "default", "bad", false, Level::Info, {{Level::Error, "bad"}}},
        {"fatal", QtFatalMsg, "", "gone", false, Level::Warn, {{Level::Error, "gone"}}},
        // clang-format off
        {"category named", QtWarningMsg, "qt.qpa.xcb", "no screen", false, Level::Info,
         // clang-format on
         {{Level::Warn, "qt.qpa.xcb: no screen"}}},
        {"warning above the maximum", QtWarningMsg, "default", "a widget broke", false, Level::Error, {}},
        {"engine dump at the default level", QtInfoMsg, "qt.webenginecontext", dump, false, Level::Info, {}},
        // clang-format off
        {"engine dump asked for", QtInfoMsg, "qt.webenginecontext", dump, false, Level::Debug,
         // clang-format on
         {{Level::Info, "qt.webenginecontext: GL Type: disabled"},
          {Level::Info, "qt.webenginecontext: Init Parameters:"},
          {Level::Info, "qt.webenginecontext:   *  no-sandbox "}}},
        {"debug below debug", QtDebugMsg, "default", "detail", false, Level::Info, {}},
        {"debug asked for", QtDebugMsg, "default", "detail", false, Level::Debug, {{Level::Debug, "detail"}}},
        // clang-format off
        {"headless note", QtWarningMsg, "default", "This plugin does not support propagateSizeHints()", true,
         Level::Info, {}},
        {"headless note asked for", QtWarningMsg, "default", "No suitable graphics backend found\n", true,
         Level::Debug, {{Level::Debug, "No suitable graphics backend found"}}},
        {"same note on a real display", QtWarningMsg, "default", "No suitable graphics backend found\n", false,
         Level::Info, {{Level::Warn, "No suitable graphics backend found"}}},
        // clang-format on
        {"blank message", QtWarningMsg, "default", " \n\n", false, Level::Info, {}},
    };
    for (const Case& c : cases) {
        // qt_log_lines is not given the maximum, so the capture that sets it must exist before the
        // call. A new one for each case keeps the maximum of one case out of the next.
        vyr::process::LogCapture capture(c.max);
        EXPECT_EQ(vyr::xaml::qt_log_lines(c.type, c.category, c.text, c.headless), c.lines) << c.name;
    }
}

// A category of its own is needed to see the prefix, since plain qWarning uses the default one.
Q_LOGGING_CATEGORY(probeCategory, "vyr.probe")

TEST(QtMessages, TheRouteWritesUnderTheQtTarget) {
    vyr::process::LogCapture capture(Level::Info);
    vyr::xaml::install_qt_message_route();
    // One message with a line break becomes two records, so with the critical one there are three.
    // The qInfo text adds none at this maximum.
    qWarning("first line\nsecond line");
    qCCritical(probeCategory, "no way");
    qInfo("chatter");
    std::vector<vyr::process::CapturedRecord> records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].target, "qt");
    EXPECT_EQ(records[0].level, Level::Warn);
    EXPECT_EQ(records[0].message, "first line");
    EXPECT_EQ(records[1].message, "second line");
    EXPECT_EQ(records[2].level, Level::Error);
    EXPECT_EQ(records[2].message, "vyr.probe: no way");
}

TEST(EngineFlags, NoGpuWithoutGlAndTheEnginesLogQuietUnlessAskedFor) {
    struct Case {
        std::string given;
        bool gl_missing;
        bool verbose;
        std::string flags;
    };
    // Flags already given win: a --log-level of any value stops the quiet one from being added,
    // and --disable-gpu is not repeated. Flags are compared whole, so --disable-gpu-compositing
    // does not count as --disable-gpu. In the last case the trailing space does not turn into a
    // double one, while the leading spaces stay.
    const Case cases[] = {
        {"", false, false, "--log-level=3"},
        {"", true, false, "--disable-gpu --log-level=3"},
        {"", true, true, "--disable-gpu"},
        {"", false, true, ""},
        {"--disable-gpu", true, false, "--disable-gpu --log-level=3"},
        {"--log-level=0 --no-sandbox", false, false, "--log-level=0 --no-sandbox"},
        {"--disable-gpu-compositing", true, true, "--disable-gpu-compositing --disable-gpu"},
        {"  --lang=fr ", false, false, "  --lang=fr --log-level=3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyr::xaml::engine_flags(c.given, c.gl_missing, c.verbose), c.flags)
            << "'" << c.given << "' " << c.gl_missing << c.verbose;
}

TEST(SceneGraph, SoftwareForACpuRasteriserOrNoGlAndNotForAGpu) {
    // No value means that there is no GL at all and asks for software, whereas an empty name does
    // not. Letter case is ignored and the name may sit inside a longer one, as the virgl case
    // shows.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"SWR (LLVM 15.0.6, 256 bits)", true},
        {"Software Rasterizer", true},
        // A GPU driver built on LLVM is no software rasteriser.
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
        {"virgl (LLVMPIPE (LLVM 15.0.6, 256 bits))", true},
        {"", false},
    };
    for (const auto& [renderer, software] : cases)
        EXPECT_EQ(vyr::xaml::software_scene_graph_wanted(renderer), software) << renderer.value_or("no GL");
}

// Points TMPDIR at a temporary directory of the test, so the folder under test is made there and
// not in the machine's own.
class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        env.unset("XDG_RUNTIME_DIR");
        env.set("TMPDIR", temp.path().string());
        // This must match the name that ensure_runtime_folder builds, or the checks would look at
        // a path nobody made.
        folder = temp.path() / ("runtime-" + user());
    }
    static std::string user() {
        // A user id may have no entry in the user database, and then its number is used as the
        // name.
        const passwd* entry = ::getpwuid(::geteuid());
        return entry != nullptr ? entry->pw_name : std::to_string(::geteuid());
    }
    static unsigned mode_of(const fs::path& path) {
        // lstat looks at a link itself and not at its target. The structure starts zeroed, so a
        // path that can't be read gives mode 0.
        struct stat info {};
        ::lstat(path.c_str(), &info);
        // The mask removes the file type but keeps the set-id and sticky bits, so a match with
        // 0700 also means that none of those is set.
        return info.st_mode & 07777;
    }
    vyr::process::testing::EnvGuard env;
    vyr::process::testing::TempDir temp;
    fs::path folder;
};

TEST_F(RuntimeFolder, MadePrivateWhenTheSessionSetsNone) {
    auto made = vyr::xaml::ensure_runtime_folder();
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, folder.string());
    EXPECT_EQ(mode_of(folder), 0700u);
    // The path is not only returned but also put into the environment, where Qt looks for it.
    EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), folder.c_str());
}

TEST_F(RuntimeFolder, AnOpenFolderOfOursIsClosed) {
    // The mode is set in a separate step because the process umask limits what create_directory
    // gives.
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(vyr::xaml::ensure_runtime_folder(), folder.string());
    EXPECT_EQ(mode_of(folder), 0700u);
}

TEST_F(RuntimeFolder, ASessionFolderIsKept) {
    env.set("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(vyr::xaml::ensure_runtime_folder(), "/run/user/4242");
    // With the variable set, its value comes back unchanged and no folder is made under TMPDIR.
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(RuntimeFolder, SomethingElseInItsPlaceIsNotUsed) {
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // Each entry puts something unsuitable at the folder's path. The link is refused even though
    // it leads to a folder of the same user.
    const Case cases[] = {
        {"a file", [&] { vyr::process::testing::write_file(folder, "x"); }},
        {"a link to a folder of ours",
         [&] {
             fs::create_directory(temp.path() / "elsewhere");
             fs::create_directory_symlink(temp.path() / "elsewhere", folder);
         }},
        {"another user's folder",
         [&] {
             fs::create_directory(folder);
             // Tests run as root, who may hand the folder to someone else.
             ASSERT_EQ(::chown(folder.c_str(), ::geteuid() + 1, ::getegid()), 0);
         }},
    };
    for (const Case& c : cases) {
        // Removing a link leaves its target in place, so the target folder is removed by itself.
        fs::remove_all(folder);
        fs::remove_all(temp.path() / "elsewhere");
        c.make();
        // Opened after the setup and anew for each case, so the count of one covers only the
        // warning of this call.
        vyr::process::LogCapture capture(Level::Warn);
        EXPECT_EQ(vyr::xaml::ensure_runtime_folder(), std::nullopt) << c.name;
        EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr) << c.name;
        EXPECT_EQ(capture.count_containing(folder.string()), 1u) << c.name;
    }
}

}  // namespace
