// The step record's JSON form, and reading and writing every kind back and forth.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "vyr/script_protocol/request.hpp"
#include "vyr/script_protocol/step.hpp"

namespace {

using namespace vyr::script_protocol;
using json = nlohmann::json;

std::string dumped(const Step& step) { return serialize_step(step).dump(); }

// Parses a step on its own, without a request around it. A failure is recorded and a default step
// returned, so the calling test goes on and its comparison runs against that default.
Step read_step(std::string_view text) {
    JsonReader reader(text);
    auto step = deserialize_step(reader);
    if (!step) {
        ADD_FAILURE() << text << ": " << step.error().text();
        return Step{};
    }
    return std::move(*step);
}

// Unset options appear as null and an empty list as [], so a reader sees each field of the tap.
// The op is sorted in among the other keys and does not come first.
TEST(StepJsonTest, TapOnSaveIsWrittenWithEveryMemberInNameOrder) {
    EXPECT_EQ(dumped(steps::Tap{.id = "save"}),
              R"({"at":null,"id":"save","if_present":false,"modifiers":[],"op":"tap","repeat":null})");
}

TEST(StepJsonTest, UnitKindsWriteOnlyTheirOp) {
    const Step units[] = {steps::IdCatalog{}, steps::IdMounted{},          steps::WaitIdle{}, steps::Undo{},
                          steps::Redo{},      steps::AssertNotPresented{}, steps::Tests{}};
    // The expected text is built from step_op_name, so this also ties the written op to the name
    // lookup.
    for (const Step& step : units) {
        EXPECT_EQ(dumped(step), R"({"op":")" + std::string(step_op_name(step)) + R"("})");
    }
}

// Omission belongs to particular fields: if_present of select and native of nav_back vanish when
// false, and timeout_secs of screenshot vanishes when unset. The same if_present is written as
// false for tap and context_menu, so the rule cannot be applied by field name alone.
TEST(StepJsonTest, TheThreeOmissions) {
    EXPECT_EQ(dumped(steps::Select{.id = "s", .index = 2}), R"({"id":"s","index":2,"op":"select"})");
    EXPECT_EQ(dumped(steps::Select{.id = "s", .index = -1, .if_present = true}),
              R"({"id":"s","if_present":true,"index":-1,"op":"select"})");
    EXPECT_EQ(dumped(steps::NavBack{}), R"({"op":"nav_back"})");
    EXPECT_EQ(dumped(steps::NavBack{.native = true}), R"({"native":true,"op":"nav_back"})");
    EXPECT_EQ(dumped(steps::Screenshot{.name = "n", .in_process = false}),
              R"({"in_process":false,"name":"n","op":"screenshot","window":null})");
    EXPECT_EQ(dumped(steps::Screenshot{.name = "n", .timeout_secs = 2.0}),
              R"({"in_process":true,"name":"n","op":"screenshot","timeout_secs":2.0,"window":null})");
    // Other flags are written false, other optional fields null.
    EXPECT_EQ(dumped(steps::ContextMenu{.id = "c"}),
              R"({"id":"c","if_present":false,"item":null,"item_id":null,"key":null,"op":"context_menu","path":null})");
}

// JSON has no NaN or infinity. Such a number becomes null without failing the write, which means
// the value is lost on the way back.
TEST(StepJsonTest, NumbersThatJsonCannotHoldAreNull) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(dumped(steps::SetValue{.id = "v", .value = std::nan("")}), R"({"id":"v","op":"set_value","value":null})");
    // Only the infinite coordinate turns into null; its neighbour 1.0 and the shape of the pair
    // are kept.
    EXPECT_EQ(dumped(steps::Drag{.id = "d", .from = {0, 0}, .to = {1, inf}}),
              R"({"from":[0.0,0.0],"id":"d","modifiers":[],"op":"drag","steps":null,"to":[1.0,null],"velocity":null})");
    // The infinite width and the unset height look the same once written.
    EXPECT_EQ(dumped(steps::Resize{.width = -inf}), R"({"height":null,"op":"resize","restore":false,"width":null})");
}

