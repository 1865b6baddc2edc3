/*
 * Fills the typed members of a step kind from buffered JSON values. read_step_kind picks a
 * read_kind instance by op index; that instance lists the kind's fields as Slots and feeds them by
 * position or by name. Each value passes through read_erased and read_field, which deals with
 * optionals, to read_value, which picks a converter by member type. A refusal comes back as a
 * plain message, ends the read and becomes a ReadError without a position in read_kind.
 */
#include "step_reader.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

#include <fmt/format.h>

#include "vyr/process/panic.hpp"
#include "vyr/script_protocol/memory_size.hpp"
#include "vyr/script_protocol/request.hpp"

namespace vyr::script_protocol {

namespace {

using json = nlohmann::json;
// A conversion's result: the value, or the message of its refusal.
template <class T>
using Converted = std::expected<T, std::string>;

std::string invalid_type(const json& found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_found(found), expected);
}

// nlohmann::json stores a parsed 5 as unsigned but one built from an int as signed, so both forms
// are tested. -1 and 5.0 fail.
bool is_non_negative_whole(const json& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

// Compares at full 64-bit width before any caller narrows the result: with max 255, 300 is refused
// as an invalid value and not wrapped to 44.
Converted<std::uint64_t> unsigned_from_content(const json& v, std::uint64_t max, std::string_view word) {
    if (is_non_negative_whole(v)) {
        auto n = v.get<std::uint64_t>();
        if (n > max) return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", n, word));
        return n;
    }
    // Only negative integers get here, and they are reported by value. A float such as 1.0 falls
    // through to the type error, even though it is whole.
    if (v.is_number_integer()) {
        return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", v.get<std::int64_t>(), word));
    }
    return std::unexpected(invalid_type(v, word));
}

Converted<std::int64_t> signed_from_content(const json& v) {
    // is_number_integer is also true for unsigned values, so these are excluded here; otherwise a
    // number above the i64 maximum would be read as negative.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        // 9223372036854775807 is the largest value accepted; one more is refused.
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::unexpected(fmt::format("invalid value: integer `{}`, expected i64", n));
        return static_cast<std::int64_t>(n);
    }
    return std::unexpected(invalid_type(v, "i64"));
}

// Integers are accepted for a double. Beyond 2^53 the conversion may round: 9007199254740993
// becomes 9007199254740992.
Converted<double> number_from_content(const json& v) {
    if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
    if (v.is_number_float()) return v.get<double>();
    return std::unexpected(invalid_type(v, "f64"));
}

Converted<bool> bool_from_content(const json& v) {
    if (v.is_boolean()) return v.get<bool>();
    return std::unexpected(invalid_type(v, "a boolean"));
}

// Takes the string out of v instead of copying it, so the caller must not use v's text afterwards.
Converted<std::string> text_from_content(json&& v) {
    if (v.is_string()) return std::move(v.get_ref<std::string&>());
    return std::unexpected(invalid_type(v, "a string"));
}

// Elements are converted before the length is fully judged, which decides the message: ["a"] is
// refused for its type, [1] for length 1, and [1,2,3] for length 3 only after both coordinates
// have been read.
Converted<Point> point_from_content(const json& v) {
    constexpr std::string_view expected = "an array of length 2";
    if (!v.is_array()) return std::unexpected(invalid_type(v, expected));
    if (v.empty()) return std::unexpected(fmt::format("invalid length 0, expected {}", expected));
    auto x = number_from_content(v[0]);
    if (!x) return std::unexpected(x.error());
    if (v.size() == 1) return std::unexpected(fmt::format("invalid length 1, expected {}", expected));
    auto y = number_from_content(v[1]);
    if (!y) return std::unexpected(y.error());
    if (v.size() > 2)
        return std::unexpected(fmt::format("invalid length {}, expected 2 elements in sequence", v.size()));
    return Point{*x, *y};
}

// The first element that is not a string refuses the whole list. An empty array gives an empty
// list.
Converted<std::vector<std::string>> text_list_from_content(json&& v) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (json& element : v) {
        auto text = text_from_content(std::move(element));
        if (!text) return std::unexpected(text.error());
        out.push_back(std::move(*text));
    }
    return out;
}

Converted<std::vector<Point>> point_list_from_content(const json& v) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    std::vector<Point> out;
    out.reserve(v.size());
    for (const json& element : v) {
        auto p = point_from_content(element);
        if (!p) return std::unexpected(p.error());
        out.push_back(*p);
    }
    return out;
}

// A null would be refused here, but for an optional field read_field has already taken it as
// unset.
Converted<json> json_object_from_content(json&& v) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
    return std::move(v);
}

