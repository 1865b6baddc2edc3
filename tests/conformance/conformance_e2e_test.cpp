// Drives the conformance runner of the test application over the automation
// protocol: the listing, verdicts, shots under each policy, and URL capture.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app_process.hpp"
#include "tests/support/process_testing.hpp"
#include "vyr/platform/base64.hpp"

namespace {

using nlohmann::json;

// Starts the test application as a child process and checks the JSON reports it sends back over
// one socket. The process starts with the object, but connect() must succeed before a step is
// sent. The test then asks for the listing and requests four runs in that same process, two of
// them with a filter. The free helpers only read a finished report: they look up one case, reduce
// all cases to comparable outcomes, or check an image's bytes.
class ConformanceApp : public vyr_e2e::AppProcess {
public:
    explicit ConformanceApp(const std::filesystem::path& root) : AppProcess(VYR_CONFORMANCE_APP_PATH, root) {}

    // A whole run: "tests running" is resent until the report comes back.
    json run(json step) {
        step["op"] = "run_tests";
        // The parameter hides the inherited method of the same name, hence this->. That method
        // resends every 100 ms while a reply is not ok but retryable, here for up to 120 seconds
        // instead of its default 30.
        json reply = this->step(step, std::chrono::seconds(120));
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump() << log();
        return reply.value("data", json());
    }
};

json result_named(const json& report, std::string_view name) {
    for (const json& t : report.at("tests"))
        if (t.at("name") == name) return t;
    // This failure does not stop the test, so an empty object is returned and the caller's
    // remaining checks still run.
    ADD_FAILURE() << "no result for " << name << " in " << report.dump();
    return json::object();
}

bool is_png(const std::string& base64) {
    auto bytes = vyr::platform::base64_decode(base64);
    // More than 8 bytes are required, so a bare PNG signature with no data after it fails.
    return bytes && bytes->size() > 8 && (*bytes)[0] == 0x89 && (*bytes)[1] == 'P' && (*bytes)[2] == 'N' &&
           (*bytes)[3] == 'G';
}

// Every case's verdict and message, by name.
std::map<std::string, std::pair<std::string, std::string>> outcomes(const json& report) {
    std::map<std::string, std::pair<std::string, std::string>> by_name;
    // A failed case explains itself under "message" and a skipped one under "reason"; a passing
    // case with neither gives "". Keying by name makes the comparison independent of report order.
    for (const json& t : report.at("tests"))
        by_name[t.at("name")] = {t.at("verdict"), t.value("message", t.value("reason", ""))};
    return by_name;
}

TEST(ConformanceE2E, ListsRunsAndKeepsShotsByPolicy) {
    // Declared before the app so that it outlives the process, whose data, cache and preference
    // folders lie below it.
    vyr::process::testing::TempDir root;
    ConformanceApp app(root.path());
    app.connect();

    json listing = app.step({{"op", "tests"}});
    ASSERT_TRUE(listing.value("ok", false)) << listing.dump() << app.log();
    // The comparison is textual: object keys are dumped in sorted order, but the order of the
    // cases themselves counts.
    EXPECT_EQ(
        listing["data"].dump(),
        R"([{"kind":"headless","name":"captures_urls","proves":[],"requires":[]},)"
        R"({"kind":"gui","name":"counter_taps","proves":["kind:vyr.button","taps reach the button"],"requires":[]},)"
        R"({"kind":"gui","name":"counter_wrong_text","proves":[],"requires":[]},)"
        R"({"kind":"gui","name":"needs_animated_images","proves":[],"requires":["Lottie"]},)"
        R"({"kind":"gui","name":"shows_counter","proves":[],"requires":[]},)"
        R"({"kind":"gui","name":"tree_expands","proves":["kind:vyr.tree"],"requires":["Tree"]}])");

    // Every case, shots kept on failure only; a second run in the same process
    // finds each case on a fresh view and gives the same outcomes.
    const std::map<std::string, std::pair<std::string, std::string>> expected{
        {"captures_urls", {"pass", ""}},
        {"counter_taps", {"pass", ""}},
        {"counter_wrong_text", {"fail", R"(assert_text count: "count": expected "7", found "0")"}},
        {"needs_animated_images", {"skip", "Cap::Lottie is Unsupported on this toolkit"}},
        {"shows_counter", {"pass", ""}},
        {"tree_expands", {"pass", ""}},
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        json report = app.run({{"shots", "on-failure"}});
        EXPECT_EQ(outcomes(report), expected) << report.dump();
        // An exact count, so adding or removing a capability entry means updating it.
        EXPECT_EQ(report["caps"].size(), 109u);
        EXPECT_EQ(report["caps"]["Lottie"], "-");
        EXPECT_EQ(result_named(report, "needs_animated_images").dump(),
                  R"({"kind":"gui","ms":0,"name":"needs_animated_images","proves":[],)"
                  R"("reason":"Cap::Lottie is Unsupported on this toolkit","shots":[],"verdict":"skip"})");
        json wrong = result_named(report, "counter_wrong_text");
        EXPECT_EQ(wrong["shots"], json::array({"failed"})) << "a failed case keeps its failure shot";
        EXPECT_EQ(result_named(report, "shows_counter")["shots"], json::array())
            << "a passing case keeps no shots under on-failure";
        // Fatal on a mismatch, because the checks below index the first entry.
        ASSERT_EQ(report["shots"].size(), 1u);
        EXPECT_EQ(report["shots"][0]["test"], "counter_wrong_text");
        EXPECT_EQ(report["shots"][0]["name"], "failed");
        EXPECT_TRUE(is_png(report["shots"][0]["png_base64"]));
    }

    // Always keeps the declared shots of a passing case.
    json always = app.run({{"shots", "always"}, {"filter", {"shows_*"}}});
    // The pattern leaves one of the six cases, shows_counter.
    ASSERT_EQ(always["tests"].size(), 1u);
    EXPECT_EQ(always["tests"][0]["shots"], json::array({"counter"}));
    ASSERT_EQ(always["shots"].size(), 1u);
    EXPECT_EQ(always["shots"][0]["name"], "counter");
    EXPECT_TRUE(is_png(always["shots"][0]["png_base64"]));

    // Never keeps none, not even of a failure.
    json never = app.run({{"shots", "never"}, {"filter", {"counter_wrong_text", "shows_counter"}}});
    ASSERT_EQ(never["tests"].size(), 2u);
    EXPECT_EQ(never["tests"][0]["verdict"], "fail");
    EXPECT_EQ(never["tests"][0]["shots"], json::array());
    EXPECT_EQ(never["shots"], json::array());
}

}  // namespace
