/*
 * Checks that a year, month and day become a date only if that day exists, using a table of month
 * ends, leap years and out-of-range values.
 */
#include <gtest/gtest.h>

#include "vyr/platform/date.hpp"

namespace {

TEST(DateFromYmdTest, MonthLengthsAndLeapYears) {
    struct Case {
        std::int32_t year;
        // Kept as int because std::uint8_t would print as a character in the failure message.
        // Values must stay within 0 to 255 to survive the casts below.
        int month, day;
        bool valid;
    };
    // 1900 and -100 divide by 100 but not by 400, so they have no 29 February, while 2000 and -400
    // do.
    const Case cases[] = {
        {2000, 2, 29, true},      {1900, 2, 29, false},  {2024, 2, 29, true}, {2023, 2, 29, false},
        {2023, 2, 28, true},      {2024, 4, 31, false},  {2024, 4, 30, true}, {2024, 1, 31, true},
        {2024, 12, 31, true},     {2024, 1, 0, false},   {2024, 0, 1, false}, {2024, 13, 1, false},
        {2024, 6, 31, false},     {2024, 7, 31, true},   {-400, 2, 29, true}, {-100, 2, 29, false},
        {2147483647, 1, 1, true}, {2024, 1, 255, false},
    };
    for (const auto& c : cases) {
        auto date =
            vyr::platform::date_from_ymd(c.year, static_cast<std::uint8_t>(c.month), static_cast<std::uint8_t>(c.day));
        EXPECT_EQ(date.has_value(), c.valid) << c.year << "-" << c.month << "-" << c.day;
        if (date) {
            EXPECT_EQ(*date, (vyr::platform::CivilDate{c.year, static_cast<std::uint8_t>(c.month),
                                                       static_cast<std::uint8_t>(c.day)}));
        }
    }
}

}  // namespace
