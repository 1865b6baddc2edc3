// The live backends of the thread and the windows each one holds.

#include "vyr/winui/backend.hpp"

namespace vyr::winui {

std::vector<WinuiBackend*>& WinuiBackend::live_backends() noexcept {
    thread_local std::vector<WinuiBackend*> backends;
    return backends;
}

WinuiBackend* WinuiBackend::current() noexcept {
    auto& live = live_backends();
    return live.empty() ? nullptr : live.back();
}

const WindowEntry* WinuiBackend::find_entry(void* key) const noexcept {
    for (const auto& entry : windows)
        if (entry.root == key) return &entry;
    return nullptr;
}

void* WinuiBackend::find_window(void* key) const noexcept {
    if (const auto* entry = find_entry(key)) return entry->window;
    return main_window;
}

}  // namespace vyr::winui
