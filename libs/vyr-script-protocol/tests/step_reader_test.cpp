// Reading steps: the rules every kind shares and the points where kinds differ.
// Each case is read from JSON text and, where member order cannot change the
// outcome, also from an already-parsed value.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vyr/script_protocol/request.hpp"

namespace {

using namespace vyr::script_protocol;
using json = nlohmann::json;

// Reads one step and then asks the reader for the end of the input, so text left over after a
// complete step is a failure too. The reader's errors come back unchanged, position included,
// which is what the table of refusals compares.
std::expected<Step, ReadError> read_text(std::string_view text) {
    JsonReader reader(text);
    auto step = deserialize_step(reader);
    // end() is asked only after a step was read. When the step itself failed, its own error must
    // be the one returned, because calling end() on a half-read input could put a different
    // message in its place.
    if (step) {
        if (auto e = reader.end(); !e) return std::unexpected(e.error());
    }
    // Carries either the step or the first error from deserialize_step.
    return step;
}

// One row of the refusal table: an input and the exact, complete message it must give. The
// pointers refer to string literals, so rows can be copied or listed without owning anything.
struct RefusalCase {
    const char* step;
    const char* message;
    // A parsed object keeps one value per name, so the second `id` of
    // `{"op":"tap","id":"x","id":"y"}` is gone before the step rules see it. Such a row can only
    // be checked from text. The default lets the other rows leave the flag out.
    bool text_only = false;  // repeats, or member order deciding the first failure: text alone has them
};

// Sends each row through the text reader and, unless it is marked text_only, through a parsed
// value as well. Both routes must give the same message; they differ only in whether the error has
// a position.
TEST(StepReaderTest, RefusalsGiveTheirMessages) {
    // Array lengths in the messages leave out the tag: `["tap","x",false,null,null,[],9]` counts
    // as 6 against Tap's 5 fields. Too few elements name the struct variant, too many name only
    // the count. Integers that fit 64 bits but not the field are an invalid value, as 4294967296
    // is for u32. 18446744073709551616 is one past the u64 maximum, so it is held as floating
    // point and refused as an invalid type instead; `-0` likewise becomes `-0.0`.
    const RefusalCase cases[] = {
        // The tag.
        {R"({"id":"x"})", "missing field `op`"},
        {R"({"op":7})", "invalid type: integer `7`, expected variant identifier"},
        {R"({"op":null})", "invalid type: null, expected variant identifier"},
        {R"([])", "missing field `op`"},
        {R"([7])", "invalid type: integer `7`, expected variant identifier"},
        {R"("tap")", "invalid type: string \"tap\", expected internally tagged enum Step"},
        {R"(1.5)", "invalid type: floating point `1.5`, expected internally tagged enum Step"},
        {R"(["undo","x"])", "invalid length 1, expected 0 elements in sequence"},
        {R"(["tests",1,2])", "invalid length 2, expected 0 elements in sequence"},
        // Presence and the array form.
        {R"({"op":"tap"})", "missing field `id`"},
        {R"({"op":"tap","id":"x","id":"y"})", "duplicate field `id`", true},
        {R"(["tap"])", "invalid length 0, expected struct variant Step::Tap with 5 elements"},
        {R"(["tap","x",false,null,null,[],9])", "invalid length 6, expected 5 elements in sequence"},
        {R"({"op":"submit"})", "missing field `id`"},
        {R"({"op":"submit","ID":"x"})", "missing field `id`"},
        {R"(["submit"])", "invalid length 0, expected struct variant Step::Submit with 1 element"},
        {R"(["submit","a","b"])", "invalid length 2, expected 1 element in sequence"},
        {R"(["reorder","l",1])", "invalid length 2, expected struct variant Step::Reorder with 3 elements"},
        {R"({"op":"reorder","id":"l","to":1})", "missing field `from`"},
        {R"({"op":"reorder","to":1})", "missing field `id`"},
        {R"(["reorder","l",1,2,3])", "invalid length 4, expected 3 elements in sequence"},
        {R"(["assert_hidden"])", "invalid length 0, expected struct variant Step::AssertHidden with 1 element"},
        {R"(["assert_visible","a","b"])", "invalid length 2, expected 1 element in sequence"},
        {R"({"op":"assert_missing","id":"a","id":"b"})", "duplicate field `id`", true},
        {R"({"op":"assert_value","id":"x"})", "missing field `value`"},
        {R"(["assert_value","x"])", "invalid length 1, expected struct variant Step::AssertValue with 2 elements"},
        {R"({"op":"memory_watch"})", "missing field `interval_ms`"},
        {R"({"op":"web_eval","id":"w"})", "missing field `script`"},
        {R"({"op":"context_menu","item":"Copy"})", "missing field `id`"},
        {R"({"op":"toolbar","text":"x"})", "missing field `item`"},
        {R"(["menu",null,null,null,null,null])", "invalid length 5, expected 4 elements in sequence"},
        {R"(["resize",null,600,true,1])", "invalid length 4, expected 3 elements in sequence"},
        {R"({"op":"dialog_mode"})", "missing field `mode`"},
        {R"(["drag","d",[0,0]])", "invalid length 2, expected struct variant Step::Drag with 6 elements"},
        // A refused member wins over a later one and over missing fields.
        {R"({"op":"drag","id":"d","to":[1,2],"from":"s"})",
         "invalid type: string \"s\", expected an array of length 2"},
        {R"({"op":"drag","to":[1,2],"from":"s"})", "invalid type: string \"s\", expected an array of length 2"},
        {R"({"op":"tap","id":"x","repeat":-1,"id":"y"})", "invalid value: integer `-1`, expected u32", true},
        {R"(["tap",5])", "invalid type: integer `5`, expected a string"},
        // Texts, flags, numbers.
        {R"({"op":"size_class","width":5})", "invalid type: integer `5`, expected a string"},
        {R"({"op":"menu","id":1})", "invalid type: integer `1`, expected a string"},
        {R"({"op":"assert_frame","id":"f","relative_to":5})", "invalid type: integer `5`, expected a string"},
        {R"({"op":"tap","id":"x","if_present":null})", "invalid type: null, expected a boolean"},
        {R"({"op":"hover","id":"h","leave":null})", "invalid type: null, expected a boolean"},
        {R"({"op":"expand","id":"t","row":"r","expanded":null})", "invalid type: null, expected a boolean"},
        {R"({"op":"context_menu","id":"c","if_present":null})", "invalid type: null, expected a boolean"},
        {R"({"op":"toolbar","item":"i","submit":null})", "invalid type: null, expected a boolean"},
        {R"({"op":"toggle","id":"t","value":"true"})", "invalid type: string \"true\", expected a boolean"},
        {R"({"op":"set_value","id":"s","value":"3"})", "invalid type: string \"3\", expected f64"},
        {R"({"op":"set_value","id":"s","value":"a\"b\n"})", "invalid type: string \"a\\\"b\\n\", expected f64"},
        {R"({"op":"pause","secs":null})", "invalid type: null, expected f64"},
        {R"({"op":"assert_frame","id":"f","tolerance":"1"})", "invalid type: string \"1\", expected f64"},
        // Counts and indexes.
        {R"({"op":"tap","id":"x","repeat":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"op":"tap","id":"x","repeat":2.0})", "invalid type: floating point `2.0`, expected u32"},
        {R"({"op":"pan","id":"p","by":[1,1],"steps":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"op":"pinch","id":"p","scale":2,"steps":1e2})", "invalid type: floating point `100.0`, expected u32"},
        {R"({"op":"memory_watch","interval_ms":1.5})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"op":"memory_watch","interval_ms":-5})", "invalid value: integer `-5`, expected u64"},
        {R"({"op":"memory_watch","interval_ms":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {R"({"op":"activate","id":"a","index":-1})", "invalid value: integer `-1`, expected usize"},
        {R"({"op":"reorder","id":"l","from":-1,"to":0})", "invalid value: integer `-1`, expected usize"},
        {R"({"op":"tree_move","id":"t","row":"r","index":1.0})", "invalid type: floating point `1.0`, expected usize"},
        {R"({"op":"swipe_row","id":"l","row":0,"action":null})", "invalid type: null, expected usize"},
        {R"({"op":"delete_row","id":"l","row":"r"})", "invalid type: string \"r\", expected usize"},
        {R"({"op":"expand","id":"t","row":3})", "invalid type: integer `3`, expected a string"},
        {R"({"op":"select","id":"s","index":1.5})", "invalid type: floating point `1.5`, expected i64"},
        {R"({"op":"select","id":"s","index":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"op":"select","id":"s","index":-0})", "invalid type: floating point `-0.0`, expected i64"},
        {R"({"op":"respond","button":0.5})", "invalid type: floating point `0.5`, expected i64"},
        {R"({"op":"sample_pixel","id":"p","x":1,"y":2,"color":"#fff","tolerance":256})",
         "invalid value: integer `256`, expected u8"},
        {R"({"op":"sample_pixel","id":"p","x":1,"y":2,"color":"#fff","tolerance":1.5})",
         "invalid type: floating point `1.5`, expected u8"},
        // Points and lists.
        {R"({"op":"tap","id":"x","at":[1,2,3]})", "invalid length 3, expected 2 elements in sequence"},
        {R"({"op":"tap","id":"x","at":[1]})", "invalid length 1, expected an array of length 2"},
        {R"({"op":"tap","id":"x","at":[]})", "invalid length 0, expected an array of length 2"},
        {R"({"op":"tap","id":"x","at":[1,"a"]})", "invalid type: string \"a\", expected f64"},
        {R"({"op":"tap","id":"x","at":["a"]})", "invalid type: string \"a\", expected f64"},
        {R"({"op":"drag","id":"d","from":{"x":1,"y":2},"to":[0,0]})",
         "invalid type: map, expected an array of length 2"},
        {R"({"op":"touches","id":"t","points":[[1,2],[3]]})", "invalid length 1, expected an array of length 2"},
        {R"({"op":"touches","id":"t","points":null})", "invalid type: null, expected a sequence"},
        {R"({"op":"context_menu","id":"c","path":"a"})", "invalid type: string \"a\", expected a sequence"},
        {R"({"op":"context_menu","id":"c","path":["a",1]})", "invalid type: integer `1`, expected a string"},
        {R"({"op":"drag","id":"d","from":[0,0],"to":[1,1],"modifiers":null})",
         "invalid type: null, expected a sequence"},
        {R"({"op":"key","key":"a","modifiers":[true]})", "invalid type: boolean `true`, expected a string"},
        // Objects and choices.
        {R"({"op":"input","id":"i","args":[]})", "invalid type: sequence, expected a map"},
        {R"({"op":"toolbar","item":"i","args":[]})", "invalid type: sequence, expected a map"},
        {R"({"op":"dialog_mode","mode":"x"})", "unknown variant `x`, expected `native` or `scripted`"},
        {R"({"op":"dialog_mode","mode":{"native":1}})", "invalid type: integer `1`, expected unit"},
        {R"({"op":"dialog_mode","mode":{"native":[]}})", "invalid type: sequence, expected unit"},
        {R"({"op":"dialog_mode","mode":{}})", "invalid value: map, expected map with a single key"},
        {R"({"op":"dialog_mode","mode":{"native":null,"scripted":null}})",
         "invalid value: map, expected map with a single key"},
        {R"({"op":"dialog_mode","mode":{"other":null}})", "unknown variant `other`, expected `native` or `scripted`"},
        {R"({"op":"dialog_mode","mode":5})", "invalid type: integer `5`, expected string or map"},
        {R"({"op":"dialog_mode","mode":null})", "invalid type: null, expected string or map"},
        {R"({"op":"run_tests","shots":"sometimes"})",
         "unknown variant `sometimes`, expected one of `never`, `on-failure`, `always`"},
        {R"({"op":"run_tests","shots":null})", "invalid type: null, expected string or map"},
        // Memory sizes.
        {R"({"op":"memory_usage","fail_if_above":"lots"})",
         "memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB"},
        {R"({"op":"memory_usage","fail_if_above":"1.5B"})",
         "memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB"},
        {R"({"op":"memory_usage","fail_if_above":-1})", "data did not match any variant of untagged enum Input"},
        {R"({"op":"memory_usage","fail_if_above":1.5})", "data did not match any variant of untagged enum Input"},
        {R"({"op":"memory_usage","fail_if_above":true})", "data did not match any variant of untagged enum Input"},
        {R"({"op":"memory_usage","fail_if_above":[1]})", "data did not match any variant of untagged enum Input"},
    };
    for (const RefusalCase& c : cases) {
        // Puts the input into each failure reported below; the assertions are shared by all rows,
        // so their line numbers alone would not tell which row failed.
        SCOPED_TRACE(c.step);
        auto from_text = read_text(c.step);
        // Must stop the test here, since calling error() on a result that holds a step is
        // undefined. A row that is wrongly accepted therefore also ends the run for the rows after
        // it.
        ASSERT_FALSE(from_text);
        EXPECT_EQ(from_text.error().message, c.message);
        // Errors found while reading text know where in the input they arose.
        EXPECT_TRUE(from_text.error().has_position());
        if (c.text_only) continue;
        // A second reader over the same input is needed, as the one inside read_text has already
        // consumed its text.
        JsonReader parser(c.step);
        // Parses to a plain value with no step rules applied, so any refusal that follows comes
        // from step_from_content.
        auto value = parser.parse_value();
        // Rows that get this far must be well-formed JSON. One that is not has to be marked
        // text_only, or it fails here instead of at the rule it is meant to show.
        ASSERT_TRUE(value);
        // The value is moved in, so it must not be used after this call.
        auto from_content = step_from_content(std::move(*value));
        ASSERT_FALSE(from_content);
        EXPECT_EQ(from_content.error().message, c.message);
        // A parsed value no longer has a text to point into, so the same message must come without
        // a position.
        EXPECT_FALSE(from_content.error().has_position());
    }
}

