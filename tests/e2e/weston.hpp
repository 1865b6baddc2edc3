/*
 * Starts weston as a child process in the constructor, waits there until its socket file appears,
 * and ends the child in the destructor. A caller first asks on_path(), then constructs the object
 * with a runtime folder that exists, and uses socket() once up() is true; otherwise log() has what
 * to print. The process id ties the steps together: it goes back to -1 when the spawn fails or the
 * child was reaped early, and the destructor then has nothing to signal.
 */
#pragma once
// A Weston compositor of the test's own, on a socket in the given runtime folder:
// the headless backend (no seat) or the X11 backend on an X display (a seat of
// that display's keyboard and pointer).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "vyr/process/atomic_file.hpp"

extern char** environ;

namespace vyr_e2e {

class Weston {
public:
    Weston(const std::filesystem::path& runtime, const std::string& backend, std::vector<std::string> extra_env = {})
        : socket_("vyr-e2e-" + vyr::process::random_hex(8)), log_path_(runtime.parent_path() / (socket_ + ".log")) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string_view v(*e);
            // The surrounding session's displays are dropped, so that weston does not attach to
            // them; a DISPLAY the backend needs comes in through extra_env.
            if (v.starts_with("XDG_RUNTIME_DIR=") || v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("DISPLAY="))
                continue;
            env.emplace_back(v);
        }
        env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        for (auto& v : extra_env) env.push_back(std::move(v));
        std::vector<std::string> args{
            "weston",       "--backend=" + backend, "--socket=" + socket_,        "--no-config",
            "--use-pixman", "--idle-time=0",        "--log=" + log_path_.string()};
        // These pointers lead into args and env, so neither vector may change until the spawn is
        // done.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "weston", &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ < 0) return;
        // The compositor takes clients once its socket is there.
        const std::filesystem::path socket = runtime / socket_;
        // Up to 200 tries 50 ms apart, about 10 seconds. A child that exits meanwhile ends the
        // wait at once, and its reaped id is cleared so that the destructor cannot signal a reused
        // one.
        for (int i = 0; i < 200 && !up_; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::error_code ec;
            up_ = std::filesystem::exists(socket, ec);
            if (!up_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Weston() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // About 2 seconds for an orderly end, then SIGKILL; the last waitpid blocks, so no zombie
        // stays behind.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool up() const { return up_; }
    const std::string& socket() const { return socket_; }
    // What the compositor logged, for a failure's message.
    std::string log() const {
        std::ifstream in(log_path_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string socket_;
    std::filesystem::path log_path_;
    pid_t pid_ = -1;
    bool up_ = false;
};

// Whether a program of that name is on the path.
inline bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        // For "/bin:/usr/bin" the first dir is "/bin" and rest goes on at "/usr/bin"; without a
        // colon dir is the whole rest and the loop ends after it.
        std::string_view dir = rest.substr(0, rest.find(':'));
        if (!dir.empty() && ::access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
        rest = dir.size() < rest.size() ? rest.substr(dir.size() + 1) : std::string_view();
    }
    return false;
}

}  // namespace vyr_e2e
