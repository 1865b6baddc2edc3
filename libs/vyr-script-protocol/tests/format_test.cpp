// Script documents as YAML: layout, field selection and scalar quoting.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vyr/process/panic.hpp"
#include "vyr/script_protocol/format.hpp"
#include "vyr/script_protocol/yaml.hpp"

namespace {

using namespace vyr::script_protocol;
using json = nlohmann::json;

TEST(ScriptDocumentTest, TheDocumentOfTheExample) {
    ScriptDocument document;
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

TEST(ScriptDocumentTest, RecordedSteps) {
    EXPECT_EQ(script_doc_to_text({}), "flow: []\n");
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

TEST(ScriptDocumentTest, ExtrasAreLaidUnderTheStepsFields) {
    ScriptStep tap{steps::Tap{.id = "save"}};
    tap.extra = json{{"op", "ignored"}, {"at", "kept as null"}, {"comment", "c"}, {"id", "replaced"}};
    ScriptStep back{steps::NavBack{}};
    back.extra = json{{"native", true}, {"label", "back"}};
    ScriptStep back_native{steps::NavBack{.native = true}};
    back_native.extra = json{{"native", false}};

    EXPECT_EQ(script_step_to_value(tap),
              json::parse(R"({"at":null,"comment":"c","id":"save","if_present":false,"modifiers":[],"op":"tap","repeat":null})"));

    ScriptDocument document;
    document.steps = {tap, back, back_native};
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
    EXPECT_EQ(copies[0].extra, json::object());
}

TEST(YamlTest, TextsArePlainOnlyWhereNothingElseCouldBeRead) {
    struct Case {
        const char* text;
        const char* written;
    };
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

TEST(YamlTest, AScalarOfMalformedTextIsWrittenWithReplacementCharacters) {
    EXPECT_EQ(yaml_scalar_text("a\xFF"), "\"a\xEF\xBF\xBD\"");
    EXPECT_EQ(yaml_scalar_text("\xE2\x82\n"), "\"\xEF\xBF\xBD\\n\"");
}

TEST(YamlTest, FloatsAlwaysReadBackAsFloats) {
    struct Case {
        double value;
        const char* written;
    };
    const Case cases[] = {
        {2.0, "2.0"},         {0.5, "0.5"},         {-0.0, "-0.0"},          {1e16, "1.0e+16"},
        {1234567890123456.0, "1234567890123456.0"}, {1e21, "1.0e+21"},        {1.5e-7, "1.5e-7"},
        {0.0001, "0.0001"},   {0.1 + 0.2, "0.30000000000000004"},           {-12.5, "-12.5"},
        {std::numeric_limits<double>::infinity(), ".inf"},                  {-std::numeric_limits<double>::infinity(), "-.inf"},
        {std::nan(""), ".nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(yaml_float(c.value), c.written);
    }
}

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
    EXPECT_EQ(write_yaml(json::object()).value(), "{}\n");
    EXPECT_EQ(write_yaml(json("x")).value(), "x\n");
    EXPECT_FALSE(write_yaml(json{{"k", "bad \xFF"}}));
    EXPECT_FALSE(write_yaml(json{{"bad \xFF", 1}}));
}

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
