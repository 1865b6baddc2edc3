// Lists in the tree: the flat row table, the callbacks record the backend gets,
// visible-range reports, and the script operations with their refusals.

#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/list.hpp"
#include "vyr/core/tree/tree_driver.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

// A spec over a vector of items, recording the guards' and actions' calls.
struct Items {
    // Item keys by index; the size doubles as the row count. Tests edit it after the list exists
    // to simulate a changed model.
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> sections;  // section key per item; empty: no sections
    // Proposals the guard received and moves carried out, both as item indexes from and to, not
    // flat rows.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> asked, moved;
    std::vector<std::uint64_t> deleted;
    std::vector<std::tuple<std::uint64_t, std::uint8_t, std::uint64_t>> swiped;
    std::int64_t answer_shift = 0;  // the guard answers the proposal plus this; refuse: -1000
    // Clearing one leaves its callbacks unset in the spec, which the list treats as not offering
    // that operation.
    bool reorder = true, remove = true, swipe = true;

    // The closures capture this, so the Items must stay at its address for as long as the list may
    // call them. They read keys and answer_shift at each call, so later edits take effect. The
    // three bools, and whether there are sections at all, are read once, here.
    std::shared_ptr<ListSpec> spec() {
        auto s = std::make_shared<ListSpec>();
        s->row_count = [this] { return keys.size(); };
        s->row_key = [this](std::uint64_t i) { return keys.at(i); };
        if (!sections.empty()) s->section_key = [this](std::uint64_t i) { return sections.at(i); };
        if (reorder) {
            // With a shift of 5 a proposal of 2 is answered with 7, which lets a test push the
            // answer out of range; -1000 gives -1, the refusal.
            s->reorder_target = [this](std::uint64_t from, std::uint64_t to) {
                asked.emplace_back(from, to);
                return answer_shift <= -1000 ? -1 : static_cast<std::int64_t>(to) + answer_shift;
            };
            s->move_row = [this](std::uint64_t from, std::uint64_t to) { moved.emplace_back(from, to); };
        }
        if (remove) {
            // Item 0 is protected, so deleting index 0 is the way to provoke a denial.
            s->can_delete = [](std::uint64_t i) { return i != 0; };
            s->delete_row = [this](std::uint64_t i) { deleted.push_back(i); };
        }
        if (swipe) {
            // Each edge offers a single action, Pin on edge 0 and Archive on any other, so action
            // index 0 is the one valid choice.
            s->swipe_actions = [](std::uint64_t, std::uint8_t edge) {
                return std::vector<ListSwipeAction>{{edge == 0 ? "Pin" : "Archive", {}, {}, 0}};
            };
            s->perform_swipe = [this](std::uint64_t i, std::uint8_t edge, std::uint64_t a) {
                swiped.emplace_back(i, edge, a);
            };
        }
        return s;
    }
};

// Turns the table into (kind, sub) pairs so that a whole layout can be compared at once. Kind 0 is
// a section header, 1 an item and 2 a decoration, where sub tells the decorations apart: 2 is the
// empty state and 3 the footer.
std::vector<std::pair<int, int>> kinds(RowTable& table) {
    std::vector<std::pair<int, int>> out;
    for (std::uint64_t f = 0; f < table.flat_count(); ++f) out.emplace_back(table.entry(f).kind, table.entry(f).sub);
    return out;
}

TEST(RowTable, DecorationsAndTheEmptyState) {
    Items items;
    auto spec = items.spec();
    spec->top_inset = 8;
    spec->bottom_inset = 8;
    spec->build_header = spec->build_footer = spec->build_empty_state = [](NodeId) {};
    RowTable table(spec);
    EXPECT_EQ(kinds(table), (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}));
    EXPECT_EQ(table.row_key(3), 0x5DA75C0FF5E70004ULL);
    // With no items the empty state counts as a leading row too, since it stands in front of the
    // footer.
    EXPECT_EQ(table.leading_rows(), 3u) << "the rows before the footer";
    items.keys = {42};
    EXPECT_EQ(kinds(table), (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {1, 0}, {2, 3}, {2, 4}}))
        << "a new count rebuilds the table; the empty state goes";
    EXPECT_EQ(table.row_key(2), 42u);
}

