// Row cells of lists and tree views: content built into the backend's row
// containers, recycled by kind class, laid out at the reported width, and the
// heights, element ids and reveals the rows give the native list.

#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/list.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/tree/tree_view.hpp"
#include "vyr/reactive/owner.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

// Rows of one label each; a label's height is its row's entry in `heights`.
class RowCellsTest : public TreeTest {
protected:
    // Shared by the `labels` map and the rebind closure, so a change to `shows` is seen by the
    // next measurement.
    struct Label {
        NodeId node;
        std::uint64_t shows = 0;
    };
    // The spec's callbacks read this vector on each call, so editing it changes the row count
    // without a new spec.
    std::vector<std::uint64_t> keys;
    // An item with no entry measures 0 high, because the lookup uses `operator[]`.
    std::map<std::uint64_t, double> heights;  // by item
    std::vector<std::uint64_t> built, rebound;
    std::vector<std::string> cleaned;
    // Entries stay after their row is released, so a hit here does not prove that the label still
    // exists.
    std::map<NativeView, std::shared_ptr<Label>> labels;  // by label view

    void SetUp() override {
        TreeTest::SetUp();
        // Stands in for native measuring: a label is 100 wide and as high as the item it shows
        // now, whatever size is proposed, and other views measure as empty.
        log->measure = [this](NativeView v, const LayoutProposal&) {
            auto it = labels.find(v);
            return it == labels.end() ? Size{} : Size{100, heights[it->second->shows]};
        };
    }

    // Builds a label under the cell; its rebind makes it show another item.
    RowRebind label_row(std::uint64_t item, NodeId cell, const std::string& what) {
        built.push_back(item);
        auto label = std::make_shared<Label>();
        label->shows = item;
        with_tree([&](TreeOps& t) {
            // The node belongs to the reactive owner that is current while the row is built, the
            // same one that gets the cleanup below. Disposing that owner is what tests observe
            // through `cleaned`.
            label->node = t.tree_create_node("vyr.label", std::any{}, nullptr, TextStyle{}, true, false,
                                             vyr::reactive::reactive_current_owner());
            t.tree_append_child(cell, label->node);
        });
        labels[*tree->node(label->node)->native_view] = label;
        // The text is fixed at build time, so a label built for item 0 and later rebound to item 2
        // still reports "item 0".
        vyr::reactive::on_cleanup_webview_a(vyr::reactive::reactive_current_owner(),
                                            [this, what, item] { cleaned.push_back(what + std::to_string(item)); });
        return [this, label](std::uint64_t next) {
            rebound.push_back(next);
            label->shows = next;
            // The node itself does not change on a rebind, so its layout has to be invalidated for
            // the new item's height to be measured.
            with_tree([&](TreeOps& t) { t.tree_invalidate_layout(label->node); });
        };
    }

    std::shared_ptr<ListSpec> spec() {
        auto s = std::make_shared<ListSpec>();
        // Rows take their height from their content unless a test sets `item_height` again.
        s->item_height.measured = true;
        s->row_count = [this] { return keys.size(); };
        s->row_key = [this](std::uint64_t i) { return keys.at(i); };
        s->build_row = [this](std::uint64_t i, NodeId cell) { return label_row(i, cell, "item "); };
        return s;
    }
    // The callbacks the backend was last given for this list. Tests that create the list again on
    // the same node fetch them again.
    std::shared_ptr<ListNativeCallbacks> content(NodeId list) {
        return log->list_contents.at(*tree->node(list)->native_view);
    }
    // The cell a container shows, through the label built in it.
    NodeId label_in(NativeView container) {
        // Searches the logged "insert" calls, whose arguments are parent and child, for a label
        // that still has a node. It finds nothing if the log was cleared after the row was built.
        for (const Call& c : log->calls)
            if (c.name == "insert" && c.args[0] == std::to_string(container)) {
                auto it = labels.find(std::stoull(c.args[1]));
                if (it != labels.end() && tree->node(it->second->node)) return it->second->node;
            }
        return kNullNodeId;
    }
    // Counts relayout updates since the patches were last cleared, so the expected numbers add up
    // within a test.
    std::size_t height_notices() {
        std::size_t n = 0;
        for (const std::any& p : log->patches)
            if (const auto* u = std::any_cast<ListUpdate>(&p)) n += u->tag == ListUpdate::kRelayout;
        return n;
    }
};

