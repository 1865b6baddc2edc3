#include <gtest/gtest.h>

#include "vyr/process/log_capture.hpp"
#include "vyr/script/memory.hpp"

namespace {

using namespace vyr::script;

WorkingSetReading measured_52mb() { return {true, 52428800}; }
WorkingSetReading unmeasured() { return {false, 0}; }

TEST(MeasureAppMemory, MessageLimitAndData) {
    set_working_set_source_for_tests(&measured_52mb);
    vyr::process::LogCapture logs;
    struct Case {
        std::optional<std::uint64_t> limit;
        bool ok;
        std::string message;
    } cases[] = {
        {std::nullopt, true, "Memory usage: 52.43 MB (52428800 bytes) [working_set]"},
        {50000000, false, "Memory usage: 52.43 MB (52428800 bytes) [working_set]; limit 50.00 MB (50000000 bytes)"},
        {52428800, true, "Memory usage: 52.43 MB (52428800 bytes) [working_set]; limit 52.43 MB (52428800 bytes)"},
    };
    for (const Case& c : cases) {
        auto reply = measure_app_memory(c.limit);
        EXPECT_EQ(reply.ok, c.ok);
        EXPECT_FALSE(reply.retryable);
        if (c.ok) EXPECT_FALSE(reply.error);
        else EXPECT_EQ(reply.error, c.message + "; exceeds limit");
        ASSERT_TRUE(reply.data);
        EXPECT_EQ(reply.data->dump(),
                  nlohmann::json({{"bytes", 52428800},
                                  {"limit_bytes", c.limit ? nlohmann::json(*c.limit) : nlohmann::json(nullptr)},
                                  {"message", c.message},
                                  {"metric", "working_set"}})
                      .dump());
    }
    auto messages = logs.messages("vyr_script::memory");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Memory usage: 52.43 MB (52428800 bytes) [working_set]");
    set_working_set_source_for_tests(nullptr);
}

TEST(MeasureAppMemory, UnmeasurableFailsEvenWithoutALimit) {
    set_working_set_source_for_tests(&unmeasured);
    for (std::optional<std::uint64_t> limit : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{10}}) {
        auto reply = measure_app_memory(limit);
        EXPECT_FALSE(reply.ok);
        ASSERT_TRUE(reply.error);
        EXPECT_TRUE(reply.error->starts_with("Memory usage: unavailable [working_set]"));
        EXPECT_TRUE(reply.error->ends_with("; cannot measure current app memory"));
        EXPECT_TRUE(reply.data->at("bytes").is_null());
    }
    set_working_set_source_for_tests(nullptr);
}

TEST(MeasureAppMemory, TheSystemReadingIsTheResidentSet) {
    auto ws = read_working_set();
    EXPECT_TRUE(ws.measured);
    EXPECT_GT(ws.bytes, 1024u * 1024u);
}

TEST(MemoryWatchInterval, ZeroOrOneHundredToSixtyThousand) {
    for (std::uint64_t ok : {0ull, 100ull, 1000ull, 60000ull}) EXPECT_TRUE(memory_watch_interval_valid(ok)) << ok;
    for (std::uint64_t bad : {1ull, 99ull, 60001ull, ~0ull}) EXPECT_FALSE(memory_watch_interval_valid(bad)) << bad;
}

}  // namespace