TEST(StepJsonTest, IntegersChoicesAndHeldValues) {
    EXPECT_EQ(dumped(steps::Respond{.button = -2}),
              R"({"button":-2,"dismiss":false,"op":"respond","path":null,"text":null})");
    EXPECT_EQ(dumped(steps::SamplePixel{.id = "p", .x = 1, .y = 2, .color = "#fff", .tolerance = 255}),
              R"({"color":"#fff","id":"p","op":"sample_pixel","tolerance":255,"x":1.0,"y":2.0})");
    EXPECT_EQ(dumped(steps::DialogMode{.mode = ScriptDialogMode::Scripted}),
              R"({"mode":"scripted","op":"dialog_mode"})");
    EXPECT_EQ(dumped(steps::RunTests{}),
              R"({"case_timeout_secs":null,"filter":[],"op":"run_tests","shots":"on-failure","timeout_secs":null})");
    // The size is read as text but written as its byte count, so 1G comes back as 1000000000.
    EXPECT_EQ(dumped(read_step(R"({"op":"memory_usage","fail_if_above":"1G"})")),
              R"({"fail_if_above":1000000000,"op":"memory_usage"})");
    // An integer read into a number field is a float from then on.
    EXPECT_EQ(dumped(read_step(R"({"op":"set_value","id":"s","value":3})")),
              R"({"id":"s","op":"set_value","value":3.0})");
    // The free-form args are sorted at each depth too: b, a becomes a, b, and the inner d, c
    // becomes c, d.
    EXPECT_EQ(dumped(read_step(R"({"op":"input","id":"i","args":{"b":1,"a":{"d":0,"c":0}}})")),
              R"({"args":{"a":{"c":0,"d":0},"b":1},"id":"i","key":null,"op":"input","text":null})");
}

// Pins a few indices in number form. The index is the kind's place in the variant, so inserting a
// kind ahead of one of these shifts its number and fails here. The lookup by name is
// case-sensitive and gives nullopt for a name it does not know.
TEST(StepJsonTest, OpNamesByIndex) {
    EXPECT_EQ(step_op_name(steps::IdCatalog{}), "id_catalog");
    EXPECT_EQ(step_op_name(steps::AssertDisplayed{}), "assert_displayed");
    EXPECT_EQ(step_op_name(steps::Resize{}), "resize");
    EXPECT_EQ(Step(steps::AssertDisplayed{}).op_index(), 43u);
    EXPECT_EQ(Step(steps::Resize{}).op_index(), 68u);
    EXPECT_EQ(step_variant_name(61), "A11yAudit");
    EXPECT_EQ(step_op_index("wait_for"), 2u);
    EXPECT_EQ(step_op_index("Wait_for"), std::nullopt);
    EXPECT_EQ(shots_policy_name(ShotsPolicy::OnFailure), "on-failure");
}

// Fills every field with a value away from its default.
struct Filler {
    // Called once for each field with its name, a reference to the member and its ValueKind. The
    // branch is picked at compile time from the member's exact type, so every assignment has to
    // compile only for its own type.
    template <class T>
    void operator()(std::string_view, T& member, ValueKind kind) const {
        if constexpr (std::is_same_v<T, std::string>) {
            member = "text \"quoted\" \xC3\xA9";
        } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            member = "optional";
        } else if constexpr (std::is_same_v<T, bool>) {
            // Flipping works whichever way the default goes: in_process starts true and becomes
            // false, native starts false and becomes true. Both then have to be written out.
            member = !member;
        } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
            member = false;
        } else if constexpr (std::is_same_v<T, double>) {
            member = -1.25e-7;
        } else if constexpr (std::is_same_v<T, std::optional<double>>) {
            member = 12345.5;
        } else if constexpr (std::is_same_v<T, std::optional<std::uint8_t>>) {
            member = 255;
        } else if constexpr (std::is_same_v<T, std::optional<std::uint32_t>>) {
            member = 4294967295u;
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            // Above the signed 64-bit range, so a detour through a signed integer or a double
            // would change it.
            member = UINT64_MAX;
        } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
            // The C++ type is the same for a memory size and a plain count; only the ValueKind
            // tells them apart.
            member = kind == ValueKind::OptionalMemorySize ? 500000000u : 7u;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            member = INT64_MIN;
        } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
            member = -2;
        } else if constexpr (std::is_same_v<T, Point>) {
            member = Point{1.5, -2};
        } else if constexpr (std::is_same_v<T, std::optional<Point>>) {
            member = Point{0, 1e300};
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            member = {"a", "b"};
        } else if constexpr (std::is_same_v<T, std::optional<std::vector<std::string>>>) {
            // Set but empty, which has to read back as an empty list and not as an unset option.
            member = std::vector<std::string>{};
        } else if constexpr (std::is_same_v<T, std::vector<Point>>) {
            member = {{1, 2}, {3, 4}};
        } else if constexpr (std::is_same_v<T, std::optional<json>>) {
            member = json::parse(R"({"b":1,"a":[true,null,-1,0.5]})");
        } else if constexpr (std::is_same_v<T, json>) {
            member = json::parse(R"({"k":null,"n":18446744073709551615})");
        } else if constexpr (std::is_same_v<T, ScriptDialogMode>) {
            member = ScriptDialogMode::Scripted;
        } else if constexpr (std::is_same_v<T, ShotsPolicy>) {
            member = ShotsPolicy::Always;
        } else {
            // The condition depends on T, so it fires only when this branch is instantiated. A
            // field of a new type therefore stops the build until it gets a branch above.
            static_assert(sizeof(T) == 0, "a field type the filler does not know");
        }
    }
};

