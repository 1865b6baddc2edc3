#include "vyr/script/server.hpp"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <expected>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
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

// The bytes of a connection cut into lines. A line longer than the cap is
// dropped as it comes and reported once its end arrives.
class LineBuffer {
public:
    enum class Got { Line, TooLong, None };

    void append(const char* data, std::size_t n) {
        if (skipping_) {
            // Only the line feed that ends the overlong line matters.
            const void* lf = std::memchr(data, '\n', n);
            if (!lf) return;
            std::size_t after = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
            ended_overlong_ = true;
            skipping_ = false;
            data += after;
            n -= after;
        }
        bytes_.append(data, n);
    }

    // The next whole line with its line feed; None until it has all come.
    Got take(std::string& line) {
        if (ended_overlong_) {
            ended_overlong_ = false;
            return Got::TooLong;
        }
        std::size_t lf = bytes_.find('\n', start_ + scanned_);
        if (lf == std::string::npos) {
            scanned_ = bytes_.size() - start_;
            if (scanned_ >= kMaxRequestLine) {
                skipping_ = true;
                drop();
            }
            return Got::None;
        }
        std::size_t size = lf + 1 - start_;
        Got got = size > kMaxRequestLine ? Got::TooLong : Got::Line;
        if (got == Got::Line) line.assign(bytes_, start_, size);
        start_ = lf + 1;
        scanned_ = 0;
        if (start_ == bytes_.size() || start_ > bytes_.size() / 2) {
            bytes_.erase(0, start_);
            start_ = 0;
        }
        return got;
    }

    // At the end of the stream: what is left, as a last line without line feed.
    Got rest(std::string& line) {
        if (Got got = take(line); got != Got::None) return got;
        if (skipping_) {
            skipping_ = false;
            return Got::TooLong;
        }
        if (start_ == bytes_.size()) return Got::None;
        line.assign(bytes_, start_);
        drop();
        return Got::Line;
    }

    std::size_t held() const noexcept { return bytes_.size() - start_; }

private:
    void drop() {
        bytes_.clear();
        bytes_.shrink_to_fit();
        start_ = 0;
        scanned_ = 0;
    }

    std::string bytes_;
    std::size_t start_ = 0;    // where the next line begins
    std::size_t scanned_ = 0;  // bytes after start_ known to hold no line feed
    bool skipping_ = false;    // inside a line longer than the cap
    bool ended_overlong_ = false;
};

enum class Read { Line, TooLong, End, Failed, TimedOut };

Read read_result(LineBuffer::Got got) { return got == LineBuffer::Got::Line ? Read::Line : Read::TooLong; }

// A connection from accept to its end: the writer's socket, the reader's
// duplicate of it, what was read and not yet taken, and how its token went.
class Connection {
public:
    Connection() = default;
    Connection(int fd, int read_fd, Clock::time_point token_deadline)
        : fd(fd), read_fd(read_fd), token_deadline(token_deadline) {}
    Connection(Connection&& other) noexcept { *this = std::move(other); }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            close_all();
            fd = std::exchange(other.fd, -1);
            read_fd = std::exchange(other.read_fd, -1);
            buffer = std::move(other.buffer);
            token_deadline = other.token_deadline;
            bad_tokens = other.bad_tokens;
            first = std::move(other.first);
        }
        return *this;
    }
    ~Connection() { close_all(); }

    int fd = -1;
    int read_fd = -1;
    LineBuffer buffer;
    Clock::time_point token_deadline;
    int bad_tokens = 0;
    // The request that showed the right token, read but not run yet.
    std::optional<sp::Request> first;

private:
    void close_all() {
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
        if (read_fd >= 0) ::close(read_fd);
        fd = read_fd = -1;
    }
};

// No delay on small lines, and the reader's own descriptor; the errno when
// the socket cannot be duplicated.
std::expected<Connection, int> open_connection(int fd, const ServeOptions& options) {
    auto token_deadline = Clock::now() + options.limits.token_wait;
    int one = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int read_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (read_fd < 0) {
        int error = errno;
        ::close(fd);
        return std::unexpected(error);
    }
    return Connection(fd, read_fd, token_deadline);
}

void log_clone_failed(int error) {
    vyr::process::log_error(kLogTarget, "vyr-script: clone stream: {}; stopping the script server", errno_text(error));
}

