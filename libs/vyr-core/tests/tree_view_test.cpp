// Tree views in the tree: the callbacks record the backend gets and the move
// through the application's guard.

#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/tree_view.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

class TreeViewTest : public TreeTest {};

// An empty optional parent stands for the top level here: child_count answers 2 there and 0 under
// any key, and child_key numbers the two roots 100 and 101. The callbacks are called through the
// contents logged for the native view, so the checks see what the backend received.
TEST_F(TreeViewTest, TheBackendGetsTheHierarchyAndTheMovePairOnlyWithIt) {
    auto spec = std::make_shared<TreeViewSpec>();
    spec->child_count = [](std::optional<std::uint64_t> parent) { return parent ? 0u : 2u; };
    spec->child_key = [](std::optional<std::uint64_t>, std::uint64_t i) { return 100 + i; };
    spec->label = [](std::uint64_t key) { return "node " + std::to_string(key); };
    spec->expanded = [](std::uint64_t key) { return key == 101; };
    NodeId tree_view = view("vyr.tree");
    tree->tree_create_treeview(tree_view, spec);
    auto c = log->tree_view_contents.at(*tree->node(tree_view)->native_view);
    EXPECT_EQ(c->child_count(std::nullopt), 2u);
    EXPECT_EQ(c->child_key(std::nullopt, 1), 101u);
    EXPECT_EQ(c->label(100), "node 100");
    EXPECT_TRUE(c->expanded(101));
    EXPECT_FALSE(c->has_unrealized_children(100)) << "an absent flag reads false";
    // The spec sets neither move_node nor move_guard, so the guard handed to the backend must be
    // empty too.
    EXPECT_FALSE(c->move_guard);
    EXPECT_FALSE(c->node_query) << "no query unless the application gave one";

    // The node query reaches the backend as the application gave it.
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> asked;
    spec->node_query = [&](std::uint64_t key, std::uint64_t a, std::uint64_t b) -> std::optional<TreeNodeAnswer> {
        asked.emplace_back(key, a, b);
        if (key != 100) return std::nullopt;
        return TreeNodeAnswer{a + b, 7};
    };
    // The query was added to the spec after the first create, so the view is created again and its
    // contents are fetched anew before the query is checked.
    tree->tree_create_treeview(tree_view, spec);
    c = log->tree_view_contents.at(*tree->node(tree_view)->native_view);
    ASSERT_TRUE(c->node_query);
    EXPECT_EQ(c->node_query(100, 2, 3), (TreeNodeAnswer{5, 7}));
    EXPECT_EQ(c->node_query(101, 0, 0), std::nullopt);
    // Both calls arrive in order with their arguments unchanged, including the one for key 101
    // that was answered with nullopt.
    EXPECT_EQ(asked, (std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>>{{100, 2, 3}, {101, 0, 0}}));
}

TEST_F(TreeViewTest, MovesGoThroughTheGuard) {
    struct Move {
        std::uint64_t key;
        std::optional<std::uint64_t> parent, index;
        bool operator==(const Move&) const = default;
    };
    std::vector<Move> moved;
    auto spec = std::make_shared<TreeViewSpec>();
    // Returning true denies the move. Key 4 under parent 4 is refused, while an empty parent,
    // meaning the top level, passes.
    spec->move_guard = [](std::uint64_t key, std::optional<std::uint64_t> parent, std::optional<std::uint64_t>) {
        return parent && *parent == key;  // not under itself
    };
    spec->move_node = [&](std::uint64_t key, std::optional<std::uint64_t> parent, std::optional<std::uint64_t> index) {
        moved.push_back({key, parent, index});
    };
    NodeId movable = view("vyr.tree");
    tree->tree_create_treeview(movable, spec);
    NodeId fixed = view("vyr.tree");
    // A spec without move_node makes a tree that refuses moves.
    tree->tree_create_treeview(fixed, std::make_shared<TreeViewSpec>());
    NodeId label = view("vyr.label");

    // Three refusals, each with its own error text: a node that is no tree, a tree without
    // move_node, and a guard that says no. None may reach move_node, so moved stays empty.
    EXPECT_EQ(tree_move_checked(label, 1, std::nullopt, std::nullopt).error(), "no tree at this node");
    EXPECT_EQ(tree_move_checked(fixed, 1, std::nullopt, std::nullopt).error(), "tree is not movable");
    EXPECT_EQ(tree_move_checked(movable, 4, 4, std::nullopt).error(), "move denied by the guard");
    EXPECT_TRUE(moved.empty());
    ASSERT_TRUE(tree_move_checked(movable, 4, 2, 0));
    // An empty parent and index must arrive still empty, not turned into 0, which would name a
    // real key or position.
    ASSERT_TRUE(tree_move_checked(movable, 5, std::nullopt, std::nullopt));
    EXPECT_EQ(moved, (std::vector<Move>{{4, 2, 0}, {5, std::nullopt, std::nullopt}}));
}

}  // namespace
