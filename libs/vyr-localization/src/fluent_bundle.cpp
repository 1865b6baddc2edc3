// Bundles and pattern resolution. A pattern is resolved straight from the
// parsed tree; placeables are wrapped in U+2068 ... U+2069 unless the pattern is
// a single placeable. A reference that cannot be resolved shows as its source
// form in braces ("{$name}", "{msg}", "{-term}", "{FUNC()}").

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include <fmt/format.h>
#include <unicode/locid.h>

#include "intl_cache.hpp"
#include "vyr/l10n/fluent.hpp"

namespace vyr::l10n {

namespace {

// Opens a first-strong isolate: the direction of the enclosed text comes from its own first strong
// character and does not disturb the text around it.
constexpr std::string_view Fsi = "\xE2\x81\xA8";  // U+2068
constexpr std::string_view Pdi = "\xE2\x81\xA9";  // U+2069
// Counted over one whole format call, nested patterns included, because they share a Scope. It
// bounds the work when messages refer to others many times over.
constexpr int MaxPlaceables = 100;

// Accepts "en_US" as well as "en-US". A tag that ICU rejects, or one without a language, becomes
// "en" in both the result and canonical, so the two agree.
icu::Locale parse_locale(std::string_view tag, std::string& canonical) {
    std::string t(tag);
    std::replace(t.begin(), t.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icu::Locale::forLanguageTag(t, status);
    if (U_FAILURE(status) || t.empty() || loc.isBogus() || std::string_view(loc.getLanguage()).empty()) {
        canonical = "en";
        return icu::Locale("en");
    }
    status = U_ZERO_ERROR;
    canonical = loc.toLanguageTag<std::string>(status);
    // The locale itself is usable here, so only its name falls back to the tag as given.
    if (U_FAILURE(status) || canonical.empty()) canonical = t;
    return loc;
}

// State of one format call, living on the stack of format_pattern and passed by reference through
// all the write and resolve functions.
struct Scope {
    const FluentBundle& bundle;
    const FluentArgs* args;
    const FluentArgs* local_args = nullptr;  // set while a term is resolved
    bool in_term = false;
    // May be null, in which case error() drops the report and the output stays the same.
    std::vector<ResolverError>* errors;
    // The patterns being resolved, innermost first, as a chain of stack frames.
    struct Travel {
        const ast::Pattern* pattern;
        const Travel* outer;
    };
    const Travel* travelled = nullptr;
    int placeables = 0;
    // Set once the placeable limit is passed. The write_pattern loops then stop, and text written
    // so far stays in the output.
    bool dirty = false;

    void error(ResolverError::Kind kind, std::string_view name) {
        if (errors) errors->push_back(ResolverError{kind, std::string(name)});
    }
};

void write_pattern(const ast::Pattern& pattern, Scope& scope, std::string& out);
void write_expression(const ast::Expression& e, Scope& scope, std::string& out);

void write_error_form(const ast::Expression& e, std::string& out) {
    out += '{';
    switch (e.kind) {
        case ast::ExprKind::MessageRef:
            out += e.id;
            if (e.has_attribute) (out += '.') += e.attribute;
            break;
        case ast::ExprKind::TermRef:
            (out += '-') += e.id;
            if (e.has_attribute) (out += '.') += e.attribute;
            break;
        case ast::ExprKind::FunctionRef: (out += e.id) += "()"; break;
        case ast::ExprKind::VariableRef: (out += '$') += e.id; break;
        default: break;
    }
    out += '}';
}

// A resolved value that may borrow an argument instead of copying it.
class Resolved {
public:
    Resolved() = default;
    // The value pointed to must outlive this object. It belongs to the caller's FluentArgs or to
    // the local arguments of the term being written.
    explicit Resolved(const FluentValue* ref) : ref_(ref) {}
    explicit Resolved(FluentValue owned) : owned_(std::move(owned)) {}
    const FluentValue& get() const noexcept { return ref_ ? *ref_ : owned_; }
    // Copies a borrowed value, since it belongs to someone else, and moves an owned one.
    FluentValue take() && { return ref_ ? *ref_ : std::move(owned_); }

private:
    const FluentValue* ref_ = nullptr;
    FluentValue owned_;
};

// Inside a term the lookup goes to the arguments of the reference alone, so the message's own
// variables stay hidden from it.
const FluentValue* find_variable(const ast::Expression& e, Scope& scope) {
    if (scope.in_term) return scope.local_args ? scope.local_args->get(e.id) : nullptr;
    return scope.args ? scope.args->get(e.id) : nullptr;
}

// Keeps the written precision: 1.50 has the value 1.5 and two fraction digits, so
// default_number_text prints "1.50" and not "1.5".
FluentValue number_literal_value(const ast::Expression& e) {
    FluentNumber n{e.number, {}};
    if (e.fraction_digits > 0) n.options.minimum_fraction_digits = e.fraction_digits;
    return n;
}

Resolved resolve_inline(const ast::Expression& e, Scope& scope);

// Arguments are resolved before the function is looked up, so their errors are reported even if
// the function is unknown. Each failure of the call itself is recorded here once; write_inline
// then adds only the error form.
FluentValue call_function(const ast::Expression& e, Scope& scope) {
    std::vector<FluentValue> positional;
    FluentArgs named;
    if (e.args) {
        positional.reserve(e.args->positional.size());
        for (const auto& p : e.args->positional) positional.push_back(resolve_inline(p, scope).take());
        for (const auto& n : e.args->named) named.set(n.name, resolve_inline(n.value, scope).take());
    }
    const FluentFunction* fn = scope.bundle.get_function(e.id);
    if (!fn) {
        scope.error(ResolverError::Kind::UnknownFunction, e.id);
        return FluentError{};
    }
    FluentValue v = (*fn)(positional, named);
    if (std::holds_alternative<FluentError>(v)) scope.error(ResolverError::Kind::FunctionError, e.id);
    return v;
}

// Gives the typed value for use as an argument or a selector, where write_inline would give text.
// Variables are borrowed, the rest is owned.
Resolved resolve_inline(const ast::Expression& e, Scope& scope) {
    switch (e.kind) {
        case ast::ExprKind::StringLiteral: return Resolved(FluentValue(e.id));
        case ast::ExprKind::NumberLiteral: return Resolved(number_literal_value(e));
        case ast::ExprKind::VariableRef:
            if (const FluentValue* v = find_variable(e, scope)) return Resolved(v);
            // A variable missing inside a term is not reported: the reference may leave arguments
            // out, and a selector then takes its default variant.
            if (!scope.in_term) scope.error(ResolverError::Kind::UnknownVariable, e.id);
            return Resolved(FluentValue(FluentError{}));
        case ast::ExprKind::FunctionRef: return Resolved(call_function(e, scope));
        default: {
            std::string text;
            // Messages, terms, nested placeables and selects become strings, even if they hold
            // just a number. A reference that fails arrives as its error form, such as "{msg}".
            write_expression(e, scope, text);
            return Resolved(FluentValue(std::move(text)));
        }
    }
}

// Patterns are compared by address against those still being written. With a = {b} and b = {a},
// formatting a enters b, finds a in the chain and writes "{a}". Using one message twice side by
// side is no cycle, as its frame is gone by the second use.
void write_referenced(const ast::Pattern& pattern, const ast::Expression& e, Scope& scope, std::string& out) {
    for (const Scope::Travel* t = scope.travelled; t; t = t->outer) {
        if (t->pattern == &pattern) {
            scope.error(ResolverError::Kind::Cyclic, e.id);
            write_error_form(e, out);
            return;
        }
    }
    // The frame lives on this call's stack, so travelled must go back to the outer frame before
    // the return or it would point at dead memory.
    Scope::Travel frame{&pattern, scope.travelled};
    scope.travelled = &frame;
    write_pattern(pattern, scope, out);
    scope.travelled = frame.outer;
}

void write_inline(const ast::Expression& e, Scope& scope, std::string& out) {
    switch (e.kind) {
        case ast::ExprKind::StringLiteral: out += e.id; return;
        // Literals pass through write_value like variables do, so a custom formatter sees them
        // too.
        case ast::ExprKind::NumberLiteral: scope.bundle.write_value(number_literal_value(e), out); return;
        case ast::ExprKind::VariableRef:
            if (const FluentValue* v = find_variable(e, scope)) {
                scope.bundle.write_value(*v, out);
                return;
            }
            if (!scope.in_term) scope.error(ResolverError::Kind::UnknownVariable, e.id);
            write_error_form(e, out);
            return;
        case ast::ExprKind::MessageRef: {
            const ast::Message* msg = scope.bundle.get_message(e.id);
            if (!msg) {
                scope.error(ResolverError::Kind::UnknownMessage, e.id);
                write_error_form(e, out);
                return;
            }
            // A message may consist of attributes alone. Referring to it without an attribute
            // gives NoValue and the error form.
            const ast::Pattern* pattern = nullptr;
            if (e.has_attribute) {
                if (const ast::Attribute* a = msg->attribute(e.attribute)) pattern = &a->value;
                else scope.error(ResolverError::Kind::UnknownAttribute, e.attribute);
            } else if (msg->value) {
                pattern = &*msg->value;
            } else {
                scope.error(ResolverError::Kind::NoValue, e.id);
            }
            if (pattern) write_referenced(*pattern, e, scope, out);
            else write_error_form(e, out);
            return;
        }
        case ast::ExprKind::TermRef: {
            const ast::Term* term = scope.bundle.get_term(e.id);
            const ast::Pattern* pattern = nullptr;
            if (!term) {
                scope.error(ResolverError::Kind::UnknownTerm, e.id);
            } else if (e.has_attribute) {
                if (const ast::Attribute* a = term->attribute(e.attribute)) pattern = &a->value;
                else scope.error(ResolverError::Kind::UnknownAttribute, e.attribute);
            } else {
                // The parser refuses terms without a value, so the optional is filled for parsed
                // terms.
                pattern = &*term->value;
            }
            if (!pattern) {
                write_error_form(e, out);
                return;
            }
            // A term sees only the named arguments of its reference.
            FluentArgs local;
            // Resolved while the scope is still the caller's; after the switch below, names would
            // be looked up in the term's own arguments. Positional arguments are ignored.
            if (e.args)
                for (const auto& n : e.args->named) local.set(n.name, resolve_inline(n.value, scope).take());
            // Saved and restored because a term may refer to another term, and the outer one must
            // get its own arguments back. local has to stay alive until write_referenced returns.
            const FluentArgs* saved_local = scope.local_args;
            bool saved_in_term = scope.in_term;
            scope.local_args = &local;
            scope.in_term = true;
            write_referenced(*pattern, e, scope, out);
            scope.local_args = saved_local;
            scope.in_term = saved_in_term;
            return;
        }
        case ast::ExprKind::FunctionRef: {
            FluentValue v = call_function(e, scope);
            if (std::holds_alternative<FluentError>(v)) write_error_form(e, out);
            else scope.bundle.write_value(v, out);
            return;
        }
        case ast::ExprKind::Placeable: write_expression(*e.inner, scope, out); return;
        case ast::ExprKind::Select: write_expression(e, scope, out); return;
    }
}

// A string matches named keys only, so "1" does not match [1]. A number matches a numeric key by
// exact value, or a named key by its plural category: in English, 1 matches both [1] and [one].
bool variant_matches(const ast::VariantKey& key, const FluentValue& selector, Scope& scope,
                     std::string_view& category) {
    if (const auto* s = std::get_if<std::string>(&selector)) return !key.is_number && key.name == *s;
    if (const auto* n = std::get_if<FluentNumber>(&selector)) {
        if (key.is_number) return key.number == n->value;
        // Looked up at the first named key and kept by write_expression for the remaining
        // variants, so purely numeric keys cost no plural lookup.
        if (category.empty()) category = scope.bundle.intl().plural_category(*n);
        return key.name == category;
    }
    return false;
}

void write_expression(const ast::Expression& e, Scope& scope, std::string& out) {
    if (e.kind != ast::ExprKind::Select) {
        write_inline(e, scope, out);
        return;
    }
    // Must live through the whole function, since value refers into it or into an argument.
    Resolved selector = resolve_inline(*e.inner, scope);
    const FluentValue& value = selector.get();
    // Errors and date-times match no key and go straight to the default variant.
    if (std::holds_alternative<std::string>(value) || std::holds_alternative<FluentNumber>(value)) {
        std::string_view category;
        // The first match in source order wins. With [one] written before [1], the value 1 takes
        // [one] in English.
        for (const auto& v : e.variants) {
            if (variant_matches(v.key, value, scope, category)) {
                write_pattern(v.value, scope, out);
                return;
            }
        }
    }
    // The parser insists on exactly one default variant, so a parsed select writes something for
    // each selector.
    for (const auto& v : e.variants) {
        if (v.is_default) {
            write_pattern(v.value, scope, out);
            return;
        }
    }
}

// Referenced messages and terms add marks around their own placeables in write_pattern, so the
// reference itself gets none.
bool needs_isolation(const ast::Expression& e) {
    switch (e.kind) {
        case ast::ExprKind::MessageRef:
        case ast::ExprKind::TermRef:
        case ast::ExprKind::StringLiteral: return false;
        default: return true;
    }
}

void write_pattern(const ast::Pattern& pattern, Scope& scope, std::string& out) {
    // Text that stands alone has no surroundings to protect, so a pattern with one element gets no
    // marks.
    const bool isolate = scope.bundle.use_isolating() && pattern.elements.size() > 1;
    for (const auto& el : pattern.elements) {
        // Needed after a nested pattern has hit the limit: each level on the way out stops at its
        // next element.
        if (scope.dirty) return;
        if (!el.placeable) {
            out += el.text;
            continue;
        }
        // The count rises before the test, so 100 placeables are written and the 101st stops the
        // call with a single error.
        if (++scope.placeables > MaxPlaceables) {
            scope.dirty = true;
            scope.error(ResolverError::Kind::TooManyPlaceables, {});
            return;
        }
        const bool wrap = isolate && needs_isolation(*el.placeable);
        if (wrap) out += Fsi;
        write_expression(*el.placeable, scope, out);
        // Written even if the limit was hit inside, so each opening mark has its closing one.
        if (wrap) out += Pdi;
    }
}

}  // namespace

// Keeps the entries sorted by name, which the binary search in get depends on. Setting a name
// again replaces its value.
void FluentArgs::set(std::string name, FluentValue value) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                               [](const auto& e, const std::string& n) { return e.first < n; });
    if (it != entries_.end() && it->first == name) {
        it->second = std::move(value);
        return;
    }
    entries_.emplace(it, std::move(name), std::move(value));
}