void log_no_token(const ServeOptions& options) {
    vyr::process::log_warn(kLogTarget, "vyr-script: no valid token within {} ms; closing the connection",
                           options.limits.token_wait.count());
}

// The next line of a blocking socket; with a deadline, TimedOut once it
// passes before the line is whole.
Read next_line(Connection& c, std::string& line, std::optional<Clock::time_point> deadline) {
    char chunk[8192];
    for (;;) {
        if (LineBuffer::Got got = c.buffer.take(line); got != LineBuffer::Got::None) return read_result(got);
        // A failed poll lets the read report it.
        if (deadline && wait_for_socket(c.read_fd, POLLIN, *deadline) == SocketWait::TimedOut) return Read::TimedOut;
        ssize_t n = ::read(c.read_fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Read::Failed;
        if (n == 0) {
            LineBuffer::Got got = c.buffer.rest(line);
            return got == LineBuffer::Got::None ? Read::End : read_result(got);
        }
        c.buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

sp::ScriptResponse error_reply(std::string text) {
    sp::ScriptResponse r;
    r.ok = false;
    r.error = std::move(text);
    return r;
}

// What one request line asks for, decided before anything runs.
struct Checked {
    enum class Kind { Close, Reply, Run };
    Kind kind = Kind::Close;
    sp::ScriptResponse reply;            // Reply: the error to send
    bool close_after = false;            // Reply: then close (too many bad tokens)
    std::optional<sp::Request> request;  // Run: the request with the right token
};

Checked check_line(Read got, std::string_view line, const std::string& token, int& bad_tokens) {
    if (got == Read::TooLong)
        return {Checked::Kind::Reply,
                error_reply(fmt::format("bad request: request line longer than {} bytes", kMaxRequestLine))};
    if (!vyr::process::utf8_valid(line)) return {};
    auto request = sp::read_script_request_text(vyr::process::trim_white_space(line));
    if (!request) return {Checked::Kind::Reply, error_reply("bad request: " + request.error().text())};
    if (!token_equal(request->token, token)) {
        bool close_after = ++bad_tokens >= kMaxBadTokens;
        if (close_after)
            vyr::process::log_warn(kLogTarget, "vyr-script: {} bad tokens on one connection; closing it", bad_tokens);
        return {Checked::Kind::Reply, error_reply("bad token"), close_after};
    }
    Checked run{Checked::Kind::Run};
    run.request = std::move(*request);
    return run;
}

std::string reply_line(const sp::ScriptResponse& reply) {
    std::string out;
    out.reserve(128);
    if (!sp::write_script_response(reply, out)) out = R"({"ok":false})";
    out += '\n';
    return out;
}

// Serves a connection to its end on this thread: its token wait first, unless
// it showed the right token already.
ConnectionEnd serve_connection(Connection c, const ServeOptions& options) {
    auto writer = std::make_shared<ConnectionWriter>(std::exchange(c.fd, -1), options.limits.write_wait);
    std::unique_ptr<MemoryWatch> watch;
    bool authorised = c.first.has_value();
    std::string line;
    for (;;) {
        Checked checked;
        if (c.first) {
            checked.kind = Checked::Kind::Run;
            checked.request = std::exchange(c.first, std::nullopt);
        } else {
            Read got = next_line(c, line, authorised ? std::nullopt : std::optional(c.token_deadline));
            if (got == Read::TimedOut) {
                log_no_token(options);
                break;
            }
            if (got == Read::End || got == Read::Failed) break;
            checked = check_line(got, line, options.token, c.bad_tokens);
        }
        if (checked.kind == Checked::Kind::Close) break;
        InFlight in_flight;
        sp::ScriptResponse reply = std::move(checked.reply);
        if (checked.kind == Checked::Kind::Run) {
            authorised = true;
            const sp::Step& step = checked.request->step;
            if (auto* mw = std::get_if<sp::steps::MemoryWatch>(&step.kind)) {
                if (!memory_watch_interval_valid(mw->interval_ms)) {
                    reply = error_reply(std::string(kMemoryWatchIntervalError));
                } else {
                    watch.reset();  // the old watch writes its last line and ends
                    if (mw->interval_ms != 0) watch = start_memory_watch(writer, mw->interval_ms);
                    reply.ok = true;
                }
            } else {
                reply = options.run_step(step);
            }
        }
        if (!writer->write_line(reply_line(reply)) || checked.close_after) break;
    }
    watch.reset();
    ::shutdown(writer->fd(), SHUT_RDWR);
    if (authorised) return ConnectionEnd::Authorised;
    return c.bad_tokens > 0 ? ConnectionEnd::BadTokens : ConnectionEnd::NoToken;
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
    auto opened = open_connection(fd, options);
    if (!opened) {
        log_clone_failed(opened.error());
        return ConnectionEnd::CloneFailed;
    }
    return serve_connection(std::move(*opened), options);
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

namespace {

// The serving slot: connections that showed the right token, served one at a
// time on a thread of its own, in the order they showed it.
class ServingSlot {
public:
    explicit ServingSlot(const ServeOptions& options) : options_(options) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            vyr::panic("failed to spawn thread");
        }
    }
    ~ServingSlot() { close(); }
    ServingSlot(const ServingSlot&) = delete;
    ServingSlot& operator=(const ServingSlot&) = delete;

    void hand_over(Connection c) {
        {
            std::lock_guard lock(mutex_);
            ready_.push_back(std::move(c));
        }
        wake_.notify_one();
    }

    // Returns once the connection being served has ended; the waiting ones are closed.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        ready_.clear();
    }

private:
    void run() {
        for (;;) {
            Connection c;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return closing_ || !ready_.empty(); });
                if (closing_) return;
                c = std::move(ready_.front());
                ready_.pop_front();
            }
            serve_connection(std::move(c), options_);
        }
    }

    const ServeOptions& options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Connection> ready_;
    bool closing_ = false;
    std::thread thread_;
};

