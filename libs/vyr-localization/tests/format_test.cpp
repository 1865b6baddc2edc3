// NUMBER, DATETIME and the locale text of numbers and date-times.
#include <charconv>
#include <cmath>
#include <random>

#include <gtest/gtest.h>
#include <unicode/numberformatter.h>
#include <unicode/timezone.h>

#include "vyr/l10n/catalog.hpp"
#include "vyr/l10n/format.hpp"

namespace {

using namespace vyr::l10n;

// Options are set in the order listed. The elements of an initializer_list are const, so the
// values are copied and not moved out.
FluentArgs named(std::initializer_list<std::pair<const char*, FluentValue>> list) {
    FluentArgs a;
    for (const auto& [k, v] : list) a.set(k, v);
    return a;
}

// Calls a catalog function with one positional argument, the way a placeable such as { NUMBER($n)
// } would. The span points into a local array, so it is valid just for the length of the call; the
// result is returned by value.
FluentValue call(FluentValue (*fn)(std::span<const FluentValue>, const FluentArgs&), FluentValue arg,
                 const FluentArgs& opts = {}) {
    FluentValue args[] = {std::move(arg)};
    return fn(std::span<const FluentValue>(args, 1), opts);
}

// Formats a number straight through value_formatter, with the options merged as named arguments
// but without a catalog message or a call to NUMBER. It expects the formatter to accept the value,
// so it does not suit NaN.
std::string show(std::string_view locale, double value, const FluentArgs& opts = {}) {
    FluentBundle b(locale);
    FluentNumber n{value, {}};
    merge_number_options(n.options, opts);
    std::string out;
    EXPECT_TRUE(value_formatter(FluentValue(n), b, out));
    return out;
}

TEST(NumberFunctionTest, TakesNumbersAndDecimalTexts) {
    auto n = call(number_function, std::string("12.5"));
    ASSERT_TRUE(std::holds_alternative<FluentNumber>(n));
    EXPECT_EQ(std::get<FluentNumber>(n).value, 12.5);
    // The whole text has to be a number: "12.5x" fails on its tail, and "--1" and "+-1" on their
    // second sign. "nan(1)" is refused although the C library's strtod accepts that spelling.
    for (const char* text : {"abc", "", "12.5x", "--1", "+-1", "nan(1)"})
        EXPECT_TRUE(std::holds_alternative<FluentError>(call(number_function, std::string(text)))) << text;
    // No positional argument at all is an error, and so is an argument without a value.
    EXPECT_TRUE(std::holds_alternative<FluentError>(number_function({}, {})));
    EXPECT_TRUE(std::holds_alternative<FluentError>(call(number_function, FluentNone{})));
    EXPECT_EQ(std::get<FluentNumber>(call(number_function, std::string("-3"))).value, -3);
    // A leading plus sign and an exponent are both accepted: +2e3 is 2000.
    EXPECT_EQ(std::get<FluentNumber>(call(number_function, std::string("+2e3"))).value, 2000);
    EXPECT_TRUE(std::isinf(std::get<FluentNumber>(call(number_function, std::string("-Infinity"))).value));
    EXPECT_TRUE(std::isinf(std::get<FluentNumber>(call(number_function, std::string("INF"))).value));
    EXPECT_TRUE(std::isnan(std::get<FluentNumber>(call(number_function, std::string("NaN"))).value));
}

TEST(NumberFunctionTest, MergesOptionsOverTheArgumentsOwn) {
    FluentNumber start{0.5, {}};
    // Set on the argument itself and not named in the call below, so it must come through the
    // merge as it was.
    start.options.minimum_fraction_digits = 2;
    auto v = call(number_function, FluentValue(start),
                  // clang-format off
                  named({{"style", std::string("percent")}, {"useGrouping", std::string("false")},
                         {"maximumFractionDigits", fluent_number(4)}, {"minimumIntegerDigits", fluent_number(-3)},
                         {"currency", std::string("EUR")}, {"currencyDisplay", std::string("code")},
                         {"type", std::string("ordinal")}, {"unknown", fluent_number(1)},
                         // clang-format on
                         {"minimumSignificantDigits", std::string("2")}}));
    const NumberOptions& o = std::get<FluentNumber>(v).options;
    EXPECT_EQ(o.style, NumberOptions::Style::Percent);
    EXPECT_FALSE(o.use_grouping);
    // Still the argument's own 2, next to the maximum of 4 that came from the call.
    EXPECT_EQ(o.minimum_fraction_digits, 2u);
    EXPECT_EQ(o.maximum_fraction_digits, 4u);
    // The negative count -3 becomes 0 and does not wrap round to a huge unsigned number.
    EXPECT_EQ(o.minimum_integer_digits, 0u);
    EXPECT_EQ(o.currency, "EUR");
    EXPECT_EQ(o.currency_display, NumberOptions::CurrencyDisplay::Code);
    EXPECT_EQ(o.type, NumberOptions::PluralType::Ordinal);
    EXPECT_FALSE(o.minimum_significant_digits.has_value());  // a text is not a digit count
}

// One row of the table below; expected is UTF-8 text and may hold narrow or no-break spaces that
// look like plain ones in an editor, which is why they are written as escapes.
struct NumberCase {
    const char* locale;
    double value;
    FluentArgs options;
    std::string expected;
};

TEST(ValueFormatterTest, NumbersFollowOptionsAndLocale) {
    const FluentArgs none;
    const FluentArgs percent = named({{"style", std::string("percent")}});
    // French 0.125 as a percentage is 12.5, which rounds half to even to 12 and gets a narrow
    // no-break space before the sign. 1234 at two significant digits is 1,200, and 9.96 rounds up
    // to 10. With no options at most three fraction digits are kept, so 0.99951 becomes 1.000 and
    // shows as "1". The currency style adds no symbol here: 1.5 with EUR stays "1.5".
    const NumberCase cases[] = {
        {"fr", 0.125, percent, "12\u202F%"},
        {"tr", 0.125, percent, "%12"},
        {"fr-CH", 0.125, percent, "12%"},
        {"de", 0.5, percent, "50\u00A0%"},
        {"de-CH", 0.5, percent, "50%"},
        {"de-LI", 0.5, percent, "50%"},
        {"es", 0.5, percent, "50\u00A0%"},
        {"eu", 0.5, percent, "%\u00A050"},
        {"en", 0.5, percent, "50%"},
        {"ar", 0.5, percent, "\u0665\u0660\u066A"},
        {"en", 0.145, percent, "14%"},  // 14.5 exactly as a decimal, half to even
        {"en", 0.1234, named({{"style", std::string("percent")}, {"maximumFractionDigits", fluent_number(1)}}),
         "12.3%"},
        {"en", 2.5, named({{"maximumFractionDigits", fluent_number(0)}}), "2"},
        {"en", 3.5, named({{"maximumFractionDigits", fluent_number(0)}}), "4"},
        {"en", 1234.5678, none, "1,234.568"},
        {"fr", 1234.5678, none, "1\u202F234,568"},
        {"de", 1234.5678, none, "1.234,568"},
        {"ja", 1234.5678, none, "1,234.568"},
        {"ar", 1234.5, none, "\u0661\u066C\u0662\u0663\u0664\u066B\u0665"},
        {"en", 1234.5, named({{"useGrouping", std::string("false")}}), "1234.5"},
        {"en", 1.5, named({{"minimumFractionDigits", fluent_number(2)}}), "1.50"},
        {"en", 0.1 + 0.2, none, "0.3"},
        {"en", 5, named({{"minimumIntegerDigits", fluent_number(3)}}), "005"},
        {"en", 1234, named({{"maximumSignificantDigits", fluent_number(2)}}), "1,200"},
        {"en", 0.012345, named({{"maximumSignificantDigits", fluent_number(2)}}), "0.012"},
        {"en", 9.96, named({{"maximumSignificantDigits", fluent_number(2)}}), "10"},
        {"en", 1.5, named({{"minimumSignificantDigits", fluent_number(4)}}), "1.500"},
        {"en", 1.5, named({{"minimumSignificantDigits", fluent_number(0)}}), "1.5"},
        {"en", 0.99951, none, "1"},
        {"en", -0.0001, none, "0"},
        {"en", -42.25, none, "-42.25"},
        {"en", 1e21, none, "1,000,000,000,000,000,000,000"},
        {"en", 4.188130593225e18, none, "4,188,130,593,225,000,000"},  // shortest digits, not the binary value's
        {"en", 5e-324, none, "0"},
        {"en", 1.5, named({{"style", std::string("currency")}, {"currency", std::string("EUR")}}), "1.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(c.locale, c.value, c.options), c.expected) << c.locale << " " << c.value;
}

// The locale text must be the CLDR formatter's, whichever way it is produced.
TEST(ValueFormatterTest, AgreesWithTheLocaleFormatterAcrossLocales) {
    // The list mixes digit sets, separators and grouping habits: en-IN groups by two digits after
    // the first three, Spanish and Polish leave four-digit numbers ungrouped, and th-u-nu-thai
    // asks for Thai digits through its extension.
    const char* locales[] = {"en", "fr", "de",    "es",    "ja",    "zh", "ar",          "hi",
                             "fa", "bn", "pl",    "pt-PT", "de-CH", "sv", "he",          "ur",
                             "mr", "my", "ar-MA", "en-IN", "ps",    "ne", "th-u-nu-thai"};
    const double values[] = {0,       7,     -7,        12.5,    999,           1000,         1234,
                             -1234.5, 12345, 123456.75, 1234567, -98765432.125, 12345678901.0};
    for (const char* tag : locales) {
        // ICU functions return early when status already holds a failure, so an error would leave
        // the reference text empty and show up as a mismatch.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale loc = icu::Locale::forLanguageTag(tag, status);
        for (bool grouping : {true, false}) {
            for (double v : values) {
                FluentArgs opts = named({{"useGrouping", std::string(grouping ? "true" : "false")}});
                std::string ours = show(tag, v, opts);
                // The reference formatter gets the limits that value_formatter applies without
                // options: at most three fraction digits, rounded half to even.
                auto f = icu::number::NumberFormatter::withLocale(loc)
                             .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
                             .precision(icu::number::Precision::maxFraction(3))
                             .roundingMode(UNUM_ROUND_HALFEVEN);
                std::string theirs;
                f.formatDouble(v, status).toString(status).toUTF8String(theirs);
                EXPECT_EQ(ours, theirs) << tag << " " << v << " grouping " << grouping;
            }
        }
    }
}

// Rounding half to even on the shortest decimal, checked against the CLDR
// formatter given that same decimal, over a fixed pseudo-random sample.
TEST(ValueFormatterTest, RoundingAgreesWithTheLocaleFormatter) {
    // The seed is fixed so that a failure comes back on the next run and can be studied.
    std::mt19937_64 rng(20240201);
    FluentBundle en("en");
    for (int i = 0; i < 5000; ++i) {
        // Shifting right by 11 leaves 53 random bits, which a double holds exactly. The exponent
        // runs from -75 to 14, so the sample covers values from tiny fractions to about 1.5e20.
        double v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 90) - 75);
        // Random bits seldom land on a rounding tie, so every third value is a multiple of 1/8
        // below 500, with 0.0005 added when i is odd. A value such as 0.125 at two fraction digits
        // is a true tie and must give 0.12.
        if (i % 3 == 0) v = static_cast<double>(rng() % 4000) / 8.0 + (i % 2 ? 0.0005 : 0.0);
        if (rng() % 2) v = -v;
        const bool significant = rng() % 3 == 0;
        // The minimum f is 0 to 3 and the maximum adds 0 to 3 to it, so the maximum never falls
        // below the minimum, which ICU would reject as an argument error.
        const int f = static_cast<int>(rng() % 4), max = f + static_cast<int>(rng() % 4);
        const int sig = 1 + static_cast<int>(rng() % 6), integer = static_cast<int>(rng() % 4);
        FluentNumber n{v, {}};
        n.options.use_grouping = false;
        // Significant digits and fraction digits are tried separately, because the ICU precision
        // built below holds one kind or the other.
        if (significant) {
            n.options.maximum_significant_digits = static_cast<std::uint32_t>(sig);
        } else {
            n.options.minimum_fraction_digits = static_cast<std::uint32_t>(f);
            n.options.maximum_fraction_digits = static_cast<std::uint32_t>(max);
        }
        // Zero means the option stays unset, which matches the integer width of 1 given to ICU
        // below.
        if (integer) n.options.minimum_integer_digits = static_cast<std::uint32_t>(integer);
        std::string ours;
        ASSERT_TRUE(value_formatter(FluentValue(n), en, ours));

        char buf[64];
        // to_chars without a precision writes the shortest digits that read back as the same
        // double. Passing that text to formatDecimal makes ICU round the decimal and not the
        // longer binary value, as value_formatter must do. The scientific form of a double fits
        // easily in 64 characters.
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        UErrorCode status = U_ZERO_ERROR;
        // The two factories return different classes, and the cast to their base class gives the
        // conditional expression one common type.
        auto precision = significant
                             ? icu::number::Precision::maxSignificantDigits(sig)
                             : static_cast<icu::number::Precision>(icu::number::Precision::minMaxFraction(f, max));
        std::string theirs;
        icu::number::NumberFormatter::withLocale("en")
            .grouping(UNUM_GROUPING_OFF)
            .roundingMode(UNUM_ROUND_HALFEVEN)
            .precision(precision)
            .integerWidth(icu::number::IntegerWidth::zeroFillTo(integer ? integer : 1))
            .formatDecimal(icu::StringPiece(buf, static_cast<int32_t>(r.ptr - buf)), status)
            .toString(status)
            .toUTF8String(theirs);
        // A value that rounds to zero shows no sign.
        if (theirs[0] == '-' && theirs.find_first_not_of("-0.") == std::string::npos) theirs.erase(0, 1);
        // Stops at the first difference, which saves a flood of up to 5000 messages, and prints
        // the drawn parameters needed to repeat that one case.
        ASSERT_EQ(ours, theirs) << std::string(buf, r.ptr) << " significant " << significant << " f " << f << " max "
                                << max << " sig " << sig << " integer " << integer;
    }
}

// A false result means the formatter declines and the bundle must find the text elsewhere. It must
// leave the output untouched, since a partial text would end up in the message.
TEST(ValueFormatterTest, LeavesOtherValuesToTheBundle) {
    FluentBundle b("en");
    std::string out;
    EXPECT_FALSE(value_formatter(FluentValue(std::string("x")), b, out));
    EXPECT_FALSE(value_formatter(FluentValue(FluentDateTime{}), b, out));
    EXPECT_FALSE(value_formatter(fluent_number(NAN), b, out));
    EXPECT_TRUE(out.empty());
    // The plain fallback for numbers without a locale form: "NaN", and "-inf" for negative
    // infinity.
    EXPECT_EQ(default_number_text(FluentNumber{NAN, {}}), "NaN");
    EXPECT_EQ(default_number_text(FluentNumber{-INFINITY, {}}), "-inf");
}

// The sign follows the digits and not the language: "en" with Arabic-Indic digits gets U+066A. The
// spacing follows language and region, with either separator, so fr_CH has no space. With a script
// subtag in between, as in fr-Latn-CH, the French spacing stays, and an empty tag gives a bare
// "%".
TEST(PercentAffixesTest, ByLanguageRegionAndDigits) {
    struct Case {
        const char* tag;
        const char* digits;
        std::string prefix, suffix;
    } cases[] = {
        // clang-format off
        {"fr", "12", "", "\u202F%"},      {"fr_CH", "12", "", "%"},         {"fr-Latn-CH", "12", "", "\u202F%"},
        {"de-AT", "12", "", "\u00A0%"},   {"de-LI", "12", "", "%"},          {"sv", "12", "", "\u00A0%"},
        {"nb-NO", "12", "", "\u00A0%"},   {"tr-TR", "12", "%", ""},          {"eu", "12", "%\u00A0", ""},
        {"ja", "12", "", "%"},            {"en", "\u0661\u0662", "", "\u066A"}, {"", "1", "", "%"},
        // clang-format on
    };
    for (const auto& c : cases) {
        PercentAffixes a = percent_affixes(c.tag, c.digits);
        EXPECT_EQ(a.prefix, c.prefix) << c.tag;
        EXPECT_EQ(a.suffix, c.suffix) << c.tag;
    }
}

// DATETIME reads epoch seconds in ICU's default time zone, which is shared by the whole process.
// Pinning it to UTC makes the expected fields independent of the machine the tests run on.
class UtcZone : public ::testing::Test {
protected:
    // adoptDefault takes ownership of the new zone, so it must not be deleted here.
    void SetUp() override { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Etc/UTC")); }
    // Goes back to the host's zone as detected again, not to a saved earlier default.
    void TearDown() override { icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone()); }
};

using DatetimeFunctionTest = UtcZone;

// In the styles 0 is the long form, 1 the medium and 2 the short one, while 255 stands for no
// style, as when that part is absent.
FluentDateTime dt(std::optional<FluentDateTime::Date> d, std::optional<FluentDateTime::Time> t, std::uint8_t ds,
                  std::uint8_t ts) {
    return FluentDateTime{d, t, ds, ts};
}

TEST_F(DatetimeFunctionTest, ParsesTextsAndEpochSeconds) {
    using D = FluentDateTime::Date;
    using T = FluentDateTime::Time;
    // A part that is present defaults to style 1 for dates and 2 for times. Style names are
    // matched exactly, so "Short" and the number 2 leave the default, and a timeStyle has no
    // effect on a text without a time. Days are checked against 31 and not against the month, so
    // 2024-02-31 is read. Seconds are cut towards zero: -0.9 is still 1970-01-01 00:00:00, while
    // -1 is one second before it.
    struct Case {
        FluentValue arg;
        FluentArgs opts;
        FluentDateTime expected;
    } cases[] = {
        {std::string("2024-02-31"), {}, dt(D{2024, 2, 31}, std::nullopt, 1, 255)},
        {std::string("09:30"), {}, dt(std::nullopt, T{9, 30, 0}, 255, 2)},
        {std::string(" \u3000 2024-02-01T09:30:05\u2003"), {}, dt(D{2024, 2, 1}, T{9, 30, 5}, 1, 2)},
        {std::string("2024-02-01 09:30"),
         named({{"dateStyle", std::string("full")}, {"timeStyle", std::string("medium")}}),
         dt(D{2024, 2, 1}, T{9, 30, 0}, 0, 1)},
        {std::string("2024-02-01"), named({{"dateStyle", std::string("Short")}, {"timeStyle", std::string("long")}}),
         dt(D{2024, 2, 1}, std::nullopt, 1, 255)},
        {std::string("2024-02-01"), named({{"dateStyle", fluent_number(2)}}), dt(D{2024, 2, 1}, std::nullopt, 1, 255)},
        {std::string("12:00"), named({{"timeStyle", std::string("none")}}), dt(std::nullopt, T{12, 0, 0}, 255, 255)},
        {fluent_number(0), {}, dt(D{1970, 1, 1}, T{0, 0, 0}, 1, 2)},
        {fluent_number(-1), {}, dt(D{1969, 12, 31}, T{23, 59, 59}, 1, 2)},
        {fluent_number(-0.9), {}, dt(D{1970, 1, 1}, T{0, 0, 0}, 1, 2)},
        {fluent_number(951782400), {}, dt(D{2000, 2, 29}, T{0, 0, 0}, 1, 2)},
        {fluent_number(-62135596800.0), {}, dt(D{1, 1, 1}, T{0, 0, 0}, 1, 2)},
    };
    for (const auto& c : cases) {
        FluentValue v = call(datetime_function, c.arg, c.opts);
        // Must hold before std::get, which throws when the variant holds another type.
        ASSERT_TRUE(std::holds_alternative<FluentDateTime>(v)) << debug_string(c.expected);
        EXPECT_EQ(std::get<FluentDateTime>(v), c.expected);
    }
}

TEST_F(DatetimeFunctionTest, ReturnsWhatItCannotReadUnchanged) {
    // Fields need their full two digits, hours end at 23 and minutes and seconds at 59, and
    // nothing may follow the time. A "T" without a time after it spoils the date as well.
    for (const char* text : {"2024-2-01", "2024-13-01", "2024-01-32", "2024-00-10", "24:00", "12:60", "12:00:60",
                             "1:30", "12:30:00:00", "2024-02-01T", "2024-02-01 9:30", "noon", ""}) {
        FluentValue v = call(datetime_function, std::string(text));
        EXPECT_EQ(v, FluentValue(std::string(text))) << text;
    }
    // Having no argument is an error, since there is nothing to hand back; a missing value,
    // infinity or a number too large for a date comes back as it was.
    EXPECT_TRUE(std::holds_alternative<FluentError>(datetime_function({}, {})));
    EXPECT_EQ(call(datetime_function, FluentNone{}), FluentValue(FluentNone{}));
    FluentValue inf = fluent_number(INFINITY);
    EXPECT_EQ(call(datetime_function, inf), inf);
    FluentValue huge = fluent_number(1e300);  // its year does not fit
    EXPECT_EQ(call(datetime_function, huge), huge);
}

TEST(DatetimeZoneTest, EpochSecondsShowInTheLocalZone) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Paris"));
    FluentValue v = call(datetime_function, fluent_number(1719792000));  // 2024-07-01T00:00:00Z, summer time
    // Restored before the checks, because a failing ASSERT leaves the function at once and would
    // keep Paris as the default for later tests.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    ASSERT_TRUE(std::holds_alternative<FluentDateTime>(v));
    const auto& d = std::get<FluentDateTime>(v);
    EXPECT_EQ(d.date, (FluentDateTime::Date{2024, 7, 1}));
    // Paris is two hours ahead of UTC in summer, so midnight UTC shows as 02:00 on the same day.
    EXPECT_EQ(d.time, (FluentDateTime::Time{2, 0, 0}));
}

