#pragma once
// The readers of the step kinds: each takes the step's buffered rest (object
// members without "op", or array elements after the op name) and fills the
// kind's fields by the field list the kind declares.

#include <cstddef>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/script_protocol/json_reader.hpp"
#include "vyr/script_protocol/step.hpp"

namespace vyr::script_protocol {

struct BufferedStep {
    bool array_form = false;
    std::vector<std::pair<std::string, nlohmann::json>> members;  // object form, text order
    std::vector<nlohmann::json> elements;                         // array form
};

// Reads the kind with the op index; errors carry no position.
std::expected<Step, ReadError> read_step_kind(std::size_t op_index, BufferedStep rest);

// "unknown variant `x`, expected one of `id_catalog`, …, `resize`".
std::string unknown_op_message(std::string_view op);

}  // namespace vyr::script_protocol
