// Every palette of the workspace page keeps its text readable: the colours are
// read from the style sheet the editor ships and measured with the
// framework's own contrast function.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "vyr/geometry/color.hpp"

namespace {

using vyr::geometry::color_contrast_ratio;
using vyr::geometry::color_parse;
using vyr::geometry::kContrastTarget;

using Palette = std::map<std::string, std::string>;

// Each palette's block, by theme name: its custom properties that hold a "#" colour.
std::map<std::string, Palette> palettes(const std::string& css) {
    std::map<std::string, Palette> out;
    const std::regex block(R"re(\[data-theme="([a-z]+)"\]\s*\{([^}]*)\})re");
    const std::regex property(R"(--([a-z-]+):\s*(#[0-9a-fA-F]{3,8})\s*;)");
    for (std::sregex_iterator b(css.begin(), css.end(), block), end; b != end; ++b) {
        Palette& palette = out[(*b)[1]];
        const std::string body = (*b)[2];
        for (std::sregex_iterator p(body.begin(), body.end(), property); p != end; ++p) palette[(*p)[1]] = (*p)[2];
    }
    return out;
}

double contrast(const Palette& palette, const std::string& fg, const std::string& bg) {
    auto a = color_parse(palette.at(fg));
    auto b = color_parse(palette.at(bg));
    EXPECT_TRUE(a && b) << fg << " on " << bg;
    return a && b ? color_contrast_ratio(*a, *b) : 0.0;
}

TEST(ThemeContrast, TextCommentsAndTokensReachTheTargetInEveryPalette) {
    std::ifstream in(VYR_WORKSPACE_CSS, std::ios::binary);
    ASSERT_TRUE(in) << VYR_WORKSPACE_CSS;
    const std::string css{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto all = palettes(css);
    ASSERT_EQ(all.size(), 4u);
    for (const char* theme : {"daylight", "midnight", "sepia", "forest"}) {
        SCOPED_TRACE(theme);
        ASSERT_TRUE(all.contains(theme));
        const Palette& palette = all.at(theme);
        // Text on the page's two surfaces: the text area and the bars and panels.
        std::vector<std::pair<std::string, std::string>> pairs = {
            {"fg", "bg"},     {"fg", "panel"},     {"muted", "bg"},         {"muted", "panel"},
            {"accent", "bg"}, {"accent", "panel"}, {"accent-fg", "accent"},
        };
        int tokens = 0;
        for (const auto& [name, value] : palette) {
            if (name.starts_with("tok-")) {
                pairs.emplace_back(name, "bg");
                ++tokens;
            }
        }
        EXPECT_GE(tokens, 9) << "the token colours were read";
        EXPECT_TRUE(palette.contains("tok-comment"));
        for (const auto& [fg, bg] : pairs) {
            ASSERT_TRUE(palette.contains(fg) && palette.contains(bg)) << fg << " on " << bg;
            EXPECT_GE(contrast(palette, fg, bg), kContrastTarget)
                << fg << " " << palette.at(fg) << " on " << bg << " " << palette.at(bg);
        }
    }
}

}  // namespace
