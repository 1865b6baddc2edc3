// The fake must define every entry the header declares, or a test above the
// interface would fail to link only once it first calls the missing one.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> declared_entries() {
    std::ifstream file(VYR_XAML_HEADER_PATH);
    std::stringstream text;
    text << file.rdbuf();
    // A declaration: a result type at the start of a line, then the entry's name and "(".
    static const std::regex declaration(
        R"((?:^|\n)(?:const )?[A-Za-z_][A-Za-z0-9_]*\s*\**\s*\**\s*(vyr_[a-z0-9_]+)\()");
    std::set<std::string> names;
    std::string all = text.str();
    for (std::sregex_iterator it(all.begin(), all.end(), declaration), end; it != end; ++it) {
        names.insert((*it)[1].str());
    }
    return names;
}

TEST(FakeCoverage, EveryDeclaredEntryIsDefined) {
    std::set<std::string> names = declared_entries();
    // A floor that only guards the reading of the header itself.
    ASSERT_GT(names.size(), 250u);
    EXPECT_TRUE(names.contains("vyr_xaml_quit"));
    for (const std::string& name : names) {
        EXPECT_NE(dlsym(RTLD_DEFAULT, name.c_str()), nullptr) << name;
    }
}

}  // namespace
