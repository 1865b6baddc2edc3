// The native tree view: passes, row placement and widths, hosts that survive a
// pass and go with their node, selection (never echoed, unselectable rows
// refused) and expansion reports.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <vector>

#include "element_support.hpp"

using namespace element_test;
using vyr::xaml::handle_widget;

namespace {

// Drives the native tree view through the C interface and checks the QTreeWidget behind it. The
// fixture builds a tree in a fresh scene, and its callbacks record into the shared tree_calls,
// which SetUp resets. Tests describe the nodes with pass(), place rows, then inspect items and
// hosts. Calls through the C entries play the backend, while direct calls on the QTreeWidget play
// the user, and the reports are expected to tell the two apart.
struct TreeCalls {
    std::vector<std::pair<uint64_t, int32_t>> expansions;
    std::vector<std::vector<uint64_t>> selections;
    int rows_changed = 0;
};
TreeCalls tree_calls;

void on_expand(uint64_t, uint64_t id, int32_t expanded) { tree_calls.expansions.emplace_back(id, expanded); }
// Copies the ids during the call, since they arrive as a bare pointer and count. A count of 0
// would record an empty selection.
void on_select(uint64_t, const uint64_t* ids, int32_t count) { tree_calls.selections.emplace_back(ids, ids + count); }
void on_rows(void*) { ++tree_calls.rows_changed; }

// Tests fill this by position, so order matters: {3, 0, false, true} is an unselectable root node
// and {1, 0, false, false, false} a collapsed one.
struct Node {
    uint64_t id, parent;
    bool has_parent;
    bool unselectable = false;
    bool expanded = true;
};

class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before the tree exists, so that reports made while it is being created already
        // count for this test.
        tree_calls = TreeCalls{};
        scene = open_scene();
        ASSERT_NE(scene.window, nullptr);
        tree = vyr_xaml_tree_new(7, 36, 16, 1, 0, on_expand, on_select, on_rows);
        ASSERT_NE(tree, nullptr);
        vyr_xaml_add_child(scene.root, tree);
        vyr_xaml_set_geometry(tree, 0, 0, 300, 200);
        widget = static_cast<QTreeWidget*>(handle_widget(tree));
    }
    void TearDown() override {
        // Freeing comes first because it ends the reports before the widget leaves the scene. One
        // test has already freed the tree itself, so this call must also work as a second free.
        vyr_xaml_tree_free(tree);
        vyr_xaml_remove_child(scene.root, tree);
        vyr_xaml_destroy(tree);
    }

    // A pass states the whole tree between begin and end: a node left out is removed together with
    // its host, and one sent again keeps its host. The text "node N" is unique for each id, which
    // item_of relies on.
    void pass(const std::vector<Node>& nodes) {
        vyr_xaml_tree_begin(tree);
        for (const Node& n : nodes)
            vyr_xaml_tree_add_node(tree, n.id, n.parent, n.has_parent, ("node " + std::to_string(n.id)).c_str(), 0,
                                   n.unselectable, n.expanded);
        vyr_xaml_tree_end(tree);
    }

    // Finds the item by text, comparing the accessible name of the node's host with the accessible
    // text of each item. The id must belong to the latest pass, or there is no host to read the
    // name from. The handle is destroyed at once, but the tree keeps the host widget, so w remains
    // usable.
    QTreeWidgetItem* item_of(uint64_t id) {
        void* host = vyr_xaml_tree_child(tree, id);
        QWidget* w = handle_widget(host);
        vyr_xaml_destroy(host);
        for (QTreeWidgetItemIterator it(widget); *it != nullptr; ++it)
            if ((*it)->data(0, Qt::AccessibleTextRole).toString() == w->accessibleName()) return *it;
        return nullptr;
    }

    Scene scene;
    void* tree = nullptr;
    QTreeWidget* widget = nullptr;
};

