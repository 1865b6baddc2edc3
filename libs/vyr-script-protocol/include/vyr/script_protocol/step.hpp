#pragma once
// The automation step: a variant of plain records, one per kind, all made from
// the one table of kinds in step_kinds.def. A kind's place in StepKind is its
// op index; its record's members are its fields in the order the wire's array
// form uses, and K::fields(s, v) calls v(name, member, ValueKind) for each of
// them in that order. The reader and the writer are driven by that list, so a
// field's name, order and kind live in the table alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace vyr::script_protocol {

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

enum class ScriptDialogMode : std::uint8_t { Native, Scripted };
enum class ShotsPolicy : std::uint8_t { Never, OnFailure, Always };

// How a field is read and written. The kind also fixes presence: plain kinds
// are required, Optional* take null or a missing key as none, and the flags,
// lists, IndexDefaultZero and ShotsChoice take their default when missing
// (null refused). Every field is written, optional ones as null when none,
// except the two *OmittedWhen* kinds.
enum class ValueKind : std::uint8_t {
    Text,
    OptionalText,
    Flag,                  // default false
    FlagDefaultTrue,       // default true
    FlagOmittedWhenFalse,  // default false, written only when true
    OptionalFlag,
    Number,
    OptionalNumber,
    OptionalNumberOmittedWhenNone,
    OptionalU8,
    OptionalU32,
    U64,
    OptionalMemorySize,
    Index,             // word-sized unsigned, named "usize" in messages
    IndexDefaultZero,  // as Index, default 0
    OptionalIndex,
    SignedIndex,
    OptionalSignedIndex,
    Point,
    OptionalPoint,
    TextList,  // default empty
    OptionalTextList,
    PointList,
    OptionalJsonObject,
    JsonValue,
    DialogModeChoice,
    ShotsChoice,  // default on-failure
};

// The member a field of the value kind is held in, and its value until the
// field is read: Held<K> is the type, held_initial<K>() the value.
template <ValueKind K>
auto held_initial() {
    using V = ValueKind;
    if constexpr (K == V::Text) return std::string{};
    else if constexpr (K == V::OptionalText) return std::optional<std::string>{};
    else if constexpr (K == V::Flag || K == V::FlagOmittedWhenFalse) return false;
    else if constexpr (K == V::FlagDefaultTrue) return true;
    else if constexpr (K == V::OptionalFlag) return std::optional<bool>{};
    else if constexpr (K == V::Number) return 0.0;
    else if constexpr (K == V::OptionalNumber || K == V::OptionalNumberOmittedWhenNone) return std::optional<double>{};
    else if constexpr (K == V::OptionalU8) return std::optional<std::uint8_t>{};
    else if constexpr (K == V::OptionalU32) return std::optional<std::uint32_t>{};
    else if constexpr (K == V::U64 || K == V::Index || K == V::IndexDefaultZero) return std::uint64_t{0};
    else if constexpr (K == V::OptionalMemorySize || K == V::OptionalIndex) return std::optional<std::uint64_t>{};
    else if constexpr (K == V::SignedIndex) return std::int64_t{0};
    else if constexpr (K == V::OptionalSignedIndex) return std::optional<std::int64_t>{};
    else if constexpr (K == V::Point) return script_protocol::Point{};
    else if constexpr (K == V::OptionalPoint) return std::optional<script_protocol::Point>{};
    else if constexpr (K == V::TextList) return std::vector<std::string>{};
    else if constexpr (K == V::OptionalTextList) return std::optional<std::vector<std::string>>{};
    else if constexpr (K == V::PointList) return std::vector<script_protocol::Point>{};
    else if constexpr (K == V::OptionalJsonObject) return std::optional<nlohmann::json>{};
    else if constexpr (K == V::JsonValue) return nlohmann::json{};
    else if constexpr (K == V::DialogModeChoice) return ScriptDialogMode::Native;
    else if constexpr (K == V::ShotsChoice) return ShotsPolicy::OnFailure;
    else static_assert(K != K, "a value kind without a member type");
}

template <ValueKind K>
using Held = decltype(held_initial<K>());

