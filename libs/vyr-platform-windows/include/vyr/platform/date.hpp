#pragma once
// Calendar date validation (proleptic Gregorian, any year).

#include <cstdint>
#include <optional>

namespace vyr::platform {

struct CivilDate {
    std::int32_t year = 0;
    std::uint8_t month = 0;  // 1..12
    std::uint8_t day = 0;    // 1..length of the month
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The same date when month and day name a real date, else none.
std::optional<CivilDate> date_from_ymd(std::int32_t year, std::uint8_t month, std::uint8_t day);

}  // namespace vyr::platform