TEST(RowTable, SectionsOfEqualKeysThatAreNotAdjacentAreDistinct) {
    Items items;
    items.keys = {10, 11, 12, 13};
    items.sections = {7, 7, 8, 7};
    RowTable table(items.spec());
    // 0 header A, 1 item 0, 2 item 1, 3 header B, 4 item 2, 5 header A again, 6 item 3.
    EXPECT_EQ(kinds(table), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}}));
    // The second argument tells apart sections that share a key: key 7 opens at flat row 0 and
    // again at row 5, giving 0 and 1. From the key alone both headers would get the same row key.
    EXPECT_EQ(table.row_key(0), list_section_id(7, 0));
    EXPECT_EQ(table.row_key(5), list_section_id(7, 1));
    EXPECT_NE(table.row_key(0), table.row_key(5));
    EXPECT_EQ(table.item_to_flat(2), 4u);
    // Bounds are inclusive flat rows without the header: flat row 2 is item 1, and the items of
    // its section sit at flat rows 1 and 2.
    auto bounds = table.section_bounds(2);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->first, 1u);
    EXPECT_EQ(bounds->last, 2u);
    EXPECT_EQ(bounds->offset, 1u);
    EXPECT_EQ(table.section_bounds(6)->last, 6u) << "the last section ends at the last item";
    EXPECT_FALSE(table.section_bounds(3)) << "a header has no bounds";
}

class TreeListTest : public TreeTest {
protected:
    NodeId make(Items& items) {
        NodeId list = view("vyr.list");
        tree->tree_create_list(list, items.spec());
        return list;
    }
    // The list updates sent to native views, by tag.
    std::vector<ListUpdate> updates() {
        std::vector<ListUpdate> out;
        // The log holds patches of mixed types. The pointer form of any_cast gives null for a
        // different type, so those are skipped and the sending order is kept.
        for (const std::any& patch : log->patches)
            if (const auto* u = std::any_cast<ListUpdate>(&patch)) out.push_back(*u);
        return out;
    }
    // Tag 2 is the reload of a whole list. The count spans the entire log, so in a test with
    // several lists it covers them together.
    std::size_t reloads() {
        std::size_t n = 0;
        for (const ListUpdate& u : updates()) n += u.tag == 2;
        return n;
    }
    // Gives a test the record that the backend received, so it can call in as a native view would.
    // The at() throws when no list content was recorded for the view.
    std::shared_ptr<ListNativeCallbacks> content(NodeId list) {
        const Node* n = tree->node(list);
        return log->list_contents.at(*n->native_view);
    }
};

TEST_F(TreeListTest, TheBackendSeesFlatRowsAndTheGuardsSeeItems) {
    Items items;
    items.keys = {10, 11, 12};
    items.sections = {1, 1, 2};
    NodeId list = make(items);
    auto c = content(list);
    // Flat rows: 0 header, 1 item 0, 2 item 1, 3 header, 4 item 2.
    EXPECT_EQ(c->row_count(), 5u);
    ASSERT_TRUE(c->is_section_header);
    EXPECT_TRUE(c->is_section_header(3));
    EXPECT_FALSE(c->is_decoration) << "no decoration is configured";
    EXPECT_FALSE(c->can_delete) << "no native delete with sections";
    // A drop into the next section is clamped into the row's own one before the guard is asked.
    EXPECT_EQ(c->reorder_target(1, 4), 2);
    EXPECT_EQ(items.asked.back(), std::make_pair(std::uint64_t{0}, std::uint64_t{1}));
    EXPECT_EQ(c->reorder_target(3, 1), -1) << "a header does not move";
    items.answer_shift = 5;
    // The guard is offered item 1 and answers 1 + 5 = 6, beyond items 0 to 1 of this section. Such
    // an answer is refused and not clamped.
    EXPECT_EQ(c->reorder_target(1, 2), -1) << "the guard's answer left the section";
    // Row 0 is a header. The spec would offer an action for any index, so the empty answer has to
    // come from the list itself.
    EXPECT_TRUE(c->swipe_actions(0, 1).empty());
    // Two headers precede flat row 4, so it arrives as item 2, while edge and action pass through
    // unchanged.
    c->perform_swipe(4, 1, 0);
    EXPECT_EQ(items.swiped, (std::vector<std::tuple<std::uint64_t, std::uint8_t, std::uint64_t>>{{2, 1, 0}}));
}

