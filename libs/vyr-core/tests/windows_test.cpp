/*
 * Checks the life of window records: mounting, closing, activation, state, remembered frames, and
 * the end of the application when the last window goes. The native side is replaced by callbacks
 * in window_services() that write into the fixture's vectors and counters, while native events
 * come in through `deliver`. Work that the code puts off to a later turn runs only when a test
 * calls run_pending on the poster, and state effects run on reactive_drain, so the place of these
 * calls in a test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/runtime/app.hpp"
#include "vyr/core/runtime/remembered_frames.hpp"
#include "vyr/core/runtime/lifecycle.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/core/runtime/status.hpp"
#include "vyr/core/runtime/task.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "tests/support/process_testing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vyr::core;

// A tree on the recording backend, native window operations recorded, and a
// private configuration folder for the frames file.
class WindowsTest : public vyr::core::testing::TreeTest {
protected:
    // The order matters: the poster is installed before the tasks are reset, and its queue is
    // emptied so that leftover work cannot run in the middle of a test. The window services are
    // replaced only after the windows have been reset.
    void SetUp() override {
        TreeTest::SetUp();
        poster_ = &vyr::reactive::testing::TestPoster::install();
        tasks_reset_for_tests();
        poster_->run_pending();
        lifecycle_reset_for_tests();
        // Emptied so that a filled port later proves that mounting filled it.
        runtime_ports() = {};
        windows_reset_for_tests();
        closes.clear();
        activations.clear();
        titles.clear();
        commands.clear();
        quits = terminations = 0;
        auto& s = window_services();
        // Only notes the request. No native close is reported back, so a test that wants such a
        // report has to deliver ev::CloseRequested itself.
        s.close_window = [this](NodeId w) { closes.push_back(w); };
        s.quit = [this] { ++quits; };
        s.activate_window = [this](NodeId w) { activations.push_back(w); };
        s.set_title = [this](NodeId, std::string t) { titles.push_back(std::move(t)); };
        s.command = [this](NodeId, const WindowCommand& c) { commands.push_back(c); };
        // Reads the field at call time, so a test can set the frame after SetUp.
        s.window_frame = [this](NodeId) { return native_frame; };
        s.displays = [this] { return displays; };
        s.toolbar_forget = [](WindowId) {};
        // Kept before it is replaced, for the test that checks the real decision.
        default_resident = s.stays_resident;
        s.stays_resident = [this] { return resident; };
        // Counts the phase, so a test can tell one ending of the application from two.
        lifecycle_register(LifecyclePhase::WillTerminate, [this](LifecyclePhase) { ++terminations; });

        config_ = temp_.emplace().path();
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        ::setenv("VYR_APP_ID", "windows-test", 1);

        main = window_id_of(root);
        // Destroying a window disposes its owner, so each test gets a child and leaves the root
        // owner alone.
        owner = vyr::reactive::reactive_create_child_owner_of(vyr::reactive::reactive_root_owner());
    }
    void TearDown() override {
        windows_reset_for_tests();
        lifecycle_reset_for_tests();
        // Clears the frame key that mount_with_key stored, or the next mount would look for a
        // remembered frame.
        descriptor_store(AppDescriptor{});
        temp_.reset();
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("VYR_APP_ID");
        TreeTest::TearDown();
    }
    // The key must be in the descriptor before the mount, which reads it to find the remembered
    // frame.
    void mount_with_key(std::string key) {
        AppDescriptor d;
        d.frame_key = std::move(key);
        descriptor_store(d);
        window_mount(main, owner);
    }
    // Sends the event to the main root and runs the queued operations, so its direct effects are
    // visible on return. Work posted for a later turn still needs run_pending.
    void deliver(NativeEvent e) {
        tree_event_deliver(node_id_pack(root), std::move(e));
        pump_pending_ops();
    }
    // A file that does not exist reads as an empty string, which is how tests see that nothing was
    // saved.
    std::string frames_text() const {
        std::ifstream in(config_ / "windows-test" / "vyr-windows.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // One line holds key, x, y, width, height and a maximized flag, separated by tabs.
    void write_frames(const std::string& text) {
        fs::create_directories(config_ / "windows-test");
        std::ofstream(config_ / "windows-test" / "vyr-windows.txt", std::ios::binary) << text;
    }

    vyr::reactive::testing::TestPoster* poster_ = nullptr;
    // A fresh folder each SetUp: a case table below runs SetUp and TearDown per case.
    std::optional<vyr::process::testing::TempDir> temp_;
    fs::path config_;
    WindowId main;
    vyr::reactive::OwnerKey owner;
    std::vector<NodeId> closes, activations;
    std::vector<std::string> titles;
    std::vector<WindowCommand> commands;
    // Empty means that the native side reports no frame.
    std::optional<Rect> native_frame;
    std::vector<DisplayInfo> displays;
    bool resident = false;
    std::function<bool()> default_resident;
    int quits = 0;
    int terminations = 0;
};

TEST_F(WindowsTest, MountRegistersAnActiveRecordAndFillsTheFrameSavePort) {
    window_mount(main, owner);
    auto record = window_record(main);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->active);
    EXPECT_FALSE(record->close_requested);
    EXPECT_EQ(record->key, std::nullopt);
    EXPECT_EQ(mounted_window_id(), main);
    EXPECT_EQ(focused_window_id(), main);
    EXPECT_EQ(current_window_id(), main);
    EXPECT_TRUE(static_cast<bool>(runtime_ports().windows_save_frames));
    EXPECT_TRUE(commands.empty()) << "the initial Normal state is not sent";
}

TEST_F(WindowsTest, AResizeSetsTheRootSize) {
    window_mount(main, owner);
    deliver(ev::WindowResized{1000, 700});
    ASSERT_FALSE(tree->roots().empty());
    EXPECT_EQ(tree->roots()[0].width, 1000);
    EXPECT_EQ(tree->roots()[0].height, 700);
}

TEST_F(WindowsTest, ACloseRequestAsksTheCloseHookFirst) {
    window_mount(main, owner);
    int asked = 0;
    window_on_close_request(main, [&] { ++asked; });
    deliver(ev::CloseRequested{});
    poster_->run_pending();
    // The hook replaces the default: no window is destroyed and nothing quits until the
    // application calls window_close itself.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window_record(main)) << "the application decides whether to close";
    EXPECT_EQ(quits, 0);

    // The hook's answer: close for real.
    window_close(main);
    EXPECT_EQ(closes, (std::vector<NodeId>{root}));
    EXPECT_TRUE(window_record(main)->close_requested);
    // A closing window no longer counts as focused, although its record lives on until the posted
    // work runs.
    EXPECT_EQ(focused_window_id(), std::nullopt);
    poster_->run_pending();
    EXPECT_FALSE(window_record(main)) << "closed even when the native side reports nothing back";
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(quits, 1);

    // A late report of the native close finds nothing to do.
    deliver(ev::CloseRequested{});
    poster_->run_pending();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowsTest, ACloseRequestWithoutHookDestroysTheWindow) {
    window_mount(main, owner);
    bool closed = false;
    window_on_closed(main, [&] { closed = true; });
    deliver(ev::CloseRequested{});
    // The record outlives the delivery of the event; the destruction is posted, and the owner and
    // the closed callback follow with it.
    EXPECT_TRUE(window_record(main)) << "destroyed on a later turn";
    poster_->run_pending();
    EXPECT_FALSE(window_record(main));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(vyr::reactive::reactive_owner_alive(owner));
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowsTest, ACloseRequestDuringACloseSkipsTheHook) {
    window_mount(main, owner);
    int asked = 0;
    window_on_close_request(main, [&] { ++asked; });
    window_close(main);
    // The application has already decided to close, so the native report must not ask it again. It
    // leads straight to the destruction.
    deliver(ev::CloseRequested{});
    poster_->run_pending();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(window_record(main));
}

TEST_F(WindowsTest, TwoClosesAskTheNativeWindowOnce) {
    window_mount(main, owner);
    std::uint64_t before = windows_revision().get_untracked();
    window_close(main);
    window_close(main);
    EXPECT_EQ(closes.size(), 1u);
    // The revision rises by 2 over both calls although just one native close goes out.
    EXPECT_EQ(windows_revision().get_untracked(), before + 2);
    // An id without a record is ignored.
    window_close(WindowId{77, 1});
    EXPECT_EQ(closes.size(), 1u);
}

TEST_F(WindowsTest, ActivationFollowsEventsAndActivateSkipsClosingWindows) {
    window_mount(main, owner);
    NodeId other_root = view();
    WindowId other = window_id_of(other_root);
    window_record_register(other, std::string("second"), false, owner);
    // A newly registered window becomes the focused one, ahead of the mounted main window.
    EXPECT_EQ(focused_window_id(), other);
    EXPECT_EQ(window_id_by_key("second"), other);
    EXPECT_EQ(window_id_by_key("Second"), std::nullopt);

    deliver(ev::WindowActivated{true});
    EXPECT_EQ(focused_window_id(), main);
    // Losing activation leaves no window focused; the focus does not fall back to the other one.
    deliver(ev::WindowActivated{false});
    EXPECT_EQ(focused_window_id(), std::nullopt);

    window_activate(other);
    EXPECT_EQ(activations, (std::vector<NodeId>{other_root}));
    // The record is focused at once, without waiting for a native activation event.
    EXPECT_EQ(focused_window_id(), other);
    window_close(other);
    window_activate(other);
    EXPECT_EQ(activations.size(), 1u);
    // A closing window is already skipped when looking up its key, though its record has not been
    // destroyed yet.
    EXPECT_EQ(window_id_by_key("second"), std::nullopt);
}

TEST_F(WindowsTest, StateChangesFromTheNativeWindowAreNotSentBack) {
    window_mount(main, owner);
    deliver(ev::WindowStateChanged{2});
    // Runs the state effects, so a command wrongly echoed to the native window would show up in
    // the check below.
    vyr::reactive::reactive_drain();
    EXPECT_EQ(window_record(main)->state.get_untracked(), WindowState::Maximized);
    EXPECT_TRUE(commands.empty());

    window_set_state(main, WindowState::Minimized);
    vyr::reactive::reactive_drain();
    ASSERT_EQ(commands.size(), 1u);
    // Kind 0 carries only a state; size and position stay empty. Remembered frames use kind 2
    // instead.
    EXPECT_EQ(commands[0], (WindowCommand{0, WindowState::Minimized, std::nullopt, std::nullopt}));
}

TEST_F(WindowsTest, TitlesGoToKnownWindowsOnly) {
    window_mount(main, owner);
    window_set_title(main, "Doc");
    window_set_title(WindowId{9, 9}, "Nobody");
    EXPECT_EQ(titles, (std::vector<std::string>{"Doc"}));
}

TEST_F(WindowsTest, ARememberedFrameNeedsSixtyFourByThirtyTwoOnADisplay) {
    struct Case {
        double x;
        bool position;
    } cases[] = {{1000 - 63, false}, {1000 - 64, true}, {5000, false}};
    for (const Case& c : cases) {
        windows_reset_for_tests();
        SetUp();
        // The second rectangle is the one that counts. With y at 736 exactly 768 - 736 = 32 rows
        // are visible, just enough, so x decides: 936 leaves 64 columns and passes, 937 leaves 63
        // and fails.
        displays = {DisplayInfo{Rect{0, 0, 1000, 800}, Rect{0, 0, 1000, 768}, 1, "one"}};
        write_frames("main\t" + std::to_string(static_cast<int>(c.x)) + "\t736\t800\t600\t0\n");
        mount_with_key("main");
        ASSERT_EQ(commands.size(), 1u) << c.x;
        EXPECT_EQ(commands[0].kind, 2);
        // The size is restored even when the position is rejected, so the window opens at its old
        // size wherever the system puts it.
        EXPECT_EQ(commands[0].size, (Size{800, 600}));
        EXPECT_EQ(commands[0].position.has_value(), c.position) << c.x;
        if (c.position) {
            EXPECT_EQ(commands[0].position->first, c.x);
            EXPECT_EQ(commands[0].position->second, 736);
        }
        EXPECT_EQ(window_record(main)->frame_key, "main");
        TearDown();
    }
}

TEST_F(WindowsTest, WithoutDisplaysTheRootSizeStandsInAndMaximizedIsRestored) {
    // Gives the root a size, which serves as the display area when `displays` is empty; 10, 20
    // with 300 by 200 lies inside it.
    run_layout();
    write_frames("main\t10\t20\t300\t200\t1\n");
    mount_with_key("main");
    vyr::reactive::reactive_drain();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].position, (std::pair<double, double>{10, 20}));
    // The frame goes out first and the maximized state after it, as a change of state that needs
    // the drain above.
    EXPECT_EQ(commands[1], (WindowCommand{0, WindowState::Maximized, std::nullopt, std::nullopt}));
}

TEST_F(WindowsTest, DestroyingSavesTheFrameUnlessMinimizedOrFullscreen) {
    run_layout();
    struct Case {
        std::uint8_t state;
        std::string saved;
    } cases[] = {
        {0, "main\t-8\t4\t800\t600\t0\n"},
        {2, "main\t-8\t4\t800\t600\t1\n"},
        {1, ""},
        {3, ""},
    };
    for (const Case& c : cases) {
        windows_reset_for_tests();
        SetUp();
        run_layout();
        // The saved line mixes two sources: the position -8, 4 comes from this native frame, the
        // size 800 by 600 from the laid-out root and not from 816 by 639.
        native_frame = Rect{-8, 4, 816, 639};
        mount_with_key("main");
        // State 2 is saved with the flag 1; states 1 and 3 write nothing, since their frame is not
        // the one to come back to.
        deliver(ev::WindowStateChanged{c.state});
        window_destroy(main);
        EXPECT_EQ(frames_text(), c.saved) << int(c.state);
        TearDown();
    }
}

TEST_F(WindowsTest, TheLastWindowEndsTheApplicationUnlessResident) {
    window_mount(main, owner);
    NodeId other_root = view();
    window_record_register(window_id_of(other_root), std::nullopt, true, owner);
    resident = true;
    // Being resident blocks the quit and also keeps the auxiliary window, which would otherwise go
    // with the last normal one.
    window_destroy(main);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(window_record(window_id_of(other_root))) << "resident: the auxiliary window stays";
    resident = false;
    window_destroy(window_id_of(other_root));
    EXPECT_EQ(quits, 0) << "an auxiliary window never ends the application";
}

TEST_F(WindowsTest, TheResidentModeAndTheStatusItemsKeepTheApplicationRunning) {
    // Puts the real decision back in place of the fixture's flag; the table then shows that
    // Automatic follows the status items, while Always and Never ignore them.
    window_services().stays_resident = default_resident;
    struct Case {
        ShellWindowMode mode;
        bool items;
        bool stays;
    } cases[] = {
        {ShellWindowMode::Automatic, false, false},
        {ShellWindowMode::Automatic, true, true},
        {ShellWindowMode::Always, false, true},
        {ShellWindowMode::Never, true, false},
    };
    for (const Case& c : cases) {
        // Mode times ten plus the items flag, so a failure names its case in one number.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.items);
        status_reset_for_tests();
        status_set_mode(c.mode);
        if (c.items) status_items_set({"tray"});
        vyr::process::LogCapture capture;
        WindowId window = window_id_of(view());
        window_record_register(window, std::nullopt, false, owner);
        // SetUp runs once for the whole table and the counter keeps growing, so each case looks at
        // the difference.
        int before = quits;
        window_destroy(window);
        EXPECT_EQ(quits - before, c.stays ? 0 : 1);
        EXPECT_EQ(capture.count_containing("not built yet"), 0u);
    }
    status_reset_for_tests();
}

TEST_F(WindowsTest, TheLastNonAuxiliaryWindowTakesTheAuxiliaryOnesWithIt) {
    window_mount(main, owner);
    NodeId aux_root = view();
    window_record_register(window_id_of(aux_root), std::nullopt, true, owner);
    // With no normal window left, the auxiliary one is destroyed too, and that second destruction
    // must not end the application again.
    window_destroy(main);
    EXPECT_TRUE(window_ids().empty());
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowsTest, CloseAllEndsTheApplicationOnce) {
    window_mount(main, owner);
    NodeId other_root = view();
    window_record_register(window_id_of(other_root), std::nullopt, false, owner);
    windows_close_all();
    EXPECT_TRUE(window_ids().empty());
    // Two windows are destroyed but the ending runs once, and without waiting for a later turn.
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowsTest, TheClosePathWritesTheExitLineOnce) {
    vyr::process::LogCapture log(vyr::process::Level::Info);
    window_mount(main, owner);
    window_close(main);
    poster_->run_pending();
    ASSERT_EQ(quits, 1);
    // The loop ends; the normal return and the exit hook both report the exit.
    lifecycle_emit(LifecyclePhase::DidExit);
    // A second DidExit must add no further exit line.
    lifecycle_emit(LifecyclePhase::DidExit);
    EXPECT_EQ(log.count_containing("Clean exit for "), 1u);
    EXPECT_EQ(terminations, 1);
}

TEST_F(WindowsTest, WillTerminateSavesTheFramesOfOpenWindows) {
    run_layout();
    native_frame = Rect{5, 6, 900, 700};
    mount_with_key("main");
    // Saves without destroying any window. The position 5, 6 is the native one, while the size is
    // again the root's 800 by 600 and not 900 by 700.
    lifecycle_emit(LifecyclePhase::WillTerminate);
    EXPECT_EQ(frames_text(), "main\t5\t6\t800\t600\t0\n");
}

}  // namespace
