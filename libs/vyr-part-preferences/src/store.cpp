#include "vyr/prefs/store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "vyr/platform/app_dirs.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::prefs {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "vyr_part_preferences";
constexpr std::string_view kNavPrefix = "vyr.nav.";
// The store holds the text of unsaved documents: private to the user.
constexpr mode_t kStoreMode = 0600;

// One lock for every store operation of every thread. A std::mutex is released
// when its holder unwinds, so a failed holder never blocks the next one.
std::mutex& store_mutex() {
    static std::mutex mutex;
    return mutex;
}

// The id names a file inside the store folder: one that could name another
// folder is refused.
bool id_stays_in_folder(std::string_view id) {
    return id.find('/') == std::string_view::npos && id.find('\\') == std::string_view::npos &&
           id.find("..") == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

std::string store_file_id() {
    std::string id = vyr::platform::raw_app_id();
    if (id_stays_in_folder(id)) return id;
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) {
        vyr::process::log_warn(kTarget, "VYR_APP_ID \"{}\" cannot name a store file; using \"{}\"", id,
                               vyr::platform::kBuiltInAppId);
    }
    return std::string(vyr::platform::kBuiltInAppId);
}

struct Loaded {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    PreferencesStore store;
    std::string reason;  // why an existing file could not be used
};

Loaded prefs_load(const fs::path& path) {
    Loaded loaded;
    auto read = vyr::process::read_regular_file(path, {.limit = kStoreLimit});
    if (!read) {
        if (read.error().kind == vyr::process::ReadFileError::Kind::Missing) return loaded;
        loaded.state = Loaded::State::Unreadable;
        loaded.reason = read.error().message;
        return loaded;
    }
    if (!vyr::process::utf8_valid(read->bytes)) {
        loaded.state = Loaded::State::Unreadable;
        loaded.reason = "not valid UTF-8";
        return loaded;
    }
    loaded.state = Loaded::State::Read;
    loaded.store = prefs_parse(read->bytes);
    return loaded;
}

// Serialises whole read-modify-write cycles with other processes sharing the
// folder; readers need no lock since the file only ever changes by rename.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            // A file system without locks still gets the atomic rename.
            vyr::process::log_debug(kTarget, "no lock on {}: {}", folder.string(), std::strerror(errno));
            break;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// Keeps an unreadable store beside the new one instead of overwriting it.
bool move_aside(const fs::path& path, const std::string& reason) {
    fs::path aside = path;
    aside += ".unreadable-" + vyr::process::random_hex(8);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        vyr::process::log_error(kTarget,
                                "preferences store {} cannot be read ({}) nor moved aside ({}); leaving it as it is",
                                path.string(), reason, std::strerror(errno));
        return false;
    }
    vyr::process::log_warn(kTarget, "preferences store {} could not be read ({}); kept it as {} and started a new one",
                           path.string(), reason, aside.string());
    return true;
}

bool prefs_save(const fs::path& path, const PreferencesStore& store) {
    std::string text = prefs_serialize(store);
    // A store past the limit could not be read back.
    if (text.size() > kStoreLimit) {
        vyr::process::log_warn(kTarget, "preferences store {} not saved: it would hold more than {} bytes",
                               path.string(), kStoreLimit);
        return false;
    }
    vyr::process::ReplaceOptions options;
    options.new_file_mode = kStoreMode;
    options.force_mode = kStoreMode;
    auto written = vyr::process::replace_whole(path, text, options);
    if (!written) {
        vyr::process::log_warn(kTarget, "preferences store {} not saved: {}", path.string(), written.error().message);
        return false;
    }
    return true;
}

enum class Change { Set, Remove };

bool prefs_change(Change change, std::string_view key, std::string_view value) {
    std::lock_guard lock(store_mutex());
    auto path = prefs_store_path();
    if (!path) return false;
    fs::path folder = path->parent_path();
    if (change == Change::Set && !folder.empty()) {
        std::error_code ignored;  // the write below reports a folder that could not be made
        fs::create_directories(folder, ignored);
    }
    FolderLock folder_lock(folder.empty() ? fs::path(".") : folder);

    Loaded loaded = prefs_load(*path);
    std::string key_text(key);
    if (change == Change::Remove) {
        // An unreadable store holds no key we know of: nothing is written.
        auto it = loaded.store.find(key_text);
        if (it == loaded.store.end()) return false;
        loaded.store.erase(it);
    } else {
        loaded.store.insert_or_assign(std::move(key_text), std::string(value));
    }
    if (loaded.state == Loaded::State::Unreadable && !move_aside(*path, loaded.reason)) return false;
    return prefs_save(*path, loaded.store);
}

}  // namespace

std::optional<fs::path> prefs_store_path() {
    if (const char* dir = std::getenv("VYR_PREFS_DIR"); dir != nullptr && *dir != '\0') {
        return fs::path(dir) / (store_file_id() + ".store");
    }
    if (auto config = vyr::platform::app_config_dir()) return *config / "preferences.store";
    return std::nullopt;
}

std::optional<std::string> prefs_get(std::string_view key) {
    std::lock_guard lock(store_mutex());
    auto path = prefs_store_path();
    if (!path) return std::nullopt;
    Loaded loaded = prefs_load(*path);
    if (loaded.state == Loaded::State::Unreadable) {
        vyr::process::log_warn(kTarget, "preferences store {} cannot be read ({}); reading it as empty", path->string(),
                               loaded.reason);
    }
    auto it = loaded.store.find(std::string(key));
    if (it == loaded.store.end()) return std::nullopt;
    return it->second;
}

bool prefs_set(std::string_view key, std::string_view value) {
    // Bytes that are not text would make the whole file unreadable on the next load.
    if (!vyr::process::utf8_valid(key) || !vyr::process::utf8_valid(value)) {
        vyr::process::log_warn(kTarget, "preferences key or value is not valid UTF-8; nothing stored");
        return false;
    }
    return prefs_change(Change::Set, key, value);
}

bool prefs_remove(std::string_view key) { return prefs_change(Change::Remove, key, {}); }

std::string prefs_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '=': out += "\\e"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string prefs_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i == text.size()) break;  // a trailing backslash is dropped
        switch (text[i]) {
            case 'e': out.push_back('='); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            default: out.push_back(text[i]);  // "\\" and any other escaped character
        }
    }
    return out;
}

PreferencesStore prefs_parse(std::string_view text) {
    PreferencesStore store;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            text.remove_prefix(end + 1);
            if (line.ends_with('\r')) line.remove_suffix(1);
        }
        std::size_t equals = line.find('=');
        if (line.empty() || equals == std::string_view::npos) continue;
        // A later line for the same key wins.
        store.insert_or_assign(prefs_unescape(line.substr(0, equals)), prefs_unescape(line.substr(equals + 1)));
    }
    return store;
}

std::string prefs_serialize(const PreferencesStore& store) {
    std::string out;
    for (const auto& [key, value] : store) {
        out += prefs_escape(key);
        out.push_back('=');
        out += prefs_escape(value);
        out.push_back('\n');
    }
    return out;
}

std::optional<std::string> nav_state_load(std::string_view navigator_id) {
    return prefs_get(std::string(kNavPrefix) + std::string(navigator_id));
}

bool nav_state_save(std::string_view navigator_id, std::string_view state) {
    return prefs_set(std::string(kNavPrefix) + std::string(navigator_id), state);
}

}  // namespace vyr::prefs