template <std::size_t I>
Step filled_step() {
    std::variant_alternative_t<I, StepKind> kind{};
    // fields is called on the kind's own type and hands each member to the filler by reference, so
    // the assignments land in kind.
    decltype(kind)::fields(kind, Filler{});
    return Step{std::move(kind)};
}

template <std::size_t I>
Step default_step() {
    std::variant_alternative_t<I, StepKind> kind{};
    return Step{std::move(kind)};
}

// The index pack makes one step per alternative of StepKind. Elements of a braced list are
// evaluated in order, so the step at position i holds alternative i.
template <std::size_t... I>
std::vector<Step> all_steps(std::index_sequence<I...>, bool filled) {
    return filled ? std::vector<Step>{filled_step<I>()...} : std::vector<Step>{default_step<I>()...};
}

// The array form of a step: the op, then its fields in field order.
json array_form(const Step& step) {
    // Starts from the written object, so both forms carry the same values; only the arrangement
    // differs.
    json object = serialize_step(step);
    json array = json::array({object["op"]});
    std::visit(
        [&](const auto& kind) {
            using K = std::remove_cvref_t<decltype(kind)>;
            // The object's keys are sorted by name, so the order of the places must come from
            // fields, not from the object.
            K::fields(kind, [&](std::string_view name, const auto& member, ValueKind) {
                auto it = object.find(std::string(name));
                // The array form cannot skip a place: an omitted flag is false, an omitted option null.
                json absent = std::is_same_v<std::remove_cvref_t<decltype(member)>, bool> ? json(false) : json(nullptr);
                // A default nav_back is written as {"op":"nav_back"} alone, yet its array form
                // still needs false in the place of native. Without the filler value, later fields
                // would slide forward.
                array.push_back(it == object.end() ? absent : *it);
            });
        },
        step.kind);
    return array;
}

// Writes each kind as an object and as an array, then reads both texts in two ways and compares
// with the starting step. A new kind is covered without any edit here, since the steps are
// generated from the variant.
TEST(StepJsonTest, EveryKindReadsBackWhatIsWritten) {
    // Filled steps write the fields that may be omitted; default steps leave them out, so the
    // reader has to restore the defaults itself.
    for (bool filled : {true, false}) {
        std::vector<Step> steps = all_steps(std::make_index_sequence<kStepKindCount>{}, filled);
        ASSERT_EQ(steps.size(), kStepKindCount);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            // Shows that the generated list and op_index agree on the order before the step's name
            // is used in the trace.
            ASSERT_EQ(step.op_index(), i);
            SCOPED_TRACE(std::string(step_op_name(step)) + (filled ? " filled" : " default"));
            std::string object_text = serialize_step(step).dump();
            std::string array_text = array_form(step).dump();
            for (const std::string& text : {object_text, array_text}) {
                SCOPED_TRACE(text);
                std::string line = R"({"token":"tok","step":)" + text + "}";
                auto request = read_script_request_text(line);
                ASSERT_TRUE(request) << request.error().text();
                EXPECT_EQ(request->step, step);
                // The second way in starts from an already parsed JSON value and not from text,
                // and must give an equal step.
                auto content = step_from_content(json::parse(text));
                ASSERT_TRUE(content) << content.error().text();
                EXPECT_EQ(*content, step);
            }
        }
    }
}

}  // namespace
