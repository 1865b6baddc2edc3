/*
 * EnvGuard and TempDir undo their work in their destructors, so the clean-up also runs when an
 * assertion ends a test early. write_file and read_file open their streams in binary mode and pass
 * bytes through unchanged.
 */
#pragma once
// Helpers for tests of every library: environment variables restored on scope
// exit, a private folder removed with everything in it, whole-file read and write.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vyr/process/atomic_file.hpp"

namespace vyr::process::testing {

class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        // Newest first, so a name changed twice ends at its first value: going from A to B to C
        // saves A, then B, and undoing backwards restores B, then A.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            // No value means the variable did not exist before, which is not the same as an empty
            // one.
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }
    void set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
    }

private:
    void save(const std::string& name) {
        // The text is copied at once, because the setenv or unsetenv that follows may invalidate
        // the pointer getenv returned.
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() / ("vyr-test-" + vyr::process::random_hex());
        std::filesystem::create_directories(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        // With an error_code a failed removal is not thrown; an exception leaving a destructor
        // would end the process.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vyr::process::testing