// Row containers belong to the native list, not the tree, so the tests simply make up their
// handles.
constexpr std::uint64_t kContainer = 7001, kOther = 7002;

TEST_F(RowCellsTest, ARowIsBuiltOnceAndRecycledByRebinding) {
    keys = {10, 11, 12};
    heights = {{0, 20}, {1, 30}, {2, 64}};
    NodeId list = view("vyr.list");
    tree->tree_create_list(list, spec());
    auto c = content(list);

    c->create_cell(0, kContainer);
    // The size comes after the cell is created, and both come before the height is read: the
    // content is laid out at the width reported here.
    c->set_row_size(kContainer, 300);
    EXPECT_EQ(c->row_height(kContainer), 40) << "an item row is at least 40 high";
    NodeId label = label_in(kContainer);
    ASSERT_FALSE(label.is_null()) << "the row's content is a child of the container";
    const std::optional<Rect> frame = tree->node(label)->frame;
    ASSERT_TRUE(frame);
    // The width is 300 less 12 on each side, 276. The label is 20 high in a row of 40, and y = 10
    // is half of the remaining 20.
    EXPECT_EQ(std::make_tuple(frame->x, frame->y, frame->width, frame->height),
              std::make_tuple(12.0, 10.0, 276.0, 20.0))
        << "laid out inside the row's insets";

    c->invalidate_row(kContainer);
    EXPECT_EQ(c->row_height(kContainer), 0) << "an invalidated row is not measured";
    // Both rows are items, so the container keeps its label and only the rebind runs, with item 2.
    c->create_cell(2, kContainer);
    c->set_row_size(kContainer, 300);
    EXPECT_EQ(built, std::vector<std::uint64_t>{0}) << "the content is not built again";
    EXPECT_EQ(rebound, std::vector<std::uint64_t>{2});
    EXPECT_EQ(label_in(kContainer), label);
    EXPECT_EQ(c->row_height(kContainer), 64) << "measured again for the item it shows now";

    // Read before the release, since the node that knows its view is gone afterwards.
    const NativeView label_view = *tree->node(label)->native_view;
    c->release_row(kContainer);
    EXPECT_FALSE(tree->node(label)) << "a released row's content goes";
    bool left = false;
    // The label's view must be taken out of the container explicitly, because the container itself
    // lives on.
    for (const Call& call : log->calls)
        left = left || (call.name == "remove" && call.args[0] == std::to_string(kContainer) &&
                        call.args[1] == std::to_string(label_view));
    EXPECT_TRUE(left) << "and leaves the container, which the list keeps";
    // One cleanup, carrying the item the content was built for, although it showed item 2 at the
    // end.
    EXPECT_EQ(cleaned, std::vector<std::string>{"item 0"});
    EXPECT_EQ(c->row_height(kContainer), 0);
    EXPECT_FALSE(log->views[kContainer].destroyed) << "the container is the list's";
}

