// Running one step: the evidence it gives of its element's ID family, and the
// dispatch to its handler by kind.

#include "vyr/script/executor.hpp"

#include <cstdint>
#include <iterator>
#include <variant>

#include "steps.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/script_protocol/ids.hpp"

namespace vyr::script {

namespace sp = vyr::script_protocol;
using vyr::core::TreeOps;

namespace {

// The evidence column of step_kinds.def, by op index.
enum class StepEvidence : std::uint8_t { None, Interaction, Assertion, Negative, Observed, ObservedUnlessChecked };
constexpr StepEvidence kStepEvidence[] = {
#define VYR_STEP(VARIANT, OP, EVIDENCE, FIELD_LIST) StepEvidence::EVIDENCE,
#include "vyr/script_protocol/step_kinds.def"
#undef VYR_STEP
};
static_assert(std::size(kStepEvidence) == sp::kStepKindCount);

// Whether the step checks what it observed (a text to contain or to equal).
bool checks_result(const Step& step) {
    return std::visit(
        [](const auto& kind) {
            if constexpr (requires {
                              kind.contains;
                              kind.text;
                          })
                return kind.contains.has_value() || kind.text.has_value();
            else return false;
        },
        step.kind);
}

// The element a step skips when it is absent: its id when its if_present is set.
std::optional<std::string> if_present_id(const Step& step) {
    return std::visit(
        [](const auto& kind) -> std::optional<std::string> {
            if constexpr (requires {
                              kind.if_present;
                              kind.id;
                          })
                if (kind.if_present) return kind.id;
            return std::nullopt;
        },
        step.kind);
}

}  // namespace

std::optional<EvidenceClass> step_evidence_class(const Step& step) {
    switch (kStepEvidence[step.op_index()]) {
        case StepEvidence::None: return std::nullopt;
        case StepEvidence::Interaction: return EvidenceClass::Interaction;
        case StepEvidence::Assertion: return EvidenceClass::Assertion;
        case StepEvidence::Negative: return EvidenceClass::Negative;
        case StepEvidence::Observed: return EvidenceClass::Observed;
        case StepEvidence::ObservedUnlessChecked:
            return checks_result(step) ? EvidenceClass::Assertion : EvidenceClass::Observed;
    }
    return std::nullopt;
}

ScriptResponse run_step_with_evidence(Step step, std::uint32_t request_number) {
    std::optional<EvidenceClass> evidence = step_evidence_class(step);
    std::vector<std::string> ids = sp::step_element_ids(step);
    bool skipped = false;
    if (auto id = if_present_id(step))
        skipped = !vyr::core::with_tree([&](TreeOps& t) { return t.tree_find_by_element_id(*id); });

    ScriptResponse reply = execute_script_step(std::move(step), request_number);
    if (!skipped && reply.ok && evidence && !ids.empty()) {
        const IdCatalogState& catalog = id_catalog();
        if (!catalog.conflict) {
            auto entry = sp::check_element_key(catalog.entries, ids.front());
            if (entry) reply.id_evidence = {sp::IdEvidence{(*entry)->family, *evidence}};
        }
    }
    reply.fast_animations = vyr::core::reduce_motion();
    return reply;
}

ScriptResponse execute_script_step(Step step, std::uint32_t request_number) {
    return std::visit(
        [&](const auto& kind) {
            // Polled kinds take the request number: their handlers keep state between its attempts.
            if constexpr (requires { steps::run(kind, request_number); }) return steps::run(kind, request_number);
            else return steps::run(kind);
        },
        step.kind);
}

}  // namespace vyr::script
