/*
 * Builds a calendar date only when the day exists in that month under Gregorian leap year rules,
 * and gives nullopt otherwise.
 */
#include "vyr/platform/date.hpp"

namespace vyr::platform {

namespace {

bool leap_year(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::optional<CivilDate> date_from_ymd(std::int32_t year, std::uint8_t month, std::uint8_t day) {
    static constexpr std::uint8_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month is checked before it indexes the table.
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    std::uint8_t length = kLengths[month - 1];
    // 2000 and 2024 get 29 days, 1900 keeps 28.
    if (month == 2 && leap_year(year)) length = 29;
    if (day > length) return std::nullopt;
    return CivilDate{year, month, day};
}

}  // namespace vyr::platform
