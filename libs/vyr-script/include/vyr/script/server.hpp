#pragma once
// The script server: at start-up the automation environment is read; with a
// port and a token the server listens on 127.0.0.1, serves one client at a
// time, and answers each newline-delimited JSON request with one line.
//
// Two threads: the listener thread accepts every connection at once and runs
// the token handshakes of all waiting ones side by side, each against its own
// deadline; the serving thread serves the connections that showed the right
// token, one after another, in the order they showed it. A client that waits
// for its turn therefore waits with its token already checked, and idle or
// guessing connections never queue in front of it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vyr/script/memory.hpp"
#include "vyr/script_protocol/reply.hpp"
#include "vyr/script_protocol/step.hpp"

namespace vyr::script {

// Called once by run_app on the UI thread before the backend runs.
void start_script_server();

// VYRSCRIPT_PORT: an optional "+", then decimal digits, value 0..65535.
std::optional<std::uint16_t> parse_script_port(std::string_view text) noexcept;

// Longest request line read; a longer one is answered with an error and skipped.
inline constexpr std::size_t kMaxRequestLine = 16u * 1024 * 1024;
// A shorter VYRSCRIPT_TOKEN (in characters) starts no server, like an empty one.
inline constexpr std::size_t kMinTokenChars = 16;
// Bad tokens tolerated on one connection before it is closed.
inline constexpr int kMaxBadTokens = 3;

// Compares in time that depends only on the lengths, never on where they differ.
bool token_equal(std::string_view a, std::string_view b) noexcept;

// Limits that keep idle, slow or guessing local processes from holding the
// one-at-a-time server.
struct ConnectionLimits {
    // From accept until a request with the right token was read, in total.
    std::chrono::milliseconds token_wait{5000};
    // Connections still without the right token, at most; past it the oldest is closed.
    std::size_t waiting_most = 8;
    // Bytes those connections may hold together; past it the one holding most is closed.
    std::size_t waiting_bytes_most = kMaxRequestLine;
    // For writing one whole line (a reply or a memory sample).
    std::chrono::milliseconds write_wait{15000};
    // Pause before the next accept after a connection that offered only bad
    // tokens; it doubles with each such connection in a row, up to the most.
    std::chrono::milliseconds bad_token_pause{250};
    std::chrono::milliseconds bad_token_pause_most{2000};
};

// The pause after this many bad-token connections in a row (0 after none).
std::chrono::milliseconds bad_token_pause(const ConnectionLimits& limits, int connections_in_a_row) noexcept;

struct ServeOptions {
    std::string token;
    // Runs a step that the server does not answer itself (run_step_on_main_thread).
    std::function<vyr::script_protocol::ScriptResponse(const vyr::script_protocol::Step&)> run_step;
    ConnectionLimits limits;
    // When set, the accept loop ends once it is true and the next accept returns (tests).
    const std::atomic<bool>* stop = nullptr;
};

// How a connection ended, as far as the listener cares.
enum class ConnectionEnd {
    Authorised,   // some request carried the right token
    BadTokens,    // bad tokens and never the right one
    NoToken,      // no token offered at all
    CloneFailed,  // the socket could not be duplicated: the server stops
};

// Serves one accepted connection to its end, its token wait included, on the
// calling thread; closes the socket.
ConnectionEnd serve_one_connection(int fd, const ServeOptions& options);

// The server thread's body: the pause, the bind phase with its retries, and
// the listener; returns only when the server gives up.
void serve_script_connection(std::uint16_t port, std::string token);

// True from the moment a request line was read until its reply was written.
bool script_reply_in_flight() noexcept;
// Waits until no reply is in flight, at most the timeout; answers whether none is.
// At exit this lets the reply of a step that ended the program reach the client.
bool wait_for_reply_in_flight(std::chrono::milliseconds timeout);

// Binds and listens on 127.0.0.1:port; the descriptor, or the errno.
struct BindResult {
    int fd = -1;
    int error = 0;
};
BindResult bind_loopback_listener(std::uint16_t port);

// The listener over a bound socket (the serve part of serve_script_connection),
// with its serving thread; returns, with the listener closed, when the server
// gives up and the connection being served has ended.
void serve_listener(int listener, std::uint16_t port, const ServeOptions& options);

}  // namespace vyr::script
