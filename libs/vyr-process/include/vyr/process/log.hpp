#pragma once
// The logging facade every library logs through. The application's logger
// (vyr::core::init_logger) installs itself here; until then records are dropped.
//
//   vyr::process::log_warn("vyr_core::nav", "route {} did not match", route);
//
// A record above the maximum level costs one comparison: nothing is formatted.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vyr::process {

enum class Level : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
    const char* file = nullptr;  // carried, not written
    std::uint32_t line = 0;
};

class Logger {
public:
    virtual ~Logger() = default;
    virtual bool enabled(Level level, std::string_view target) const = 0;
    virtual void log(const Record& record) = 0;
    virtual void flush() = 0;
};

// Installs the process's logger; a second call leaves the first in place and answers false.
bool set_logger(Logger* logger);
Logger* current_logger();

// Replaces the logger whatever is installed and answers the previous one. For tests only.
Logger* exchange_logger_for_tests(Logger* logger);

namespace detail {
extern std::atomic<std::uint8_t> max_level_word;
}

inline Level max_level() noexcept { return static_cast<Level>(detail::max_level_word.load(std::memory_order_relaxed)); }
void set_max_level(Level level) noexcept;
// True once set_max_level has run in this process.
bool max_level_was_set() noexcept;

inline bool log_enabled(Level level) noexcept {
    return level != Level::Off &&
           static_cast<std::uint8_t>(level) <= detail::max_level_word.load(std::memory_order_relaxed);
}

void log_record(const Record& record);

inline void log_text(Level level, std::string_view target, std::string_view message) {
    if (log_enabled(level)) log_record(Record{level, target, message});
}

template <class... Args>
void log(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (!log_enabled(level)) return;
    std::string message = fmt::format(format, std::forward<Args>(args)...);
    log_record(Record{level, target, message});
}

template <class... Args>
void log_error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::Error, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void log_info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::Info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void log_debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void log_trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(Level::Trace, target, format, std::forward<Args>(args)...);
}

// How an open seam says so: warns "<what>: not built yet" under the target the
// first time this target and what come in the process, and then stays quiet.
void log_not_built_once(std::string_view target, std::string_view what);

}  // namespace vyr::process
