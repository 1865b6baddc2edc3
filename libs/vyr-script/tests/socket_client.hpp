#pragma once
// A loopback client for server tests: a listener on a port the system picks,
// the served side run on a thread, and line-wise reads with a deadline.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "vyr/script/server.hpp"

namespace vyr::script::testing {

class Served {
public:
    explicit Served(ServeOptions options) {
        BindResult bound = bind_loopback_listener(0);
        listener_ = bound.fd;
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        server_ = std::thread([this, options = std::move(options)] {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd >= 0) serve_one_connection(fd, options);
            finished_ = true;
        });
        client_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(client_, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    ~Served() {
        if (client_ >= 0) ::close(client_);
        if (server_.joinable()) server_.join();
        ::close(listener_);
    }

    void send(std::string_view bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    // The next line without its line feed; none at the end of the stream or after the timeout.
    std::optional<std::string> line(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto lf = buffer_.find('\n'); lf != std::string::npos) {
                std::string out = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                return out;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{client_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t n = ::recv(client_, chunk, sizeof chunk, 0);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // True when the server closed the connection (end of stream) within the timeout.
    bool closed_by_server(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
        pollfd p{client_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
        char c;
        return ::recv(client_, &c, 1, 0) == 0;
    }
    void half_close() { ::shutdown(client_, SHUT_WR); }
    void close_client() {
        ::close(client_);
        client_ = -1;
    }
    bool finished() const { return finished_; }
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    int client_ = -1;
    std::thread server_;
    std::atomic<bool> finished_{false};
    std::string buffer_;
};

}  // namespace vyr::script::testing