TEST_F(TreeListTest, EqualRangeReportsDeliverOnceUntilAReset) {
    Items items;
    items.keys = {1, 2, 3, 4, 5};
    auto spec = items.spec();
    spec->report_visible_range = spec->notify_reset = true;
    NodeId list = view("vyr.list");
    tree->tree_create_list(list, spec);
    std::vector<NativeEvent> seen;
    tree->tree_add_event_handlers(list, make_event_handler([&](const NativeEvent& e) { seen.push_back(e); }));
    auto c = content(list);
    c->range_changed(1, 3, 40);
    c->range_changed(1, 3, 40);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (NativeEvent{ev::ListRangeChanged{1, 4, true, 40}}));
    // The rows are the same but the extent differs, so this is no repeat and gets delivered.
    c->range_changed(1, 3, -5);
    EXPECT_EQ(seen.back(), (NativeEvent{ev::ListRangeChanged{1, 4, true, 0}})) << "a negative extent is 0";
    c->reset_notice();
    EXPECT_EQ(seen.back(), NativeEvent{ev::ListSettled{}});
    // Its event equals the one already delivered for -5, so without the reset it would count as a
    // repeat.
    c->range_changed(1, 3, 0);
    // The four events are extent 40, extent 0, the settled notice, and extent 0 once more.
    EXPECT_EQ(seen.size(), 4u) << "after a reset the same range is reported again";
}

TEST_F(TreeListTest, ScriptOperationsRefuseWithTheServiceTexts) {
    Items plain;
    plain.keys = {1, 2, 3};
    // Copied before any spec is built, so the closures made for bare point at bare and not at
    // plain.
    Items bare = plain;
    bare.reorder = bare.remove = bare.swipe = false;
    NodeId list = make(plain);
    NodeId no_ops = make(bare);
    NodeId label = view("vyr.label");
    struct Case {
        std::string what;
        std::string error;
    };
    // Success maps to an empty string, so a step that wrongly went through shows up as a mismatch
    // with the expected text.
    auto error_of = [](const auto& result) { return result ? std::string() : result.error(); };
    // The calls run in order while this array is initialised; the loop below just compares texts.
    // With three rows, index 3 is the first one out of bounds. Edge 1 offers Archive alone, so
    // action 1 does not exist, and the expected label is compared with regard to case.
    Case cases[] = {
        {error_of(list_reorder_row(label, 0, 1)), "no list at this node"},
        {error_of(list_reorder_row(no_ops, 0, 1)), "list is not reorderable"},
        {error_of(list_reorder_row(list, 0, 3)), "row index out of bounds"},
        {error_of(list_delete_row(no_ops, 0)), "list is not deletable"},
        {error_of(list_delete_row(list, 3)), "row index out of bounds"},
        {error_of(list_delete_row(list, 0)), "delete denied by the guard"},
        {error_of(list_swipe_action(no_ops, 0, 1, 0, std::nullopt)), "list has no swipe actions"},
        {error_of(list_swipe_action(list, 5, 1, 0, std::nullopt)), "row index out of bounds"},
        {error_of(list_swipe_action(list, 0, 1, 1, std::nullopt)), "no such action in this row's offer"},
        {error_of(list_swipe_action(list, 0, 1, 0, std::string("archive"))),
         "the offer holds \"Archive\", expected \"archive\" \u2014 not pressed"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.what, c.error);
    EXPECT_TRUE(plain.moved.empty());
    EXPECT_TRUE(plain.deleted.empty());
    EXPECT_TRUE(plain.swiped.empty()) << "a refused step changes nothing";
    plain.answer_shift = -1000;
    EXPECT_EQ(error_of(list_reorder_row(list, 0, 1)), "reorder denied by the guard");
}

TEST_F(TreeListTest, ScriptOperationsActAndReloadTheList) {
    Items items;
    items.keys = {1, 2, 3, 4};
    NodeId list = make(items);
    auto moved = list_reorder_row(list, 0, 0);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, 0u);
    EXPECT_TRUE(items.moved.empty()) << "no move onto itself";
    ASSERT_EQ(reloads(), 1u) << "but the list is reloaded";
    items.answer_shift = 10;
    // The guard gets 2 and answers 12, which becomes 3, the last of four rows. The result is the
    // row really used, and value_or(99) turns a refusal into a plain mismatch.
    EXPECT_EQ(list_reorder_row(list, 1, 2).value_or(99), 3u) << "an answer past the end is clamped";
    EXPECT_EQ(items.moved.back(), std::make_pair(std::uint64_t{1}, std::uint64_t{3}));
    // Items records moves and deletions without touching keys, so the list still has four rows at
    // each step.
    EXPECT_TRUE(list_delete_row(list, 2));
    EXPECT_EQ(items.deleted, std::vector<std::uint64_t>{2});
    // Success returns the label of the action pressed, which for edge 0 is Pin.
    EXPECT_EQ(list_swipe_action(list, 1, 0, 0, std::nullopt).value_or(""), "Pin");
}

