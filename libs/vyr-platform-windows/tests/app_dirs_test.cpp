/*
 * Checks how the application id becomes a folder name and how the data, cache, config and
 * downloads folders are chosen from environment variables, the user-dirs.dirs file and the home
 * folder. Most rules sit in tables whose rows give an input and the expected path, run by one loop
 * per table. The code under test reads the process environment, so each test sets or clears the
 * variables that matter before it asks for a path. The downloads tests use a temporary home folder
 * with real files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/process_testing.hpp"
#include "vyr/platform/app_dirs.hpp"

namespace {

using vyr::platform::app_dir;
using vyr::platform::app_id_dir_segment;
using vyr::platform::AppDirKind;

struct SegmentCase {
    std::string id;
    std::string expected;
};

TEST(AppIdDirSegmentTest, ReservedAndControlCharactersAndWhiteSpace) {
    // The rows fix an order of steps: replace reserved characters, controls and bytes that are not
    // UTF-8 with "_", then trim Unicode white space, then swap an empty result, "." or ".." for
    // "vyr-app". That is why a lone TAB between blanks ends up as "_" and not as the fallback.
    const SegmentCase cases[] = {
        {"a:b/c", "a_b_c"},
        {" . ", "vyr-app"},
        {"", "vyr-app"},
        {"..", "vyr-app"},
        {".", "vyr-app"},
        {"\"*/:<>?\\|", "_________"},
        // clang-format off
        {"a\x01" "b\x1f" "c\x7f", "a_b_c_"},
        {"a\u0085b\u009f", "a_b_"},            // C1 controls
        {"\u00a0dev.vyr\u3000 ", "dev.vyr"},    // Unicode white space is trimmed
        {" \t ", "_"},                          // the TAB is replaced before trimming
        // clang-format on
        {"\u2000 .. \u200a", "vyr-app"},
        {"caf\u00e9 app", "caf\u00e9 app"},  // inner blanks stay
        {"a\xff"
         "b",
         "a_b"},  // bytes that are not text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app_id_dir_segment(c.id), c.expected) << "id: " << c.id;
    }
}

TEST(AppIdTest, ComesFromTheEnvironmentSanitised) {
    vyr::process::testing::EnvGuard env;
    // The raw id keeps the text as set; only app_id replaces the reserved characters.
    env.set("VYR_APP_ID", "a:b/c");
    EXPECT_EQ(vyr::platform::raw_app_id(), "a:b/c");
    EXPECT_EQ(vyr::platform::app_id(), "a_b_c");

    // Set and valid, so it is sanitised to "vyr-app" and does not bring in the built-in id.
    env.set("VYR_APP_ID", "  .  ");
    EXPECT_EQ(vyr::platform::app_id(), "vyr-app");

    // An empty value and one that is not UTF-8 both count as unset.
    for (const char* fallback : {"", "\xff\xfe"}) {
        env.set("VYR_APP_ID", fallback);
        EXPECT_EQ(vyr::platform::raw_app_id(), vyr::platform::kBuiltInAppId);
        EXPECT_EQ(vyr::platform::app_id(), vyr::platform::kBuiltInAppId);
    }
    env.unset("VYR_APP_ID");
    EXPECT_EQ(vyr::platform::app_id(), vyr::platform::kBuiltInAppId);
}

// One row: the variables to set, then the folder expected for each of the three kinds when the id
// is "my.app".
struct DirCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;  // nullptr value: unset
    const char* data;
    const char* cache;
    const char* config;
};

