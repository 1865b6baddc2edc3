#pragma once
// Loopback clients for server tests: a client with line-wise reads and a
// deadline, one served connection on a thread, and the whole accept loop on a
// thread over a port the system picks.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "vyr/script/server.hpp"

namespace vyr::script::testing {

inline std::uint16_t port_of(int listener) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

class Client {
public:
    Client() = default;
    // receive_buffer > 0 shrinks the socket's receive buffer before it connects.
    explicit Client(std::uint16_t port, int receive_buffer = 0) { connect(port, receive_buffer); }
    ~Client() {
        if (client_ >= 0) ::close(client_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void connect(std::uint16_t port, int receive_buffer = 0) {
        client_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receive_buffer > 0) ::setsockopt(client_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(client_, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    // False once the peer is gone.
    bool send(std::string_view bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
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
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{client_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t n = ::recv(client_, chunk, sizeof chunk, 0);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // True when the next thing the server does within the timeout is closing
    // the connection (end of stream or reset), with no bytes before it.
    bool closed_by_server(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
        if (!buffer_.empty()) return false;
        pollfd p{client_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
        char c;
        return ::recv(client_, &c, 1, 0) <= 0;
    }
    void half_close() { ::shutdown(client_, SHUT_WR); }
    void close_client() {
        ::close(client_);
        client_ = -1;
    }
    int fd() const { return client_; }

private:
    int client_ = -1;
    std::string buffer_;
};

// One connection served by serve_one_connection on a thread.
class Served : public Client {
public:
    explicit Served(ServeOptions options) {
        BindResult bound = bind_loopback_listener(0);
        listener_ = bound.fd;
        server_ = std::thread([this, options = std::move(options)] {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd >= 0) serve_one_connection(fd, options);
            finished_ = true;
        });
        connect(port_of(listener_));
    }
    ~Served() {
        close_client();
        if (server_.joinable()) server_.join();
        ::close(listener_);
    }
    bool finished() const { return finished_; }

private:
    int listener_ = -1;
    std::thread server_;
    std::atomic<bool> finished_{false};
};

// The accept loop (serve_listener) on a thread until the object ends.
class Listening {
public:
    explicit Listening(ServeOptions options, int listener = -1) : options_(std::move(options)) {
        options_.stop = &stop_;
        listener_ = listener >= 0 ? listener : bind_loopback_listener(0).fd;
        port_ = port_of(listener_);
        server_ = std::thread([this] {
            serve_listener(listener_, port_, options_);
            finished_ = true;
        });
    }
    ~Listening() { stop(); }
    // Ends the loop once the connection being served (if any) has ended.
    void stop() {
        if (!server_.joinable()) return;
        stop_ = true;
        if (!finished_) ::shutdown(listener_, SHUT_RDWR);
        server_.join();
    }
    std::uint16_t port() const { return port_; }
    bool finished() const { return finished_; }

private:
    ServeOptions options_;
    std::atomic<bool> stop_{false};
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread server_;
    std::atomic<bool> finished_{false};
};

}  // namespace vyr::script::testing