const FluentValue* FluentArgs::get(std::string_view name) const noexcept {
    if (entries_.size() <= 8) {
        // A message has few arguments: a scan beats the binary search's compares.
        for (const auto& e : entries_)
            if (e.first.size() == name.size() &&
                std::char_traits<char>::compare(e.first.data(), name.data(), name.size()) == 0)
                return &e.second;
        return nullptr;
    }
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                               [](const auto& e, std::string_view n) { return std::string_view(e.first) < n; });
    if (it != entries_.end() && it->first == name) return &it->second;
    return nullptr;
}

std::string debug_string(const FluentDateTime& v) {
    std::string date =
        v.date ? fmt::format("Some({:04}-{:02}-{:02})", v.date->year, v.date->month, v.date->day) : "None";
    std::string time =
        v.time ? fmt::format("Some({:02}:{:02}:{:02})", v.time->hour, v.time->minute, v.time->second) : "None";
    return fmt::format("FluentDateTime {{ date: {}, time: {}, date_style: {}, time_style: {} }}", date, time,
                       v.date_style, v.time_style);
}

std::ostream& operator<<(std::ostream& out, const FluentDateTime& value) { return out << debug_string(value); }

// Text without locale rules: a point as the separator and no grouping. The minimum fraction digits
// add zeros but do not shorten: 1.5 with a minimum of 3 gives "1.500", while 1.2345 with a minimum
// of 2 stays as it is.
std::string default_number_text(const FluentNumber& number) {
    double v = number.value;
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    DecimalText d;
    shortest_decimal(v, d);
    // Negative zero loses its sign and prints as "0", while -0.5 keeps it because its fraction is
    // not empty.
    std::string s = d.negative && (d.integer != "0" || !d.fraction.empty()) ? "-" : "";
    s += d.integer;
    if (!d.fraction.empty()) (s += '.') += d.fraction;
    if (number.options.minimum_fraction_digits && *number.options.minimum_fraction_digits > 0) {
        // Capped at 100, so a huge option value cannot blow up the string.
        std::size_t want = std::min<std::uint32_t>(*number.options.minimum_fraction_digits, 100);
        std::size_t dot = s.find('.');
        // Taken before the point is added: 3 with a minimum of 2 has 0 digits, becomes "3." and
        // then "3.00".
        std::size_t have = dot == std::string::npos ? 0 : s.size() - dot - 1;
        if (dot == std::string::npos) s += '.';
        if (have < want) s.append(want - have, '0');
    }
    return s;
}

