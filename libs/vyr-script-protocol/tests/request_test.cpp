// Request lines: both forms, every positioned error the client can see, and
// the nesting limit.

#include <gtest/gtest.h>

#include <string>

#include "vyr/script_protocol/request.hpp"

namespace {

using namespace vyr::script_protocol;

// Returns the placeholder "<read>" when the line parses, so a case that wrongly succeeds shows up
// as a text mismatch and error() is never called on a good result.
std::string error_of(std::string_view line) {
    auto request = read_script_request_text(line);
    if (request) return "<read>";
    return request.error().text();
}

// Object and array forms can be mixed between the request and its step, and unknown members are
// skipped wherever they stand. The last line hides a numeric token inside extra, which must not be
// taken for the request's own.
TEST(RequestTest, BothFormsAndKeyOrdersRead) {
    const char* lines[] = {
        R"({"token":"tok","step":{"op":"undo"}})",
        R"({"step":{"op":"undo"},"token":"tok"})",
        R"(["tok",{"op":"undo"}])",
        R"(["tok",["undo"]])",
        R"(  {"token" : "tok" ,  "step" : [ "undo" ] }  )",
        R"({"token":"tok","step":{"op":"undo"},"extra":[1,{"deep":[[[]]]}]})",
        R"({"extra":{"token":5},"token":"tok","step":{"op":"undo"}})",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        auto request = read_script_request_text(line);
        // Fatal, because the lines below dereference the request.
        ASSERT_TRUE(request) << request.error().text();
        EXPECT_EQ(request->token, "tok");
        EXPECT_TRUE(std::holds_alternative<steps::Undo>(request->step.kind));
    }
}

TEST(RequestTest, TokenEscapesAreDecoded) {
    auto request = read_script_request_text(R"({"token":"a\"b\u00e9\ud83d\ude00","step":["wait_idle"]})");
    ASSERT_TRUE(request) << request.error().text();
    EXPECT_EQ(request->token, "a\"b\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(RequestTest, MalformedLinesGiveTheirMessagesWithPositions) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Columns count from 1, and the place depends on the kind of error. A syntax error points at
    // the offending character. A missing field points at the closing brace: {"token":"tok"} is 15
    // characters long, hence column 15. A duplicate token, step or op is reported at the end of
    // the second key, but a duplicate or mistyped field of the step only at the step's own closing
    // brace, as with the second id at column 52.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"{}", "missing field `token` at line 1 column 2"},
        {R"({"token":"tok"})", "missing field `step` at line 1 column 15"},
        {R"({"step":{"op":"undo"}})", "missing field `token` at line 1 column 22"},
        {R"({"token":"a","token":"b","step":{"op":"undo"}})", "duplicate field `token` at line 1 column 20"},
        {R"({"token":"a","step":{"op":"undo"},"step":{"op":"undo"}})", "duplicate field `step` at line 1 column 40"},
        {R"({"token":5,"step":{"op":"undo"}})", "invalid type: integer `5`, expected a string at line 1 column 10"},
        {R"({"token":-3,"step":{"op":"undo"}})", "invalid type: integer `-3`, expected a string at line 1 column 11"},
        {R"({"token":["t"],"step":{"op":"undo"}})", "invalid type: sequence, expected a string at line 1 column 9"},
        {R"({"token":"tok","step":null})",
         "invalid type: null, expected internally tagged enum Step at line 1 column 26"},
        {R"({"token":"tok","step":"undo"})",
         "invalid type: string \"undo\", expected internally tagged enum Step at line 1 column 28"},
        {"[]", "invalid length 0, expected struct Request with 2 elements at line 1 column 2"},
        {R"(["tok"])", "invalid length 1, expected struct Request with 2 elements at line 1 column 7"},
        {R"(["tok",{"op":"undo"},3])", "trailing characters at line 1 column 22"},
        {R"(["tok",{"op":"undo"},])", "trailing comma at line 1 column 22"},
        {R"({"token":"tok","step":{"op":"undo"}} x)", "trailing characters at line 1 column 38"},
        {R"({"token":"tok","step":{"op":"undo"}}{})", "trailing characters at line 1 column 37"},
        {"5", "invalid type: integer `5`, expected struct Request at line 1 column 1"},
        {"true", "invalid type: boolean `true`, expected struct Request at line 1 column 4"},
        {"x", "expected value at line 1 column 1"},
        {R"({"token":"tok","step":{"op":7}})",
         "invalid type: integer `7`, expected variant identifier at line 1 column 29"},
        {R"({"token":"tok","step":{"id":"x"}})", "missing field `op` at line 1 column 32"},
        {R"({"token":"tok","step":{"op":"undo","op":"redo"}})", "duplicate field `op` at line 1 column 39"},
        {R"({"token":"tok","step":[]})", "missing field `op` at line 1 column 24"},
        {R"({"token":"tok","step":["tap"]})",
         "invalid length 0, expected struct variant Step::Tap with 5 elements at line 1 column 29"},
        {R"(["tok",["tap"]])",
         "invalid length 0, expected struct variant Step::Tap with 5 elements at line 1 column 14"},
        {R"(["tok",["undo","x"]])", "invalid length 1, expected 0 elements in sequence at line 1 column 19"},
        {R"({"token":"tok","step":{"op":"tap"}})", "missing field `id` at line 1 column 34"},
        {R"({"token":"tok","step":{"op":"tap","id":"x","id":"y"}})", "duplicate field `id` at line 1 column 52"},
        {R"({"token":"tok","step":{"op":"tap","id":"x","modifiers":null}})",
         "invalid type: null, expected a sequence at line 1 column 60"},
        {R"({"token":"tok","step":{"op":"tap","id":7}})",
         "invalid type: integer `7`, expected a string at line 1 column 41"},
        // Syntax errors inside the step and in skipped members.
        {R"({"token":"tok","step":{"op":"tap","id":"x",}})", "trailing comma at line 1 column 44"},
        {R"({"token":"tok","extra":[1,2,,"step":{"op":"undo"}})", "expected value at line 1 column 29"},
        {R"({"token":"tok","step":{"op":"undo"})", "EOF while parsing an object at line 1 column 35"},
        {R"({"token":"tok")", "EOF while parsing an object at line 1 column 14"},
        {R"({"token":"to)", "EOF while parsing a string at line 1 column 12"},
        {R"({token:"tok"})", "key must be a string at line 1 column 2"},
    };
    for (const Case& c : cases) {
        // Prints the input line with a failure, as several cases share the same message text.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(error_of(c.line), c.message);
    }
}

