// Window events, window operations, second windows, monitors and cursors.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <limits>

#include "native_handle.hpp"
#include "shell_support.hpp"
#include "vyr/process/log_capture.hpp"

using namespace shell_test;
using vyr::xaml::HostWindow;

namespace {

// The callbacks below append to these variables and the tests read them back. They live for the
// whole program, so a test that needs a clean start has to clear its vector first, as the state
// and inset tests do.
std::vector<int32_t> main_activations;
void on_main_activate(int32_t state) { main_activations.push_back(state); }

// A plain count because the callback carries no token. The close test expects exactly 1, which
// holds while it is the one test that closes a window with this callback installed.
int close_requests = 0;
void on_request_close() { ++close_requests; }

// Main and second windows both report here, told apart by the token in the first half of the pair.
std::vector<std::pair<uint64_t, uint32_t>> states;
void on_state(uint64_t token, uint32_t state) { states.emplace_back(token, state); }

struct SecondSize {
    uint64_t token;
    uint32_t width, height;
};
std::vector<SecondSize> second_sizes;
void on_second_size(uint64_t token, uint32_t width, uint32_t height) { second_sizes.push_back({token, width, height}); }
std::vector<uint64_t> second_closes;
void on_second_close(uint64_t token) { second_closes.push_back(token); }
std::vector<std::pair<uint64_t, int32_t>> second_activations;
void on_second_activate(uint64_t token, int32_t active) { second_activations.emplace_back(token, active); }

int appearance_changes = 0;
void on_appearance() { ++appearance_changes; }

}  // namespace

TEST(WindowEvents, CloseAsksTheBackendAndLeavesTheWindowOpen) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    // With no callback installed there is nobody to ask, and close() still must not hide the
    // window.
    window->close();
    EXPECT_TRUE(window->isVisible()) << "no callback: the window stays";
    vyr_xaml_set_request_close_callback(on_request_close);
    // The request now reaches the callback once. The window stays visible because closing it is
    // left to whoever received the request.
    window->close();
    EXPECT_EQ(close_requests, 1);
    EXPECT_TRUE(window->isVisible());
}

TEST(WindowEvents, ActivationAndStateChangesAreReportedWithTheMainToken) {
    // Both callbacks are installed before the window exists, so reports made while it is being
    // created are recorded too.
    vyr_xaml_set_main_activate_callback(on_main_activate);
    vyr_xaml_set_window_state_callback(on_state);
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    // Activation arrives through the event loop, so the test spins until something has been
    // recorded instead of reading the vector at once.
    ASSERT_TRUE(spin_until([] { return !main_activations.empty(); }));
    // An active main window reports 2, while a second window reports 1 for the same thing (see the
    // SecondWindows test).
    EXPECT_EQ(main_activations.back(), 2);

    struct Step {
        uint32_t mode;
        uint32_t reported;
    };
    // Modes are 0 normal, 1 minimized, 2 maximized and 3 full screen, and the reported value
    // equals the mode. The list ends at 0 so that the window is back to normal for the
    // unchanged-state check after the loop.
    const Step steps[] = {{2, 2}, {3, 3}, {0, 0}, {1, 1}, {0, 0}};
    for (const Step& step : steps) {
        // Without the clear, a step that reported nothing would still find the previous step's
        // entry, and the empty check could not catch it.
        states.clear();
        vyr_xaml_window_set_immersive(window, step.mode);
        spin_for(10);
        ASSERT_FALSE(states.empty()) << "mode " << step.mode;
        EXPECT_EQ(states.back(), std::make_pair(VYR_XAML_MAIN_WINDOW_TOKEN, step.reported)) << "mode " << step.mode;
    }
    // An unchanged state is not reported again; a mode above 3 does nothing.
    states.clear();
    // The loop left the window in the normal state, so setting that state again is no change.
    window->setWindowState(Qt::WindowNoState);
    vyr_xaml_window_set_immersive(window, 7);
    spin_for(10);
    EXPECT_TRUE(states.empty());
}

