#pragma once
// Waiting on a connection's socket against one deadline, shared by the request
// reader and the reply writer.

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace vyr::script {

enum class SocketWait { Ready, TimedOut, Failed };

// Polls fd for events until it is ready or the deadline passes; EINTR is retried.
inline SocketWait wait_for_socket(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return SocketWait::TimedOut;
        pollfd p{fd, events, 0};
        int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
        if (ready > 0) return SocketWait::Ready;
        if (ready < 0 && errno != EINTR) return SocketWait::Failed;
    }
}

}  // namespace vyr::script
