/*
 * Checks the node store itself: ids, child order, placement of native views, removal, content,
 * popovers and roots. A structural call changes the tree at once and sends insert or remove calls
 * to the backend, which the fixture's log records; views of removed nodes are destroyed only by
 * the next layout run. Tests therefore clear the log after the setup, and some run the layout
 * first, so that calls and flags seen later come from the step under test. The root's view is
 * number 1 and views made by a test count up from 100, which some expected texts rely on.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/owner.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

// Stops with the given message.
template <class F>
void expect_panic(F&& f, std::string_view message) {
    // Returning normally is a failure too. The message is compared whole, not as a substring; an
    // exception of another type leaves this function and fails the test in gtest.
    try {
        f();
        ADD_FAILURE() << "no panic, expected: " << message;
    } catch (const vyr::Panic& p) {
        EXPECT_EQ(p.message(), message);
    }
}

}  // namespace

using TreeStore = TreeTest;

// An id is a slot index and a generation. Slot 2 is given out as {2, 1} and, once freed, as {2,
// 3}; the generation keeps the old id from matching the new node.
TEST_F(TreeStore, RootHasIndexOneAndSlotsAreReusedWithGenerationPlusTwo) {
    EXPECT_EQ(root, (NodeId{1, 1}));
    NodeId a = view();
    EXPECT_EQ(a, (NodeId{2, 1}));
    tree->tree_append_child(root, a);
    tree->tree_detach(a);
    EXPECT_FALSE(tree->tree_contains(a));
    NodeId b = view();
    EXPECT_EQ(b.index, a.index);
    EXPECT_EQ(b.generation, a.generation + 2);
    EXPECT_FALSE(tree->tree_contains(a));
    EXPECT_TRUE(tree->tree_contains(b));
    // The most recently freed slot goes first.
    NodeId c = view(), d = view();
    tree->tree_append_child(root, c);
    tree->tree_append_child(root, d);
    tree->tree_detach(c);
    tree->tree_detach(d);
    EXPECT_EQ(view().index, d.index);
    EXPECT_EQ(view().index, c.index);
}

// Reads on a removed node give zero, empty or false, and changes to it are dropped. Attaching is
// stricter: there a missing node panics, as StructuralProgrammingErrorsStop shows.
TEST_F(TreeStore, StaleIdsAnswerNeutralValues) {
    NodeId a = view();
    tree->tree_append_child(root, a);
    tree->tree_detach(a);
    EXPECT_EQ(tree->tree_child_count(a), 0u);
    EXPECT_FALSE(tree->tree_parent(a));
    EXPECT_FALSE(tree->tree_node_kind(a));
    EXPECT_FALSE(tree->tree_native_view(a));
    EXPECT_FALSE(tree->tree_describe_node(a));
    EXPECT_FALSE(tree->tree_reparent(a, root));
    tree->tree_update_node(a, std::any(patch::TextArea{"x"}), true);  // dropped
    tree->tree_detach(a);                                             // nothing
}

TEST_F(TreeStore, InsertsAtIndexAndAppendsPastTheEnd) {
    NodeId a = view(), b = view(), c = view();
    tree->tree_append_child(root, a);
    // Index 0 gives [b, a]; index 99 is past the end and counts as an append, giving [b, a, c].
    tree->tree_insert_child(root, b, 0);
    tree->tree_insert_child(root, c, 99);
    EXPECT_EQ(tree->node(root)->children, (std::vector<NodeId>{b, a, c}));
    EXPECT_EQ(tree->tree_parent(c), root);
}

TEST_F(TreeStore, NativeInsertIndexCountsViewsAcrossViewlessWrappers) {
    // root: [x, w1[ w2[y, z] ], <new>] with x, y, z views; w1, w2 without.
    NodeId x = view(), w1 = wrapper(), w2 = wrapper(), y = view(), z = view();
    tree->tree_append_child(root, x);
    tree->tree_append_child(w2, y);
    tree->tree_append_child(w2, z);
    tree->tree_append_child(w1, w2);
    log->clear();
    // Attaching w1 has to insert y and z one by one, as neither wrapper has a view to carry them.
    // x already takes place 0, so they go to 1 and 2.
    tree->tree_append_child(root, w1);
    // A subtree without its own view inserts each top view in order.
    EXPECT_EQ(log->texts("insert"), (std::vector<std::string>{fmt::format("insert(1, {}, 1)", view_of(y)),
                                                              fmt::format("insert(1, {}, 2)", view_of(z))}));
    log->clear();
    NodeId n = view();
    // Child index 1 in w2 is view index 2 in the root: x and y come before it.
    tree->tree_insert_child(w2, n, 1);  // between y and z, through both wrappers
    EXPECT_EQ(log->texts("insert"), (std::vector<std::string>{fmt::format("insert(1, {}, 2)", view_of(n))}));
    log->clear();
    NodeId last = view();
    // The root has only two children before this one, but four views, x, y, n and z, hence index
    // 4.
    tree->tree_append_child(root, last);
    EXPECT_EQ(log->texts("insert"), (std::vector<std::string>{fmt::format("insert(1, {}, 4)", view_of(last))}));
}

TEST_F(TreeStore, ChildOfAViewGoesIntoThatView) {
    NodeId box = view("vyr.container"), a = view(), b = view();
    tree->tree_append_child(root, box);
    tree->tree_append_child(box, a);
    log->clear();
    // The box has a view of its own, so counting starts there: b goes in at 0 of the box, and the
    // root's view is not involved.
    tree->tree_insert_child(box, b, 0);
    EXPECT_EQ(log->texts("insert"),
              (std::vector<std::string>{fmt::format("insert({}, {}, 0)", view_of(box), view_of(b))}));
}

// Detaching the box takes one native remove call, as the views inside hang below the box's view.
// The nodes are gone at once; their views wait in a queue until the layout run, except the list
// cell's, which is not queued.
TEST_F(TreeStore, RemovalDetachesAtOnceAndDestroysAtTheNextLayoutRun) {
    NodeId box = view("vyr.container"), w = wrapper(), a = view("vyr.button"), cell = view("vyr.list_cell");
    NodeId below = view();
    tree->tree_append_child(root, box);
    tree->tree_append_child(box, w);
    tree->tree_append_child(w, a);
    tree->tree_append_child(box, cell);
    tree->tree_append_child(cell, below);
    run_layout();
    log->clear();
    // Read before the detach, since a removed node no longer answers with its view. The views are
    // numbered box 100, a 101, cell 102 and below 103, so the +1 offsets in the destroy check mean
    // a and below.
    NativeView box_view = view_of(box), cell_view = view_of(cell);
    tree->tree_detach(box);
    EXPECT_EQ(log->texts(), (std::vector<std::string>{fmt::format("remove(1, {})", box_view)}));
    EXPECT_EQ(tree->pending_destroy_count(), 3u);  // box, a, below; not the list cell
    EXPECT_EQ(log->count("destroy"), 0u);
    EXPECT_TRUE(tree->layout_needed());
    run_layout();
    // Queued order: box first, then its subtree depth first; each kind hook before its destroy.
    EXPECT_EQ(log->texts("kind_hook").front(), fmt::format("kind_hook(vyr.container, {})", box_view));
    // box, then the last child's subtree (the cell's inner view), then the first child's (a).
    EXPECT_EQ(log->texts("destroy"),
              (std::vector<std::string>{fmt::format("destroy({})", box_view), fmt::format("destroy({})", cell_view + 1),
                                        fmt::format("destroy({})", box_view + 1)}));
    EXPECT_FALSE(log->views[cell_view].destroyed);  // the list cell keeps its view
    EXPECT_EQ(tree->pending_destroy_count(), 0u);
    EXPECT_EQ(tree->live_node_count(), 1u);
}

namespace {
struct FakeRows final : RowHostState {
    std::vector<RealisedRow> rows;
    std::vector<RealisedRow> realised_rows() const override { return rows; }
};
}  // namespace

TEST_F(TreeStore, RemovingAListRemovesItsCellsAndDisposesTheirOwners) {
    NodeId list = view("vyr.list");
    tree->tree_append_child(root, list);
    auto rows = std::make_shared<FakeRows>();
    std::vector<NodeId> cells;
    std::vector<vyr::reactive::OwnerKey> owners;
    for (int i = 0; i < 2; ++i) {
        vyr::reactive::OwnerKey owner = vyr::reactive::reactive_create_root_owner();
        NodeId cell = view("vyr.list_cell"), inside = view();
        tree->tree_append_child(cell, inside);
        // The cell is not appended to the list. The row record is what ties the list to the cell
        // and its owner, so removal has to go through realised_rows() to find them.
        rows->rows.push_back(RealisedRow{static_cast<std::uint64_t>(i), owner, cell});
        cells.push_back(cell);
        owners.push_back(owner);
    }
    tree->set_list_state(list, rows);
    tree->tree_detach(list);
    for (NodeId cell : cells) EXPECT_FALSE(tree->tree_contains(cell));
    for (auto owner : owners) EXPECT_FALSE(vyr::reactive::reactive_owner_alive(owner));
    // The list's view and the two views inside the cells; the cells' own views stay with the list.
    EXPECT_EQ(tree->pending_destroy_count(), 3u);
}

TEST_F(TreeStore, KindHookRunsBeforeEachDestroy) {
    NodeId a = view("vyr.canvas");
    tree->tree_append_child(root, a);
    tree->tree_detach(a);
    log->clear();
    run_layout();
    std::vector<std::string> all = log->texts();
    // The node is gone by now, so its view is named by number: 100, the first one made.
    auto hook = std::find(all.begin(), all.end(), fmt::format("kind_hook(vyr.canvas, {})", 100));
    auto destroy = std::find(all.begin(), all.end(), "destroy(100)");
    // Checked first, because a missing destroy would sit at the end of the log and still satisfy
    // the comparison below.
    ASSERT_NE(hook, all.end());
    ASSERT_NE(destroy, all.end());
    EXPECT_LT(hook, destroy);
}

// Moving c takes a remove from a's view and an insert into b's, so the view lives on. A move to
// the present parent succeeds without a backend call; a move that would form a cycle, or a move of
// a root, returns false.
TEST_F(TreeStore, ReparentMovesNativeViewsAndRefusesCycles) {
    NodeId a = view("vyr.container"), b = view("vyr.container"), c = view();
    tree->tree_append_child(root, a);
    tree->tree_append_child(root, b);
    tree->tree_append_child(a, c);
    log->clear();
    EXPECT_TRUE(tree->tree_reparent(c, b));
    EXPECT_EQ(log->texts(), (std::vector<std::string>{fmt::format("remove({}, {})", view_of(a), view_of(c)),
                                                      fmt::format("insert({}, {}, 0)", view_of(b), view_of(c))}));
    EXPECT_EQ(tree->tree_parent(c), b);
    EXPECT_TRUE(tree->node(a)->children.empty());
    log->clear();
    EXPECT_TRUE(tree->tree_reparent(c, b));      // already there
    EXPECT_FALSE(tree->tree_reparent(b, c));     // onto a descendant
    EXPECT_FALSE(tree->tree_reparent(b, b));     // onto itself
    EXPECT_FALSE(tree->tree_reparent(root, a));  // a root
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(tree->tree_parent(b), root);
}

// A cycle would leave the upward walks without an end, so such an attach is refused with a log
// message instead of a panic.
TEST_F(TreeStore, AttachRefusesAChildThatWouldBeItsOwnAncestor) {
    // root: [a[ w[ c ] ]]; w has no view.
    NodeId a = view("vyr.container"), w = wrapper(), c = view("vyr.container");
    tree->tree_append_child(root, a);
    tree->tree_append_child(a, w);
    tree->tree_append_child(w, c);
    struct Case {
        const char* name;
        NodeId parent, child;
    } cases[] = {{"onto itself", c, c},
                 {"onto its child", w, a},
                 {"onto a grandchild", c, a},
                 {"the root below a node", c, root}};
    // All cases share one tree, so each must leave it as built, or the next would start from a
    // different shape.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        vyr::process::LogCapture capture;
        log->clear();
        tree->tree_append_child(k.parent, k.child);
        tree->tree_insert_child(k.parent, k.child, 0);
        EXPECT_TRUE(log->calls.empty());
        EXPECT_EQ(capture.count_containing("refused"), 2u);
        EXPECT_EQ(tree->node(root)->children, (std::vector<NodeId>{a}));
        EXPECT_EQ(tree->node(a)->children, (std::vector<NodeId>{w}));
        EXPECT_EQ(tree->node(w)->children, (std::vector<NodeId>{c}));
        EXPECT_TRUE(tree->node(c)->children.empty());
        EXPECT_FALSE(tree->tree_parent(root));
        // The upward walks still end.
        tree->tree_update_node(c, std::any(patch::TextArea{"x"}), true);
        EXPECT_FALSE(tree->tree_is_inert(c));
    }
    // Another window's root is no one's child either.
    NodeId other = view("vyr.container");
    // No cycle would arise here, as other is not above a. Being a root entry is enough for the
    // refusal.
    tree->tree_add_root(other, 100, 100);
    log->clear();
    tree->tree_append_child(a, other);
    EXPECT_TRUE(log->calls.empty());
    EXPECT_FALSE(tree->tree_parent(other));
    EXPECT_EQ(tree->node(a)->children, (std::vector<NodeId>{w}));
}

TEST_F(TreeStore, AttachMovesAChildThatHasAParent) {
    NodeId a = view("vyr.container"), b = view("vyr.container"), c = view(), d = view();
    tree->tree_append_child(root, a);
    tree->tree_append_child(root, b);
    tree->tree_append_child(a, c);
    tree->tree_append_child(b, d);
    // Clears the measure and layout flags set while building the tree; without it the checks on
    // the old parent below would prove nothing.
    run_layout();
    log->clear();
    tree->tree_insert_child(b, c, 0);
    EXPECT_EQ(log->texts(), (std::vector<std::string>{fmt::format("remove({}, {})", view_of(a), view_of(c)),
                                                      fmt::format("insert({}, {}, 0)", view_of(b), view_of(c))}));
    EXPECT_TRUE(tree->node(a)->children.empty());
    EXPECT_EQ(tree->node(b)->children, (std::vector<NodeId>{c, d}));
    EXPECT_EQ(tree->tree_parent(c), b);
    EXPECT_TRUE(tree->node(a)->needs_measure);  // the old parent lays out again
    EXPECT_TRUE(tree->layout_needed());
    // Appended again under the same parent: moved to the end, listed once.
    tree->tree_append_child(b, c);
    // Unlike tree_reparent, which makes no backend call when the parent stays the same, an append
    // takes c out and puts it back last: [c, d] becomes [d, c].
    EXPECT_EQ(tree->node(b)->children, (std::vector<NodeId>{d, c}));
    // Removing the old parent leaves the moved child alive.
    tree->tree_detach(a);
    EXPECT_TRUE(tree->tree_contains(c));
}

TEST_F(TreeStore, SetChildrenReordersNativeViewsAndKeepsParentLinks) {
    NodeId a = view(), w = wrapper(), b = view(), c = view();
    tree->tree_append_child(w, b);
    tree->tree_append_child(root, a);
    tree->tree_append_child(root, w);
    tree->tree_append_child(root, c);
    run_layout();
    log->clear();
    // w has no view, so its place is taken by b, the view inside it. The moves go from front to
    // back, which makes each insert index the view's final place: c 0, a 1, b 2.
    tree->tree_set_children(root, {c, a, w});
    EXPECT_EQ(tree->node(root)->children, (std::vector<NodeId>{c, a, w}));
    // Each top view is moved to its place in the new order.
    EXPECT_EQ(log->texts(), (std::vector<std::string>{
                                // clang-format off
                                fmt::format("remove(1, {})", view_of(c)), fmt::format("insert(1, {}, 0)", view_of(c)),
                                fmt::format("remove(1, {})", view_of(a)), fmt::format("insert(1, {}, 1)", view_of(a)),
                                fmt::format("remove(1, {})", view_of(b)), fmt::format("insert(1, {}, 2)", view_of(b)),
                                // clang-format on
                            }));
    EXPECT_TRUE(tree->layout_needed());
    for (NodeId id : {a, w, c}) EXPECT_EQ(tree->tree_parent(id), root);
    // Removing a reordered child leaves no stale id behind.
    tree->tree_detach(w);
    EXPECT_EQ(tree->node(root)->children, (std::vector<NodeId>{c, a}));
}

TEST_F(TreeStore, SetChildrenWithEqualListOrForeignNodesChangesNothing) {
    NodeId a = view(), b = view(), stranger = view();
    tree->tree_append_child(root, a);
    tree->tree_append_child(root, b);
    run_layout();
    log->clear();
    tree->tree_set_children(root, {a, b});
    EXPECT_FALSE(tree->layout_needed());
    vyr::process::LogCapture capture;
    // Neither list is a reordering of [a, b]: the first has the right length but names a stranger,
    // the second leaves out b. Both are refused as a whole, so no child is lost and the stranger
    // gets no parent.
    tree->tree_set_children(root, {b, stranger});
    tree->tree_set_children(root, {a});
    EXPECT_EQ(tree->node(root)->children, (std::vector<NodeId>{a, b}));
    EXPECT_EQ(tree->tree_parent(stranger), std::nullopt);
    EXPECT_FALSE(tree->layout_needed());
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(capture.count_containing("is not a reordering of its children"), 2u);
}

// Sixteen wrappers above the leaf are within the limit, seventeen are not, and the answer is then
// empty rather than the last wrapper reached. A fork has no answer either, since neither of its
// two views can stand for it.
TEST_F(TreeStore, NativeNodeFollowsOnlyChildrenSixteenStepsDeep) {
    for (int depth : {16, 17}) {
        auto [top, leaf] = wrapper_chain(depth);
        std::optional<NodeId> expected;
        if (depth == 16) expected = leaf;
        EXPECT_EQ(tree->tree_native_node(top), expected) << depth;
    }
    NodeId fork = wrapper();
    tree->tree_append_child(fork, view());
    tree->tree_append_child(fork, view());
    EXPECT_EQ(tree->tree_native_node(fork), std::nullopt);
}

// The list goes upwards from the field, nearest wrapper first, and stops before the box because
// that has a view. A second child makes w1 a branch: it drops out, while w2, still with one child,
// remains.
TEST_F(TreeStore, WrapperChainStopsAtAViewOrABranch) {
    NodeId box = view("vyr.container"), w1 = wrapper(), w2 = wrapper(), field = view("vyr.text_field");
    tree->tree_append_child(root, box);
    tree->tree_append_child(box, w1);
    tree->tree_append_child(w1, w2);
    tree->tree_append_child(w2, field);
    EXPECT_EQ(tree->tree_wrapper_chain(field), (std::vector<NodeId>{w2, w1}));
    tree->tree_append_child(w1, view());
    EXPECT_EQ(tree->tree_wrapper_chain(field), (std::vector<NodeId>{w2}));
}

// A node may link to itself. The mutual link replaces that, and afterwards both a and c answer c.
// Once c is removed, a answers with its own id rather than a stale one.
TEST_F(TreeStore, LinksAreOneWayOrMutual) {
    NodeId a = view(), c = view();
    tree->tree_link_node(a, a);
    EXPECT_EQ(tree->tree_linked_node(a), a);
    tree->tree_link_nodes_mutual(a, c);
    EXPECT_EQ(tree->tree_linked_node(a), c);
    EXPECT_EQ(tree->tree_linked_node(c), c);
    tree->tree_append_child(root, c);
    tree->tree_detach(c);
    EXPECT_EQ(tree->tree_linked_node(a), a);  // a link to a removed node is not followed
}

TEST_F(TreeStore, CreationPropertiesFillTheContent) {
    // Each row gives creation properties and the content they must produce. An absent index
    // becomes -1, and an absent value sets checked. An index past the options is kept, with empty
    // text: one option and index 5 give 5 and no text. A type the tree does not know leaves the
    // defaults: enabled, and everything else empty or 0.
    struct Case {
        std::any props;
        std::string text;
        std::int64_t selected;
        std::uint8_t checked, enabled;
        double value;
    } cases[] = {
        {props::StyledText{std::nullopt, "hello"}, "hello", 0, 0, 1, 0},
        {props::OptionalIndex{std::nullopt}, "", -1, 0, 1, std::nan("")},
        {props::TextFlags{"ok", false, true}, "ok", 0, 1, 0, 0},
        {props::Flags{true, false}, "", 0, 1, 0, 0},
        {props::Value{0.5, true}, "", 0, 0, 1, 0.5},
        {props::OptionalValue{std::nullopt}, "", 0, 1, 1, 0},
        {props::OptionalValue{0.25}, "", 0, 0, 1, 0.25},
        {props::Options{{"a", "b"}, 1, false}, "b", 1, 0, 0, std::nan("")},
        {props::Options{{"a"}, 5, true}, "", 5, 0, 1, std::nan("")},
        {std::string("unknown"), "", 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        NodeId n = tree->tree_create_node("vyr.x", c.props, nullptr, TextStyle{}, false, false, {});
        auto d = tree->tree_describe_node(n).value();
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.selected_index, c.selected);
        EXPECT_EQ(d.checked, c.checked);
        EXPECT_EQ(d.enabled, c.enabled);
        // NaN in the table means the value is not checked. NaN equals nothing, so a plain
        // comparison would fail for each such row.
        if (!std::isnan(c.value)) {
            EXPECT_EQ(content_value_f64(d.value), c.value);
        }
    }
}

TEST_F(TreeStore, PatchesMirrorIntoTheContent) {
    NodeId picker = view("vyr.picker");
    // The picker's text is worked out from the stored options and index: 0 gives x, 2 gives z, and
    // 7, past the three options, gives an empty text.
    tree->tree_update_node(picker, std::any(patch::Picker{patch::OptionList{{"x", "y", "z"}}}), false);
    EXPECT_EQ(tree->tree_describe_node(picker)->text, "x");  // index 0 (max with 0)
    tree->tree_update_node(picker, std::any(patch::Picker{patch::SelectedIndex{2}}), false);
    EXPECT_EQ(tree->tree_describe_node(picker)->text, "z");
    EXPECT_EQ(tree->tree_describe_node(picker)->selected_index, 2);
    tree->tree_update_node(picker, std::any(patch::Picker{patch::SelectedIndex{7}}), false);
    EXPECT_EQ(tree->tree_describe_node(picker)->text, "");

    NodeId progress = view("vyr.progress");
    tree->tree_update_node(progress, std::any(patch::OptionalValue{patch::NumberValue{0.75}}), false);
    EXPECT_EQ(tree->tree_describe_node(progress)->checked, 0);
    EXPECT_EQ(content_value_f64(tree->tree_describe_node(progress)->value), 0.75);
    // This patch leaves the stored value at 0.75; NoValue further down is what turns checked on.
    tree->tree_update_node(progress, std::any(patch::OptionalValue{patch::Other{}}), false);
    EXPECT_EQ(content_value_f64(tree->tree_describe_node(progress)->value), 0.75);
    tree->tree_update_node(progress, std::any(patch::OptionalValue{patch::NoValue{}}), false);
    EXPECT_EQ(tree->tree_describe_node(progress)->checked, 1);

    NodeId toggle = view("vyr.toggle");
    tree->tree_update_node(toggle, std::any(patch::Toggle{patch::On{true}}), false);
    EXPECT_EQ(tree->tree_describe_node(toggle)->checked, 1);
    NodeId sel = view("vyr.segmented");
    tree->tree_update_node(sel, std::any(patch::Selection{std::nullopt}), false);
    EXPECT_EQ(tree->tree_describe_node(sel)->selected_index, -1);
    NodeId label = view("vyr.label");
    tree->tree_update_node(label, std::any(patch::StyledText{patch::AttributedText{"rich"}}), false);
    EXPECT_EQ(tree->tree_describe_node(label)->text, "rich");
    // Three for the picker, three for the progress bar and one for each of the others. The Other
    // patch counts too: it changes no value but still goes to the backend.
    EXPECT_EQ(log->count("update"), 9u);
}

TEST_F(TreeStore, UpdateReappliesAButtonsTooltipAndRelayoutInvalidates) {
    NodeId button = view("vyr.button");
    tree->tree_append_child(root, button);
    tree->tree_set_tooltip(button, "tip");
    run_layout();
    log->clear();
    // With false as the last argument the update reaches the view and asks for no layout; with
    // true it also marks the button for measuring and requests one. The tooltip call has to follow
    // the update call.
    tree->tree_update_node(button, std::any(patch::Button{patch::Text{"go"}}), false);
    EXPECT_EQ(log->texts(), (std::vector<std::string>{fmt::format("update({}, vyr.button, none)", view_of(button)),
                                                      fmt::format("tooltip({}, tip)", view_of(button))}));
    EXPECT_FALSE(tree->layout_needed());
    tree->tree_update_node(button, std::any(patch::Button{patch::Text{"go on"}}), true);
    EXPECT_TRUE(tree->layout_needed());
    EXPECT_TRUE(tree->node(button)->needs_measure);
}

// Two answers are kept apart. The node's content records the control's own state, 1, while the
// backend and tree_describe_node get the effective one, off because of the inert box. Losing the
// recorded 1 would leave nothing to restore when the box stops being inert.
TEST_F(TreeStore, EnablingAControlInsideAnInertSubtreeStaysDisabledNatively) {
    NodeId box = view("vyr.container"), button = view("vyr.button");
    tree->tree_append_child(root, box);
    tree->tree_append_child(box, button);
    tree->tree_set_inert(box, true);
    log->clear();
    tree->tree_update_node(button, std::any(patch::Button{patch::Enabled{true}}), false);
    ASSERT_EQ(log->patches.size(), 1u);
    const auto* sent = std::any_cast<patch::Button>(&log->patches[0]);
    ASSERT_NE(sent, nullptr);
    EXPECT_FALSE(std::get<patch::Enabled>(*sent).enabled);
    EXPECT_EQ(tree->node(button)->content.enabled, 1);
    EXPECT_EQ(tree->tree_describe_node(button)->enabled, 0);
}

// The popover's content is a second root, not a child of the anchor, so removing the anchor has to
// find and remove it separately.
TEST_F(TreeStore, RemovingAPopoverAnchorRemovesAndDismissesThePopover) {
    NodeId anchor = view("vyr.button"), content = view("vyr.container"), inner = view();
    tree->tree_append_child(root, anchor);
    tree->tree_append_child(content, inner);
    ASSERT_TRUE(tree->tree_show_popover(anchor, content));
    ASSERT_EQ(tree->roots().size(), 2u);
    log->clear();
    tree->tree_detach(anchor);
    EXPECT_EQ(tree->roots().size(), 1u);
    EXPECT_FALSE(tree->tree_contains(content));
    EXPECT_FALSE(tree->tree_contains(inner));
    EXPECT_EQ(log->texts("dismiss_popover"), (std::vector<std::string>{fmt::format("dismiss_popover({})", 101)}));
}

TEST_F(TreeStore, RemovingAPopoversContentDismissesItAndLayoutGoesOn) {
    NodeId anchor = view("vyr.button"), content = view("vyr.container"), holder = wrapper();
    tree->tree_append_child(root, anchor);
    tree->tree_append_child(root, holder);
    ASSERT_TRUE(tree->tree_show_popover(anchor, content));
    tree->tree_append_child(holder, content);  // the content also hangs in the tree
    log->clear();
    // The root entry has to go along with the node. An entry left behind would name a removed node
    // when the next layout runs.
    tree->tree_detach(content);
    EXPECT_EQ(log->count("dismiss_popover"), 1u);
    EXPECT_EQ(tree->roots().size(), 1u);
    tree->tree_request_layout();
    EXPECT_NO_THROW(run_layout());
    // The anchor can show a popover again.
    NodeId again = view("vyr.container");
    EXPECT_TRUE(tree->tree_show_popover(anchor, again));
}

TEST_F(TreeStore, PopoverSizeFollowsTheWindow) {
    // Window size, measured content size and expected popover size. The window less 24 is an upper
    // bound: 300 by 200 allows 276 by 176. In the second row the width stops at 320, while the
    // height keeps the measured 50. A measured 0 is raised to 1.
    struct Case {
        double w, h, mw, mh, ew, eh;
    } cases[] = {
        {300, 200, 1000, 1000, 276, 176},
        {2000, 2000, 1000, 50, 320, 50},
        {300, 200, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        tree->tree_resize_main_root(c.w, c.h);
        NodeId anchor = view("vyr.button"), content = view("vyr.container");
        tree->tree_append_child(root, anchor);
        log->sizes[view_of(content)] = Size{c.mw, c.mh};
        ASSERT_TRUE(tree->tree_show_popover(anchor, content));
        EXPECT_EQ(tree->roots().back().width, c.ew);
        EXPECT_EQ(tree->roots().back().height, c.eh);
        // An anchor holds one popover at a time, so a second is turned down until the first is
        // dismissed. The dismissal also brings the roots back to one for the next row.
        EXPECT_FALSE(tree->tree_show_popover(anchor, view("vyr.container")));
        tree->tree_dismiss_popover(anchor, content);
        EXPECT_EQ(tree->roots().size(), 1u);
    }
}

// The node is removed but its entry stays, now naming a missing node. AMissingMainRootStops starts
// from this state, then uses tree_forget_root to take away the entry as well.
TEST_F(TreeStore, RemoveRootKeepsTheLastEntry) {
    tree->tree_remove_root(root);
    EXPECT_EQ(tree->roots().size(), 1u);
    EXPECT_FALSE(tree->tree_contains(root));
}

TEST_F(TreeStore, RootOperationsKeepEntries) {
    NodeId second = wrapper();
    EXPECT_TRUE(tree->tree_mount_root(second, 55, 300, 200));
    // The node is a root already, so adding it again makes no second entry.
    tree->tree_add_root(second, 1, 1);
    EXPECT_EQ(tree->roots().size(), 2u);
    tree->tree_remove_root(second);
    EXPECT_EQ(tree->roots().size(), 1u);
    EXPECT_EQ(tree->roots()[0].id, root);
}

TEST_F(TreeStore, NativeProbeCombinesAncestorAnswers) {
    NodeId box = view("vyr.container"), leaf = view();
    tree->tree_append_child(root, box);
    tree->tree_append_child(box, leaf);
    log->clear();
    log->hit_infos[1] = NativeHitInfo{2.0, std::nullopt, std::pair{1.0, 1.0}, Rect{9, 9, 9, 9}};
    log->hit_infos[view_of(box)] = NativeHitInfo{1.5, Rect{5, 5, 5, 5}, std::pair{2.0, 3.0}, Rect{1, 1, 1, 1}};
    log->hit_infos[view_of(leaf)] = NativeHitInfo{std::nullopt, Rect{1, 2, 3, 4}, std::nullopt, std::nullopt};
    // Combines leaf, box and root. Scales multiply, with an absent one counting as 1: 2.0 by 1.5
    // gives 3.0. Offsets add up: (1, 1) and (2, 3) give (3, 4). Each rectangle comes from the
    // nearest node that has one, so rect is the leaf's and second_rect the box's.
    NativeProbe p = tree->tree_native_probe(leaf).value();
    EXPECT_EQ(p.scale, 3.0);
    EXPECT_EQ(p.rect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(p.offset, (std::pair{3.0, 4.0}));
    EXPECT_EQ(p.second_rect, (Rect{1, 1, 1, 1}));
}

TEST_F(TreeStore, StructuralProgrammingErrorsStop) {
    NodeId gone = view();
    tree->tree_append_child(root, gone);
    tree->tree_detach(gone);
    expect_panic([&] { tree->tree_append_child(gone, view()); }, "attach to missing parent");
    expect_panic([&] { tree->tree_append_child(root, gone); }, "attach missing child");
}

// Two states with different messages: first an entry whose node is gone, met while looking for a
// native parent, then no entry at all, met when the main root itself is asked for.
TEST_F(TreeStore, AMissingMainRootStops) {
    // The main root's node is gone: a view-less parent finds no native ancestor.
    tree->tree_remove_root(root);
    NodeId w = wrapper(), leaf = view();
    expect_panic([&] { tree->tree_append_child(w, leaf); }, "native ancestor");
    // No entry at all: the main root is needed and missing.
    tree->tree_forget_root(root);
    expect_panic([&] { tree->tree_root(); }, "vyr: the tree has no main root");
    expect_panic([&] { tree->tree_resize_main_root(1, 1); }, "vyr: main root index out of bounds (no root entry)");
}