FluentBundle::FluentBundle(std::string_view locale) {
    // Also fills locale_ with the canonical tag, through the second parameter.
    icu::Locale loc = parse_locale(locale, locale_);
    intl_ = std::make_unique<IntlCache>(loc);
}

// Destroying and moving intl_ needs the full IntlCache type, which this source file includes.
FluentBundle::~FluentBundle() = default;
// The maps point into resources held through shared_ptr, so moving the bundle leaves those
// pointers valid.
FluentBundle::FluentBundle(FluentBundle&&) noexcept = default;
FluentBundle& FluentBundle::operator=(FluentBundle&&) noexcept = default;

// The first definition of an id wins. A later duplicate is reported, terms with a leading dash,
// while the rest of the resource is still added. The resource must not be null.
std::vector<OverridingError> FluentBundle::add_resource(std::shared_ptr<const FluentResource> resource) {
    std::vector<OverridingError> errors;
    for (const auto& m : resource->ast().messages) {
        if (!messages_.emplace(m.id, &m).second) errors.push_back(OverridingError{m.id});
    }
    for (const auto& t : resource->ast().terms) {
        if (!terms_.emplace(t.id, &t).second) errors.push_back(OverridingError{"-" + t.id});
    }
    // Keeps the tree alive for the pointers just stored in the maps. It comes last because the
    // loops above still read through resource.
    resources_.push_back(std::move(resource));
    return errors;
}

