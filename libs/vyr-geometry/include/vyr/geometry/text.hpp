#pragma once
// Small text helpers shared by the colour parser and vyr-spec's text forms.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::geometry {

// The pieces between runs of Unicode white space; empty pieces are never produced.
std::vector<std::string_view> split_white_space(std::string_view text);

// The shortest decimal text that reads back as the same double, never with an
// exponent and without a trailing ".0" (1.0 is "1"); "NaN", "inf" and "-inf"
// for the non-finite values. Independent of the C locale.
std::string float_text(double value);

// Appends float_text(value) to out.
void float_text_append(std::string& out, double value);

// Reads a whole text as a decimal double: an optional sign ("+" or "-"), digits
// with an optional fraction and exponent, or "inf"/"infinity"/"nan" in any case.
// Anything else, the empty text included, is none.
std::optional<double> parse_float(std::string_view text) noexcept;

}  // namespace vyr::geometry
