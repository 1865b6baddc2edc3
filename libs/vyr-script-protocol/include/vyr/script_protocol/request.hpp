#pragma once
// Reading automation requests: {"token": text, "step": step} or the array
// form [token, step]; a step is an object tagged by "op" or an array whose
// first element is the op name, followed by the kind's fields in order.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vyr/script_protocol/json_reader.hpp"
#include "vyr/script_protocol/step.hpp"

namespace vyr::script_protocol {

struct Request {
    std::string token;
    Step step;
    bool operator==(const Request&) const = default;
};

// Reads one request at the reader. On success the reader stands just behind
// the request's closing bracket; what follows is the caller's to check
// (JsonReader::end). Errors carry their line and column.
std::expected<Request, ReadError> read_script_request(JsonReader& reader);

// One whole request text: the request, then nothing but JSON whitespace.
std::expected<Request, ReadError> read_script_request_text(std::string_view text);

// Reads the step value at the reader.
std::expected<Step, ReadError> deserialize_step(JsonReader& reader);

// The same rules for a step already parsed (an object's members come in its
// key order); its errors carry no position.
std::expected<Step, ReadError> step_from_content(nlohmann::json value);

// A memory-size field's value (never null: callers take null as none first):
// a whole number of bytes, or a text read by parse_memory_size.
std::expected<std::uint64_t, ReadError> deserialize_memory_size(const nlohmann::json& value);

}  // namespace vyr::script_protocol