TEST_F(TreeViewTest, PlacesRowsWithTheirIndentedWidth) {
    pass({{1, 0, false}, {2, 1, true}, {3, 2, true, false, false}, {4, 3, true}, {5, 99, true}});
    EXPECT_EQ(widget->topLevelItemCount(), 2) << "an unknown parent puts the child at the root";
    struct Case {
        uint64_t id;
        int32_t shown;
        // Every level takes 24 and a fixed 16 comes off once: node 1 gets 300 - 24 - 16 = 260,
        // node 2 gets 236 and node 3 gets 212.
        double width;
    } cases[] = {
        {1, 1, 300 - 24 - 16},
        {2, 1, 300 - 2 * 24 - 16},  // one ancestor
        {3, 1, 300 - 3 * 24 - 16},
        {4, 0, 0},  // under the collapsed node 3
        {42, 0, 0},
    };
    for (const Case& c : cases) {
        double width = 0;
        EXPECT_EQ(vyr_xaml_tree_place_row(tree, c.id, &width), c.shown) << c.id;
        EXPECT_DOUBLE_EQ(width, c.width) << c.id;
    }
    // For node 2 the sum is now 30 - 48 - 16 = -34, and the width is held at 1 instead of going
    // negative.
    vyr_xaml_set_geometry(tree, 0, 0, 30, 200);
    double width = 0;
    vyr_xaml_tree_place_row(tree, 2, &width);
    EXPECT_DOUBLE_EQ(width, 1) << "narrower than the indentation";
}

TEST_F(TreeViewTest, RowsTakeTheBackendsHeightsAndOnlyRowsNearTheViewportArePlaced) {
    std::vector<Node> nodes;
    // Forty rows of 36 make 1440 in a view 200 high, so row 40 starts at 1404, far outside.
    for (uint64_t id = 1; id <= 40; ++id) nodes.push_back({id, 0, false});
    pass(nodes);
    double width = 0;
    EXPECT_EQ(vyr_xaml_tree_place_row(tree, 1, &width), 1);
    EXPECT_EQ(vyr_xaml_tree_place_row(tree, 40, &width), 0) << "far below the viewport: no view there";

    int rows = tree_calls.rows_changed;
    vyr_xaml_tree_set_row_height(tree, 1, 80);  // content of two lines and more
    EXPECT_EQ(tree_calls.rows_changed, rows + 1) << "a row that grew moves the rows below";
    rows = tree_calls.rows_changed;
    vyr_xaml_tree_set_row_height(tree, 2, 20);  // lower than a row
    EXPECT_EQ(tree_calls.rows_changed, rows) << "one that stays as high moves nothing";
    ASSERT_EQ(vyr_xaml_tree_place_row(tree, 1, &width), 1);
    ASSERT_EQ(vyr_xaml_tree_place_row(tree, 2, &width), 1);
    EXPECT_EQ(widget->visualItemRect(item_of(1)).height(), 80) << "the row shows its content whole";
    EXPECT_EQ(widget->visualItemRect(item_of(2)).height(), 36) << "never lower than the tree's row height";
    // QRect::bottom() is top + height - 1, hence the added 1 for rows that touch without a gap.
    EXPECT_EQ(widget->visualItemRect(item_of(2)).top(), widget->visualItemRect(item_of(1)).bottom() + 1);
    auto host_frame = [&](uint64_t id) {
        void* host = vyr_xaml_tree_child(tree, id);
        const QRect frame = handle_widget(host)->geometry();
        vyr_xaml_destroy(host);
        return frame;
    };
    EXPECT_EQ(host_frame(1), QRect(0, 0, 300 - 24 - 16, 80));
    // The row stays 36 high around content of 20, so the host sits (36 - 20) / 2 = 8 down.
    EXPECT_EQ(host_frame(2), QRect(0, 8, 300 - 24 - 16, 20)) << "lower content is centred";

    // Scrolled far away, a row gives its row widget up and is no longer placed.
    widget->verticalScrollBar()->setValue(widget->verticalScrollBar()->maximum());
    EXPECT_EQ(widget->itemWidget(item_of(1), 0), nullptr);
    EXPECT_EQ(vyr_xaml_tree_place_row(tree, 1, &width), 0);
    EXPECT_EQ(vyr_xaml_tree_place_row(tree, 40, &width), 1);
    widget->verticalScrollBar()->setValue(0);

    // Heights go with the host: a node that leaves and comes back has the tree's row height.
    pass(nodes);
    EXPECT_EQ(widget->visualItemRect(item_of(1)).height(), 80);
    // Leaving node 1 out for a single pass drops its host and the stored height of 80, so the next
    // pass brings it back at 36.
    pass({{2, 0, false}});
    pass(nodes);
    EXPECT_EQ(widget->visualItemRect(item_of(1)).height(), 36);
}

