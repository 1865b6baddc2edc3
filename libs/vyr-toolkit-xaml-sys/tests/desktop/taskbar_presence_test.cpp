// Keeping a window off the taskbar on the private X server: the states a window
// carries when it maps, read back from the server, and the window manager's
// request for a mapped window, received as a window manager receives it.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "../shell_support.hpp"
#include "desktop_support.hpp"

using shell_test::spin_until;
using vyr::xaml::HostWindow;

namespace {

// A connection of the test's own to the private display.
class XClient {
public:
    XClient() : c_(xcb_connect(desktop_test::display().toUtf8().constData(), nullptr)) {}
    ~XClient() { xcb_disconnect(c_); }
    bool up() const { return xcb_connection_has_error(c_) == 0; }

    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    std::vector<xcb_atom_t> states(xcb_window_t window) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                                   nullptr),
            &std::free);
        if (!reply || reply->format != 32) return {};
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }
    bool viewable(xcb_window_t window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr), &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // Listens on the root as a window manager does for the requests clients send there.
    void watch_root() {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // a round trip
    }
    // The next state request for the window, while the program's loop turns.
    std::optional<xcb_client_message_event_t> next_state_request(xcb_window_t window) {
        std::optional<xcb_client_message_event_t> found;
        const xcb_atom_t state = atom("_NET_WM_STATE");
        spin_until(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                        if (message->window == window && message->type == state && !found) found = *message;
                    }
                    std::free(event);
                }
                return found.has_value();
            },
            3000);
        return found;
    }

private:
    xcb_connection_t* c_;
};

bool has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

}  // namespace

TEST(TaskbarPresence, AWindowMapsWithTheSkipStatesAndLosesThemWhenShownAgain) {
    REQUIRE_DESKTOP_DISPLAY();
    XClient x;
    ASSERT_TRUE(x.up());
    HostWindow* window = shell_test::start_main();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const auto id = static_cast<xcb_window_t>(window->windowHandle()->winId());
    const xcb_atom_t skip_taskbar = x.atom("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skip_pager = x.atom("_NET_WM_STATE_SKIP_PAGER");
    const xcb_atom_t modal = x.atom("_NET_WM_STATE_MODAL");

    // Hidden, then kept off the taskbar: the states go in as the window maps,
    // beside a state Qt sets itself.
    vyr_xaml_window_set_controls(window, 6, 0);
    ASSERT_TRUE(spin_until([&] { return !x.viewable(id); }, 3000));
    vyr_xaml_window_set_controls(window, 1, 1);
    window->setWindowModality(Qt::ApplicationModal);
    vyr_xaml_window_set_controls(window, 6, 1);
    ASSERT_TRUE(spin_until([&] { return x.viewable(id); }, 3000));
    std::vector<xcb_atom_t> mapped = x.states(id);
    EXPECT_TRUE(has(mapped, skip_taskbar));
    EXPECT_TRUE(has(mapped, skip_pager));
    EXPECT_TRUE(has(mapped, modal));

    // Back on the taskbar while hidden: only our states leave the window.
    vyr_xaml_window_set_controls(window, 6, 0);
    ASSERT_TRUE(spin_until([&] { return !x.viewable(id); }, 3000));
    vyr_xaml_window_set_controls(window, 1, 0);
    std::vector<xcb_atom_t> cleared = x.states(id);
    EXPECT_FALSE(has(cleared, skip_taskbar));
    EXPECT_FALSE(has(cleared, skip_pager));
    EXPECT_TRUE(has(cleared, modal));
    window->setWindowModality(Qt::NonModal);
    vyr_xaml_window_set_controls(window, 6, 1);
}

// Put on top while hidden, a window gets a new native window as it maps: that one
// is asked for of the window manager.
TEST(TaskbarPresence, ANewNativeWindowIsAskedForAfterItMaps) {
    REQUIRE_DESKTOP_DISPLAY();
    XClient x;
    ASSERT_TRUE(x.up());
    HostWindow* window = shell_test::start_main();
    ASSERT_NE(window, nullptr);
    const auto before = static_cast<xcb_window_t>(window->windowHandle()->winId());
    vyr_xaml_window_set_controls(window, 6, 0);
    ASSERT_TRUE(spin_until([&] { return !x.viewable(before); }, 3000));
    vyr_xaml_window_set_controls(window, 1, 1);
    vyr_xaml_window_set_controls(window, 0, 1);
    x.watch_root();
    vyr_xaml_window_set_controls(window, 6, 1);
    const auto after = static_cast<xcb_window_t>(window->windowHandle()->winId());
    ASSERT_NE(after, before) << "Qt kept the native window: nothing to ask for";
    std::optional<xcb_client_message_event_t> request = x.next_state_request(after);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->data.data32[0], 1u);
    EXPECT_EQ(request->data.data32[1], x.atom("_NET_WM_STATE_SKIP_TASKBAR"));
    vyr_xaml_window_set_controls(window, 0, 0);
    vyr_xaml_window_set_controls(window, 1, 0);
}

TEST(TaskbarPresence, AMappedWindowAsksTheWindowManager) {
    REQUIRE_DESKTOP_DISPLAY();
    XClient x;
    ASSERT_TRUE(x.up());
    HostWindow* window = shell_test::start_main();
    ASSERT_NE(window, nullptr);
    const auto id = static_cast<xcb_window_t>(window->windowHandle()->winId());
    ASSERT_TRUE(spin_until([&] { return x.viewable(id); }, 3000));
    x.watch_root();
    const xcb_atom_t skip_taskbar = x.atom("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skip_pager = x.atom("_NET_WM_STATE_SKIP_PAGER");

    for (int32_t flag : {1, 0}) {
        SCOPED_TRACE(flag);
        vyr_xaml_window_set_controls(window, 1, flag);
        std::optional<xcb_client_message_event_t> request = x.next_state_request(id);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->format, 32);
        EXPECT_EQ(request->data.data32[0], static_cast<uint32_t>(flag));  // 1 add, 0 remove
        EXPECT_EQ(request->data.data32[1], skip_taskbar);
        EXPECT_EQ(request->data.data32[2], skip_pager);
        EXPECT_EQ(request->data.data32[3], 1u);  // from a normal application
    }
}
