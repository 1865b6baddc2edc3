#pragma once
// The functions and the value formatter every catalog bundle carries: NUMBER,
// DATETIME, and the locale text of numbers and date-times.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vyr/l10n/fluent.hpp"

namespace vyr::l10n {

// NUMBER(value, options...): a number, or a text holding a decimal number, with options merged.
FluentValue number_function(std::span<const FluentValue> positional, const FluentArgs& named);
// DATETIME(value, dateStyle:, timeStyle:): a FluentDateTime from "YYYY-MM-DD", "HH:MM[:SS]",
// both joined by 'T' or a blank, or seconds since 1970-01-01T00:00:00 UTC (shown in the
// local time zone). A text that does not parse is returned unchanged.
FluentValue datetime_function(std::span<const FluentValue> positional, const FluentArgs& named);

// Merges NUMBER's named options into options.
void merge_number_options(NumberOptions& options, const FluentArgs& named);

// Appends the locale text of a number and answers true; other values are left to the bundle.
bool value_formatter(const FluentValue& value, const FluentBundle& bundle, std::string& out);

struct PercentAffixes {
    std::string_view prefix;
    std::string_view suffix;
};
// The percent sign's place for a locale tag, given the formatted digits.
PercentAffixes percent_affixes(std::string_view locale_tag, std::string_view digits);

std::optional<FluentDateTime::Date> datetime_parse_date(std::string_view text);
std::optional<FluentDateTime::Time> datetime_parse_time(std::string_view text);
// The style code an option names ("full"/"long" 0, "medium" 1, "short" 2, "none" 255), else fallback.
std::uint8_t datetime_style_option(const FluentValue* option, std::uint8_t fallback);
// "2024-02-01 09:30", "2024-02-01", "09:30:05"; follows which parts are present.
std::string datetime_plain_text(const FluentDateTime& value);
// The date-time as the bundle's locale shows it (plain text when no formatter fits).
std::string datetime_text(const FluentDateTime& value, const FluentBundle& bundle);

// Seconds since 1970-01-01T00:00:00 UTC to civil date and time in a zone offset
// by offset_seconds from UTC; nothing when the year does not fit.
std::optional<FluentDateTime> datetime_from_epoch_seconds(double seconds, std::int64_t offset_seconds);

}  // namespace vyr::l10n