// Writes an error reply to a connection that has not shown the token; false
// when it does not go at once (a client that does not read is not waited for).
bool send_now(int fd, std::string_view line) {
    while (!line.empty()) {
        ssize_t n = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        line.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool set_blocking(int fd, bool blocking) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// The token handshakes of every connection that has not shown the token yet,
// all at once, each against its own deadline.
class Handshakes {
public:
    Handshakes(const ServeOptions& options, ServingSlot& slot) : options_(options), slot_(slot) {}

    void add(Connection c) {
        waiting_.push_back(std::move(c));
        if (waiting_.size() > options_.limits.waiting_most) {
            vyr::process::log_warn(kLogTarget,
                                   "vyr-script: more than {} connections wait for a token; closing the oldest",
                                   options_.limits.waiting_most);
            end(waiting_.begin());
        }
    }

    // Waits at most `timeout` for bytes, reads them and answers what came;
    // the listener joins the wait when it is given.
    struct Polled {
        bool listener_ready = false;
    };
    Polled poll_once(int listener, std::chrono::milliseconds timeout) {
        std::vector<pollfd> fds;
        fds.reserve(waiting_.size() + 1);
        fds.push_back({listener, POLLIN, 0});
        for (const Connection& c : waiting_) fds.push_back({c.read_fd, POLLIN, 0});
        auto now = Clock::now();
        for (const Connection& c : waiting_)
            timeout = std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(c.token_deadline - now));
        int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<std::int64_t>(timeout.count(), 0)));
        Polled polled;
        if (ready > 0) {
            polled.listener_ready = listener >= 0 && fds[0].revents != 0;
            // In the order they came, so that the first to show the token is served first.
            std::vector<Turn> turns(waiting_.size(), Turn::Wait);
            for (std::size_t i = 0; i < waiting_.size(); ++i)
                if (fds[i + 1].revents != 0) turns[i] = read(waiting_[i]);
            for (std::size_t i = 0; i < waiting_.size(); ++i) {
                if (turns[i] != Turn::Served) continue;
                refused_in_a_row_ = 0;
                (void)set_blocking(waiting_[i].fd, true);
                slot_.hand_over(std::move(waiting_[i]));
            }
            for (std::size_t i = waiting_.size(); i-- > 0;) {
                auto it = waiting_.begin() + static_cast<std::ptrdiff_t>(i);
                if (turns[i] == Turn::End) end(it);
                else if (turns[i] == Turn::Served) waiting_.erase(it);
            }
        }
        keep_within_bytes();
        expire();
        return polled;
    }

    // When the next connection may be accepted: a connection that offered only
    // bad tokens slows the next accept, more with each such one in a row.
    Clock::time_point accept_from() const noexcept { return accept_from_; }