TEST_F(TreeListTest, ReorderInSectionsStaysInTheRowsSection) {
    Items items;
    items.keys = {1, 2, 3, 4};
    items.sections = {1, 1, 2, 2};
    NodeId list = make(items);
    ASSERT_TRUE(list_reorder_row(list, 0, 3));
    EXPECT_EQ(items.asked.back(), std::make_pair(std::uint64_t{0}, std::uint64_t{1})) << "the guard never sees item 3";
    items.answer_shift = 1;
    // The guard answers 1 + 1 = 2, the first item of the next section. Clamping applies to the
    // proposal; an answer that leaves the section is an error.
    auto refused = list_reorder_row(list, 0, 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "reorder would leave the row's section");
}

TEST_F(TreeListTest, AListThatBecomesEmptyScrollsToItsEmptyStateOnce) {
    Items items;
    auto spec = items.spec();
    spec->build_empty_state = [](NodeId) {};
    NodeId list = view("vyr.list");
    // One item to start with, so the first refresh sees no change to empty and must not scroll.
    items.keys = {1};
    tree->tree_create_list(list, spec);
    tree->tree_list_refresh(list);
    EXPECT_TRUE(log->list_scrolls.empty());
    items.keys.clear();
    tree->tree_list_refresh(list);
    // The list was already empty at this refresh, so it adds no second scroll.
    tree->tree_list_refresh(list);
    ASSERT_EQ(log->list_scrolls.size(), 1u);
    // Nothing stands in front of the empty state here, so it is flat row 0.
    EXPECT_EQ(log->list_scrolls[0], std::optional<std::uint64_t>{0});
    EXPECT_EQ(log->list_scroll_flags[0], 0) << "the empty state is brought into view as little as needed";
}

TEST_F(TreeListTest, AReorderOverrideAnswersScriptReordersAlone) {
    Items items;
    items.keys = {1, 2, 3};
    NodeId list = make(items);
    NodeId other = make(items);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
    // Takes the override away on every path out of the test, including a failed assertion. It is
    // declared after asked and so destroyed first, which means the stored lambda cannot outlive
    // the vector it refers to.
    struct GiveBack {
        NodeId list;
        ~GiveBack() { list_set_reorder_override(list, nullptr); }
    } give_back{list};
    list_set_reorder_override(list,
                              [&](std::uint64_t from, std::uint64_t to) -> std::expected<std::uint64_t, std::string> {
                                  asked.emplace_back(from, to);
                                  if (to == 9) return std::unexpected("the override says no");
                                  return to + 100;
                              });
    // Even rows out of the list's bounds go to the override unchecked.
    EXPECT_EQ(list_reorder_row(list, 0, 7).value_or(0), 107u);
    EXPECT_EQ(list_reorder_row(list, 1, 9).error(), "the override says no");
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 7}, {1, 9}}));
    EXPECT_TRUE(items.asked.empty() && items.moved.empty()) << "the list's own guard and move stay out of it";
    EXPECT_EQ(reloads(), 0u) << "nor is the list reloaded";
    EXPECT_EQ(list_reorder_row(other, 0, 7).error(), "row index out of bounds") << "only that list is taken over";

    list_set_reorder_override(list, nullptr);
    EXPECT_TRUE(list_reorder_row(list, 0, 1));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(items.moved.size(), 1u) << "given back, the list reorders itself again";
}