TEST_F(RowCellsTest, AContainerOfAnotherKindClassGetsNewContent) {
    keys = {10};
    auto s = spec();
    s->build_header = [this](NodeId cell) { label_row(99, cell, "header "); };
    NodeId list = view("vyr.list");
    tree->tree_create_list(list, s);
    auto c = content(list);
    // Flat rows: 0 header, 1 item 0.
    c->create_cell(0, kContainer);
    // The container goes from a header to an item, so the old content is dropped and a new label
    // is built.
    c->create_cell(1, kContainer);
    EXPECT_EQ(built, (std::vector<std::uint64_t>{99, 0}));
    EXPECT_TRUE(rebound.empty()) << "a decoration's cell is never rebound to an item";
    EXPECT_EQ(cleaned, std::vector<std::string>{"header 99"}) << "the header's owner was disposed";

    // A builder without a rebind has its content built again for the next item.
    s->build_row = [this](std::uint64_t i, NodeId cell) {
        label_row(i, cell, "plain ");
        return RowRebind{};
    };
    // Creating the list again on the same node applies the changed spec.
    tree->tree_create_list(list, s);
    c = content(list);
    // The header is still flat row 0, so flat rows 1 and 2 below are items 0 and 1.
    keys = {10, 11};
    c->create_cell(1, kOther);
    c->create_cell(2, kOther);
    // The first two entries come from the first half of the test. The last two show one container
    // built twice, as an empty `RowRebind` leaves no way to reuse the label.
    EXPECT_EQ(built, (std::vector<std::uint64_t>{99, 0, 0, 1}));
    EXPECT_EQ(cleaned.back(), "plain 0");
}

TEST_F(RowCellsTest, HeightsByKindAndNoticesOfLaterChanges) {
    keys = {10, 11};
    heights = {{0, 50}, {1, 50}};
    auto s = spec();
    // The pair is the measured flag and the height: with false each item row is 44, although its
    // label measures 50.
    s->item_height = {false, 44};
    s->top_inset = 8;
    NodeId list = view("vyr.list");
    tree->tree_create_list(list, s);
    auto c = content(list);
    // Flat rows: 0 top inset, 1 item 0, 2 item 1.
    c->create_cell(0, kContainer);
    c->set_row_size(kContainer, 300);
    c->create_cell(1, kOther);
    c->set_row_size(kOther, 300);
    EXPECT_EQ(c->row_height(kContainer), 8) << "an inset row is the inset high";
    EXPECT_EQ(c->row_height(kOther), 44) << "a fixed item height wins over the content";

    // A measured row whose content grows tells the native list once it has read a height.
    s->item_height = {true, 44};
    tree->tree_create_list(list, s);
    // Cleared before the row is built again, because `label_in` needs the insert call of the new
    // content.
    log->clear();
    c = content(list);
    c->create_cell(1, kOther);
    c->set_row_size(kOther, 300);
    tree->tree_run_layout();
    EXPECT_EQ(height_notices(), 0u) << "nothing changed";
    // This read matters: the native list now relies on 50, so a later change of height has to be
    // announced.
    EXPECT_EQ(c->row_height(kOther), 50);
    heights[0] = 80;
    // Changing `heights` alone is invisible to the tree; the label must be marked before the
    // layout pass measures it again.
    tree->tree_invalidate_layout(label_in(kOther));
    tree->tree_run_layout();
    EXPECT_EQ(height_notices(), 1u);
    EXPECT_EQ(c->row_height(kOther), 80);

    // Relaying out every node re-measures every row.
    heights[0] = 90;
    // No single label is marked here, yet the row goes from 80 to 90. The notice count is a
    // running total, so it becomes 2.
    tree->tree_invalidate_all_layout();
    tree->tree_run_layout();
    EXPECT_EQ(c->row_height(kOther), 90);
    EXPECT_EQ(height_notices(), 2u);
}

