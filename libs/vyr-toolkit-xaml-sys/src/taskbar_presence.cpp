// Keeping a window off the taskbar. On X11 it is the window manager's
// skip-taskbar and skip-pager states: written into the window's _NET_WM_STATE
// while it is not mapped (Qt merges its own states into what it finds there when
// it maps the window), asked of the window manager by a client message once it
// is. Other window systems have no such control; the request is kept and the log
// says so once.

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell.hpp"
#include "vyr/process/log.hpp"

namespace vyr::xaml {
namespace {

xcb_connection_t* x11_connection() {
    auto* app = qGuiApp;
    auto* x11 = app != nullptr ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t value = XCB_ATOM_NONE;
    if (reply != nullptr) value = reply->atom;
    std::free(reply);
    return value;
}

struct StateAtoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skip_taskbar = XCB_ATOM_NONE;
    xcb_atom_t skip_pager = XCB_ATOM_NONE;
    bool valid() const {
        return state != XCB_ATOM_NONE && skip_taskbar != XCB_ATOM_NONE && skip_pager != XCB_ATOM_NONE;
    }
};

StateAtoms state_atoms(xcb_connection_t* c) {
    return {atom(c, "_NET_WM_STATE"), atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
}

// An unmapped window's own property: the window manager reads it when the window maps.
void write_state_property(xcb_connection_t* c, xcb_window_t window, const StateAtoms& atoms, bool skip) {
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atoms.state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply != nullptr && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        states.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    std::erase_if(states, [&](xcb_atom_t a) { return a == atoms.skip_taskbar || a == atoms.skip_pager; });
    if (skip) {
        states.push_back(atoms.skip_taskbar);
        states.push_back(atoms.skip_pager);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms.state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
}

// A mapped window asks the window manager, which owns the property from then on.
void request_state(xcb_connection_t* c, xcb_window_t window, const StateAtoms& atoms, bool skip) {
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (geometry == nullptr) return;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atoms.state;
    message.data.data32[0] = skip ? 1 : 0;  // add or remove
    message.data.data32[1] = atoms.skip_taskbar;
    message.data.data32[2] = atoms.skip_pager;
    message.data.data32[3] = 1;  // from a normal application
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

void said_no_control() {
    static bool said = false;
    if (said) return;
    said = true;
    vyr::process::log_info("vyr_toolkit_xaml_sys",
                           "the {} window system cannot keep a window off the taskbar (only X11 can): the request "
                           "is kept",
                           QGuiApplication::platformName().toStdString());
}

}  // namespace

void apply_taskbar_presence(HostWindow* window) {
    const bool skip = window->chrome.hidden_from_taskbar;
    xcb_connection_t* c = x11_connection();
    if (c == nullptr) {
        if (skip) said_no_control();
        return;
    }
    // A window not made yet gets the state when it is shown (the show event).
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || handle->handle() == nullptr) return;
    const StateAtoms atoms = state_atoms(c);
    if (!atoms.valid()) return;
    // The platform window's own id: a change of window flags can give it a new one.
    const auto id = static_cast<xcb_window_t>(handle->winId());
    if (handle->isVisible()) {
        request_state(c, id, atoms, skip);
        xcb_flush(c);
        return;
    }
    write_state_property(c, id, atoms, skip);
    xcb_flush(c);
    // Qt makes a new native window as it maps one whose stacking flags changed
    // while it was hidden; that one is mapped without the state: ask for it then.
    if (skip) {
        QTimer::singleShot(0, window, [window, id] {
            QWindow* now = window->windowHandle();
            if (window->chrome.hidden_from_taskbar && now != nullptr && now->isVisible() && now->winId() != id)
                apply_taskbar_presence(window);
        });
    }
}

}  // namespace vyr::xaml
