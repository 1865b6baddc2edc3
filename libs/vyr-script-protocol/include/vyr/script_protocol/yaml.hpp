#pragma once
// A small block-style YAML writer for script documents.
//
// Layout: mappings one "key: value" per line, nested mappings two blanks
// deeper; the items of a list that is a mapping's value start at the key's
// own indentation with "- "; a mapping inside a list item starts on the
// item's line. Empty lists are [], empty mappings {}, null is null; the text
// ends with a line feed. A key longer than 1024 characters as written is an
// explicit one: "? key" on its line, then ":" and the value at the key's
// indentation.
//
// Scalars: texts are plain unless a reader could take them for something else
// (null, a boolean, a number, an indicator, a comment, a key), else double-
// quoted with backslash escapes. Floats always carry a point: 2.0, 0.5,
// 1.0e+20, 1.5e-7; non-finite ones are .nan, .inf, -.inf.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vyr::script_protocol {

struct YamlError {
    std::string message;
};

// The value as a YAML document; fails only on text that is not UTF-8.
std::expected<std::string, YamlError> write_yaml(const nlohmann::json& value);

// One scalar text as the writer puts it: plain, or double-quoted.
std::string yaml_scalar_text(std::string_view text);

// One float as the writer puts it.
std::string yaml_float(double value);

}  // namespace vyr::script_protocol
