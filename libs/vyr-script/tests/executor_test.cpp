/*
 * Feeds script steps to the executor and compares the reply's success flag, exact error text,
 * retry flag and data with fixed expectations. Most cases build a small node tree through a
 * fixture, which records the events reaching its elements and sends steps through `run`. The
 * executor reads much of its surroundings from the shared `script_services()` table, so tests
 * replace single entries there and the fixture resets the table around them. Dialogs, the menu bar
 * and URL handlers work through queued UI tasks, so such tests call `poster->run_pending()` before
 * they look at the effect. Registrations that outlive the tree are taken back at the end of
 * several tests, since their callbacks refer to local variables.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/ambient.hpp"
#include "vyr/core/runtime/context.hpp"
#include "vyr/core/tree/context_menu.hpp"
#include "vyr/core/tree/drag_drop.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/runtime/urls.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/services.hpp"

namespace {

using namespace vyr::script;
using vyr::core::NativeEvent;
using vyr::core::NodeId;
namespace sp = vyr::script_protocol;
namespace ks = vyr::script_protocol::steps;
namespace ev = vyr::core::ev;

TEST(ExecutorHelpers, ModifierBits) {
    // Letter case does not matter and the bits are combined: shift gives 1 and cmd gives 2,
    // together 3.
    EXPECT_EQ(modifier_bits({"SHIFT", "Cmd"}), 3);
    EXPECT_EQ(modifier_bits({"alt", "option"}), 4);
    // Synonyms share one bit and are joined by "or", not added, so three names for bit 2 still
    // give 2 and not 6.
    EXPECT_EQ(modifier_bits({"ctrl", "meta", "primary"}), 2);
    EXPECT_EQ(modifier_bits({}), 0);
    // Unknown names are dropped without an error. "control" also gives 0 here, while a key step
    // that names it reports modifiers 8.
    EXPECT_EQ(modifier_bits({"hyper", "control"}), 0) << "control is the key step's own flag";
}

// Unlike modifier names, these names are case-sensitive. The numbers are what the tree receives,
// so "extra-large" must stay 4 and the height "expanded" must stay 2.
TEST(ExecutorHelpers, NamesAreExact) {
    EXPECT_EQ(pointer_kind_from_name("mouse"), 1);
    EXPECT_EQ(pointer_kind_from_name("Mouse"), std::nullopt);
    EXPECT_EQ(width_class_from_name("extra-large"), 4);
    // "auto" is no width class of its own; the size-class step accepts it separately, to end an
    // override.
    EXPECT_EQ(width_class_from_name("auto"), std::nullopt);
    EXPECT_EQ(height_class_from_name("expanded"), 2);
    // Widths have more classes than heights, so a name valid for one lookup can be unknown to the
    // other.
    EXPECT_EQ(height_class_from_name("large"), std::nullopt);
    // Quotes and backslashes get a backslash in front. Error texts elsewhere in these tests show
    // values in this quoted form, for example a JSON result inside a web_eval message.
    EXPECT_EQ(qtext("a\"b\\c"), "\"a\\\"b\\\\c\"");
}

// Builds one plain menu entry. Action 0 stands for an entry without a command of its own, and role
// 1 is the one that the key "vyr_copy" finds whatever the label's language.
vyr::core::MenuItem item(std::string label, std::uint64_t action, bool enabled = true,
                         std::uint8_t role = vyr::core::kMenuRoleNone) {
    vyr::core::MenuAction a;
    a.label = std::move(label);
    a.action = action;
    a.enabled = enabled;
    a.role = role;
    return {a};
}
vyr::core::MenuItem submenu(std::string title, std::vector<vyr::core::MenuItem> items) {
    return {vyr::core::MenuSubmenu{std::move(title), std::move(items)}};
}

// The search walks the model in display order and goes down into submenus, so "Close" under File
// (2) comes before "Close" under Edit and Find (4).
TEST(MenuSearch, LabelRolePathAndOrder) {
    std::vector<vyr::core::MenuItem> model = {
        submenu("File", {item("Open…", 1), {vyr::core::MenuSeparator{}}, item("Close", 2)}),
        submenu("Edit", {item("Kopieren", 3, true, 1), submenu("Find", {item("Close", 4)})}),
    };
    // A query holds a label, a role key and a path. A path level is a pair of spellings and
    // matches if either one equals a submenu title: {"Find", "Suchen"} matches by its first,
    // {"Suchen", "File"} by its second. The path need not start at the top level, as "Find" alone
    // reaches action 4.
    struct Case {
        MenuQuery query;
        std::vector<std::uint64_t> actions;
    } cases[] = {
        {{"Open…", {}, {}}, {1}},
        {{"Close", {}, {}}, {2, 4}},
        {{"Close", {}, {{"Find", "Suchen"}}}, {4}},
        {{"Close", {}, {{"Suchen", "File"}}}, {2}},
        {{"Close", {}, {{"Edit", "Edit"}, {"Find", "Find"}}}, {4}},
        {{"Close", {}, {{"Nope", "Nope"}}}, {}},
        {{"", "vyr_copy", {}}, {3}},
        {{"", {}, {}}, {}},
    };
    // The last case matters for callers: a query with neither label nor key finds nothing, rather
    // than matching the whole menu.
    for (const Case& c : cases) {
        std::vector<std::uint64_t> got;
        for (const MenuMatch& m : find_menu_item_by_command(model, c.query)) got.push_back(m.action);
        EXPECT_EQ(got, c.actions) << c.query.label;
    }
    auto matches = find_menu_item_by_command(model, {"Close", {}, {}});
    ASSERT_EQ(matches.size(), 2u);
    // `titles` lists the enclosing submenus from the outermost inwards, without the item's own
    // label. The menu step's ambiguity message names the candidates by this path.
    EXPECT_EQ(matches[1].titles, (std::vector<std::string>{"Edit", "Find"}));
}

// Base for the tests that need a live tree. It adds a poster that runs queued work on demand, a
// record of delivered events, and a clean set of services per test.
class ExecutorTest : public vyr::core::testing::TreeTest {
protected:
    // The poster goes in before the base fixture sets up, so work queued from there on lands in
    // it. Tasks are reset and the queue is drained before the presentations are cleared, which
    // keeps leftovers of an earlier test from running inside this one.
    void SetUp() override {
        poster = &vyr::reactive::testing::TestPoster::install();
        TreeTest::SetUp();
        vyr::core::tasks_reset_for_tests();
        poster->run_pending();
        vyr::core::present_reset_for_tests();
        // The table is emptied, not set to its defaults. A step whose service is absent then fails
        // in a fixed way, and a test that wants a default entry must put it back itself.
        script_services() = {};
        id_catalog_reset_for_tests();
    }
    void TearDown() override {
        // Pending evaluations are looked up by element id and script. Several tests use the id
        // "web", so an entry left behind could be taken for one that the next test started.
        pending_web_evals_reset_for_tests();
        id_catalog_reset_for_tests();
        // Many tests install lambdas that capture their locals by reference. Putting the defaults
        // back drops those lambdas once the test body has ended.
        script_services() = script_services_defaults();
        TreeTest::TearDown();
    }
    // Mounts a node under the root, lays it out and records whatever reaches it. The default size
    // of 120 by 40 gives it a visible frame, which steps such as wait_for insist on.
    NodeId element(std::string id, std::string_view kind = "vyr.label", vyr::core::Size size = {120, 40}) {
        NodeId node = view(kind);
        tree->tree_append_child(root, node);
        // The size is keyed by the node's view and has to be known before `run_layout`, otherwise
        // the node would be laid out without it.
        log->sizes[view_of(node)] = size;
        run_layout();
        tree->tree_set_element_id(node, id);
        // The handler keeps its own copy of the id, as the parameter is gone when events arrive.
        // Events of different elements share one list, so their relative order can be checked.
        tree->tree_add_event_handlers(
            node, vyr::core::make_event_handler([this, id](const NativeEvent& e) { events.emplace_back(id, e); }));
        return node;
    }
    // Uses request number 1 throughout, so repeated calls count as retries of one request. Tests
    // that need separate requests call `run_step_with_evidence` directly.
    ScriptResponse run(sp::Step step) { return run_step_with_evidence(std::move(step), 1); }
    // A UI task that presents the dialog and keeps its answer.
    void ask(vyr::spec::DialogSpec spec, std::optional<vyr::spec::DialogResponse>& answer) {
        // The spec and the output pointer are parameters, not captures. A coroutine's parameters
        // are kept in its frame, while a lambda's captures live in the closure, which is destroyed
        // when `ask` returns, long before the dialog is answered.
        auto body = [](vyr::spec::DialogSpec s,
                       std::optional<vyr::spec::DialogResponse>* out) -> vyr::core::Task<void> {
            *out = co_await vyr::core::present_request_new(std::move(s));
        };
        // The caller pumps the poster once so that the dialog is presented, and once more after
        // answering so that the task resumes and fills `answer`. The optional must stay alive
        // until then.
        vyr::core::spawn_on_ui(body(std::move(spec), &answer));
    }
    vyr::reactive::testing::TestPoster* poster = nullptr;
    std::vector<std::pair<std::string, NativeEvent>> events;
};

TEST_F(ExecutorTest, WaitForNeedsAVisibleFrame) {
    NodeId flat = view();
    NodeId shown = view();
    tree->tree_append_child(root, shown);
    tree->tree_append_child(root, flat);
    // A width of 0 is enough to make the frame invisible, even though the height is 40.
    log->sizes[view_of(flat)] = vyr::core::Size{0, 40};
    log->sizes[view_of(shown)] = vyr::core::Size{120, 40};
    tree->tree_set_element_id(flat, "flat");
    tree->tree_set_element_id(shown, "shown");
    // Both nodes have an id and a recorded size, but without a layout pass there is no frame. The
    // step tells this apart from an unknown id, which gets a different message.
    auto unframed = run(ks::WaitFor{"shown", {}});
    EXPECT_EQ(unframed.error, "\"shown\" has no visible frame") << "no layout yet";
    run_layout();
    EXPECT_EQ(run(ks::WaitFor{"gone", {}}).error, "no element \"gone\"");
    auto zero = run(ks::WaitFor{"flat", {}});
    EXPECT_EQ(zero.error, "\"flat\" has no visible frame");
    // The failure may be retried, because a later layout can give the element a size.
    EXPECT_TRUE(zero.retryable);
    auto ok = run(ks::WaitFor{"shown", {}});
    EXPECT_TRUE(ok.ok) << ok.error.value_or("");
    // Without a given point the step aims at the middle of the frame: 120 / 2 and 40 / 2 give (60,
    // 20). A given point is returned unchanged.
    EXPECT_EQ(default_point(shown, std::nullopt), (std::pair<double, double>{60, 20}));
    EXPECT_EQ(default_point(shown, sp::Point{3, 4}), (std::pair<double, double>{3, 4}));
}

TEST_F(ExecutorTest, IdMountedListsTheTreesIdsInOrder) {
    // With no ids in the tree the data is an empty array, not a missing value.
    auto empty = run(ks::IdMounted{});
    EXPECT_EQ(empty.data, nlohmann::json::array());
    element("b");
    element("a");
    // "b" was mounted first, yet "a" is listed first: the ids come sorted, not in mounting order.
    EXPECT_EQ(run(ks::IdMounted{}).data, nlohmann::json({"a", "b"}));
}

TEST_F(ExecutorTest, EvidenceOnlyForDeclaredIdsOfSuccessfulSteps) {
    // The registry declares what evidence may be reported for. The entry "demo" with `true` covers
    // ids below it such as "demo:save", while "field" with `false` is declared as it stands.
    script_services().element_registry = [] {
        return std::expected<std::vector<sp::IdCatalogEntry>, std::string>(std::vector<sp::IdCatalogEntry>{
            {"demo", true, "vyr-test", "1.0", {}}, {"field", false, "vyr-test", "1.0", {}}});
    };
    element("demo:save");
    element("field");
    element("undeclared");
    auto submit = run(ks::Submit{"demo:save"});
    ASSERT_TRUE(submit.ok);
    ASSERT_EQ(submit.id_evidence.size(), 1u);
    // The evidence names the declared family, "demo", and not the full id that the step was given.
    EXPECT_EQ(submit.id_evidence[0].family, "demo");
    EXPECT_EQ(submit.id_evidence[0].evidence_class, sp::EvidenceClass::Interaction);
    // An id that nobody declared leaves no evidence, and neither does a step that fails because
    // its element is missing.
    EXPECT_TRUE(run(ks::Submit{"undeclared"}).id_evidence.empty());
    EXPECT_TRUE(run(ks::Submit{"missing"}).id_evidence.empty());
    // With the last flag set, a missing element turns the step into a success without effect.
    // Nothing was touched, so no evidence may be claimed for it.
    EXPECT_TRUE(run(ks::Select{"absent", 0, true}).ok);
    EXPECT_TRUE(run(ks::Select{"absent", 0, true}).id_evidence.empty()) << "skipped by if_present";
    // The class depends on the step's fields and not just on its kind: reading a value is an
    // observation, and giving something to compare it with makes it an assertion. This press has
    // no class at all.
    EXPECT_EQ(step_evidence_class(ks::WebEval{"field", "1", {}, {}, {}}), sp::EvidenceClass::Observed);
    EXPECT_EQ(step_evidence_class(ks::WebEval{"field", "1", "x", {}, {}}), sp::EvidenceClass::Assertion);
    EXPECT_EQ(step_evidence_class(ks::Press{"field", {}, false}), std::nullopt);
    auto catalog = run(ks::IdCatalog{});
    ASSERT_TRUE(catalog.ok);
    EXPECT_EQ(catalog.data->at("schema_version"), 1);
    // The catalog counts the two declarations of the registry, not the three elements mounted
    // above.
    EXPECT_EQ(catalog.data->at("declarations").size(), 2u);
}

TEST_F(ExecutorTest, ValueStepsSendTheirEvents) {
    element("slider");
    element("switch");
    ASSERT_TRUE(run(ks::SetValue{"slider", 0.25}).ok);
    // A toggle step sends an event and leaves the node's own state alone. Nobody handles the event
    // here, so the next toggle, which asks for the opposite of the current state, still finds
    // "off" and sends true again.
    ASSERT_TRUE(run(ks::Toggle{"switch", true}).ok);
    ASSERT_TRUE(run(ks::Toggle{"switch", std::nullopt}).ok);  // unchecked snapshot: sends true
    ASSERT_TRUE(run(ks::Activate{"slider", 3}).ok);
    ASSERT_TRUE(run(ks::Submit{"slider"}).ok);
    // Five steps make six events, because setting a value sends a changing event followed by a
    // committed one, both with the final value. The comparison covers order and number as well as
    // content.
    std::vector<std::pair<std::string, NativeEvent>> want = {
        {"slider", ev::ValueChanging{0.25}}, {"slider", ev::ValueCommitted{0.25}}, {"switch", ev::Toggled{true}},
        {"switch", ev::Toggled{true}},       {"slider", ev::RowActivated{3}},      {"slider", ev::Submit{}},
    };
    EXPECT_EQ(events, want);
    EXPECT_EQ(run(ks::SetValue{"nope", 1}).error, "no element \"nope\"");
}

// A key step goes to the named element, or to the focused one if none is named. Missing focus may
// be retried since it can still arrive, but a wrong phase name stays wrong however often the step
// is sent.
TEST_F(ExecutorTest, KeyStepTargetsPhasesAndForms) {
    element("box");
    auto nothing = run(ks::Key{"a", std::nullopt, {}, std::nullopt});
    EXPECT_EQ(nothing.error, "nothing has focus \u2014 name an `id`, or `focus:` a piece first");
    EXPECT_TRUE(nothing.retryable);
    auto phase = run(ks::Key{"a", "box", {}, "sideways"});
    EXPECT_EQ(phase.error, "unknown key phase \"sideways\" (down, repeat or up)");
    EXPECT_FALSE(phase.retryable);

    ASSERT_TRUE(run(ks::Key{"a", "box", {"ctrl"}, std::nullopt}).ok);
    // "Control" sets 8, while "ctrl" in the step before sets 2: they are separate modifiers here.
    // Enter travels as the key number 5 and the phase "up" as 2.
    ASSERT_TRUE(run(ks::Key{"Enter", "box", {"Control"}, "up"}).ok);
    ASSERT_EQ(events.size(), 2u);
    auto* first = events[0].second.get_if<ev::Key>();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->payload.text) << "a modifier sends the named form";
    // Although no text is sent along, the key number is still the character's own code, 97 for
    // "a".
    EXPECT_EQ(first->payload.key, std::uint64_t{'a'});
    EXPECT_EQ(first->payload.modifiers, 2);
    auto* second = events[1].second.get_if<ev::Key>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->payload.key, 5u);
    EXPECT_EQ(second->payload.phase, 2);
    EXPECT_EQ(second->payload.modifiers, 8);
}

// The key number holds the first character as a code point, whatever the length of the text. The
// full text travels beside it unless a modifier is held.
TEST_F(ExecutorTest, AKeyTextOfSeveralCharactersSendsItsFirstCharacter) {
    NodeId box = element("box");
    std::uint64_t packed = vyr::core::node_id_pack(box);
    // Key targets are registered by packed node id outside the tree, so the entry does not go away
    // with the node. The last line of the test removes it.
    vyr::core::spec_registry_add_key_target(packed);
    vyr::core::spec_registry_add_all_keys(packed);
    constexpr std::uint64_t other = std::uint64_t{1} << 32;
    struct Case {
        std::string key;
        std::vector<std::string> modifiers;
        std::optional<std::string> text;
        std::uint64_t code;
    } cases[] = {
        {"ab", {}, "ab", 'a' | other},
        {"\u00E9a", {}, "\u00E9a", 0xE9 | other},
        {"\u20ACx", {}, "\u20ACx", 0x20AC | other},
        {"\U0001F600b", {}, "\U0001F600b", 0x1F600 | other},
        {"\u00E9a", {"ctrl"}, std::nullopt, 0xE9 | other},
        {"\u00E9", {}, "\u00E9", 0xE9},
    };
    for (const Case& c : cases) {
        // Emptied per case, so that the size check and `events[0]` speak about this case alone.
        events.clear();
        ASSERT_TRUE(run(ks::Key{c.key, "box", c.modifiers, std::nullopt}).ok) << c.key;
        ASSERT_EQ(events.size(), 1u) << c.key;
        auto* key = events[0].second.get_if<ev::Key>();
        ASSERT_TRUE(key) << c.key;
        EXPECT_EQ(key->payload.text, c.text) << c.key;
        EXPECT_EQ(key->payload.key, c.code) << c.key;
    }
    events.clear();
    // The first literal is split because a hex escape takes in every hex digit that follows, and
    // "a" is one. The three texts are a lead byte without its continuation, a lead byte at the
    // end, and a stray byte after a good character; the last shows that the whole text is checked,
    // not just the character that gets sent.
    for (std::string bad : {"\xC3"
                            "a",
                            "\xE9", "a\xFF"}) {
        auto refused = run(ks::Key{bad, "box", {}, std::nullopt});
        EXPECT_EQ(refused.error, "key: the key text is not valid UTF-8");
        EXPECT_FALSE(refused.retryable);
    }
    // Checking comes before delivery, so a refused text leaves no event behind.
    EXPECT_TRUE(events.empty());
    vyr::core::spec_registry_remove(packed);
}

TEST_F(ExecutorTest, SelectChecksPickerRangeOnly) {
    NodeId picker = view("vyr.picker");
    tree->tree_append_child(root, picker);
    tree->tree_set_element_id(picker, "choice");
    // The picker's option count comes from this update. Five options make 0 to 4 the valid
    // indexes.
    tree->tree_update_node(picker, vyr::core::patch::Picker{vyr::core::patch::OptionList{{"a", "b", "c", "d", "e"}}},
                           false);
    auto out = run(ks::Select{"choice", 5, false});
    EXPECT_EQ(out.error, "select \"choice\": index 5 is out of range for 5 options");
    // An index beyond the options is an error in the step itself, so it is reported as final.
    EXPECT_FALSE(out.retryable);
    // Index 4 is the last one allowed, the counterpart to the refused 5.
    EXPECT_TRUE(run(ks::Select{"choice", 4, false}).ok);
    element("list");
    EXPECT_TRUE(run(ks::Select{"list", 99, false}).ok) << "other kinds are not checked";
}

TEST_F(ExecutorTest, UndoWithoutAHookIsFinal) {
    auto r = run(ks::Undo{});
    EXPECT_EQ(r.error, "no undo stack installed");
    EXPECT_FALSE(r.retryable);
    // One hook serves both directions and is told which by its argument: redo arrives as 1.
    std::vector<std::uint8_t> calls;
    vyr::core::undo_hook_set([&](std::uint8_t k) { calls.push_back(k); });
    EXPECT_TRUE(run(ks::Redo{}).ok);
    EXPECT_EQ(calls, (std::vector<std::uint8_t>{1}));
    // The hook refers to the local `calls` and is not reset by the fixture, so it must be cleared
    // here. A hook left in place would also break the expectation at the top of this test.
    vyr::core::undo_hook_set({});
}

// Stands in for the web view's evaluation: keeps each script and its reply.
struct FakeEvaluator {
    // The two lists run in parallel: a test answers the evaluation of `scripts[n]` by calling
    // `replies[n]`, whenever it likes. Until then the evaluation counts as pending.
    std::vector<std::string> scripts;
    std::vector<vyr::core::PieceOpReply> replies;

    // The registered function holds a bare `this`, so the evaluator must outlive the steps that
    // use it. Tests declare it first and install it before any web_eval step.
    void install() {
        vyr::core::piece_op_register(
            "vyr.piece.webview", "vyr.webview.eval",
            std::make_shared<const std::function<void(NodeId, std::string, vyr::core::PieceOpReply)>>(
                [this](NodeId, std::string script, vyr::core::PieceOpReply reply) {
                    scripts.push_back(std::move(script));
                    replies.push_back(std::move(reply));
                }));
    }
};

// A web_eval step does not wait. The first run starts the evaluation and fails with a retryable
// "awaiting" error; later runs with the same id and script find the pending entry, and the first
// one after the reply judges the result.
TEST_F(ExecutorTest, WebEvalPollsUntilTheResultIsJudged) {
    FakeEvaluator fake;
    fake.install();
    element("web", "vyr.piece.webview");
    element("button");
    sp::Step step = ks::WebEval{"web", "document.title", {}, "Notes", {}};
    EXPECT_EQ(run(step).error, "web_eval \"web\": awaiting the engine");
    EXPECT_EQ(run(step).error, "web_eval \"web\": awaiting the engine");
    EXPECT_EQ(fake.scripts.size(), 1u) << "a pending evaluation is not started again";
    // Replies are JSON text. A string result is compared by its content, so the quoted "Notes"
    // matches the expected Notes.
    fake.replies[0](R"("Notes")");
    auto done = run(step);
    EXPECT_TRUE(done.ok) << done.error.value_or("");

    // Another script is another evaluation, hence reply number 1. Both conditions have to hold:
    // the result contains "4" and equals "42".
    EXPECT_EQ(run(ks::WebEval{"web", "40+2", "4", "42", {}}).error, "web_eval \"web\": awaiting the engine");
    fake.replies[1]("42");
    EXPECT_TRUE(run(ks::WebEval{"web", "40+2", "4", "42", {}}).ok) << "numbers compare by their JSON text";

    run(ks::WebEval{"web", "obj", {}, "x", {}});
    // An object has no plain text form, so its JSON is what gets compared and shown, with its
    // quotes escaped in the message.
    fake.replies[2](R"({"a":1})");
    auto mismatch = run(ks::WebEval{"web", "obj", {}, "x", {}});
    EXPECT_EQ(mismatch.error, "web_eval \"web\": result \"{\\\"a\\\":1}\", expected \"x\"");
    // The page may still change, so a wrong result can be retried. An element of the wrong kind,
    // as below, cannot become a web view and fails for good.
    EXPECT_TRUE(mismatch.retryable);

    auto button = run(ks::WebEval{"button", "1", {}, {}, {}});
    EXPECT_EQ(button.error, "web_eval \"button\": not a web view (or no webview piece registered an evaluator)");
    EXPECT_FALSE(button.retryable);
}

TEST_F(ExecutorTest, WebEvalFailuresAndTheTwentySixthAttempt) {
    FakeEvaluator fake;
    fake.install();
    element("web", "vyr.piece.webview");
    sp::Step step = ks::WebEval{"web", "slow()", {}, {}, {}};
    // Starts the evaluation and is not counted as an attempt at reading it. Since the reply never
    // comes, the loop below makes attempts 1 to 25, which keep the entry.
    run(step);
    for (int i = 0; i < 25; ++i) {
        run(step);
        EXPECT_TRUE(pending_web_eval_find("web", "slow()")) << i;
    }
    run(step);  // the 26th counted attempt drops the entry
    EXPECT_FALSE(pending_web_eval_find("web", "slow()"));
    // This is the 28th run in all: one start, 25 attempts that keep the entry, one that drops it,
    // and this one, which finds nothing pending and hands the script to the engine a second time.
    run(step);
    EXPECT_EQ(fake.scripts.size(), 2u) << "the next attempt starts the evaluation anew";

    install_web_eval_bridge();  // failures are kept apart from results
    auto cell = std::make_shared<WebEvalCell>();
    // Registers a pending evaluation by hand, so the step finds it and never asks the engine. The
    // cell is shared, so the outcome written below is what the step reads.
    pending_web_eval_start("web", "boom", cell);
    cell->state = WebEvalCell::State::Failed;
    cell->text = "ReferenceError: boom";
    auto failed = run(ks::WebEval{"web", "boom", {}, {}, {}});
    EXPECT_EQ(failed.error, "web_eval \"web\": ReferenceError: boom");
    EXPECT_TRUE(failed.retryable);
}

// Once a result has been judged, a retry evaluates again so that a page that changed in the
// meantime can pass. While that runs, the same request keeps hearing the last verdict, which says
// more than "awaiting".
TEST_F(ExecutorTest, WebEvalAnswersTheLastJudgmentOfItsRequestWhileEvaluatingAgain) {
    FakeEvaluator fake;
    fake.install();
    element("web", "vyr.piece.webview");
    sp::Step title = ks::WebEval{"web", "document.title", {}, "Notes", {}};
    const std::string awaiting = "web_eval \"web\": awaiting the engine";
    const std::string mismatch = "web_eval \"web\": result \"Draft\", expected \"Notes\"";
    EXPECT_EQ(run_step_with_evidence(title, 7).error, awaiting);
    fake.replies[0](R"("Draft")");
    EXPECT_EQ(run_step_with_evidence(title, 7).error, mismatch);
    // Third run of request 7: the verdict on "Draft" used up the first evaluation, so a second one
    // starts, and the reply repeats the old mismatch.
    auto again = run_step_with_evidence(title, 7);
    EXPECT_EQ(fake.scripts.size(), 2u) << "a judged evaluation is run anew";
    EXPECT_EQ(again.error, mismatch) << "the page's last answer, not the new question";
    EXPECT_TRUE(again.retryable);
    EXPECT_EQ(run_step_with_evidence(title, 7).error, mismatch);
    EXPECT_EQ(run_step_with_evidence(title, 8).error, awaiting) << "another request starts with nothing judged";
    // Request 8 did not start an evaluation of its own. It joined the one request 7 had left
    // pending, so reply number 1 answers it.
    fake.replies[1](R"("Notes")");
    EXPECT_TRUE(run_step_with_evidence(title, 8).ok);

    sp::Step other = ks::WebEval{"web", "document.body", {}, "x", {}};
    EXPECT_EQ(run_step_with_evidence(other, 8).error, awaiting) << "a judgment belongs to its own script";

    sp::Step boom = ks::WebEval{"web", "boom()", {}, {}, {}};
    run_step_with_evidence(boom, 9);
    // The script before this one took evaluation number 2 and was left unanswered, so this is
    // number 3. A leading \x01 marks the reply as a failure, and the text after it becomes the
    // error message.
    fake.replies[3]("\x01ReferenceError: boom");
    EXPECT_EQ(run_step_with_evidence(boom, 9).error, "web_eval \"web\": ReferenceError: boom");
    EXPECT_EQ(run_step_with_evidence(boom, 9).error, "web_eval \"web\": ReferenceError: boom")
        << "an engine error stands as well";
}

// A step that names nothing is wrong in itself and final. An item that cannot be found is
// retryable, since the menu bar may be replaced.
TEST_F(ExecutorTest, MenuStepFailuresDescribeTheEntry) {
    auto none = run(ks::Menu{});
    EXPECT_EQ(none.error, "menu: needs `id:`, `item:` or `key:`");
    EXPECT_FALSE(none.retryable);
    auto missing = run(ks::Menu{std::nullopt, "Frobnicate", std::nullopt, std::nullopt});
    EXPECT_EQ(missing.error, "menu: no item \"Frobnicate\"");
    EXPECT_TRUE(missing.retryable);
    // Both an id and a label are given, but the search and the message use the id alone.
    auto by_id = run(ks::Menu{"file.open", "Open", std::nullopt, std::nullopt});
    EXPECT_EQ(by_id.error, "menu: no item id \"file.open\"");
    EXPECT_TRUE(by_id.retryable) << "the item may come with the next menu bar";
}

TEST_F(ExecutorTest, MenuAndContextMenuStepsFindItemsByTheirIdAlone) {
    std::vector<std::string> ran;
    // Like `item`, but with an element id, which is what the steps' id field is compared with.
    auto with_id = [](std::string label, std::uint64_t action, std::string id) {
        vyr::core::MenuAction a;
        a.label = std::move(label);
        a.action = action;
        a.element_id = std::move(id);
        return vyr::core::MenuItem{std::move(a)};
    };
    std::uint64_t open = vyr::core::command_handler_new([&] { ran.push_back("open"); });
    std::uint64_t copy = vyr::core::command_handler_new([&] { ran.push_back("copy"); });
    vyr::core::menu_bar_compose({submenu("File", {with_id("Open", open, "file::open"), item("Other", open)})});
    // The composed bar is looked at after the queue has run, so this must come before the first
    // menu step.
    poster->run_pending();
    // The id decides alone: the label given beside it does not have to match.
    EXPECT_TRUE(run(ks::Menu{"file::open", "Wrong label", std::nullopt, std::nullopt}).ok);
    // An item labelled "Other" exists but carries no id. Ids are not derived from labels, so the
    // search fails.
    EXPECT_EQ(run(ks::Menu{"file::other", std::nullopt, std::nullopt, std::nullopt}).error,
              "menu: no item id \"file::other\"");

    NodeId web = element("web");
    // Answers for any node with the same menu. The result names the node that owns the menu along
    // with the items, as the owner may differ from the node asked about.
    script_services().context_menu_model = [&](NodeId) {
        return std::optional<NodeMenu>(NodeMenu{web, {with_id("Copy", copy, "edit::copy")}});
    };
    EXPECT_TRUE(run(ks::ContextMenu{"web", false, "edit::copy", std::nullopt, std::nullopt, std::nullopt}).ok);
    EXPECT_EQ(ran, (std::vector<std::string>{"open", "copy"}));
}

TEST_F(ExecutorTest, DropStepOffersFilesAndTextToTheCoveringTarget) {
    NodeId panel = view("vyr.container");
    tree->tree_append_child(root, panel);
    NodeId label = view();
    tree->tree_append_child(panel, label);
    tree->tree_set_element_id(label, "inner");
    element("bare");
    run_layout();
    std::vector<std::string> dropped;
    int enters = 0, leaves = 0;
    auto target = std::make_shared<vyr::core::DropTarget>();
    // Only a file list is accepted. An offer of text alone is therefore refused, while one with
    // files and text passes, and its drop delivers both.
    target->accepted_types = {"text/uri-list"};
    target->on_enter = [&](const vyr::spec::DropOffer&) { ++enters; };
    target->on_leave = [&] { ++leaves; };
    target->on_drop = [&](vyr::spec::TransferPayload payload, double, double, std::uint8_t, std::uint8_t) {
        // Files and text arrive as two entries of a single item: two forms of one thing being
        // dragged, not two things.
        for (const auto& entry : payload.items.at(0).entries)
            dropped.push_back(entry.mime + "=" + std::string(entry.bytes().begin(), entry.bytes().end()));
        return std::uint8_t{1};
    };
    tree->tree_set_drop_target(panel, target);

    // Without a phase the step plays the whole drop. A given phase plays that part alone, and the
    // drag it starts lasts beyond the step.
    auto drop = [&](std::vector<std::string> files, std::optional<std::string> text,
                    std::optional<std::string> phase = std::nullopt, std::string id = "inner") {
        return run(ks::Drop{std::move(id), std::move(files), std::move(text), std::nullopt, std::move(phase)});
    };
    // A drop on the label reaches the panel's target; paths travel unchanged, one line each.
    EXPECT_TRUE(drop({"C:\\My Docs\\a.txt", "/tmp/b"}, "note").ok);
    EXPECT_EQ(dropped, (std::vector<std::string>{"text/uri-list=file://C:\\My Docs\\a.txt\r\nfile:///tmp/b\r\n",
                                                 "text/plain=note"}));
    struct Case {
        std::vector<std::string> files;
        std::optional<std::string> text;
        std::optional<std::string> phase;
        std::string id;
        std::string error;
        bool retryable;
    };
    // A refusal is final, since the target's accepted types decide it, and its wording depends on
    // the phase. A missing target may be retried because one can be attached later.
    const Case failures[] = {
        {{}, "only text", std::nullopt, "inner", "\"inner\" refused the drop", false},
        {{}, "only text", "enter", "inner", "\"inner\" refuses this drag", false},
        {{"/tmp/a"}, std::nullopt, "hover", "inner", "unknown drop phase \"hover\" (enter, leave or drop)", false},
        {{"/tmp/a"}, std::nullopt, std::nullopt, "bare", "\"bare\" has no drop target", true},
        // A line break in a path would add an entry of its own choosing to the list.
        {{"/tmp/a\r\nfile:///etc/passwd"},
         std::nullopt,
         std::nullopt,
         "inner",
         "drop: the file path \"/tmp/a\\r\\nfile:///etc/passwd\" contains a line break",
         false},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.error);
        auto reply = drop(c.files, c.text, c.phase, c.id);
        EXPECT_EQ(reply.error, c.error);
        EXPECT_EQ(reply.retryable, c.retryable);
    }
    // Still the two entries of the first drop, so none of the failing steps reached `on_drop`.
    EXPECT_EQ(dropped.size(), 2u);
    // Compared with a starting count, because the steps above may already have caused leaves.
    const int leaves_before = leaves;
    EXPECT_TRUE(drop({}, std::nullopt, "leave").ok);  // a leave without an enter is fine
    EXPECT_EQ(leaves, leaves_before);
    EXPECT_TRUE(drop({"/tmp/a"}, std::nullopt, "enter").ok);
    // The enter in the step before left a drag open; this ends it, and the target hears of exactly
    // one leave.
    EXPECT_TRUE(drop({}, std::nullopt, "leave").ok);
    EXPECT_EQ(leaves, leaves_before + 1);
}

// The id and the label are alternative ways to name an item, and each has its own error text. Both
// failures may be retried, as a context menu can have other entries the next time it is read.
TEST_F(ExecutorTest, ContextMenuByUnknownIdFailsAndByNameRunsTheItem) {
    std::vector<std::string> ran;
    std::uint64_t copy = vyr::core::command_handler_new([&] { ran.push_back("copy"); });
    NodeId web = element("web");
    script_services().context_menu_model = [&](NodeId) {
        return std::optional<NodeMenu>(NodeMenu{web, {item("Copy", copy)}});
    };
    auto by_id = run(ks::ContextMenu{"web", false, "edit.copy", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(by_id.error, "context_menu \"web\": no item id \"edit.copy\"");
    EXPECT_TRUE(by_id.retryable);
    auto missing = run(ks::ContextMenu{"web", false, std::nullopt, "Paste", std::nullopt, std::nullopt});
    EXPECT_EQ(missing.error, "context_menu \"web\": no item \"Paste\"");
    EXPECT_TRUE(missing.retryable);
    EXPECT_TRUE(run(ks::ContextMenu{"web", false, std::nullopt, "Copy", std::nullopt, std::nullopt}).ok);
    EXPECT_EQ(ran, std::vector<std::string>{"copy"});
}

// The tree's own menus, read as a right click reads them: a node's handler takes
// the items of its own menu, a node without one leaves them to the application.
TEST_F(ExecutorTest, ContextMenuStepChoosesFromTheNodesOwnMenuAndDeliversItAsTheNativeMenuDoes) {
    script_services().context_menu_model = script_services_defaults().context_menu_model;
    std::vector<std::string> ran;
    // Writes down who received an action and which one, for example "doc" or "app" followed by the
    // number. The name is copied into the handler because the parameter is gone when it runs.
    auto handler = [&](std::string name) {
        return std::make_shared<const std::function<void(std::uint64_t)>>(
            [&ran, name](std::uint64_t id) { ran.push_back(fmt::format("{} {}", name, id)); });
    };
    // These are the application's handlers. They record "app", so a result starting with "doc"
    // proves that the node took the action before it got here.
    const std::uint64_t rename = vyr::core::command_handler_new(handler("app"));
    const std::uint64_t copy = vyr::core::command_handler_new(handler("app"));
    const std::uint64_t locked = vyr::core::command_handler_new(handler("app"));

    // A node with its own menu and a handler; inside it a row that only takes menu actions.
    NodeId doc = element("doc");
    auto items = std::make_shared<vyr::core::ContextMenuItems>();
    items->items = {item("Rename", rename), item("Copy link", copy, true, 1), item("Locked", locked, false)};
    tree->context_menu(doc, items);
    tree->tree_set_menu_action_handler(doc, handler("doc"));
    NodeId row = view();
    tree->tree_append_child(doc, row);
    tree->tree_set_element_id(row, "doc.row");
    // The row has a handler but no menu. It must not receive the action: that goes to the node
    // whose menu was shown, so "row" never appears in the expectations.
    tree->tree_set_menu_action_handler(row, handler("row"));
    // A node whose menu is built when asked and that takes no actions itself.
    NodeId plain = element("plain");
    // This menu is built when it is asked for. Its node has no action handler, so the choice falls
    // through to the application's.
    tree->context_menu_fn(plain, std::make_shared<vyr::core::ContextMenuProvider>(vyr::core::ContextMenuProvider{
                                     [&] { return std::vector<vyr::core::MenuItem>{item("Rename", rename)}; }}));
    element("bare");

    struct Case {
        ks::ContextMenu step;
        std::string error;  // empty: the step succeeds
        bool retryable;
        std::vector<std::string> ran;
    } cases[] = {
        {{"doc", false, std::nullopt, "Rename", std::nullopt, std::nullopt},
         "",
         false,
         {fmt::format("doc {}", rename)}},
        {{"doc", false, std::nullopt, std::nullopt, "vyr_copy", std::nullopt},
         "",
         false,
         {fmt::format("doc {}", copy)}},
        // The row shows the menu around it, whose node takes the item.
        {{"doc.row", false, std::nullopt, "Rename", std::nullopt, std::nullopt},
         "",
         false,
         {fmt::format("doc {}", rename)}},
        {{"plain", false, std::nullopt, "Rename", std::nullopt, std::nullopt},
         "",
         false,
         {fmt::format("app {}", rename)}},
        {{"doc", false, std::nullopt, "Paste", std::nullopt, std::nullopt},
         "context_menu \"doc\": no item \"Paste\"",
         true,
         {}},
        {{"doc", false, "doc::rename", std::nullopt, std::nullopt, std::nullopt},
         "context_menu \"doc\": no item id \"doc::rename\"",
         true,
         {}},
        {{"doc", false, std::nullopt, "Locked", std::nullopt, std::nullopt},
         "context_menu \"doc\": \"Locked\" is disabled",
         true,
         {}},
        {{"doc", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         "context_menu: needs `item_id:`, `item:` or `key:`",
         false,
         {}},
        {{"bare", false, std::nullopt, "Rename", std::nullopt, std::nullopt},
         "context_menu \"bare\": the element has no menu",
         true,
         {}},
        // Without a menu there is nothing to name an item of.
        {{"bare", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         "context_menu \"bare\": the element has no menu",
         true,
         {}},
        {{"gone", false, std::nullopt, "Rename", std::nullopt, std::nullopt}, "no element \"gone\"", true, {}},
        {{"gone", true, std::nullopt, "Rename", std::nullopt, std::nullopt}, "", false, {}},
    };
    // The last two cases differ in the `if_present` flag alone: without it a missing element is a
    // retryable error, with it the step succeeds and runs nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step.id + " " + c.step.item.value_or(c.step.key.value_or("")));
        // Emptied per case, so an empty expectation proves that a failing step ran no handler.
        ran.clear();
        ScriptResponse reply = run(c.step);
        EXPECT_EQ(reply.ok, c.error.empty());
        EXPECT_EQ(reply.error.value_or(""), c.error);
        EXPECT_EQ(reply.retryable, c.retryable);
        EXPECT_EQ(ran, c.ran);
    }
}

TEST_F(ExecutorTest, MenuStepRunsTheMatchedAction) {
    std::vector<std::string> ran;
    std::uint64_t open = vyr::core::command_handler_new([&] { ran.push_back("open"); });
    std::uint64_t close_file = vyr::core::command_handler_new([&] { ran.push_back("close file"); });
    std::uint64_t close_find = vyr::core::command_handler_new([&] { ran.push_back("close find"); });
    std::uint64_t copy = vyr::core::command_handler_new([&] { ran.push_back("copy"); });
    std::uint64_t about = vyr::core::command_handler_new([&] { ran.push_back("about"); });
    // "Print" has action 0, which means no command of this program, and "Share" is disabled. Both
    // are found by label, so their errors concern running the item and not finding it.
    vyr::core::menu_bar_compose({
        submenu("File",
                {item("Open\u2026", open), item("Close", close_file), item("Print", 0), item("Share", 99, false)}),
        submenu("Edit", {item("Kopieren", copy, true, 1), submenu("Find", {item("Close", close_find)})}),
    });
    poster->run_pending();
    EXPECT_TRUE(run(ks::Menu{std::nullopt, "Open\u2026", std::nullopt, std::nullopt}).ok);
    // The label is in another language; the key finds the item through its role.
    EXPECT_TRUE(run(ks::Menu{std::nullopt, std::nullopt, "vyr_copy", std::nullopt}).ok) << "matched by its role";
    auto ambiguous = run(ks::Menu{std::nullopt, "Close", std::nullopt, std::nullopt});
    EXPECT_EQ(ambiguous.error,
              "menu: \"Close\" is ambiguous \u2014 disambiguate with path: [\"File\", \"Edit \u25B8 Find\"]");
    // Asking again cannot settle which "Close" is meant, so the error is final. It lists the paths
    // to choose from, and naming "Find" alone, without "Edit", is already enough.
    EXPECT_FALSE(ambiguous.retryable);
    EXPECT_TRUE(run(ks::Menu{std::nullopt, "Close", std::nullopt, std::vector<std::string>{"Find"}}).ok);
    auto native = run(ks::Menu{std::nullopt, "Print", std::nullopt, std::nullopt});
    EXPECT_EQ(native.error,
              "menu: \"Print\" runs a native selector (no vyr action) \u2014 not invokable from vyrscript");
    auto disabled = run(ks::Menu{std::nullopt, "Share", std::nullopt, std::nullopt});
    EXPECT_EQ(disabled.error, "menu: \"Share\" is disabled");
    EXPECT_TRUE(disabled.retryable);
    // No item has this role and no handler is registered for it, so the step fails. After the
    // registration below the same step succeeds without a menu entry.
    EXPECT_FALSE(run(ks::Menu{std::nullopt, std::nullopt, "vyr_about", std::nullopt}).ok);
    vyr::core::app_handler_register(vyr::core::AppHandler::About, about);
    EXPECT_TRUE(run(ks::Menu{std::nullopt, std::nullopt, "vyr_about", std::nullopt}).ok) << "the role's handler";
    EXPECT_EQ(ran, (std::vector<std::string>{"open", "copy", "close find", "about"}));
    // The registration outlasts the test, and its command refers to the local `ran`, so it is
    // taken back with 0.
    vyr::core::app_handler_register(vyr::core::AppHandler::About, 0);
}

TEST_F(ExecutorTest, InputTypesTheTextOrTheTranslatedKey) {
    element("field", "vyr.text_field");
    ASSERT_TRUE(run(ks::Input{"field", "hello", std::nullopt, std::nullopt}).ok);
    // A message key without a translation is typed as the key itself between special brackets, so
    // a missing text shows up in the field rather than failing the step.
    ASSERT_TRUE(run(ks::Input{"field", std::nullopt, "no_such_message", nlohmann::json{{"n", 1}}}).ok);
    // With neither text nor key the field receives an empty string, which clears it.
    ASSERT_TRUE(run(ks::Input{"field", std::nullopt, std::nullopt, std::nullopt}).ok);
    std::vector<std::string> texts;
    // Picks out the text changes, since the elements record events of any kind.
    for (auto& [id, e] : events)
        if (auto* t = e.get_if<ev::TextChanged>()) texts.push_back(t->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"hello", "\u27E8no_such_message\u27E9", ""}));
    EXPECT_EQ(run(ks::Input{"nope", "x", std::nullopt, std::nullopt}).error, "no element \"nope\"");
    // Typing into what takes no text is no success.
    events.clear();
    element("label");
    auto refused = run(ks::Input{"label", "x", std::nullopt, std::nullopt});
    EXPECT_EQ(refused.error, "input: \"label\" takes no text");
    EXPECT_FALSE(refused.retryable);
    EXPECT_TRUE(events.empty());
}

// A piece whose native view takes keys itself (a web view's page) gets the step's
// keys and typed text there, and no tree event stands in for them.
TEST_F(ExecutorTest, KeysAndTextForAPieceThatTakesKeysGoToItsView) {
    NodeId page = element("page", "vyr.test.page");
    std::vector<std::string> got;
    // Two callbacks, one for typed text and one for single keys. Once they are registered for a
    // kind of piece, the steps call them rather than sending key events through the tree.
    vyr::core::piece_key_input_register(
        "vyr.test.page",
        vyr::core::PieceKeyInput{[&](NodeId n, std::string_view text) {
                                     EXPECT_EQ(n, page);
                                     got.push_back(fmt::format("text {}", text));
                                 },
                                 [&](NodeId n, std::string_view name, const vyr::core::KeyEventPayload& key) {
                                     EXPECT_EQ(n, page);
                                     got.push_back(fmt::format("key {} {} {} {}", name, key.text.value_or("-"),
                                                               key.phase, key.modifiers));
                                 }});
    // A destructor does this because a failed ASSERT leaves the test early. The object is declared
    // after `got` and `page`, so it is destroyed first and the callbacks are gone before what they
    // refer to.
    struct Unregister {
        ~Unregister() { vyr::core::piece_key_input_register("vyr.test.page", {}); }
    } unregister;
    ASSERT_TRUE(run(ks::Key{"z", "page", {"ctrl"}, std::nullopt}).ok);
    ASSERT_TRUE(run(ks::Key{"z", "page", {"ctrl"}, "up"}).ok);
    ASSERT_TRUE(run(ks::Key{"Enter", "page", {}, std::nullopt}).ok);
    ASSERT_TRUE(run(ks::Input{"page", "one\ntwo", std::nullopt, std::nullopt}).ok);
    // Fields are name, text ("-" for none), phase and modifiers: "key z - 2 2" is z released with
    // ctrl held. Typed text arrives in one piece, line break included, and is not split into keys.
    EXPECT_EQ(got, (std::vector<std::string>{"key z - 0 2", "key z - 2 2", "key Enter - 0 0", "text one\ntwo"}));
    std::vector<std::string> tree_events;
    for (auto& [id, e] : events) tree_events.push_back(fmt::format("{}", e.tag()));
    EXPECT_EQ(tree_events, (std::vector<std::string>{"1"})) << "only the text event that typing reports";
}

TEST_F(ExecutorTest, DialogStepsAnswerTheOldestPresentation) {
    ::setenv("VYR_TEST_DIALOGS", "scripted", 1);
    // The port does nothing, so the answer has to reach the waiting task through the step itself.
    vyr::core::runtime_ports().dialog_respond = [](std::uint64_t) {};
    EXPECT_EQ(run(ks::AssertPresented{}).error, "no modal presented");
    EXPECT_EQ(run(ks::Respond{}).error, "no modal to respond to");
    EXPECT_TRUE(run(ks::AssertNotPresented{}).ok);

    std::optional<vyr::spec::DialogResponse> answer;
    ask(vyr::spec::DialogSpec{vyr::spec::DialogSpec::FileOpen{"Open \u2068a\u2069 file", {}, false}}, answer);
    // Runs the task up to the point where it waits for an answer. Before this there is no
    // presentation for the steps to find.
    poster->run_pending();

    EXPECT_EQ(run(ks::AssertNotPresented{}).error, "unanswered presentation: \"Open \u2068a\u2069 file\"");
    EXPECT_TRUE(run(ks::AssertPresented{"Open a file"}).ok) << "isolation marks are ignored";
    // The comparison uses the title without isolation marks, and so does this message. The message
    // about an unanswered presentation shows the title as it was given.
    EXPECT_EQ(run(ks::AssertPresented{"Save"}).error, "modal title \"Open a file\" != expected \"Save\"");
    // Changing the mode while a dialog waits is refused. The step must be preceded by an answer,
    // so repeating it alone is no help.
    auto refused = run(ks::DialogMode{sp::ScriptDialogMode::Native});
    EXPECT_EQ(refused.error, "answer pending dialogs with respond before changing dialog_mode");
    EXPECT_FALSE(refused.retryable);

    script_services().dialog_base_dir = [] { return std::string("/srv/base"); };
    // A relative path is joined to the base directory: "docs/a.txt" becomes
    // "/srv/base/docs/a.txt". The next test shows an absolute path passing unchanged.
    ASSERT_TRUE(run(ks::Respond{std::nullopt, std::nullopt, "docs/a.txt", false}).ok);
    // The answer is stored with the request; the task has to run once more to copy it into
    // `answer`.
    poster->run_pending();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (vyr::spec::DialogResponse{vyr::spec::DialogResponse::Paths{{"/srv/base/docs/a.txt"}}}));
    ::unsetenv("VYR_TEST_DIALOGS");
}

TEST_F(ExecutorTest, RespondPicksTheFirstRuleThatApplies) {
    ::setenv("VYR_TEST_DIALOGS", "scripted", 1);
    vyr::core::runtime_ports().dialog_respond = [](std::uint64_t) {};
    // The step's fields are button, text, path and cancel. Cancel wins over a button, text wins
    // over a path, and a step with nothing set cancels. A button of -2 wraps around to
    // 18446744073709551614, counting back from 2 to the power of 64.
    struct Case {
        ks::Respond step;
        vyr::spec::DialogResponse want;
    } cases[] = {
        {{2, std::nullopt, std::nullopt, true}, {vyr::spec::DialogResponse::Cancelled{}}},
        {{std::nullopt, "hi", "/abs/p", false}, {vyr::spec::DialogResponse::Text{"hi"}}},
        {{std::nullopt, std::nullopt, "/abs/p", false}, {vyr::spec::DialogResponse::Paths{{"/abs/p"}}}},
        {{1, std::nullopt, std::nullopt, false}, {vyr::spec::DialogResponse::Button{1}}},
        {{-2, std::nullopt, std::nullopt, false}, {vyr::spec::DialogResponse::Button{std::uint64_t{0} - 2}}},
        {{}, {vyr::spec::DialogResponse::Cancelled{}}},
    };
    // Every round presents a fresh dialog and answers it, so the oldest waiting one is always its
    // own. The dialog is a prompt throughout, which shows that the kind of answer follows from the
    // step and not from the dialog.
    for (const Case& c : cases) {
        std::optional<vyr::spec::DialogResponse> answer;
        ask(vyr::spec::DialogSpec{vyr::spec::DialogSpec::Prompt{"Name", "", "", "OK", "Cancel", std::nullopt}}, answer);
        poster->run_pending();
        ASSERT_TRUE(run(c.step).ok);
        poster->run_pending();
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.want);
    }
    ::unsetenv("VYR_TEST_DIALOGS");
}

TEST_F(ExecutorTest, NavigationAndUrlSteps) {
    // Nothing has navigated yet, so the current route is shown as None. The error may be retried,
    // as navigation can still be under way.
    auto route = run(ks::AssertRoute{"/settings"});
    EXPECT_EQ(route.error, "expected route \"/settings\", current None");
    EXPECT_TRUE(route.retryable);
    EXPECT_EQ(run(ks::Navigate{"/nowhere"}).error, "no route \"/nowhere\"");
    EXPECT_EQ(run(ks::DeepLink{"editor://nowhere"}).error, "no route for \"editor://nowhere\"");
    EXPECT_EQ(run(ks::NavBack{false}).error, "nothing to pop");

    // The handler stays registered for the process: it owns what it keeps.
    auto taken = std::make_shared<std::vector<std::string>>();
    vyr::core::urls_register_handler([taken](std::string_view url) {
        if (!url.starts_with("executor-test://")) return false;
        taken->emplace_back(url);
        return true;
    });
    // Handed over as the system would: success at once, the handlers run later,
    // and a URL nobody takes, or none at all, is no failure of the step.
    for (const char* url : {"executor-test://open/notes", "https://example.org/", ""}) {
        auto opened = run(ks::OpenUrl{url});
        EXPECT_TRUE(opened.ok) << url << ": " << opened.error.value_or("");
    }
    EXPECT_TRUE(taken->empty()) << "the handlers run after the step";
    poster->run_pending();
    // The second URL was offered to the handler and declined, so it is not in the list.
    EXPECT_EQ(*taken, (std::vector<std::string>{"executor-test://open/notes"}));

    // The service that reports opened URLs is still unset. The step cannot tell whether the URL
    // was opened, and no retry would change that.
    auto unread = run(ks::AssertOpenedUrl{"https://a/"});
    EXPECT_FALSE(unread.ok);
    EXPECT_FALSE(unread.retryable);
    script_services().conformance_events_snapshot = [] { return std::vector<std::string>{"https://b/", "https://a/"}; };
    script_services().conformance_log_snapshot = [] { return std::vector<std::string>{"Saved \u2068notes\u2069"}; };
    EXPECT_TRUE(run(ks::AssertOpenedUrl{"https://a/"}).ok);
    // The message lists the opened URLs in the order in which the service reports them.
    EXPECT_EQ(run(ks::AssertOpenedUrl{"https://c/"}).error,
              "\"https://c/\" was not opened (opened: [\"https://b/\", \"https://a/\"])");
    // As with dialog titles, isolation marks in the announced text are ignored in the comparison.
    EXPECT_TRUE(run(ks::AssertAnnounced{"Saved notes"}).ok);
}

TEST_F(ExecutorTest, SizeClassAndResize) {
    vyr::core::ambient_set_size_class(root, 1, 1);  // the window's 800 x 600
    auto bad = run(ks::SizeClass{"Compact", std::nullopt});
    EXPECT_EQ(bad.error, "size_class: unknown width \"Compact\" (auto|compact|medium|expanded|large|extra-large)");
    EXPECT_FALSE(bad.retryable);
    EXPECT_EQ(run(ks::SizeClass{"medium", "tall"}).error,
              "size_class: unknown height \"tall\" (compact|medium|expanded)");
    ASSERT_TRUE(run(ks::SizeClass{"medium", std::nullopt}).ok);
    // Medium is width class 1. With no height given the override uses 2, the expanded class.
    EXPECT_EQ(vyr::core::ambient_read_root(), (vyr::core::SizeClass{1, 2}));
    // Ends the override, so that the resize cases below compare with the class the window reports.
    ASSERT_TRUE(run(ks::SizeClass{"auto", std::nullopt}).ok);

    // The tree's window is 800 x 600: Medium wide. Only the width class is checked,
    // and only when the client gave both sides.
    struct Case {
        std::optional<double> width, height;
        bool ok;
    } cases[] = {
        {800, 600, true},  {839, 600, true},          {840, 600, false},          {599, 600, false},
        {800, 2000, true}, {840, std::nullopt, true}, {std::nullopt, 1000, true}, {std::nullopt, std::nullopt, true},
    };
    // Medium runs from 600 up to but not including 840: 599 and 840 fail, 839 passes. A height of
    // 2000 passes because heights are not compared, and a width of 840 passes when the height is
    // missing.
    for (const Case& c : cases) {
        auto reply = run(ks::Resize{c.width, c.height, false});
        EXPECT_EQ(reply.ok, c.ok) << c.width.value_or(-1) << "x" << c.height.value_or(-1);
        if (!c.ok) {
            // The window may still be on its way to the new size, so a mismatch can be retried.
            EXPECT_TRUE(reply.retryable);
        }
    }
    EXPECT_EQ(run(ks::Resize{840, 600, false}).error,
              "resize to 840x600 wants width Expanded, window reports Some(Medium) (a width within a few points of a "
              "breakpoint can fall the other side of it once safe-area insets come out \u2014 aim for mid-bucket)");
    // 255 stands for a class not yet known, which the message shows as None, not as Some(...).
    vyr::core::ambient_set_size_class(root, 255, 255);
    EXPECT_TRUE(run(ks::Resize{800, 600, false})
                    .error->starts_with("resize to 800x600 wants width Medium, window reports None"));
}

TEST_F(ExecutorTest, CloseWindowAsksTheWindowAndSucceeds) {
    // The window services are still empty here, so the step fails and asks for no retry.
    auto unbuilt = run(ks::CloseWindow{});
    EXPECT_FALSE(unbuilt.ok);
    EXPECT_FALSE(unbuilt.retryable);

    std::set<std::uint32_t> open = {1, 2};
    std::vector<std::uint32_t> asked;
    bool refuse = false;
    auto& s = script_services();
    // Knows one key, "main", for window 1, and only while that window is open.
    s.window_id_by_key = [&](std::string_view key) -> std::optional<vyr::core::WindowId> {
        if (key == "main" && open.contains(1)) return vyr::core::WindowId{1, 1};
        return std::nullopt;
    };
    // A step without a key closes the mounted window, which is number 2 here until it is closed.
    s.mounted_window_id = [&]() -> std::optional<vyr::core::WindowId> {
        if (open.contains(2)) return vyr::core::WindowId{2, 1};
        return std::nullopt;
    };
    // Records the request before deciding, so a window that refuses to close still counts as
    // asked.
    s.window_close = [&](vyr::core::WindowId w) {
        asked.push_back(w.index);
        if (!refuse) open.erase(w.index);
    };

    // A window whose close hooks keep it open (unsaved text) was still asked.
    refuse = true;
    EXPECT_TRUE(run(ks::CloseWindow{"main"}).ok);
    EXPECT_EQ(open, (std::set<std::uint32_t>{1, 2}));
    refuse = false;
    EXPECT_TRUE(run(ks::CloseWindow{"main"}).ok);
    EXPECT_TRUE(run(ks::CloseWindow{}).ok);
    EXPECT_TRUE(open.empty());
    // No such window, or none mounted: nothing to close, and success.
    EXPECT_TRUE(run(ks::CloseWindow{"other"}).ok);
    EXPECT_TRUE(run(ks::CloseWindow{}).ok);
    // "main" was asked twice, once refusing and once closing, then the mounted window. The two
    // steps that found no window asked nobody.
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{1, 1, 2}));
}

TEST_F(ExecutorTest, UnbuiltKindsAndTransportOnlyStepsFailFinally) {
    element("x");
    struct Case {
        sp::Step step;
        std::string error;
    } cases[] = {
        {ks::MemoryWatch{100}, "memory_watch requires a transport connection"},
        {ks::Toolbar{"bold", {}, {}, {}, {}, {}, false}, "toolbar: the toolbar is not readable in this build yet"},
    };
    for (const Case& c : cases) {
        auto r = run(c.step);
        EXPECT_FALSE(r.ok) << c.error;
        EXPECT_FALSE(r.retryable) << c.error;
        EXPECT_EQ(r.error, c.error);
        // The animation setting is reported on failures too, so a client may read it from any of
        // these replies.
        EXPECT_TRUE(r.fast_animations.has_value());
    }
    EXPECT_TRUE(run(ks::Pause{1}).ok);
    EXPECT_TRUE(run(ks::ExpectExit{}).ok);
}

TEST_F(ExecutorTest, ToolbarRulesOnARecordedToolbar) {
    std::vector<std::pair<std::uint64_t, std::string>> states;
    // An entry holds the id, kind, command, enabled flag and segment names. Command 0 means that
    // the item has nothing to run.
    script_services().toolbar_items_snapshot = [] {
        return std::vector<ToolbarItemInfo>{
            {"off", ToolbarItemInfo::Kind::Button, 7, false, {}},
            {"none", ToolbarItemInfo::Kind::Button, 0, true, {}},
            {"wrap", ToolbarItemInfo::Kind::Toggle, 8, true, {}},
            {"view", ToolbarItemInfo::Kind::Segmented, 9, true, {"a", "b", "c"}},
            {"find", ToolbarItemInfo::Kind::SearchField, 10, true, {}},
        };
    };
    script_services().toolbar_set_state = [&](std::uint64_t c, std::string t) { states.emplace_back(c, std::move(t)); };
    struct Case {
        ks::Toolbar step;
        std::string error;
        bool retryable;
    } cases[] = {
        {{"gone", {}, {}, {}, {}, {}, false}, "toolbar: no item \"gone\"", true},
        {{"off", {}, {}, {}, {}, {}, false}, "toolbar: \"off\" is disabled", false},
        {{"none", {}, {}, {}, {}, {}, false}, "toolbar: \"none\" has no command", false},
        {{"wrap", {}, {}, {}, {}, {}, false},
         "toolbar: \"wrap\" is a toggle \u2014 say `on: true` or `on: false`",
         false},
        {{"view", {}, {}, {}, {}, {}, false}, "toolbar: \"view\" is segmented \u2014 say `index: <n>`", false},
        {{"view", {}, {}, {}, {}, 3, false}, "toolbar: \"view\" has 3 segments, asked for 3", false},
        {{"find", {}, {}, {}, {}, {}, true}, "toolbar: submitting \"find\" needs `text:` (or `key:`)", false},
    };
    for (const Case& c : cases) {
        auto r = run(c.step);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.retryable, c.retryable) << c.error;
    }
    EXPECT_TRUE(run(ks::Toolbar{"find", "notes", {}, {}, {}, {}, false}).ok);
    // Without the submit flag, text for a search field is stored as the state of its command, 10
    // here. No handler is called for it.
    EXPECT_EQ(states, (std::vector<std::pair<std::uint64_t, std::string>>{{10, "notes"}}));

    // Flags, segments and submitted text reach the command's handler in the toolbar registry.
    vyr::core::toolbar_reset_for_tests();
    std::vector<std::string> invoked;
    for (std::uint64_t command : {8, 9, 10})
        vyr::core::toolbar_handler_register(
            command, std::make_shared<
                         const std::function<std::optional<vyr::core::ToolbarValue>(const vyr::core::ToolbarValue&)>>(
                         [&, command](const vyr::core::ToolbarValue& v) {
                             // Writes the kind of value into the text, so the comparison below
                             // also checks the type: a flag has no mark, an index gets "#", a
                             // string gets quotes, and anything else reads as a press.
                             invoked.push_back(std::visit(
                                 [&](const auto& x) -> std::string {
                                     using X = std::decay_t<decltype(x)>;
                                     if constexpr (std::is_same_v<X, bool>) return fmt::format("{} {}", command, x);
                                     else if constexpr (std::is_same_v<X, std::uint64_t>)
                                         return fmt::format("{} #{}", command, x);
                                     else if constexpr (std::is_same_v<X, std::string>)
                                         return fmt::format("{} \"{}\"", command, x);
                                     else return fmt::format("{} press", command);
                                 },
                                 v.value));
                             // An empty result means that the handler has no new value to give
                             // back to the toolbar.
                             return std::optional<vyr::core::ToolbarValue>{};
                         }));
    EXPECT_TRUE(run(ks::Toolbar{"wrap", {}, {}, {}, true, {}, false}).ok);
    EXPECT_TRUE(run(ks::Toolbar{"view", {}, {}, {}, {}, 2, false}).ok);
    EXPECT_TRUE(run(ks::Toolbar{"find", "notes", {}, {}, {}, {}, true}).ok);
    EXPECT_EQ(invoked, (std::vector<std::string>{"8 true", "9 #2", "10 \"notes\""}));
    vyr::core::toolbar_reset_for_tests();
}

}  // namespace
