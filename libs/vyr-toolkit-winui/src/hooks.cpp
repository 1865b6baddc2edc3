#include "vyr/winui/hooks.hpp"

#include "vyr/core/documents.hpp"
#include "vyr/process/log.hpp"

namespace vyr::winui {

WinuiHooks& winui_hooks() {
    // The runtime's own answers; tests replace them to watch the calls.
    static WinuiHooks hooks = [] {
        WinuiHooks h;
        h.open_requests_parse = [](std::vector<std::string> arguments) { vyr::core::open_requests_parse(arguments); };
        return h;
    }();
    return hooks;
}

void winui_not_built(std::string_view name) { vyr::process::log_not_built_once("vyr_toolkit_winui", name); }

}  // namespace vyr::winui
