/*
 * Works out per-user folders from environment variables, the user's home folder and an application
 * id. app_dir first reduces the id to one safe path component, then takes the first source that
 * gives an absolute path, falling back to home_dir. user_downloads_dir follows the same pattern
 * but also consults the desktop's user-dirs.dirs file. A missing source leads to the next one, and
 * running out of them gives none rather than an error.
 */
#include "vyr/platform/app_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "env_internal.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::platform {

namespace fs = std::filesystem;

namespace {

bool reserved_in_dir_name(char32_t c) {
    switch (c) {
        // clang-format off
        case U'"': case U'*': case U'/': case U':': case U'<': case U'>': case U'?': case U'\\': case U'|':
            return true;
        default:
            // Covers the control ranges U+0000 to U+001F and U+007F to U+009F, so NUL, TAB and
            // line breaks count as reserved too.
            return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
            // clang-format on
    }
}

// A directory variable counts only when it holds an absolute path.
std::optional<fs::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable is treated like an unset one, so callers fall through to their next
    // source.
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<fs::path> home_dir() {
    if (auto home = absolute_env("HOME")) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system states no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry is reported as success with a null result, so both have to be
    // checked. pw_dir points into buffer and is copied into a path before buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::nullopt;
    }
    fs::path path(found->pw_dir);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// The XDG_DOWNLOAD_DIR line of a user-dirs.dirs file: "$HOME/…" or an absolute
// path in double quotes, backslash escaping the next character.
std::optional<fs::path> user_dirs_entry(const fs::path& file, const fs::path& home) {
    // A few lines naming folders: anything larger is no such file.
    constexpr std::uint64_t kUserDirsLimit = 64u << 10;
    auto read = vyr::process::read_regular_file(file, {.limit = kUserDirsLimit});
    if (!read) return std::nullopt;
    std::istringstream in(std::move(read->bytes));
    std::string line;
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR";
    std::optional<fs::path> found;
    while (std::getline(in, line)) {
        std::string_view rest = vyr::process::trim_white_space(line);
        if (!rest.starts_with(kKey)) continue;
        rest = vyr::process::trim_white_space(rest.substr(kKey.size()));
        // The prefix test above also lets longer names through, such as XDG_DOWNLOAD_DIRS;
        // requiring "=" next drops them.
        if (!rest.starts_with('=')) continue;
        rest = vyr::process::trim_white_space(rest.substr(1));
        if (!rest.starts_with('"')) continue;
        rest.remove_prefix(1);
        std::string path;
        bool relative = false;
        // The character after $HOME must end the name, so "$HOMEDIR/x" is not taken for the home
        // folder and the line is skipped.
        if (rest.starts_with("$HOME") && (rest.size() == 5 || rest[5] == '/' || rest[5] == '"')) {
            // The rest still begins with "/", as in "/Downloads". Joining that as it stands would
            // discard home, which is why relative_path() strips the root further down.
            relative = true;
            rest.remove_prefix(5);
        } else if (!rest.starts_with('/')) {
            continue;
        }
        bool closed = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '"') {
                closed = true;
                break;
            }
            // An escaped quote becomes part of the path instead of closing it: a\"b" yields a"b.
            if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
            path.push_back(rest[i]);
        }
        if (!closed) continue;
        // The last line that names it counts, as when the shell reads the file.
        found = relative ? home / fs::path(path).relative_path() : fs::path(path);
    }
    if (found) {
        fs::path cleaned = found->lexically_normal();
        // Drops a trailing slash, so "/data/dl/" becomes "/data/dl" and a bare "$HOME" gives the
        // home folder itself. The root "/" has no relative part and is left alone.
        if (cleaned.has_relative_path() && !cleaned.has_filename()) cleaned = cleaned.parent_path();
        return cleaned;
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> user_downloads_dir() {
    if (auto dir = absolute_env("XDG_DOWNLOAD_DIR")) return dir;
    // Home is needed even when XDG_CONFIG_HOME is set, because the file's entries and the final
    // fallback are built on it.
    std::optional<fs::path> home = home_dir();
    if (!home) return std::nullopt;
    const fs::path config = absolute_env("XDG_CONFIG_HOME").value_or(*home / ".config");
    if (auto dir = user_dirs_entry(config / "user-dirs.dirs", *home)) return dir;
    return *home / "Downloads";
}

std::string raw_app_id() {
    if (auto id = detail::env_utf8_nonempty("VYR_APP_ID")) return *id;
    return std::string(kBuiltInAppId);
}

std::string app_id() { return app_id_dir_segment(raw_app_id()); }

std::string app_id_dir_segment(std::string_view id) {
    std::string replaced;
    replaced.reserve(id.size());
    std::size_t pos = 0;
    while (pos < id.size()) {
        std::size_t start = pos;
        // A successful decode moves pos past the character; after a failure the loop steps one
        // byte itself, so "a\xFFb" becomes "a_b".
        auto c = vyr::process::utf8_decode(id, pos);
        if (!c) {
            // Not text: a byte that cannot be named is as unsafe as a reserved one.
            replaced.push_back('_');
            ++pos;
        } else if (reserved_in_dir_name(*c)) {
            replaced.push_back('_');
        } else {
            replaced.append(id.substr(start, pos - start));
        }
    }
    // Trimming comes after replacement, so a leading TAB has already become "_" and stays. It
    // comes before the dot check, so " .. " is caught and becomes "vyr-app".
    std::string result(vyr::process::trim_white_space(replaced));
    if (result.empty() || result == "." || result == "..") return "vyr-app";
    return result;
}

std::optional<fs::path> app_dir(AppDirKind kind, std::string_view id) {
    // The id is one path component whatever the caller passes.
    const std::string segment = app_id_dir_segment(id);
    switch (kind) {
        case AppDirKind::Data:
            // The override is used as given, without the id, so applications sharing it also share
            // the folder.
            if (auto dir = absolute_env("VYR_DATA_DIR")) return dir;
            if (auto base = absolute_env("XDG_DATA_HOME")) return *base / segment;
            if (auto home = home_dir()) return *home / ".local" / "share" / segment;
            return std::nullopt;
        case AppDirKind::Cache:
            if (auto dir = absolute_env("VYR_CACHE_DIR")) return dir;
            // VYR_DATA_DIR also moves the cache and configuration, ahead of the XDG variables:
            // with /srv/x they become /srv/x/cache and /srv/x/config.
            if (auto data = absolute_env("VYR_DATA_DIR")) return *data / "cache";
            if (auto base = absolute_env("XDG_CACHE_HOME")) return *base / segment;
            if (auto home = home_dir()) return *home / ".cache" / segment;
            return std::nullopt;
        case AppDirKind::Config:
            if (auto data = absolute_env("VYR_DATA_DIR")) return *data / "config";
            if (auto base = absolute_env("XDG_CONFIG_HOME")) return *base / segment;
            if (auto home = home_dir()) return *home / ".config" / segment;
            return std::nullopt;
    }
    // Reached only by a kind value outside the three enumerators.
    return std::nullopt;
}

// The id is sanitised here and again inside app_dir; the second pass leaves an already clean
// segment unchanged.
std::optional<fs::path> app_config_dir() { return app_dir(AppDirKind::Config, app_id()); }

}  // namespace vyr::platform
