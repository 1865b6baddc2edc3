// The list row steps through the list services: what they change, and the
// final failures that quote the services' refusals.

#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/list.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/tree/tree_view.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/services.hpp"

namespace {

using namespace vyr::script;
using vyr::core::NodeId;
namespace sp = vyr::script_protocol;
namespace ks = vyr::script_protocol::steps;

// Fixture with three elements on one root: the list "inbox", the tree "outline" and the label
// "title", which is neither. The specs' callbacks capture this and write into the members below,
// so a test runs a step and then reads its effect from rows, swiped, tree_moves or expansions.
class ListStepsTest : public vyr::core::testing::TreeTest {
protected:
    void SetUp() override {
        vyr::reactive::testing::TestPoster::install();
        TreeTest::SetUp();
        vyr::core::present_reset_for_tests();
        // The services object is shared by the whole process, so what an earlier test put there
        // has to be dropped.
        script_services() = {};
        NodeId node = view("vyr.list");
        tree->tree_append_child(root, node);
        tree->tree_set_element_id(node, "inbox");
        auto spec = std::make_shared<vyr::core::ListSpec>();
        // Asks rows for its size on each call, so the bounds check follows the vector as rows
        // move.
        spec->row_count = [this] { return rows.size(); };
        spec->row_key = [this](std::uint64_t i) { return rows.at(i); };
        // Accepts the proposed target unchanged, so a refused reorder in these tests comes from
        // the service and not from this callback.
        spec->reorder_target = [](std::uint64_t, std::uint64_t to) { return static_cast<std::int64_t>(to); };
        spec->move_row = [this](std::uint64_t from, std::uint64_t to) {
            // The row is copied out first because erase shifts the rest. The target counts
            // positions after the removal: 0->2 on {10, 11, 12} leaves {11, 12}, and inserting at
            // 2 appends, giving {11, 12, 10}.
            auto row = rows[from];
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(from));
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(to), row);
        };
        // Edge 0 offers "Pin" and other edges offer "Archive", one action each, so the label alone
        // tells which edge a step used.
        spec->swipe_actions = [](std::uint64_t, std::uint8_t edge) {
            return std::vector<vyr::core::ListSwipeAction>{{edge == 0 ? "Pin" : "Archive", {}, {}, 0}};
        };
        // Records the row and the edge; the action index is left out of the record.
        spec->perform_swipe = [this](std::uint64_t row, std::uint8_t edge, std::uint64_t) {
            swiped.emplace_back(row, edge);
        };
        tree->tree_create_list(node, spec);
        NodeId outline = view("vyr.tree");
        tree->tree_append_child(root, outline);
        tree->tree_set_element_id(outline, "outline");
        auto tree_spec = std::make_shared<vyr::core::TreeViewSpec>();
        // Names map to keys, "a" to 1 and "b" to 2. An unknown name gives nullopt, which the steps
        // report as a missing row.
        tree_spec->resolve_row = [](const std::string& row) -> std::optional<std::uint64_t> {
            if (row == "a") return 1;
            if (row == "b") return 2;
            return std::nullopt;
        };
        // clang-format off
        tree_spec->move_guard = [](std::uint64_t key, std::optional<std::uint64_t> parent, std::optional<std::uint64_t>) {
            // True means denied. Only a node put under itself is refused; an empty parent never
            // equals a key, so a move without a parent passes.
            return parent == key;
            // clang-format on
        };
        tree_spec->move_node = [this](std::uint64_t key, std::optional<std::uint64_t> parent,
                                      std::optional<std::uint64_t> index) {
            tree_moves.push_back({key, parent, index});
        };
        tree->tree_create_treeview(outline, tree_spec);
        // An expansion reaches the test as an event on the outline, unlike a move, which arrives
        // through the spec. Other events are ignored.
        tree->tree_add_event_handlers(outline, vyr::core::make_event_handler([this](const vyr::core::NativeEvent& e) {
                                          if (auto* x = e.get_if<vyr::core::ev::TreeRowExpanded>())
                                              expansions.emplace_back(x->row, x->expanded);
                                      }));
        NodeId plain = view("vyr.label");
        tree->tree_append_child(root, plain);
        tree->tree_set_element_id(plain, "title");
    }
    ScriptResponse run(sp::Step step) { return run_step_with_evidence(std::move(step), 1); }

    // The keys differ from the indexes 0 to 2, so a mix-up of the two shows.
    std::vector<std::uint64_t> rows{10, 11, 12};
    std::vector<std::pair<std::uint64_t, std::uint8_t>> swiped;
    struct TreeMoveCall {
        std::uint64_t key;
        std::optional<std::uint64_t> parent, index;
        // EXPECT_EQ on the vector of calls needs this comparison.
        bool operator==(const TreeMoveCall&) const = default;
    };
    std::vector<TreeMoveCall> tree_moves;
    std::vector<std::pair<std::uint64_t, bool>> expansions;
};