// Reads a step and returns a copy of its kind as K. ASSERT macros cannot be used in a function
// that returns a value, so failures are recorded with ADD_FAILURE and a default K is returned. The
// calling test then goes on, but is already marked as failed even if that default happens to match
// what it expects.
template <class K>
K read_as(std::string_view text) {
    auto step = read_text(text);
    if (!step) {
        ADD_FAILURE() << text << ": " << step.error().text();
        return K{};
    }
    // get_if gives null for another kind where std::get would throw, which leaves room to report
    // what was read instead.
    const K* kind = std::get_if<K>(&step->kind);
    if (!kind) {
        // The index is the position of the kind that was actually read, which can be looked up in
        // the list of step kinds.
        ADD_FAILURE() << text << ": read as op index " << step->op_index();
        return K{};
    }
    // Returned by value because `kind` points into the local step, which is gone once the function
    // returns.
    return *kind;
}

// Takes one kind through both forms: with everything optional left out, then with each field set.
TEST(StepReaderTest, TapDefaultsAndFields) {
    // The array form may stop after the required fields; the four missing trailing elements take
    // their defaults.
    steps::Tap plain = read_as<steps::Tap>(R"(["tap","x"])");
    EXPECT_EQ(plain, (steps::Tap{"x", false, std::nullopt, std::nullopt, {}}));
    // The tag need not come first: members seen before `op` have to be kept until the kind is
    // known.
    EXPECT_EQ(read_as<steps::Tap>(R"({"id":"x","op":"tap"})"), plain);
    // `colour` is not a field of Tap and is passed over without an error.
    EXPECT_EQ(read_as<steps::Tap>(R"({"op":"tap","id":"x","colour":1})"), plain);
    // Null counts as absent for the optional fields `repeat` and `at`. It does not for the plain
    // flag `if_present`, where the refusal table expects an error.
    EXPECT_EQ(read_as<steps::Tap>(R"({"op":"tap","id":"x","repeat":null,"at":null})"), plain);
    // 4294967295 is the largest u32 and is still accepted; one more is refused in the table above.
    // The point mixes an integer and a fraction, and both are held as doubles.
    steps::Tap full = read_as<steps::Tap>(
        R"({"op":"tap","id":"x","if_present":true,"repeat":4294967295,"at":[1,2.5],"modifiers":["ctrl"]})");
    EXPECT_EQ(full, (steps::Tap{"x", true, 4294967295u, Point{1.0, 2.5}, {"ctrl"}}));
    // The positions after the tag follow the field order of the struct, so this breaks if two
    // fields are swapped there.
    EXPECT_EQ(read_as<steps::Tap>(R"(["tap","x",true,4294967295,[1,2.5],["ctrl"]])"), full);
}

