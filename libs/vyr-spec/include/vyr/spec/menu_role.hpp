#pragma once
// What a standard menu item stands for: the number the role field of its menu
// record holds. The framework writes the records and the native layer reads
// them, so both take the roles from here (the native layer only this header).

#include <cstdint>

namespace vyr::spec {

enum class MenuRole : std::int64_t {
    Cut = 0,
    Copy = 1,
    Paste = 2,
    SelectAll = 3,
    Undo = 4,
    Redo = 5,
    Delete = 6,
    About = 7,
    Quit = 8,
    Preferences = 9,
    Minimize = 10,
    Close = 11,
    Fullscreen = 12,
    NewWindow = 13,
    CheckForUpdates = 14,
};

}  // namespace vyr::spec