TEST(WindowEvents, ThemeChangeOfTheDesktopReachesTheAppearanceCallback) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    vyr_xaml_set_appearance_callback(on_appearance);
    QEvent change(QEvent::ThemeChange);
    // sendEvent delivers directly, before it returns, so the count can be checked without
    // spinning. It does not take ownership, which is why the event can live on the stack.
    QCoreApplication::sendEvent(window, &change);
    EXPECT_EQ(appearance_changes, 1);
}

TEST(WindowOps, PlaceSizesTheContentAndMetricsReadTheOuterRectangle) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    // The menu is there to give the window a bar with a real height, so that content size and
    // window size differ.
    vyr_xaml_set_app_menu(window, "S\t\t\t\t\t\tFile\nA\t1\t\t\t\t1\tOpen\nE");
    int bar = window->chrome.bar_height;
    // With a bar of height 0 the sums below would hold even if place forgot to add the bar, so the
    // test stops here in that case.
    ASSERT_GT(bar, 0);
    // Each 1 switches on the pair after it: position 40,50 and content size 500x300. The
    // fixed-window test passes 0 for the position and sets the size alone.
    vyr_xaml_window_place(window, 1, 40, 50, 1, 500, 300);
    spin_for(10);
    EXPECT_EQ(window->content->size(), QSize(500, 300));
    // The requested height is the content's, so the bar comes on top: a bar of 25 would make the
    // window 500x325.
    EXPECT_EQ(window->size(), QSize(500, 300 + bar));
    double metrics[4] = {};
    ASSERT_EQ(vyr_xaml_window_metrics(window, metrics), 1);
    EXPECT_EQ(metrics[0], 40);
    EXPECT_EQ(metrics[1], 50);
    // The outer rectangle includes whatever frame the platform draws, so width and height have a
    // lower bound here and no exact value.
    EXPECT_GE(metrics[2], 500);
    EXPECT_GE(metrics[3], 300 + bar);
    // A missing output array or a missing window gives 0 instead of 1, and neither may crash.
    EXPECT_EQ(vyr_xaml_window_metrics(window, nullptr), 0);
    EXPECT_EQ(vyr_xaml_window_metrics(nullptr, metrics), 0);
}

TEST(WindowOps, ContentLimitsBoundTheContentBelowTheBars) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    vyr_xaml_set_app_menu(window, "S\t\t\t\t\t\tFile\nE");
    int bar = window->chrome.bar_height;
    // Limits are given for the content: minimum 300x200, maximum width 900. The 0 for maximum
    // height means no limit, which becomes QWIDGETSIZE_MAX. The bar height is added to the minimum
    // height and leaves the widths alone.
    vyr_xaml_window_set_content_limits(window, 300, 200, 900, 0);
    EXPECT_EQ(window->minimumSize(), QSize(300, 200 + bar));
    EXPECT_EQ(window->maximumWidth(), 900);
    EXPECT_EQ(window->maximumHeight(), QWIDGETSIZE_MAX);
    // Qt clamps a resize to the minimum size, so 100x100 ends up as 300 by 200 plus the bar.
    window->resize(100, 100);
    EXPECT_EQ(window->size(), QSize(300, 200 + bar));
    // Zeros remove the limits set above. The minimum must drop to plain 0, without the bar height
    // left over in it.
    vyr_xaml_window_set_content_limits(window, 0, 0, 0, 0);
    EXPECT_EQ(window->minimumSize(), QSize(0, 0));
}

