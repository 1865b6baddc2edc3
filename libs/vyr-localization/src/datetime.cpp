// Date-times: DATETIME's parsing of texts and epoch seconds, and their text
// through the locale's date-time formatter.

#include <cmath>
#include <limits>
#include <memory>

#include <fmt/format.h>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "intl_cache.hpp"
#include "vyr/l10n/format.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::l10n {

namespace {

// True for exactly n ASCII digits, so a sign, a blank or an empty field fails. Both parsers run
// this before value_of, which checks nothing itself.
bool digits(std::string_view s, std::size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Expects digits only. The callers pass two or four of them, so the int cannot overflow.
int value_of(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end. January and February
    // therefore belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to get the floor: y = -1
    // gives era -1 and yoe 399, not era 0 and a negative year of era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the March-based year, with 1 March as 0. It needs d of at least 1, because the sum is
    // unsigned until it is stored. For 1970-01-01, y is 1969, era 4, yoe 369 and doy 306, so doe
    // is 135080 and the result is 584388 + 135080 - 719468 = 0.
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table. datetime_as_text tests the month before it
// calls this.
unsigned days_in_month(std::int64_t y, unsigned m) {
    static constexpr unsigned len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : len[m - 1];
}

// A sum overflows only when both operands have the same sign, so the sign of b tells which limit
// to return.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

// The offset of the local time zone from UTC at an instant, in seconds.
std::int64_t local_offset_seconds(std::int64_t utc_seconds) {
    // createDefault hands over a new object, which the unique_ptr frees. Without a zone, or when
    // the lookup fails, the offset is 0 and the instant shows as UTC.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (!zone) return 0;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds. The false says that the instant is in UTC and not local wall
    // time, which matters around a daylight saving switch.
    zone->getOffset(static_cast<UDate>(utc_seconds) * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    // The raw offset and the daylight saving part come separately: 3600000 + 3600000 gives 7200
    // seconds.
    return (static_cast<std::int64_t>(raw) + dst) / 1000;
}

icu::DateFormat::EStyle icu_style(std::uint8_t style, bool time) {
    switch (style) {
        case FluentDateTime::Long:
            // The long time style names a zone; these values have none, so it shows seconds only.
            return time ? icu::DateFormat::kMedium : icu::DateFormat::kLong;
        case FluentDateTime::Medium: return icu::DateFormat::kMedium;
        case FluentDateTime::Short: return icu::DateFormat::kShort;
        default: return icu::DateFormat::kNone;
    }
}

}  // namespace

// Accepts exactly YYYY-MM-DD. The day is checked against 31 and not against the month, so
// 2023-02-31 passes here; datetime_as_text finds it later and writes the plain form instead of
// letting it roll into March.
std::optional<FluentDateTime::Date> datetime_parse_date(std::string_view text) {
    std::size_t a = text.find('-');
    if (a == std::string_view::npos) return std::nullopt;
    std::size_t b = text.find('-', a + 1);
    // Exactly two dashes are allowed. A leading dash gives an empty year field, which the digit
    // check refuses, so no negative year comes from text.
    if (b == std::string_view::npos || text.find('-', b + 1) != std::string_view::npos) return std::nullopt;
    std::string_view y = text.substr(0, a), m = text.substr(a + 1, b - a - 1), d = text.substr(b + 1);
    if (!digits(y, 4) || !digits(m, 2) || !digits(d, 2)) return std::nullopt;
    int month = value_of(m), day = value_of(d);
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    return FluentDateTime::Date{value_of(y), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

std::optional<FluentDateTime::Time> datetime_parse_time(std::string_view text) {
    std::string_view fields[3];
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        // Tested before the write, so a fourth field ends the parse instead of running past the
        // array. A trailing colon, as in "12:30:", adds an empty field that fails the digit check.
        if (count == 3) return std::nullopt;
        std::size_t colon = text.find(':', start);
        fields[count++] = text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (count < 2) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i)
        if (!digits(fields[i], 2)) return std::nullopt;
    int h = value_of(fields[0]), m = value_of(fields[1]), s = count == 3 ? value_of(fields[2]) : 0;
    if (h >= 24 || m >= 60 || s >= 60) return std::nullopt;
    return FluentDateTime::Time{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m),
                                static_cast<std::uint8_t>(s)};
}

// A missing option, a value that is not a string and an unknown word all give the fallback. "full"
// and "long" share one style.
std::uint8_t datetime_style_option(const FluentValue* option, std::uint8_t fallback) {
    const auto* text = option ? std::get_if<std::string>(option) : nullptr;
    if (!text) return fallback;
    if (*text == "full" || *text == "long") return FluentDateTime::Long;
    if (*text == "medium") return FluentDateTime::Medium;
    if (*text == "short") return FluentDateTime::Short;
    if (*text == "none") return FluentDateTime::None;
    return fallback;
}

// The offset is added first and the sum is then split as if it were UTC, so the fields are those
// of the local clock.
std::optional<FluentDateTime> datetime_from_epoch_seconds(double seconds, std::int64_t offset_seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    std::int64_t s;
    // Casting a double outside the 64-bit range is undefined, so both ends are clamped. The
    // constant rounds to 2^63 as a double, hence >= and not >. Clamped values lie far outside the
    // 32-bit year range and end as nullopt below.
    if (seconds >= 9223372036854775807.0) s = std::numeric_limits<std::int64_t>::max();
    else if (seconds <= -9223372036854775808.0) s = std::numeric_limits<std::int64_t>::min();
    else s = static_cast<std::int64_t>(seconds);  // toward zero
    s = saturating_add(s, offset_seconds);
    std::int64_t days = s / 86400;
    std::int64_t rem = s % 86400;
    // Turns the truncated division into a floor: -1 second gives rem -1 on day 0, which becomes
    // 86399 on day -1, that is 1969-12-31 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // Civil date of a day count (eras of 146097 days).
    std::int64_t z = days + 719468;
    // The inverse of days_from_civil, with the same March-based years and floored eras. Day 0
    // gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1 January, and the last
    // step raises 1969 to 1970.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    if (y < std::numeric_limits<std::int32_t>::min() || y > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    FluentDateTime v;
    v.date =
        FluentDateTime::Date{static_cast<std::int32_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
    v.time = FluentDateTime::Time{static_cast<std::uint8_t>(rem / 3600), static_cast<std::uint8_t>(rem / 60 % 60),
                                  static_cast<std::uint8_t>(rem % 60)};
    return v;
}

// Returns the argument unchanged when it cannot be read as a date or time, so the pattern still
// shows what was passed. Only a call without positional arguments yields FluentError, which
// call_function reports.
FluentValue datetime_function(std::span<const FluentValue> positional, const FluentArgs& named) {
    if (positional.empty()) return FluentError{};
    const FluentValue& arg = positional[0];
    FluentDateTime v;
    if (const auto* text = std::get_if<std::string>(&arg)) {
        std::string_view t = vyr::process::trim_white_space(*text);
        std::size_t split = t.find_first_of("T ");
        if (split != std::string_view::npos) {
            v.date = datetime_parse_date(t.substr(0, split));
            v.time = datetime_parse_time(t.substr(split + 1));
            // Both halves must parse. "2024-01-05T14:30Z" fails, because "30Z" is not two digits,
            // and comes back as the original text.
            if (!v.date || !v.time) return arg;
        } else if (t.find('-') != std::string_view::npos) {
            v.date = datetime_parse_date(t);
            if (!v.date) return arg;
        } else {
            v.time = datetime_parse_time(t);
            if (!v.time) return arg;
        }
    } else if (const auto* num = std::get_if<FluentNumber>(&arg)) {
        if (!std::isfinite(num->value)) return arg;
        // An instant: shown as the user's clock and calendar show it.
        double t = std::trunc(num->value);
        // The zone lookup needs whole seconds before the conversion. The bounds sit just inside
        // the 64-bit range, so the cast stays defined.
        std::int64_t secs = t >= 9.2e18    ? std::numeric_limits<std::int64_t>::max()
                            : t <= -9.2e18 ? std::numeric_limits<std::int64_t>::min()
                                           : static_cast<std::int64_t>(t);
        auto local = datetime_from_epoch_seconds(num->value, local_offset_seconds(secs));
        if (!local) return arg;
        v = *local;
    } else {
        return arg;
    }
    // A part that is absent gets style None whatever the options say. A part that is present may
    // still be set to None by the caller.
    v.date_style =
        v.date ? datetime_style_option(named.get("dateStyle"), FluentDateTime::Medium) : FluentDateTime::None;
    v.time_style = v.time ? datetime_style_option(named.get("timeStyle"), FluentDateTime::Short) : FluentDateTime::None;
    return v;
}

std::string datetime_plain_text(const FluentDateTime& v) {
    std::string out;
    if (v.date) {
        // Widened to 64 bits before the sign is flipped, since the lowest 32-bit year has no
        // positive counterpart. Year -5 gives "-0005".
        if (v.date->year < 0) out += fmt::format("-{:04}", -static_cast<std::int64_t>(v.date->year));
        else out += fmt::format("{:04}", v.date->year);
        out += fmt::format("-{:02}-{:02}", v.date->month, v.date->day);
    }
    if (v.time) {
        if (v.date) out += ' ';
        out += fmt::format("{:02}:{:02}", v.time->hour, v.time->minute);
        if (v.time->second != 0) out += fmt::format(":{:02}", v.time->second);
    }
    return out;
}

// Looks the style pair up in dates_ and builds a formatter on the first request. The entry keeps
// ownership, so callers must not delete the result. Null means both styles are None or ICU could
// not create one; the null is stored too, so the attempt is not repeated.
icu::DateFormat* IntlCache::datetime_formatter(std::uint8_t date_style, std::uint8_t time_style) {
    for (const auto& e : dates_)
        if (e.date_style == date_style && e.time_style == time_style) return e.formatter.get();
    std::unique_ptr<icu::DateFormat> f;
    auto ds = icu_style(date_style, false);
    auto ts = icu_style(time_style, true);
    if (ds != icu::DateFormat::kNone || ts != icu::DateFormat::kNone) {
        f.reset(icu::DateFormat::createDateTimeInstance(ds, ts, locale_));
        if (f) {
            // The values are civil fields: format them in UTC, on a calendar without the Julian switch.
            std::unique_ptr<icu::Calendar> cal(f->getCalendar()->clone());
            // adoptTimeZone takes ownership, while getGMT returns a shared object, hence the
            // clone.
            cal->adoptTimeZone(icu::TimeZone::getGMT()->clone());
            // The cast below holds only for this exact class; a locale may bring another calendar.
            if (cal->getDynamicClassID() == icu::GregorianCalendar::getStaticClassID()) {
                UErrorCode status = U_ZERO_ERROR;
                // Moves the switch so far back that all dates count as Gregorian, matching
                // days_from_civil. With the usual switch in 1582, the date 1582-01-01 would print
                // as 1581-12-22.
                static_cast<icu::GregorianCalendar*>(cal.get())->setGregorianChange(-1.0e300, status);
            }
            f->adoptCalendar(cal.release());
        }
    }
    dates_.push_back(DateEntry{date_style, time_style, std::move(f)});
    return dates_.back().formatter.get();
}

// Appends to out. Dates that do not exist, null formatters and empty ICU output all fall back to
// datetime_plain_text.
void datetime_as_text(const FluentDateTime& v, IntlCache& intl, std::string& out) {
    icu::DateFormat* f = nullptr;
    bool valid = !v.date || (v.date->month >= 1 && v.date->month <= 12 && v.date->day >= 1 &&
                             v.date->day <= days_in_month(v.date->year, v.date->month));
    if (valid && (v.date || v.time))
        f = intl.datetime_formatter(v.date ? v.date_style : FluentDateTime::None,
                                    v.time ? v.time_style : FluentDateTime::None);
    if (!f) {
        out += datetime_plain_text(v);
        return;
    }
    double ms = 0;
    // Milliseconds as if the fields were UTC, which the formatter's GMT calendar turns back into
    // the same fields. A time alone falls on 1970-01-01: 14:30 is 52200000.
    if (v.date) ms = static_cast<double>(days_from_civil(v.date->year, v.date->month, v.date->day)) * 86400000.0;
    if (v.time) ms += (v.time->hour * 3600.0 + v.time->minute * 60.0 + v.time->second) * 1000.0;
    icu::UnicodeString text;
    f->format(ms, text);
    if (text.isEmpty()) {
        out += datetime_plain_text(v);
        return;
    }
    icu::StringByteSink<std::string> sink(&out);
    text.toUTF8(sink);
}

std::string datetime_text(const FluentDateTime& value, const FluentBundle& bundle) {
    std::string out;
    datetime_as_text(value, bundle.intl(), out);
    return out;
}

}  // namespace vyr::l10n
