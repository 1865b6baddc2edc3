#pragma once
// A private X server for tests that need what only a window system has: the
// close request (WM_DELETE_WINDOW) that a click on a window's close button sends,
// a person's clicks, drags and keys.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor_process.hpp"
#include "tests/support/process_testing.hpp"

extern char** environ;

namespace vyr_e2e {

class XServer {
public:
    // Starts Xvfb on a display it picks itself, with one screen of this size;
    // display() is empty when that failed.
    explicit XServer(const std::string& screen = "1280x1024x24") {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen",
                                      "0",    screen};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            ::close(fds[0]);
            return;
        }
        // Xvfb writes the display number once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) == 1) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The environment that shows a program on `x`, drawing without the GPU.
inline std::vector<std::string> x_env(const XServer& x) {
    return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.display(), "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"};
}

// Sends the close request to every shown top-level window of process `pid`, as
// a window manager does; answers how many the server took it for.
inline int request_close(const std::string& display, pid_t pid) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 0;
    }
    auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return a;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t delete_window = atom("WM_DELETE_WINDOW");
    const xcb_atom_t wm_pid = atom("_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    int sent = 0;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = children[i];
            xcb_get_window_attributes_reply_t* attrs =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            const bool shown = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attrs);
            xcb_get_property_reply_t* prop =
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, wm_pid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = prop && xcb_get_property_value_length(prop) == 4 &&
                              *static_cast<uint32_t*>(xcb_get_property_value(prop)) == static_cast<uint32_t>(pid);
            std::free(prop);
            if (!shown || !ours) continue;
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = w;
            event.type = protocols;
            event.data.data32[0] = delete_window;
            event.data.data32[1] = XCB_CURRENT_TIME;
            // Checked: the answer means the server has handed the event on.
            xcb_void_cookie_t cookie =
                xcb_send_event_checked(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) std::free(error);
            else ++sent;
        }
        std::free(tree);
    }
    xcb_disconnect(c);
    return sent;
}

// Turns until the condition holds, for at most `seconds`.
template <class F>
bool wait_until(F done, int seconds = 15) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// One connection to the server for the questions and input of a test. An
// empty display (a server that did not start) is no connection, never the
// environment's display.
class XClient {
public:
    explicit XClient(const std::string& display)
        : c_(display.empty() ? nullptr : xcb_connect(display.c_str(), nullptr)) {}
    ~XClient() {
        if (c_ != nullptr) xcb_disconnect(c_);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool ok() const { return c_ != nullptr && xcb_connection_has_error(c_) == 0; }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return a;
    }

    struct Window {
        xcb_window_t id = 0;
        bool override_redirect = false;
        int x = 0, y = 0, width = 0, height = 0;  // on the screen
        xcb_window_t transient_for = 0;
    };