TEST(DatetimeTest, EpochConversionSaturates) {
    // A count of seconds this far out has no date that fits, and the result is empty.
    auto low = datetime_from_epoch_seconds(-1e30, 0);
    EXPECT_FALSE(low.has_value());
    // The second argument is the zone offset in seconds. 86399 + 3600 = 89999, which is one full
    // day of 86400 and 3599 seconds over: 00:59:59 on 2 January.
    auto v = datetime_from_epoch_seconds(86399, 3600);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->date, (FluentDateTime::Date{1970, 1, 2}));
    EXPECT_EQ(v->time, (FluentDateTime::Time{0, 59, 59}));
}

TEST(DatetimeTest, PlainTextFollowsThePartsPresent) {
    using D = FluentDateTime::Date;
    using T = FluentDateTime::Time;
    // Seconds are written when they are not zero, so T{9, 30, 0} ends after the minutes and T{9,
    // 30, 5} does not.
    EXPECT_EQ(datetime_plain_text(dt(std::nullopt, T{9, 30, 0}, 255, 2)), "09:30");
    EXPECT_EQ(datetime_plain_text(dt(std::nullopt, T{9, 30, 5}, 255, 2)), "09:30:05");
    // The year is padded to four digits, with a minus sign in front for negative years. The styles
    // play no part in this form: here both are 255 and the date still shows.
    EXPECT_EQ(datetime_plain_text(dt(D{24, 2, 1}, std::nullopt, 255, 255)), "0024-02-01");
    EXPECT_EQ(datetime_plain_text(dt(D{2024, 2, 31}, T{0, 0, 0}, 0, 0)), "2024-02-31 00:00");
    EXPECT_EQ(datetime_plain_text(dt(D{-44, 3, 15}, std::nullopt, 1, 255)), "-0044-03-15");
}

