#pragma once
// The recorded application name, version and start time, the working-set query,
// and the optional once-a-second memory profile reported in the exit line.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vyr::core {

struct WorkingSet {
    bool ok = false;
    std::uint64_t bytes = 0;
};

// The resident set of this process (VmRSS of /proc/self/status).
WorkingSet process_working_set();

// Records name, version and start time; starts the sampler when VYR_MEMORY_PROFILE is "1".
void memory_profile_start(std::string name, std::optional<std::string> version);

struct RecordedApp {
    std::string name;
    std::optional<std::string> version;
    std::optional<std::chrono::steady_clock::time_point> start;
};
RecordedApp recorded_app();

// When the profile runs: records the exit's working set as the final sample and
// answers the report; nothing when the profile never started.
std::optional<std::string> memory_profile_finish(const WorkingSet& at_exit);

// "183.42" for 183,420,000 bytes.
std::string megabytes_text(std::uint64_t bytes);

}  // namespace vyr::core