// Raising a window whose dialog is open (a second start while the Open dialog
// is up) leaves the input with the dialog, in front of the window.
TEST(WindowOps, RaisingAWindowKeepsItsOpenDialogInFront) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    auto* dialog = new QDialog(window);
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, unlike exec(), so the test can go on while the dialog blocks its
    // parent window.
    dialog->open();
    ASSERT_TRUE(spin_until([&] { return QApplication::activeWindow() == dialog; }));
    window->activateWindow();
    // Lets the activation request for the blocked window play out before raise is called on it.
    spin_for(20);
    vyr_xaml_window_raise(window);
    EXPECT_TRUE(spin_until([&] { return QApplication::activeWindow() == dialog; })) << QApplication::activeWindow();
    // With the dialog gone the same call has to activate the window itself. This shows that the
    // first half passed because of the dialog and not because raise does nothing.
    delete dialog;
    vyr_xaml_window_raise(window);
    EXPECT_TRUE(spin_until([&] { return QApplication::activeWindow() == window; }));
}

TEST(WindowOps, ControlsSwitchFlagsAndKeepTheirState) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    // The second argument picks the control and the third is its value. Control 0 is staying on
    // top.
    vyr_xaml_window_set_controls(window, 0, 1);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a visible widget when its window flags change, so the code has to show it again.
    // This line fails if that step is lost.
    EXPECT_TRUE(window->isVisible());
    vyr_xaml_window_set_controls(window, 0, 0);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Without X11 there is nothing to keep a window off the taskbar with: said once.
    vyr::process::LogCapture capture;
    vyr_xaml_window_set_controls(window, 1, 1);
    vyr_xaml_window_set_controls(window, 1, 1);
    EXPECT_TRUE(window->chrome.hidden_from_taskbar);
    EXPECT_EQ(capture.count_containing("cannot keep a window off the taskbar"), 1u);
    // Control 2 is resizing. Off pins minimum and maximum to one size, and on must set them apart
    // again.
    vyr_xaml_window_set_controls(window, 2, 0);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    vyr_xaml_window_set_controls(window, 2, 1);
    EXPECT_NE(window->minimumSize(), window->maximumSize());
    // Control 5 is closing: both the stored chrome state and the window flag have to follow.
    vyr_xaml_window_set_controls(window, 5, 0);
    EXPECT_FALSE(window->chrome.closable);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    // Control 6 is visibility, and it has to work in both directions.
    vyr_xaml_window_set_controls(window, 6, 0);
    EXPECT_FALSE(window->isVisible());
    vyr_xaml_window_set_controls(window, 6, 1);
    EXPECT_TRUE(window->isVisible());
    window->showMinimized();
    // Raising must also bring a minimized window back, since a window that stays minimized is not
    // in front of anything.
    vyr_xaml_window_raise(window);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    // Asking for the default is no reason for a message, so the log has to stay empty until hiding
    // is really requested.
    vyr_xaml_window_set_hidden_from_capture(window, 0);
    EXPECT_EQ(capture.count_containing("hidden from screen capture"), 0u);
    vyr_xaml_window_set_hidden_from_capture(window, 1);
    // The repeated call checks that the message appears once, while the wish itself is still kept
    // in the chrome state.
    vyr_xaml_window_set_hidden_from_capture(window, 1);
    EXPECT_TRUE(window->chrome.hidden_from_capture);
    EXPECT_EQ(capture.count_containing("windows cannot be hidden from screen capture"), 1u);
    vyr_xaml_window_set_title(window, "Renamed – ünïcode");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Renamed – ünïcode"));
    // A null title is taken as an empty one.
    vyr_xaml_window_set_title(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "");
}

namespace {
std::vector<std::pair<uint64_t, double>> insets;
void on_inset(uint64_t token, double inset) { insets.emplace_back(token, inset); }
}  // namespace

