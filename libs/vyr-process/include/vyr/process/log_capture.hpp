#pragma once
// A logger for tests: records every line while it lives, then puts the previous
// logger and level back.

#include <mutex>
#include <string>
#include <vector>

#include "vyr/process/log.hpp"

namespace vyr::process {

struct CapturedRecord {
    Level level;
    std::string target;
    std::string message;
};

class LogCapture final : public Logger {
public:
    explicit LogCapture(Level level = Level::Trace);
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool enabled(Level level, std::string_view) const override;
    void log(const Record& record) override;
    void flush() override {}

    std::vector<CapturedRecord> records() const;
    // Messages of the records under `target` (all records when target is empty).
    std::vector<std::string> messages(std::string_view target = {}) const;
    // How many records contain `text` in their message.
    std::size_t count_containing(std::string_view text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<CapturedRecord> records_;
    Logger* previous_;
    Level previous_level_;
};

}  // namespace vyr::process
