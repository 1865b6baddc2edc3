#pragma once
// Sharing a web link with a title through the system's share sheet. This
// platform has none: the request is logged and answered false.

#include <string_view>

namespace vyr::platform {

// True when the share sheet was asked to show.
bool show_share_ui(std::string_view link, std::string_view title);

}  // namespace vyr::platform
