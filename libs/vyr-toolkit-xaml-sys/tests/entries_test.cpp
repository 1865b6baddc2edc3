// Every entry of the header is defined by the library; entries not built yet say
// so once and answer their neutral value.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "vyr/process/log_capture.hpp"
#include "vyr_xaml.h"

extern "C" const char* const vyr_xaml_not_built_entries[];

namespace {

std::vector<std::string> header_entry_names() {
    std::ifstream file(VYR_XAML_HEADER);
    std::stringstream buffer;
    buffer << file.rdbuf();
    std::string text = std::regex_replace(buffer.str(), std::regex(R"(/\*[\s\S]*?\*/)"), " ");
    std::vector<std::string> names;
    std::regex entry(R"(\b((?:vyr|winui)_[a-z0-9_]+)\s*\()");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1].str());
    }
    return names;
}

bool not_built(const std::string& name) {
    for (const char* const* entry = vyr_xaml_not_built_entries; *entry != nullptr; ++entry) {
        if (name == *entry) return true;
    }
    return false;
}

}  // namespace

TEST(Entries, EveryHeaderEntryIsDefined) {
    std::vector<std::string> names = header_entry_names();
    ASSERT_GT(names.size(), 100u);
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        // The web view entries are the web view host library's.
        if (name.starts_with("vyr_webview_xaml_")) continue;
        if (dlsym(RTLD_DEFAULT, name.c_str()) == nullptr) missing.push_back(name);
    }
    EXPECT_TRUE(missing.empty()) << "first missing: " << (missing.empty() ? "" : missing.front());
    // The built shell entries are not in the list of those still to build.
    for (const char* built : {"vyr_xaml_window_new", "vyr_xaml_post", "vyr_xaml_set_app_menu",
                              "vyr_xaml_claim_instance", "vyr_xaml_present_dialog", "vyr_xaml_open_url"}) {
        EXPECT_FALSE(not_built(built)) << built;
    }
}

TEST(Entries, AnEntryNotBuiltYetSaysSoOnceAndAnswersNeutrally) {
    if (!not_built("vyr_xaml_snapshot_window")) GTEST_SKIP() << "window capture is built";
    vyr::process::LogCapture capture;
    EXPECT_EQ(vyr_xaml_snapshot_window(nullptr, "/tmp/x.png"), 0);
    EXPECT_EQ(vyr_xaml_snapshot_window(nullptr, "/tmp/x.png"), 0);
    EXPECT_EQ(capture.count_containing("vyr-toolkit-winui: vyr_xaml_snapshot_window is not built yet"), 1u);
    ASSERT_FALSE(capture.records().empty());
    EXPECT_EQ(capture.records().front().level, vyr::process::Level::Warn);
}
