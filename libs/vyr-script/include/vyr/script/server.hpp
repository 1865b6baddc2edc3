#pragma once
// The script server: at start-up the automation environment is read; with a
// port and a token the server thread listens on 127.0.0.1, serves one client
// at a time, and answers each newline-delimited JSON request with one line.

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
inline constexpr std::size_t max_request_line = 16u * 1024 * 1024;
// Bad tokens tolerated on one connection before it is closed.
inline constexpr int max_bad_tokens = 3;

// Compares in time that depends only on the lengths, never on where they differ.
bool token_equal(std::string_view a, std::string_view b) noexcept;

// White space trimmed as Unicode defines it.
std::string_view trim_unicode_space(std::string_view text) noexcept;

struct ServeOptions {
    std::string token;
    // Runs a step that the server does not answer itself (run_step_on_main_thread).
    std::function<vyr::script_protocol::ScriptResponse(const vyr::script_protocol::Step&)> run_step;
};

// Serves one accepted connection to its end; closes the socket.
void serve_one_connection(int fd, const ServeOptions& options);

// The server thread's body: the pause, the bind phase with its retries, and
// the accept loop; returns only when the server gives up.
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

// The accept loop over a bound listener (the serve part of serve_script_connection).
void serve_listener(int listener, std::uint16_t port, const ServeOptions& options);

}  // namespace vyr::script
