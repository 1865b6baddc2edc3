// Script documents as YAML: layout, field selection and scalar quoting.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "vyr/process/panic.hpp"
#include "vyr/script_protocol/format.hpp"
#include "vyr/script_protocol/yaml.hpp"

namespace {

using namespace vyr::script_protocol;
using json = nlohmann::json;

// Field names come out in sorted order, not in the order they are set, because nlohmann::json
// keeps an object in a std::map by default. The unset at of the tap is left out, while the empty
// modifiers list and the false if_present are written.
TEST(ScriptDocumentTest, TheDocumentOfTheExample) {
    ScriptDocument document;
    // WaitIdle has no fields, so its element is the name with null rather than an empty mapping.
    document.steps = {ScriptStep{steps::Tap{.id = "demo::open", .repeat = 1}}, ScriptStep{steps::WaitIdle{}}};
    document.on_failure = true;
    EXPECT_EQ(render_script_document(document),
              "flow:\n"
              "- tap:\n"
              "    id: demo::open\n"
              "    if_present: false\n"
              "    modifiers: []\n"
              "    repeat: 1\n"
              "- wait_idle: null\n"
              "on_failure: stop\n");
}

// Bare recorded steps carry no document settings, so no on_failure line follows the flow. An empty
// list is not a block for write_yaml, so it goes through scalar and stays on the key's line as [].
TEST(ScriptDocumentTest, RecordedSteps) {
    EXPECT_EQ(script_doc_to_text({}), "flow: []\n");
    // The values are picked for their written form. The infinite value of set_value leaves no line
    // at all, the text yes needs quotes, and 1e21 passes through yaml_float, which turns the
    // shortest form 1e21 into 1.0e+21.
    std::vector<Step> steps = {
        steps::Tap{.id = "editor", .at = Point{1.5, 2}, .modifiers = {"shift", "ctrl"}},
        steps::Undo{},
        steps::Menu{},
        steps::Input{.id = "field", .text = "yes", .args = json{{"count", 1}}},
        steps::SetValue{.id = "s", .value = std::numeric_limits<double>::infinity()},
        steps::Drag{.id = "d", .from = {0, 0}, .to = {1e21, 1e-7}},
        steps::Touches{.id = "t", .points = {{1, 2}}},
        steps::ScrollTo{.id = "list", .x = 1.0, .y = 2.5},
        steps::Toolbar{.item = "bold", .on = true},
    };
    // A mapping under a key moves in by two columns, but a list stays in the column of its key: at
    // and its dashes both stand at column 4. A list inside a list starts on the line of the outer
    // dash, so the second number of a point is indented by 6. The field name on is quoted like a
    // text value, since keys go through yaml_scalar_text too.
    EXPECT_EQ(script_doc_to_text(steps),
              "flow:\n"
              "- tap:\n"
              "    at:\n"
              "    - 1.5\n"
              "    - 2.0\n"
              "    id: editor\n"
              "    if_present: false\n"
              "    modifiers:\n"
              "    - shift\n"
              "    - ctrl\n"
              "- undo: null\n"
              "- menu: null\n"
              "- input:\n"
              "    args:\n"
              "      count: 1\n"
              "    id: field\n"
              "    text: \"yes\"\n"
              "- set_value:\n"
              "    id: s\n"
              "- drag:\n"
              "    from:\n"
              "    - 0.0\n"
              "    - 0.0\n"
              "    id: d\n"
              "    modifiers: []\n"
              "    to:\n"
              "    - 1.0e+21\n"
              "    - 1.0e-7\n"
              "- touches:\n"
              "    id: t\n"
              "    points:\n"
              "    - - 1.0\n"
              "      - 2.0\n"
              "- scroll_to:\n"
              "    id: list\n"
              "    x: 1.0\n"
              "    y: 2.5\n"
              "- toolbar:\n"
              "    item: bold\n"
              "    \"on\": true\n"
              "    submit: false\n");
}

// Extras add names that the step does not have. Where both have a name the step wins, even with
// null: at is "kept as null" in the extras and null in the result.
TEST(ScriptDocumentTest, ExtrasAreLaidUnderTheStepsFields) {
    ScriptStep tap{steps::Tap{.id = "save"}};
    tap.extra = json{{"op", "ignored"}, {"at", "kept as null"}, {"comment", "c"}, {"id", "replaced"}};
    ScriptStep back{steps::NavBack{}};
    // The step's own native is unset here, so the extra native: true must vanish from the output
    // and leave just the label. The next step has the opposite case, where its own true replaces
    // the extra false.
    back.extra = json{{"native", true}, {"label", "back"}};
    ScriptStep back_native{steps::NavBack{.native = true}};
    back_native.extra = json{{"native", false}};

    // The flat form names the step under op and shows unset fields as null. The document form
    // below moves op out as the key and drops the null repeat, but still writes the null at, whose
    // name the extras also hold.
    EXPECT_EQ(
        script_step_to_value(tap),
        json::parse(
            R"({"at":null,"comment":"c","id":"save","if_present":false,"modifiers":[],"op":"tap","repeat":null})"));

    ScriptDocument document;
    document.steps = {tap, back, back_native};
    // The same rule holds one level up: flow comes from the steps, and an on_failure among the
    // extras does not stand in for the unset setting. The unrelated names app and zeta are sorted
    // in around flow.
    document.extra = json{{"app", "vyr"}, {"on_failure", "ignored"}, {"zeta", 1}, {"flow", "replaced"}};
    EXPECT_EQ(render_script_document(document),
              "app: vyr\n"
              "flow:\n"
              "- tap:\n"
              "    at: null\n"
              "    comment: c\n"
              "    id: save\n"
              "    if_present: false\n"
              "    modifiers: []\n"
              "- nav_back:\n"
              "    label: back\n"
              "- nav_back:\n"
              "    native: true\n"
              "zeta: 1\n");
}

// A flow element is an object with one member, the step's name, holding its fields or null.
// step_to_json_map gives the flat form instead, with the name under op.
TEST(ScriptDocumentTest, ValuesAreTheFlowElements) {
    std::vector<ScriptStep> steps = {ScriptStep{steps::Submit{.id = "s"}}, ScriptStep{steps::Redo{}}};
    std::vector<json> values = script_steps_to_values(steps);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], json::parse(R"({"submit":{"id":"s"}})"));
    EXPECT_EQ(values[1], json::parse(R"({"redo":null})"));
    EXPECT_EQ(step_to_json_map(steps::Redo{}), json::parse(R"({"op":"redo"})"));
    auto copies = recorded_steps_to_script_steps(std::vector<Step>{steps::Pause{.secs = 1}});
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].step, Step(steps::Pause{.secs = 1}));
    // The extras of a copied step are an empty object and not null; nlohmann::json treats the two
    // as unequal.
    EXPECT_EQ(copies[0].extra, json::object());
}

