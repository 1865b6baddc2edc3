#include "vyr/winui/hooks.hpp"

#include <mutex>
#include <set>
#include <string>

#include "vyr/process/log.hpp"

namespace vyr::winui {

WinuiHooks& winui_hooks() {
    static WinuiHooks hooks;
    return hooks;
}

void winui_not_built(std::string_view name) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> named;
    {
        std::lock_guard lock(mutex);
        if (!named.emplace(name).second) return;
    }
    vyr::process::log_warn("vyr_toolkit_winui", "{}: not built yet", name);
}

}  // namespace vyr::winui