TEST_F(TreeViewTest, HostsSurviveAPassAndGoWithTheirNode) {
    pass({{1, 0, false}, {2, 1, true}});
    double width = 0;
    ASSERT_EQ(vyr_xaml_tree_place_row(tree, 2, &width), 1);
    void* host = vyr_xaml_tree_child(tree, 2);
    void* view = vyr_xaml_container_new();
    vyr_xaml_add_child(host, view);
    QPointer<QWidget> host_widget = handle_widget(host);
    ASSERT_FALSE(host_widget.isNull());
    ASSERT_NE(host_widget->parentWidget(), nullptr) << "placed in its row";

    pass({{1, 0, false}, {2, 1, true}});
    EXPECT_FALSE(host_widget.isNull()) << "the host and its view outlive the pass";
    EXPECT_EQ(handle_widget(view)->parentWidget(), host_widget.data());
    vyr_xaml_tree_place_row(tree, 2, &width);
    EXPECT_NE(host_widget->parentWidget(), nullptr);

    pass({{1, 0, false}});
    EXPECT_TRUE(host_widget.isNull()) << "node 2 is gone, and its host with it";
    ASSERT_NE(handle_widget(view), nullptr) << "the backend's view is handed back, not deleted";
    EXPECT_EQ(handle_widget(view)->parentWidget(), nullptr);
    EXPECT_EQ(vyr_xaml_tree_child(tree, 2), nullptr);
    vyr_xaml_destroy(view);
    // The host widget went with node 2, but the handle obtained earlier is still the test's to
    // destroy.
    vyr_xaml_destroy(host);
}

TEST_F(TreeViewTest, SelectionFromTheBackendIsSilentAndUnselectableRowsAreRefused) {
    pass({{1, 0, false}, {2, 0, false}, {3, 0, false, true}});
    // A repeated id and an unknown one are tolerated: of 1, 1 and 77 just node 1 ends up selected.
    const uint64_t chosen[] = {1, 1, 77};
    vyr_xaml_tree_select(tree, chosen, 3);
    // Selection reports arrive through the event loop, so checking without a wait would miss a
    // late one.
    shell_test::spin_for(20);
    EXPECT_TRUE(tree_calls.selections.empty());
    ASSERT_EQ(widget->selectedItems().size(), 1);

    // A user's click on the unselectable row puts the old selection back.
    QTreeWidgetItem* three = item_of(3);
    ASSERT_NE(three, nullptr);
    widget->setCurrentItem(three);
    shell_test::spin_for(20);
    EXPECT_TRUE(tree_calls.selections.empty());
    ASSERT_EQ(widget->selectedItems().size(), 1);
    EXPECT_EQ(widget->selectedItems().front(), item_of(1));

    // A user's choice is reported once, after the platform has finished.
    widget->setCurrentItem(item_of(2));
    shell_test::spin_until([&] { return !tree_calls.selections.empty(); }, 500);
    ASSERT_EQ(tree_calls.selections.size(), 1u);
    EXPECT_EQ(tree_calls.selections[0], std::vector<uint64_t>{2});
    // Choosing the same row again changes nothing.
    widget->setCurrentItem(item_of(2));
    shell_test::spin_for(20);
    EXPECT_EQ(tree_calls.selections.size(), 1u);
}

TEST_F(TreeViewTest, ExpansionIsReportedOnlyWhenTheUserMakesIt) {
    pass({{1, 0, false, false, false}, {2, 1, true}});
    const int rows = tree_calls.rows_changed;
    vyr_xaml_tree_expand(tree, 1, 1);
    EXPECT_TRUE(tree_calls.expansions.empty());
    // Node 2 comes into view, so the rows have moved and are reported as such, although the
    // expansion itself is not echoed.
    EXPECT_GT(tree_calls.rows_changed, rows);
    item_of(1)->setExpanded(false);  // as a click on the expander does
    ASSERT_EQ(tree_calls.expansions.size(), 1u);
    EXPECT_EQ(tree_calls.expansions[0], std::make_pair(uint64_t{1}, 0));
}

TEST_F(TreeViewTest, NothingIsReportedAfterFree) {
    pass({{1, 0, false, false, false}, {2, 1, true}, {3, 0, false}});
    // Looked up before the free because item_of asks the tree for a host, which it can no longer
    // count on afterwards.
    QTreeWidgetItem* one = item_of(1);
    QTreeWidgetItem* three = item_of(3);
    vyr_xaml_tree_free(tree);
    const int rows = tree_calls.rows_changed;
    // The Qt widget outlives the free, so its items can still change. Those changes must no longer
    // reach the callbacks.
    one->setExpanded(true);
    widget->setCurrentItem(three);
    shell_test::spin_for(20);
    EXPECT_TRUE(tree_calls.expansions.empty());
    EXPECT_TRUE(tree_calls.selections.empty());
    EXPECT_EQ(tree_calls.rows_changed, rows);
    double width = 0;
    EXPECT_EQ(vyr_xaml_tree_place_row(tree, 1, &width), 0);
}

}  // namespace
