// Every step kind's wire form, pinned: the array form with a value of its own
// in each field (so a field moved or renamed shows), the object form that array
// reads as, and the object form of the kind at its defaults.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "vyr/script_protocol/request.hpp"
#include "vyr/script_protocol/step.hpp"

namespace {

using namespace vyr::script_protocol;
using json = nlohmann::json;

// One row per kind, as three JSON texts. Only `array` is used purely as input and `defaults`
// purely as expected output; `object` is both, being what the array must serialize to and what is
// then read back.
struct WireCase {
    // Elements have no names here, so position alone decides the field. Texts mostly repeat the
    // field's name and numbers differ from place to place: in
    // `["assert_frame","id",2.25,3.25,...]` a swap of width and height would show up as 3.25 under
    // `width`.
    const char* array;
    // Compared character by character with dump(), so it must be written the way dump() writes:
    // names in alphabetical order, no spaces, and a fraction on floating point values, such as 1.0
    // and not 1. That is why `op` often stands in the middle.
    const char* object;
    // Also pins which fields are written when they are at their default. Tap writes
    // `"if_present":false`, whereas select leaves `if_present` out, nav_back leaves out `native`
    // and screenshot leaves out `timeout_secs`, though each of these is written once it is set.
    // Moving a field from one group to the other changes the wire form and fails here.
    const char* defaults;
};

// In op-index order.
// clang-format off
constexpr WireCase kCases[] = {
        {R"(["id_catalog"])",
         R"({"op":"id_catalog"})",
         R"({"op":"id_catalog"})"},
        {R"(["id_mounted"])",
         R"({"op":"id_mounted"})",
         R"({"op":"id_mounted"})"},
        {R"(["wait_for","id",2.25])",
         R"({"id":"id","op":"wait_for","timeout_secs":2.25})",
         R"({"id":"","op":"wait_for","timeout_secs":null})"},
        {R"(["wait_idle"])",
         R"({"op":"wait_idle"})",
         R"({"op":"wait_idle"})"},
        {R"(["memory_usage",500000001])",
         R"({"fail_if_above":500000001,"op":"memory_usage"})",
         R"({"fail_if_above":null,"op":"memory_usage"})"},
        {R"(["memory_watch",10000000000000000001])",
         R"({"interval_ms":10000000000000000001,"op":"memory_watch"})",
         R"({"interval_ms":0,"op":"memory_watch"})"},
        {R"(["scroll_to","id","edge",3.25,4.25])",
         R"({"edge":"edge","id":"id","op":"scroll_to","x":3.25,"y":4.25})",
         R"({"edge":null,"id":"","op":"scroll_to","x":null,"y":null})"},
        {R"(["tap","id",true,4000000003,[4.5,0.0],["modifiers","b"]])",
         R"({"at":[4.5,0.0],"id":"id","if_present":true,"modifiers":["modifiers","b"],"op":"tap","repeat":4000000003})",
         R"({"at":null,"id":"","if_present":false,"modifiers":[],"op":"tap","repeat":null})"},
        {R"(["key","key","id",["modifiers","b"],"phase"])",
         R"({"id":"id","key":"key","modifiers":["modifiers","b"],"op":"key","phase":"phase"})",
         R"({"id":null,"key":"","modifiers":[],"op":"key","phase":null})"},
        {R"(["press","id",[2.5,0.0],true])",
         R"({"at":[2.5,0.0],"id":"id","op":"press","release":true})",
         R"({"at":null,"id":"","op":"press","release":false})"},
        {R"(["long_press","id",[2.5,0.0]])",
         R"({"at":[2.5,0.0],"id":"id","op":"long_press"})",
         R"({"at":null,"id":"","op":"long_press"})"},
        {R"(["double_tap","id",[2.5,0.0]])",
         R"({"at":[2.5,0.0],"id":"id","op":"double_tap"})",
         R"({"at":null,"id":"","op":"double_tap"})"},
        {R"(["touches","id",[[1.0,2.0],[3.0,2.0]],"phase"])",
         R"({"id":"id","op":"touches","phase":"phase","points":[[1.0,2.0],[3.0,2.0]]})",
         R"({"id":"","op":"touches","phase":null,"points":[]})"},
        {R"(["pointer","kind"])",
         R"({"kind":"kind","op":"pointer"})",
         R"({"kind":"","op":"pointer"})"},
        {R"(["drop","id",["files","b"],"text",[4.5,0.0],"phase"])",
         R"({"at":[4.5,0.0],"files":["files","b"],"id":"id","op":"drop","phase":"phase","text":"text"})",
         R"({"at":null,"files":[],"id":"","op":"drop","phase":null,"text":null})"},
        {R"(["drag","id",[2.0,-2.0],[3.0,-3.0],4000000004,["modifiers","b"],[6.5,0.0]])",
         R"({"from":[2.0,-2.0],"id":"id","modifiers":["modifiers","b"],"op":"drag","steps":4000000004,"to":[3.0,-3.0],"velocity":[6.5,0.0]})",
         R"({"from":[0.0,0.0],"id":"","modifiers":[],"op":"drag","steps":null,"to":[0.0,0.0],"velocity":null})"},
        {R"(["hover","id",[2.5,0.0],true])",
         R"({"at":[2.5,0.0],"id":"id","leave":true,"op":"hover"})",
         R"({"at":null,"id":"","leave":false,"op":"hover"})"},
        {R"(["pan","id",[2.0,-2.0],4000000003])",
         R"({"by":[2.0,-2.0],"id":"id","op":"pan","steps":4000000003})",
         R"({"by":[0.0,0.0],"id":"","op":"pan","steps":null})"},
        {R"(["pinch","id",2.5,4000000003])",
         R"({"id":"id","op":"pinch","scale":2.5,"steps":4000000003})",
         R"({"id":"","op":"pinch","scale":0.0,"steps":null})"},
        {R"(["rotate","id",2.5,4000000003])",
         R"({"id":"id","op":"rotate","rotation":2.5,"steps":4000000003})",
         R"({"id":"","op":"rotate","rotation":0.0,"steps":null})"},
        {R"(["submit","id"])",
         R"({"id":"id","op":"submit"})",
         R"({"id":"","op":"submit"})"},
        {R"(["input","id","text","key",{"args":4}])",
         R"({"args":{"args":4},"id":"id","key":"key","op":"input","text":"text"})",
         R"({"args":null,"id":"","key":null,"op":"input","text":null})"},
        {R"(["set_value","id",2.5])",
         R"({"id":"id","op":"set_value","value":2.5})",
         R"({"id":"","op":"set_value","value":0.0})"},
        {R"(["toggle","id",true])",
         R"({"id":"id","op":"toggle","value":true})",
         R"({"id":"","op":"toggle","value":null})"},
        {R"(["activate","id",10000000000000000002])",
         R"({"id":"id","index":10000000000000000002,"op":"activate"})",
         R"({"id":"","index":0,"op":"activate"})"},
        {R"(["select","id",-1002,true])",
         R"({"id":"id","if_present":true,"index":-1002,"op":"select"})",
         R"({"id":"","index":0,"op":"select"})"},
        {R"(["reorder","id",10000000000000000002,10000000000000000003])",
         R"({"from":10000000000000000002,"id":"id","op":"reorder","to":10000000000000000003})",
         R"({"from":0,"id":"","op":"reorder","to":0})"},
        {R"(["undo"])",
         R"({"op":"undo"})",
         R"({"op":"undo"})"},
        {R"(["redo"])",
         R"({"op":"redo"})",
         R"({"op":"redo"})"},
        {R"(["expand","id","row",false])",
         R"({"expanded":false,"id":"id","op":"expand","row":"row"})",
         R"({"expanded":true,"id":"","op":"expand","row":""})"},
        {R"(["tree_move","id","row","parent",11])",
         R"({"id":"id","index":11,"op":"tree_move","parent":"parent","row":"row"})",
         R"({"id":"","index":null,"op":"tree_move","parent":null,"row":""})"},
        {R"(["delete_row","id",10000000000000000002])",
         R"({"id":"id","op":"delete_row","row":10000000000000000002})",
         R"({"id":"","op":"delete_row","row":0})"},
        {R"(["swipe_row","id",10000000000000000002,"edge",10000000000000000004,"label","key"])",
         R"({"action":10000000000000000004,"edge":"edge","id":"id","key":"key","label":"label","op":"swipe_row","row":10000000000000000002})",
         R"({"action":0,"edge":null,"id":"","key":null,"label":null,"op":"swipe_row","row":0})"},
        {R"(["web_eval","id","script","contains","text",5.25])",
         R"({"contains":"contains","id":"id","op":"web_eval","script":"script","text":"text","timeout_secs":5.25})",
         R"({"contains":null,"id":"","op":"web_eval","script":"","text":null,"timeout_secs":null})"},
        {R"(["context_menu","id",true,"item_id","item","key",["path"]])",
         R"({"id":"id","if_present":true,"item":"item","item_id":"item_id","key":"key","op":"context_menu","path":["path"]})",
         R"({"id":"","if_present":false,"item":null,"item_id":null,"key":null,"op":"context_menu","path":null})"},
        {R"(["menu","id","item","key",["path"]])",
         R"({"id":"id","item":"item","key":"key","op":"menu","path":["path"]})",
         R"({"id":null,"item":null,"key":null,"op":"menu","path":null})"},
        {R"(["toolbar","item","text","key",{"args":4},false,13,true])",
         R"({"args":{"args":4},"index":13,"item":"item","key":"key","on":false,"op":"toolbar","submit":true,"text":"text"})",
         R"({"args":null,"index":null,"item":"","key":null,"on":null,"op":"toolbar","submit":false,"text":null})"},
        {R"(["assert_visible","id"])",
         R"({"id":"id","op":"assert_visible"})",
         R"({"id":"","op":"assert_visible"})"},
        {R"(["assert_missing","id"])",
         R"({"id":"id","op":"assert_missing"})",
         R"({"id":"","op":"assert_missing"})"},
        {R"(["assert_hidden","id"])",
         R"({"id":"id","op":"assert_hidden"})",
         R"({"id":"","op":"assert_hidden"})"},
        {R"(["assert_text","id","text","key",{"args":4},5.25])",
         R"({"args":{"args":4},"id":"id","key":"key","op":"assert_text","text":"text","timeout_secs":5.25})",
         R"({"args":null,"id":"","key":null,"op":"assert_text","text":null,"timeout_secs":null})"},
        {R"(["assert_value","id",["value",-2,null]])",
         R"({"id":"id","op":"assert_value","value":["value",-2,null]})",
         R"({"id":"","op":"assert_value","value":null})"},
        {R"(["assert_frame","id",2.25,3.25,4.25,5.25,"relative_to",7.25])",
         R"({"height":3.25,"id":"id","op":"assert_frame","relative_to":"relative_to","tolerance":7.25,"width":2.25,"x":4.25,"y":5.25})",
         R"({"height":null,"id":"","op":"assert_frame","relative_to":null,"tolerance":null,"width":null,"x":null,"y":null})"},
        {R"(["assert_displayed","id",2.25,3.25,4.25,5.25,6.25,"background",8.25])",
         R"({"background":"background","height":6.25,"id":"id","op":"assert_displayed","opacity":2.25,"tolerance":8.25,"tx":3.25,"ty":4.25,"width":5.25})",
         R"({"background":null,"height":null,"id":"","op":"assert_displayed","opacity":null,"tolerance":null,"tx":null,"ty":null,"width":null})"},
        {R"(["sample_pixel","id",2.5,3.5,"color",205])",
         R"({"color":"color","id":"id","op":"sample_pixel","tolerance":205,"x":2.5,"y":3.5})",
         R"({"color":"","id":"","op":"sample_pixel","tolerance":null,"x":0.0,"y":0.0})"},
        {R"(["assert_opened_url","url"])",
         R"({"op":"assert_opened_url","url":"url"})",
         R"({"op":"assert_opened_url","url":""})"},
        {R"(["assert_announced","text"])",
         R"({"op":"assert_announced","text":"text"})",
         R"({"op":"assert_announced","text":""})"},
        {R"(["assert_native","id","text",3.25,true,false,true])",
         R"({"checked":true,"enabled":false,"id":"id","number":3.25,"op":"assert_native","text":"text","visible":true})",
         R"({"checked":null,"enabled":null,"id":"","number":null,"op":"assert_native","text":null,"visible":null})"},
        {R"(["assert_no_placeholders",["allow","b"]])",
         R"({"allow":["allow","b"],"op":"assert_no_placeholders"})",
         R"({"allow":[],"op":"assert_no_placeholders"})"},
        {R"(["close_window","window"])",
         R"({"op":"close_window","window":"window"})",
         R"({"op":"close_window","window":null})"},
        {R"(["screenshot","name",2.25,"window",false])",
         R"({"in_process":false,"name":"name","op":"screenshot","timeout_secs":2.25,"window":"window"})",
         R"({"in_process":true,"name":"","op":"screenshot","window":null})"},
        {R"(["pause",1.5])",
         R"({"op":"pause","secs":1.5})",
         R"({"op":"pause","secs":0.0})"},
        {R"(["deep_link","url"])",
         R"({"op":"deep_link","url":"url"})",
         R"({"op":"deep_link","url":""})"},
        {R"(["open_url","url"])",
         R"({"op":"open_url","url":"url"})",
         R"({"op":"open_url","url":""})"},
        {R"(["navigate","route"])",
         R"({"op":"navigate","route":"route"})",
         R"({"op":"navigate","route":""})"},
        {R"(["nav_back",true])",
         R"({"native":true,"op":"nav_back"})",
         R"({"op":"nav_back"})"},
        {R"(["assert_route","route"])",
         R"({"op":"assert_route","route":"route"})",
         R"({"op":"assert_route","route":""})"},
        {R"(["dialog_mode","scripted"])",
         R"({"mode":"scripted","op":"dialog_mode"})",
         R"({"mode":"native","op":"dialog_mode"})"},
        {R"(["assert_not_presented"])",
         R"({"op":"assert_not_presented"})",
         R"({"op":"assert_not_presented"})"},
        {R"(["assert_presented","title"])",
         R"({"op":"assert_presented","title":"title"})",
         R"({"op":"assert_presented","title":null})"},
        {R"(["respond",-1,"text","path",true])",
         R"({"button":-1,"dismiss":true,"op":"respond","path":"path","text":"text"})",
         R"({"button":null,"dismiss":false,"op":"respond","path":null,"text":null})"},
        {R"(["a11y_audit","id"])",
         R"({"id":"id","op":"a11y_audit"})",
         R"({"id":null,"op":"a11y_audit"})"},
        {R"(["tests"])",
         R"({"op":"tests"})",
         R"({"op":"tests"})"},
        {R"(["run_tests",["filter","b"],"always",3.25,4.25])",
         R"({"case_timeout_secs":4.25,"filter":["filter","b"],"op":"run_tests","shots":"always","timeout_secs":3.25})",
         R"({"case_timeout_secs":null,"filter":[],"op":"run_tests","shots":"on-failure","timeout_secs":null})"},
        {R"(["focus","id",true])",
         R"({"focused":true,"id":"id","op":"focus"})",
         R"({"focused":null,"id":"","op":"focus"})"},
        {R"(["assert_focused","id",true])",
         R"({"focused":true,"id":"id","op":"assert_focused"})",
         R"({"focused":null,"id":"","op":"assert_focused"})"},
        {R"(["expect_exit",1.25])",
         R"({"op":"expect_exit","within":1.25})",
         R"({"op":"expect_exit","within":null})"},
        {R"(["size_class","width","height"])",
         R"({"height":"height","op":"size_class","width":"width"})",
         R"({"height":null,"op":"size_class","width":""})"},
        {R"(["resize",1.25,2.25,true])",
         R"({"height":2.25,"op":"resize","restore":true,"width":1.25})",
         R"({"height":null,"op":"resize","restore":false,"width":null})"},
};
// clang-format on
static_assert(std::size(kCases) == kStepKindCount, "one row per step kind");

// Builds one step for each index in the sequence, with the element at position i holding
// alternative i of StepKind. The indexes have to be template arguments because the type of an
// alternative can only be picked at compile time, not by a loop variable.
template <std::size_t... I>
std::vector<Step> default_steps(std::index_sequence<I...>) {
    // The pack expands to one entry per index: for the indexes 0, 1, 2 it is a list of three
    // steps, made from the first three alternatives in that order. The empty braces give each kind
    // its own member defaults, so expand comes out with `expanded` true. Each alternative must be
    // default-constructible for this to compile.
    return {Step{std::variant_alternative_t<I, StepKind>{}}...};
}

// Takes each row along a chain: array text to step, step to object text, object text back to step,
// and that step to object text again. The array goes in through the text reader and the object
// through step_from_content, so the two ways of reading are held to one result. The defaults are
// checked separately, from steps that were never read. A new step kind needs a row in the table at
// the same index it has in StepKind.
TEST(StepWireTest, EveryKindKeepsItsWireForm) {
    // Passing the sequence object is what lets the compiler deduce the list of indexes. The vector
    // has kStepKindCount entries, the same as the table, so one index is valid for both.
    const std::vector<Step> defaults = default_steps(std::make_index_sequence<kStepKindCount>{});
    // `i` stands for three things at once: the row in kCases, the op index of the step that was
    // read and the alternative in `defaults`. They agree only while the table is in the order of
    // the variant.
    for (std::size_t i = 0; i < kStepKindCount; ++i) {
        const WireCase& c = kCases[i];
        SCOPED_TRACE(c.array);
        // The reader used here takes a whole request, so the array is wrapped with a token; the
        // first row becomes `{"token":"t","step":["id_catalog"]}`. This also shows that a step is
        // read properly as a member inside a larger object and not only on its own.
        auto from_array = read_script_request_text(std::string(R"({"token":"t","step":)") + c.array + "}");
        // The result is dereferenced right below, so a failed read must stop the test here. The
        // printed text says why it was refused, and the trace above says for which row.
        ASSERT_TRUE(from_array) << from_array.error().text();
        // Catches a row that is in the wrong place. Its texts could still agree with each other,
        // but the comparison with `defaults[i]` would then be made against another kind.
        EXPECT_EQ(from_array->step.op_index(), i);
        // Shows a renamed, missing or swapped field, and a number that lost its type or precision.
        // The large values are chosen to help: 10000000000000000001 fits u64 but is beyond i64,
        // and a double would round off its last digits. In the same way 4000000003 fits u32 but
        // not a signed 32-bit integer.
        EXPECT_EQ(serialize_step(from_array->step).dump(), c.object);
        // The expected text is used instead of the one just produced, so this half depends on the
        // table and not on the serializer. Parsing sorts the members by name, so the step is read
        // with `op` after fields such as `at` and `id`.
        auto from_object = step_from_content(json::parse(c.object));
        // As above, the step is used on the next line, so a refusal has to end the test and give
        // its reason.
        ASSERT_TRUE(from_object) << from_object.error().text();
        // With the first dump comparison, this shows that the array and the object give steps with
        // the same wire form, and that writing a step and reading it back loses nothing that is
        // written.
        EXPECT_EQ(serialize_step(*from_object).dump(), c.object);
        // Works from a step built in code, so it compares what the serializer writes for untouched
        // members. For drag that means `from` and `to` as `[0.0,0.0]`, `modifiers` as an empty
        // list and the optional `steps` and `velocity` as null. A changed member default in a step
        // struct shows up here, provided the field is written.
        EXPECT_EQ(serialize_step(defaults[i]).dump(), c.defaults);
    }
}

}  // namespace
