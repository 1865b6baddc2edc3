/*
 * Streams memory samples to a connected client from a background thread. Samples go through a
 * writer that owns the socket and sends whole lines under a lock, so other threads can share the
 * connection. The watch thread ends after a failed write or after the last sample that follows a
 * stop request.
 */
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/script/memory.hpp"

#include "socket_wait.hpp"

namespace vyr::script {

ConnectionWriter::~ConnectionWriter() {
    if (fd_ >= 0) ::close(fd_);
}

bool ConnectionWriter::write_line(std::string_view line) {
    // Held for the entire line, so lines from different threads cannot interleave. The deadline is
    // computed after the lock is taken, so time spent queueing for it does not count.
    std::lock_guard lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + limit_;
    std::size_t done = 0;
    while (done < line.size()) {
        // send may accept only part of the line, hence the offset. MSG_NOSIGNAL turns a closed
        // peer into an error return instead of a SIGPIPE, and MSG_DONTWAIT leaves the waiting to
        // the deadline below.
        ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        // The whole line shares one deadline: a peer taking a byte now and then cannot stretch it.
        SocketWait waited = wait_for_socket(fd_, POLLOUT, deadline);
        if (waited == SocketWait::TimedOut)
            vyr::process::log_warn("vyr_script",
                                   "vyr-script: the client read no line within {} ms; closing the connection",
                                   limit_.count());
        if (waited != SocketWait::Ready) return false;
    }
    return true;
}

bool memory_watch_tick(ConnectionWriter& writer) {
    WorkingSetReading ws = read_working_set();
    vyr::script_protocol::ScriptResponse reply;
    reply.ok = true;
    reply.memory_sample = vyr::script_protocol::MemorySample{
        ws.measured ? std::optional<std::uint64_t>(ws.bytes) : std::nullopt, std::string(kMemoryMetric)};
    std::string line;
    // If the sample cannot be serialized, the client still receives a valid JSON line.
    if (!vyr::script_protocol::write_script_response(reply, line)) line = R"({"ok":false})";
    line += '\n';
    return writer.write_line(line);
}

MemoryWatch::MemoryWatch(std::shared_ptr<ConnectionWriter> writer, std::uint64_t interval_ms) {
    try {
        // The thread captures this, so the object must stay at its address until stop has joined
        // it. Its shared writer keeps the socket open for as long as it runs.
        thread_ = std::thread(
            [this, writer = std::move(writer), interval_ms]() mutable { run(std::move(writer), interval_ms); });
    } catch (const std::system_error&) {
        vyr::panic("failed to spawn thread");
    }
}

MemoryWatch::~MemoryWatch() { stop(); }

// Blocks until the last sample is written or fails. Calling it again is harmless, since the thread
// is then no longer joinable.
void MemoryWatch::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the request cannot fall between the thread's check of the flag
        // and its sleep.
        stop_requested_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void MemoryWatch::run(std::shared_ptr<ConnectionWriter> writer, std::uint64_t interval_ms) {
    for (;;) {
        bool stopping;
        {
            std::unique_lock lock(mutex_);
            // The predicate ends the pause early on a stop and ignores spurious wakeups.
            wake_.wait_for(lock, std::chrono::milliseconds(interval_ms), [this] { return stop_requested_; });
            stopping = stop_requested_;
        }
        // A stop also gets its last sample.
        bool written = memory_watch_tick(*writer);
        if (stopping || !written) return;
    }
}

// The first sample is written on the caller's thread, so it precedes those of the watch and does
// not wait for an interval.
std::unique_ptr<MemoryWatch> start_memory_watch(std::shared_ptr<ConnectionWriter> writer, std::uint64_t interval_ms) {
    memory_watch_tick(*writer);
    return std::make_unique<MemoryWatch>(std::move(writer), interval_ms);
}

}  // namespace vyr::script