// Nothing covers the content here (the caption is the window manager's, the bars
// sit above the content): a window in title-bar mode 1 reports a zero inset once,
// and neither resizing nor full screen changes it.
TEST(WindowEvents, TheTitleBarInsetIsReportedOnceForOverlayWindowsOnly) {
    // Starts from an empty vector because the test compares the whole content and then its exact
    // length.
    insets.clear();
    // Has to be set before start_main: the inset is expected right after the window is created,
    // with no spinning in between.
    vyr_xaml_set_inset_callback(on_inset);
    // The braces set every field to zero, so the tests name just the fields they want different.
    VyrXamlChrome overlay{};
    overlay.title_bar_mode = 1;
    overlay.resizable = 1;
    HostWindow* window = start_main(640, 480, &overlay);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(insets, (std::vector<std::pair<uint64_t, double>>{{VYR_XAML_MAIN_WINDOW_TOKEN, 0.0}}));
    window->resize(700, 500);
    vyr_xaml_window_set_immersive(window, 3);
    // Waits for full screen to take effect before leaving it, so that a late report would have a
    // chance to show up.
    spin_until([&] { return window->isFullScreen(); }, 2000);
    vyr_xaml_window_set_immersive(window, 0);
    EXPECT_EQ(insets.size(), 1u);

    auto* second = static_cast<HostWindow*>(vyr_xaml_window_new2("Overlay", 300, 200, 41, 0, &overlay));
    ASSERT_NE(second, nullptr);
    // The second overlay window reports under its own token, 41, and not under the main one.
    EXPECT_EQ(insets.back(), (std::pair<uint64_t, double>{41, 0.0}));
    // The count is remembered because a standard window, mode 0, must add nothing to it.
    const std::size_t reported = insets.size();
    VyrXamlChrome standard{};
    standard.resizable = 1;
    ASSERT_NE(start_main(640, 480, &standard), nullptr);
    EXPECT_EQ(insets.size(), reported);
    vyr_xaml_window_free(second);
    // The callback is a global setting, so it is taken out again and later tests do not add to
    // insets.
    vyr_xaml_set_inset_callback(nullptr);
}

TEST(WindowOps, ChromeChoosesFrameAndPlacement) {
    VyrXamlChrome chrome{};
    chrome.title_bar_mode = 2;
    chrome.resizable = 0;
    // Placement 2 uses x and y as given, while placement 1 centres the window and does not need
    // them.
    chrome.placement = 2;
    chrome.x = 30;
    chrome.y = 40;
    HostWindow* window = start_main(400, 300, &chrome);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->chrome.title_bar_mode, 2);
    EXPECT_FALSE(window->chrome.resizable);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // The frameless window has no title bar above it, so its frame corner is exactly the requested
    // point.
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(30, 40));
    // A fixed window still takes the sizes the program asks for.
    vyr_xaml_window_place(window, 0, 0, 0, 1, 350, 250);
    EXPECT_EQ(window->size(), QSize(350, 250));
}

TEST(WindowOps, CentredPlacementUsesTheWorkArea) {
    VyrXamlChrome chrome{};
    chrome.resizable = 1;
    chrome.placement = 1;
    HostWindow* window = start_main(400, 300, &chrome);
    ASSERT_NE(window, nullptr);
    // The available geometry leaves out areas such as panels and may not start at 0, which is why
    // its left and top are added below.
    QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QRect frame = window->frameGeometry();
    // Integer division, so an odd remainder goes to the right: a 400 wide frame in an 801 wide
    // area at 0 starts at 200.
    EXPECT_EQ(frame.left(), work.left() + (work.width() - frame.width()) / 2);
    EXPECT_EQ(frame.top(), work.top() + (work.height() - frame.height()) / 2);
}

