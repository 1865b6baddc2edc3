#pragma once
// Hunspell dictionary lines without their morphological fields, for the web
// engine's dictionary converter: it keeps everything after a word as part of
// it ("très po:adv" becomes a word no text holds) and reads the fields after
// flags as more flags.

#include <string>
#include <string_view>

namespace vyr::editor::tools {

// Hunspell's rule: a field is a space or a tab, two characters and a colon;
// a tab ends the entry in any case. Trailing blanks go too.
constexpr std::string_view plain_dictionary_line(std::string_view line) {
    std::size_t end = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t' ||
            (c == ' ' && i + 3 < line.size() && line[i + 1] != ' ' && line[i + 2] != ' ' && line[i + 3] == ':')) {
            end = i;
            break;
        }
    }
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) --end;
    return line.substr(0, end);
}

// An affix rule ("SFX flag strip add[/flags] condition fields…") cut after its
// condition; every other affix file line as it is.
inline std::string plain_affix_line(std::string_view line) {
    if (!line.starts_with("SFX") && !line.starts_with("PFX")) return std::string(line);
    std::string kept;
    int tokens = 0;
    std::size_t i = 0;
    while (i < line.size() && tokens < 6) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (++tokens == 6) break;
        if (!kept.empty()) kept.push_back(' ');
        kept.append(line.substr(start, i - start));
    }
    // A header ("SFX flag Y count") or a rule without fields stays as written.
    return tokens == 6 ? kept : std::string(line);
}

}  // namespace vyr::editor::tools