// The whole list is compared, so adding, renaming or moving a kind changes this text. The order is
// also that of the op indices: id_catalog is 0 and resize is 68. Column 34 is the closing quote of
// "tapp", so the unknown op is refused before the id behind it matters.
TEST(RequestTest, UnknownOpNamesEveryKindInOrder) {
    EXPECT_EQ(error_of(R"({"token":"tok","step":{"op":"tapp","id":"x"}})"),
              "unknown variant `tapp`, expected one of `id_catalog`, `id_mounted`, `wait_for`, `wait_idle`, "
              "`memory_usage`, `memory_watch`, `scroll_to`, `tap`, `key`, `press`, `long_press`, `double_tap`, "
              "`touches`, `pointer`, `drop`, `drag`, `hover`, `pan`, `pinch`, `rotate`, `submit`, `input`, "
              "`set_value`, `toggle`, `activate`, `select`, `reorder`, `undo`, `redo`, `expand`, `tree_move`, "
              "`delete_row`, `swipe_row`, `web_eval`, `context_menu`, `menu`, `toolbar`, `assert_visible`, "
              "`assert_missing`, `assert_hidden`, `assert_text`, `assert_value`, `assert_frame`, "
              "`assert_displayed`, `sample_pixel`, `assert_opened_url`, `assert_announced`, `assert_native`, "
              "`assert_no_placeholders`, `close_window`, `screenshot`, `pause`, `deep_link`, `open_url`, "
              "`navigate`, `nav_back`, `assert_route`, `dialog_mode`, `assert_not_presented`, "
              "`assert_presented`, `respond`, `a11y_audit`, `tests`, `run_tests`, `focus`, `assert_focused`, "
              "`expect_exit`, `size_class`, `resize` at line 1 column 34");
}

