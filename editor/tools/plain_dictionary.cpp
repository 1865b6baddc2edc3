// Writes a hunspell dictionary (the word list and the affix file beside it)
// without its morphological fields, under the names the converter looks for:
//   plain_dictionary <source.dic> <output.dic>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dictionary_lines.hpp"

namespace {

// Writes each line of `from`, changed, to `to` (through a partial file renamed at the end).
template <typename Change>
bool rewrite(const std::filesystem::path& from, const std::filesystem::path& to, Change change) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "plain_dictionary: cannot read %s\n", from.c_str());
        return false;
    }
    const std::filesystem::path part = to.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        for (std::string line; std::getline(in, line);) out << change(line) << '\n';
        if (!out.flush()) {
            std::fprintf(stderr, "plain_dictionary: cannot write %s\n", part.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(part, to, error);
    if (error) std::fprintf(stderr, "plain_dictionary: %s: %s\n", to.c_str(), error.message().c_str());
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: plain_dictionary <source.dic> <output.dic>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path source = argv[1];
    const fs::path output = argv[2];
    fs::create_directories(output.parent_path());
    // The affix file first: the word list's arrival marks the pair complete.
    const bool written = rewrite(fs::path(source).replace_extension(".aff"), fs::path(output).replace_extension(".aff"),
                                 [](std::string_view line) { return vyr::editor::tools::plain_affix_line(line); }) &&
                         rewrite(source, output, [](std::string_view line) {
                             return std::string(vyr::editor::tools::plain_dictionary_line(line));
                         });
    return written ? 0 : 1;
}