TEST_F(RowCellsTest, EveryRowKindTakesTheListsOffsets) {
    keys = {10};
    heights = {{0, 20}, {99, 20}};
    auto s = spec();
    // The first metric moves the content right and both narrow it: the header starts at 5 and is
    // 300 - 5 - 7 = 288 wide.
    s->row_metric_a = 5;
    s->row_metric_b = 7;
    s->build_header = [this](NodeId cell) { label_row(99, cell, "header "); };
    s->build_section_header = [this](std::uint64_t, NodeId cell) { return label_row(99, cell, "section "); };
    s->section_key = [](std::uint64_t) { return 1; };
    NodeId list = view("vyr.list");
    tree->tree_create_list(list, s);
    auto c = content(list);
    // Flat rows: 0 header, 1 section header, 2 item 0.
    struct Case {
        // Section headers and items add the 12 inset on both sides to the list's offsets, giving x
        // = 17 and a width of 264. The header has no such inset.
        std::uint64_t flat;
        double x, width;
    } cases[] = {{0, 5, 300 - 5 - 7}, {1, 12 + 5, 300 - 24 - 5 - 7}, {2, 12 + 5, 300 - 24 - 5 - 7}};
    for (const Case& k : cases) {
        // One container per flat row, 7001 to 7003, so all three rows are alive at once.
        const NativeView container = kContainer + k.flat;
        c->create_cell(k.flat, container);
        c->set_row_size(container, 300);
        const std::optional<Rect> frame = tree->node(label_in(container))->frame;
        ASSERT_TRUE(frame) << k.flat;
        EXPECT_EQ(std::make_pair(frame->x, frame->width), std::make_pair(k.x, k.width)) << k.flat;
    }

    // What the tree tells about the rows shown now.
    c->invalidate_row(kContainer + 1);
    // Keyed by container, so the checks do not depend on the order in which the tree lists its
    // cells.
    std::map<std::uint64_t, ListCellNode> shown;
    for (const ListCellNode& node : tree->tree_list_cell_nodes(list)) shown[node.container] = node;
    ASSERT_EQ(shown.size(), 2u) << "an invalidated row is not shown";
    EXPECT_EQ(shown[kContainer].kind, CellKind::Header);
    EXPECT_EQ(shown[kContainer].item_key, kDecorationKeyBase + 1);
    EXPECT_FALSE(shown[kContainer].rebind) << "a decoration is never rebound";
    EXPECT_EQ(shown[kContainer + 2].kind, CellKind::Item);
    EXPECT_EQ(shown[kContainer + 2].item_key, 10u);
    ASSERT_TRUE(shown[kContainer + 2].rebind);
    (*shown[kContainer + 2].rebind)(0);
    EXPECT_EQ(rebound, std::vector<std::uint64_t>{0}) << "the record's rebind is the row's own";
}

TEST_F(RowCellsTest, AnInvalidatedRowHidesItsElementIdsUntilReused) {
    keys = {10};
    NodeId list = view("vyr.list");
    tree->tree_create_list(list, spec());
    auto c = content(list);
    c->create_cell(0, kContainer);
    tree->tree_set_element_id(label_in(kContainer), "row.a");
    ASSERT_TRUE(tree->tree_find_by_element_id("row.a"));
    // The node and its id stay in place while the lookup skips the row, so the next `create_cell`
    // can bring the id back.
    c->invalidate_row(kContainer);
    EXPECT_FALSE(tree->tree_find_by_element_id("row.a"));
    c->create_cell(0, kContainer);
    EXPECT_TRUE(tree->tree_find_by_element_id("row.a"));
    // Needs two more calls to recover: the first `create_cell` clears the dirty mark but leaves
    // the ids hidden, and the second finds a clean row and restores them.
    c->create_cell_remeasure(0, kContainer);
    EXPECT_FALSE(tree->tree_find_by_element_id("row.a")) << "a row marked for measuring hides them";
    c->create_cell(0, kContainer);
    EXPECT_FALSE(tree->tree_find_by_element_id("row.a")) << "reusing a dirty row does not restore them";
    c->create_cell(0, kContainer);
    EXPECT_TRUE(tree->tree_find_by_element_id("row.a")) << "measured again, the next reuse does";
}

