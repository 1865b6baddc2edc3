/*
 * Reads the process's working set through a replaceable source and turns it into a script reply,
 * optionally judged against a limit. The source is an atomic function pointer, so it can be
 * swapped while another thread is sampling.
 */
#include "vyr/script/memory.hpp"

#include <atomic>

#include <fmt/format.h>

#include "vyr/core/runtime/memory_profile.hpp"
#include "vyr/process/log.hpp"

namespace vyr::script {

namespace {
WorkingSetReading system_working_set() {
    vyr::core::WorkingSet ws = vyr::core::process_working_set();
    return WorkingSetReading{ws.ok, ws.bytes};
}
std::atomic<WorkingSetSource> source{&system_working_set};

// Uses decimal megabytes: 1500000 becomes "1.50 MB (1500000 bytes)".
std::string megabytes(std::uint64_t bytes) {
    return fmt::format("{:.2f} MB ({} bytes)", static_cast<double>(bytes) / 1'000'000.0, bytes);
}
}  // namespace

// Passing null restores the system source, so the stored pointer is always callable.
void set_working_set_source_for_tests(WorkingSetSource s) { source.store(s ? s : &system_working_set); }
WorkingSetReading read_working_set() { return source.load()(); }

// Fails when the size cannot be read, even without a limit, and when it exceeds the limit; a size
// equal to the limit passes. The data is filled in on failure too, with null for an unknown size
// or an absent limit.
vyr::script_protocol::ScriptResponse measure_app_memory(std::optional<std::uint64_t> limit) {
    WorkingSetReading ws = read_working_set();
    std::string size = ws.measured ? megabytes(ws.bytes) : std::string("unavailable");
    std::string message = fmt::format("Memory usage: {} [{}]", size, kMemoryMetric);
    if (limit) message += fmt::format("; limit {}", megabytes(*limit));

    std::optional<std::string> error;
    if (!ws.measured) error = message + "; cannot measure current app memory";
    else if (limit && ws.bytes > *limit) error = message + "; exceeds limit";

    vyr::script_protocol::ScriptResponse reply;
    reply.ok = !error;
    reply.error = error;
    nlohmann::json data = nlohmann::json::object();
    data["bytes"] = ws.measured ? nlohmann::json(ws.bytes) : nlohmann::json(nullptr);
    data["limit_bytes"] = limit ? nlohmann::json(*limit) : nlohmann::json(nullptr);
    data["message"] = message;
    data["metric"] = kMemoryMetric;
    reply.data = std::move(data);
    vyr::process::log_info("vyr_script::memory", "{}", message);
    return reply;
}

// Zero is accepted besides the range 100 to 60000, both ends included; 99 and 60001 are refused.
bool memory_watch_interval_valid(std::uint64_t interval_ms) noexcept {
    return interval_ms == 0 || (interval_ms >= 100 && interval_ms <= 60000);
}

}  // namespace vyr::script
