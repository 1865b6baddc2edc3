/*
 * Runs one table of size texts through parse_memory_size and compares each result with an exact
 * byte count, or with nullopt where the text must be refused.
 */
#include <gtest/gtest.h>

#include "vyr/script_protocol/memory_size.hpp"

namespace {

using vyr::script_protocol::parse_memory_size;

TEST(MemorySizeTest, TextsAndTheirByteCounts) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bytes;
    };
    // A fraction is accepted only if it comes to whole bytes: 0.5KiB is 512, but 0.1KiB would be
    // 102.4 and is refused. Overflow is refused rather than clamped: 20000000TB is 2e19, above the
    // 64-bit maximum of about 1.8e19. The escaped bytes are U+00A0 and U+3000, so trimming must
    // cover Unicode spaces as well as ASCII ones.
    const Case cases[] = {
        {"0", 0},
        {"0B", 0},
        {"0.0", 0},
        {"1KiB", 1024},
        {"1G", 1000000000},
        {"1GiB", 1073741824},
        {"512mib", 536870912},
        {"  2 kB  ", 2000},
        {"500 MB", 500000000},
        {"\xC2\xA0"
         "3k\xE3\x80\x80",
         3000},
        {"12.50MB", 12500000},
        {"1.5KB", 1500},
        {"0.5KiB", 512},
        {"2.0", 2},
        {"007", 7},
        {"1TiB", 1099511627776},
        {"1tb", 1000000000000},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551615.000", UINT64_MAX},
        {"1.5", std::nullopt},
        {"1.5B", std::nullopt},
        {"0.1KiB", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"20000000TB", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"MB", std::nullopt},
        {"-1MB", std::nullopt},
        {"+1MB", std::nullopt},
        {"1.2.3", std::nullopt},
        {"5.", std::nullopt},
        {"5.MB", std::nullopt},
        {".5MB", std::nullopt},
        {"10 bytes", std::nullopt},
        {"1 0MB", std::nullopt},
        {"1e6", std::nullopt},
        {"1ki", std::nullopt},
        {"1pb", std::nullopt},
        {"1kibs", std::nullopt},
        {"1.000000000000000000000000000000000000001", std::nullopt},
        {"99999999999999999999999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the failing text, since all the cases share one expectation.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_memory_size(c.text), c.bytes);
    }
}

}  // namespace