// Quoting too little would change the type or the structure a reader sees, so the table pairs
// texts that need quotes with near neighbours that do not.
TEST(YamlTest, TextsArePlainOnlyWhereNothingElseCouldBeRead) {
    struct Case {
        const char* text;
        const char* written;
    };
    // A colon forces quotes before a space or at the end, and # after a space, so demo::open and
    // a#b stay plain while "a: b" and "a #b" do not. 12:30 is quoted for its leading digit, and -x
    // for its leading dash, although it is no number. Words are compared in lower case, which
    // catches Null and False.
    const Case cases[] = {
        {"editor", "editor"},
        {"demo::open", "demo::open"},
        {"document_tab:notes", "document_tab:notes"},
        {"hello world", "hello world"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"", "\"\""},
        {"null", "\"null\""},
        {"Null", "\"Null\""},
        {"~", "\"~\""},
        {"true", "\"true\""},
        {"False", "\"False\""},
        {"yes", "\"yes\""},
        {"off", "\"off\""},
        {"y", "y"},
        {"on", "\"on\""},
        {"12", "\"12\""},
        {"1.5", "\"1.5\""},
        {"-3", "\"-3\""},
        {".5", "\".5\""},
        {".inf", "\".inf\""},
        {"0x1F", "\"0x1F\""},
        {"12:30", "\"12:30\""},
        {"/route", "/route"},
        {"-x", "\"-x\""},
        {"- x", "\"- x\""},
        {"a: b", "\"a: b\""},
        {"key:", "\"key:\""},
        {"a #b", "\"a #b\""},
        {"a#b", "a#b"},
        {"#c", "\"#c\""},
        {"[x]", "\"[x]\""},
        {"{x}", "\"{x}\""},
        {"*ref", "\"*ref\""},
        {"&anchor", "\"&anchor\""},
        {"!tag", "\"!tag\""},
        {"'q'", "\"'q'\""},
        {"\"q\"", "\"\\\"q\\\"\""},
        {"%d", "\"%d\""},
        {"@x", "\"@x\""},
        {"`x`", "\"`x`\""},
        {"|", "\"|\""},
        {">", "\">\""},
        {"?", "\"?\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"two\nlines", "\"two\\nlines\""},
        {"tab\there", "\"tab\\there\""},
        {"back\\slash\x01", "\"back\\\\slash\\x01\""},
        {"del\x7F", "\"del\\x7F\""},
        {"sep\xE2\x80\xA8", "\"sep\\L\""},
        {"para\xE2\x80\xA9", "\"para\\P\""},
        {"next\xC2\x85", "\"next\\N\""},
        {"bom\xEF\xBB\xBF", "\"bom\\uFEFF\""},
        {"c1\xC2\x9F", "\"c1\\x9F\""},
        {"cr\r", "\"cr\\r\""},
        {"<<", "\"<<\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(yaml_scalar_text(c.text), c.written);
    }
}

// Malformed text goes straight to the double-quoted form, so the first result has quotes although
// its repaired text would not need them.
TEST(YamlTest, AScalarOfMalformedTextIsWrittenWithReplacementCharacters) {
    EXPECT_EQ(yaml_scalar_text("a\xFF"), "\"a\xEF\xBF\xBD\"");
    // The cut-off three-byte sequence becomes one U+FFFD, not one for each of its two bytes. The
    // newline after it is kept and escaped.
    EXPECT_EQ(yaml_scalar_text("\xE2\x82\n"), "\"\xEF\xBF\xBD\\n\"");
}

// YAML 1.1 readers take 1e16 without point and sign as text, so yaml_float completes the exponent
// form. Numbers without an exponent pass through as format_float_shortest gives them.
TEST(YamlTest, FloatsAlwaysReadBackAsFloats) {
    struct Case {
        double value;
        const char* written;
    };
    // 1e16 is first shortened to 1e16, then the mantissa gets .0 and the exponent +, giving
    // 1.0e+16. 1.5e-7 already has both a point and a sign and is unchanged. Negative zero keeps
    // its sign.
    const Case cases[] = {
        // clang-format off
        {2.0, "2.0"},         {0.5, "0.5"},         {-0.0, "-0.0"},          {1e16, "1.0e+16"},
        {1234567890123456.0, "1234567890123456.0"}, {1e21, "1.0e+21"},        {1.5e-7, "1.5e-7"},
        {0.0001, "0.0001"},   {0.1 + 0.2, "0.30000000000000004"},           {-12.5, "-12.5"},
        {std::numeric_limits<double>::infinity(), ".inf"},                  {-std::numeric_limits<double>::infinity(), "-.inf"},
        // clang-format on
        {std::nan(""), ".nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // Comparing the written texts also works for the NaN row, where comparing the numbers
        // would fail because NaN equals nothing.
        EXPECT_EQ(yaml_float(c.value), c.written);
    }
}

// Block and inline forms meet here. The list [2,3] opens on its parent's dash and goes on at
// column 6, while h is a non-empty list, so it takes a line of its own even though its one item is
// written as [].
TEST(YamlTest, LayoutOfNestedValues) {
    json value = json::parse(R"({"a":{"b":{"c":[1,[2,3],{"d":null,"e":{}}]}},"f":[],"g":{},"h":[[]]})");
    auto text = write_yaml(value);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "a:\n"
              "  b:\n"
              "    c:\n"
              "    - 1\n"
              "    - - 2\n"
              "      - 3\n"
              "    - d: null\n"
              "      e: {}\n"
              "f: []\n"
              "g: {}\n"
              "h:\n"
              "- []\n");
    // A top-level value that is no block is written as one scalar with a newline after it.
    EXPECT_EQ(write_yaml(json::object()).value(), "{}\n");
    EXPECT_EQ(write_yaml(json("x")).value(), "x\n");
    // Malformed text makes write_yaml fail, in a value as in a key, where yaml_scalar_text would
    // put in U+FFFD.
    EXPECT_FALSE(write_yaml(json{{"k", "bad \xFF"}}));
    EXPECT_FALSE(write_yaml(json{{"bad \xFF", 1}}));
}

// The text with every run of eight or more of one character as "<c>x<count>",
// so that a difference in long keys reads at a glance.
std::string squeezed(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // The unit is a whole UTF-8 character: continuation bytes, of the form 10xxxxxx, are
        // joined to their lead byte so that a run of é is counted in characters.
        std::size_t length = 1;
        while (i + length < text.size() && (text[i + length] & 0xC0) == 0x80) ++length;
        const std::string_view unit(text.data() + i, length);
        // At the end of the text substr gives an empty view, which differs from the unit and stops
        // the count. The start cannot pass the end, because each match before it had the full
        // length.
        std::size_t run = 1;
        while (std::string_view(text).substr(i + run * length, length) == unit) ++run;
        // 1024 times k becomes kx1024, while seven k are copied as they are. A row of written \n
        // escapes is not shortened, since its backslashes and letters alternate.
        if (run >= 8) {
            out += std::string(unit) + "x" + std::to_string(run);
        } else {
            for (std::size_t k = 0; k < run; ++k) out += unit;
        }
        i += run * length;
    }
    return out;
}

