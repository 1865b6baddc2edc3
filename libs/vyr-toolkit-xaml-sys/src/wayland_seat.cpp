// A Wayland compositor without a seat (no keyboard, no pointer: a headless one).
// Qt 6.4's Wayland input context reads the compositor's first input device
// without checking that there is one, and the web engine asks it for the input
// state as soon as its page takes focus: the program would end there. Before the
// application object exists, a compositor that Qt is about to use is asked for
// its globals; without a seat, Qt's own compose input is chosen instead (it is
// what Qt uses where the compositor has no text input), and the log says so.

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shell.hpp"
#include "vyr/process/log.hpp"

namespace vyr::xaml {
namespace {

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{on_global, on_global_remove};

// Whether the compositor Qt would connect to offers a seat; nothing when none answers.
std::optional<bool> compositor_has_seat() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return std::nullopt;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &seat);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) return std::nullopt;
    return seat;
}

const char* env(const char* name) { return std::getenv(name); }

}  // namespace

bool wayland_platform_first(const char* platform, const char* wayland_display, const char* session_type) {
    if (platform != nullptr && *platform != '\0') {
        // The first of a list such as "wayland;xcb" is tried first.
        std::string_view first(platform);
        first = first.substr(0, first.find(';'));
        return first.starts_with("wayland");
    }
    return (wayland_display != nullptr && *wayland_display != '\0') ||
           (session_type != nullptr && std::string_view(session_type) == "wayland");
}

void prepare_wayland_input() {
    if (!wayland_platform_first(env("QT_QPA_PLATFORM"), env("WAYLAND_DISPLAY"), env("XDG_SESSION_TYPE"))) return;
    // Any input method named, even none, keeps Qt off the compositor's input context.
    if (env("QT_IM_MODULE") != nullptr) return;
    if (compositor_has_seat().value_or(true)) return;
    ::setenv("QT_IM_MODULE", "compose", 1);
    vyr::process::log_info("vyr_toolkit_xaml_sys",
                           "the Wayland compositor has no seat (no keyboard or pointer): text input goes through "
                           "Qt's compose input, not the compositor's input methods");
}

}  // namespace vyr::xaml