TEST(SecondWindows, ReportSizeCloseAndActivationWithTheirToken) {
    ASSERT_NE(start_main(), nullptr);
    // Set before the window is created, because its first size report is checked directly after
    // creation.
    vyr_xaml_set_window_callbacks(on_second_size, on_second_close, on_second_activate);
    vyr_xaml_set_window_state_callback(on_state);
    // 77 is the token that comes back in the callbacks. The 0 after it makes the window
    // independent, and 1 makes it owned by the main window. A null chrome takes the defaults.
    auto* second = static_cast<HostWindow*>(vyr_xaml_window_new2("Inspector", 320, 240, 77, 0, nullptr));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->windowTitle(), "Inspector");
    ASSERT_FALSE(second_sizes.empty());
    EXPECT_EQ(second_sizes.back().token, 77u);
    EXPECT_EQ(second_sizes.back().width, 320u);
    EXPECT_EQ(second_sizes.back().height, 240u);

    void* content = vyr_xaml_window_handle(second);
    ASSERT_NE(content, nullptr);
    // The handle of a second window leads to its content widget and not to the window itself. The
    // main window gives null through the same entry.
    EXPECT_EQ(vyr::xaml::handle_widget(content), second->content);
    EXPECT_EQ(vyr_xaml_window_handle(vyr::xaml::main_window()), nullptr);

    second->activateWindow();
    ASSERT_TRUE(spin_until([] { return !second_activations.empty(); }));
    EXPECT_EQ(second_activations.back(), std::make_pair(uint64_t{77}, int32_t{1}));

    vyr_xaml_window_set_immersive(second, 2);
    // Read without spinning, so the state callback has to run before set_immersive returns.
    EXPECT_EQ(states.back(), std::make_pair(uint64_t{77}, uint32_t{2}));

    // Closing hides the window and reports it; it can be shown again until freed.
    second->close();
    // Compares the whole vector: one close gives exactly one report. Unlike the main window, a
    // second window does hide on close.
    EXPECT_EQ(second_closes, std::vector<uint64_t>{77});
    EXPECT_FALSE(second->isVisible());
    vyr_xaml_window_show(second);
    EXPECT_TRUE(second->isVisible());

    vyr_xaml_window_set_menu(second, "S\t\t\t\t\t\tTools\nA\t3\t\t\t\t1\tRun\nE");
    ASSERT_TRUE(second->menu_bar);
    // The content has to move down by the height of the new bar, or the bar would cover its top.
    EXPECT_EQ(second->content->y(), second->menu_bar->height());

    vyr_xaml_window_free(second);
    // Gives the event loop time for any deletion that was put off, so the calls below really meet
    // a freed window.
    spin_for(20);
    // Entries given a freed window do nothing.
    vyr_xaml_window_show(second);
    vyr_xaml_window_set_title(second, "gone");
    // May stay uninitialized, since the call returns 0 and the values are not read.
    double metrics[4];
    EXPECT_EQ(vyr_xaml_window_metrics(second, metrics), 0);
    EXPECT_EQ(vyr_xaml_window_handle(second), nullptr);
    EXPECT_TRUE(vyr::xaml::second_windows().empty());
}

TEST(SecondWindows, AHiddenWindowKeepsAModeForItsNextShowWithoutShowing) {
    ASSERT_NE(start_main(), nullptr);
    auto* second = static_cast<HostWindow*>(vyr_xaml_window_new2("Hidden", 200, 100, 78, 0, nullptr));
    ASSERT_NE(second, nullptr);
    // Hidden first, because the point is that changing the mode must not show the window as a side
    // effect.
    second->hide();
    const std::pair<uint32_t, Qt::WindowState> steps[] = {{2, Qt::WindowMaximized},
                                                          {3, Qt::WindowFullScreen},
                                                          {1, Qt::WindowMinimized},
                                                          {0, Qt::WindowNoState},
                                                          {2, Qt::WindowMaximized}};
    for (const auto& [mode, state] : steps) {
        vyr_xaml_window_set_immersive(second, mode);
        spin_for(5);
        EXPECT_FALSE(second->isVisible()) << "mode " << mode;
        // A hidden window is not active, so the state can be compared exactly. After the show
        // below Qt may add the active flag, and the maximized bit is tested alone.
        EXPECT_EQ(second->windowState(), state) << "mode " << mode;
    }
    vyr_xaml_window_show(second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->windowState() & Qt::WindowMaximized);
    vyr_xaml_window_free(second);
    spin_for(20);
}