// A choice: a name, or an object with one entry whose value is null or {}.
template <class E>
Converted<E> choice_from_content(const json& v, std::span<const std::string_view> names,
                                 std::string_view expected_names) {
    const json* name = &v;
    // Stays null for the plain string form, so it also tells the two forms apart further down.
    const json* payload = nullptr;
    std::string key;
    if (v.is_object()) {
        if (v.size() != 1) return std::unexpected("invalid value: map, expected map with a single key");
        key = v.begin().key();
        payload = &v.begin().value();
    } else if (!v.is_string()) {
        return std::unexpected(invalid_type(v, "string or map"));
    }
    std::string_view text = payload ? std::string_view(key) : std::string_view(name->get_ref<const std::string&>());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != text) continue;
        // The payload is judged only once the name matches: {"never":5} is refused for its
        // payload, while an unknown name with the same payload is reported as an unknown variant.
        if (payload && !payload->is_null() && !(payload->is_object() && payload->empty()))
            return std::unexpected(invalid_type(*payload, "unit"));
        return static_cast<E>(i);
    }
    return std::unexpected(fmt::format("unknown variant `{}`, expected {}", text, expected_names));
}

// The order is part of the meaning here, because choice_from_content casts the position to the
// enum.
constexpr std::string_view kDialogModeNames[] = {"native", "scripted"};
constexpr std::string_view kShotsPolicyNames[] = {"never", "on-failure", "always"};

Converted<ScriptDialogMode> dialog_mode_from_content(const json& v) {
    return choice_from_content<ScriptDialogMode>(v, kDialogModeNames, "`native` or `scripted`");
}

Converted<ShotsPolicy> shots_policy_from_content(const json& v) {
    return choice_from_content<ShotsPolicy>(v, kShotsPolicyNames, "one of `never`, `on-failure`, `always`");
}

// Says whether a field must be present, not whether it may be null: a JsonValue given as null
// counts as present. A kind not listed here is treated as not required and keeps the default from
// K{} when absent.
bool is_required(ValueKind kind) {
    switch (kind) {
        case ValueKind::Text:
        case ValueKind::Number:
        case ValueKind::U64:
        case ValueKind::Index:
        case ValueKind::SignedIndex:
        case ValueKind::Point:
        case ValueKind::PointList:
        case ValueKind::JsonValue:
        case ValueKind::DialogModeChoice: return true;
        default: return false;
    }
}

// Reads one field's value into its member; the message of a refusal otherwise.
template <class T>
std::optional<std::string> read_value(ValueKind kind, T& member, json&& v) {
    // Writes the member only after a successful conversion, so a refusal leaves it as it was.
    auto take = [&member](auto&& converted) -> std::optional<std::string> {
        if (!converted) return std::move(converted.error());
        member = std::move(*converted);
        return std::nullopt;
    };
    if constexpr (std::is_same_v<T, std::string>) {
        return take(text_from_content(std::move(v)));
    } else if constexpr (std::is_same_v<T, bool>) {
        return take(bool_from_content(v));
    } else if constexpr (std::is_same_v<T, double>) {
        return take(number_from_content(v));
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return take(unsigned_from_content(v, UINT64_MAX, kind == ValueKind::U64 ? "u64" : "usize"));
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return take(signed_from_content(v));
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        auto n = unsigned_from_content(v, UINT32_MAX, "u32");
        if (!n) return n.error();
        // The cast loses nothing, because the limit passed above already refused larger values.
        member = static_cast<std::uint32_t>(*n);
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        auto n = unsigned_from_content(v, UINT8_MAX, "u8");
        if (!n) return n.error();
        member = static_cast<std::uint8_t>(*n);
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, Point>) {
        return take(point_from_content(v));
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return take(text_list_from_content(std::move(v)));
    } else if constexpr (std::is_same_v<T, std::vector<Point>>) {
        return take(point_list_from_content(v));
    } else if constexpr (std::is_same_v<T, json>) {
        if (kind == ValueKind::OptionalJsonObject) return take(json_object_from_content(std::move(v)));
        member = std::move(v);  // any value, null included, as sent
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, ScriptDialogMode>) {
        return take(dialog_mode_from_content(v));
    } else if constexpr (std::is_same_v<T, ShotsPolicy>) {
        return take(shots_policy_from_content(v));
    } else {
        static_assert(sizeof(T) == 0, "no reader for this field type");
    }
}

template <class T>
std::optional<std::string> read_field(ValueKind kind, T& member, json&& v) {
    // Detects std::optional. Both tests are needed, since strings, vectors and json also have a
    // value_type but no has_value.
    if constexpr (requires {
                      typename T::value_type;
                      member.has_value();
                  }) {
        // Optional fields: null is none.
        if (v.is_null()) {
            // An explicit null clears the member, even if the kind's default had set it.
            member.reset();
            return std::nullopt;
        }
        if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
            // Has to come before read_value, which takes a uint64 only from a JSON number, while a
            // memory size may also be text such as 1G.
            if (kind == ValueKind::OptionalMemorySize) {
                auto bytes = deserialize_memory_size(v);
                if (!bytes) return bytes.error().message;
                member = *bytes;
                return std::nullopt;
            }
        }
        // Read into a local first, so the optional becomes set only when the conversion succeeds.
        typename T::value_type inner{};
        if (auto e = read_value(kind, inner, std::move(v))) return e;
        member = std::move(inner);
        return std::nullopt;
    } else {
        return read_value(kind, member, std::move(v));
    }
}