TEST(StepReaderTest, UnknownMembersAreSkippedWhateverTheyHold) {
    // Skipping has to consume the nested value down to its last closing bracket. Stopping early
    // would leave brackets behind that make the rest of the object, or the end check in read_text,
    // fail.
    EXPECT_EQ(read_as<steps::Submit>(R"({"op":"submit","id":"s","x":{"a":[null,{"b":[]}]}})").id, "s");
    // `from` is a field of drag and reorder, where a text would be refused. For expand it is just
    // an unknown name, so its type is not looked at.
    EXPECT_EQ(read_as<steps::Expand>(R"({"op":"expand","id":"t","row":"r","from":"nowhere"})").row, "r");
    // A unit kind ignores members in the object form.
    auto undo = read_text(R"({"op":"undo","id":"x"})");
    ASSERT_TRUE(undo);
    // Only the object form is this lenient; `["undo","x"]` is refused in the table above for
    // having one element too many.
    EXPECT_TRUE(std::holds_alternative<steps::Undo>(undo->kind));
}

// Pins defaults that are not simply false, zero or empty, and checks that leaving a field out,
// giving null for an optional one and shortening the array lead to the same step.
TEST(StepReaderTest, DefaultsOfTheKindsThatDiffer) {
    // `expanded` starts as true, so a step that leaves it out opens the row; both forms have to
    // apply that default.
    EXPECT_TRUE(read_as<steps::Expand>(R"({"op":"expand","id":"t","row":"r"})").expanded);
    EXPECT_TRUE(read_as<steps::Expand>(R"(["expand","t","r"])").expanded);
    EXPECT_FALSE(read_as<steps::Expand>(R"({"op":"expand","id":"t","row":"r","expanded":false})").expanded);
    EXPECT_TRUE(read_as<steps::Screenshot>(R"({"op":"screenshot","name":"n"})").in_process);
    // `in_process` is the fourth element after the tag. The two nulls fill the optional places
    // before it, and the array ends just short of it, so it stays true.
    EXPECT_TRUE(read_as<steps::Screenshot>(R"(["screenshot","n",null,null])").in_process);
    EXPECT_FALSE(read_as<steps::Screenshot>(R"(["screenshot","n",null,null,false])").in_process);
    EXPECT_EQ(read_as<steps::RunTests>(R"({"op":"run_tests"})").shots, ShotsPolicy::OnFailure);
    EXPECT_EQ(read_as<steps::RunTests>(R"({"op":"run_tests","shots":"always"})").shots, ShotsPolicy::Always);
    // A choice can also be written as an object with a single key. The value beside the key must
    // be a unit, for which an empty object counts but an empty array does not.
    EXPECT_EQ(read_as<steps::RunTests>(R"({"op":"run_tests","shots":{"never":{}}})").shots, ShotsPolicy::Never);

    // `action` has no value here and becomes 0, not an empty optional; giving it as null is
    // refused in the table above.
    steps::SwipeRow swipe = read_as<steps::SwipeRow>(R"({"op":"swipe_row","id":"l","row":2})");
    EXPECT_EQ(swipe, (steps::SwipeRow{"l", 2, std::nullopt, 0, std::nullopt, std::nullopt}));

    steps::TreeMove moved =
        read_as<steps::TreeMove>(R"({"op":"tree_move","id":"t","row":"r","parent":null,"index":null})");
    // Explicit nulls in the object and missing elements in the array both end up as empty
    // optionals.
    EXPECT_EQ(moved, (steps::TreeMove{"t", "r", std::nullopt, std::nullopt}));
    EXPECT_EQ(read_as<steps::TreeMove>(R"(["tree_move","t","r"])"), moved);

    steps::Menu empty_menu{};
    EXPECT_EQ(read_as<steps::Menu>(R"({"op":"menu"})"), empty_menu);
    EXPECT_EQ(read_as<steps::Menu>(R"(["menu"])"), empty_menu);
    // Four nulls fill all of Menu's places exactly; a fifth would be refused as too long.
    EXPECT_EQ(read_as<steps::Menu>(R"(["menu",null,null,null,null])"), empty_menu);

    steps::Toolbar toolbar = read_as<steps::Toolbar>(R"({"op":"toolbar","item":"save","on":null})");
    // `on` is an optional flag, so null leaves it empty, while `submit` is a plain flag that falls
    // back to false.
    EXPECT_EQ(toolbar,
              (steps::Toolbar{"save", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false}));

    // Null is the way to leave out `width` in the array form while still giving `height`, since
    // elements are told apart by position alone.
    steps::Resize resize = read_as<steps::Resize>(R"(["resize",null,600])");
    EXPECT_EQ(resize, (steps::Resize{std::nullopt, 600.0, false}));
    EXPECT_EQ(read_as<steps::Resize>(R"(["resize"])"), steps::Resize{});
    EXPECT_EQ(read_as<steps::MemoryUsage>(R"(["memory_usage"])"), steps::MemoryUsage{});
}