TEST_F(ListStepsTest, ReorderMovesTheRowThroughTheGuard) {
    // A reorder onto the row's own place succeeds and leaves the order as it was, so the next step
    // still starts from 10, 11, 12.
    EXPECT_TRUE(run(ks::Reorder{"inbox", 0, 0}).ok);
    auto moved = run(ks::Reorder{"inbox", 0, 2});
    ASSERT_TRUE(moved.ok) << moved.error.value_or("");
    EXPECT_EQ(rows, (std::vector<std::uint64_t>{11, 12, 10}));
}

TEST_F(ListStepsTest, RefusalsAreFinalAndQuoteTheService) {
    struct Case {
        sp::Step step;
        std::string error;
    } cases[] = {
        {ks::Reorder{"inbox", 0, 3}, "reorder \"inbox\" 0->3: row index out of bounds"},
        {ks::Reorder{"title", 0, 1}, "reorder \"title\" 0->1: no list at this node"},
        {ks::DeleteRow{"inbox", 1}, "delete_row \"inbox\" 1: list is not deletable"},
        {ks::SwipeRow{"inbox", 0, std::string("Trailing"), 0, {}, {}},
         "swipe_row \"inbox\": edge \"Trailing\" (leading|trailing)"},
        {ks::SwipeRow{"inbox", 0, {}, 0, std::string("Pin"), {}},
         "swipe_row \"inbox\" 0: the offer holds \"Archive\", expected \"Pin\" \u2014 not pressed"},
    };
    // The cases run against one fixture without a reset, so the checks after the loop cover all of
    // them at once.
    for (const Case& c : cases) {
        ScriptResponse out = run(c.step);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error.value_or(""), c.error);
        EXPECT_FALSE(out.retryable) << c.error;
    }
    EXPECT_EQ(rows, (std::vector<std::uint64_t>{10, 11, 12}));
    EXPECT_TRUE(swiped.empty());
    // The contrast to the cases above: an element that isn't there may still appear, so this
    // failure is retryable.
    EXPECT_TRUE(run(ks::Reorder{"missing", 0, 1}).retryable) << "a missing element is waited for";
}

TEST_F(ListStepsTest, SwipeUsesTheTrailingEdgeUnlessTold) {
    // With no edge given the step takes edge 1. The expected label "Archive" is what that edge
    // offers, so the press goes through.
    EXPECT_TRUE(run(ks::SwipeRow{"inbox", 2, {}, 0, std::string("Archive"), {}}).ok);
    EXPECT_TRUE(run(ks::SwipeRow{"inbox", 1, std::string("leading"), 0, {}, {}}).ok);
    EXPECT_EQ(swiped, (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{2, 1}, {1, 0}}));
}

TEST_F(ListStepsTest, TreeStepsNameRowsByKeyAndWaitForMissingOnes) {
    struct Case {
        sp::Step step;
        std::string error;
        // A wrong kind of element and a denied move are final; a row or parent that can't be found
        // yet is retryable.
        bool retryable;
    } cases[] = {
        {ks::Expand{"title", "a", true}, "expand \"title\": no tree at this node", false},
        {ks::Expand{"outline", "zz", true}, "expand \"outline\": no row \"zz\"", true},
        {ks::TreeMove{"title", "a", {}, {}}, "tree_move \"title\": no tree at this node", false},
        {ks::TreeMove{"outline", "zz", {}, {}}, "tree_move \"outline\": no row \"zz\"", true},
        {ks::TreeMove{"outline", "a", std::string("zz"), {}}, "tree_move \"outline\": no parent row \"zz\"", true},
        {ks::TreeMove{"outline", "a", std::string("a"), {}}, "tree_move \"outline\" \"a\": move denied by the guard",
         false},
    };
    for (const Case& c : cases) {
        ScriptResponse out = run(c.step);
        EXPECT_EQ(out.error.value_or(""), c.error);
        EXPECT_EQ(out.retryable, c.retryable) << c.error;
    }
    // Each failing case must stop before it reaches move_node or sends an expansion event.
    EXPECT_TRUE(tree_moves.empty());
    EXPECT_TRUE(expansions.empty());

    // The flag false collapses the row; it arrives in the same event type with expanded set to
    // false.
    EXPECT_TRUE(run(ks::Expand{"outline", "b", false}).ok);
    EXPECT_EQ(expansions, (std::vector<std::pair<std::uint64_t, bool>>{{2, false}}));
    EXPECT_TRUE(run(ks::TreeMove{"outline", "a", {}, {}}).ok);
    EXPECT_TRUE(run(ks::TreeMove{"outline", "b", std::string("a"), 3}).ok);
    // The names arrive as keys: "a" is 1, and "b" under "a" at index 3 is {2, 1, 3}. Parent and
    // index stay empty when the step gives none.
    EXPECT_EQ(tree_moves, (std::vector<TreeMoveCall>{{1, std::nullopt, std::nullopt}, {2, 1, 3}}));
}

}  // namespace
