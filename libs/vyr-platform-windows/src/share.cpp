#include "vyr/platform/share.hpp"

#include "vyr/process/log.hpp"

namespace vyr::platform {

bool show_share_ui(std::string_view /*link*/, std::string_view /*title*/) {
    // This platform has no share sheet; the caller learns it from the answer.
    vyr::process::log_warn("vyr_platform_windows::share", "sharing is not available on this system");
    return false;
}

}  // namespace vyr::platform