// The unit may hold several bytes, as é does, which the count-and-char constructor of std::string
// cannot repeat.
std::string repeated(std::string_view unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

TEST(YamlTest, KeysPastTheImplicitKeyLimitAreWrittenExplicitly) {
    // The limit counts characters as written, quotes and escapes included, each
    // multi-byte character once.
    json value = json::object();
    // 1024 is the last length that still goes before its colon, and the next key is the first that
    // needs the question mark.
    value[repeated("k", 1024)] = 1;
    value[repeated("k", 1025)] = "v";
    value["12" + repeated("q", 1021)] = true;   // would read as a number: quoted, 1025 written
    value["12" + repeated("q", 1020)] = false;  // 1024 written
    // This key has 2048 bytes but 1024 characters, so it stays implicit.
    value[repeated("\xC3\xA9", 1024)] = nullptr;
    value[repeated("\n", 512)] = 0;  // 1026 written
    value["nested"] = {{repeated("k", 1025), {{"a", 1}, {"b", json::array({2, 3})}}}};
    // The colon of an explicit key must stand in the column of its question mark. Here the mark
    // follows "- ", so the colon, the inner list and the next key are all indented by 2.
    value["list"] = json::array({json{{repeated("k", 1025), json::array({1})}, {"later", 2}}});
    auto text = write_yaml(value);
    ASSERT_TRUE(text);
    // The order is that of the key bytes, not of the assignments above: newline, digits, k, list,
    // nested, and last é with its lead byte C3. Of two keys where one begins the other, the
    // shorter comes first.
    const std::string expected = "? \"" + repeated("\\n", 512) +
                                 "\"\n"
                                 ": 0\n"
                                 "\"12" +
                                 repeated("q", 1020) +
                                 "\": false\n"
                                 "? \"12" +
                                 repeated("q", 1021) +
                                 "\"\n"
                                 ": true\n" +
                                 repeated("k", 1024) +
                                 ": 1\n"
                                 "? " +
                                 repeated("k", 1025) +
                                 "\n"
                                 ": v\n"
                                 "list:\n"
                                 "- ? " +
                                 repeated("k", 1025) +
                                 "\n"
                                 "  :\n"
                                 "  - 1\n"
                                 "  later: 2\n"
                                 "nested:\n"
                                 "  ? " +
                                 repeated("k", 1025) +
                                 "\n"
                                 "  :\n"
                                 "    a: 1\n"
                                 "    b:\n"
                                 "    - 2\n"
                                 "    - 3\n" +
                                 repeated("\xC3\xA9", 1024) + ": null\n";
    // This comparison gives a readable message. The next one compares the full texts, which could
    // differ and still be squeezed alike, and uses EXPECT_TRUE so that a failure does not print
    // thousands of characters.
    EXPECT_EQ(squeezed(*text), squeezed(expected));
    EXPECT_TRUE(*text == expected);
}

// Debian's YAML reader, both its parsers, reads what the writer wrote back to the same value.
TEST(YamlTest, AYamlReaderReadsTheDocumentBack) {
    // The texts are ones a reader would take for something else if written plain, such as the key
    // yes with the value on. The big number is the largest unsigned 64-bit integer.
    json value = json::parse(R"({"flow":[{"tap":{"id":"demo::open","repeat":1,"modifiers":[]}},{"wait_idle":null}],
        "texts":{"null":"null","yes":"on","num":"12","colon":"a: b","hash":"a #b","quote":"\"q\"","empty":"",
                 "lines":"two\nlines","tab":"a\tb","bom":"\ufeffx","sep":"\u2028"},
        "numbers":{"int":-3,"big":18446744073709551615,"half":0.5,"two":2.0,"tiny":1.5e-7,"huge":1e21}})");
    // The keys lie on both sides of the limit. The 600 newlines are written as 1202 characters,
    // quotes included, and so need the explicit form. The long values next to them show that the
    // limit does not touch values.
    value["keys"][std::string(1024, 'k')] = 1;
    value["keys"][std::string(1025, 'k')] = {{"inner", std::string(3000, 'v')}};
    value["keys"]["-" + std::string(1100, 'd')] = json::array({std::string(1100, 'e'), json::object()});
    value["keys"][std::string(600, '\n')] = "lines";
    auto text = write_yaml(value);
    ASSERT_TRUE(text);

    // mkstemp replaces the six X in place, so the path has to be a writable array.
    char path[] = "/tmp/vyr-yaml-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the reader is started.
    std::ofstream(path, std::ios::binary) << *text;
    // The shell gets the program in single quotes, so the Python code uses double quotes
    // throughout. Naming the encoding keeps the result independent of the locale.
    const std::string command =
        std::string("/usr/bin/python3 -c '") +
        "import json, sys, yaml\n"
        "text = open(sys.argv[1], encoding=\"utf-8\").read()\n"
        "print(json.dumps([yaml.load(text, Loader=L) for L in (yaml.SafeLoader, yaml.CSafeLoader)]))\n"
        "' " +
        path;
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // The output is read up to its end before pclose waits for the process, so a long result
        // cannot block it on a full pipe.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0) << "python3-yaml is needed: " << output;
    }
    // The file goes before the ASSERT lines, which leave the test on failure and would otherwise
    // leave it behind.
    std::remove(path);
    // With exceptions off, output that is no JSON gives a discarded value, which is not an array,
    // and the next check then shows the output.
    const json read = json::parse(output, nullptr, false);
    ASSERT_TRUE(read.is_array()) << output.substr(0, 2000);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], value) << "the Python parser";
    EXPECT_EQ(read[1], value) << "libyaml";
}

// write_yaml reports malformed text as an error value, but render_script_document has no error
// result and raises a Panic with a fixed message instead.
TEST(YamlTest, ADocumentThatCannotBeWrittenStopsTheProgram) {
    ScriptDocument document;
    document.steps = {ScriptStep{steps::Submit{.id = "bad \xFF"}}};
    try {
        render_script_document(document);
        FAIL() << "rendered";
    } catch (const vyr::Panic& p) {
        EXPECT_EQ(p.message(), "JSON vyrscript document serializes as YAML");
    }
}

}  // namespace