// A row's field list "(name, Kind)(name, Kind)..." becomes one
// VYR_STEP_FIELD(name, Kind) per pair: _A and _B take turns, so that neither
// expands itself, and the one left over at the end is pasted into an empty _END.
#define VYR_STEP_FIELDS(LIST) VYR_STEP_FIELDS_END(VYR_STEP_FIELDS_A LIST)
#define VYR_STEP_FIELDS_A(NAME, KIND) VYR_STEP_FIELD(NAME, KIND) VYR_STEP_FIELDS_B
#define VYR_STEP_FIELDS_B(NAME, KIND) VYR_STEP_FIELD(NAME, KIND) VYR_STEP_FIELDS_A
#define VYR_STEP_FIELDS_END(...) VYR_STEP_FIELDS_PASTE(__VA_ARGS__)
#define VYR_STEP_FIELDS_PASTE(...) __VA_ARGS__##_END
#define VYR_STEP_FIELDS_A_END
#define VYR_STEP_FIELDS_B_END

namespace steps {

// The records.
#define VYR_STEP_FIELD(NAME, KIND) Held<ValueKind::KIND> NAME = held_initial<ValueKind::KIND>();
#define VYR_STEP(VARIANT, OP, EVIDENCE, FIELD_LIST)           \
    struct VARIANT {                                          \
        VYR_STEP_FIELDS(FIELD_LIST)                           \
        static constexpr std::string_view op = #OP;           \
        static constexpr std::string_view variant = #VARIANT; \
        template <class S, class V>                           \
        static void fields(S& s, V&& v);                      \
        bool operator==(const VARIANT&) const = default;      \
    };
#include "vyr/script_protocol/step_kinds.def"
#undef VYR_STEP
#undef VYR_STEP_FIELD

// Their field lists.
#define VYR_STEP_FIELD(NAME, KIND) v(#NAME, s.NAME, ValueKind::KIND);
#define VYR_STEP(VARIANT, OP, EVIDENCE, FIELD_LIST)                       \
    template <class S, class V>                                           \
    void VARIANT::fields([[maybe_unused]] S& s, [[maybe_unused]] V&& v) { \
        VYR_STEP_FIELDS(FIELD_LIST)                                       \
    }
#include "vyr/script_protocol/step_kinds.def"
#undef VYR_STEP
#undef VYR_STEP_FIELD

}  // namespace steps

namespace detail {
// Every row adds ", steps::Kind"; the leading void only takes the first comma.
template <class Void, class... Kinds>
using KindVariant = std::variant<Kinds...>;

template <class Kinds, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> op_names(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, Kinds>::op...};
}
}  // namespace detail

#define VYR_STEP(VARIANT, OP, EVIDENCE, FIELD_LIST) , steps::VARIANT
using StepKind = detail::KindVariant<void
#include "vyr/script_protocol/step_kinds.def"
                                     >;
#undef VYR_STEP

#undef VYR_STEP_FIELDS
#undef VYR_STEP_FIELDS_A
#undef VYR_STEP_FIELDS_B
#undef VYR_STEP_FIELDS_END
#undef VYR_STEP_FIELDS_PASTE
#undef VYR_STEP_FIELDS_A_END
#undef VYR_STEP_FIELDS_B_END

inline constexpr std::size_t kStepKindCount = std::variant_size_v<StepKind>;

// The op names in op-index order.
inline constexpr std::array<std::string_view, kStepKindCount> kStepOpNames =
    detail::op_names<StepKind>(std::make_index_sequence<kStepKindCount>{});

struct Step {
    StepKind kind;

    Step() = default;
    template <class K>
    requires(!std::is_same_v<std::remove_cvref_t<K>, Step> && std::is_constructible_v<StepKind, K>) Step(K&& k)
        : kind(std::forward<K>(k)) {}  // NOLINT: implicit on purpose, a kind is a step

    std::size_t op_index() const noexcept { return kind.index(); }
    bool operator==(const Step&) const = default;
};

// The op name of the step's kind; from a constant table, never fails.
std::string_view step_op_name(const Step& step) noexcept;

// The variant word ("WaitFor" for wait_for) of an op index below kStepKindCount.
std::string_view step_variant_name(std::size_t op_index) noexcept;

// The op index of an op name, matched exactly.
std::optional<std::size_t> step_op_index(std::string_view op) noexcept;

// "never", "on-failure" or "always".
std::string_view shots_policy_name(ShotsPolicy policy) noexcept;
// "native" or "scripted".
std::string_view dialog_mode_name(ScriptDialogMode mode) noexcept;

// The step as a JSON object: "op" and every field under its name, members in
// name order, absent optional fields as null, non-finite numbers as null.
// Three fields are left out: screenshot's timeout_secs when none, and select's
// if_present and nav_back's native when false.
nlohmann::json serialize_step(const Step& step);

}  // namespace vyr::script_protocol
