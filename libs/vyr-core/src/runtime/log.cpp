/*
 * Writes log records to standard error, one line each, coloured when the environment and the
 * stream allow it. init_logger chooses the maximum level and registers a static logger, whose log
 * call goes to stderr_log_write. That function filters by level, formats the record, decides on
 * colour and writes the finished bytes.
 */
#include "vyr/core/runtime/log.hpp"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "vyr/process/utf8.hpp"

namespace vyr::core {

using vyr::process::Level;
using vyr::process::Record;

namespace {

constexpr std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
        case Level::Off: break;
    }
    return "OFF";
}

constexpr std::string_view level_colour(Level level) {
    switch (level) {
        case Level::Error: return "\x1b[31m";
        case Level::Warn: return "\x1b[33m";
        case Level::Info: return "\x1b[32m";
        case Level::Debug: return "\x1b[34m";
        case Level::Trace: return "\x1b[36m";
        case Level::Off: break;
    }
    return "";
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds just A to Z, whatever the locale; other bytes must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// On Linux a terminal accepts escape sequences as it is; the answer is fixed on the first line.
bool stderr_capable() {
    static const bool capable = ::isatty(STDERR_FILENO) == 1;
    return capable;
}

class StderrLogger final : public vyr::process::Logger {
public:
    bool enabled(Level level, std::string_view) const override { return vyr::process::log_enabled(level); }
    void log(const Record& record) override { stderr_log_write(record); }
    void flush() override {}
};

}  // namespace

std::optional<Level> parse_log_level(std::string_view value) {
    static constexpr std::pair<std::string_view, Level> names[] = {
        {"off", Level::Off},   {"error", Level::Error}, {"warn", Level::Warn},
        {"info", Level::Info}, {"debug", Level::Debug}, {"trace", Level::Trace},
    };
    // The whole name must match: "WARN" gives Warn, while "warning" or " warn" gives nullopt.
    for (auto [name, level] : names)
        if (ascii_iequal(value, name)) return level;
    return std::nullopt;
}

void init_logger() {
    const char* value = std::getenv("VYR_LOG");
    std::optional<Level> level = value ? parse_log_level(value) : std::nullopt;
    // A recognised VYR_LOG overrides a level set earlier in code. A missing or unrecognised value
    // falls back to Info, and then only if no level was set.
    if (level) {
        vyr::process::set_max_level(*level);
    } else if (!vyr::process::max_level_was_set()) {
        vyr::process::set_max_level(Level::Info);
    }
    // set_logger is given the address, so the object has to outlive this call.
    static StderrLogger logger;
    vyr::process::set_logger(&logger);
}

std::string format_log_line(const Record& record) {
    std::string line(level_name(record.level));
    // Padding to five columns lines up the targets: Warn with target "app" and message "hi"
    // becomes "WARN  app: hi", with two spaces after the level.
    line.resize(5, ' ');
    line += ' ';
    line += record.target;
    line += ": ";
    line += record.message;
    return line;
}

// The order of the tests is the precedence. A non-empty NO_COLOR beats everything; then
// CLICOLOR_FORCE, unless it is "0", turns colour on even for a pipe; after that a terminal is
// required, and CLICOLOR "0" or TERM "dumb" still turns colour off.
bool log_colour_wanted(bool stream_capable) {
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color && *no_color) return false;
    if (const char* force = std::getenv("CLICOLOR_FORCE"); force && std::string_view(force) != "0") return true;
    if (!stream_capable) return false;
    const char* clicolor = std::getenv("CLICOLOR");
    if (clicolor && std::string_view(clicolor) == "0") return false;
    const char* term = std::getenv("TERM");
    return !(term && std::string_view(term) == "dumb");
}

void stderr_log_write(const Record& record) {
    if (!vyr::process::log_enabled(record.level)) return;
    std::string line = format_log_line(record);
    std::string out;
    if (log_colour_wanted(stderr_capable())) {
        // The coloured part is the five padded columns, or the whole line when a
        // character would be cut there.
        const std::size_t split = vyr::process::utf8_floor(line, 5) == 5 ? 5 : line.size();
        // The colour takes five bytes, the reset four and the newline one, so 16 extra bytes avoid
        // a reallocation.
        out.reserve(line.size() + 16);
        out += level_colour(record.level);
        out.append(line, 0, split);
        out += "\x1b[0m";
        out.append(line, split);
    } else {
        out = std::move(line);
    }
    out += '\n';
    // One write per line so lines from several threads do not interleave.
    std::string_view rest = out;
    while (!rest.empty()) {
        // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace vyr::core
