#pragma once
// Memory of the running application: one measurement against an optional
// limit (the memory_usage step), and the memory watch that pushes a sample
// line on the automation connection at a fixed interval.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "vyr/script_protocol/reply.hpp"

namespace vyr::script {

inline constexpr std::string_view kMemoryMetric = "working_set";

// The connection's write end, shared by the server and its memory watch: every
// line is written whole under the mutex.
class ConnectionWriter {
public:
    explicit ConnectionWriter(int fd, std::chrono::milliseconds limit = std::chrono::seconds(15)) noexcept
        : fd_(fd), limit_(limit) {}
    ~ConnectionWriter();
    ConnectionWriter(const ConnectionWriter&) = delete;
    ConnectionWriter& operator=(const ConnectionWriter&) = delete;

    // False on a write error, a write that took no bytes, or a line not taken
    // whole within the limit (a peer that reads slowly or not at all).
    bool write_line(std::string_view line);
    int fd() const noexcept { return fd_; }

private:
    std::mutex mutex_;
    int fd_;
    std::chrono::milliseconds limit_;
};

// What the working set is read with (tests replace it).
struct WorkingSetReading {
    bool measured = false;
    std::uint64_t bytes = 0;
};
using WorkingSetSource = WorkingSetReading (*)();
void set_working_set_source_for_tests(WorkingSetSource source);
WorkingSetReading read_working_set();

// The memory_usage reply: data {bytes, limit_bytes, message, metric}.
vyr::script_protocol::ScriptResponse measure_app_memory(std::optional<std::uint64_t> limit);

// Writes one sample line; answers whether it was written.
bool memory_watch_tick(ConnectionWriter& writer);

// Interval rule of the memory_watch step: 0 or 100..60000 ms.
bool memory_watch_interval_valid(std::uint64_t interval_ms) noexcept;
inline constexpr std::string_view kMemoryWatchIntervalError = "memory_watch interval must be 0 or 100..60000 ms";

// One running watch. Destroying it (or stop) ends the watcher after its last line.
class MemoryWatch {
public:
    MemoryWatch(std::shared_ptr<ConnectionWriter> writer, std::uint64_t interval_ms);
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    // Sends the stop message and waits until the watcher has written its last line.
    void stop();

private:
    void run(std::shared_ptr<ConnectionWriter> writer, std::uint64_t interval_ms);
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_requested_ = false;
    std::thread thread_;
};

// Writes the first sample at once, then starts the watcher thread.
std::unique_ptr<MemoryWatch> start_memory_watch(std::shared_ptr<ConnectionWriter> writer, std::uint64_t interval_ms);

}  // namespace vyr::script