TEST(SecondWindows, OwnedWindowsAreTransientAndFixed) {
    HostWindow* main = start_main();
    ASSERT_NE(main, nullptr);
    auto* owned = static_cast<HostWindow*>(vyr_xaml_window_new2("Owned", 200, 100, 5, 1, nullptr));
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->parentWidget(), main);
    // A child widget would normally be drawn inside its parent. The window flag keeps this one a
    // separate top-level window although it has a parent.
    EXPECT_TRUE(owned->isWindow());
    EXPECT_FALSE(owned->chrome.resizable);
    EXPECT_EQ(owned->minimumSize(), owned->maximumSize());
}

TEST(Monitors, CountWithoutRecordsAndFillUpToTheCapacity) {
    ASSERT_NE(start_main(), nullptr);
    // Null with capacity 0 is the way to ask for the count before allocating records.
    int32_t count = vyr_xaml_monitors(nullptr, 0);
    ASSERT_GE(count, 1);
    // One record more than there are monitors, so records[1] exists even with a single monitor and
    // can serve as the guard.
    std::vector<VyrMonitorRecord> records(static_cast<std::size_t>(count) + 1);
    std::memset(records.data(), 0x55, records.size() * sizeof(VyrMonitorRecord));
    // The return value is the number of monitors, not the number written, so it stays the same
    // with a capacity of 1.
    EXPECT_EQ(vyr_xaml_monitors(records.data(), 1), count);
    const VyrMonitorRecord& first = records[0];
    QScreen* screen = QGuiApplication::screens().first();
    EXPECT_EQ(first.width, screen->geometry().width());
    EXPECT_EQ(first.height, screen->geometry().height());
    EXPECT_EQ(first.work_width, screen->availableGeometry().width());
    EXPECT_GT(first.scale, 0);
    EXPECT_EQ(first.primary, screen == QGuiApplication::primaryScreen() ? 1 : 0);
    EXPECT_GT(std::strlen(first.device_id), 0u);
    // A length below the field size shows that the terminating zero lies within the field.
    EXPECT_LT(std::strlen(first.name), sizeof first.name);
    // The record after the capacity is left alone.
    EXPECT_EQ(static_cast<unsigned char>(records[1].device_id[0]), 0x55);
    // Pins the layout of the record. Adding or widening a field fails here, a reminder that code
    // reading the record must change with it.
    EXPECT_EQ(sizeof(VyrMonitorRecord), 368u);
}

TEST(Cursors, KindsMapToCursorShapesAndZeroClears) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    void* handle = vyr_xaml_window_root(window);
    QWidget* content = vyr::xaml::handle_widget(handle);
    // 99 stands for an unknown kind, which falls back to the arrow just like 15.
    const std::pair<int32_t, Qt::CursorShape> cases[] = {
        {2, Qt::IBeamCursor},  {8, Qt::SizeHorCursor}, {12, Qt::PointingHandCursor},
        {15, Qt::ArrowCursor}, {17, Qt::BlankCursor},  {99, Qt::ArrowCursor},
    };
    for (const auto& [kind, shape] : cases) {
        vyr_xaml_set_cursor(handle, kind);
        EXPECT_EQ(content->cursor().shape(), shape) << "kind " << kind;
        EXPECT_TRUE(content->testAttribute(Qt::WA_SetCursor));
    }
    vyr_xaml_set_cursor(handle, 0);
    // A cleared cursor and an explicit arrow can have the same shape. The attribute tells them
    // apart: without it the widget inherits from its parent again.
    EXPECT_FALSE(content->testAttribute(Qt::WA_SetCursor));
    // Nothing to compare here; the call just has to return without crashing.
    vyr_xaml_set_cursor(nullptr, 2);
}