private:
    enum class Turn { Wait, End, Served };

    Turn read(Connection& c) {
        char chunk[8192];
        // A few reads per turn at most, so that one busy sender does not hold up the others.
        for (int reads = 0; reads < 8; ++reads) {
            ssize_t n = ::read(c.read_fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Turn::Wait : Turn::End;
            if (n > 0) c.buffer.append(chunk, static_cast<std::size_t>(n));
            std::string line;
            for (;;) {
                LineBuffer::Got got = n == 0 ? c.buffer.rest(line) : c.buffer.take(line);
                if (got == LineBuffer::Got::None) break;
                Checked checked = check_line(read_result(got), line, options_.token, c.bad_tokens);
                if (checked.kind == Checked::Kind::Close) return Turn::End;
                if (checked.kind == Checked::Kind::Run) {
                    c.first = std::move(checked.request);
                    return Turn::Served;
                }
                if (!send_now(c.fd, reply_line(checked.reply)) || checked.close_after) return Turn::End;
            }
            if (n == 0) return Turn::End;
        }
        return Turn::Wait;
    }

    void end(std::deque<Connection>::iterator it) {
        if (it->bad_tokens > 0) {
            // Guessing the token across reconnects gets slower with every refused connection.
            ++refused_in_a_row_;
            accept_from_ = std::max(accept_from_, Clock::now() + bad_token_pause(options_.limits, refused_in_a_row_));
        }
        waiting_.erase(it);
    }

    void keep_within_bytes() {
        for (;;) {
            std::size_t held = 0;
            auto most = waiting_.end();
            for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
                held += it->buffer.held();
                if (most == waiting_.end() || it->buffer.held() > most->buffer.held()) most = it;
            }
            if (held <= options_.limits.waiting_bytes_most) return;
            vyr::process::log_warn(kLogTarget,
                                   "vyr-script: connections waiting for a token hold more than {} bytes; closing the "
                                   "one that holds most",
                                   options_.limits.waiting_bytes_most);
            end(most);
        }
    }

    void expire() {
        auto now = Clock::now();
        for (std::size_t i = waiting_.size(); i-- > 0;) {
            auto it = waiting_.begin() + static_cast<std::ptrdiff_t>(i);
            if (it->token_deadline > now) continue;
            log_no_token(options_);
            end(it);
        }
    }

    const ServeOptions& options_;
    ServingSlot& slot_;
    std::deque<Connection> waiting_;  // oldest first
    int refused_in_a_row_ = 0;
    Clock::time_point accept_from_{};
};

}  // namespace

void serve_listener(int listener, std::uint16_t port, const ServeOptions& options) {
    auto stopping = [&] { return options.stop && options.stop->load(); };
    ServingSlot slot(options);
    Handshakes handshakes(options, slot);
    bool replacing = false;
    (void)set_blocking(listener, false);
    for (;;) {
        if (stopping()) break;
        auto now = Clock::now();
        // Short turns: a stop is seen soon, and a paused listener comes back in time.
        auto turn = std::chrono::milliseconds(100);
        bool accepting = now >= handshakes.accept_from();
        if (!accepting)
            turn = std::min(turn, std::chrono::ceil<std::chrono::milliseconds>(handshakes.accept_from() - now));
        if (!handshakes.poll_once(accepting ? listener : -1, turn).listener_ready) continue;
        // A refused connection that ended in this turn pauses the accept already.
        if (Clock::now() < handshakes.accept_from()) continue;
        bool failed = false;
        for (;;) {  // every connection the queue holds
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                replacing = false;
                auto opened = open_connection(fd, options);
                if (!opened) {
                    log_clone_failed(opened.error());
                    ::close(listener);
                    return;
                }
                handshakes.add(std::move(*opened));
                if (Clock::now() < handshakes.accept_from()) break;
                continue;
            }
            if (errno == EINTR || errno == ECONNABORTED) continue;
            failed = errno != EAGAIN && errno != EWOULDBLOCK;
            break;
        }
        if (!failed || stopping()) continue;
        int error = errno;
        ::close(listener);
        if (replacing) {
            vyr::process::log_error(kLogTarget,
                                    "vyr-script: replacement listener also failed ({}); stopping the script server",
                                    errno_text(error));
            return;
        }
        vyr::process::log_warn(kLogTarget, "vyr-script: accept failed ({}); reopening the listener", errno_text(error));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        replacing = true;
        listener = bind_phase(port);
        if (listener < 0) return;
        (void)set_blocking(listener, false);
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
