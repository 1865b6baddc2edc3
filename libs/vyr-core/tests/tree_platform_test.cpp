/*
 * Checks the modifiers that hand platform features such as toasts, menus, drag and drop and
 * sharing from a node to the native backend. A test builds a chain or a small tree, clears the
 * log, calls modifiers on a node and compares the recorded calls, often together with the captured
 * warnings. Several modifiers are called on a wrapper without a view and act on a view found below
 * it. When there is none, some stay silent, some warn, and some still keep the value in the tree.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/context_menu.hpp"
#include "vyr/core/tree/drag_drop.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/process/log_capture.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

// A new fixture object is built for each test, so captured warnings do not carry over between
// tests. Within one test they add up until the capture is cleared.
class Modifiers : public TreeTest {
protected:
    // A chain of `depth` view-less wrappers above a label, the log cleared.
    std::pair<NodeId, NodeId> chain(int depth) {
        auto ends = wrapper_chain(depth);
        log->clear();
        return ends;
    }
    std::vector<std::string> tree_warnings() { return capture.messages("vyr_core::tree"); }

    vyr::process::LogCapture capture;
};

// The three node calls name the top of the chain and arrive with the leaf's view; manipulation
// also carries the id of the named node, not the leaf's. The announcement concerns no node and has
// no view argument.
TEST_F(Modifiers, ToastCursorAndPointerModeReachTheViewUnderTheNode) {
    auto [top, leaf] = chain(3);
    tree->tree_show_toast(top, "Saved");
    tree->tree_set_cursor(top, 4);
    tree->tree_set_pointer_mode(top, 1);
    tree->tree_announce("Done", 2);
    EXPECT_EQ(log->texts(),
              (std::vector<std::string>{
                  fmt::format("toast({}, Saved)", view_of(leaf)), fmt::format("cursor({}, 4)", view_of(leaf)),
                  fmt::format("manipulation({}, {}, 1)", view_of(leaf), node_id_pack(top)), "announce(Done, 2)"}));

    // Without a view below, these stay silent and reach nothing.
    NodeId bare = wrapper();
    log->clear();
    capture.clear();
    tree->tree_show_toast(bare, "x");
    tree->tree_set_cursor(bare, 1);
    tree->tree_set_pointer_mode(bare, 2);
    EXPECT_TRUE(log->calls.empty());
    EXPECT_TRUE(tree_warnings().empty());
}

TEST_F(Modifiers, HitSlopIsKeptAndReachesAViewFifteenLevelsDown) {
    const HitSlop insets{1, 2, 3, 4};
    // Four and fifteen wrappers are within reach, sixteen is one too many. The capture is cleared
    // in each round so that a warning belongs to its own depth.
    for (int depth : {4, 15, 16}) {
        auto [top, leaf] = chain(depth);
        capture.clear();
        tree->hit_slop(top, insets);
        // Kept on the node at every depth, even at 16, where the backend hears nothing.
        EXPECT_EQ(tree->tree_hit_slop_of(top), insets) << depth;
        if (depth < 16) {
            EXPECT_EQ(
                log->texts(),
                (std::vector<std::string>{fmt::format("hit_slop({}, {}, 1,2,3,4)", view_of(leaf), node_id_pack(top))}))
                << depth;
            EXPECT_TRUE(tree_warnings().empty());
        } else {
            EXPECT_TRUE(log->calls.empty());
            EXPECT_EQ(tree_warnings(),
                      (std::vector<std::string>{"hit_slop found no native view under the target node — the piece keeps "
                                                "its own bounds as its input area"}));
        }
    }
}

// A region on a node without a view makes no backend call but does warn, unlike a toast or cursor
// on such a node.
TEST_F(Modifiers, DragRegionNeedsANativeNode) {
    auto [top, leaf] = chain(2);
    tree->window_drag_region(top, true);
    EXPECT_EQ(log->texts(), (std::vector<std::string>{fmt::format("drag_region({}, true)", view_of(leaf))}));
    log->clear();
    tree->window_drag_region(wrapper(), true);
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(tree_warnings(), (std::vector<std::string>{
                                   "window_drag_region found no native view under the target node; give the region a "
                                   "piece with a native view (a background, a row)"}));
}

// The box has no view and two candidates below it. The first child in order wins, and the call
// carries that child's id, not the id of the box named in the call.
TEST_F(Modifiers, ContextMenuGoesToTheFirstTopMostView) {
    NodeId box = wrapper(), first = view(), second = view();
    tree->tree_append_child(box, first);
    tree->tree_append_child(box, second);
    auto items = std::make_shared<ContextMenuItems>();
    items->items.push_back(MenuItem{MenuAction{.label = "Cut", .action = 7}});
    log->clear();
    tree->context_menu(box, items);
    EXPECT_EQ(log->texts(),
              (std::vector<std::string>{fmt::format("context_menu({}, {})", view_of(first), node_id_pack(first))}));

    log->clear();
    tree->context_menu(wrapper(), items);
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(tree_warnings(),
              (std::vector<std::string>{"context_menu on a subtree with no native view — menu dropped"}));
}

// The nearest node with a menu answers, and on one node a handler beats a provider, which beats a
// list. The test adds a list on box, then a provider and a handler on child, and asks from
// grandchild after each step.
TEST_F(Modifiers, ContextMenuLookupPrefersHandlerThenProviderThenListUpTheParentsAndTheOwnMenuStaysReadable) {
    NodeId box = view(), child = view(), grandchild = view();
    tree->tree_append_child(root, box);
    tree->tree_append_child(box, child);
    tree->tree_append_child(child, grandchild);
    auto items = std::make_shared<ContextMenuItems>();
    items->items.push_back(MenuItem{MenuAction{.label = "Cut", .action = 7, .element_id = "edit:cut"}});
    tree->context_menu(box, items);
    auto of = [&](NodeId n) { return tree->tree_context_menu_of(n); };
    ASSERT_TRUE(of(grandchild));
    EXPECT_EQ(std::get<MenuAction>(of(grandchild)->items()->front().value).label, "Cut");
    // The part of edit:cut before the colon is what shows up among the element ids.
    const std::vector<std::string> families = tree->tree_element_ids();
    EXPECT_NE(std::find(families.begin(), families.end(), "edit"), families.end());

    // Counts the provider's runs: still 0 after registering, 1 after the first items() call.
    int built = 0;
    log->clear();
    tree->context_menu_fn(child, std::make_shared<ContextMenuProvider>(ContextMenuProvider{[&] {
                              ++built;
                              return std::vector<MenuItem>{MenuItem{MenuAction{.label = "Lazy", .action = 8}}};
                          }}));
    EXPECT_TRUE(log->calls.empty()) << "a lazy menu never reaches the backend";
    EXPECT_EQ(built, 0);
    EXPECT_EQ(std::get<MenuAction>(of(grandchild)->items()->front().value).label, "Lazy");
    EXPECT_EQ(built, 1);

    auto handler = std::make_shared<const std::function<void(std::uint64_t)>>([](std::uint64_t) {});
    tree->tree_set_menu_action_handler(child, handler);
    EXPECT_EQ(log->texts(),
              (std::vector<std::string>{fmt::format("view_callback({}, {})", view_of(child), node_id_pack(child))}));
    auto found = of(grandchild);
    ASSERT_TRUE(std::holds_alternative<MenuActionHandler>(found->value));
    EXPECT_FALSE(found->items().has_value()) << "a handler has no items to show";
    // The handler on child does not affect its parent: box still answers with its list. Root has
    // no menu, and the search goes up, so it finds none of those below.
    EXPECT_EQ(std::get<MenuAction>(of(box)->items()->front().value).label, "Cut");
    EXPECT_EQ(of(root), nullptr);
    // The node's own menu, whatever handler it has and without climbing: what a button shows.
    ASSERT_TRUE(tree->tree_own_menu_of(child));
    EXPECT_EQ(std::get<MenuAction>(tree->tree_own_menu_of(child)->items()->front().value).label, "Lazy");
    EXPECT_EQ(tree->tree_own_menu_of(grandchild), nullptr);
}

// The same source and target go to both nodes. The wrapper's drag source makes no backend call;
// its drop target makes none either, but can be read back from the node.
TEST_F(Modifiers, DragSourcesNeedAViewWhileDropTargetsAreKeptEitherWay) {
    NodeId shown = view(), bare = wrapper();
    tree->tree_append_child(root, shown);
    tree->tree_append_child(root, bare);
    log->clear();
    auto source = std::make_shared<DragSource>();
    tree->tree_set_drag_source(shown, source);
    tree->tree_set_drag_source(bare, source);
    auto target = std::make_shared<DropTarget>();
    target->accepted_types = {"text/plain"};
    tree->tree_set_drop_target(shown, target);
    tree->tree_set_drop_target(bare, target);
    EXPECT_EQ(log->texts(), (std::vector<std::string>{fmt::format("drag_source({})", view_of(shown)),
                                                      fmt::format("drop_target({})", view_of(shown))}));
    ASSERT_TRUE(tree->tree_drop_target_of(bare));
    EXPECT_EQ(tree->tree_drop_target_of(bare)->accepted_types, std::vector<std::string>{"text/plain"});
    EXPECT_NE(tree->tree_drop_target_of(bare).get(), target.get()) << "the tree keeps a copy";
}

// Sharing goes ahead without a source view: -1 takes its place for the wrapper and for the null id
// alike.
TEST_F(Modifiers, ShareNamesItsSourceViewOnlyWhenTheNodeHasOne) {
    NodeId shown = view(), bare = wrapper();
    tree->tree_append_child(root, shown);
    tree->tree_append_child(root, bare);
    log->clear();
    tree->tree_share(shown, SharePayload{"https://a.example/", "A"});
    tree->tree_share(bare, SharePayload{"https://b.example/", "B"});
    tree->tree_share(kNullNodeId, SharePayload{"https://c.example/", "C"});
    EXPECT_EQ(log->texts(),
              (std::vector<std::string>{fmt::format("share(https://a.example/, {})", view_of(shown)),
                                        "share(https://b.example/, -1)", "share(https://c.example/, -1)"}));
}

TEST_F(Modifiers, RebuildingModifiersAdoptTheNewView) {
    NodeId field = view("vyr.text_field");
    tree->tree_append_child(root, field);
    // Gives the field a frame and settles the layout, so that the lost frame and the new layout
    // request further down can only come from the rebuild.
    run_layout();
    NativeView old_view = view_of(field);

    // A backend that keeps the view changes nothing in the tree.
    log->clear();
    tree->secure(field, SecureFieldOptions{.secure = true});
    tree->selectable(field, true);
    EXPECT_EQ(view_of(field), old_view);
    EXPECT_FALSE(tree->layout_needed());
    EXPECT_EQ(log->texts(), (std::vector<std::string>{fmt::format("secure({}, true)", old_view),
                                                      fmt::format("selectable({}, true)", old_view)}));

    // A rebuilt view takes the node's tooltip; a tweak lost on the way is reported.
    tree->tree_set_tooltip(field, "Password");
    // Marks the field as tweaked, which is what makes the rebuild warn: the new view does not
    // carry the tweak.
    tree->tree_mark_tweaked(field);
    // From here on the backend answers with view 500 in place of the old one. The secure call
    // itself still names the old view; the tooltip, sent after the switch, names 500.
    log->rebuild_as = 500;
    log->clear();
    tree->secure(field, SecureFieldOptions{.secure = true});
    EXPECT_EQ(view_of(field), 500u);
    EXPECT_EQ(log->texts(),
              (std::vector<std::string>{fmt::format("secure({}, true)", old_view), "tooltip(500, Password)"}));
    EXPECT_FALSE(tree->tree_node_frame(field).has_value());
    EXPECT_TRUE(tree->layout_needed());
    EXPECT_EQ(tree_warnings(),
              (std::vector<std::string>{"a text field's `.secure()` rebuilt this widget as a different native class, "
                                        "discarding an earlier tweak's changes (docs/tweaks.md)."}));

    log->rebuild_as = 501;
    tree->selectable(field, false);
    EXPECT_EQ(view_of(field), 501u);
    // The capture was not cleared, so this is the first warning plus a second one: the tweak mark
    // outlives a rebuild.
    EXPECT_EQ(tree_warnings().size(), 2u);

    // A view-less node is left alone.
    log->clear();
    tree->selectable(wrapper(), true);
    tree->secure(wrapper(), SecureFieldOptions{});
    EXPECT_TRUE(log->calls.empty());
}

// The tree's default metrics are the platform's record of 24, not the layout
// context's five.
TEST_F(Modifiers, PlatformMetricsAreTheRecordOfTwentyFour) {
    // The whole array is compared, so a value in another place fails just like a changed one.
    EXPECT_EQ(tree->tree_platform_metrics().values,
              (std::array<double, 24>{16, 16, 16, 16, 4,  12, 4,  12, 24, 40, 56, 4,
                                      0,  0,  12, 0,  12, 40, 14, 14, 14, 14, 16, 10}));
}

}  // namespace