// Reading a request through a JsonReader does not demand the end of the input. The request takes
// 16 characters, so the offset is 16 with the spaces still unread; end() then passes the two
// spaces and objects to the brace at column 19.
TEST(RequestTest, ReaderStopsBehindTheRequest) {
    std::string_view text = R"(["tok",["undo"]]  {"next":1})";
    JsonReader reader(text);
    auto request = read_script_request(reader);
    ASSERT_TRUE(request) << request.error().text();
    EXPECT_EQ(reader.offset(), 16u);
    auto rest = reader.end();
    ASSERT_FALSE(rest);
    EXPECT_EQ(rest.error().text(), "trailing characters at line 1 column 19");
}

// Builds an assert_value request whose value is the given number of arrays inside one another, the
// innermost being empty.
std::string nested_request(std::size_t arrays) {
    return R"({"token":"t","step":{"op":"assert_value","id":"x","value":)" + std::string(arrays, '[') +
           std::string(arrays, ']') + "}}";
}

TEST(RequestTest, NestingOf127LevelsReadsAnd128IsRefused) {
    // The request's object is level 1 and the step's level 2.
    auto deepest = read_script_request_text(nested_request(125));
    ASSERT_TRUE(deepest) << deepest.error().text();
    // Points into the request held by deepest, which has to stay alive for the walk below.
    const nlohmann::json* value = &std::get<steps::AssertValue>(deepest->step.kind).value;
    int depth = 0;
    // Counts steps from one array into the next. The innermost array is empty and ends the loop,
    // so 125 arrays give a depth of 124.
    while (value->is_array() && !value->empty()) {
        value = &(*value)[0];
        ++depth;
    }
    EXPECT_EQ(depth, 124);

    // One more array makes 126 + 2 = 128 levels.
    std::string line = nested_request(126);
    // The zero-based offset of the first bracket equals the number of characters before it, so
    // bracket number n stands at column prefix + n. The error must name the 126th, the one that
    // crosses the limit.
    std::size_t prefix = line.find('[');
    EXPECT_EQ(error_of(line), "recursion limit exceeded at line 1 column " + std::to_string(prefix + 126));
}

// An unknown member may nest far deeper than a value that is kept: 1000 levels pass here, against
// 127 for the rest of the request.
TEST(RequestTest, SkippedMembersDoNotCountAgainstTheNestingLimit) {
    std::string line =
        R"({"token":"t","skip":)" + std::string(1000, '[') + std::string(1000, ']') + R"(,"step":{"op":"undo"}})";
    auto request = read_script_request_text(line);
    EXPECT_TRUE(request) << request.error().text();

    // Skipping still checks the syntax. With one closing bracket too few, the outermost array is
    // open when the brace arrives, so the reader asks for a comma or a bracket. Only the message
    // is compared, without its position.
    std::string broken = R"({"token":"t","skip":)" + std::string(1000, '[') + std::string(999, ']') + "}";
    auto refused = read_script_request_text(broken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "expected `,` or `]`");
}

// The column restarts after each newline: the third line is two spaces and the seven characters of
// ["tap"], so its closing bracket is at column 9.
TEST(RequestTest, ErrorsOnLaterLinesCountLinesAndColumns) {
    EXPECT_EQ(error_of("{\"token\":\"t\",\n\"step\":\n  [\"tap\"]}"),
              "invalid length 0, expected struct variant Step::Tap with 5 elements at line 3 column 9");
}

}  // namespace