TEST(DatetimeTest, LocaleTextByStyles) {
    using D = FluentDateTime::Date;
    using T = FluentDateTime::Time;
    // Civil fields show as they are, whatever the local zone.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Tokyo"));
    // The destructor puts the host's zone back when the test ends, also if an exception leaves it
    // early.
    struct Restore {
        ~Restore() { icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone()); }
    } restore;
    FluentBundle en("en"), fr("fr"), de("de");
    // CLDR puts a narrow no-break space, U+202F, before AM and PM, so an ordinary space in the
    // expected text would not match.
    EXPECT_EQ(datetime_text(dt(D{2024, 2, 1}, T{9, 30, 0}, 1, 2), en), "Feb 1, 2024, 9:30\u202FAM");
    EXPECT_EQ(datetime_text(dt(D{2024, 2, 1}, std::nullopt, 0, 255), en), "February 1, 2024");
    EXPECT_EQ(datetime_text(dt(D{2024, 2, 1}, std::nullopt, 2, 255), en), "2/1/24");
    EXPECT_EQ(datetime_text(dt(std::nullopt, T{21, 5, 7}, 255, 1), en), "9:05:07\u202FPM");
    EXPECT_EQ(datetime_text(dt(std::nullopt, T{21, 5, 7}, 255, 0), en), "9:05:07\u202FPM");  // no zone to name
    EXPECT_EQ(datetime_text(dt(D{2024, 2, 1}, std::nullopt, 0, 255), fr), "1 f\u00E9vrier 2024");
    EXPECT_EQ(datetime_text(dt(std::nullopt, T{21, 5, 0}, 255, 2), de), "21:05");
    // Before the Gregorian reform the calendar stays proleptic Gregorian.
    EXPECT_EQ(datetime_text(dt(D{1000, 1, 1}, std::nullopt, 0, 255), en), "January 1, 1000");
    // A date past the end of its month is shown as written.
    EXPECT_EQ(datetime_text(dt(D{2024, 2, 31}, std::nullopt, 1, 255), en), "2024-02-31");
    // With both styles at 255 there is no locale form to choose, so the plain ISO-like text is
    // used.
    EXPECT_EQ(datetime_text(dt(D{2024, 2, 1}, std::nullopt, 255, 255), en), "2024-02-01");
}

