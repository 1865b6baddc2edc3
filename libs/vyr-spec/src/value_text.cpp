/*
 * Turns dialog filters, integers and curves into plain strings and sample points, and turns a flat
 * dialog answer back into a DialogResponse. Structure is carried by separators: '|' and ',' inside
 * a filter, '\x1f' between paths. They are not escaped, so names, extensions and paths must not
 * contain them. The functions share no state.
 */
#include "vyr/spec/value_text.hpp"

#include <charconv>

namespace vyr::spec {

std::string file_filter_text(const FileFilter& filter) {
    std::string out = filter.name;
    out.push_back('|');
    for (std::size_t i = 0; i < filter.extensions.size(); ++i) {
        if (i) out.push_back(',');
        out += filter.extensions[i];
    }
    return out;
}

std::vector<std::string> file_filter_texts(std::span<const FileFilter> filters) {
    std::vector<std::string> out;
    out.reserve(filters.size());
    for (const auto& f : filters) out.push_back(file_filter_text(f));
    return out;
}

std::vector<std::string> integer_list_text(std::span<const std::int32_t> values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const std::int32_t v : values) {
        // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
        // room. to_chars writes no terminator, hence the pointer pair below.
        char buffer[12];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
        out.emplace_back(buffer, result.ptr);
    }
    return out;
}

DialogResponse spec_value_from_parts(std::int32_t kind, std::uint64_t number, std::string text) {
    switch (static_cast<DialogAnswerKind>(kind)) {
        case DialogAnswerKind::Button: return DialogResponse{DialogResponse::Button{number}};
        case DialogAnswerKind::Text: return DialogResponse{DialogResponse::Text{std::move(text)}};
        case DialogAnswerKind::Paths: {
            DialogResponse::Paths paths;
            std::size_t start = 0;
            // Empty pieces are kept: "a\x1f\x1fb" gives a, an empty path and b, and an empty text
            // gives one empty path.
            while (true) {
                const auto sep = text.find('\x1f', start);
                if (sep == std::string::npos) {
                    paths.paths.push_back(text.substr(start));
                    break;
                }
                paths.paths.push_back(text.substr(start, sep - start));
                start = sep + 1;
            }
            return DialogResponse{std::move(paths)};
        }
        default: return DialogResponse{DialogResponse::Cancelled{}};
    }
}

std::vector<AnimationSample> curve_samples(const AnimationCurve& curve, std::uint32_t n, std::uint32_t first,
                                           std::uint32_t last) {
    std::vector<AnimationSample> out;
    if (n == 0 || first > last) return out;
    out.reserve(static_cast<std::size_t>(last - first) + 1);
    // The 64-bit counter lets the loop end when last is 4294967295; a 32-bit one would wrap to 0.
    for (std::uint64_t i = first; i <= last; ++i) {
        const double p = static_cast<double>(i) / static_cast<double>(n);
        out.push_back({p, animation_progress_value(curve, p)});
    }
    return out;
}

}  // namespace vyr::spec
