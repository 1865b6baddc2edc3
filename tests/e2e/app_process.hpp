#pragma once
// A program of the framework started with a private application id and folders,
// a free port and a random token, driven over the automation protocol like a
// client would.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/process/atomic_file.hpp"

extern char** environ;

namespace vyr_e2e {

namespace fs = std::filesystem;
using nlohmann::json;

// The socket inode of the listener on 127.0.0.1:port, from /proc/net/tcp.
inline std::optional<std::string> listener_inode(int port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    char local[64];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local_addr, remote, state, queues, timer, retransmit, uid, timeout, inode;
        fields >> slot >> local_addr >> remote >> state >> queues >> timer >> retransmit >> uid >> timeout >> inode;
        if (local_addr == local && state == "0A") return inode;
    }
    return std::nullopt;
}

inline bool process_owns_socket(pid_t pid, const std::string& inode) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", ec)) {
        std::error_code link_ec;
        if (fs::read_symlink(fd.path(), link_ec).string() == "socket:[" + inode + "]") return true;
    }
    return false;
}

// The environment of a program under test: private folders and application id
// below root, the offscreen platform, scripted dialogs; no variable of the caller's.
inline std::vector<std::string> app_environment(const fs::path& root, const std::string& app_id) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("VYR") || v.starts_with("QT_QPA_PLATFORM=") || v.starts_with("XDG_RUNTIME_DIR=")) continue;
        env.emplace_back(v);
    }
    for (std::string v :
         {"QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_DISABLE_SANDBOX=1", "VYR_LOG=info", "VYR_TEST_DIALOGS=scripted"})
        env.push_back(v);
    env.push_back("VYR_APP_ID=" + app_id);
    for (auto [name, sub] : {std::pair{"VYR_DATA_DIR", "data"}, {"VYR_CACHE_DIR", "cache"}, {"VYR_PREFS_DIR", "prefs"}})
        env.push_back(std::string(name) + "=" + (root / sub).string());
    env.push_back("XDG_RUNTIME_DIR=" + (root / "runtime").string());
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);
    return env;
}

inline std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

class AppProcess {
public:
    // `cwd`, when given, is the folder the program starts in (relative paths on its command line).
    AppProcess(std::string program, const fs::path& root, std::vector<std::string> extra_env = {},
               std::vector<std::string> args = {}, const fs::path& cwd = {})
        : program_(std::move(program)), token_(vyr::process::random_hex(32)),
          app_id_("dev.vyr.e2e." + vyr::process::random_hex(8)) {
        std::vector<std::string> env = app_environment(root, app_id_);
        // Later settings replace earlier ones of the same name.
        for (auto& v : extra_env) {
            std::string name = v.substr(0, v.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
            env.push_back(std::move(v));
        }
        env.push_back("VYRSCRIPT_PORT=0");
        env.push_back("VYRSCRIPT_TOKEN=" + token_);

        int err[2];
        if (::pipe(err) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        args.insert(args.begin(), program_);
        auto argv = c_strings(args);
        auto envp = c_strings(env);
        if (posix_spawn(&pid_, program_.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(err[1]);
        // Keep reading standard error so the program never blocks on a full pipe.
        reader_ = std::thread([this, fd = err[0]] {
            char buf[4096];
            for (;;) {
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) break;
                std::lock_guard lock(mutex_);
                log_.append(buf, static_cast<std::size_t>(n));
            }
            ::close(fd);
        });
    }
    ~AppProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (sock_ >= 0) ::close(sock_);
        if (reader_.joinable()) reader_.join();
    }

    // Waits for the listening line and connects after checking the port is the program's.
    void connect() {
        std::regex listening(R"(listening on 127\.0\.0\.1:(\d+))");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int port = 0;
        while (std::chrono::steady_clock::now() < deadline && port == 0) {
            std::smatch m;
            std::string log = this->log();
            if (std::regex_search(log, m, listening)) port = std::stoi(m[1]);
            else std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_NE(port, 0) << log();
        auto inode = listener_inode(port);
        ASSERT_TRUE(inode) << "no listener on port " << port;
        ASSERT_TRUE(process_owns_socket(pid_, *inode)) << "port " << port << " is not the program's";
        sock_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }

    // Sends a step, resending while the reply says it may succeed later.
    json step(const json& s, std::chrono::seconds budget = std::chrono::seconds(30)) {
        auto deadline = std::chrono::steady_clock::now() + budget;
        for (;;) {
            json reply = send_once(s);
            if (reply.is_null() || reply.value("ok", false) || !reply.value("retryable", false) ||
                std::chrono::steady_clock::now() > deadline)
                return reply;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    json send_once(const json& s) {
        std::string line = json{{"token", token_}, {"step", s}}.dump() + "\n";
        if (::send(sock_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return nullptr;
        std::string reply;
        char c;
        while (::recv(sock_, &c, 1, 0) == 1) {
            if (c == '\n') return json::parse(reply);
            reply.push_back(c);
        }
        return nullptr;  // the connection closed
    }

    // The exit status once the process has ended (within the timeout).
    std::optional<int> wait_exit(std::chrono::seconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    std::string log() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    const std::string& app_id() const { return app_id_; }
    pid_t pid() const { return pid_; }

private:
    std::string program_;
    std::string token_;
    std::string app_id_;
    pid_t pid_ = -1;
    int sock_ = -1;
    bool exited_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::string log_;
};

// Evaluates a script in the editor's page until its text contains `expect`. The
// page refuses eval(): scripts are single expressions.
inline json eval(AppProcess& app, const std::string& script, const std::string& expect) {
    return app.step({{"op", "web_eval"}, {"id", "editor"}, {"script", script}, {"contains", expect}},
                    std::chrono::seconds(60));
}

}  // namespace vyr_e2e
