// Times how long a client with the token waits for its first reply while other
// local connections sit on the script server: idle sockets, sockets that sent
// one wrong token, and a new idle socket every interval. The server runs with
// its real limits (5 s to show the token, the wrong-token pause).
//
//   vyr-bench-script_server [arrival interval ms, default 1000] [arrivals, default 30]
// prints one line per case: "<case>: served after <ms> ms".

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vyr/script/server.hpp"

namespace {

using namespace std::chrono;
namespace sp = vyr::script_protocol;

constexpr std::string_view kGood = R"({"token":"bench-token-0123456789","step":["wait_idle"]})"
                                   "\n";
constexpr std::string_view kGuess = R"({"token":"guess","step":["wait_idle"]})"
                                    "\n";

int connect_to(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

void send_all(int fd, std::string_view bytes) { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Waits for one whole line; false after 180 s or at the end of the stream.
bool read_line(int fd) {
    char c;
    auto deadline = steady_clock::now() + seconds(180);
    while (steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        if (::recv(fd, &c, 1, 0) != 1) return false;
        if (c == '\n') return true;
    }
    return false;
}

struct Server {
    std::atomic<bool> stop{false};
    int listener = vyr::script::bind_loopback_listener(0).fd;
    std::uint16_t port = 0;
    vyr::script::ServeOptions options;
    std::thread thread;

    Server() {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        options.token = "bench-token-0123456789";
        options.run_step = [](const sp::Step&) {
            sp::ScriptResponse r;
            r.ok = true;
            return r;
        };
        options.stop = &stop;
        thread = std::thread([this] { vyr::script::serve_listener(listener, port, options); });
    }
    ~Server() {
        stop = true;
        ::shutdown(listener, SHUT_RDWR);
        thread.join();
    }
};

double served_after(std::uint16_t port) {
    auto start = steady_clock::now();
    int fd = connect_to(port);
    send_all(fd, kGood);
    bool ok = read_line(fd);
    ::close(fd);
    return ok ? duration<double, std::milli>(steady_clock::now() - start).count() : -1;
}

void report(const char* what, double ms) {
    if (ms < 0) std::printf("%s: not served\n", what);
    else std::printf("%s: served after %.1f ms\n", what, ms);
    std::fflush(stdout);
}

int number(const char* text, int fallback) {
    int value = fallback;
    if (text) std::from_chars(text, text + std::strlen(text), value);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    const int interval_ms = number(argc > 1 ? argv[1] : nullptr, 1000);
    const int arrivals = number(argc > 2 ? argv[2] : nullptr, 30);
    {
        Server server;
        report("no other connection", served_after(server.port));
    }
    for (bool guess : {false, true}) {
        Server server;
        std::vector<int> others;
        for (int i = 0; i < 10; ++i) {
            others.push_back(connect_to(server.port));
            if (guess) send_all(others.back(), kGuess);
        }
        std::this_thread::sleep_for(milliseconds(100));
        report(guess ? "10 sockets that sent one wrong token" : "10 idle sockets", served_after(server.port));
        for (int fd : others) ::close(fd);
    }
    {
        Server server;
        std::vector<int> others;
        for (int i = 0; i < arrivals; ++i) {
            others.push_back(connect_to(server.port));
            std::this_thread::sleep_for(milliseconds(interval_ms));
        }
        std::string what = "after a new idle socket every " + std::to_string(interval_ms) + " ms for " +
                           std::to_string(arrivals) + " arrivals";
        report(what.c_str(), served_after(server.port));
        for (int fd : others) ::close(fd);
    }
    return 0;
}
