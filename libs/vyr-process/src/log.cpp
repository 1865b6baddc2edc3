/*
 * Hands log records to one process-wide logger, held as a bare pointer, and offers a capture that
 * keeps them in memory instead. A capture installs itself on construction and puts the former
 * logger and level back on destruction, so nested captures must end in reverse order.
 */
#include "vyr/process/log.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "vyr/process/log_capture.hpp"

namespace vyr::process {

namespace detail {
std::atomic<std::uint8_t> max_level_word{static_cast<std::uint8_t>(Level::Off)};
}

namespace {
std::atomic<Logger*> installed{nullptr};
std::atomic<bool> level_set{false};
}  // namespace

// Succeeds only while no logger is installed; false means the earlier one stays. The logger must
// outlive its installation, as nothing here takes ownership.
bool set_logger(Logger* logger) {
    Logger* expected = nullptr;
    return installed.compare_exchange_strong(expected, logger);
}

Logger* current_logger() { return installed.load(std::memory_order_acquire); }

Logger* exchange_logger_for_tests(Logger* logger) { return installed.exchange(logger); }

void set_max_level(Level level) noexcept {
    detail::max_level_word.store(static_cast<std::uint8_t>(level), std::memory_order_relaxed);
    level_set.store(true, std::memory_order_relaxed);
}

bool max_level_was_set() noexcept { return level_set.load(std::memory_order_relaxed); }

// The global level is tested first, so a disabled record never reaches the logger's own filter.
void log_record(const Record& record) {
    if (!log_enabled(record.level)) return;
    if (Logger* logger = current_logger(); logger && logger->enabled(record.level, record.target)) {
        logger->log(record);
    }
}

void log_not_built_once(std::string_view target, std::string_view what) {
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>, std::less<>> reported;
    {
        std::lock_guard lock(mutex);
        // Emplace fails for a target and text pair already seen, so each pair is logged once per
        // process. The lock ends before the warning goes out, so the logger does not run under it.
        if (!reported.emplace(std::string(target), std::string(what)).second) return;
    }
    log_warn(target, "{}: not built yet", what);
}

LogCapture::LogCapture(Level level) : previous_(exchange_logger_for_tests(this)), previous_level_(max_level()) {
    // Written directly rather than through set_max_level, so a capture leaves max_level_was_set
    // unchanged.
    detail::max_level_word.store(static_cast<std::uint8_t>(level), std::memory_order_relaxed);
}

LogCapture::~LogCapture() {
    exchange_logger_for_tests(previous_);
    detail::max_level_word.store(static_cast<std::uint8_t>(previous_level_), std::memory_order_relaxed);
}

bool LogCapture::enabled(Level level, std::string_view) const {
    // Compares with the current global level, not the one given to the constructor.
    return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(max_level());
}

void LogCapture::log(const Record& record) {
    std::lock_guard lock(mutex_);
    records_.push_back({record.level, std::string(record.target), std::string(record.message)});
}

std::vector<CapturedRecord> LogCapture::records() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // logging.
    return records_;
}

std::vector<std::string> LogCapture::messages(std::string_view target) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // An empty target selects the messages of all targets.
    for (const auto& r : records_)
        if (target.empty() || r.target == target) out.push_back(r.message);
    return out;
}

std::size_t LogCapture::count_containing(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(), [&](const CapturedRecord& r) {
        return r.message.find(text) != std::string::npos;
    }));
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

}  // namespace vyr::process
