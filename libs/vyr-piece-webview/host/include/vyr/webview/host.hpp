#pragma once
// The native web view host on Qt WebEngine. Its C entries are the
// vyr_webview_xaml_* functions of vyr_xaml.h; this header adds what the C
// interface has no room for.

#include <string>
#include <string_view>

namespace vyr::webview::host {

// The text of the zoom script for a factor (percent rounded half away from zero;
// 100 % removes the zoom).
std::string zoom_script(double factor);
// "" for 100 %, else the percent and "%".
std::string zoom_text(double factor);

// The folder that profiles without a folder of their own keep their data in:
// "vyr-webview2" in the user's cache folder, created private (0700) and checked
// to be a real folder owned by this user. An error text when that fails.
struct ProfileFolder {
    std::string path;
    std::string error;
};
ProfileFolder default_user_data_folder();
// Creates (or checks) a private folder: not a link, owned by this user, mode 0700.
std::string ensure_private_folder(const std::string& path);

// The engine's switches (QTWEBENGINE_CHROMIUM_FLAGS) with those that keep
// WebRTC from sending to any address of its own choosing added: connect-src
// does not cover it and the renderer, even a compromised one, cannot undo them.
std::string with_webrtc_switches(std::string_view given);
// The script run first in every frame that takes the RTC constructors away from
// page and automation scripts.
std::string_view webrtc_removal_script();

// Why the engine cannot start on this machine (a missing helper process or
// resource file), or "" when it can.
std::string engine_missing_part();

}  // namespace vyr::webview::host
