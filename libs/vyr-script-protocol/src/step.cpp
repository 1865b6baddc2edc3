/*
 * Writes a Step as one flat JSON object and maps ops, kinds and choices to their names.
 * serialize_step visits the active kind, whose fields function hands each member to a callback;
 * left_out may drop the member, otherwise field_json converts it by its type. An index in the
 * StepKind variant is used directly in kStepOpNames and kStepVariantWords, so kStepOpNames must
 * keep the variant's order.
 */
#include "vyr/script_protocol/step.hpp"

#include <cmath>
#include <type_traits>
#include <utility>

namespace vyr::script_protocol {

namespace {

// Takes the word from each StepKind alternative in variant order, so this table follows the
// variant without separate upkeep.
template <std::size_t... I>
constexpr std::array<std::string_view, kStepKindCount> variant_words(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, StepKind>::variant...};
}
constexpr auto kStepVariantWords = variant_words(std::make_index_sequence<kStepKindCount>{});

// JSON has no form for NaN or infinity, so they become null; 1.5 stays 1.5.
nlohmann::json number_json(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }

nlohmann::json point_json(const Point& p) { return nlohmann::json::array({number_json(p.x), number_json(p.y)}); }

// Chooses by the exact member type, with no implicit conversions. Doubles go through number_json,
// also inside points, so the null rule holds there too.
template <class T>
nlohmann::json value_json(const T& v) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, std::uint64_t> ||
                  std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint32_t> ||
                  std::is_same_v<T, std::uint8_t>) {
        return nlohmann::json(v);
    } else if constexpr (std::is_same_v<T, double>) {
        return number_json(v);
    } else if constexpr (std::is_same_v<T, Point>) {
        return point_json(v);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return v;
    } else if constexpr (std::is_same_v<T, ScriptDialogMode>) {
        return nlohmann::json(dialog_mode_name(v));
    } else if constexpr (std::is_same_v<T, ShotsPolicy>) {
        return nlohmann::json(shots_policy_name(v));
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return nlohmann::json(v);
    } else if constexpr (std::is_same_v<T, std::vector<Point>>) {
        nlohmann::json out = nlohmann::json::array();
        for (const Point& p : v) out.push_back(point_json(p));
        return out;
    } else {
        // The condition depends on T, so it fires only when a type without a branch above is used.
        // A new field type therefore stops the build until it is given a form here.
        static_assert(sizeof(T) == 0, "no JSON form for this field type");
    }
}

// An unset optional is written as null, which read_field turns back into unset.
template <class T>
nlohmann::json field_json(const std::optional<T>& v) {
    return v ? value_json(*v) : nlohmann::json(nullptr);
}

template <class T>
nlohmann::json field_json(const T& v) {
    return value_json(v);
}

// The two kinds the writer leaves out when unset; every other field is written.
template <class M>
bool left_out(ValueKind kind, const M& member) {
    // Type and kind must both match, so a false flag of another kind is still written. For the
    // optional number only presence counts: a set value of 0 is written.
    if constexpr (std::is_same_v<M, bool>) {
        return kind == ValueKind::FlagOmittedWhenFalse && !member;
    } else if constexpr (std::is_same_v<M, std::optional<double>>) {
        return kind == ValueKind::OptionalNumberOmittedWhenNone && !member;
    } else {
        return false;
    }
}

}  // namespace

std::string_view step_op_name(const Step& step) noexcept { return kStepOpNames[step.kind.index()]; }

// An index past the last kind gives an empty view, where read_step_kind would panic.
std::string_view step_variant_name(std::size_t op_index) noexcept {
    return op_index < kStepKindCount ? kStepVariantWords[op_index] : std::string_view{};
}

// Exact, case-sensitive match. The index returned is valid for kStepOpNames, the StepKind variant
// and read_step_kind alike.
std::optional<std::size_t> step_op_index(std::string_view op) noexcept {
    for (std::size_t i = 0; i < kStepKindCount; ++i) {
        if (kStepOpNames[i] == op) return i;
    }
    return std::nullopt;
}

std::string_view shots_policy_name(ShotsPolicy policy) noexcept {
    switch (policy) {
        case ShotsPolicy::Never: return "never";
        case ShotsPolicy::OnFailure: return "on-failure";
        case ShotsPolicy::Always: return "always";
    }
    // Reached only if policy holds a value outside the three enumerators.
    return "on-failure";
}

std::string_view dialog_mode_name(ScriptDialogMode mode) noexcept {
    return mode == ScriptDialogMode::Scripted ? "scripted" : "native";
}

nlohmann::json serialize_step(const Step& step) {
    nlohmann::json out = nlohmann::json::object();
    // nlohmann::json sorts object keys, so setting op first does not put it first in the dumped
    // text. A field that was itself named op would overwrite this entry.
    out["op"] = std::string(step_op_name(step));
    std::visit(
        [&](const auto& kind) {
            using K = std::remove_cvref_t<decltype(kind)>;
            K::fields(kind, [&](std::string_view name, const auto& member, ValueKind value_kind) {
                if (left_out(value_kind, member)) return;
                out[std::string(name)] = field_json(member);
            });
        },
        step.kind);
    return out;
}

}  // namespace vyr::script_protocol
