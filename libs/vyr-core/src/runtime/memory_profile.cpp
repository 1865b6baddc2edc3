/*
 * Reads the resident memory of the process from /proc and, when VYR_MEMORY_PROFILE is "1", samples
 * it about once a second on a detached thread until the final report. Starting also records the
 * application's name, version and start time, whether or not profiling is on. Samples and
 * application data each have their own mutex.
 */
#include "vyr/core/runtime/memory_profile.hpp"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "vyr/process/panic.hpp"

namespace vyr::core {

namespace {

std::mutex app_mutex;
RecordedApp app;

struct Stats {
    bool started = false;
    std::optional<std::uint64_t> min, max, latest;
    // With 128 bits the sum of 64-bit sizes cannot overflow before the 64-bit sample count does.
    __extension__ unsigned __int128 sum = 0;
    std::uint64_t count = 0;
    bool finished = false;

    void record(const WorkingSet& ws) {
        if (!ws.ok) {
            // A failed reading clears just the latest value, so the report shows "unknown" as the
            // end figure rather than an old one. Minimum, maximum and average still rest on the
            // good samples.
            latest.reset();
            return;
        }
        latest = ws.bytes;
        ++count;
        sum += ws.bytes;
        if (!min || ws.bytes < *min) min = ws.bytes;
        if (!max || ws.bytes > *max) max = ws.bytes;
    }
};

std::mutex stats_mutex;
Stats stats;

void sampler() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::lock_guard lock(stats_mutex);
        // Tested under the lock after the sleep, so no sample is added once the profile is
        // finished, and the thread ends at its next wake-up.
        if (!stats.started || stats.finished) return;
        stats.record(process_working_set());
    }
}

std::string mb_or_unknown(std::optional<std::uint64_t> bytes) {
    return bytes ? megabytes_text(*bytes) : std::string("unknown");
}

}  // namespace

WorkingSet process_working_set() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("VmRSS:")) continue;
        std::uint64_t kib = 0;
        bool any = false;
        // Skips the blanks before the digits and stops at the unit: "VmRSS:   2048 kB" gives 2048,
        // returned as 2048 * 1024 = 2097152 bytes.
        for (char c : std::string_view(line).substr(6)) {
            if (c >= '0' && c <= '9') {
                kib = kib * 10 + static_cast<std::uint64_t>(c - '0');
                any = true;
            } else if (any) {
                break;
            }
        }
        if (any) return WorkingSet{true, kib * 1024};
    }
    return WorkingSet{};
}

std::string megabytes_text(std::uint64_t bytes) {
    // Two decimals of bytes / 1e6, rounded half up on the exact integer value.
    std::uint64_t hundredths = (bytes + 5000) / 10000;
    // 1235000 bytes give 1240000 / 10000 = 124, printed as "1.24". The two-digit width prints 105
    // as "1.05" and not "1.5".
    return fmt::format("{}.{:02}", hundredths / 100, hundredths % 100);
}

void memory_profile_start(std::string name, std::optional<std::string> version) {
    const char* flag = std::getenv("VYR_MEMORY_PROFILE");
    if (flag && std::string_view(flag) == "1") {
        std::lock_guard lock(stats_mutex);
        // A second start neither launches another sampler nor clears the figures, though the
        // application data below is replaced.
        if (!stats.started) {
            stats = Stats{};
            stats.started = true;
            stats.record(process_working_set());
            try {
                std::thread(sampler).detach();
            } catch (const std::system_error&) {
                vyr::panic("failed to spawn thread");
            }
        }
    }
    std::lock_guard lock(app_mutex);
    app.name = std::move(name);
    app.version = std::move(version);
    app.start = std::chrono::steady_clock::now();
}

RecordedApp recorded_app() {
    std::lock_guard lock(app_mutex);
    return app;
}

std::optional<std::string> memory_profile_finish(const WorkingSet& at_exit) {
    std::lock_guard lock(stats_mutex);
    if (!stats.started) return std::nullopt;
    // The exit sample is added once, so a repeated call reports the same figures.
    if (!stats.finished) {
        stats.record(at_exit);
        stats.finished = true;
    }
    std::optional<std::uint64_t> avg;
    // Without a good sample the average stays empty, which avoids dividing by zero and prints
    // "unknown".
    if (stats.count) avg = static_cast<std::uint64_t>(stats.sum / stats.count);
    return fmt::format("Memory profile: min {} MB, max {} MB, avg {} MB, end {} MB ({} samples; 1s interval)",
                       mb_or_unknown(stats.min), mb_or_unknown(stats.max), mb_or_unknown(avg),
                       mb_or_unknown(stats.latest), stats.count);
}

}  // namespace vyr::core
