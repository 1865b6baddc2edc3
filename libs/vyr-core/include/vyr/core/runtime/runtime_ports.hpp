#pragma once
// What the runtime's services below the tree need of the window records and of
// the native presentation of dialogs; every other reach of the tree goes
// through the driver (tree_driver.hpp). Start-up and the windows fill these;
// the tests of presentation (here and in the web view) substitute them. An
// empty entry means "no tree yet" and the runtime answers as without one.

#include <cstdint>
#include <functional>

#include "vyr/spec/dialog.hpp"

namespace vyr::core {

struct RuntimePorts {
    // Activates the focused window, else the last mounted one.
    std::function<void()> window_bring_forward;
    std::function<void()> windows_save_frames;
    // Shows a presentation natively, and dismisses one answered on the user's behalf.
    std::function<void(std::uint64_t id, const vyr::spec::DialogSpec& spec)> present;
    std::function<void(std::uint64_t id)> dialog_respond;
};

// This thread's ports.
RuntimePorts& runtime_ports();

}  // namespace vyr::core