// One field with its type erased. member points into the kind object being filled, so a slot must
// not outlive that object or be used after it has been moved.
struct Slot {
    std::string_view name;
    ValueKind kind;
    void* member;
    std::optional<std::string> (*read)(ValueKind, void*, json&&);
};

// The cast is valid only because read_kind takes the member's address and this instance from the
// same type M.
template <class T>
std::optional<std::string> read_erased(ValueKind kind, void* member, json&& v) {
    return read_field(kind, *static_cast<T*>(member), std::move(v));
}

ReadError fail(std::string message) { return ReadError{std::move(message)}; }

template <class K>
std::expected<Step, ReadError> read_kind(BufferedStep rest) {
    // Value-initialised, so fields that are absent and not required keep their defaults. The
    // object must stay in place while slots point into it; it is moved only in the final return.
    K step{};
    std::vector<Slot> slots;
    K::fields(step, [&](std::string_view name, auto& member, ValueKind kind) {
        using M = std::remove_cvref_t<decltype(member)>;
        slots.push_back(Slot{name, kind, &member, &read_erased<M>});
    });
    const std::size_t n = slots.size();
    if (rest.array_form) {
        const std::size_t given = rest.elements.size();
        // Element i belongs to the i-th field in the order K::fields declares, so reordering that
        // list changes the array form. Fields past the end of the input are left alone unless they
        // are required.
        for (std::size_t i = 0; i < n; ++i) {
            if (i < given) {
                if (auto e = slots[i].read(slots[i].kind, slots[i].member, std::move(rest.elements[i])))
                    return std::unexpected(fail(std::move(*e)));
            } else if (is_required(slots[i].kind)) {
                // i is the first required field without an element. It can be larger than the
                // number given when fields that are not required lie between.
                return std::unexpected(
                    fail(fmt::format("invalid length {}, expected struct variant Step::{} with {} {}", i, K::variant, n,
                                     n == 1 ? "element" : "elements")));
            }
        }
        // Surplus elements are looked at after the conversions, so a bad value is reported before
        // a wrong length.
        if (given > n) {
            return std::unexpected(fail(fmt::format("invalid length {}, expected {} {} in sequence", given, n,
                                                    n == 1 ? "element" : "elements")));
        }
    } else {
        std::vector<bool> seen(n, false);
        for (auto& [name, value] : rest.members) {
            std::size_t i = 0;
            while (i < n && slots[i].name != name) ++i;
            if (i == n) continue;  // not a field of this kind: skipped with its value
            // Tested before the second value is converted. Names the kind does not know were
            // skipped above, so they may repeat.
            if (seen[i]) return std::unexpected(fail(fmt::format("duplicate field `{}`", name)));
            seen[i] = true;
            if (auto e = slots[i].read(slots[i].kind, slots[i].member, std::move(value)))
                return std::unexpected(fail(std::move(*e)));
        }
        // Runs after the given values have been converted, so a bad value is reported before a
        // missing field. Among missing fields, the first in declaration order is named.
        for (std::size_t i = 0; i < n; ++i) {
            if (!seen[i] && is_required(slots[i].kind))
                return std::unexpected(fail(fmt::format("missing field `{}`", slots[i].name)));
        }
    }
    return Step{std::move(step)};
}

using KindReader = std::expected<Step, ReadError> (*)(BufferedStep);

template <std::size_t... I>
constexpr std::array<KindReader, kStepKindCount> kind_readers(std::index_sequence<I...>) {
    return {&read_kind<std::variant_alternative_t<I, StepKind>>...};
}
// Holds one reader for each StepKind alternative, in variant order, which is what lets an op index
// select the right one.
constexpr auto kReaders = kind_readers(std::make_index_sequence<kStepKindCount>{});

}  // namespace

std::expected<Step, ReadError> read_step_kind(std::size_t op_index, BufferedStep rest) {
    // Callers get the index from step_op_index, so one out of range is a programming error rather
    // than bad input, and it panics instead of returning a ReadError.
    if (op_index >= kStepKindCount) vyr::panic("step op index out of range");
    return kReaders[op_index](std::move(rest));
}

std::string unknown_op_message(std::string_view op) {
    std::string names;
    for (std::size_t i = 0; i < kStepKindCount; ++i) {
        if (i) names += ", ";
        names += '`';
        names += kStepOpNames[i];
        names += '`';
    }
    return fmt::format("unknown variant `{}`, expected one of {}", op, names);
}

// A non-negative whole number is taken as a byte count; text goes to parse_memory_size. Anything
// else, such as -5, 1.5 or an array, gets the last message, while text that does not parse gets
// the one with examples. read_field passes on only the message.
std::expected<std::uint64_t, ReadError> deserialize_memory_size(const nlohmann::json& value) {
    if (is_non_negative_whole(value)) return value.get<std::uint64_t>();
    if (value.is_string()) {
        if (auto bytes = parse_memory_size(value.get_ref<const std::string&>())) return *bytes;
        return std::unexpected(
            fail("memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB"));
    }
    return std::unexpected(fail("data did not match any variant of untagged enum Input"));
}

}  // namespace vyr::script_protocol
