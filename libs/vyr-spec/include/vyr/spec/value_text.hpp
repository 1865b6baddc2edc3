#pragma once
// Text forms of the values that cross into the native layer and come back from it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vyr/spec/dialog.hpp"
#include "vyr/spec/helpers.hpp"

namespace vyr::spec {

// "Images|*.png,*.jpg".
std::string file_filter_text(const FileFilter& filter);
std::vector<std::string> file_filter_texts(std::span<const FileFilter> filters);

// Each integer as its decimal text, in order.
std::vector<std::string> integer_list_text(std::span<const std::int32_t> values);

// What a finished dialog reports, as the native layer codes it.
enum class DialogAnswerKind : std::int32_t { Cancelled = 0, Button = 1, Text = 2, Paths = 3 };

// The answer a finished dialog reports: Button the button index (number), Text the
// text, Paths paths separated by U+001F (empty pieces kept), any other kind cancelled.
DialogResponse spec_value_from_parts(std::int32_t kind, std::uint64_t number, std::string text);

// (i / n, value at i / n) for each i from first to last inclusive; none when n is 0.
std::vector<AnimationSample> curve_samples(const AnimationCurve& curve, std::uint32_t n, std::uint32_t first,
                                           std::uint32_t last);

}  // namespace vyr::spec
