#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/script/record.hpp"
#include "vyr/script/services.hpp"
#include "tests/support/process_testing.hpp"

namespace {

using namespace vyr::script;
using vyr::core::NativeEvent;
using vyr::core::NodeId;
namespace sp = vyr::script_protocol;
namespace ks = vyr::script_protocol::steps;
namespace ev = vyr::core::ev;

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RecordedLine, FormatsEachKind) {
    struct Case {
        sp::Step step;
        std::optional<std::string> label;
        bool recording;
        std::string line;
    } cases[] = {
        {ks::Tap{"demo::save", false, 1u, {}, {}}, "Save", false, "vyrscript \u25B8 tap demo::save  \"Save\""},
        {ks::Navigate{"/settings"}, {}, true, "vyr record \u25B8 navigate \u2192 /settings"},
        {ks::Navigate{""}, {}, true, "vyr record \u25B8 navigate \u2192 /"},
        {ks::Input{"q", "say \"hi\"\n", {}, {}}, {}, true, "vyr record \u25B8 input q = \"say \\\"hi\\\"\\n\""},
        {ks::SetValue{"vol", 1.0}, {}, true, "vyr record \u25B8 set_value vol = 1"},
        {ks::SetValue{"vol", 0.25}, {}, true, "vyr record \u25B8 set_value vol = 0.25"},
        {ks::Activate{"rows", 3}, {}, true, "vyr record \u25B8 activate rows = 3"},
        {ks::Select{"pick", -1, false}, {}, true, "vyr record \u25B8 select pick = -1"},
        {ks::Toggle{"wrap", true}, {}, true, "vyr record \u25B8 toggle wrap = true"},
        {ks::Tap{"b", false, 1u, {}, {}}, " Line\n\tbreak  ", true, "vyr record \u25B8 tap b  \"Line break\""},
        {ks::Tap{"b", false, 1u, {}, {}}, " \t ", true, "vyr record \u25B8 tap b  \"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(format_recorded_action(c.step, c.label, c.recording), c.line);
}

TEST(RecordedLine, SetValuePrintsAPlainDecimal) {
    struct Case {
        double value;
        std::string printed;
    } cases[] = {
        {1e20, "100000000000000000000"},
        {1.2345678901234568e20, "123456789012345680000"},
        {1e-7, "0.0000001"},
        {-2.5e-5, "-0.000025"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-1234.5, "-1234.5"},
        {42, "42"},
        {-7, "-7"},
        {9007199254740993.0, "9007199254740992"},
        {0.0, "0"},
        {-0.0, "0"},
        {1e300, "1" + std::string(300, '0')},
        {-1.7976931348623157e308, "-17976931348623157" + std::string(292, '0')},
        {5e-324, "0." + std::string(323, '0') + "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_recorded_action(ks::SetValue{"vol", c.value}, {}, true),
                  "vyr record \u25B8 set_value vol = " + c.printed)
            << c.value;
}

TEST(RecordedScript, LabelCommentsGoOnTheFirstIdOrRouteLine) {
    std::vector<sp::Step> steps = {ks::Tap{"demo::open", false, 1u, {}, {}}, ks::Input{"demo::query", "notes", {}, {}},
                                   ks::SetValue{"vol", 2}, ks::Navigate{"/settings"}};
    std::vector<std::optional<std::string>> labels = {"Open", "Sea\"rch", "Volume", std::nullopt};
    EXPECT_EQ(render_recorded_script(steps, labels),
              "flow:\n"
              "- tap:\n"
              "    id: demo::open # \"Open\"\n"
              "    if_present: false\n"
              "    modifiers: []\n"
              "    repeat: 1\n"
              "- input:\n"
              "    id: demo::query # \"Search\"\n"
              "    text: notes\n"
              "- set_value:\n"
              "    id: vol\n"
              "    value: 2.0\n"
              "- navigate:\n"
              "    route: /settings\n");
    EXPECT_EQ(render_recorded_script({}, {}), "flow: []\n");
}

class RecorderTest : public vyr::core::testing::TreeTest {
protected:
    void SetUp() override {
        vyr::reactive::testing::TestPoster::install();
        TreeTest::SetUp();
        recorder_reset_for_tests();
        set_action_line_sink_for_tests([this](std::string_view l) { lines.emplace_back(l); });
        script_services() = {};
    }
    void TearDown() override {
        set_action_line_sink_for_tests({});
        recorder_reset_for_tests();
        TreeTest::TearDown();
    }
    std::uint64_t element(std::string id, std::string label = {}) {
        NodeId node = view();
        tree->tree_append_child(root, node);
        tree->tree_set_element_id(node, std::move(id));
        // The label comes from the node's text when it has no accessibility label.
        if (!label.empty())
            tree->tree_update_node(node, vyr::core::patch::StyledText{vyr::core::patch::Text{label}}, false);
        return vyr::core::node_id_pack(node);
    }
    void deliver(std::uint64_t node, NativeEvent e) { vyr::core::tree_event_deliver(node, std::move(e)); }
    std::vector<std::string> lines;
    vyr::process::testing::TempDir temp;
    std::filesystem::path dir = temp.path();
};

TEST_F(RecorderTest, TheFileHoldsTheEmptyScriptRightAfterStart) {
    auto path = dir / "rec.yaml";
    install_recorder(path);
    EXPECT_EQ(read_file(path), "flow: []\n");
    EXPECT_TRUE(recorder_snapshot().recording);
    EXPECT_TRUE(recorder_recording_signal().get_untracked());
}

TEST_F(RecorderTest, TypingKeepsOneInputStepAndEveryLine) {
    auto path = dir / "rec.yaml";
    install_recorder(path);
    auto field = element("query");
    for (const char* t : {"n", "no", "notes"}) deliver(field, ev::TextChanged{t});
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "vyr record \u25B8 input query = \"notes\"");
    auto view = recorder_snapshot();
    ASSERT_EQ(view.steps.size(), 1u);
    EXPECT_EQ(view.steps[0], sp::Step(ks::Input{"query", "notes", {}, {}}));
    EXPECT_EQ(read_file(path), "flow:\n- input:\n    id: query\n    text: notes\n");
}

TEST_F(RecorderTest, SecureFieldTextIsNeverRecordedOrPrinted) {
    auto path = dir / "rec.yaml";
    install_recorder(path);
    auto password = element("password");
    auto name = element("name");
    script_services().is_secure_field = [password](std::uint64_t packed) { return packed == password; };
    deliver(password, ev::TextChanged{"hunter2"});
    deliver(name, ev::TextChanged{"ada"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "vyr record \u25B8 input name = \"ada\"");
    EXPECT_EQ(read_file(path).find("hunter2"), std::string::npos);
    EXPECT_EQ(recorder_snapshot().steps.size(), 1u);
}

TEST_F(RecorderTest, TheRunningTreeKeepsASecuredFieldsTextOutOfLinesAndScripts) {
    auto path = dir / "rec.yaml";
    install_recorder(path);
    script_services() = script_services_defaults();
    auto password = element("password", "hunter2");
    auto name = element("name", "Name");
    tree->secure(vyr::core::node_id_unpack(password), vyr::core::SecureFieldOptions{.secure = true});
    deliver(password, ev::TextChanged{"hunter2"});
    deliver(password, ev::Tap{1, 1});
    deliver(name, ev::TextChanged{"ada"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "vyr record \u25B8 tap password") << "no label from the field's text";
    EXPECT_EQ(lines[1], "vyr record \u25B8 input name = \"ada\"  \"Name\"");
    EXPECT_EQ(read_file(path).find("hunter2"), std::string::npos);
    auto description = tree->tree_describe_node(vyr::core::node_id_unpack(password));
    ASSERT_TRUE(description);
    EXPECT_TRUE(description->secure);
    EXPECT_EQ(description->text, "");

    // Made plain again, the field's text is its own again.
    tree->secure(vyr::core::node_id_unpack(password), vyr::core::SecureFieldOptions{.secure = false});
    deliver(password, ev::TextChanged{"visible"});
    EXPECT_EQ(lines.back().find("vyr record \u25B8 input password = \"visible\""), 0u);
}

TEST_F(RecorderTest, AClickAndItsTapGestureGiveOneTap) {
    install_recorder(dir / "rec.yaml");
    auto button = element("save", "Save");
    auto other = element("other");
    deliver(button, ev::Click{});
    deliver(button, ev::Tap{1, 1});
    deliver(button, ev::Tap{1, 1});
    EXPECT_EQ(recorder_snapshot().steps.size(), 1u) << "taps after a click on the same button are dropped";
    deliver(other, ev::Submit{});  // not a recorded kind: the de-duplication holds
    deliver(button, ev::Tap{1, 1});
    EXPECT_EQ(recorder_snapshot().steps.size(), 1u);
    deliver(other, ev::Tap{2, 2});
    deliver(button, ev::Tap{1, 1});
    EXPECT_EQ(recorder_snapshot().steps.size(), 3u) << "another handled event ends the de-duplication";
    EXPECT_EQ(lines[0], "vyr record \u25B8 tap save  \"Save\"");
    EXPECT_EQ(recorder_snapshot().labels[0], "Save");
}

TEST_F(RecorderTest, RouteChangesReplaceAFreshTapAndMergeWithEachOther) {
    install_recorder(dir / "rec.yaml");
    auto button = element("go", "Go");
    auto field = element("q");
    deliver(button, ev::Click{});
    record_route_change("/settings", std::nullopt);
    auto view = recorder_snapshot();
    ASSERT_EQ(view.steps.size(), 1u);
    EXPECT_EQ(view.steps[0], sp::Step(ks::Navigate{"/settings"}));
    EXPECT_EQ(view.labels[0], std::nullopt) << "the tap's label goes with it";
    record_route_change("/about", std::nullopt);
    EXPECT_EQ(recorder_snapshot().steps.size(), 1u);
    EXPECT_EQ(recorder_snapshot().steps[0], sp::Step(ks::Navigate{"/about"}));
    deliver(field, ev::TextChanged{"x"});
    record_route_change("/x", std::nullopt);
    EXPECT_EQ(recorder_snapshot().steps.size(), 3u) << "after an input the route is appended";
}

TEST_F(RecorderTest, SelectionsMergePerControlAndTogglesRecordTheirState) {
    install_recorder(dir / "rec.yaml");
    auto a = element("a");
    auto b = element("b");
    auto wrap = element("wrap");
    deliver(a, ev::SelectionChanged{1});
    deliver(a, ev::SelectionChanged{2});
    deliver(b, ev::SelectionChanged{0});
    deliver(wrap, ev::Toggled{true});
    deliver(wrap, ev::Toggled{false});
    deliver(a, ev::ValueCommitted{0.5});
    deliver(a, ev::RowActivated{4});
    deliver(a, ev::FocusChanged{true});  // ignored
    auto view = recorder_snapshot();
    std::vector<sp::Step> want = {ks::Select{"a", 2, false}, ks::Select{"b", 0, false}, ks::Toggle{"wrap", false},
                                  ks::SetValue{"a", 0.5}, ks::Activate{"a", 4}};
    EXPECT_EQ(view.steps, want);
}

TEST_F(RecorderTest, ActionLogAloneStoresAndWritesNothing) {
    enable_action_log();
    auto button = element("save", "Save");
    deliver(button, ev::Click{});
    record_route_change("", std::nullopt);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"vyrscript \u25B8 tap save  \"Save\"", "vyrscript \u25B8 navigate \u2192 /"}));
    EXPECT_TRUE(recorder_snapshot().steps.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_EQ(recorder_snapshot().revision, 2u);
}

// The script is written into what the path names: a link's target gets it and
// the link stays, a pipe's reader reads it, and a pipe nobody reads never holds
// the UI thread up.
TEST_F(RecorderTest, TheScriptIsWrittenInPlaceThroughLinksAndPipes) {
    const std::string tap = "flow:\n- tap:\n    id: ok\n    if_present: false\n    modifiers: []\n    repeat: 1\n";
    auto button = element("ok");

    vyr::process::testing::write_file(dir / "target.yaml", std::string(500, 'x'));
    std::filesystem::create_symlink("target.yaml", dir / "link.yaml");
    install_recorder(dir / "link.yaml");
    deliver(button, ev::Click{});
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.yaml"));
    EXPECT_EQ(read_file(dir / "target.yaml"), tap) << "truncated, then written";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "no temporary beside it";

    recorder_reset_for_tests();
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    {
        vyr::process::LogCapture log;
        install_recorder(dir / "pipe");
        deliver(button, ev::Click{});
        EXPECT_EQ(log.count_containing("is a pipe with no reader"), 1u) << "said once, not after every action";
        EXPECT_EQ(recorder_snapshot().steps.size(), 1u);
    }

    recorder_reset_for_tests();
    int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    install_recorder(dir / "pipe");
    char buffer[64] = {};
    ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "flow: []\n");
}

// A file that cannot be written keeps the steps in memory and is said once,
// not after every action; nodes without ids are skipped.
TEST_F(RecorderTest, NodesWithoutIdsAreSkippedAndAnUnwritableFileIsSaidOnce) {
    vyr::process::LogCapture log;
    install_recorder(dir / "missing" / "rec.yaml");
    NodeId bare = view();
    tree->tree_append_child(root, bare);
    deliver(vyr::core::node_id_pack(bare), ev::Click{});
    EXPECT_TRUE(lines.empty());
    auto button = element("ok");
    deliver(button, ev::Click{});
    deliver(button, ev::Click{});
    EXPECT_EQ(recorder_snapshot().steps.size(), 2u) << "the steps stay in memory";
    EXPECT_EQ(log.count_containing("cannot write " + (dir / "missing" / "rec.yaml").string()), 1u);

    // Once it can be written it gets the whole script, and a new failure is said again.
    std::filesystem::create_directory(dir / "missing");
    deliver(button, ev::Click{});
    EXPECT_NE(read_file(dir / "missing" / "rec.yaml").find("- tap:"), std::string::npos);
    std::filesystem::remove_all(dir / "missing");
    deliver(button, ev::Click{});
    EXPECT_EQ(log.count_containing("cannot write " + (dir / "missing" / "rec.yaml").string()), 2u);
}

// A pipe's reader only ever reads whole scripts: one larger than the pipe
// holds by default arrives whole, and while the reader has not read the last
// one no new one is written into the middle of it; that is said once.
TEST_F(RecorderTest, APipesSlowReaderGetsOnlyWholeScripts) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    auto read_all_now = [&] {
        std::string got;
        char buffer[65536];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        return got;
    };
    vyr::process::LogCapture log;
    install_recorder(dir / "pipe");
    EXPECT_EQ(read_all_now(), "flow: []\n");

    auto field = element("query");
    const std::string long_text(200 * 1024, 'q');  // past the 64 KB a pipe holds at first
    deliver(field, ev::TextChanged{long_text});
    auto button = element("ok");
    deliver(button, ev::Click{});  // the reader has not read the first script yet
    deliver(button, ev::Click{});
    EXPECT_EQ(log.count_containing("has not read the last script yet"), 1u) << "said once";
    EXPECT_EQ(log.count_containing("cut short"), 0u);

    const std::string first = read_all_now();
    EXPECT_EQ(first, "flow:\n- input:\n    id: query\n    text: " + long_text + "\n") << "the whole script, once";
    deliver(button, ev::Click{});
    const std::string last = read_all_now();
    EXPECT_TRUE(last.starts_with("flow:\n- input:")) << last.substr(0, 40);
    EXPECT_TRUE(last.ends_with("repeat: 1\n")) << "written whole once the reader caught up";
    EXPECT_EQ(recorder_snapshot().steps.size(), 4u);
    ::close(reader);
}

}  // namespace
