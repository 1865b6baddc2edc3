#pragma once
// Script documents: recorded steps written as YAML under the key "flow", each
// step a one-entry mapping from its op name to its fields (null when it has
// none left). Absent optional fields are not written.

#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/script_protocol/step.hpp"

namespace vyr::script_protocol {

struct ScriptStep {
    Step step;
    nlohmann::json extra = nlohmann::json::object();  // entries written among the step's fields
};

struct ScriptDocument {
    std::vector<ScriptStep> steps;
    nlohmann::json extra = nlohmann::json::object();  // top-level entries beside "flow"
    bool on_failure = false;                          // writes on_failure: stop
};

// The document's YAML text.
std::string render_script_document(const ScriptDocument& document);

// The YAML text of recorded steps: no extras, on_failure off.
std::string script_doc_to_text(std::span<const Step> steps);

// A copy of each step with an empty extra.
std::vector<ScriptStep> recorded_steps_to_script_steps(std::span<const Step> steps);

// The "flow" elements: {op: fields-or-null} per step.
std::vector<nlohmann::json> script_steps_to_values(std::span<const ScriptStep> steps);

// The step's extra with its JSON form laid over it (nav_back's extra
// "native" dropped first); "op" and nulls are still there.
nlohmann::json script_step_to_value(const ScriptStep& step);

// serialize_step, "op" included.
nlohmann::json step_to_json_map(const Step& step);

}  // namespace vyr::script_protocol
