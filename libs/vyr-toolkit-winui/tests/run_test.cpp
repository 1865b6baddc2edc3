/*
 * Runs winui_run and its helper functions against a fake native layer that records each vyr_xaml_*
 * call, then checks the names, order and arguments of those calls. A test sets environment
 * variables and an AppDescriptor, may script the fake's answers, starts the run and reads the
 * record back through fake(). The fake, the environment, the event sink, the tree observer and the
 * executable folder are state shared by the whole process, so the fixtures put them back after a
 * test. Cases that run in a loop reset the fake first, so that counts belong to one run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "support.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/winui/run.hpp"
#include "tests/support/process_testing.hpp"

namespace vyr::winui {
namespace {

namespace fs = std::filesystem;
using test::EnvScope;
using vyr::xaml::fake;

// What the mount callback was given. The defaults describe a run that never mounted, so calls == 0
// can be checked after a failed start.
struct Mounted {
    int calls = 0;
    vyr::core::NativeView root = 0;
    double width = 0, height = 0;
    bool got_backend = false;
};

// The callback holds m by reference, so the Mounted must outlive the run. The backend comes in by
// value and is destroyed when the callback returns, which is why its state is examined inside and
// only plain results are kept.
vyr::core::WindowCreated recorder(Mounted& m) {
    return [&m](std::unique_ptr<vyr::core::Backend> backend, vyr::core::NativeView root, double w, double h) {
        ++m.calls;
        m.root = root;
        m.width = w;
        m.height = h;
        auto* winui = dynamic_cast<WinuiBackend*>(backend.get());
        // True only if the backend is a WinuiBackend that already has its main window and whose
        // main_root is the same view as the root passed beside it.
        m.got_backend = winui != nullptr && winui->main_window != nullptr && native_view(winui->main_root) == root;
    };
}

class RunTest : public ::testing::Test {
protected:
    // Runs after the test body, when locals captured by an observer are already gone, so an
    // observer left in place would write through dangling references at the next event. The
    // members are destroyed after this body, so the fake is still there while the hooks are
    // removed.
    ~RunTest() override {
        install_event_sink(nullptr);
        vyr::core::tree_set_observer(std::nullopt);
    }
    vyr::xaml::FakeScope scope;
    // Settings from the developer's own shell would change the recorded calls; a tint, for
    // example, adds vyr_xaml_set_tint_colors. A test that needs a value nests its own EnvScope,
    // which ends before these do.
    EnvScope app_id{"VYR_APP_ID", std::nullopt};
    EnvScope tint{"VYR_APP_TINT", std::nullopt};
    EnvScope icon{"VYR_APP_ICON", std::nullopt};
    EnvScope image_root{"VYR_IMAGE_ROOT", std::nullopt};
    EnvScope raster_root{"VYR_VECTOR_RASTER_ROOT", std::nullopt};
    EnvScope font_root{"VYR_FONT_ROOT", std::nullopt};

    // Keeps call order and duplicates, so the result can be compared with a complete expected
    // sequence.
    std::vector<std::string> names_without(std::initializer_list<std::string_view> skip) {
        std::vector<std::string> out;
        for (auto& n : fake().names())
            if (std::find(skip.begin(), skip.end(), n) == skip.end()) out.push_back(n);
        return out;
    }
};

TEST_F(RunTest, CallsTheNativeLayerInOrderAndMountsOnce) {
    vyr::core::AppDescriptor d;
    d.window_title = "Vyr Editor";
    d.default_size = {1136, 756};
    // The fraction tells truncation from rounding, since rounding would give 321.
    d.min_size = vyr::core::WindowSize{320.9, 400};
    Mounted m;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> queued;
    // Has to be set before the run, because the size report it catches is made while winui_run is
    // still setting up.
    vyr::core::tree_set_observer(
        [&](std::uint64_t target, const vyr::core::NativeEvent& e) { queued.emplace_back(target, e.tag()); });
    bool content_size_set_before_run = false;
    // Evaluated from inside the fake's run loop, so it shows what had been registered by the time
    // the loop was entered.
    fake().on_run([&] { content_size_set_before_run = fake().count("vyr_xaml_set_content_size_callback") == 1; });
    winui_run(std::make_unique<WinuiBackend>(), d, recorder(m));

    // The whole list is compared, so an added, missing or moved call fails the test. Paired lines
    // read left to right. Most callbacks are registered only after the window exists, and the loop
    // comes last because it takes over the thread.
    std::vector<std::string> expected = {
        "vyr_xaml_set_forward_callback",
        "vyr_xaml_claim_instance",
        "vyr_xaml_set_inset_callback",
        "vyr_xaml_window_new",
        "vyr_xaml_set_about_info",
        // clang-format off
        "vyr_xaml_set_status_icon_callback",   "vyr_xaml_set_jump_list",
        "vyr_xaml_set_menu_callback",          "vyr_xaml_label_link_callback",
        "vyr_xaml_set_toolbar_callback",       "vyr_xaml_set_main_activate_callback",
        "vyr_xaml_set_trace_callback",         "vyr_xaml_set_pointer_kind_callback",
        "vyr_xaml_watch_text_scale",           "vyr_xaml_set_present_callback",
        "vyr_xaml_set_window_state_callback",  "vyr_xaml_window_root",
        "vyr_xaml_set_content_size_callback",  "vyr_xaml_set_request_close_callback",
        "vyr_xaml_set_appearance_callback",    "vyr_xaml_watch_reduce_motion",
        "vyr_xaml_set_window_callbacks",       "vyr_xaml_window_show",
        // clang-format on
        "vyr_xaml_run",
    };
    // Size reads are left out, so their number and position may change without failing this test.
    EXPECT_EQ(names_without({"vyr_xaml_window_get_size"}), expected);
    EXPECT_TRUE(content_size_set_before_run);
    // The size report made when the callback was set reached the tree's queue.
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued[0], (std::pair<std::uint64_t, std::uint8_t>{kMainWindowKey, 36}));

    auto created = fake().last("vyr_xaml_window_new");
    EXPECT_EQ(created.s(0), "Vyr Editor");
    EXPECT_EQ(created.i(1), 1136);
    EXPECT_EQ(created.i(2), 756);
    EXPECT_EQ(created.i(3), 320);  // truncated
    EXPECT_EQ(created.i(4), 400);
    // The fixture holds VYR_APP_ID unset, so the built-in id is claimed.
    EXPECT_EQ(fake().last("vyr_xaml_claim_instance").s(0), "dev.vyr.app");

    // Neither call is made without a reason: no tint is set, and a minimum size alone travels in
    // the arguments of vyr_xaml_window_new. The limits call needs a maximum, as
    // ChromeAndLimitsFollowTheDescriptor shows.
    EXPECT_EQ(fake().count("vyr_xaml_set_tint_colors"), 0u);
    EXPECT_EQ(fake().count("vyr_xaml_window_set_content_limits"), 0u);

    ASSERT_EQ(m.calls, 1);
    EXPECT_TRUE(m.got_backend);
    EXPECT_EQ(m.root, native_view(fake().last("vyr_xaml_window_root").result_handle()));
    EXPECT_EQ(m.width, 1136);
    EXPECT_EQ(m.height, 756);
    EXPECT_TRUE(fake().faults().empty());
}

TEST_F(RunTest, TheAboutBoxNamesTheApplicationAndItsVersion) {
    // A missing name falls back to the window title, while a missing version is passed as empty
    // text.
    struct Case {
        std::optional<std::string> name, version;
        std::string shown_name, shown_version;
    } cases[] = {
        {"Notes", "2.0", "Notes", "2.0"}, {std::nullopt, std::nullopt, "Vyr Editor", ""},  // called by its title
    };
    for (const Case& c : cases) {
        fake().reset();
        vyr::core::AppDescriptor d;
        d.window_title = "Vyr Editor";
        d.app_name = c.name;
        d.app_version = c.version;
        // The empty mount callback is allowed; the run still makes its native calls.
        winui_run(std::make_unique<WinuiBackend>(), d, {});
        ASSERT_EQ(fake().count("vyr_xaml_set_about_info"), 1u);
        EXPECT_EQ(fake().last("vyr_xaml_set_about_info").s(0), c.shown_name);
        EXPECT_EQ(fake().last("vyr_xaml_set_about_info").s(1), c.shown_version);
    }
}

TEST_F(RunTest, AppIdComesFromTheEnvironmentUnlessEmpty) {
    // An empty variable counts as unset and gives the default id.
    struct Case {
        std::optional<std::string> env;
        std::string claimed;
    } cases[] = {{std::string("org.example.notes"), "org.example.notes"}, {std::string(""), "dev.vyr.app"}};
    for (const auto& c : cases) {
        EnvScope id("VYR_APP_ID", c.env);
        fake().reset();
        winui_run(std::make_unique<WinuiBackend>(), {}, {});
        EXPECT_EQ(fake().last("vyr_xaml_claim_instance").s(0), c.claimed);
        // The jump list must carry the same id that was claimed for the instance.
        EXPECT_EQ(fake().last("vyr_xaml_set_jump_list").s(0), c.claimed);
    }
}

TEST_F(RunTest, SecondInstanceExitsWithZeroBeforeAnyWindow) {
    // The statement runs in a child process, so the scripted answer doesn't reach this one. An
    // answer of 0 means the claim was refused. Both aborts end the child by a signal instead of
    // exit code 0, so mounting or returning from winui_run fails the test.
    EXPECT_EXIT(
        {
            fake().answer("vyr_xaml_claim_instance", 0);
            winui_run(std::make_unique<WinuiBackend>(), {}, [](auto&&...) { std::abort(); });
            // Reaching here means the run went on.
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RunTest, FailedWindowLogsAndReturnsWithoutMountOrLoop) {
    vyr::process::LogCapture logs;
    fake().answer_null("vyr_xaml_window_new");
    Mounted m;
    winui_run(std::make_unique<WinuiBackend>(), {}, recorder(m));
    EXPECT_EQ(m.calls, 0);
    EXPECT_EQ(fake().count("vyr_xaml_run"), 0u);
    // Menu callbacks are registered right after the window is made, so a count of zero shows that
    // the run stopped at the failure and not somewhere later.
    EXPECT_EQ(fake().count("vyr_xaml_set_menu_callback"), 0u);
    EXPECT_EQ(logs.count_containing("vyr-toolkit-winui: could not create the XAML window (see error above)"), 1u);
}

TEST_F(RunTest, ChromeAndLimitsFollowTheDescriptor) {
    // chrome holds the eight values that follow the title and the four sizes. Its last three
    // follow the placement: Centered gives 1, 0, 0 and drops its 5 and 6, while Explicit gives 2,
    // 40, 50.
    struct Case {
        std::uint8_t backdrop;
        vyr::core::WindowPlacement placement;
        std::vector<double> chrome;
    } cases[] = {
        {3, {}, {0, 0, 0, 1, 1, 0, 0, 0}},
        {4, {vyr::core::WindowPlacement::Mode::Centered, 5, 6}, {0, 1, 0, 1, 1, 1, 0, 0}},
        {1, {vyr::core::WindowPlacement::Mode::Explicit, 40, 50}, {0, 2, 1, 1, 1, 2, 40, 50}},
    };
    for (const auto& c : cases) {
        fake().reset();
        vyr::core::AppDescriptor d;
        d.backdrop = c.backdrop;
        d.window_placement = c.placement;
        d.max_size = vyr::core::WindowSize{2000, 1500};
        winui_run(std::make_unique<WinuiBackend>(), d, {});
        EXPECT_EQ(fake().last("vyr_xaml_window_new").reals(5), c.chrome);
        auto limits = fake().last("vyr_xaml_window_set_content_limits");
        // No minimum was set, so both lower limits go out as 0.
        EXPECT_EQ(limits.f(1), 0);
        EXPECT_EQ(limits.f(2), 0);
        EXPECT_EQ(limits.f(3), 2000);
        EXPECT_EQ(limits.f(4), 1500);
    }
}

// The test registers nothing itself, so the entry has to be in place before the tests start.
TEST(Registration, TheBackendIsFoundByName) {
    auto found = vyr::core::backend_find("winui");
    ASSERT_TRUE(found.has_value());
    EXPECT_NE(found->run, nullptr);
    EXPECT_EQ(found->post, &winui_post_to_ui);
    EXPECT_EQ(found->post_delayed, &winui_post_delayed);
}

TEST(PixelsFrom, TruncatesClampsAndZeroesNan) {
    // Truncation goes toward zero for both signs: -12.99 gives -12, not -13.
    EXPECT_EQ(pixels_from(12.99), 12);
    EXPECT_EQ(pixels_from(-12.99), -12);
    EXPECT_EQ(pixels_from(1e12), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type.
    EXPECT_EQ(pixels_from(-1e12), -2147483647 - 1);
    // Converting NaN to an integer is undefined in C++, so it needs an answer of its own.
    EXPECT_EQ(pixels_from(std::nan("")), 0);
}

TEST_F(RunTest, TintGivesSevenShadesBeforeTheWindow) {
    EnvScope t("VYR_APP_TINT", "#ffffff/#000000");
    winui_run(std::make_unique<WinuiBackend>(), {}, {});
    auto names = fake().names();
    // Both iterators point into the same copy of the names, so comparing them compares positions
    // in the call order.
    auto tint_at = std::find(names.begin(), names.end(), "vyr_xaml_set_tint_colors");
    auto window_at = std::find(names.begin(), names.end(), "vyr_xaml_window_new");
    ASSERT_NE(tint_at, names.end());
    EXPECT_LT(tint_at, window_at);
    auto shades = fake().last("vyr_xaml_set_tint_colors").uints(0);
    ASSERT_EQ(shades.size(), 7u);
    EXPECT_EQ(shades[0], 0xFFFFFFu);  // L
    EXPECT_EQ(shades[2], 0x000000u);  // D
    EXPECT_EQ(shades[4], 0xFFFFFFu);  // L again
    // Gives the channel value of a neutral colour and -1 for any other, which then fails the lower
    // bounds below: 0x808080 gives 128, 0x808081 gives -1.
    auto grey = [](std::uint64_t c) {
        return (c >> 16) == ((c >> 8) & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF) ? std::int64_t(c & 0xFF) : -1;
    };
    // Mid grey, a lifted black, and two steps down from white: all neutral, in order.
    EXPECT_GT(grey(shades[1]), 60);
    EXPECT_LT(grey(shades[1]), 140);
    EXPECT_GT(grey(shades[3]), 0);
    EXPECT_LT(grey(shades[3]), grey(shades[1]));
    EXPECT_LT(grey(shades[5]), 255);
    EXPECT_LT(grey(shades[6]), grey(shades[5]));
}

TEST(AccentShades, ClampsEveryChannelIntoRange) {
    // Far outside sRGB: every channel packs to 0 or 255, never wraps.
    vyr::geometry::LightDark tint{{1.7, -0.4, 0.5, 1}, {-2, 3, 1.2, 1}};
    auto shades = accent_shades(tint);
    // Light tint traced: 1.7 clamps to FF, -0.4 to 00, and 0.5 becomes 127.5, rounded up to 80
    // hex. In the dark tint -2, 3 and 1.2 give 00, FF and FF.
    EXPECT_EQ(shades[0], 0xFF0080u);
    EXPECT_EQ(shades[2], 0x00FFFFu);
    for (auto s : shades) EXPECT_LE(s, 0xFFFFFFu);
}

TEST_F(RunTest, InvalidTintIsIgnored) {
    EnvScope t("VYR_APP_TINT", "not a colour");
    winui_run(std::make_unique<WinuiBackend>(), {}, {});
    // Text that does not parse is handled like an unset tint: the run goes on without the call.
    EXPECT_EQ(fake().count("vyr_xaml_set_tint_colors"), 0u);
}

// Empty and unset differ here, unlike for VYR_APP_ID: a variable set to empty text still makes the
// call, while the call list of the first test, with it unset, has none.
TEST_F(RunTest, IconIsPassedEvenWhenEmpty) {
    for (std::string value : {"/opt/vyr/icon.png", ""}) {
        EnvScope i("VYR_APP_ICON", value);
        fake().reset();
        winui_run(std::make_unique<WinuiBackend>(), {}, {});
        ASSERT_EQ(fake().count("vyr_xaml_set_app_icon"), 1u);
        EXPECT_EQ(fake().last("vyr_xaml_set_app_icon").s(1), value);
    }
}

// Points the program's own folder at a temporary one, so a test can see whether a run writes
// beside the executable.
class StagingTest : public RunTest {
protected:
    vyr::process::testing::TempDir temp;
    // Initialized from temp, so it must stay declared after it.
    fs::path dir = temp.path();
    std::optional<fs::path> previous;
    void SetUp() override {
        fs::create_directories(dir / "exe");
        // The setting is process-wide; the old value is kept so that TearDown can restore it
        // before temp is destroyed.
        previous = vyr::platform::exchange_executable_dir_for_tests(dir / "exe");
    }
    void TearDown() override { vyr::platform::exchange_executable_dir_for_tests(previous); }
    static void write(const fs::path& p, std::string_view text) {
        fs::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before a run looks for it.
        std::ofstream(p) << text;
    }
    static std::string read(const fs::path& p) {
        // A file that can't be opened reads as empty text, so a lost file shows up as a failed
        // comparison.
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(StagingTest, FontsAndImagesAreReadWhereTheyLie) {
    write(dir / "fonts-src" / "Sans.ttf", "font");
    write(dir / "images-src" / "logo.png", "png");
    EnvScope f("VYR_FONT_ROOT", (dir / "fonts-src").string());
    EnvScope i("VYR_IMAGE_ROOT", (dir / "images-src").string());
    EnvScope r("VYR_VECTOR_RASTER_ROOT", (dir / "images-src").string());
    winui_run(std::make_unique<WinuiBackend>(), {}, {});
    // The program's folder is left as it was.
    EXPECT_FALSE(fs::exists(dir / "exe" / "fonts"));
    EXPECT_FALSE(fs::exists(dir / "exe" / "images"));
    // The source must still be there with its contents, which rules out moving it as well as
    // copying it.
    EXPECT_EQ(read(dir / "images-src" / "logo.png"), "png");
}

TEST(CText, DropsNulBytes) {
    using namespace std::string_literals;
    // The s suffix keeps the literal's full length of six characters; built from a plain pointer,
    // the string would end after the first a.
    EXPECT_EQ(to_c_string("a\0b\0\0c"s).str(), "abc");
    EXPECT_STREQ(to_c_string("").c_str(), "");
}

// One native post carries at most 0x7FFFFFFF, and 0xFFFFFFFF is twice that plus 1, so the wait
// takes three posts. Each later post is made only when the one before it fires.
TEST(Posting, LongDelaysArePostedInSteps) {
    vyr::xaml::FakeScope scope;
    int ran = 0;
    winui_post_delayed(0xFFFFFFFFu, [&] { ++ran; });
    auto delays = [] {
        std::vector<std::uint64_t> out;
        for (const auto& c : fake().calls("vyr_xaml_post_delayed")) out.push_back(c.u(0));
        return out;
    };
    EXPECT_EQ(delays(), (std::vector<std::uint64_t>{0x7FFFFFFF}));
    fake().advance(0x7FFFFFFF);
    EXPECT_EQ(delays(), (std::vector<std::uint64_t>{0x7FFFFFFF, 0x7FFFFFFF}));
    fake().advance(0x7FFFFFFF);
    EXPECT_EQ(delays(), (std::vector<std::uint64_t>{0x7FFFFFFF, 0x7FFFFFFF, 1}));
    // Two steps have passed, but the job belongs to the last one and must not run early.
    EXPECT_EQ(ran, 0);
    fake().advance(1);
    EXPECT_EQ(ran, 1);
}

// 0x7FFFFFFF is the largest delay that fits in one post. The jobs add 1 and 10, so the sum tells
// which have run: 10 after the plain posts, 11 once the delay is over, and a repeat would show.
TEST(Posting, ShortDelayAndPlainPostRunOnce) {
    vyr::xaml::FakeScope scope;
    int ran = 0;
    winui_post_delayed(0x7FFFFFFF, [&] { ++ran; });
    winui_post_to_ui([&] { ran += 10; });
    EXPECT_EQ(fake().last("vyr_xaml_post_delayed").u(0), 0x7FFFFFFFu);
    fake().run_posts();
    EXPECT_EQ(ran, 10);
    fake().advance(0x7FFFFFFF);
    EXPECT_EQ(ran, 11);
}

TEST(Posting, FailingJobIsContained) {
    vyr::xaml::FakeScope scope;
    vyr::process::LogCapture logs;
    bool later = false;
    // The exception must stop at this job: the one queued behind it still runs, and the message is
    // logged once.
    winui_post_to_ui([] { throw vyr::Panic("boom"); });
    winui_post_to_ui([&] { later = true; });
    fake().run_posts();
    EXPECT_TRUE(later);
    EXPECT_EQ(logs.count_containing("panic contained at an FFI boundary: boom"), 1u);
}

TEST(JumpList, CallerEntriesThenRegisteredOnesSanitized) {
    vyr::xaml::FakeScope scope;
    EnvScope scheme("VYR_APP_SCHEME", std::nullopt);
    // An empty list still makes the call, with empty text, so that earlier entries can be
    // replaced.
    update_jump_list({});
    EXPECT_EQ(fake().last("vyr_xaml_set_jump_list").s(1), "");
    // The hook is process-wide, so the old one is kept and put back right after the update.
    auto runtime_entries = std::exchange(winui_hooks().registered_jump_entries, [] {
        return std::vector<JumpListEntry>{{"recent", "Recent"}};
    });
    update_jump_list({{"open?x=1", "Open\tthis"}});
    winui_hooks().registered_jump_entries = std::move(runtime_entries);
    // A tab separates title from address and a newline separates entries, so the tab inside the
    // caller's title becomes a space. With no scheme set, the addresses use editor.
    EXPECT_EQ(fake().last("vyr_xaml_set_jump_list").s(1), "Open this\teditor://open?x=1\nRecent\teditor://recent");
}

TEST(JumpList, LauncherShortcutsOfTheApplicationsSchemeBecomeTasks) {
    const std::vector<vyr::core::LauncherShortcut> shortcuts = {
        {"editor://new", "missing_key_new"}, {"https://example.org/", "web"}, {"editorx://open", "other"}};
    std::vector<JumpListEntry> entries = launcher_jump_entries(shortcuts, "editor");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].url_part, "new");
    EXPECT_NE(entries[0].title.find("missing_key_new"), std::string::npos) << "an untranslated key still names it";
}

}  // namespace
}  // namespace vyr::winui