TEST_F(TreeListTest, TopAndBottomOfAListAreRowRequests) {
    Items items;
    NodeId list = make(items);
    struct Case {
        std::variant<ScrollTarget::Top, ScrollTarget::Bottom, ScrollTarget::Offset> target;
        bool answer;
    } empty_cases[] = {
        {ScrollTarget::Top{}, true}, {ScrollTarget::Bottom{}, true}, {ScrollTarget::Offset{0, 9}, false}};
    // Top and Bottom count as handled even when there is no row to scroll to. Offset is not a row
    // request, so the list answers false.
    for (const Case& c : empty_cases) {
        ScrollTarget target;
        std::visit([&](auto t) { target.value = t; }, c.target);
        EXPECT_EQ(tree->scroll_reveal(list, target, false), c.answer);
    }
    EXPECT_TRUE(log->list_scrolls.empty()) << "an empty list has nowhere to go";
    items.keys = {1, 2, 3};
    EXPECT_TRUE(tree->scroll_reveal(list, ScrollTarget{ScrollTarget::Top{}}, false));
    EXPECT_TRUE(tree->scroll_reveal(list, ScrollTarget{ScrollTarget::Bottom{}}, false));
    EXPECT_FALSE(tree->scroll_reveal(list, ScrollTarget{ScrollTarget::Leading{}}, false));
    // Top asks for row 0, while Bottom is sent as no row at all, which leaves finding the end to
    // the backend. The refused Leading adds no entry.
    EXPECT_EQ(log->list_scrolls, (std::vector<std::optional<std::uint64_t>>{0, std::nullopt}));
}

TEST_F(TreeListTest, ChangesReachTheBackendInFlatRows) {
    Items items;
    items.keys = {1, 2, 3};
    auto spec = items.spec();
    spec->build_header = [](NodeId) {};  // one leading decoration row
    NodeId list = view("vyr.list");
    tree->tree_create_list(list, spec);
    // Each triple is a kind, a row and a second value, with rows given as item indexes.
    auto changes = std::make_shared<ListChanges>(ListChanges{{{2, 0, 2}, {0, 1, 0}}});
    tree->tree_list_sync(list, changes);
    ASSERT_EQ(updates().size(), 1u);
    const ListUpdate sent = updates().back();
    EXPECT_EQ(sent.tag, 1);
    ASSERT_EQ(sent.changes.size(), 2u);
    // The header row in front shifts items by one: item 0 becomes flat row 1 and the second row 2
    // becomes 3. For kind 0 the second value is passed on unshifted.
    EXPECT_EQ(sent.changes[0].row, 1u);
    EXPECT_EQ(sent.changes[0].second, 3u) << "kind 2 shifts its second row too";
    EXPECT_EQ(sent.changes[1].second, 0u);
    // Item 2 becomes flat row 3. There is no item 7 in a list of three.
    tree->tree_list_update_items(list, std::make_shared<ListChanges>(ListChanges{{{0, 2, 0}, {0, 7, 0}}}));
    EXPECT_EQ(updates().back().tag, 5);
    EXPECT_EQ(updates().back().rows, std::vector<std::uint64_t>{3}) << "items past the end are left out";

    // With sections the changes are dropped and the whole list reloads.
    Items sectioned;
    sectioned.keys = {1, 2};
    sectioned.sections = {1, 2};
    NodeId other = make(sectioned);
    tree->tree_list_sync(other, changes);
    EXPECT_EQ(updates().back().tag, 2);
}

}  // namespace
