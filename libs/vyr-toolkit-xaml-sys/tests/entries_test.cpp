// Every entry of the header is defined by the library; entries not built yet say
// so once and answer their failure or neutral value, never a success.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>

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

TEST(Entries, AnEntryNotBuiltYetSaysSoOnceAndAnswersAFailure) {
    // The first of these entries that is still unbuilt, with the failure it answers.
    uint64_t key = 7;
    double width = 7;
    const std::pair<const char*, std::function<int32_t()>> candidates[] = {
        {"vyr_winui_list_next_unmeasured", [&] { return vyr_winui_list_next_unmeasured(nullptr, &key, &width); }},
        {"vyr_xaml_popover", [] { return vyr_xaml_popover(nullptr, nullptr, 10, 10, 1, nullptr) == 0 ? -1 : 0; }},
    };
    const auto* unbuilt =
        std::find_if(std::begin(candidates), std::end(candidates), [](const auto& c) { return not_built(c.first); });
    if (unbuilt == std::end(candidates)) GTEST_SKIP() << "every candidate is built";
    vyr::process::LogCapture capture;
    EXPECT_EQ(unbuilt->second(), -1);
    EXPECT_EQ(unbuilt->second(), -1);
    EXPECT_EQ(capture.count_containing(std::string("vyr-toolkit-winui: ") + unbuilt->first + " is not built yet"), 1u);
    ASSERT_FALSE(capture.records().empty());
    EXPECT_EQ(capture.records().front().level, vyr::process::Level::Warn);
}

// Where the header gives 0 the meaning of success or of a real answer, an entry
// not built yet answers the header's failure or "none" value and leaves its
// outputs as the header says.
TEST(Entries, UnbuiltEntriesAnswerTheirHeadersFailureValues) {
    struct Case {
        const char* name;
        std::function<double()> call;
        double expected;
    };
    double offset[2] = {7, 7};
    VyrTextMetrics metrics{};
    metrics.width = 7;
    uint64_t key = 7;
    double width = 7;
    const double commands[9] = {};
    const Case cases[] = {
        {"vyr_xaml_snapshot_window", [] { return vyr_xaml_snapshot_window(nullptr, "/tmp/x.png"); }, 9},
        {"vyr_xaml_snapshot_second_window", [] { return vyr_xaml_snapshot_second_window(nullptr, "/tmp/x.png"); }, 9},
        {"vyr_xaml_snapshot_offset", [&] { return vyr_xaml_snapshot_offset(nullptr, offset); }, 1},
        {"vyr_xaml_primary_pointer", [] { return vyr_xaml_primary_pointer(); }, 1},
        {"vyr_xaml_canvas_image", [&] { return vyr_xaml_canvas_image(1, commands, 9, "", 4, 4, 1); }, 1},
        {"vyr_xaml_measure_text", [&] { return vyr_xaml_measure_text("Hi", 12, 400, 0, "", &metrics); }, 1},
        {"vyr_xaml_baseline", [] { return vyr_xaml_baseline(nullptr, 20); }, -1},
        {"vyr_winui_list_next_unmeasured", [&] { return vyr_winui_list_next_unmeasured(nullptr, &key, &width); }, -1},
        {"vyr_xaml_popover", [] { return vyr_xaml_popover(nullptr, nullptr, 10, 10, 1, nullptr); }, 0},
        {"vyr_xaml_image_keep", [] { return vyr_xaml_image_keep(1, nullptr, 0); }, 0},
    };
    int checked = 0;
    for (const Case& c : cases) {
        if (!not_built(c.name)) continue;
        ++checked;
        EXPECT_EQ(c.call(), c.expected) << c.name;
    }
    if (checked == 0) GTEST_SKIP() << "every listed entry is built";
    // A failure writes nothing the caller could read as an answer.
    EXPECT_EQ(offset[0], 7);
    EXPECT_EQ(metrics.width, 7);
    EXPECT_EQ(key, 7u);
}

TEST(Entries, UnbuiltEntriesSetTheOutputsTheirHeaderPromises) {
    if (not_built("vyr_xaml_piece_measure")) {
        double width = 7, height = 7;
        vyr_xaml_piece_measure(nullptr, 100, 100, &width, &height);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
    if (not_built("vyr_xaml_query_texts")) {
        VyrAccessibilityFacts facts;
        std::memset(&facts, 0x5A, sizeof facts);
        vyr_xaml_query_texts(nullptr, &facts);
        EXPECT_EQ(facts.filled, 0);
        // The caller frees every non-null text.
        EXPECT_EQ(facts.name, nullptr);
        EXPECT_EQ(facts.status, nullptr);
        EXPECT_EQ(facts.automation_id, nullptr);
        EXPECT_EQ(facts.value_text, nullptr);
        EXPECT_EQ(facts.toggled, -1);
        EXPECT_EQ(facts.enabled, -1);
        EXPECT_EQ(facts.shown, -1);
    }
    if (not_built("vyr_xaml_export_canvas")) {
        int32_t length = 7;
        EXPECT_EQ(vyr_xaml_export_canvas(1, 0, 0, &length), nullptr);
        EXPECT_EQ(length, 0);
    }
}
