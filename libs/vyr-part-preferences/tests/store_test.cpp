/*
 * Runs the store's public operations on real files in a temporary folder and judges them by the
 * bytes, names, modes and log lines they leave. The fixture sets VYR_PREFS_DIR and VYR_APP_ID;
 * since every operation works out its path anew, a test can switch to another store midway by
 * changing a variable. Several cases write the store file directly, as another program might, and
 * then check what the next read or change makes of it. Two cases run writers in parallel, in
 * threads and in forked processes, and count the keys that survive.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/process_testing.hpp"
#include "vyr/platform/app_dirs.hpp"
#include "vyr/prefs/store.hpp"
#include "vyr/process/log_capture.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::prefs::prefs_get;
using vyr::prefs::prefs_remove;
using vyr::prefs::prefs_set;
using vyr::process::testing::read_file;
using vyr::process::testing::write_file;

// Gives 0 when the file cannot be examined, which no expected mode equals. The mask drops the file
// type bits, so a result compares directly with 0600.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Directory iteration has no set order; sorting lets tests compare whole lists and pick entries by
// index.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("VYR_PREFS_DIR", (dir_ / "prefs").string());
        env_.set("VYR_APP_ID", "org.example.pad");
        // SetUp only names this path. The "prefs" folder is not made here, and
        // RemovingAnAbsentKeyWritesNothing relies on that.
        store_ = dir_ / "prefs/org.example.pad.store";
    }

    vyr::process::testing::EnvGuard env_;
    vyr::process::testing::TempDir dir_;
    fs::path store_;
};

TEST_F(PrefsStoreTest, FileIsNamedAfterTheAppIdInThePrefsDir) {
    EXPECT_EQ(vyr::prefs::prefs_store_path(), store_);
    ASSERT_TRUE(prefs_set("k", "v"));
    // Comparing the full listing also shows that the temporary used for the write is gone.
    EXPECT_EQ(names_in(dir_ / "prefs"), (std::vector<std::string>{"org.example.pad.store"}));
    EXPECT_EQ(read_file(store_), "k=v\n");
}

TEST_F(PrefsStoreTest, WithoutPrefsDirTheConfigFolderHoldsPreferencesStore) {
    env_.set("VYR_PREFS_DIR", "");  // empty counts as unset
    env_.set("VYR_DATA_DIR", (dir_ / "data").string());
    EXPECT_EQ(vyr::prefs::prefs_store_path(), dir_ / "data/config/preferences.store");
    ASSERT_TRUE(prefs_set("k", "v"));
    EXPECT_EQ(read_file(dir_ / "data/config/preferences.store"), "k=v\n");
    EXPECT_EQ(prefs_get("k"), "v");
}

TEST_F(PrefsStoreTest, AnIdThatCouldLeaveTheFolderIsRefused) {
    vyr::process::LogCapture capture;
    // "x..y" would stay inside the folder, yet it is refused too: the check looks for ".."
    // anywhere in the id, not only as a path component.
    for (const char* id : {"../../escape", "a/b", "..", "a\\b", "x..y"}) {
        env_.set("VYR_APP_ID", id);
        EXPECT_EQ(vyr::prefs::prefs_store_path(),
                  dir_ / "prefs" / (std::string(vyr::platform::kBuiltInAppId) + ".store"))
            << id;
    }
    env_.set("VYR_APP_ID", "../../escape");
    ASSERT_TRUE(prefs_set("k", "v"));
    EXPECT_FALSE(fs::exists(dir_ / "escape.store"));
    EXPECT_EQ(names_in(dir_ / "prefs"),
              (std::vector<std::string>{std::string(vyr::platform::kBuiltInAppId) + ".store"}));
    // Many calls met a refused id, but the warning sits behind a process-wide flag and is logged
    // once. The capture must therefore start before the first refused id of the whole test
    // process.
    EXPECT_EQ(capture.count_containing("cannot name a store file"), 1u);
    // An id with other reserved characters is still used as it is.
    env_.set("VYR_APP_ID", "a:b");
    EXPECT_EQ(vyr::prefs::prefs_store_path(), dir_ / "prefs/a:b.store");
}

TEST_F(PrefsStoreTest, GoldenBytesAndRoundTrip) {
    const std::string value = "a=b\n\\";
    ASSERT_TRUE(prefs_set("value", value));
    // The C++ literal holds a carriage return followed by "equals"; in the file that return
    // becomes a backslash and an "r".
    ASSERT_TRUE(prefs_set("key=with\requals", "x"));
    ASSERT_TRUE(prefs_set("Z", "\u00e9"));
    ASSERT_TRUE(prefs_set("\u00e9", "after Z and value by bytes"));
    EXPECT_EQ(read_file(store_),
              "Z=\u00e9\n"
              "key\\ewith\\requals=x\n"
              "value=a\\eb\\n\\\\\n"
              "\u00e9=after Z and value by bytes\n");
    EXPECT_EQ(prefs_get("value"), value);
    EXPECT_EQ(prefs_get("key=with\requals"), "x");
    EXPECT_EQ(prefs_get("missing"), std::nullopt);
    ASSERT_TRUE(prefs_set("value", "replaced"));
    EXPECT_EQ(prefs_get("value"), "replaced");
}

TEST_F(PrefsStoreTest, EveryAccessReadsTheFileAfresh) {
    write_file(store_, "k=1\r\nk=2\r\nother=x\r\n");
    EXPECT_EQ(prefs_get("k"), "2");
    write_file(store_, "k=3\n");
    EXPECT_EQ(prefs_get("k"), "3");
    // "other" went with the file that was replaced; a value remembered from the earlier read would
    // show up here.
    EXPECT_EQ(prefs_get("other"), std::nullopt);

    write_file(store_, "a=1\r\nb=2\r\n");
    ASSERT_TRUE(prefs_set("c", "3"));
    EXPECT_EQ(read_file(store_), "a=1\nb=2\nc=3\n");  // the next save writes LF only
}

TEST_F(PrefsStoreTest, RemovingAnAbsentKeyWritesNothing) {
    // Removing does not create the folder, so the folder lock cannot be opened and the load finds
    // no file; the call ends at the absent key.
    EXPECT_FALSE(prefs_remove("k"));
    EXPECT_FALSE(fs::exists(dir_ / "prefs"));  // not even the folder

    // The CRLF is deliberate bait: any rewrite would turn it into LF and fail the byte comparison
    // below.
    write_file(store_, "a=1\r\n");
    struct stat before {};
    ::stat(store_.c_str(), &before);
    EXPECT_FALSE(prefs_remove("k"));
    struct stat after {};
    ::stat(store_.c_str(), &after);
    // A save replaces the file by rename, which brings a new inode, so an equal inode shows that
    // no save took place.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(read_file(store_), "a=1\r\n");

    EXPECT_TRUE(prefs_remove("a"));
    // Removing the last key leaves an empty file in place; the file itself is not deleted.
    EXPECT_EQ(read_file(store_), "");
    EXPECT_EQ(prefs_get("a"), std::nullopt);
}

TEST_F(PrefsStoreTest, StoreIsPrivateWhateverItsModeWas) {
    ASSERT_TRUE(prefs_set("editor.recovery.v1", "unsaved text"));
    EXPECT_EQ(mode_of(store_), 0600u);
    ::chmod(store_.c_str(), 0644);
    // Confirms that the chmod took effect, or the 0600 check after the next save would prove
    // nothing.
    ASSERT_EQ(mode_of(store_), 0644u);
    ASSERT_TRUE(prefs_set("editor.recovery.v1", "more unsaved text"));
    EXPECT_EQ(mode_of(store_), 0600u);
    EXPECT_EQ(names_in(dir_ / "prefs"), (std::vector<std::string>{"org.example.pad.store"}));  // no temporary left
}

TEST_F(PrefsStoreTest, AnUnreadableStoreIsKeptAsideBeforeANewOneIsWritten) {
    // Each case builds something unusable at the store path and then checks that the very same
    // thing was moved, not copied or emptied.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<void(const fs::path&)> kept;  // checks what was moved aside
    };
    const Case cases[] = {
        {"not UTF-8", [](const fs::path& p) { write_file(p, "editor.recovery.v1=caf\xe9\nk=v\n"); },
         [](const fs::path& aside) { EXPECT_EQ(read_file(aside), "editor.recovery.v1=caf\xe9\nk=v\n"); }},
        {"a folder",
         [](const fs::path& p) {
             fs::create_directories(p);
             write_file(p / "inside", "kept");
         },
         [](const fs::path& aside) { EXPECT_EQ(read_file(aside / "inside"), "kept"); }},
        // Neither may hold up the start nor be read without end.
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& aside) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(aside))); }},
        {"a link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         [](const fs::path& aside) { EXPECT_EQ(fs::read_symlink(aside), "/dev/zero"); }},
        {"past the limit",
         [](const fs::path& p) {
             write_file(p, "k=v\n");
             // Growing the file by resize fills it with zero bytes, which are valid UTF-8, so only
             // the size can make it unusable. One byte over the limit tests the exact boundary.
             fs::resize_file(p, vyr::prefs::kStoreLimit + 1);
         },
         [](const fs::path& aside) { EXPECT_EQ(fs::file_size(aside), vyr::prefs::kStoreLimit + 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case moved aside, since the listing below must hold exactly two
        // names.
        fs::remove_all(dir_ / "prefs");
        fs::create_directories(dir_ / "prefs");
        c.make(store_);
        // A fresh capture for each case keeps the message counts at one.
        vyr::process::LogCapture capture;

        EXPECT_EQ(prefs_get("k"), std::nullopt);  // reads as empty
        EXPECT_EQ(capture.count_containing("reading it as empty"), 1u);
        // The load fails here as well, but removal stops at the missing key before the step that
        // moves the file aside.
        EXPECT_FALSE(prefs_remove("k"));  // nothing known to remove: untouched
        EXPECT_EQ(names_in(dir_ / "prefs"), (std::vector<std::string>{"org.example.pad.store"}));

        ASSERT_TRUE(prefs_set("new", "1"));
        EXPECT_EQ(read_file(store_), "new=1\n");
        std::vector<std::string> names = names_in(dir_ / "prefs");
        ASSERT_EQ(names.size(), 2u);
        // The new store's name is a prefix of the name moved aside, so it sorts first and the kept
        // one is at index 1.
        ASSERT_TRUE(names[1].starts_with("org.example.pad.store.unreadable-")) << names[1];
        fs::path aside = dir_ / "prefs" / names[1];
        c.kept(aside);
        // The wording matters: prefs_get logs "cannot be read", while "could not be read" comes
        // only from a successful move aside.
        EXPECT_EQ(capture.count_containing("could not be read"), 1u);
        EXPECT_EQ(capture.count_containing(aside.string()), 1u);
    }
}

TEST_F(PrefsStoreTest, BadInputAndWriteFailuresLoseNothing) {
    ASSERT_TRUE(prefs_set("k", "v"));
    EXPECT_FALSE(prefs_set("k", "\xff\xfe"));
    // 0xC3 opens a two-byte sequence that never ends, so here the key is what gets refused.
    EXPECT_FALSE(prefs_set("\xc3", "v"));
    // A store that could not be read back is not written.
    EXPECT_FALSE(prefs_set("big", std::string(vyr::prefs::kStoreLimit, 'x')));
    // The "big" value alone is as long as the limit; with "big=", its line end and the "k=v" line
    // the text would be nine bytes over. All three refusals come before the file is replaced.
    EXPECT_EQ(read_file(store_), "k=v\n");

    // The folder cannot be made: a plain file stands in its way.
    write_file(dir_ / "blocker", "");
    env_.set("VYR_PREFS_DIR", (dir_ / "blocker/prefs").string());
    // The error from making the folder is ignored on purpose; the failure surfaces later in the
    // change, as false.
    EXPECT_FALSE(prefs_set("k", "v"));
    EXPECT_EQ(prefs_get("k"), std::nullopt);
    EXPECT_FALSE(prefs_remove("k"));
}

TEST_F(PrefsStoreTest, ConcurrentWritersInOneProcessLoseNoUpdate) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // Results are not checked in the threads: a failed or overwritten save shows up as a
        // missing key in the count.
        threads.emplace_back([t] {
            for (int i = 0; i < 15; ++i) prefs_set(fmt::format("t{}.k{}", t, i), std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    auto store = vyr::prefs::prefs_parse(read_file(store_));
    // 6 threads with 15 distinct keys each make 90. Without the mutex around load, change and
    // save, two threads could start from the same text and the later rename would drop the other's
    // key.
    EXPECT_EQ(store.size(), 90u);
}

// The mutex does not reach across processes, so this case depends on the flock each change takes
// on the folder.
TEST_F(PrefsStoreTest, WritersInOtherProcessesLoseNoUpdate) {
    ASSERT_TRUE(prefs_set("start", "1"));
    std::vector<pid_t> children;
    for (int p = 0; p < 4; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            // The call stands before "&& ok" so that it still runs after an earlier failure. The
            // child then leaves through _exit, which skips the destructors and exit handlers it
            // inherited from the parent.
            for (int i = 0; i < 15; ++i) ok = prefs_set(fmt::format("p{}.k{}", p, i), "x") && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal has no exit status, hence the WIFEXITED test first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto store = vyr::prefs::prefs_parse(read_file(store_));
    // 4 children with 15 keys each, plus "start", make 61.
    EXPECT_EQ(store.size(), 61u);
}

TEST_F(PrefsStoreTest, NavigationStateLivesUnderItsPrefix) {
    EXPECT_EQ(vyr::prefs::nav_state_load("main"), std::nullopt);
    ASSERT_TRUE(vyr::prefs::nav_state_save("main", "/settings/fonts"));
    EXPECT_EQ(vyr::prefs::nav_state_load("main"), "/settings/fonts");
    EXPECT_EQ(prefs_get("vyr.nav.main"), "/settings/fonts");
    EXPECT_EQ(read_file(store_), "vyr.nav.main=/settings/fonts\n");
}

}  // namespace