TEST(Monitors, TextFieldsAreCutAtACharacterBoundary) {
    struct Case {
        std::string text;
        std::size_t size;
        std::string expected;
    };
    // The size includes the terminating zero, so 4 bytes hold three characters of abcdef. In the 5
    // byte case a takes one byte, the euro sign three and the zero one, and b is dropped.
    const Case cases[] = {
        {"DISPLAY1", 160, "DISPLAY1"},
        {"abcdef", 4, "abc"},
        {"ab\xC3\xA9", 4, "ab"},  // é would need bytes 3 and 4
        {"a\xE2\x82\xAC"
         "b",
         5, "a\xE2\x82\xAC"},  // € fits exactly
        {"a\xE2\x82\xAC", 3, "a"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        // Filled with x and not with zeros, so a missing terminator would show up as extra
        // characters in the comparison.
        std::vector<char> field(c.size, 'x');
        vyr::xaml::copy_utf8_field(field.data(), field.size(), c.text);
        EXPECT_EQ(std::string(field.data()), c.expected) << c.text << " in " << c.size;
    }
}

TEST(DragRegions, ADoubleClickOnADragAreaMaximizesAndRestores) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    auto* band = new QWidget(window->content);
    band->setGeometry(0, 0, 200, 30);
    // Children added to a parent that is already visible stay hidden until shown, and the clicks
    // need a visible widget.
    band->show();
    void* handle = vyr::xaml::make_native_handle(band);
    vyr_xaml_set_drag_region(handle, 1);
    QTest::mouseDClick(band, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(window->isMaximized());
    QTest::mouseDClick(band, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(window->isMaximized());
    // Unmarked, the band is plain content again.
    vyr_xaml_set_drag_region(handle, 0);
    QTest::mouseDClick(band, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(window->isMaximized());
    // A forgotten handle leaves nothing behind.
    vyr_xaml_set_drag_region(handle, 1);
    vyr::xaml::forget_element(handle);
    QTest::mouseDClick(band, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(window->isMaximized());
}

TEST(WindowOps, BorderBandsOfACaptionlessWindowNameTheirEdges) {
    const QSize size(400, 300);
    // The band is 8 pixels wide on every side. At the top y 7 is inside and 8 is not; at the
    // bottom of 300 the band starts at 292, and at the right of 400 it starts at 392. Corners name
    // two edges.
    const std::pair<QPoint, Qt::Edges> cases[] = {
        {{200, 150}, Qt::Edges()},
        {{0, 0}, Qt::TopEdge | Qt::LeftEdge},
        {{399, 0}, Qt::TopEdge | Qt::RightEdge},
        {{0, 299}, Qt::BottomEdge | Qt::LeftEdge},
        {{399, 299}, Qt::BottomEdge | Qt::RightEdge},
        {{200, 7}, Qt::TopEdge},
        {{200, 8}, Qt::Edges()},
        {{200, 292}, Qt::BottomEdge},
        {{200, 291}, Qt::Edges()},
        {{7, 150}, Qt::LeftEdge},
        {{392, 150}, Qt::RightEdge},
    };
    for (const auto& [point, edges] : cases) {
        EXPECT_EQ(vyr::xaml::border_edges(size, point), edges) << point.x() << "," << point.y();
    }
}

TEST(WindowOps, OutOfRangeSizesAndPositionsAreClampedNotOverflowed) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // For the minimum, NaN and -5 both become 0. For the maximum, 1e300 and infinity become
    // QWIDGETSIZE_MAX, the largest size Qt accepts.
    vyr_xaml_window_set_content_limits(window, nan, -5, 1e300, inf);
    EXPECT_EQ(window->minimumSize(), QSize(0, 0));
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    vyr_xaml_window_place(window, 1, nan, 1e300, 1, -20, nan);
    // Width -20 and height NaN both end at 0, and the window's minimum size then decides what is
    // left.
    EXPECT_EQ(window->size(), QSize(0, 0).expandedTo(window->minimumSize()));
    EXPECT_EQ(vyr::xaml::clamp_round(1e300), QWIDGETSIZE_MAX);
    EXPECT_EQ(vyr::xaml::clamp_round(-1e300), -QWIDGETSIZE_MAX);
    EXPECT_EQ(vyr::xaml::clamp_round(nan), 0);
    // A half rounds up to 3, where rounding half to even would give 2.
    EXPECT_EQ(vyr::xaml::clamp_round(2.5), 3);
}