// Returns false and keeps the existing function when the name is taken.
bool FluentBundle::add_function(std::string name, FluentFunction function) {
    return functions_.emplace(std::move(name), std::move(function)).second;
}

const ast::Message* FluentBundle::get_message(std::string_view id) const noexcept {
    auto it = messages_.find(id);
    return it == messages_.end() ? nullptr : it->second;
}

const ast::Term* FluentBundle::get_term(std::string_view id) const noexcept {
    auto it = terms_.find(id);
    return it == terms_.end() ? nullptr : it->second;
}

const FluentFunction* FluentBundle::get_function(std::string_view name) const noexcept {
    auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : &it->second;
}

// The custom formatter goes first and returns true when it has written the value. Text it appends
// before returning false stays in out. FluentError has no default text, so nothing is written for
// it.
void FluentBundle::write_value(const FluentValue& value, std::string& out) const {
    if (formatter_ && formatter_(value, *this, out)) return;
    if (const auto* s = std::get_if<std::string>(&value)) {
        out += *s;
    } else if (const auto* n = std::get_if<FluentNumber>(&value)) {
        out += default_number_text(*n);
    } else if (const auto* d = std::get_if<FluentDateTime>(&value)) {
        datetime_as_text(*d, *intl_, out);
    }
}

void FluentBundle::format_pattern(const ast::Pattern& pattern, const FluentArgs* args, std::string& out,
                                  std::vector<ResolverError>* errors) const {
    // Patterns without placeables need no scope, so their text is copied directly.
    if (pattern.is_plain()) {
        out += pattern.plain_text();
        return;
    }
    // The starting pattern is the outermost frame, so a message that refers to itself is caught at
    // the first reference.
    Scope::Travel top{&pattern, nullptr};
    Scope scope{*this, args, nullptr, false, errors, &top, 0, false};
    write_pattern(pattern, scope, out);
}

std::string FluentBundle::format_pattern(const ast::Pattern& pattern, const FluentArgs* args,
                                         std::vector<ResolverError>* errors) const {
    std::string out;
    format_pattern(pattern, args, out, errors);
    return out;
}

}  // namespace vyr::l10n
