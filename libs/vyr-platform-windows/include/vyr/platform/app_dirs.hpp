#pragma once
// The application id and the per-user data, cache and configuration folders
// named after it. Everything reads the environment on every call and keeps no
// state; nothing here creates a folder.
//
// On Linux the folders follow VYR_DATA_DIR / VYR_CACHE_DIR when they are
// absolute, else the XDG base directories ($XDG_DATA_HOME, $XDG_CACHE_HOME,
// $XDG_CONFIG_HOME, defaulting to ~/.local/share, ~/.cache, ~/.config) plus the id.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::platform {

// The built-in reverse-domain id used when VYR_APP_ID gives none.
inline constexpr std::string_view kBuiltInAppId = "dev.vyr.app";

// VYR_APP_ID when it is set, valid UTF-8 and not empty, else kBuiltInAppId. Unsanitised:
// the single-instance name and other non-path uses take this one.
std::string raw_app_id();

// The sanitised id: app_id_dir_segment(raw_app_id()).
std::string app_id();

// The folder-name form of an id: reserved and control characters become "_",
// Unicode white space is trimmed, and "", "." and ".." become "vyr-app".
std::string app_id_dir_segment(std::string_view id);

enum class AppDirKind : std::uint8_t { Data = 0, Cache = 1, Config = 2 };

// The folder of a kind for the given id (joined as one component), or none when
// no base folder is known.
std::optional<std::filesystem::path> app_dir(AppDirKind kind, std::string_view id);

// app_dir(Config, app_id()).
std::optional<std::filesystem::path> app_config_dir();

// The user's downloads folder, which may not exist yet: $XDG_DOWNLOAD_DIR when
// it is absolute, else the XDG_DOWNLOAD_DIR entry of user-dirs.dirs (in
// $XDG_CONFIG_HOME or ~/.config), else ~/Downloads; none without a home folder.
std::optional<std::filesystem::path> user_downloads_dir();

}  // namespace vyr::platform
