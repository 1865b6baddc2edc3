#pragma once
// The two reserved virtual hosts. The engine cannot serve https from a handler,
// so both hosts live under one custom scheme; every address built for them
// starts with kReservedScheme.

#include <string_view>

namespace vyr::webview {

inline constexpr std::string_view kReservedScheme = "vyr-resource://";
// Mapped by the native host to the staged asset folder.
inline constexpr std::string_view kAssetHost = "assets.vyr.invalid";
// Answered by the resource workers from the registered sites.
inline constexpr std::string_view kResourceHost = "resources.vyr.invalid";

}  // namespace vyr::webview
