// The spelling dictionaries' lines as the engine's converter gets them: the
// words and affix rules without the morphological fields it would misread.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "../tools/dictionary_lines.hpp"

namespace {

using vyr::editor::tools::plain_affix_line;
using vyr::editor::tools::plain_dictionary_line;

struct LineCase {
    std::string_view line;
    std::string_view expected;
};

TEST(SpellingDictionaryLines, WordsKeepTheirFlagsAndLoseTheirFields) {
    for (const LineCase& c : {
             // Lines of Debian's French and British word lists.
             LineCase{"très po:mg po:adv", "très"},
             LineCase{"château/X.() po:nom is:mas", "château/X.()"},
             LineCase{"- po:ponc po:sign", "-"},
             LineCase{"abbreviatory\tAdjective", "abbreviatory"},
             LineCase{"abandonware/M\tNoun: uncountable", "abandonware/M"},
             LineCase{"Achillobator\tTaxonomic genus", "Achillobator"},
             // Already plain, or only trailing blanks.
             LineCase{"colour/MS", "colour/MS"},
             LineCase{"84172", "84172"},
             LineCase{"word/AB \r", "word/AB"},
             LineCase{"", ""},
             // A space not followed by a field is not the end (the converter keeps it as today).
             LineCase{"a b", "a b"},
             LineCase{"ab cde:", "ab cde:"},
         }) {
        EXPECT_EQ(plain_dictionary_line(c.line), c.expected) << c.line;
    }
}

TEST(SpellingDictionaryLines, AffixRulesEndAtTheirCondition) {
    for (const LineCase& c : {
             LineCase{"SFX zA voir voir/n'q'd'l'm't's' avoir po:infi", "SFX zA voir voir/n'q'd'l'm't's' avoir"},
             LineCase{"PFX A\t0 re . st:x", "PFX A 0 re ."},
             // Headers, rules without fields and other lines stay as written.
             LineCase{"SFX zA Y 49", "SFX zA Y 49"},
             LineCase{"SFX S y ies [^aeiou]y", "SFX S y ies [^aeiou]y"},
             LineCase{"SET UTF-8", "SET UTF-8"},
             LineCase{"MAP eéèêëEÉÈÊË", "MAP eéèêëEÉÈÊË"},
         }) {
        EXPECT_EQ(plain_affix_line(c.line), c.expected) << c.line;
    }
}

}  // namespace
