/*
 * Binding, listening and starting the thread all happen in the constructor, so an instance can
 * take connections as soon as it exists. A test registers answers with put(), hands url() to the
 * engine and afterwards reads what authorizations() recorded. On the server thread, serve()
 * gathers bytes per connection until a request's header is complete, and respond() turns that text
 * into a full reply. The answers and the recorded headers are shared by both threads under one
 * mutex, so a test may change answers while the server runs. The destructor wakes the thread
 * through a pipe and joins it before closing the descriptors.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for engine tests: fixed answers by path,
// optionally behind basic authentication, one request per connection. It runs
// on its own thread so that the engine's nested loops never starve it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host_test {

class LoopbackHttp {
public:
    struct Answer {
        std::string headers;  // each line ended by CR LF; Content-Length is added
        std::string body;
        std::string credentials;  // "user:password" asked for with basic authentication, or ""
    };

    LoopbackHttp() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port was left at zero, so the kernel picks a free one and getsockname reads it back;
        // servers in parallel tests do not collide. If any of the three calls fails, port_ stays
        // 0.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 16) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        if (::pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
        // Started last, because serve() reads listener_ and stop_ without the lock.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttp() {
        // serve() waits in poll with no timeout, so this byte is what ends it. If it cannot be
        // written, join() would wait forever, hence the terminate.
        if (::write(stop_[1], "x", 1) != 1) std::terminate();
        thread_.join();
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void put(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    // The Authorization header of every request for that path, in order ("" when none).
    std::vector<std::string> authorizations(const std::string& path) {
        // Returns a copy, so the caller can read it while the thread goes on appending. A path
        // never requested gives an empty list.
        std::lock_guard lock(mutex_);
        return authorizations_[path];
    }

private:
    static std::string base64(const std::string& text) {
        static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (std::size_t i = 0; i < text.size(); i += 3) {
            // Three bytes are packed into 24 bits and cut into four 6-bit indexes, with = for
            // absent bytes: "a:b" gives YTpi, and "a:" gives YTo=.
            unsigned n = static_cast<unsigned char>(text[i]) << 16;
            if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
            if (i + 2 < text.size()) n |= static_cast<unsigned char>(text[i + 2]);
            out += table[(n >> 18) & 63];
            out += table[(n >> 12) & 63];
            out += i + 1 < text.size() ? table[(n >> 6) & 63] : '=';
            out += i + 2 < text.size() ? table[n & 63] : '=';
        }
        return out;
    }

    std::string respond(const std::string& request) {
        const auto line_end = request.find("\r\n");
        const std::string line = request.substr(0, line_end);
        const auto first = line.find(' ');
        const auto second = line.find(' ', first + 1);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from 4 are taken:
        // "/a". A query string stays part of the path.
        std::string path = first == std::string::npos ? "" : line.substr(first + 1, second - first - 1);
        std::string authorization;
        for (std::size_t at = line_end; at != std::string::npos && at + 2 < request.size();) {
            const auto next = request.find("\r\n", at + 2);
            const std::string header = request.substr(at + 2, next - at - 2);
            // The prefix is 15 characters long, and header names are matched without regard to
            // case.
            if (header.size() > 15 && strncasecmp(header.c_str(), "authorization: ", 15) == 0)
                authorization = header.substr(15);
            at = next;
        }
        std::lock_guard lock(mutex_);
        // Recorded before the lookup, so requests answered with 404 or 401 are listed too.
        authorizations_[path].push_back(authorization);
        auto it = answers_.find(path);
        if (it == answers_.end()) return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        const Answer& answer = it->second;
        // A request with no header leaves authorization empty, which never matches, so it gets the
        // 401 whose challenge asks the client for credentials.
        if (!answer.credentials.empty() && authorization != "Basic " + base64(answer.credentials)) {
            const std::string body = "<!doctype html><title>Refused</title>";
            return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"vyr test\"\r\n"
                   "Content-Type: text/html\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        }
        return "HTTP/1.1 200 OK\r\n" + answer.headers + "Content-Length: " + std::to_string(answer.body.size()) +
               "\r\nConnection: close\r\n\r\n" + answer.body;
    }

    void serve() {
        struct Client {
            int fd;
            std::string request;
        };
        std::vector<Client> clients;
        for (;;) {
            // The two fixed entries come first, so the client at index i - 2 belongs to fds[i].
            std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents != 0) break;
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                // The new client has no entry in fds yet; it is polled from the next round on.
                if (fd >= 0) clients.push_back({fd, {}});
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                Client& client = clients[i - 2];
                char buffer[4096];
                const ssize_t n = ::read(client.fd, buffer, sizeof buffer);
                if (n > 0) client.request.append(buffer, static_cast<std::size_t>(n));
                // A request may arrive in several reads; it counts as complete at the blank line
                // that ends its header.
                if (n > 0 && client.request.find("\r\n\r\n") == std::string::npos) continue;
                if (n > 0) {
                    const std::string reply = respond(client.request);
                    // A write may take only part of the reply, so the rest is sent in further
                    // rounds; an error abandons it.
                    for (std::size_t sent = 0; sent < reply.size();) {
                        const ssize_t w = ::write(client.fd, reply.data() + sent, reply.size() - sent);
                        if (w <= 0) break;
                        sent += static_cast<std::size_t>(w);
                    }
                }
                ::close(client.fd);
                // Only marked here and erased after the loop, since erasing now would shift the
                // later clients away from their poll entries.
                client.fd = -1;
            }
            std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
        }
        for (const Client& c : clients) ::close(c.fd);
    }

    int listener_ = -1;
    int port_ = 0;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, std::vector<std::string>> authorizations_;
    std::thread thread_;
};

}  // namespace host_test
