#pragma once
// Locale services of one bundle, made on first use and kept for the bundle's
// life: plural rules, number formatters and date-time formatters.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include "vyr/l10n/fluent.hpp"

namespace vyr::l10n {

// Shared by the value formatter and plural selection: the number as exact
// decimal digits after the rounding and padding its options ask for.
struct DecimalText {
    bool negative = false;
    std::string integer;   // at least one digit
    std::string fraction;  // exactly the digits to show
};

class IntlCache {
public:
    explicit IntlCache(const icu::Locale& locale) : locale_(locale) {}

    const icu::Locale& locale() const noexcept { return locale_; }

    // The plural category ("zero", "one", "two", "few", "many", "other") of a number.
    std::string_view plural_category(const FluentNumber& number);

    // A formatter that shows exactly `fraction` fraction digits and at least
    // `integer` integer digits; null when the locale has none.
    const icu::number::LocalizedNumberFormatter* number_formatter(bool grouping, std::uint32_t fraction,
                                                                  std::uint32_t integer);

    // Appends the decimal in the locale's digits, separators and grouping;
    // false when the locale has no formatter.
    bool format_decimal(const DecimalText& decimal, bool grouping, std::string& out);

    // Null when the locale or the pair of styles gives no formatter.
    icu::DateFormat* datetime_formatter(std::uint8_t date_style, std::uint8_t time_style);

private:
    struct NumberKey {
        bool grouping;
        std::uint32_t fraction;
        std::uint32_t integer;
        bool operator==(const NumberKey&) const = default;
    };
    struct NumberEntry {
        NumberKey key;
        std::unique_ptr<icu::number::LocalizedNumberFormatter> formatter;
        bool fast = false;  // the symbol renderer gives the formatter's text for this key
    };
    // The locale's number symbols, read once from the formatter's data, so that
    // the common case is rendered without a formatter call.
    struct Symbols {
        bool usable = false;
        std::array<std::string, 10> digits;
        std::string decimal;
        std::string group;
        std::string minus;  // before the digits of a negative number
        int primary = 0;    // 0: the locale does not group
        int secondary = 0;
        int min_grouping = 1;
    };
    NumberEntry* number_entry(bool grouping, std::uint32_t fraction, std::uint32_t integer);
    const Symbols& symbols();
    void render(const Symbols& sym, const DecimalText& d, bool grouping, std::string& out) const;
    bool icu_format(const icu::number::LocalizedNumberFormatter& f, std::string_view plain, std::string& out) const;
    struct DateEntry {
        std::uint8_t date_style;
        std::uint8_t time_style;
        std::unique_ptr<icu::DateFormat> formatter;  // null: none for this pair
    };

    icu::PluralRules* plural_rules(NumberOptions::PluralType type);

    icu::Locale locale_;
    std::array<std::unique_ptr<icu::PluralRules>, 2> plurals_;
    std::array<bool, 2> plurals_tried_{};
    std::vector<NumberEntry> numbers_;
    Symbols symbols_;
    bool symbols_tried_ = false;
    std::vector<DateEntry> dates_;
};

// The shortest decimal that reads back as the (finite) value.
void shortest_decimal(double value, DecimalText& out);

// False when the value is not finite.
bool decimal_for_display(const FluentNumber& number, DecimalText& out);

// The text of a date-time value in the bundle's locale.
void datetime_as_text(const FluentDateTime& value, IntlCache& intl, std::string& out);

}  // namespace vyr::l10n
