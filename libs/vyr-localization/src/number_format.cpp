// Numbers: NUMBER's options, exact decimal rounding (half to even on the
// shortest round-trip decimal), locale digits from the CLDR formatter, percent
// affixes, and plural categories.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <unicode/decimfmt.h>
#include <unicode/unistr.h>

#include "intl_cache.hpp"
#include "vyr/l10n/format.hpp"

namespace vyr::l10n {

namespace {

// Turns numbers into locale text and picks their plural category. The digits are settled first:
// shortest_decimal writes the double out, and decimal_for_display shifts for percent, rounds and
// pads, so ICU receives digits that are already final. format_decimal then finds a cached entry
// for the grouping and digit counts, and either joins the locale's symbols itself or calls the ICU
// formatter; it does the former only where probe texts matched ICU's exactly. value_formatter adds
// percent affixes last, since they can depend on the digits that came out. Plural selection uses
// the same digits unless the number is a plain integer.
constexpr std::uint32_t MaxFraction = 20;
constexpr std::uint32_t MaxInteger = 21;
constexpr std::uint32_t MaxSignificant = 21;

std::uint32_t option_count(double v) {
    // Written as a negated test because NaN fails every comparison and so lands here too.
    if (!(v > 0)) return 0;  // negative and NaN
    // Converting a double that does not fit the integer type is undefined, so large values and
    // infinity are capped before the cast. Others are truncated: 2.9 gives 2.
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

bool all_zero(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
}

void strip_leading_zeros(std::string& integer) {
    std::size_t nz = integer.find_first_not_of('0');
    // An all-zero integer keeps one digit, which DecimalText requires and most_significant relies
    // on when it compares with "0".
    if (nz == std::string::npos) integer = "0";
    else if (nz > 0) integer.erase(0, nz);
}

// Rounds half to even so that the last kept digit sits at `position`
// (0 units, -1 tenths, 2 hundreds).
void round_at(DecimalText& d, int position) {
    // 1234.5678 at position -2 gives keep = 4 + 2 = 6: "123456" stays, the next digit 7 rounds it
    // up to "123457", and the split after four digits gives 1234.57.
    const int int_len = static_cast<int>(d.integer.size());
    const int keep = int_len - position;  // digits of integer + fraction that stay
    // Nothing lies beyond the kept digits, so the number is left as it is; padding is the caller's
    // job.
    if (keep >= int_len + static_cast<int>(d.fraction.size())) return;
    std::string all = d.integer + d.fraction;
    bool up = false;
    // A negative keep means the rounding unit is more than ten times the number's leading place,
    // so the result is zero and there is no digit to inspect.
    if (keep >= 0) {
        char first = all[keep];
        bool rest_nonzero = !all_zero(std::string_view(all).substr(keep + 1));
        bool prev_odd = keep > 0 && ((all[keep - 1] - '0') & 1);
        // An exact half goes to the even neighbour: 2.5 at position 0 stays 2 and 3.5 becomes 4,
        // while 2.51 becomes 3 because a non-zero digit follows the 5. With nothing kept, the
        // previous digit counts as an even 0.
        up = first > '5' || (first == '5' && (rest_nonzero || prev_odd));
    }
    std::string kept = keep > 0 ? all.substr(0, keep) : std::string();
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i >= 0) ++kept[i];
        else {
            kept.insert(kept.begin(), '1');
            // A carry past the first digit; when nothing was kept the unit is 10^position.
        }
    }
    // 9.96 at position -1 keeps "99", which carries to "100". The extra digit raises the integer
    // length from 1 to 2, giving 10.0 and not 1.00.
    int kept_int = int_len + (static_cast<int>(kept.size()) - std::max(keep, 0));  // carry adds one
    if (position > 0) {
        // Rounding left of the units puts zeros back for the dropped places: 1251 at position 2
        // keeps "12", rounds up to "13" and becomes 1300.
        d.integer = kept.empty() ? "0" : kept + std::string(position, '0');
        d.fraction.clear();
    } else if (kept_int <= 0) {
        d.integer = "0";
        d.fraction = kept;
    } else {
        d.integer = kept.substr(0, kept_int);
        d.fraction = kept.substr(kept_int);
    }
    strip_leading_zeros(d.integer);
}

void drop_trailing_zeros(std::string& fraction) {
    std::size_t end = fraction.find_last_not_of('0');
    fraction.resize(end == std::string::npos ? 0 : end + 1);
}

// Position of the most significant non-zero digit; 0 for zero.
int most_significant(const DecimalText& d) {
    // Positions count as in round_at: 1234 gives 3 and 0.0045 gives -3.
    if (d.integer != "0") return static_cast<int>(d.integer.size()) - 1;
    std::size_t nz = d.fraction.find_first_not_of('0');
    if (nz == std::string::npos) return 0;
    return -static_cast<int>(nz) - 1;
}

// The locale-free form with '.' and no grouping. It is what ICU's formatDecimal parses, and also
// the text shown when the locale has no formatter.
std::string plain_decimal(const DecimalText& d) {
    std::string s;
    if (d.negative) s += '-';
    s += d.integer;
    if (!d.fraction.empty()) (s += '.') += d.fraction;
    return s;
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void shortest_decimal(double v, DecimalText& d) {
    // The fewest significant digits that read back as v, then placed by the exponent.
    char buf[64];
    // Without a precision argument, to_chars writes the fewest digits that round-trip, so 0.1
    // yields 1e-01 and not the long binary expansion. The value must be finite, since the parsing
    // below expects an 'e'.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    d.negative = !s.empty() && s[0] == '-';
    if (d.negative) s.remove_prefix(1);
    std::size_t e = s.find('e');
    int exponent = 0;
    // from_chars does not accept a leading '+', so it is stepped over; a '-' is left for it to
    // read.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    std::string digits;
    digits.reserve(e);
    for (char c : s.substr(0, e))
        if (c != '.') digits += c;
    // 1234.5 is written 1.2345e+03, so point is 4 and the digits split into "1234" and "5". For
    // 0.05 the exponent is -2 and point is -1, so one zero goes before the 5. For 1e21 point is
    // 22, so 21 zeros follow the 1.
    const int point = exponent + 1;  // integer digits
    if (point <= 0) {
        d.integer = "0";
        d.fraction.assign(static_cast<std::size_t>(-point), '0');
        d.fraction += digits;
    } else if (point >= static_cast<int>(digits.size())) {
        d.integer = digits;
        d.integer.append(static_cast<std::size_t>(point) - digits.size(), '0');
        d.fraction.clear();
    } else {
        d.integer = digits.substr(0, static_cast<std::size_t>(point));
        d.fraction = digits.substr(static_cast<std::size_t>(point));
    }
    if (d.fraction.find_first_not_of('0') == std::string::npos) d.fraction.clear();
}

bool decimal_for_display(const FluentNumber& number, DecimalText& d) {
    const double v = number.value;
    if (!std::isfinite(v)) return false;
    const NumberOptions& o = number.options;
    shortest_decimal(v, d);
    if (o.style == NumberOptions::Style::Percent) {
        // Multiplies by 100 by moving two digits across the point, which keeps the value exact
        // where a floating-point product could add error. 0.125 becomes "012" and "5", then 12.5
        // once the leading zero is stripped; 0.5 is filled to "50" first.
        std::string moved = d.fraction.substr(0, std::min<std::size_t>(2, d.fraction.size()));
        moved.resize(2, '0');
        d.integer += moved;
        d.fraction.erase(0, std::min<std::size_t>(2, d.fraction.size()));
        strip_leading_zeros(d.integer);
    }

    // Either significant-digit option switches off the fraction-digit options altogether.
    if (o.minimum_significant_digits || o.maximum_significant_digits) {
        const int u = most_significant(d);
        if (o.maximum_significant_digits) {
            int m = static_cast<int>(std::clamp<std::uint32_t>(*o.maximum_significant_digits, 1, MaxSignificant));
            // The last kept digit sits m - 1 places below the leading one: 1234.5 with a maximum
            // of 3 has u = 3, rounds at position 1 and gives 1230.
            round_at(d, u - m + 1);
            drop_trailing_zeros(d.fraction);
        }
        if (o.minimum_significant_digits) {
            int m = static_cast<int>(std::clamp<std::uint32_t>(*o.minimum_significant_digits, 1, MaxSignificant));
            int low = u - m + 1;
            // 1.5 with a minimum of 3 has low = -2, so the fraction is filled to "50". Digits
            // already there are never cut.
            if (low < 0 && static_cast<int>(d.fraction.size()) < -low) d.fraction.resize(-low, '0');
        }
    } else {
        const std::uint32_t f = o.minimum_fraction_digits.value_or(0);
        // Without a maximum, percent shows just the minimum number of fraction digits and other
        // styles up to three. So 0.125 as a percent is 12.5 and rounds half to even to 12, while
        // 1.23456 becomes 1.235.
        const std::uint32_t max = o.maximum_fraction_digits                  ? *o.maximum_fraction_digits
                                  : o.style == NumberOptions::Style::Percent ? f
                                                                             : std::max<std::uint32_t>(3, f);
        round_at(d, -static_cast<int>(std::min(max, MaxFraction)));
        drop_trailing_zeros(d.fraction);
        std::size_t pad = std::min(f, MaxFraction);
        if (d.fraction.size() < pad) d.fraction.resize(pad, '0');
    }

    if (o.minimum_integer_digits && *o.minimum_integer_digits > 0) {
        std::size_t n = std::min(*o.minimum_integer_digits, MaxInteger);
        // Has to come after rounding, because round_at strips leading zeros: 7 with a minimum of 3
        // becomes "007".
        if (d.integer.size() < n) d.integer.insert(0, n - d.integer.size(), '0');
    }
    // Checked last, so that a value which only became zero by rounding loses its sign too: -0.0004
    // at three digits shows as 0.
    if (d.negative && all_zero(d.integer) && all_zero(d.fraction)) d.negative = false;
    return true;
}

PercentAffixes percent_affixes(std::string_view tag, std::string_view digits) {
    // U+0660..U+0669 in UTF-8: D9 A0 .. D9 A9
    for (std::size_t i = 0; i + 1 < digits.size(); ++i) {
        auto b0 = static_cast<unsigned char>(digits[i]);
        auto b1 = static_cast<unsigned char>(digits[i + 1]);
        if (b0 == 0xD9 && b1 >= 0xA0 && b1 <= 0xA9) return {"", "\xD9\xAA"};  // U+066A
    }
    std::size_t sep = tag.find_first_of("-_");
    std::string_view lang = tag.substr(0, sep);
    std::string_view region;
    if (sep != std::string_view::npos) {
        std::string_view rest = tag.substr(sep + 1);
        std::string_view second = rest.substr(0, rest.find_first_of("-_"));
        // Only the subtag right after the language counts as a region, and only if it has two
        // letters: "fr-CH" gives CH, while in "de-Latn" the four-letter subtag is passed over.
        if (second.size() == 2 && is_ascii_alpha(second[0]) && is_ascii_alpha(second[1])) region = second;
    }
    if (lang == "fr") return region == "CH" ? PercentAffixes{"", "%"} : PercentAffixes{"", "\xE2\x80\xAF%"};
    if (lang == "de")
        return region == "CH" || region == "LI" ? PercentAffixes{"", "%"} : PercentAffixes{"", "\xC2\xA0%"};
    for (std::string_view l : {"es", "ca", "sv", "nb", "nn", "no", "da", "fi", "ru", "cs", "sk"})
        if (lang == l) return {"", "\xC2\xA0%"};
    if (lang == "tr") return {"%", ""};
    if (lang == "eu") return {"%\xC2\xA0", ""};
    return {"", "%"};
}

// Overwrites just the options that are named, so those already carried by the number survive.
// Unknown names and values of the wrong type are ignored without an error.
void merge_number_options(NumberOptions& o, const FluentArgs& named) {
    for (const auto& [key, value] : named) {
        const auto* text = std::get_if<std::string>(&value);
        const auto* num = std::get_if<FluentNumber>(&value);
        if (key == "currency" && text) {
            o.currency = *text;
        } else if (key == "currencyDisplay" && text) {
            o.currency_display = *text == "code"   ? NumberOptions::CurrencyDisplay::Code
                                 : *text == "name" ? NumberOptions::CurrencyDisplay::Name
                                                   : NumberOptions::CurrencyDisplay::Symbol;
        } else if (key == "useGrouping" && text) {
            // Any text other than "false" turns grouping on; likewise an unknown style falls back
            // to decimal and an unknown type to cardinal.
            o.use_grouping = *text != "false";
        } else if (key == "style" && text) {
            o.style = *text == "currency"  ? NumberOptions::Style::Currency
                      : *text == "percent" ? NumberOptions::Style::Percent
                                           : NumberOptions::Style::Decimal;
        } else if (key == "type" && text) {
            o.type = *text == "ordinal" ? NumberOptions::PluralType::Ordinal : NumberOptions::PluralType::Cardinal;
        } else if (num) {
            std::uint32_t n = option_count(num->value);
            if (key == "minimumIntegerDigits") o.minimum_integer_digits = n;
            else if (key == "minimumFractionDigits") o.minimum_fraction_digits = n;
            else if (key == "maximumFractionDigits") o.maximum_fraction_digits = n;
            else if (key == "minimumSignificantDigits") o.minimum_significant_digits = n;
            else if (key == "maximumSignificantDigits") o.maximum_significant_digits = n;
        }
    }
}

namespace {

std::optional<double> parse_number_text(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    // The sign is taken by hand because from_chars rejects '+'. A second sign is refused below, as
    // from_chars would otherwise read the '-' in "+-5".
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // The parenthesis test keeps out the "nan(...)" form. Plain "inf" and "nan" still parse, and
    // decimal_for_display turns them down later.
    if (s.empty() || s[0] == '+' || s[0] == '-' || s.find('(') != std::string_view::npos) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole text must be used, so "12px" fails, and so does an out-of-range value such as
    // 1e999.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return negative ? -v : v;
}

}  // namespace

FluentValue number_function(std::span<const FluentValue> positional, const FluentArgs& named) {
    if (positional.empty()) return FluentError{};
    FluentNumber n;
    if (const auto* num = std::get_if<FluentNumber>(&positional[0])) {
        // Copies the options along with the value, so a number that has already been through this
        // function keeps its earlier settings unless they are named again.
        n = *num;
    } else if (const auto* text = std::get_if<std::string>(&positional[0])) {
        auto v = parse_number_text(*text);
        if (!v) return FluentError{};
        n.value = *v;
    } else {
        return FluentError{};
    }
    merge_number_options(n.options, named);
    return n;
}

bool value_formatter(const FluentValue& value, const FluentBundle& bundle, std::string& out) {
    const auto* n = std::get_if<FluentNumber>(&value);
    if (!n) return false;
    DecimalText d;
    if (!decimal_for_display(*n, d)) return false;
    // The buffer may already hold other text, so the start is remembered: the affix scan must see
    // this number alone, and the prefix goes in front of it.
    const std::size_t start = out.size();
    if (!bundle.intl().format_decimal(d, n->options.use_grouping, out)) out += plain_decimal(d);
    if (n->options.style == NumberOptions::Style::Percent) {
        PercentAffixes a = percent_affixes(bundle.locale(), std::string_view(out).substr(start));
        out.insert(start, a.prefix);
        out += a.suffix;
    }
    return true;
}

// The returned pointer is valid only until the next new key, since numbers_ may then reallocate.
// The formatter is held on the heap, so the pointer number_formatter hands out outlives such a
// move.
IntlCache::NumberEntry* IntlCache::number_entry(bool grouping, std::uint32_t fraction, std::uint32_t integer) {
    NumberKey key{grouping, fraction, integer};
    for (auto& e : numbers_)
        if (e.key == key) return &e;
    auto f = std::make_unique<icu::number::LocalizedNumberFormatter>(
        icu::number::NumberFormatter::withLocale(locale_)
            .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
            .precision(
                icu::number::Precision::minMaxFraction(static_cast<int32_t>(fraction), static_cast<int32_t>(fraction)))
            .integerWidth(
                icu::number::IntegerWidth::zeroFillTo(static_cast<int32_t>(std::max<std::uint32_t>(integer, 1))))
            .roundingMode(UNUM_ROUND_HALFEVEN));
    UErrorCode status = U_ZERO_ERROR;
    // The builder chain keeps its errors inside the object until asked. An entry with a null
    // formatter is stored as well, so the failure is not retried for this key.
    if (f->copyErrorTo(status); U_FAILURE(status)) f.reset();
    NumberEntry entry{key, std::move(f), false};
    // The symbol renderer stands in for the formatter only where it gives the same text.
    const Symbols& sym = symbols();
    if (entry.formatter && sym.usable) {
        static constexpr std::string_view ints = "9876543210987654321098";
        static constexpr std::string_view fracs = "1234567890123456789012";
        bool same = true;
        std::string mine, theirs;
        // Every decimal this entry formats has exactly `integer` integer digits.
        const std::size_t len = std::max<std::uint32_t>(integer, 1);
        // Bit 0 of variant is the sign and bit 1 selects zero padding. For 4 integer and 2
        // fraction digits the probes are 9876.12, -9876.12, 0005.12 and -0005.12, which covers
        // minus, grouping and grouped padding.
        for (int variant = 0; variant < 4 && same; ++variant) {
            DecimalText d;
            d.negative = variant & 1;
            if (variant & 2) {
                d.integer.assign(len - 1, '0');
                d.integer += '5';
            } else {
                d.integer.assign(ints.substr(0, std::min(len, ints.size())));
                d.integer.resize(len, '7');
            }
            d.fraction.assign(fracs.substr(0, std::min<std::size_t>(fraction, fracs.size())));
            d.fraction.resize(fraction, '3');
            mine.clear();
            theirs.clear();
            render(sym, d, grouping, mine);
            // One mismatch or ICU error is enough to keep this key on the formatter.
            same = icu_format(*entry.formatter, plain_decimal(d), theirs) && mine == theirs;
        }
        entry.fast = same;
    }
    numbers_.push_back(std::move(entry));
    return &numbers_.back();
}

const icu::number::LocalizedNumberFormatter* IntlCache::number_formatter(bool grouping, std::uint32_t fraction,
                                                                         std::uint32_t integer) {
    return number_entry(grouping, fraction, integer)->formatter.get();
}

bool IntlCache::icu_format(const icu::number::LocalizedNumberFormatter& f, std::string_view plain,
                           std::string& out) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::number::FormattedNumber formatted =
        f.formatDecimal(icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status);
    if (U_FAILURE(status)) return false;
    icu::UnicodeString text = formatted.toTempString(status);
    if (U_FAILURE(status)) return false;
    icu::StringByteSink<std::string> sink(&out);
    text.toUTF8(sink);
    return true;
}

const IntlCache::Symbols& IntlCache::symbols() {
    if (symbols_tried_) return symbols_;
    // Set before any work, so a failed attempt is not repeated. Each early return below leaves
    // symbols_ at its default, where usable is false and all keys go through ICU.
    symbols_tried_ = true;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(locale_, status));
    // createInstance returns the base type and may produce another kind of formatter; the class ID
    // is compared because the static_cast below is valid only for a DecimalFormat.
    if (U_FAILURE(status) || !nf || nf->getDynamicClassID() != icu::DecimalFormat::getStaticClassID()) return symbols_;
    const auto& df = static_cast<const icu::DecimalFormat&>(*nf);
    const icu::DecimalFormatSymbols* dfs = df.getDecimalFormatSymbols();
    if (!dfs) return symbols_;
    Symbols s;
    auto utf8 = [](const icu::UnicodeString& u) {
        std::string o;
        u.toUTF8String(o);
        return o;
    };
    s.digits[0] = utf8(dfs->getConstSymbol(icu::DecimalFormatSymbols::kZeroDigitSymbol));
    // The enum lists one to nine in a row but keeps zero elsewhere, hence its separate line above.
    for (int i = 1; i <= 9; ++i)
        s.digits[i] = utf8(dfs->getConstSymbol(static_cast<icu::DecimalFormatSymbols::ENumberFormatSymbol>(
            icu::DecimalFormatSymbols::kOneDigitSymbol + i - 1)));
    s.decimal = utf8(dfs->getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    s.group = utf8(dfs->getConstSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    icu::UnicodeString text;
    df.getPositivePrefix(text);
    // render can put nothing around the digits except a minus text in front, so a locale with any
    // other prefix or suffix is not usable.
    bool plain_positive = text.isEmpty();
    df.getPositiveSuffix(text);
    plain_positive = plain_positive && text.isEmpty();
    df.getNegativeSuffix(text);
    plain_positive = plain_positive && text.isEmpty();
    df.getNegativePrefix(text);
    s.minus = utf8(text);
    s.primary = df.isGroupingUsed() ? df.getGroupingSize() : 0;
    // Some locales group differently above the first group, as in 12,34,567 with primary 3 and
    // secondary 2. Falling back to primary keeps the modulo in render from dividing by zero.
    s.secondary = df.getSecondaryGroupingSize() > 0 ? df.getSecondaryGroupingSize() : s.primary;
    // The minimum grouping digits as the formatter applies them.
    auto f = icu::number::NumberFormatter::withLocale(locale_).grouping(UNUM_GROUPING_AUTO);
    if (s.primary > 0) {
        // Finds the minimum by formatting ever longer runs of ones. With primary 3, "1111" shown
        // as "1,111" gives 1; if only "11111" gets a separator the answer is 2. If none of the
        // four does, it ends at 5.
        for (int m = 1; m <= 4; ++m) {
            std::string digits(static_cast<std::size_t>(s.primary + m), '1');
            std::string shown;
            if (!icu_format(f, digits, shown)) return symbols_;
            if (shown.find(s.group) != std::string::npos) {
                s.min_grouping = m;
                break;
            }
            s.min_grouping = m + 1;
        }
    }
    for (const auto& d : s.digits)
        if (d.empty()) return symbols_;
    s.usable = plain_positive && !s.decimal.empty() && !s.group.empty();
    symbols_ = std::move(s);
    return symbols_;
}

void IntlCache::render(const Symbols& sym, const DecimalText& d, bool grouping, std::string& out) const {
    if (d.negative) out += sym.minus;
    const int n = static_cast<int>(d.integer.size());
    // The digits ahead of the first separator must reach the minimum: with primary 3 and a minimum
    // of 2, 1234 stays ungrouped (1 < 2) and 12345 is grouped.
    const bool group = grouping && sym.primary > 0 && n - sym.primary >= sym.min_grouping;
    for (int i = 0; i < n; ++i) {
        out += sym.digits[static_cast<std::size_t>(d.integer[static_cast<std::size_t>(i)] - '0')];
        const int position = n - 1 - i;  // magnitude of this digit
        if (group && position > 0) {
            int p = position - sym.primary;
            // For 1234567 with sizes 3 and 2, separators follow the digits at positions 5 and 3,
            // where p is 2 and 0, giving 12,34,567.
            if (p >= 0 && p % sym.secondary == 0) out += sym.group;
        }
    }
    if (!d.fraction.empty()) {
        out += sym.decimal;
        for (char c : d.fraction) out += sym.digits[static_cast<std::size_t>(c - '0')];
    }
}

bool IntlCache::format_decimal(const DecimalText& d, bool grouping, std::string& out) {
    // Keyed by the exact digit counts, because the probes in number_entry vouch for the symbol
    // renderer only at those lengths.
    NumberEntry* e = number_entry(grouping, static_cast<std::uint32_t>(d.fraction.size()),
                                  static_cast<std::uint32_t>(d.integer.size()));
    if (e->fast) {
        // symbols_ can be read directly: fast is set only after symbols() has filled it.
        render(symbols_, d, grouping, out);
        return true;
    }
    if (!e->formatter) return false;
    return icu_format(*e->formatter, plain_decimal(d), out);
}

icu::PluralRules* IntlCache::plural_rules(NumberOptions::PluralType type) {
    std::size_t i = type == NumberOptions::PluralType::Ordinal ? 1 : 0;
    if (!plurals_tried_[i]) {
        // A failed load leaves the slot null and is not tried again; plural_category then answers
        // "other".
        plurals_tried_[i] = true;
        UErrorCode status = U_ZERO_ERROR;
        plurals_[i].reset(
            icu::PluralRules::forLocale(locale_, i ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL, status));
        if (U_FAILURE(status)) plurals_[i].reset();
    }
    return plurals_[i].get();
}

std::string_view IntlCache::plural_category(const FluentNumber& number) {
    icu::PluralRules* rules = plural_rules(number.options.type);
    const double v = number.value;
    if (!rules || !std::isfinite(v)) return "other";
    const NumberOptions& o = number.options;
    const bool plain = !o.minimum_fraction_digits && !o.maximum_fraction_digits && !o.minimum_significant_digits &&
                       !o.maximum_significant_digits && o.style != NumberOptions::Style::Percent;
    auto select = [&]() -> icu::UnicodeString {
        // Fraction digits can change the category: in English 1 is "one" but 1.0 is "other". A
        // double cannot carry that trailing zero, so only whole numbers without digit options are
        // selected by value.
        if (plain && v == std::trunc(v) && std::fabs(v) < 1e15) return rules->select(v);
        // Operands of the number as shown (fraction digits count), without the percent scaling.
        FluentNumber shown = number;
        shown.options.style = NumberOptions::Style::Decimal;
        DecimalText d;
        // The result needs no check, as the value was found finite above.
        decimal_for_display(shown, d);
        const auto* f = number_formatter(false, static_cast<std::uint32_t>(d.fraction.size()), 1);
        std::string text = plain_decimal(d);
        UErrorCode status = U_ZERO_ERROR;
        if (f) {
            auto formatted = f->formatDecimal(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString k = rules->select(formatted, status);
                if (U_SUCCESS(status)) return k;
            }
        }
        // Reached when there is no formatter or ICU reports an error; the bare value then decides,
        // without its visible fraction digits.
        return rules->select(v);
    };
    const icu::UnicodeString keyword = select();
    // The six CLDR categories differ in length or first letter.
    switch (keyword.length()) {
        case 3: return keyword[0] == u'o' ? "one" : keyword[0] == u't' ? "two" : keyword[0] == u'f' ? "few" : "other";
        case 4: return keyword[0] == u'z' ? "zero" : keyword[0] == u'm' ? "many" : "other";
        default: return "other";
    }
}

}  // namespace vyr::l10n