TEST(AppDirTest, RulesInOrder) {
    const char* kVars[] = {"VYR_DATA_DIR",   "VYR_CACHE_DIR",   "XDG_DATA_HOME",
                           "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "HOME"};
    // Precedence shown by the rows: a cache override beats the data override, which places cache
    // and config below itself without an id; next come the XDG folders and then the home defaults,
    // both with the id appended. Relative values are ignored at each level.
    const DirCase cases[] = {
        {"data override, no id appended", {{"VYR_DATA_DIR", "/d"}, {"HOME", "/h"}}, "/d", "/d/cache", "/d/config"},
        {"cache override wins over the data folder",
         {{"VYR_DATA_DIR", "/d"}, {"VYR_CACHE_DIR", "/c"}, {"HOME", "/h"}},
         "/d",
         "/c",
         "/d/config"},
        {"relative overrides are ignored for every kind",
         {{"VYR_DATA_DIR", "rel/d"}, {"VYR_CACHE_DIR", "rel/c"}, {"HOME", "/h"}},
         "/h/.local/share/my.app",
         "/h/.cache/my.app",
         "/h/.config/my.app"},
        {"XDG folders plus the id",
         {{"XDG_DATA_HOME", "/xd"}, {"XDG_CACHE_HOME", "/xc"}, {"XDG_CONFIG_HOME", "/xf"}, {"HOME", "/h"}},
         "/xd/my.app",
         "/xc/my.app",
         "/xf/my.app"},
        {"relative XDG folders are ignored",
         {{"XDG_DATA_HOME", "xd"}, {"XDG_CACHE_HOME", "xc"}, {"XDG_CONFIG_HOME", "xf"}, {"HOME", "/h"}},
         "/h/.local/share/my.app",
         "/h/.cache/my.app",
         "/h/.config/my.app"},
        {"cache override with XDG",
         {{"VYR_CACHE_DIR", "/c"}, {"XDG_DATA_HOME", "/xd"}, {"HOME", "/h"}},
         "/xd/my.app",
         "/c",
         "/h/.config/my.app"},
    };
    for (const auto& c : cases) {
        vyr::process::testing::EnvGuard env;
        // Clears the variables first, so that neither the host's settings nor the previous row
        // decide the result.
        for (const char* var : kVars) env.unset(var);
        for (auto [name, value] : c.env) env.set(name, value);
        EXPECT_EQ(app_dir(AppDirKind::Data, "my.app"), std::filesystem::path(c.data)) << c.name;
        EXPECT_EQ(app_dir(AppDirKind::Cache, "my.app"), std::filesystem::path(c.cache)) << c.name;
        EXPECT_EQ(app_dir(AppDirKind::Config, "my.app"), std::filesystem::path(c.config)) << c.name;
    }
}

TEST(AppDirTest, TheIdIsOneComponent) {
    vyr::process::testing::EnvGuard env;
    for (const char* var : {"VYR_DATA_DIR", "XDG_CONFIG_HOME"}) env.unset(var);
    env.set("HOME", "/h");
    // The slashes turn into "_", so an id cannot climb out of the config folder or create nested
    // ones; a bare ".." takes the fallback name.
    EXPECT_EQ(app_dir(AppDirKind::Config, "../x/y"), std::filesystem::path("/h/.config/.._x_y"));
    EXPECT_EQ(app_dir(AppDirKind::Config, ".."), std::filesystem::path("/h/.config/vyr-app"));
}

// Unlike the tests above, the id is not passed in but comes from VYR_APP_ID.
TEST(AppDirTest, ConfigDirUsesTheSanitisedAppId) {
    vyr::process::testing::EnvGuard env;
    for (const char* var : {"VYR_DATA_DIR", "XDG_CONFIG_HOME"}) env.unset(var);
    env.set("HOME", "/h");
    env.set("VYR_APP_ID", "org/acme:pad");
    EXPECT_EQ(vyr::platform::app_config_dir(), std::filesystem::path("/h/.config/org_acme_pad"));
    // With the data override set, the id no longer appears in the path.
    env.set("VYR_DATA_DIR", "/d");
    EXPECT_EQ(vyr::platform::app_config_dir(), std::filesystem::path("/d/config"));
}

struct DownloadsCase {
    const char* name;
    const char* env_dir;    // XDG_DOWNLOAD_DIR, nullptr: unset
    const char* user_dirs;  // the user-dirs.dirs file, nullptr: none
    std::string expected;   // "~" stands for the home folder
};

TEST(UserDownloadsDirTest, EnvironmentThenUserDirsThenHome) {
    vyr::process::testing::TempDir home;
    // The file rows show that leading blanks and blanks around "=" are allowed, a trailing slash
    // is dropped, the last usable line wins, and a longer key such as XDG_DOWNLOAD_DIRS does not
    // match. Relative or unclosed values are passed over, which leads to ~/Downloads.
    const DownloadsCase cases[] = {
        {"the variable, when absolute", "/dl", "XDG_DOWNLOAD_DIR=\"$HOME/Fichiers\"\n", "/dl"},
        {"a relative variable is ignored", "dl", nullptr, "~/Downloads"},
        {"the user's folders file, relative to home", nullptr,
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR = "
         "\"$HOME/T\u00e9l\u00e9chargements/\"\n",
         "~/T\u00e9l\u00e9chargements"},
        {"an absolute entry, escapes read, the last line counts", nullptr,
         "XDG_DOWNLOAD_DIR=\"/first\"\nXDG_DOWNLOAD_DIR=\"/srv/my \\\"files\\\"\"\n", "/srv/my \"files\""},
        {"home itself", nullptr, "XDG_DOWNLOAD_DIR=\"$HOME\"\n", "~"},
        {"entries that are neither are skipped", nullptr,
         "XDG_DOWNLOAD_DIR=\"relative\"\nXDG_DOWNLOAD_DIRS=\"/no\"\nXDG_DOWNLOAD_DIR=\"/unclosed\n", "~/Downloads"},
        {"no file", nullptr, nullptr, "~/Downloads"},
    };
    for (const auto& c : cases) {
        vyr::process::testing::EnvGuard env;
        env.set("HOME", home.path().c_str());
        env.set("XDG_CONFIG_HOME", (home.path() / "conf").c_str());
        if (c.env_dir) env.set("XDG_DOWNLOAD_DIR", c.env_dir);
        else env.unset("XDG_DOWNLOAD_DIR");
        // The home folder is shared by all rows. Without this, the second row would find the first
        // row's file and answer with Fichiers instead of Downloads.
        std::filesystem::remove_all(home.path() / "conf");
        if (c.user_dirs) vyr::process::testing::write_file(home.path() / "conf" / "user-dirs.dirs", c.user_dirs);
        std::string expected = c.expected;
        // The temporary home is known only at run time, so the "~" of the table is replaced here.
        if (expected.starts_with('~')) expected = home.path().string() + expected.substr(1);
        EXPECT_EQ(vyr::platform::user_downloads_dir(), std::filesystem::path(expected)) << c.name;
    }
}

TEST(UserDownloadsDirTest, AFolderFileThatIsAPipeIsNotWaitedFor) {
    vyr::process::testing::TempDir home;
    vyr::process::testing::EnvGuard env;
    env.set("HOME", home.path().c_str());
    env.unset("XDG_DOWNLOAD_DIR");
    env.set("XDG_CONFIG_HOME", (home.path() / "conf").c_str());
    std::filesystem::create_directories(home.path() / "conf");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so a
    // plain open would hang the test. The expected answer is the same as without a file.
    ASSERT_EQ(::mkfifo((home.path() / "conf" / "user-dirs.dirs").c_str(), 0600), 0);
    EXPECT_EQ(vyr::platform::user_downloads_dir(), home.path() / "Downloads");
}

TEST(UserDownloadsDirTest, TheConfigFolderDefaultsToTheHomeOne) {
    vyr::process::testing::TempDir home;
    vyr::process::testing::EnvGuard env;
    env.set("HOME", home.path().c_str());
    env.unset("XDG_DOWNLOAD_DIR");
    // A relative XDG_CONFIG_HOME is ignored, so the file is looked up in .config below the home
    // folder.
    env.set("XDG_CONFIG_HOME", "relative/conf");
    vyr::process::testing::write_file(home.path() / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n");
    EXPECT_EQ(vyr::platform::user_downloads_dir(), home.path() / "dl");
}

}  // namespace
