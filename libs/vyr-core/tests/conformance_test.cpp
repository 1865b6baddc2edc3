/*
 * Checks the registry of conformance cases, the state of the running case, messages to a host and
 * the capture of opened URLs. Cases are registered as a module path with a describe function, then
 * collected into a sorted list whose names must be unique. A runner brackets a case with begin and
 * end and takes its result afterwards. All of this is process-wide state, so the fixtures reset it
 * before and after a test.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/runtime/conformance.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/process/panic.hpp"

namespace {

using namespace vyr::core;

void describe_b(ConformanceCase& c) { c.name = "b"; }
void describe_a(ConformanceCase& c) { c.name = "a"; }
// Shares its name with describe_a but is a different function, which makes a true name clash and
// not a repeated registration.
void describe_dup(ConformanceCase& c) { c.name = "a"; }

class ConformanceTest : public ::testing::Test {
protected:
    void SetUp() override { conformance_reset_for_tests(); }
    void TearDown() override { conformance_reset_for_tests(); }
};

TEST_F(ConformanceTest, ThisSystemRegistersNoCase) {
    EXPECT_TRUE(conformance_tests_collect().empty());
    EXPECT_EQ(conformance_names_check(), std::nullopt);
}

TEST_F(ConformanceTest, CasesAreTakenOnceAndSorted) {
    conformance_register({"vyr_pieces::menus", describe_b});
    // The library is the path up to the "::", trimmed and with dashes for underscores, so "
    // vyr_core " becomes "vyr-core". Three registrations give two cases, because describe_b is
    // registered twice from one library.
    conformance_register({" vyr_core ::menu", describe_a});
    conformance_register({"vyr_pieces::again", describe_b});
    auto cases = conformance_tests_collect();
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].library, "vyr-core");
    EXPECT_EQ(cases[0].name, "a");
    EXPECT_EQ(cases[1].library, "vyr-pieces");
    EXPECT_EQ(conformance_names_check(), std::nullopt);
    // The clash is with a case of another library, so names must be unique across libraries. The
    // check also sees a case registered after the list was collected.
    conformance_register({"other", describe_dup});
    EXPECT_EQ(conformance_names_check(), "duplicate conformance test name a; rename one before running");
}

TEST_F(ConformanceTest, RunningCaseResultAndHook) {
    EXPECT_FALSE(conformance_begin_case(ConformanceCase{"lib", "first", {}})) << "no hook installed";
    int calls = 0;
    conformance_runner_hook_set(std::make_shared<const std::function<void()>>([&] { ++calls; }));
    // Set before the case begins, so that the empty result below can come only from the beginning
    // having cleared it.
    conformance_set_result("stale");
    EXPECT_TRUE(conformance_begin_case(ConformanceCase{"lib", "second", {}}));
    EXPECT_EQ(conformance_running_case_name(), "second");
    EXPECT_EQ(conformance_take_result(), std::nullopt) << "beginning a case clears the result";
    conformance_set_result("passed");
    conformance_end_case();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(conformance_running_case_name(), std::nullopt);
    // The result outlives the end of the case, and taking it empties the slot, so a second take
    // finds nothing.
    EXPECT_EQ(conformance_take_result(), "passed");
    EXPECT_EQ(conformance_take_result(), std::nullopt);
}

TEST(ConformanceFailures, TextOfAFailure) {
    // Throws the value with its own static type and returns from the handler, where the current
    // exception is still alive. An exception without readable text and a null pointer share one
    // fallback message.
    auto of = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return conformance_failure_text(std::current_exception());
        }
    };
    EXPECT_EQ(of(vyr::Panic("boom")), "boom");
    EXPECT_EQ(of(std::string("text")), "text");
    EXPECT_EQ(of(42), "a panic with no message");
    EXPECT_EQ(conformance_failure_text(nullptr), "a panic with no message");
}

TEST_F(ConformanceTest, HostMessages) {
    // An empty function stands for having no host, and sending is then a quiet no-op.
    EXPECT_EQ(conformance_host_send({}), std::nullopt);
    std::vector<HostMessage> seen;
    ConformanceHost host = [&](const HostMessage& m) -> std::optional<std::string> {
        seen.push_back(m);
        return "ok";
    };
    EXPECT_EQ(conformance_host_send(host), "ok");
    EXPECT_EQ(conformance_host_send_text(host, "hi"), "ok");
    EXPECT_EQ(seen, (std::vector<HostMessage>{{10, std::nullopt}, {12, "hi"}}));
    // A probe matches when it returns 2. Here "x" returns 1 and is passed over, and "y" wins over
    // "z" by coming first.
    EXPECT_EQ(conformance_first_match_name({{"x", [] { return std::uint8_t{1}; }},
                                            {"y", [] { return std::uint8_t{2}; }},
                                            {"z", [] { return std::uint8_t{2}; }}}),
              "y");
    EXPECT_EQ(conformance_first_match_name({{"x", [] { return std::uint8_t{0}; }}}), std::nullopt);
}

class ConformanceUrlTest : public vyr::core::testing::TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        conformance_reset_for_tests();
    }
    void TearDown() override {
        // Runs before the base teardown, the reverse of the order in SetUp.
        conformance_reset_for_tests();
        TreeTest::TearDown();
    }
};

TEST_F(ConformanceUrlTest, ModeOnCapturesUrlsInsteadOfOpeningThem) {
    vyr::process::LogCapture log;
    conformance_mode_set(true);
    with_tree_open_url("https://example.com/a");
    EXPECT_EQ(conformance_events_snapshot(), (std::vector<std::string>{"https://example.com/a"}));
    EXPECT_TRUE(conformance_log_snapshot().empty());
    EXPECT_EQ(log.count_containing("tree_open_url"), 0u) << "nothing was opened";

    // Turning the mode off already empties the captures, which the next line sees before the mode
    // goes on again.
    conformance_mode_set(false);
    EXPECT_TRUE(conformance_events_snapshot().empty());
    conformance_mode_set(true);
    EXPECT_TRUE(conformance_events_snapshot().empty()) << "off and on again drops earlier captures";

    conformance_mode_set(false);
    with_tree_open_url("https://example.com/b");
    EXPECT_TRUE(conformance_events_snapshot().empty());
    EXPECT_EQ(log.count_containing("tree_open_url"), 1u) << "the URL went to the tree's opening";
}

}  // namespace