TEST_F(RowCellsTest, RevealsOfRowsAndItems) {
    keys = {10, 11, 12};
    auto s = spec();
    // An empty header still takes flat row 0, so item i sits at flat row i + 1.
    s->build_header = [](NodeId) {};
    NodeId list = view("vyr.list");
    tree->tree_create_list(list, s);
    auto c = content(list);
    c->create_cell(3, kContainer);  // item 2 after the header
    c->set_row_size(kContainer, 300);
    EXPECT_TRUE(tree->tree_scroll_to(label_in(kContainer), false)) << "a node in a row scrolls its list";
    NodeId detached = view("vyr.label");
    // Laid out directly, so a missing frame is not the reason the scroll is refused.
    tree->layout_pass(detached, Rect{0, 0, 10, 10}, 0, 0, true);
    EXPECT_FALSE(tree->tree_scroll_to(detached, false));

    tree->tree_list_scroll_anchor(list, 9, ListScrollOptions{});
    tree->tree_list_scroll_anchor(list, 0, ListScrollOptions{false, 0, false});
    // The first 3 comes from `tree_scroll_to` above. The second is index 9 cut to the last item,
    // 2, plus 1 for the header. The request with its own options is logged without a row.
    EXPECT_EQ(log->list_scrolls, (std::vector<std::optional<std::uint64_t>>{3, 3, std::nullopt}))
        << "an item past the end is the last one, in flat rows";
    // The row count is read live, so emptying the keys is enough to make the list empty.
    keys.clear();
    tree->tree_list_scroll_anchor(list, 0, ListScrollOptions{});
    EXPECT_EQ(log->list_scrolls.size(), 3u) << "an empty list is not scrolled";
}

TEST_F(RowCellsTest, TreeViewRowsAreReusedWhateverNodeTheyShow) {
    auto s = std::make_shared<TreeViewSpec>();
    // Tree view rows are named by node key, not by position, so `heights` below is keyed by 7 and
    // 9.
    s->build_cell = [this](std::uint64_t key, NodeId cell) { return label_row(key, cell, "node "); };
    heights = {{7, 24}, {9, 33}};
    NodeId tree_view = view("vyr.tree");
    tree->tree_create_treeview(tree_view, s);
    auto c = log->tree_view_contents.at(*tree->node(tree_view)->native_view);

    // Takes the recorded updates out as it reads them, so each call returns only what was sent
    // since the previous one.
    auto sent = [&] {
        std::vector<std::tuple<int, std::uint64_t, bool, std::vector<std::uint64_t>>> out;
        for (const std::any& p : log->patches)
            if (const auto* u = std::any_cast<TreeViewUpdate>(&p)) out.emplace_back(u->tag, u->key, u->flag, u->keys);
        log->patches.clear();
        return out;
    };
    using Sent = decltype(sent());
    c->create_cell(7, kContainer);
    c->set_row_size(kContainer, 200);
    EXPECT_EQ(c->row_height(kContainer), 24);
    // The measured row passes from a node 24 high to one 33 high, which is the change the native
    // view is told about.
    c->create_cell(9, kContainer);
    EXPECT_EQ(built, std::vector<std::uint64_t>{7});
    EXPECT_EQ(rebound, std::vector<std::uint64_t>{9});
    EXPECT_EQ(sent(), (Sent{{TreeViewUpdate::kRelayout, 0, false, {}}}))
        << "the row the native tree view has measured grew: it reads the heights again";
    c->set_row_size(kContainer, 200);
    EXPECT_EQ(c->row_height(kContainer), 33);
    EXPECT_TRUE(sent().empty()) << "a size the backend gives is read back at once";
    // Unlike a list row, which reads 0 once invalidated, a tree view row keeps its measured
    // height.
    c->invalidate_row(kContainer);
    EXPECT_EQ(c->row_height(kContainer), 33) << "invalidation only hides element ids";

    NodeId label = label_in(kContainer);
    c->release_row(kContainer);
    EXPECT_FALSE(tree->node(label)) << "a row whose container went releases its content";
    EXPECT_EQ(cleaned, std::vector<std::string>{"node 7"});

    tree->tree_treeview_reload(tree_view);
    tree->tree_treeview_update_node_flag(tree_view, 9, true);
    tree->tree_treeview_update_keys(tree_view, std::make_shared<TreeViewChanges>(TreeViewChanges{{7, 9}}));
    tree->tree_treeview_update_node(tree_view, 7);
    // The four calls arrive in order with tags 0 to 3, and each fills only the fields it needs: a
    // key and flag for the second, the key list for the third, a single key for the fourth.
    EXPECT_EQ(sent(), (Sent{{0, 0, false, {}}, {1, 9, true, {}}, {2, 0, false, {7, 9}}, {3, 7, false, {}}}));
}

}  // namespace
