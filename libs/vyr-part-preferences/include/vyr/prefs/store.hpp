#pragma once
// The preferences store: small named texts kept in one plain text file per
// application. No cache: every operation takes one process-wide lock and reads
// the file afresh; set and remove rewrite it whole (private, mode 0600) through a
// temporary and a rename, so a reader never sees a half-written store.
//
// File: UTF-8, one "key=value" line per entry in ascending byte order of the
// key, LF line ends; "\" "=" LF CR are written as "\\" "\e" "\n" "\r".
// Path: VYR_PREFS_DIR (when not empty) / "<application id>.store", else
// <configuration folder>/"preferences.store".
//
// A store file that exists but cannot be read, is not a regular file, holds
// more than kStoreLimit bytes or is not UTF-8 reads as empty; the next change
// moves it aside (kept beside it) before writing a new one.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::prefs {

using PreferencesStore = std::map<std::string, std::string>;

// The store is read whole at every operation, on whatever thread asks (the UI
// thread among them), so it stays small: a change that would make the file
// larger is refused.
inline constexpr std::uint64_t kStoreLimit = 4u << 20;

// The store file, or none when neither VYR_PREFS_DIR nor a configuration folder is known.
std::optional<std::filesystem::path> prefs_store_path();

std::optional<std::string> prefs_get(std::string_view key);

// Stores the value (key and value must be UTF-8) and saves; true when saved.
bool prefs_set(std::string_view key, std::string_view value);

// Removes the key and saves; false, with nothing written, when the key is absent.
bool prefs_remove(std::string_view key);

// The file format, for the store and its tests.
std::string prefs_escape(std::string_view text);
std::string prefs_unescape(std::string_view text);
// Parses the text of a store file (already known to be UTF-8).
PreferencesStore prefs_parse(std::string_view text);
// The whole file text of a store.
std::string prefs_serialize(const PreferencesStore& store);

// The default navigation host's operations: navigator state under "vyr.nav." + id.
std::optional<std::string> nav_state_load(std::string_view navigator_id);
bool nav_state_save(std::string_view navigator_id, std::string_view state);

}  // namespace vyr::prefs