    // The shown top-level windows of process `pid` (of any process for 0), bottom to top.
    std::vector<Window> windows_of(pid_t pid) {
        std::vector<Window> out;
        const xcb_atom_t wm_pid = atom("_NET_WM_PID");
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root()), nullptr);
        if (tree == nullptr) return out;
        xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = children[i];
            xcb_get_window_attributes_reply_t* attrs =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
            const bool shown = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
            const bool redirect = attrs && attrs->override_redirect;
            std::free(attrs);
            if (!shown || (pid != 0 && card32(w, wm_pid, XCB_ATOM_CARDINAL) != static_cast<uint32_t>(pid))) continue;
            Window found{w, redirect};
            if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr)) {
                found.width = g->width;
                found.height = g->height;
                std::free(g);
            }
            if (auto* t =
                    xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root(), 0, 0), nullptr)) {
                found.x = t->dst_x;
                found.y = t->dst_y;
                std::free(t);
            }
            found.transient_for = card32(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW).value_or(0);
            out.push_back(found);
        }
        std::free(tree);
        return out;
    }

    // The window that has the keyboard now.
    xcb_window_t input_focus() {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        xcb_window_t w = r ? r->focus : 0;
        std::free(r);
        return w;
    }

    // A press and release of a mouse button at a point of the screen, as a person's (XTest).
    void click(int x, int y, uint8_t button = 1) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        settle();
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        settle();
    }

    // A press at one point, a move in steps and a release at another, as a person drags.
    void drag(int from_x, int from_y, int to_x, int to_y) {
        move(from_x, from_y);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        settle();
        constexpr int steps = 12;
        for (int i = 1; i <= steps; ++i)
            move(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
        // A few moves over the target, as a hand that slows down before letting go.
        for (int i = 0; i < 3; ++i) move(to_x + (i % 2), to_y);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        settle();
    }

    // A press and release of the key of an X key symbol, with modifier key symbols held.
    void key(uint32_t keysym, std::vector<uint32_t> held = {}) {
        for (uint32_t m : held) fake_key(XCB_KEY_PRESS, m);
        fake_key(XCB_KEY_PRESS, keysym);
        fake_key(XCB_KEY_RELEASE, keysym);
        for (auto it = held.rbegin(); it != held.rend(); ++it) fake_key(XCB_KEY_RELEASE, *it);
        settle();
    }

private:
    std::optional<uint32_t> card32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
        xcb_get_property_reply_t* prop =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, 1), nullptr);
        std::optional<uint32_t> value;
        if (prop && xcb_get_property_value_length(prop) == 4)
            value = *static_cast<uint32_t*>(xcb_get_property_value(prop));
        std::free(prop);
        return value;
    }

    void move(int x, int y) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        settle();
    }

    void fake_key(uint8_t type, uint32_t keysym) {
        if (uint8_t code = keycode(keysym)) xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    uint8_t keycode(uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const uint8_t first = setup->min_keycode;
        const uint8_t count = static_cast<uint8_t>(setup->max_keycode - first + 1);
        xcb_get_keyboard_mapping_reply_t* map =
            xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, first, count), nullptr);
        if (map == nullptr) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        uint8_t found = 0;
        for (int i = 0; i < count * map->keysyms_per_keycode && found == 0; ++i)
            if (syms[i] == keysym) found = static_cast<uint8_t>(first + i / map->keysyms_per_keycode);
        std::free(map);
        return found;
    }

    // The server has taken every request, and the program a moment to see them.
    void settle() {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    xcb_connection_t* c_;
};

// The editor shown on an X server of a test's own, with a folder for its files
// and a connection for the test's questions and input. The editor ends first,
// then the connection, the folder and the server.
class EditorOnX {
public:
    explicit EditorOnX(const std::string& screen = "1280x1024x24") : server(screen), x(server.display()) {}
    EditorOnX(const EditorOnX&) = delete;
    EditorOnX& operator=(const EditorOnX&) = delete;

    // Starts the editor with x_env and `more_env`, once, and waits for its page; says what failed.
    ::testing::AssertionResult show(const std::vector<std::string>& more_env = {}, std::vector<std::string> args = {}) {
        if (server.display().empty()) return ::testing::AssertionFailure() << "Xvfb did not start";
        if (!x.ok()) return ::testing::AssertionFailure() << "no connection to " << server.display();
        std::vector<std::string> env = x_env(server);
        env.insert(env.end(), more_env.begin(), more_env.end());
        editor_.emplace(root.path(), std::move(env), std::move(args));
        editor_->connect();
        if (!page_ready(*editor_)) return ::testing::AssertionFailure() << "the page did not start\n" << editor_->log();
        return ::testing::AssertionSuccess();
    }

    // The editor show() started.
    Editor& editor() {
        if (!editor_) throw std::logic_error("no editor shown");
        return *editor_;
    }

    XServer server;
    vyr::process::testing::TempDir root;
    XClient x;

private:
    std::optional<Editor> editor_;
};

}  // namespace vyr_e2e
