/*
 * Checks WinuiBackend's window, menu, tray, snapshot, link, cursor, display and accessibility
 * operations by the native calls they record in the fake. Most tests use a fixture backend, create
 * its main window with make_main, act on it and read the last call's arguments by position.
 * Secondary windows are addressed by their root view, which find_entry maps to the native window,
 * while their events carry the token given at opening. Closing by key goes through the post queue,
 * so such tests call run_posts before they look at the sink. Later tests repeat some operations
 * through the core's Backend interface and through a tree that owns the backend.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <fstream>
#include <optional>

#include "support.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui {
namespace {

namespace ev = vyr::core::ev;
namespace fs = std::filesystem;
using vyr::xaml::fake;

class ShellTest : public test::BackendTest {
protected:
    // Returns the new window's root view, not the window itself, or null if opening failed. Use
    // find_entry to get from the root to the native window.
    void* open(std::uint64_t token, bool own_menu = false) {
        vyr::core::AppDescriptor spec;
        spec.window_title = "second";
        spec.default_size = {300.7, 200};
        return backend.open_secondary_window(token, spec, own_menu).value_or(nullptr);
    }
};

TEST_F(ShellTest, SecondaryWindowGetsLimitsRootAndMenu) {
    make_main();
    vyr::core::AppDescriptor spec;
    spec.window_title = "Inspector";
    spec.default_size = {300.7, 200};
    spec.max_size = vyr::core::WindowSize{900, 700};
    // A bar that already exists is given to a new window while it is being opened, hence the
    // vyr_xaml_window_set_menu call below.
    backend.menu_bar_text = "A\t1\t-1\t0\t0\t1\tOpen\t\t-1\n";
    auto root = backend.open_secondary_window(77, spec, false);
    ASSERT_TRUE(root.has_value());
    // The exact list also shows that make_main leaves no calls of its own in the record.
    EXPECT_EQ(fake().names(), (std::vector<std::string>{"vyr_xaml_window_new2", "vyr_xaml_window_set_content_limits",
                                                        "vyr_xaml_window_handle", "vyr_xaml_window_set_menu"}));
    auto made = fake().last("vyr_xaml_window_new2");
    EXPECT_EQ(made.s(0), "Inspector");
    // Sizes are truncated to whole pixels: 300.7 becomes 300.
    EXPECT_EQ(made.i(1), 300);
    EXPECT_EQ(made.u(3), 77u);
    // own_menu goes out as 0 or 1.
    EXPECT_EQ(made.i(4), 0);
    auto limits = fake().last("vyr_xaml_window_set_content_limits");
    // Without a min_size the two lower limits are 0.
    EXPECT_EQ((std::vector<double>{limits.f(1), limits.f(2), limits.f(3), limits.f(4)}),
              (std::vector<double>{0, 0, 900, 700}));
    EXPECT_EQ(*root, fake().last("vyr_xaml_window_handle").result_handle());
    ASSERT_EQ(backend.windows.size(), 1u);
    EXPECT_EQ(backend.windows[0].token, 77u);

    fake().answer_null("vyr_xaml_window_new2");
    // A window that could not be created must leave no entry behind, or later lookups would find a
    // window that does not exist.
    EXPECT_FALSE(backend.open_secondary_window(78, spec, false).has_value());
    EXPECT_EQ(backend.windows.size(), 1u);
}

TEST_F(ShellTest, MenuBarReachesMainAndSharedWindowsOnly) {
    backend.set_menu_bar_items({});  // no main window yet: nothing kept
    EXPECT_EQ(fake().count("vyr_xaml_set_app_menu"), 0u);
    make_main();
    // A window that has its own menu must be passed over when the application's bar changes.
    void* own = open(1, true);
    void* shared = open(2, false);
    EXPECT_EQ(fake().count("vyr_xaml_window_set_menu"), 0u);  // no bar yet
    // No label is set, so the text Paste in the record below has to come from the role.
    vyr::core::MenuAction quit;
    quit.role = static_cast<std::uint8_t>(vyr::core::MenuRole::Paste);
    vyr::core::MenuSubmenu edit;
    edit.title = "Edit\tmenu";
    edit.items = {MenuItem{quit}, MenuItem{vyr::core::MenuSeparator{}}};
    backend.set_menu_bar_items({MenuItem{edit}});
    ASSERT_EQ(fake().count("vyr_xaml_set_app_menu"), 1u);
    std::string text = fake().last("vyr_xaml_set_app_menu").s(1);
    // Tabs separate the fields and a newline ends each record, so the tab in the title is written
    // as a space. Left in, it would shift every field after it.
    EXPECT_NE(text.find("S\t0\t-1\t0\t0\t1\tEdit menu\n"), std::string::npos);
    EXPECT_NE(text.find("R\t0\t2\t86\t1\t1\tPaste\t\t-1\n"), std::string::npos);
    EXPECT_NE(text.find("-\t0\t-1\t0\t0\t1\t\n"), std::string::npos);
    // The text is kept so that a shared window opened later gets the same bar.
    EXPECT_EQ(backend.menu_bar_text, text);
    auto menus = fake().calls("vyr_xaml_window_set_menu");
    ASSERT_EQ(menus.size(), 1u);
    // Compares the native window and not the root, because the menu call takes the window.
    EXPECT_EQ(menus[0].h(0), backend.find_entry(shared)->window);
    EXPECT_NE(menus[0].h(0), backend.find_entry(own)->window);
}

TEST_F(ShellTest, WindowCommandsMapToTheNativeEntries) {
    make_main();
    // A Flag holds a number and an on/off value. For vyr_xaml_window_set_controls, ints holds the
    // native control number and then 0 or 1. The two numberings do not run in parallel: flag 8 is
    // control 4 and flag 9 is control 3.
    struct Case {
        WindowCommand command;
        std::string entry;
        std::vector<std::int64_t> ints;  // the integer arguments after the window
    } cases[] = {
        {{WindowCommand::ShowState{2}}, "vyr_xaml_window_set_immersive", {2}},
        {{WindowCommand::HiddenFromCapture{true}}, "vyr_xaml_window_set_hidden_from_capture", {1}},
        {{WindowCommand::Flag{4, true}}, "vyr_xaml_window_set_controls", {0, 1}},
        {{WindowCommand::Flag{6, false}}, "vyr_xaml_window_set_controls", {1, 0}},
        {{WindowCommand::Flag{7, true}}, "vyr_xaml_window_set_controls", {2, 1}},
        {{WindowCommand::Flag{8, true}}, "vyr_xaml_window_set_controls", {4, 1}},  // minimize box
        {{WindowCommand::Flag{9, true}}, "vyr_xaml_window_set_controls", {3, 1}},  // maximize box
        {{WindowCommand::Flag{10, false}}, "vyr_xaml_window_set_controls", {5, 0}},
        {{WindowCommand::Flag{11, true}}, "vyr_xaml_window_set_controls", {6, 1}},
        {{WindowCommand::Flag{13, false}}, "vyr_xaml_window_flash", {0}},
    };
    for (const auto& c : cases) {
        fake().clear_calls();
        // A null root addresses the main window.
        backend.run_window_command(nullptr, c.command);
        ASSERT_EQ(fake().names(), std::vector<std::string>{c.entry}) << c.entry;
        auto call = fake().last(c.entry);
        EXPECT_EQ(call.h(0), backend.main_window);
        // Argument 0 is the window, so the integers start at index 1.
        for (std::size_t i = 0; i < c.ints.size(); ++i) EXPECT_EQ(call.i(i + 1), c.ints[i]) << c.entry << " " << i;
    }
    fake().clear_calls();
    // These two values have no native counterpart and must be dropped without any call.
    backend.run_window_command(nullptr, {WindowCommand::Flag{5, true}});
    backend.run_window_command(nullptr, {WindowCommand::ShowState{4}});
    EXPECT_TRUE(fake().names().empty());

    backend.run_window_command(nullptr, {WindowCommand::Theme{2}});
    EXPECT_EQ(fake().last("vyr_xaml_window_set_theme").u(1), 0xFFFFFFFFu);
    // Only a size is given. Argument 1 says whether there is a position and argument 4 whether
    // there is a size, so they are 0 and 1, with the width following at 5.
    backend.run_window_command(nullptr, {WindowCommand::Frame{std::nullopt, std::array<double, 2>{640, 480}}});
    auto place = fake().last("vyr_xaml_window_place");
    EXPECT_EQ(place.i(1), 0);
    EXPECT_EQ(place.i(4), 1);
    EXPECT_EQ(place.f(5), 640);
}

TEST_F(ShellTest, RuntimeWindowCommandsReachTheWindow) {
    make_main();
    void* second = open(5);
    // The root key picks the second window's entry, and Maximized reaches the same native call as
    // ShowState 2.
    backend.window_command(native_view(second), {0, vyr::core::WindowState::Maximized, std::nullopt, std::nullopt});
    auto immersive = fake().last("vyr_xaml_window_set_immersive");
    EXPECT_EQ(immersive.h(0), backend.find_entry(second)->window);
    EXPECT_EQ(immersive.u(1), 2u);
    // The counterpart of a size-only frame: the position flag is 1 with 10 and 20 behind it, and
    // the size flag is 0.
    backend.window_command(native_view(backend.main_root),
                           {2, vyr::core::WindowState::Normal, std::pair<double, double>{10, 20}, std::nullopt});
    auto place = fake().last("vyr_xaml_window_place");
    EXPECT_EQ(place.h(0), backend.main_window);
    EXPECT_EQ((std::vector<double>{double(place.i(1)), place.f(2), place.f(3), double(place.i(4))}),
              (std::vector<double>{1, 10, 20, 0}));
}

TEST_F(ShellTest, CommandsForUnknownKeysGoToTheMainWindowButCloseDoesNot) {
    test::SinkRecorder sink;
    backend.activate_window(0);  // no window at all: nothing
    EXPECT_EQ(fake().count("vyr_xaml_window_raise"), 0u);
    make_main();
    void* second = open(5);
    // A key that matches no window falls back to the main window when raising.
    backend.activate_window(native_view(reinterpret_cast<void*>(0x1234)));
    EXPECT_EQ(fake().last("vyr_xaml_window_raise").h(0), backend.main_window);
    backend.close_window(native_view(backend.main_root));
    // Closing has no such fallback, since a stale key would otherwise ask the main window to
    // close. The queue is run before the check because a close request shows up only on a later
    // turn.
    backend.close_window(native_view(reinterpret_cast<void*>(0x1234)));
    fake().run_posts();
    EXPECT_TRUE(sink.events.empty());
    // A secondary window is asked the way its close button asks, on a later turn.
    backend.close_window(native_view(second));
    EXPECT_TRUE(sink.events.empty());
    fake().run_posts();
    ASSERT_EQ(sink.events.size(), 1u);
    // The event carries the token passed to open, not the view key used for closing.
    EXPECT_EQ(sink.events[0].first, 5u);
    EXPECT_TRUE(sink.events[0].second.is<ev::CloseRequested>());
}

TEST_F(ShellTest, TrayCloseAllAsksEveryWindowToClose) {
    make_main();
    open(5);
    open(6);
    test::SinkRecorder sink;
    // The requests arrive during this call, with no queue to run. Secondary windows are asked in
    // the order they were opened and the main window last.
    on_menu_command(1, 0);
    std::vector<std::pair<NativeViewKey, NativeEvent>> expected = {
        {5, ev::CloseRequested{}}, {6, ev::CloseRequested{}}, {kMainWindowKey, ev::CloseRequested{}}};
    EXPECT_EQ(sink.events, expected);
}

// The newest backend is current, and destroying an older one must not change that. A destructor
// that simply cleared the current pointer would fail the second check for kept.
TEST(CurrentBackend, FollowsTheLiveBackendsWhateverTheOrderOfDestruction) {
    EXPECT_EQ(WinuiBackend::current(), nullptr);
    auto a = std::make_unique<WinuiBackend>();
    auto b = std::make_unique<WinuiBackend>();
    WinuiBackend* kept = b.get();
    EXPECT_EQ(WinuiBackend::current(), kept);
    a.reset();
    EXPECT_EQ(WinuiBackend::current(), kept);
    b.reset();
    EXPECT_EQ(WinuiBackend::current(), nullptr);
}

TEST_F(ShellTest, SnapshotsWithoutWindowFailAndOtherwiseLeaveNoFile) {
    EXPECT_EQ(backend.snapshot_window_png().error(), "no window");
    make_main();
    auto png = backend.snapshot_window_png();
    ASSERT_TRUE(png.has_value());
    ASSERT_GE(png->size(), 8u);
    // The second byte of the PNG signature, after 0x89.
    EXPECT_EQ((*png)[1], 'P');
    std::string path = fake().last("vyr_xaml_snapshot_window").s(1);
    // The image passes through a temporary file, which must be gone once its bytes are returned.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_NE(path.find("vyr-xaml-snap-" + std::to_string(::getpid()) + "-"), std::string::npos);
    // A second snapshot never reuses the name.
    ASSERT_TRUE(backend.snapshot_window_png().has_value());
    EXPECT_NE(fake().last("vyr_xaml_snapshot_window").s(1), path);

    // Any code but 0 is a failure. The code goes into the message, and the file is removed on this
    // path too.
    fake().answer("vyr_xaml_snapshot_window", 9);
    EXPECT_EQ(backend.snapshot_window_png().error(), "snapshot failed (rc=9)");
    EXPECT_FALSE(fs::exists(fake().last("vyr_xaml_snapshot_window").s(1)));

    // A key that is no window entry falls back to the main window; an entry uses its own window.
    fake().clear_calls();
    void* second = open(3);
    ASSERT_TRUE(backend.snapshot_window_png_for(native_view(second)).has_value());
    EXPECT_EQ(fake().last("vyr_xaml_snapshot_second_window").h(0), backend.find_entry(second)->window);
    (void)backend.snapshot_window_png_for(native_view(reinterpret_cast<void*>(0x99)));
    EXPECT_EQ(fake().count("vyr_xaml_snapshot_window"), 1u);
}

// The result code is judged first, then the file: code 9 fails even with a good image, and code 0
// fails unless the file begins with the full PNG signature.
TEST(SnapshotFile, ASuccessCodeNeedsAPngInTheFile) {
    // The length is given so that all 12 bytes are taken as binary data: eight of signature and
    // four of content.
    const std::string png("\x89PNG\r\n\x1A\nrest", 12);
    // The rejected contents cover different checks: an empty file, a signature cut off after 4
    // bytes, and GIF89a.. which has the needed 8 bytes but the wrong ones.
    struct Case {
        std::int32_t rc;
        std::optional<std::string> content;  // none: no file at all
        std::optional<std::string> error;    // none: the bytes come back
    } cases[] = {
        {0, png, std::nullopt},
        {0, "", "snapshot failed (no image written)"},
        {0, std::string("\x89PNG", 4), "snapshot failed (no image written)"},
        {0, "GIF89a..", "snapshot failed (no image written)"},
        {0, std::nullopt, "could not read the snapshot"},
        {9, png, "snapshot failed (rc=9)"},
    };
    for (const auto& c : cases) {
        auto path = snapshot_temp_file();
        ASSERT_TRUE(path.has_value());
        // The stream is a temporary, so the file is complete and closed before it is read.
        if (c.content) std::ofstream(*path, std::ios::binary) << *c.content;
        else fs::remove(*path);
        auto result = read_snapshot_file(c.rc, *path);
        if (c.error) {
            ASSERT_FALSE(result.has_value()) << c.rc << " " << c.content.value_or("(none)");
            EXPECT_EQ(result.error(), *c.error);
        } else {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(std::string(result->begin(), result->end()), *c.content);
        }
        // Reading consumes the file, whether it succeeds or fails.
        EXPECT_FALSE(fs::exists(*path));
    }
}

TEST(SnapshotFile, IsPrivateAndFresh) {
    auto a = snapshot_temp_file();
    auto b = snapshot_temp_file();
    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    // Both files exist at this point, so two snapshots under way at once can't share a name.
    EXPECT_NE(*a, *b);
    struct stat st {};
    // lstat does not follow a symbolic link, so the regular-file check below is about the path
    // itself.
    ASSERT_EQ(::lstat(a->c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Only the owner may read or write the file, since it will hold a picture of the window.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    fs::remove(*a);
    fs::remove(*b);
}

// The scheme is compared without regard to case, and the address is passed on unchanged. A bare
// https: with nothing behind it is refused, and so is the application's own editor scheme.
TEST_F(ShellTest, OnlyWebAndMailLinksReachTheLauncher) {
    vyr::process::LogCapture logs;
    struct Case {
        std::string url;
        bool opened;
    } cases[] = {
        // clang-format off
        {"https://example.org/a?b", true}, {"http://example.org", true},   {"HTTPS://example.org", true},
        {"mailto:someone@example.org", true}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},         {"https:", false},              {"", false},
        // clang-format on
        {"editor://open", false},
    };
    for (const auto& c : cases) {
        fake().clear_calls();
        backend.open_url(c.url);
        EXPECT_EQ(fake().count("vyr_xaml_open_url"), c.opened ? 1u : 0u) << c.url;
        if (c.opened) {
            EXPECT_EQ(fake().last("vyr_xaml_open_url").s(0), c.url);
        }
    }
    // One line for each refused address in the table, the empty one included.
    EXPECT_EQ(logs.count_containing("only http, https and mailto links are opened"), 6u);
}

TEST(Cursor, KindsAndNames) {
    // Indexed by cursor kind, 0 to 24. Several kinds share a native code, so a code can't be
    // turned back into its kind.
    const std::int32_t expected[25] = {0, 12, 2, 2, 4, 10, 12, 12, 11, 3, 13, 14, 1,
                                       1, 1,  4, 1, 1, 17, 9,  8,  7,  6, 8,  9};
    for (std::uint8_t k = 0; k < 25; ++k) EXPECT_EQ(cursor_code(Cursor{k}), expected[k]) << int(k);
    // The first kind past the table gives the default code 0 instead of reading beyond it.
    EXPECT_EQ(cursor_code(Cursor{std::uint8_t{25}}), 0);
    // Names are matched exactly: pin is known, Pin is not, and an unknown name gives 0.
    struct Named {
        std::string name;
        std::int32_t code;
    } names[] = {{"pin", 15}, {"person", 16}, {"uparrow", 5}, {"appstarting", 13}, {"Pin", 0}, {"hand", 0}};
    for (const auto& n : names) EXPECT_EQ(cursor_code(Cursor{n.name}), n.code) << n.name;
}

TEST_F(ShellTest, DisplaysTakeOnlyTheRecordsFilled) {
    EXPECT_TRUE(backend.display_records().empty());
    // Zeroed first, so the fields not set below, such as the position, are 0 in the expected
    // bounds.
    VyrMonitorRecord one{};
    one.width = 1920;
    one.height = 1080;
    one.work_height = 1040;
    one.scale = 1.5;
    // A value other than 1, to show that anything nonzero counts as primary.
    one.primary = 3;
    std::snprintf(one.device_id, sizeof one.device_id, "DP-1");
    // 0xFF can't occur in UTF-8, so it must come back as the replacement character U+FFFD, the
    // bytes EF BF BD.
    std::snprintf(one.name, sizeof one.name, "Main \xFF");
    fake().set_monitors({one});
    auto records = backend.display_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, "DP-1");
    EXPECT_EQ(records[0].name, "Main \xEF\xBF\xBD");
    EXPECT_EQ(records[0].bounds, (WindowFrame{0, 0, 1920, 1080}));
    EXPECT_EQ(records[0].work_area.height, 1040);
    EXPECT_EQ(records[0].scale, 1.5);
    EXPECT_TRUE(records[0].primary);
    ASSERT_EQ(backend.displays().size(), 1u);
}

TEST_F(ShellTest, FrameProgressToastAndRootSize) {
    // Key 0 means the main window; before there is one, both questions have no answer.
    EXPECT_FALSE(backend.window_frame(0).has_value());
    EXPECT_FALSE(backend.root_window_size().has_value());
    make_main();
    fake().set_out("vyr_xaml_window_metrics", {10, 20, 300, 400});
    EXPECT_EQ(backend.window_frame(0), (vyr::core::Rect{10, 20, 300, 400}));
    // This call reports failure with 0, so the numbers set above must not be returned.
    fake().answer("vyr_xaml_window_metrics", 0);
    EXPECT_FALSE(backend.window_frame(0).has_value());
    // Outputs left unwritten (the caller's NaN) or not finite are no size.
    const double nan = std::nan("");
    fake().set_out("vyr_xaml_snapshot_offset", {nan, nan});
    EXPECT_FALSE(backend.root_window_size().has_value());
    // One part that is not finite is enough to reject the whole size.
    fake().set_out("vyr_xaml_snapshot_offset", {3, std::numeric_limits<double>::infinity()});
    EXPECT_FALSE(backend.root_window_size().has_value());
    fake().set_out("vyr_xaml_snapshot_offset", {3, 4});
    EXPECT_EQ(backend.root_window_size(), (std::pair<double, double>{3, 4}));

    // In state 1 the fraction is replaced by 0, while state 3 below passes 0.7 through.
    backend.set_taskbar_progress(1, 0.7);
    EXPECT_EQ(fake().last("vyr_xaml_set_app_progress").f(1), 0);
    backend.set_taskbar_progress(3, 0.7);
    EXPECT_EQ(fake().last("vyr_xaml_set_app_progress").f(1), 0.7);

    fake().clear_calls();
    backend.show_toast(native_view(backend.main_root), "Saved");
    // A toast is also announced with the same text, so it does not depend on being seen.
    EXPECT_EQ(fake().names(), (std::vector<std::string>{"vyr_xaml_toast", "vyr_xaml_announce"}));
    EXPECT_EQ(fake().last("vyr_xaml_announce").s(0), "Saved");
    EXPECT_EQ(fake().last("vyr_xaml_announce").i(1), 0);
}

// Making a field secure replaces the native control, so whatever was tied to the old one has to be
// moved: the callback token, each enabled gesture and the loaded notice.
TEST_F(ShellTest, SecureFieldRebuildMovesTokenGesturesAndLoadNotice) {
    vyr::process::LogCapture logs;
    void* field = vyr_xaml_text_field_new("", "", 42, &on_text_changed);
    // Without a recorded token the request is turned down before any native call, and without the
    // warning tested further below.
    EXPECT_FALSE(backend.rebuild_secure_field(field, {true, false, 2}).has_value());  // no token: nothing
    EXPECT_EQ(fake().count("vyr_xaml_field_set_secure"), 0u);
    (*toolkit_state().callback_tokens.borrow())[field] = 42;
    (*toolkit_state().gestures.borrow())[field] = {0, 3};
    auto rebuilt = backend.rebuild_secure_field(field, {true, true, 2});
    ASSERT_TRUE(rebuilt.has_value());
    EXPECT_TRUE(fake().field_secure(*rebuilt));
    auto type = fake().last("vyr_xaml_field_set_type");
    EXPECT_EQ(type.h(0), *rebuilt);
    // The options true, true, 2 arrive as 1, 2, 1, with the number in the middle.
    EXPECT_EQ((std::vector<std::int64_t>{type.i(1), type.i(2), type.i(3)}), (std::vector<std::int64_t>{1, 2, 1}));
    auto gestures = fake().calls("vyr_xaml_enable_gesture");
    // Both recorded gestures, 0 and 3, are enabled again on the new field under the old token 42.
    ASSERT_EQ(gestures.size(), 2u);
    EXPECT_EQ(gestures[1].i(2), 3);
    EXPECT_EQ(gestures[1].u(1), 42u);
    EXPECT_EQ(fake().last("vyr_xaml_on_control_loaded").h(0), *rebuilt);
    // The old control's entry must go, since its handle no longer stands for a field in use.
    EXPECT_EQ(toolkit_state().callback_tokens.borrow()->count(field), 0u);
    EXPECT_EQ(logs.count_containing("its characters are showing"), 0u);
    // Asking again for a field that already is a password box rebuilds nothing.
    EXPECT_FALSE(backend.rebuild_secure_field(*rebuilt, {true, false, 0}).has_value());
    EXPECT_EQ(logs.count_containing("its characters are showing"), 0u);
    // toolkit_state is shared by all tests, so entries left here would be found by a later one
    // whose field has the same handle.
    toolkit_state().callback_tokens.borrow()->clear();
    toolkit_state().gestures.borrow()->clear();
    EXPECT_TRUE(fake().faults().empty());
}

TEST_F(ShellTest, SecureRequestNotCarriedOutWarns) {
    vyr::process::LogCapture logs;
    void* field = vyr_xaml_text_field_new("", "", 43, &on_text_changed);
    (*toolkit_state().callback_tokens.borrow())[field] = 43;
    // The native side refuses to make the password box. The user would then see typed characters,
    // so this case warns, unlike a missing token or a field that is already secure.
    fake().answer_null("vyr_xaml_field_set_secure");
    EXPECT_FALSE(backend.rebuild_secure_field(field, {true, false, 0}).has_value());
    EXPECT_EQ(
        logs.count_containing(
            "vyr-toolkit-winui: a secure text field could not be rebuilt as a PasswordBox; its characters are showing"),
        1u);
    toolkit_state().callback_tokens.borrow()->clear();
}

// Each item is set by its own call, and one retain call then names the ids to keep, joined by
// newlines. An empty list retains nothing, which removes the icons set before.
TEST_F(ShellTest, TrayIconsAreSetThenTheRestRemoved) {
    StatusItem a;
    a.id = "sync";
    a.title = "Sync";
    a.value = 9;
    StatusItem b;
    b.id = "mail";
    b.title = "Mail";
    b.tooltip = "3 new";
    b.icon = StatusItem::NamedImage{"no-such-image"};
    backend.set_status_items({a, b});
    auto sets = fake().calls("vyr_xaml_status_icon_set");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].s(1), "Sync");
    EXPECT_EQ(sets[0].u(5), 9u);
    // The tooltip is preferred, and the title is used only when there is none, as for the first
    // item.
    EXPECT_EQ(sets[1].s(1), "3 new");
    // An image that can't be found leaves the icon path empty; the item itself is still shown.
    EXPECT_EQ(sets[1].s(3), "");
    EXPECT_EQ(fake().last("vyr_xaml_status_icon_retain").s(0), "sync\nmail");
    backend.set_status_items({});
    EXPECT_EQ(fake().last("vyr_xaml_status_icon_retain").s(0), "");
}

TEST_F(ShellTest, ContextMenuIsSerialized) {
    void* view = vyr_xaml_container_new();
    vyr::core::MenuAction cut;
    cut.role = static_cast<std::uint8_t>(vyr::core::MenuRole::Cut);
    cut.action = 7;
    backend.set_context_menu_items(view, {MenuItem{cut}});
    // The action number 7 follows the A, and the label again comes from the role. The Paste item
    // in the menu bar test has no action and is written as an R record instead.
    EXPECT_EQ(fake().last("vyr_xaml_set_context_menu").s(1), "A\t7\t-1\t88\t1\t1\tCut\t\t-1\n");
}

// The core's operations land on the backend's own implementations, not on the
// neutral "not built yet" bodies.
TEST_F(ShellTest, CoreWindowMenuTrayShareAndMeasureOperationsReachTheBackend) {
    // Calls go through the base class on purpose, so a missing override would show up as the
    // neutral behaviour.
    vyr::core::Backend& core = backend;
    make_main();
    vyr::core::WindowSpec spec;
    spec.title = "Find";
    spec.width = 320;
    spec.height = 200;
    spec.min_size = vyr::core::Size{100, 80};
    spec.placement = std::pair<double, double>{40, 50};
    auto root = core.open_window(spec, 55, true);
    ASSERT_TRUE(root.has_value());
    auto made = fake().last("vyr_xaml_window_new2");
    EXPECT_EQ(made.s(0), "Find");
    EXPECT_EQ(made.i(1), 320);
    EXPECT_EQ(made.u(3), 55u);
    // The last argument of open_window asks for a menu of the window's own.
    EXPECT_EQ(made.i(4), 1);
    EXPECT_EQ(native_handle(*root), fake().last("vyr_xaml_window_handle").result_handle());
    EXPECT_EQ(backend.windows.back().token, 55u);
    fake().answer_null("vyr_xaml_window_new2");
    EXPECT_FALSE(core.open_window(spec, 56, false).has_value());

    void* view = vyr_xaml_container_new();
    vyr::core::ContextMenuItems items;
    // Both sides of the check below use menu_record_text, so this test is about the route and
    // leaves the record format to ContextMenuIsSerialized.
    items.items.push_back(MenuItem{vyr::core::MenuAction{.label = "Open", .action = 3}});
    core.set_context_menu(native_view(view), 9, items);
    EXPECT_EQ(fake().last("vyr_xaml_set_context_menu").s(1), menu_record_text(items.items));

    StatusItem icon;
    icon.id = "sync";
    icon.title = "Sync";
    core.set_tray_icon(vyr::core::TrayIcons{{icon}});
    EXPECT_EQ(fake().last("vyr_xaml_status_icon_set").s(0), "sync");
    EXPECT_EQ(fake().last("vyr_xaml_status_icon_retain").s(0), "sync");

    EXPECT_FALSE(core.share(vyr::core::SharePayload{"https://example.org", "Example"}));

    // Only the first two of the eight metrics, width and height, make up the returned size.
    fake().set_text_metrics(VyrTextMetrics{100, 20, 15, 11, 1, 2, 98, 17});
    EXPECT_EQ(core.measure_text("Hello", vyr::core::FontParams{}), (vyr::core::Size{100, 20}));
    // Here a nonzero answer is the failure, the opposite of vyr_xaml_window_metrics, where 0 is.
    fake().answer("vyr_xaml_measure_text", 1);
    EXPECT_FALSE(core.measure_text("Hello", vyr::core::FontParams{}).has_value());
}

TEST_F(ShellTest, CoreSecureFieldReportsTheRebuiltView) {
    vyr::core::Backend& core = backend;
    void* field = vyr_xaml_text_field_new("", "", 43, &on_text_changed);
    (*toolkit_state().callback_tokens.borrow())[field] = 43;
    // The result says whether the control was replaced and which view to use from now on. After a
    // rebuild the caller must drop the old view, because the new one has a different handle.
    auto [rebuilt, view] = core.make_secure_field(native_view(field), vyr::core::SecureFieldOptions{.secure = true});
    EXPECT_TRUE(rebuilt);
    EXPECT_NE(native_handle(view), field);
    EXPECT_TRUE(fake().field_secure(native_handle(view)));
    // Already secure: the same view comes back.
    auto again = core.make_secure_field(view, vyr::core::SecureFieldOptions{.secure = true});
    // With nothing to rebuild, the view passed in is returned, so the second value can be used
    // either way.
    EXPECT_EQ(again, (std::pair<bool, vyr::core::NativeView>{false, view}));
    toolkit_state().callback_tokens.borrow()->clear();
    toolkit_state().gestures.borrow()->clear();
}

TEST_F(ShellTest, AccessibilityRecordReachesTheNativeCalls) {
    vyr::core::Backend& core = backend;
    void* view = vyr_xaml_container_new();
    // The level counts only for role 5: role 1 with level 3 sends 0. Role 12 is passed on as it
    // is, while 13 is not known natively and becomes 0, like no role at all.
    struct Case {
        std::optional<std::uint8_t> role;
        std::uint8_t level;
        std::uint64_t native_role;
        std::int64_t native_level;
    } cases[] = {{std::nullopt, 3, 0, 0}, {1, 3, 1, 0}, {5, 3, 5, 3}, {12, 0, 12, 0}, {13, 2, 0, 0}};
    for (const auto& c : cases) {
        vyr::core::AccessibilityRecord record;
        record.label = "Name";
        record.value = "42";
        record.role = c.role;
        record.heading_level = c.level;
        core.set_accessibility(native_view(view), record);
        auto call = fake().last("vyr_xaml_set_accessibility");
        EXPECT_EQ(call.h(0), view);
        EXPECT_EQ(call.s(1), "Name");
        EXPECT_EQ(call.s(2), "");
        EXPECT_EQ(call.s(3), "42");
        EXPECT_EQ(call.u(4), c.native_role) << int(c.role.value_or(0));
        EXPECT_EQ(call.i(5), c.native_level) << int(c.role.value_or(0));
        EXPECT_EQ(call.i(6), 0);
    }
    // None of the records above has a name, so no automation id was sent.
    EXPECT_EQ(fake().count("vyr_xaml_set_automation_id"), 0u);
    vyr::core::AccessibilityRecord hidden;
    // The name becomes the automation id and is separate from the label; hidden goes out as 1 in
    // argument 6.
    hidden.name = "editor::save";
    hidden.hidden = true;
    core.set_accessibility(native_view(view), hidden);
    EXPECT_EQ(fake().last("vyr_xaml_set_automation_id").s(1), "editor::save");
    EXPECT_EQ(fake().last("vyr_xaml_set_accessibility").i(6), 1);
}

// The same operations driven through a tree that owns the backend.
TEST(TreeOnTheBackend, ModifiersAccessibilityAndWindowsReachTheNativeLayer) {
    vyr::xaml::FakeScope scope;
    VyrXamlChrome chrome{};
    void* window = vyr_xaml_window_new("main", 800, 600, 0, 0, &chrome);
    void* root = vyr_xaml_window_root(window);
    auto owned = std::make_unique<WinuiBackend>();
    // The window and root must be filled in before the backend is moved into the tree, because
    // owned is null after that.
    owned->main_window = window;
    owned->main_root = root;
    auto tree = vyr::core::tree_new(std::move(owned), native_view(root), 800, 600);
    vyr::core::NodeId node = tree->tree_create_node("vyr.container", std::any{}, nullptr, vyr::core::TextStyle{}, true,
                                                    false, vyr::reactive::reactive_root_owner());
    tree->tree_append_child(tree->tree_root(), node);
    // The node's native view is the key for the checks below: last with a view looks only at calls
    // made on that view.
    void* view = native_handle(*tree->tree_native_view(node));

    vyr::core::AccessibilityRecord record;
    record.label = "Document";
    tree->tree_set_accessibility(node, record);
    EXPECT_EQ(fake().last("vyr_xaml_set_accessibility", view).s(1), "Document");
    tree->tree_set_cursor(node, 1);
    EXPECT_EQ(fake().last("vyr_xaml_set_cursor", view).i(1), cursor_code(Cursor{std::uint8_t{1}}));
    tree->tree_show_toast(node, "Saved");
    EXPECT_EQ(fake().last("vyr_xaml_toast", view).s(1), "Saved");
    tree->hit_slop(node, {1, 2, 3, 4});
    auto slop = fake().last("vyr_xaml_set_hit_slop", view);
    // The native call takes each pair the other way round, so 1, 2, 3, 4 arrives as 2, 1, 4, 3.
    // Four different numbers are used so that a wrong order can't pass.
    EXPECT_EQ((std::vector<double>{slop.f(1), slop.f(2), slop.f(3), slop.f(4)}), (std::vector<double>{2, 1, 4, 3}));

    vyr::core::WindowSpec spec;
    spec.title = "Second";
    // No token is passed here, unlike open_window on the backend; the tree has to supply one.
    ASSERT_TRUE(tree->tree_open_window(spec).has_value());
    EXPECT_EQ(fake().last("vyr_xaml_window_new2").s(0), "Second");
    fake().set_text_metrics(VyrTextMetrics{60, 18, 14, 10, 0, 0, 58, 16});
    EXPECT_EQ(tree->tree_measure_text("Hi", vyr::core::FontParams{}), (vyr::core::Size{60, 18}));
    EXPECT_TRUE(fake().faults().empty());
}

}  // namespace
}  // namespace vyr::winui
