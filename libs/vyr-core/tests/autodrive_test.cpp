/*
 * Drives the autodrive script language against a small node tree and checks what the nodes report
 * back. The grammar tests feed single commands and arguments to the parsing helpers and need no
 * tree. The other tests run whole scripts with autodrive_run on a node with the id "card", whose
 * handler appends events to a vector that is compared in order. Failures that a script survives
 * are read from captured log messages, and a following press shows that the script went on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/runtime/autodrive.hpp"
#include "vyr/process/log_capture.hpp"
#include "tests/support/process_testing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vyr::core;
using vyr::core::testing::TreeTest;

// The first two colons split a command, and later colons stay in the third part, so
// "name-field:text:a:b" ends in "a:b". A trailing colon gives an empty string, while a missing one
// gives nullopt; commands that need an argument depend on that difference.
TEST(AutodriveGrammar, CommandsSplitIntoAtMostThreeParts) {
    struct Case {
        const char* command;
        AutodriveCommand parts;
    } cases[] = {
        {"ok-button", {"ok-button", std::nullopt, std::nullopt}}, {"ok-button:tap", {"ok-button", "tap", std::nullopt}},
        {"name-field:text:a:b", {"name-field", "text", "a:b"}},   {"slider:value:", {"slider", "value", ""}},
        {"shot:C:\\out\\a.png", {"shot", "C", "\\out\\a.png"}},   {"x:", {"x", "", std::nullopt}},
    };
    for (const Case& c : cases) EXPECT_EQ(autodrive_split(c.command), c.parts) << c.command;
    // The colon after the drive letter has already cut the path into "C" and "\out\a.png", so the
    // path helper has to give both back with the colon between them. A path without a colon sits
    // whole in the second part, and a bare "shot" gives an empty path.
    EXPECT_EQ(autodrive_shot_path(autodrive_split("shot:C:\\out\\a.png")), "C:\\out\\a.png");
    EXPECT_EQ(autodrive_shot_path(autodrive_split("shot:/tmp/a.png")), "/tmp/a.png");
    EXPECT_EQ(autodrive_shot_path(autodrive_split("shot")), "");
}

TEST(AutodriveGrammar, NumbersAndIndicesFallBackWithoutTrimming) {
    EXPECT_EQ(autodrive_number("2.5"), 2.5);
    EXPECT_EQ(autodrive_number("-1e2"), -100);
    EXPECT_EQ(autodrive_number("+3"), 3);
    EXPECT_EQ(autodrive_number("abc"), 0.0);
    EXPECT_EQ(autodrive_number(" 3"), 0.0);
    EXPECT_EQ(autodrive_number(""), 0.0);
    // Infinity counts as a parsed number, so a caller cannot assume a finite result.
    EXPECT_TRUE(std::isinf(autodrive_number("inf")));

    // One sign is allowed, and the digits must fill the rest of the text. Failure and overflow
    // both give -1, which a caller cannot tell from a written "-1"; other negatives such as "-3"
    // pass through. The largest 64-bit value is accepted, and one more falls back to -1.
    struct Case {
        const char* text;
        std::int64_t index;
    } cases[] = {
        // clang-format off
        {"+7", 7}, {"-3", -3}, {"12", 12}, {"-", -1}, {"+", -1}, {"", -1}, {"1x", -1}, {" 1", -1},
        {"++1", -1}, {"+-5", -1}, {"-+5", -1}, {"--5", -1}, {"+ 5", -1}, {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", -1}, {"99999999999999999999", -1},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(autodrive_index(c.text), c.index) << c.text;
}

// Puts one node under the root and records its events. The size must be set before the layout
// runs, and the frame is read after it, because the expected centre is computed from that frame.
class AutodriveTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        node = view();
        tree->tree_append_child(root, node);
        log->sizes[view_of(node)] = Size{120, 40};
        run_layout();
        tree->tree_set_element_id(node, "card");
        tree->tree_add_event_handlers(node, make_event_handler([this](const NativeEvent& e) { events.push_back(e); }));
        frame = *tree->tree_node_frame(node);
    }
    NodeId node;
    Rect frame;
    std::vector<NativeEvent> events;
};

TEST_F(AutodriveTest, TapAndDragActAtTheNodesCentre) {
    double cx = frame.width / 2, cy = frame.height / 2;
    ASSERT_GT(cx, 0);
    autodrive_run("card:tap;;card:drag:30:-12;card:drag:30");
    // One tap and two drags of three pans each make seven events; the empty command between the
    // two semicolons adds none.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0], NativeEvent(ev::Tap{cx, cy}));
    EXPECT_EQ(events[1], NativeEvent(ev::Pan{cx, cy, 0, 0, 0}));
    EXPECT_EQ(events[2], NativeEvent(ev::Pan{cx + 30, cy - 12, 30, -12, 1}));
    EXPECT_EQ(events[3], NativeEvent(ev::Pan{cx + 30, cy - 12, 30, -12, 2}));
    // The second drag fills events 4 to 6, so index 5 is its middle step. The 30 is dropped as
    // well when the second distance is missing.
    EXPECT_EQ(events[5], NativeEvent(ev::Pan{cx, cy, 0, 0, 1})) << "no dy: pans by (0, 0)";
}

TEST_F(AutodriveTest, ValueToggleSelectAndPressEvents) {
    // Thirteen commands give nine events. Bad numbers become 0 and bad indices -1, yet the event
    // is still sent; "True" is not "true" and toggles off. The last four commands, three without
    // their argument and one with an unknown action, send nothing.
    autodrive_run(
        "card:value:abc;card:value: 3;card:value:2.5;card:toggle:True;card:toggle:true;"
        "card:select:+7;card:select:-;card:select:99999999999999999999;card:press:ignored;"
        "card:value;card:toggle;card:select;card:dance:1");
    std::vector<NativeEvent> expected{
        ev::ValueChanging{0.0},   ev::ValueChanging{0.0},   ev::ValueChanging{2.5},
        ev::Toggled{false},       ev::Toggled{true},        ev::SelectionChanged{7},
        ev::SelectionChanged{-1}, ev::SelectionChanged{-1}, ev::Click{},
    };
    EXPECT_EQ(events, expected);
}

TEST_F(AutodriveTest, TextIsTypedAndReportedWhereTextGoes) {
    NodeId field = view("vyr.text_field");
    tree->tree_append_child(root, field);
    tree->tree_set_element_id(field, "field");
    std::vector<NativeEvent> typed;
    tree->tree_add_event_handlers(field, make_event_handler([&](const NativeEvent& e) { typed.push_back(e); }));
    vyr::process::LogCapture capture;
    autodrive_run("field:text:a:b;field:text;card:text:x");
    // The bare "field:text" must not clear the field either, which is why the node still reads
    // "a:b" below.
    EXPECT_EQ(typed, (std::vector<NativeEvent>{ev::TextChanged{"a:b"}})) << "text without an argument does nothing";
    EXPECT_EQ(tree->tree_describe_node(field)->text, "a:b");
    EXPECT_TRUE(events.empty()) << "a label takes no text";
    EXPECT_EQ(capture.messages("vyr_core"), (std::vector<std::string>{"vyr autodrive: \"card\" takes no text"}));
}

TEST_F(AutodriveTest, AMissingIdIsLoggedQuotedAndTheScriptGoesOn) {
    // This capture hides the fixture's member of the same name inside this test. In the message,
    // the quote and the backslash of the id each gain a backslash.
    vyr::process::LogCapture log;
    autodrive_run("mis\"sing\\:tap;card:press");
    EXPECT_EQ(log.messages("vyr_core"), (std::vector<std::string>{"vyr autodrive: id \"mis\\\"sing\\\\\" not found"}));
    EXPECT_EQ(events, (std::vector<NativeEvent>{ev::Click{}}));
}

TEST_F(AutodriveTest, ASnapshotIsWrittenOnlyWhenTheBackendHandsOneBack) {
    vyr::process::testing::TempDir dir;
    fs::path file = dir / "a.png";
    struct Case {
        const char* name;
        PngResult answer;
        const char* failure;  // the logged reason, or null when the file is written
    } cases[] = {
        {"written", std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}, nullptr},
        {"the backend failed", std::unexpected(std::string("no window")), "no window"},
        {"an empty answer", std::vector<std::uint8_t>{}, "the snapshot is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file left by the case before would make the checks for a failed snapshot fail, so it
        // is removed first. The capture is also new for each case, which keeps messages from
        // carrying over.
        fs::remove(file);
        log->snapshot = c.answer;
        vyr::process::LogCapture capture;
        autodrive_run("shot:" + file.string() + ";card:press");
        if (c.failure) {
            EXPECT_EQ(capture.messages("vyr_core"),
                      (std::vector<std::string>{std::string("vyr autodrive: snapshot failed: ") + c.failure}));
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_TRUE(capture.messages("vyr_core").empty());
            std::ifstream in(file, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\x89PNG");
        }
    }
    EXPECT_EQ(events.size(), std::size(cases)) << "the script goes on after each shot";
}

}  // namespace
