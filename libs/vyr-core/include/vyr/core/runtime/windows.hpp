#pragma once
// Window records of the UI thread: identity, remembered-frame key, close state,
// the owner of the content, the show state as a signal, and what runs when the
// window goes. Closing the last window that keeps the application running ends it.
//
// A close request (the user's, or window_close's) goes through the window's
// close hook while no close is under way, so an application can ask before
// unsaved work is lost; the hook closes for real with window_close.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/tree/tree_ops.hpp"
#include "vyr/core/tree/window_id.hpp"
#include "vyr/reactive/keys.hpp"
#include "vyr/reactive/signal.hpp"

namespace vyr::core {

enum class WindowState : std::uint8_t { Normal = 0, Minimized = 1, Maximized = 2, Fullscreen = 3 };

// What tree_window_command asks of the native window: a show state, or a
// frame (a missing position or size is left unchanged).
struct WindowCommand {
    static constexpr std::uint8_t kShowState = 0;
    static constexpr std::uint8_t kFrame = 2;
    std::uint8_t kind = kShowState;
    WindowState state = WindowState::Normal;
    std::optional<std::pair<double, double>> position;  // device-independent pixels
    std::optional<Size> size;                           // content size
    friend bool operator==(const WindowCommand&, const WindowCommand&) = default;
};

inline NodeId window_root(WindowId id) { return NodeId{id.index, id.generation}; }
inline WindowId window_id_of(NodeId root) { return WindowId{root.index, root.generation}; }

using WindowCloseHook = std::shared_ptr<const std::function<void()>>;

struct WindowRecord {
    std::optional<std::string> key;
    std::optional<std::string> frame_key;
    bool native = true;
    bool close_requested = false;
    WindowId id;
    vyr::reactive::OwnerKey owner{};
    std::shared_ptr<std::vector<std::function<void()>>> close_callbacks;
    vyr::reactive::Signal<WindowState> state;
    std::shared_ptr<WindowState> native_state;
    WindowCloseHook close_hook;
    bool auxiliary = false;
    bool active = false;
};

// What the window records need of the native windows and of services other
// parts of the runtime provide: the defaults go through the installed tree and
// the runtime's own registries; tests substitute entries.
struct WindowServices {
    std::function<void(NodeId window)> close_window;
    std::function<void()> quit;
    std::function<void(NodeId window)> activate_window;
    std::function<void(NodeId window, std::string title)> set_title;
    std::function<void(NodeId window, const WindowCommand& command)> command;
    std::function<std::optional<Rect>(NodeId window)> window_frame;
    std::function<std::vector<DisplayInfo>()> displays;
    // The toolbar items of a destroyed window are forgotten.
    std::function<void(WindowId window)> toolbar_forget;
    // Whether status items keep the application running without windows.
    std::function<bool()> stays_resident;
    // The automation driver's current target, if it set one.
    std::function<std::optional<WindowId>()> script_target;
};
// This thread's services, filled with the defaults on first use.
WindowServices& window_services();

// Registers the main window's record, attaches its event handler and restores
// its remembered frame when the stored descriptor names a frame key.
void window_mount(WindowId id, vyr::reactive::OwnerKey owner);
void window_record_register(WindowId id, std::optional<std::string> key, bool auxiliary, vyr::reactive::OwnerKey owner,
                            bool native = true);
void window_close(WindowId id);
void window_destroy(WindowId id);
void windows_close_all();
void window_activate(WindowId id);
void window_set_title(WindowId id, std::string title);
void window_set_state(WindowId id, WindowState state);
void window_restore_frame(WindowId id, std::string key);
void window_on_close_request(WindowId id, std::function<void()> hook);
// Runs after the window is destroyed, in the order added.
void window_on_closed(WindowId id, std::function<void()> callback);
void windows_save_frames();

std::optional<WindowId> current_window_id();
std::optional<WindowId> focused_window_id();
std::optional<WindowId> mounted_window_id();
std::optional<WindowId> window_current_query();
std::optional<WindowId> window_id_by_key(std::string_view key);
std::optional<WindowId> window_id_by_key_any(std::string_view key);

// A copy of the window's record, if it is registered.
std::optional<WindowRecord> window_record(WindowId id);
std::vector<WindowId> window_ids();
// Bumped on every change of the records; read it to follow them.
vyr::reactive::Signal<std::uint64_t> windows_revision();

// The windows' hooks of this thread: the frame save at termination and bringing
// a window forward for a request from outside.
void windows_install_hooks();

// For tests: forget this thread's records, services and flags.
void windows_reset_for_tests();

}  // namespace vyr::core