// Checks the value each field ends up holding, mostly at the edges of its range or where two
// spellings must agree.
TEST(StepReaderTest, ValuesAreHeldAsTheirKinds) {
    // A whole number is accepted for an f64 field and converted, so 3 reads as 3.0.
    EXPECT_EQ(read_as<steps::WaitFor>(R"({"op":"wait_for","id":"x","timeout_secs":3})").timeout_secs, 3.0);
    EXPECT_EQ(read_as<steps::WebEval>(R"({"op":"web_eval","id":"w","script":"1","timeout_secs":2})").timeout_secs, 2.0);
    EXPECT_EQ(read_as<steps::SetValue>(R"({"op":"set_value","id":"s","value":-3})").value, -3.0);
    EXPECT_EQ(read_as<steps::AssertFrame>(R"({"op":"assert_frame","id":"f","width":100})"),
              (steps::AssertFrame{"f", 100.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(read_as<steps::Select>(R"({"op":"select","id":"s","index":-1})").index, -1);
    // The lowest i64 has no positive counterpart: 9223372036854775808 alone is out of range and is
    // refused in the table above. The sign therefore has to be part of the conversion, not applied
    // afterwards.
    EXPECT_EQ(read_as<steps::Select>(R"({"op":"select","id":"s","index":-9223372036854775808})").index, INT64_MIN);
    EXPECT_EQ(read_as<steps::Respond>(R"({"op":"respond","button":-2})").button, -2);
    // An index uses the full u64 range, so this value must not pass through a signed type or a
    // double on the way.
    EXPECT_EQ(read_as<steps::Activate>(R"({"op":"activate","id":"a","index":18446744073709551615})").index, UINT64_MAX);
    // 255 is the top of the u8 range; 256 is in the refusal table.
    EXPECT_EQ(read_as<steps::SamplePixel>(R"(["sample_pixel","p",1,2,"#000",255])").tolerance, 255);
    EXPECT_EQ(read_as<steps::Toggle>(R"({"op":"toggle","id":"t","value":null})").value, std::nullopt);
    // An empty optional does not equal false, so this line and the one before keep "not given" and
    // "false" apart.
    EXPECT_EQ(read_as<steps::Toggle>(R"({"op":"toggle","id":"t","value":false})").value, false);
    // Both an empty object and null are accepted as the unit beside the key, here and in the next
    // check.
    EXPECT_EQ(read_as<steps::DialogMode>(R"({"op":"dialog_mode","mode":{"scripted":{}}})").mode,
              ScriptDialogMode::Scripted);
    EXPECT_EQ(read_as<steps::DialogMode>(R"({"op":"dialog_mode","mode":{"native":null}})").mode,
              ScriptDialogMode::Native);
    EXPECT_EQ(read_as<steps::ContextMenu>(R"({"op":"context_menu","id":"c","path":["a","b"]})").path,
              (std::vector<std::string>{"a", "b"}));
    // An empty list is a value of its own. `path` is optional, and an unset optional would not
    // equal an empty vector, so this fails if `[]` were read as absent.
    EXPECT_EQ(read_as<steps::ContextMenu>(R"({"op":"context_menu","id":"c","path":[]})").path,
              std::vector<std::string>{});
    EXPECT_EQ(read_as<steps::Touches>(R"({"op":"touches","id":"t","points":[[1,2],[3,4.5]]})").points,
              (std::vector<Point>{{1, 2}, {3, 4.5}}));
}

TEST(StepReaderTest, JsonFieldsKeepWhatWasSent) {
    // For this field null is a real value to compare with, not a missing one; leaving `value` out
    // altogether is refused as a missing field.
    EXPECT_EQ(read_as<steps::AssertValue>(R"({"op":"assert_value","id":"x","value":null})").value, json(nullptr));
    EXPECT_EQ(read_as<steps::AssertValue>(R"({"op":"assert_value","id":"x","value":1.5})").value, json(1.5));
    json object =
        read_as<steps::AssertValue>(R"({"op":"assert_value","id":"x","value":{"b":[1,-1,1.0],"a":"t"}})").value;
    // Member order plays no part in this comparison. Numbers of different types also compare
    // equal, 1 with 1.0 for instance, so the three checks that follow are needed to see that the
    // number types were kept.
    EXPECT_EQ(object, json::parse(R"({"a":"t","b":[1,-1,1.0]})"));
    EXPECT_TRUE(object["b"][0].is_number_unsigned());
    EXPECT_TRUE(object["b"][1].is_number_integer());
    EXPECT_TRUE(object["b"][2].is_number_float());
    // Inside a free-form object a repeated name is allowed and the last value wins, leaving
    // `{"a":2}`. Repeats are refused only for the step's own fields.
    auto args = read_as<steps::Input>(R"({"op":"input","id":"i","args":{"a":1,"a":2}})").args;
    // Guards the dereference below, as `args` is optional.
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, json::parse(R"({"a":2})"));
}

// The limit may be a bare byte count or a text with a unit, and both must end up as the same kind
// of number.
TEST(StepReaderTest, MemorySizesReadFromNumbersAndTexts) {
    struct Case {
        const char* value;
        // Empty for the null row, which means no limit was given; that is distinct from the limit
        // 0 in the last row.
        std::optional<std::uint64_t> bytes;
    };
    // MB and G count in thousands, so "500MB" is 500 * 1000 * 1000 = 500000000, while KiB counts
    // in 1024s. The largest u64 must come through exactly.
    const Case cases[] = {
        // clang-format off
        {"500000000", 500000000},   {R"("500MB")", 500000000},         {R"("1KiB")", 1024},
        {R"("1G")", 1000000000},    {"18446744073709551615", UINT64_MAX}, {"null", std::nullopt},
        // clang-format on
        {"0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is pasted in as raw JSON, which is why the rows holding texts carry their own
        // quotes.
        std::string text = std::string(R"({"op":"memory_usage","fail_if_above":)") + c.value + "}";
        EXPECT_EQ(read_as<steps::MemoryUsage>(text).fail_if_above, c.bytes);
    }
}

// Starts from values built in code instead of parsed from text, which can hold number types and
// member orders that the text cases do not.
TEST(StepReaderTest, ContentStepsTakeObjectsInKeyOrder) {
    // json reads the outer list as an object because each entry is a pair starting with a string,
    // and `{1, 2}` as an array because it does not. Its members are kept sorted, so they arrive as
    // from, id, op, steps, to: the tag comes after two of the fields it governs.
    json built = {{"op", "drag"}, {"id", "d"}, {"from", {1, 2}}, {"to", {3, 4}}, {"steps", 5}};
    auto step = step_from_content(std::move(built));
    ASSERT_TRUE(step) << step.error().text();
    // The points were built from ints and are held as doubles; `modifiers` and `velocity` were not
    // given and stay empty.
    EXPECT_EQ(std::get<steps::Drag>(step->kind), (steps::Drag{"d", Point{1, 2}, Point{3, 4}, 5u, {}, std::nullopt}));
    // A signed integer built by a caller still counts as a whole number.
    auto repeat = step_from_content(json{{"op", "tap"}, {"id", "x"}, {"repeat", std::int64_t{3}}});
    ASSERT_TRUE(repeat);
    EXPECT_EQ(std::get<steps::Tap>(repeat->kind).repeat, 3u);
    // The array form works from a built value as well, and `{1, 1}` becomes a nested two-element
    // array. `steps` is left off the end and reads as empty.
    auto array = step_from_content(json::array({"pan", "p", {1, 1}}));
    ASSERT_TRUE(array);
    EXPECT_EQ(std::get<steps::Pan>(array->kind), (steps::Pan{"p", Point{1, 1}, std::nullopt}));
}

}  // namespace
