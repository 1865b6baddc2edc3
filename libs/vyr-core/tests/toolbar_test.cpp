/*
 * Exercises the toolbar's item stores, handler table and key aliases on a tree whose backend
 * records commands. A test puts items into the per-window list, a numbered model or the window's
 * own items, registers a handler under an item's action key, and then invokes that key directly,
 * through a native event or as automation. The fixture's handler copies a model's items while it
 * runs, which lets a test tell whether the stores changed before the handler was called. The
 * stores outlive a test, so they are reset both before and after each one.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/tree/tree_services.hpp"
#include "vyr/core/runtime/windows.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

// The action number is also the key under which a handler is registered and invoked, so it has to
// match the number given to toolbar_handler_register. Fields not set here keep their defaults.
ToolbarItemSpec item(std::string id, ToolbarItemKind kind, std::uint64_t action) {
    ToolbarItemSpec s;
    s.id = std::move(id);
    s.title = "t";
    s.kind = kind;
    s.action = action;
    return s;
}

class Toolbar : public TreeTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because opening the window below needs its tree.
        TreeTest::SetUp();
        toolbar_reset_for_tests();
        menu_reset_for_tests();
        window = tree->tree_open_window(WindowSpec{}).value();
    }
    void TearDown() override {
        toolbar_reset_for_tests();
        menu_reset_for_tests();
        TreeTest::TearDown();
    }
    // Records the value the handler saw and what the stores held at that moment.
    ToolbarHandler recording(std::uint64_t model) {
        // The handler holds a plain pointer to the fixture, so it must not be called after the
        // test; the reset in TearDown comes before the fixture is destroyed. It hands its input
        // back unchanged, which lets callers compare the result of an invocation with what they
        // passed.
        return std::make_shared<const std::function<std::optional<ToolbarValue>(const ToolbarValue&)>>(
            [this, model](const ToolbarValue& v) -> std::optional<ToolbarValue> {
                ++calls;
                seen_items = toolbar_model_items(model);
                return v;
            });
    }
    NodeId window;
    int calls = 0;
    std::vector<ToolbarItemSpec> seen_items;
};

// The return value tells whether an update suits the item's kind. Selected and Text are refused by
// a toggle even though the id "t" matches, while Label is accepted and replaces both title and
// tooltip.
TEST(ToolbarUpdateApply, KindsThatDoNotMatchAreRefused) {
    ToolbarItemSpec toggle = item("t", ToolbarItemKind::Toggle, 1);
    EXPECT_FALSE(toolbar_update_apply(toggle, ToolbarUpdate{toolbar::Selected{"t", 0}}));
    EXPECT_FALSE(toolbar_update_apply(toggle, ToolbarUpdate{toolbar::Text{"t", "x"}}));
    EXPECT_TRUE(toolbar_update_apply(toggle, ToolbarUpdate{toolbar::Toggled{"t", true}}));
    EXPECT_TRUE(toggle.toggled);
    EXPECT_TRUE(toolbar_update_apply(toggle, ToolbarUpdate{toolbar::Label{"t", "New", "tip"}}));
    EXPECT_EQ(toggle.title, "New");
    EXPECT_EQ(toggle.tooltip, "tip");

    ToolbarItemSpec field = item("f", ToolbarItemKind::SearchField, 2);
    // Focus is accepted without a field to check afterwards, so the return value is all that is
    // tested.
    EXPECT_TRUE(toolbar_update_apply(field, ToolbarUpdate{toolbar::Focus{"f"}}));
    EXPECT_TRUE(toolbar_update_apply(field, ToolbarUpdate{toolbar::Suggestions{"f", {"a", "b"}}}));
    EXPECT_TRUE(toolbar_update_apply(field, ToolbarUpdate{toolbar::Placeholder{"f", "Find"}}));
    EXPECT_EQ(field.suggestions, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(field.placeholder, "Find");
    // The id matches here too, so the kind alone is the reason for the refusal.
    EXPECT_FALSE(toolbar_update_apply(toggle, ToolbarUpdate{toolbar::Focus{"t"}}));
}

TEST_F(Toolbar, InvokingAToggleUpdatesEveryStoreBeforeTheHandlerRuns) {
    std::vector<ToolbarItemSpec> items{item("bold", ToolbarItemKind::Toggle, 7)};
    toolbar_list_set(window, items);
    toolbar_model_set(1, window, items);
    toolbar_window_items_set(window, items);
    toolbar_handler_register(7, recording(1));
    auto result = toolbar_invoke(7, ToolbarValue{true});
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(seen_items.size(), 1u);
    // This copy was taken inside the handler, so it proves the order. The two checks after it read
    // the stores later and prove only that they were updated too.
    EXPECT_TRUE(seen_items[0].toggled);
    EXPECT_TRUE(toolbar_items_snapshot()[0].toggled);
    EXPECT_TRUE(toolbar_window_items(window)[0].toggled);
    ASSERT_TRUE(result);
    EXPECT_EQ(std::get<bool>(result->value), true);
}

TEST_F(Toolbar, ASegmentIndexAtTheCountChangesNothingButTheHandlerRuns) {
    ToolbarItemSpec group = item("view", ToolbarItemKind::Segmented, 8);
    // Two segments make 0 and 1 the valid indices. The index 2 used first equals the count, so the
    // selection stays at 0 although the handler is called; index 1 is then stored.
    group.segments = {{"a", std::nullopt}, {"b", std::nullopt}};
    toolbar_list_set(window, {group});
    toolbar_model_set(1, window, {group});
    toolbar_handler_register(8, recording(1));
    toolbar_invoke(8, ToolbarValue{std::uint64_t{2}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen_items[0].selected, 0u);
    toolbar_invoke(8, ToolbarValue{std::uint64_t{1}});
    EXPECT_EQ(seen_items[0].selected, 1u);
}

TEST_F(Toolbar, ANativeToolbarEventReachesTheItemsHandler) {
    ToolbarItemSpec field = item("vyr::search", ToolbarItemKind::SearchField, 12);
    toolbar_list_set(window, {field});
    toolbar_model_set(1, window, {field});
    std::optional<std::string> got;
    toolbar_handler_register(12,
                             std::make_shared<const std::function<std::optional<ToolbarValue>(const ToolbarValue&)>>(
                                 [&](const ToolbarValue& v) -> std::optional<ToolbarValue> {
                                     got = std::get<std::string>(v.value);
                                     // The handler answers with nothing, yet the model ends up
                                     // holding "abc", so storing the typed text does not depend on
                                     // the handler's answer.
                                     return std::nullopt;
                                 }));
    ev::ToolbarAction action;
    action.kind = 0;
    action.text = "abc";
    // The target is all ones rather than a packed node id. The key 12 carried inside the event is
    // what leads to the handler.
    tree_event_deliver(~std::uint64_t{0}, NativeEvent{ev::ToolbarItem{action, 12}});
    pump_pending_ops();
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(toolbar_model_items(1)[0].search_text, "abc");
}

TEST_F(Toolbar, AWindowsDestructionForgetsItsItems) {
    toolbar_list_set(window, {item("a", ToolbarItemKind::Button, 3)});
    // Takes the route through the window services, which identifies the window by its window id
    // and not by its node.
    window_services().toolbar_forget(window_id_of(window));
    EXPECT_TRUE(toolbar_items_snapshot().empty());
    windows_reset_for_tests();
}

TEST_F(Toolbar, AliasesAndKeysWithoutItems) {
    toolbar_handler_register(50, recording(1));
    toolbar_key_alias(window, 9, 50, "find");
    // Key 9 resolves to 50 through the alias, while a key without an alias, such as 4, resolves to
    // itself.
    EXPECT_EQ(toolbar_command_lookup(9), 50u);
    EXPECT_EQ(toolbar_command_lookup(4), 4u);
    toolbar_invoke(9, ToolbarValue{ToolbarValue::Press{}});  // no item carries 9; the alias still runs
    EXPECT_EQ(calls, 1);
    // Key 4 has no item, no alias and no handler, so the invocation returns no value and does not
    // fail.
    EXPECT_FALSE(toolbar_invoke(4, ToolbarValue{ToolbarValue::Press{}}));
}

TEST_F(Toolbar, AutomationTextShowsNativelyThenRunsTheHandler) {
    ToolbarItemSpec field = item("vyr::search", ToolbarItemKind::SearchField, 11);
    toolbar_list_set(window, {field});
    toolbar_window_items_set(window, {field});
    toolbar_handler_register(11, recording(1));
    // Drops whatever the set-up calls logged, so the single command expected below must come from
    // toolbar_set_state.
    log->clear();
    auto r = toolbar_set_state(11, ToolbarValue{std::string("needle")});
    EXPECT_EQ(log->texts("toolbar_command"),
              (std::vector<std::string>{fmt::format("toolbar_command({})", view_of(window))}));
    EXPECT_EQ(toolbar_window_items(window)[0].search_text, "needle");
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(std::get<std::string>(r->value), "needle");
}

TEST_F(Toolbar, ForgettingAWindowKeepsHandlersAnotherModelStillUses) {
    NodeId other = tree->tree_open_window(WindowSpec{}).value();
    // shared_key appears in the models of both windows, own_key only in the first one. Because
    // command_handler_new issued own_key, it also has an entry in the menu's action table, and
    // forgetting the window has to clear that entry as well as the toolbar handler.
    std::uint64_t shared_key = 21, own_key = command_handler_new(std::function<void()>([] {}));
    toolbar_model_set(1, window,
                      {item("a", ToolbarItemKind::Toggle, shared_key), item("b", ToolbarItemKind::Button, own_key)});
    toolbar_model_set(2, other, {item("a", ToolbarItemKind::Toggle, shared_key)});
    // An absent window marks an entry that belongs to the application, so forgetting one window
    // must leave it in place.
    toolbar_model_set(3, std::nullopt, {item("c", ToolbarItemKind::Button, 30)});
    toolbar_list_set(window, {item("a", ToolbarItemKind::Toggle, shared_key)});
    toolbar_list_set(std::nullopt, {item("c", ToolbarItemKind::Button, 30)});
    toolbar_window_items_set(window, {item("a", ToolbarItemKind::Toggle, shared_key)});
    toolbar_handler_register(shared_key, recording(2));
    toolbar_handler_register(own_key, recording(2));
    toolbar_key_alias(window, 40, own_key, "b");

    toolbar_forget_window(window);
    // Model 2 of the other window still lists this key, so removing its handler would leave that
    // window with a dead toggle.
    EXPECT_TRUE(toolbar_handler_registered(shared_key));
    EXPECT_FALSE(toolbar_handler_registered(own_key));
    EXPECT_FALSE(menu_action_lookup(own_key));
    EXPECT_TRUE(toolbar_model_items(1).empty());
    EXPECT_EQ(toolbar_model_items(2).size(), 1u);
    EXPECT_EQ(toolbar_model_items(3).size(), 1u);
    EXPECT_EQ(toolbar_items_snapshot().size(), 1u);  // the application's entry stays
    EXPECT_TRUE(toolbar_window_items(window).empty());
    // The alias went with the window: 40 now resolves to itself instead of own_key.
    EXPECT_EQ(toolbar_command_lookup(40), 40u);
}

}  // namespace
