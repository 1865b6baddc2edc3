#include "vyr/script/server.hpp"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/script/dispatch.hpp"
#include "vyr/script_protocol/request.hpp"
#include "vyr/script_protocol/text.hpp"

#include "socket_wait.hpp"

namespace vyr::script {

namespace sp = vyr::script_protocol;

namespace {
constexpr std::string_view kLogTarget = "vyr_script";

std::string errno_text(int error) { return std::strerror(error); }

std::atomic<int> requests_in_flight{0};
struct InFlight {
    InFlight() { ++requests_in_flight; }
    ~InFlight() { --requests_in_flight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

using Clock = std::chrono::steady_clock;

// Reads lines through an 8192-byte buffer; a line longer than the cap is skipped to its end.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    ~LineReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    enum class Result { Line, TooLong, End, Failed, TimedOut };

    // With a deadline, TimedOut once it passes before the line is complete.
    Result next(std::string& line, std::optional<Clock::time_point> deadline) {
        line.clear();
        bool too_long = false;
        bool any = false;
        for (;;) {
            if (pos_ == len_) {
                if (deadline && !readable_before(*deadline)) return Result::TimedOut;
                ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return Result::Failed;
                if (n == 0) {
                    if (!any) return Result::End;
                    return too_long ? Result::TooLong : Result::Line;
                }
                pos_ = 0;
                len_ = static_cast<std::size_t>(n);
            }
            any = true;
            const char* start = buffer_ + pos_;
            const void* lf = std::memchr(start, '\n', len_ - pos_);
            std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1 : len_ - pos_;
            if (!too_long) {
                if (line.size() + take > kMaxRequestLine) {
                    too_long = true;
                    line.clear();
                    line.shrink_to_fit();
                } else {
                    line.append(start, take);
                }
            }
            pos_ += take;
            if (lf) return too_long ? Result::TooLong : Result::Line;
        }
    }

private:
    // False when the deadline passed first (a failed poll lets the read report it).
    bool readable_before(Clock::time_point deadline) const {
        return wait_for_socket(fd_, POLLIN, deadline) != SocketWait::TimedOut;
    }

    int fd_;
    char buffer_[8192];
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

sp::ScriptResponse error_reply(std::string text) {
    sp::ScriptResponse r;
    r.ok = false;
    r.error = std::move(text);
    return r;
}

}  // namespace

bool script_reply_in_flight() noexcept { return requests_in_flight.load() > 0; }

bool wait_for_reply_in_flight(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (script_reply_in_flight()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::optional<std::uint16_t> parse_script_port(std::string_view text) noexcept {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

bool token_equal(std::string_view a, std::string_view b) noexcept {
    std::size_t n = a.size() > b.size() ? a.size() : b.size();
    volatile unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff = diff | static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

std::chrono::milliseconds bad_token_pause(const ConnectionLimits& limits, int connections_in_a_row) noexcept {
    if (connections_in_a_row <= 0) return std::chrono::milliseconds(0);
    std::chrono::milliseconds pause = limits.bad_token_pause;
    for (int i = 1; i < connections_in_a_row && pause.count() > 0 && pause < limits.bad_token_pause_most; ++i)
        pause *= 2;
    return std::min(pause, limits.bad_token_pause_most);
}

ConnectionEnd serve_one_connection(int fd, const ServeOptions& options) {
    auto token_deadline = Clock::now() + options.limits.token_wait;
    int one = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int read_fd = ::dup(fd);
    auto writer = std::make_shared<ConnectionWriter>(fd, options.limits.write_wait);
    if (read_fd < 0) {
        vyr::process::log_error(kLogTarget, "vyr-script: clone stream: {}; stopping the script server", errno_text(errno));
        return ConnectionEnd::CloneFailed;
    }
    LineReader reader(read_fd);
    std::unique_ptr<MemoryWatch> watch;
    bool authorised = false;
    int bad_tokens = 0;
    std::string line;
    for (;;) {
        LineReader::Result got = reader.next(line, authorised ? std::nullopt : std::optional(token_deadline));
        if (got == LineReader::Result::TimedOut) {
            vyr::process::log_warn(kLogTarget, "vyr-script: no valid token within {} ms; closing the connection",
                                   options.limits.token_wait.count());
            break;
        }
        if (got == LineReader::Result::End || got == LineReader::Result::Failed) break;
        InFlight in_flight;
        sp::ScriptResponse reply;
        bool close_after = false;
        if (got == LineReader::Result::TooLong) {
            reply = error_reply(fmt::format("bad request: request line longer than {} bytes", kMaxRequestLine));
        } else {
            if (!vyr::process::utf8_valid(line)) break;
            auto request = sp::read_script_request_text(vyr::process::trim_white_space(line));
            if (!request) {
                reply = error_reply("bad request: " + request.error().text());
            } else if (!token_equal(request->token, options.token)) {
                reply = error_reply("bad token");
                close_after = ++bad_tokens >= kMaxBadTokens;
                if (close_after)
                    vyr::process::log_warn(kLogTarget, "vyr-script: {} bad tokens on one connection; closing it",
                                           bad_tokens);
            } else if (auto* mw = std::get_if<sp::steps::MemoryWatch>(&request->step.kind)) {
                authorised = true;
                if (!memory_watch_interval_valid(mw->interval_ms)) {
                    reply = error_reply(std::string(kMemoryWatchIntervalError));
                } else {
                    watch.reset();  // the old watch writes its last line and ends
                    if (mw->interval_ms != 0) watch = start_memory_watch(writer, mw->interval_ms);
                    reply.ok = true;
                }
            } else {
                authorised = true;
                reply = options.run_step(request->step);
            }
        }
        std::string out;
        out.reserve(128);
        if (!sp::write_script_response(reply, out)) out = R"({"ok":false})";
        out += '\n';
        if (!writer->write_line(out) || close_after) break;
    }
    watch.reset();
    ::shutdown(fd, SHUT_RDWR);
    if (authorised) return ConnectionEnd::Authorised;
    return bad_tokens > 0 ? ConnectionEnd::BadTokens : ConnectionEnd::NoToken;
}

BindResult bind_loopback_listener(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {-1, errno};
    int one = 1;
    (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        int error = errno;
        ::close(fd);
        return {-1, error};
    }
    return {fd, 0};
}

namespace {
// The bind phase: retries every 250 ms for 15 s; -1 when it gave up.
int bind_phase(std::uint16_t port) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool warned = false;
    for (;;) {
        BindResult bound = bind_loopback_listener(port);
        if (bound.fd >= 0) {
            sockaddr_in addr{};
            socklen_t len = sizeof addr;
            if (::getsockname(bound.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
                vyr::process::log_info(kLogTarget, "vyr-script: listening on 127.0.0.1:{}", ntohs(addr.sin_port));
            return bound.fd;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            vyr::process::log_error(kLogTarget,
                                    "vyr-script: bind 127.0.0.1:{} failed after 15s: {} \u2014 this app has NO "
                                    "vyrscript engine; anything driving this port is reaching a DIFFERENT process",
                                    port, errno_text(bound.error));
            return -1;
        }
        if (!warned) {
            warned = true;
            vyr::process::log_warn(kLogTarget, "vyr-script: 127.0.0.1:{} still busy ({}) \u2014 waiting for it", port,
                                   errno_text(bound.error));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}
}  // namespace

void serve_listener(int listener, std::uint16_t port, const ServeOptions& options) {
    auto stopping = [&] { return options.stop && options.stop->load(); };
    bool replacing = false;
    int refused_in_a_row = 0;
    for (;;) {
        int fd = stopping() ? -1 : ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            ConnectionEnd end = serve_one_connection(fd, options);
            replacing = false;
            if (end == ConnectionEnd::CloneFailed) break;
            if (end == ConnectionEnd::Authorised) refused_in_a_row = 0;
            if (end == ConnectionEnd::BadTokens) ++refused_in_a_row;
            // Guessing the token across reconnects gets slower with every refused connection.
            if (auto pause = bad_token_pause(options.limits, refused_in_a_row); pause.count() > 0)
                std::this_thread::sleep_for(pause);
            continue;
        }
        if (stopping()) break;
        if (errno == EINTR) continue;
        int error = errno;
        ::close(listener);
        if (replacing) {
            vyr::process::log_error(kLogTarget, "vyr-script: replacement listener also failed ({}); stopping the script server",
                                    errno_text(error));
            return;
        }
        vyr::process::log_warn(kLogTarget, "vyr-script: accept failed ({}); reopening the listener", errno_text(error));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        replacing = true;
        listener = bind_phase(port);
        if (listener < 0) return;
    }
    ::close(listener);
}

void serve_script_connection(std::uint16_t port, std::string token) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int listener = bind_phase(port);
    if (listener < 0) return;
    ServeOptions options;
    options.token = std::move(token);
    options.run_step = [](const sp::Step& step) { return run_step_on_main_thread(step); };
    serve_listener(listener, port, options);
}

}  // namespace vyr::script
