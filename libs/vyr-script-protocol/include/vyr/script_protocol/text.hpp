#pragma once
// Small text helpers shared by the protocol's messages and writers.

#include <string>
#include <string_view>

namespace vyr::script_protocol {

// The text between double quotes, with '"', '\\' and control characters escaped
// by a backslash (\n, \r, \t, \0, else \u{hex}). Message placeholders use it.
std::string quote_text(std::string_view text);

// The shortest decimal form that reads back as the same double: whole numbers
// of up to 16 digits get ".0" (2.0), very large or small values take the
// exponent form (1e20, 1.5e-7). Non-finite values are "NaN", "inf", "-inf".
std::string format_float_shortest(double value);

// Appends the text as a JSON string literal. False, with nothing appended, when
// the text is not UTF-8.
bool append_json_string(std::string& out, std::string_view text);

}  // namespace vyr::script_protocol