TEST(DatetimeTest, ValueDebugFormAndEquality) {
    FluentDateTime a = dt(FluentDateTime::Date{2024, 2, 31}, std::nullopt, 1, 255);
    // The debug form shows the fields as stored, so the impossible 31 February and the style 255
    // can be seen as they are.
    EXPECT_EQ(debug_string(a), "FluentDateTime { date: Some(2024-02-31), time: None, date_style: 1, time_style: 255 }");
    FluentDateTime b = a;
    EXPECT_EQ(a, b);
    // Changing the copy makes the two unequal and leaves a without a time, so the copy shares no
    // state with its source.
    b.time = FluentDateTime::Time{1, 2, 3};
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.time.has_value());
}

TEST(DatetimeTest, CatalogUseGoesThroughTheBundle) {
    // The whole path from source text to output: the map builds a bundle per locale, finds the
    // message by id and calls DATETIME with the caller's argument.
    auto map = bundle_map_build(std::vector<CatalogSource>{
        {"en", "when = On { DATETIME($d, dateStyle: \"long\") }\nbad = { DATETIME($d) }\n"}});
    FluentArgs args;
    args.set("d", std::string("2024-02-01"));
    // The date follows the text "On ", so it gets isolation marks.
    EXPECT_EQ(bundle_map_format(map, "en", "when", &args), "On \u2068February 1, 2024\u2069");
    args.set("d", std::string("tomorrow"));
    // DATETIME hands back a text it cannot read, so the user sees "tomorrow" and not an error
    // form; it stands alone in the pattern and has no marks.
    EXPECT_EQ(bundle_map_format(map, "en", "bad", &args), "tomorrow");
}

}  // namespace
