/*
 * Turns typed steps and documents into JSON values and then into YAML script text. Each step is
 * serialized to an object and laid over the caller's extras; in a document it becomes a single-key
 * mapping from the op name to the remaining fields, and these form the flow list. Recorded steps
 * take the same path after being wrapped with empty extras. States the code treats as impossible
 * end in vyr::panic, so no function here returns an error.
 */
#include "vyr/script_protocol/format.hpp"

#include "vyr/process/panic.hpp"
#include "vyr/script_protocol/yaml.hpp"

namespace vyr::script_protocol {

namespace {

using json = nlohmann::json;

// An extra that was never filled counts as empty.
json object_of(const json& extra, const char* what) {
    if (extra.is_null()) return json::object();
    if (!extra.is_object()) vyr::panic(what);
    return extra;
}

}  // namespace

json step_to_json_map(const Step& step) {
    json object = serialize_step(step);
    if (!object.is_object())
        vyr::panic("internal error: entered unreachable code: internally tagged step is an object");
    return object;
}

// The extras go in first and the step's own fields are written over them, so on a name clash the
// typed step wins.
json script_step_to_value(const ScriptStep& step) {
    json value = object_of(step.extra, "internal error: entered unreachable code: script step is an object");
    // A "native" left in the extras of a NavBack is dropped before the merge, so that name can
    // come only from the step itself.
    if (std::holds_alternative<steps::NavBack>(step.step.kind)) value.erase("native");
    json fields = step_to_json_map(step.step);
    for (auto it = fields.begin(); it != fields.end(); ++it) value[it.key()] = std::move(it.value());
    return value;
}

// The op moves from a field to the key: {"op":"x","a":1,"b":null} becomes {"x":{"a":1}}, and a
// step with no fields left becomes {"x":null}.
std::vector<json> script_steps_to_values(std::span<const ScriptStep> steps) {
    std::vector<json> values;
    values.reserve(steps.size());
    for (const ScriptStep& step : steps) {
        json fields = script_step_to_value(step);
        fields.erase("op");
        const json extra = object_of(step.extra, "internal error: entered unreachable code: script step is an object");
        for (auto it = fields.begin(); it != fields.end();) {
            // A null stays only when the caller put that name in the extras.
            if (it->is_null() && !extra.contains(it.key())) {
                // erase hands back the next iterator, which is why the loop header does not
                // advance.
                it = fields.erase(it);
            } else {
                ++it;
            }
        }
        json element = json::object();
        element[std::string(step_op_name(step.step))] = fields.empty() ? json(nullptr) : std::move(fields);
        values.push_back(std::move(element));
    }
    return values;
}

std::string render_script_document(const ScriptDocument& document) {
    json top = object_of(document.extra, "internal error: entered unreachable code: script document is an object");
    // The typed member decides on_failure, so a copy in the extras must not survive when the
    // member is unset.
    top.erase("on_failure");
    if (document.on_failure) top["on_failure"] = "stop";
    json flow = json::array();
    for (json& value : script_steps_to_values(document.steps)) flow.push_back(std::move(value));
    top["flow"] = std::move(flow);
    // write_yaml fails only on text that is not UTF-8, so callers must pass steps and extras whose
    // texts are UTF-8.
    auto text = write_yaml(top);
    if (!text) vyr::panic("JSON vyrscript document serializes as YAML");
    return std::move(*text);
}

std::vector<ScriptStep> recorded_steps_to_script_steps(std::span<const Step> steps) {
    std::vector<ScriptStep> out;
    out.reserve(steps.size());
    for (const Step& step : steps) out.push_back(ScriptStep{step, json::object()});
    return out;
}

std::string script_doc_to_text(std::span<const Step> steps) {
    ScriptDocument document;
    document.steps = recorded_steps_to_script_steps(steps);
    return render_script_document(document);
}

}  // namespace vyr::script_protocol
