#pragma once
// The message formatter: catalog texts in Fluent syntax are parsed once into a
// FluentResource, added to a FluentBundle of one locale, and their patterns are
// resolved against named arguments without reparsing.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "vyr/l10n/fluent_ast.hpp"

namespace vyr::l10n {

// Options of a number value, named as the NUMBER function's options.
struct NumberOptions {
    enum class Style : std::uint8_t { Decimal, Currency, Percent };
    enum class CurrencyDisplay : std::uint8_t { Symbol, Code, Name };
    enum class PluralType : std::uint8_t { Cardinal, Ordinal };

    Style style = Style::Decimal;
    std::string currency;
    CurrencyDisplay currency_display = CurrencyDisplay::Symbol;
    bool use_grouping = true;
    std::optional<std::uint32_t> minimum_integer_digits;
    std::optional<std::uint32_t> minimum_fraction_digits;
    std::optional<std::uint32_t> maximum_fraction_digits;
    std::optional<std::uint32_t> minimum_significant_digits;
    std::optional<std::uint32_t> maximum_significant_digits;
    PluralType type = PluralType::Cardinal;

    friend bool operator==(const NumberOptions&, const NumberOptions&) = default;
};

struct FluentNumber {
    double value = 0;
    NumberOptions options;
    friend bool operator==(const FluentNumber&, const FluentNumber&) = default;
};

// A civil date and/or time with the styles it is shown in (codes: 0 long, 1 medium, 2 short, 255 none).
struct FluentDateTime {
    struct Date {
        std::int32_t year = 1970;
        std::uint8_t month = 1;
        std::uint8_t day = 1;
        friend bool operator==(const Date&, const Date&) = default;
    };
    struct Time {
        std::uint8_t hour = 0;
        std::uint8_t minute = 0;
        std::uint8_t second = 0;
        friend bool operator==(const Time&, const Time&) = default;
    };
    static constexpr std::uint8_t Long = 0, Medium = 1, Short = 2, None = 255;

    std::optional<Date> date;
    std::optional<Time> time;
    std::uint8_t date_style = None;
    std::uint8_t time_style = None;
    friend bool operator==(const FluentDateTime&, const FluentDateTime&) = default;
};

// "FluentDateTime { date: Some(2024-02-31), time: None, date_style: 1, time_style: 255 }"
std::string debug_string(const FluentDateTime& value);
std::ostream& operator<<(std::ostream& out, const FluentDateTime& value);

struct FluentNone {
    friend bool operator==(FluentNone, FluentNone) = default;
};
// The value of a failed function call or expression.
struct FluentError {
    friend bool operator==(FluentError, FluentError) = default;
};

using FluentValue = std::variant<FluentNone, FluentError, std::string, FluentNumber, FluentDateTime>;

inline FluentValue fluent_number(double value) { return FluentNumber{value, {}}; }

// Named arguments, kept sorted by name; setting a name again replaces its value.
class FluentArgs {
public:
    FluentArgs() = default;
    void reserve(std::size_t n) { entries_.reserve(n); }
    void set(std::string name, FluentValue value);
    const FluentValue* get(std::string_view name) const noexcept;
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    auto begin() const noexcept { return entries_.begin(); }
    auto end() const noexcept { return entries_.end(); }
    void clear() noexcept { entries_.clear(); }

private:
    std::vector<std::pair<std::string, FluentValue>> entries_;
};

// How deep placeables and calls may nest in catalog text; deeper input is a
// syntax error, so that hostile text cannot exhaust the stack.
inline constexpr std::size_t kMaxNestingDepth = 64;

struct ParseError {
    std::size_t offset = 0;
    std::string message;
};

// A parsed catalog text. Parsing never fails as a whole: entries that do not
// parse become junk, one error each; a broken attribute line is junk of its own
// and leaves the rest of its message.
class FluentResource {
public:
    static std::shared_ptr<const FluentResource> parse(std::string_view text);

    const ast::Resource& ast() const noexcept { return ast_; }
    std::vector<ParseError> errors() const;

private:
    ast::Resource ast_;
};

// What went wrong while resolving a pattern; collected for the caller, never thrown.
struct ResolverError {
    // clang-format off
    enum class Kind : std::uint8_t { UnknownVariable, UnknownMessage, UnknownTerm, UnknownFunction,
                                     UnknownAttribute, NoValue, Cyclic, TooManyPlaceables, FunctionError };
    // clang-format on
    Kind kind;
    std::string name;
};

struct OverridingError {
    std::string id;  // with a leading '-' for terms
};

class FluentBundle;
class IntlCache;

using FluentFunction = std::function<FluentValue(std::span<const FluentValue> positional, const FluentArgs& named)>;
// Appends the text of a value and answers true, or answers false to leave the
// value to the formatter's own rendering.
using ValueFormatter = std::function<bool(const FluentValue& value, const FluentBundle& bundle, std::string& out)>;

class FluentBundle {
public:
    // The locale as a language tag; an unparsable tag gives "en".
    explicit FluentBundle(std::string_view locale);
    ~FluentBundle();
    FluentBundle(FluentBundle&&) noexcept;
    FluentBundle& operator=(FluentBundle&&) noexcept;

    const std::string& locale() const noexcept { return locale_; }
    IntlCache& intl() const noexcept { return *intl_; }

    // Adds the entries; an id already present keeps its first definition.
    std::vector<OverridingError> add_resource(std::shared_ptr<const FluentResource> resource);
    // Fails (answers false) when a function of that name exists.
    bool add_function(std::string name, FluentFunction function);
    void set_formatter(ValueFormatter formatter) { formatter_ = std::move(formatter); }
    void set_use_isolating(bool isolate) noexcept { use_isolating_ = isolate; }
    bool use_isolating() const noexcept { return use_isolating_; }

    const ast::Message* get_message(std::string_view id) const noexcept;
    const ast::Term* get_term(std::string_view id) const noexcept;
    bool has_message(std::string_view id) const noexcept { return get_message(id) != nullptr; }
    const FluentFunction* get_function(std::string_view name) const noexcept;
    const ValueFormatter& formatter() const noexcept { return formatter_; }

    // Appends the resolved pattern to out. Errors are appended to errors when given.
    void format_pattern(const ast::Pattern& pattern, const FluentArgs* args, std::string& out,
                        std::vector<ResolverError>* errors = nullptr) const;
    std::string format_pattern(const ast::Pattern& pattern, const FluentArgs* args,
                               std::vector<ResolverError>* errors = nullptr) const;

    // The text of a value as a placeable shows it: the value formatter first, else the built-in rendering.
    void write_value(const FluentValue& value, std::string& out) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    template <class T>
    using Map = std::unordered_map<std::string, T, Hash, std::equal_to<>>;

    std::string locale_;
    std::vector<std::shared_ptr<const FluentResource>> resources_;
    Map<const ast::Message*> messages_;
    Map<const ast::Term*> terms_;
    Map<FluentFunction> functions_;
    ValueFormatter formatter_;
    bool use_isolating_ = true;
    std::unique_ptr<IntlCache> intl_;
};

// The built-in number text: the shortest round-trip decimal, padded to the
// minimum fraction digits; "NaN", "inf" and "-inf" for values that are not finite.
std::string default_number_text(const FluentNumber& number);

}  // namespace vyr::l10n
