/*
 * Checks element ids from their declaration to the node that carries them. Declarations are
 * collected, merged by id and checked, which gives either a sorted list or the text of the first
 * conflict; the registry does the same once for the declarations linked into the program. The
 * modifier tests build views under a root, run their mount callbacks and look at which node
 * received the id. The fill layout is then measured and placed with fixed child sizes.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/element_id.hpp"
#include "vyr/core/runtime/startup.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

// Two declarations of one family from this test program, in reverse location order.
VYR_REGISTER(vyr::core::ElementIdDeclarations,
             vyr::core::ElementIdDecl{"test_family", "vyr-core-tests", "1.0", "b.cpp", 20, true})
VYR_REGISTER(vyr::core::ElementIdDeclarations,
             vyr::core::ElementIdDecl{"test_family", "vyr-core-tests", "1.0", "a.cpp", 7, true})

namespace {

// With the default empty file name a declaration has no location, so it adds nothing to the merged
// locations or to a conflict message.
ElementIdDecl decl(std::string id, bool keyed, std::string package = "vyr-pieces", std::string version = "0.8.6",
                   std::string file = "", std::uint32_t line = 0) {
    return ElementIdDecl{std::move(id), std::move(package), std::move(version), std::move(file), line, keyed};
}

const std::vector<OwnedElementIdDecl>& decls_of(const ElementRegistry& r) {
    // Throws if the registry holds a conflict message, so tests that could meet one check the
    // variant first. The reference points into the registry passed in, which must outlive it.
    return std::get<std::vector<OwnedElementIdDecl>>(r);
}

TEST(ElementIdKey, FamilyEndsAtTheFirstSingleColon) {
    struct Case {
        const char* id;
        const char* family;
    };
    const Case cases[] = {
        // clang-format off
        {"sidebar:files", "sidebar"}, {"vyr::search", "vyr::search"}, {"vyr::sidebar_toggle:x", "vyr::sidebar_toggle"},
        {"a::b:c::d", "a::b"},        {":key", ""},                   {"plain", "plain"},
        {"", ""},                     {"a:", "a"},                    {"a:::b", "a::"},
        // clang-format on
    };
    // Colons are read from the left and a pair is stepped over as a unit. In "a:::b" the first two
    // are a pair and the third is single, so the family is "a::". A leading single colon leaves an
    // empty family.
    for (const Case& c : cases) EXPECT_EQ(element_id_key(c.id), c.family) << c.id;
}

TEST(ElementIdDecls, TheSystemTableChecksToTwentySevenSortedDeclarations) {
    std::vector<ElementIdDecl> table{decl("editor", false, "vyr-editor", "0.1.1")};
    const std::pair<const char*, bool> pieces[] = {
        {"sidebar", true},
        {"nav_menu", false},
        {"sidebar", true},
        {"nav_reorder_list", false},
        {"nav_menu", false},
        {"nav_reorder_list", false},
        {"nav_sections", false},
        {"vyr::search", false},
        {"vyr::search", false},
        {"document_tab", true},
        {"document_close", true},
        {"document_new", true},
        {"document_strip", true},
        {"vyr_menu_item", true},
        {"vyr_inspector_done", false},
        {"vyr::sidebar_toggle", false},
        {"color_picker_presets", false},
        {"color_picker_shade", false},
        {"color_picker", false},
        {"color_picker_opacity", false},
        {"color_picker_cancel", false},
        {"color_picker_panel", false},
        {"color_picker_done", false},
        {"color_picker_value", false},
        {"color_picker_hue", false},
        {"vyr_split_divider", false},
        {"number_field", false},
        {"stepper_decrement", true},
        {"stepper_increment", true},
        {"stepper", false},
    };
    for (auto [id, keyed] : pieces) table.push_back(decl(id, keyed));
    ASSERT_EQ(table.size(), 31u);
    ElementRegistry r = element_decls_check(element_decls_collect(table));
    ASSERT_TRUE(std::holds_alternative<std::vector<OwnedElementIdDecl>>(r)) << std::get<std::string>(r);
    const auto& d = decls_of(r);
    // Of the 31 rows, sidebar, nav_menu, nav_reorder_list and vyr::search appear twice with equal
    // data, and 31 - 4 = 27.
    EXPECT_EQ(d.size(), 27u);
    EXPECT_TRUE(std::is_sorted(d.begin(), d.end(), [](auto& a, auto& b) { return a.id < b.id; }));
    EXPECT_EQ(d.front().id, "color_picker");
    // The order is by character code, in which ':' comes before '_', so the "vyr::" ids sort ahead
    // of the "vyr_" ones.
    EXPECT_EQ(d.back().id, "vyr_split_divider");
    EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](auto& x) { return x.locations.empty(); }));
}

TEST(ElementIdDecls, RepeatsMergeTheirLocationsSortedWithoutDuplicates) {
    ElementRegistry r = element_decls_check(element_decls_collect({
        decl("sidebar", true, "p", "1", "z.cpp", 3),
        decl("sidebar", true, "p", "1", "a.cpp", 9),
        decl("sidebar", true, "p", "1", "z.cpp", 3),
        decl("sidebar", true, "p", "1"),
    }));
    // Four declarations become one entry: the two at z.cpp:3 count once, and the one without a
    // file leaves no location.
    ASSERT_EQ(decls_of(r).size(), 1u);
    EXPECT_EQ(decls_of(r)[0].locations, (std::vector<std::string>{"a.cpp:9", "z.cpp:3"}));
}

TEST(ElementIdDecls, ConflictsNameBothDeclarationsStoredFirst) {
    struct Case {
        std::vector<ElementIdDecl> table;
        const char* message;
    };
    // Repeats of an id must agree on keyed or static, on package and on version; a difference in
    // file or line alone merges. The message adds "at file:line" just for the side that has a
    // location.
    const Case cases[] = {
        {{decl("x", false, "p", "1"), decl("x", true, "p", "1")},
         "conflicting element ID declaration: x (static in p 1; keyed in p 1)"},
        {{decl("x", true, "p", "1", "f.cpp", 4), decl("x", true, "q", "1")},
         "conflicting element ID declaration: x (keyed in p 1 at f.cpp:4; keyed in q 1)"},
        {{decl("x", false, "p", "1"), decl("x", false, "p", "2", "g.cpp", 8)},
         "conflicting element ID declaration: x (static in p 1; static in p 2 at g.cpp:8)"},
        // The check stops at the first conflict.
        {{decl("a", false, "p", "1"), decl("a", true, "p", "1"), decl("b", false, "p", "1"),
          decl("b", false, "q", "1")},
         "conflicting element ID declaration: a (static in p 1; keyed in p 1)"},
    };
    for (const Case& c : cases) {
        ElementRegistry r = element_decls_check(element_decls_collect(c.table));
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.message;
        EXPECT_EQ(std::get<std::string>(r), c.message);
    }
}

TEST(ElementRegistry, CollectsTheLinkedTableOnce) {
    const ElementRegistry& first = element_registry();
    // The same address shows that the result is kept and not built again, so references into it
    // stay good.
    EXPECT_EQ(&first, &element_registry());
    ASSERT_TRUE(std::holds_alternative<std::vector<OwnedElementIdDecl>>(first));
    const auto& d = decls_of(first);
    auto it = std::find_if(d.begin(), d.end(), [](auto& x) { return x.id == "test_family"; });
    ASSERT_NE(it, d.end());
    // Both registrations at the top of the file reached the table through linking alone, and their
    // locations come out sorted although b.cpp was declared first.
    EXPECT_EQ(it->locations, (std::vector<std::string>{"a.cpp:7", "b.cpp:20"}));
    EXPECT_TRUE(it->keyed);
}

TEST(ConformanceReportName, LastSegmentTrimmedWithDashes) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"tests::list_reorder_basic", "list-reorder-basic"},
        {"plain_name", "plain-name"},
        {"a::b::", ""},
        {"a:: spaced_out\u00a0", "spaced-out"},  // U+00A0 is white space too
    };
    // The name is what follows the last "::", so a path that ends in one gives an empty name.
    // Trimming comes on top of the dashes: " spaced_out" loses its outer space, and its inner
    // underscore becomes a dash.
    for (const Case& c : cases) {
        EXPECT_EQ(conformance_test_report_name(c.path), c.name) << c.path;
    }
}

// ---------------------------------------------------------------------------
// Modifiers

using ViewModifiers = TreeTest;

// Mounts a view under the parent as the view builder does: build, then its callbacks.
NodeId mount(View v, NodeId parent) {
    NodeId n = v.build(parent);
    // The callbacks need the finished node, so they can run only after build has returned it.
    for (auto& callback : v.mount_callbacks) callback(n);
    return n;
}

TEST_F(ViewModifiers, ElementIdLandsOnTheLinkedNodeOfTheMountedView) {
    NodeId shown = view(), twin = view();
    // The link has to exist before mounting, because the id is placed during the mount.
    tree->tree_link_nodes_mutual(shown, twin);
    mount(element_id_modifier(View{[&](NodeId parent) {
                                       with_tree_append_child(parent, shown);
                                       return shown;
                                   },
                                   {}},
                              "editor"),
          root);
    // The id moves to the linked partner, and the node the view returned stays without one.
    EXPECT_EQ(tree->tree_element_id_of(twin), "editor");
    EXPECT_FALSE(tree->tree_element_id_of(shown));
}

TEST_F(ViewModifiers, FillWrapsTheContentAndTheIdStaysOnTheContent) {
    // Filled in by the build function during the mount. The node does not exist before that, so
    // its size is set below by native view number and not through the node.
    NodeId content = kNullNodeId;
    View label{[&](NodeId parent) {
                   content = view();
                   with_tree_append_child(parent, content);
                   return content;
               },
               {}};
    log->sizes[100] = Size{50, 20};  // the first native view made
    // The id modifier is the inner one, so its callback must still receive the content node after
    // the fill has put a wrapper around it.
    NodeId outer = mount(fill_modifier(element_id_modifier(label, "editor"), FillAxis::Horizontal), root);
    EXPECT_EQ(tree->tree_node_kind(outer), "vyr.layout");
    EXPECT_EQ(tree->tree_parent(content), outer);
    EXPECT_EQ(tree->tree_element_id_of(content), "editor");
    EXPECT_FALSE(tree->tree_element_id_of(outer));
}

TEST_F(ViewModifiers, FillLayoutTakesTheProposalOnFlaggedAxes) {
    struct Case {
        FillAxis axis;
        LayoutProposal proposal;
        Size measured;
        Rect placed;  // inside 300 x 200 bounds
    };
    // On a flagged axis the measured size is the larger of the proposal and the child, and on the
    // other axis the child's own. With (unbounded, 10) on both axes, the width falls back to 50
    // and the height stays 20, since 10 is too small. Placement uses the bounds instead of the
    // proposal, so the same child is then placed at 300 x 200.
    const Case cases[] = {
        {FillAxis::Horizontal, {100.0, 100.0}, {100, 20}, {0, 0, 300, 20}},
        {FillAxis::Vertical, {100.0, 100.0}, {50, 100}, {0, 0, 50, 200}},
        {FillAxis::Both, {100.0, 100.0}, {100, 100}, {0, 0, 300, 200}},
        // Unbounded on a flagged axis: the child's own extent; wider than proposed: the child's.
        {FillAxis::Both, {std::nullopt, 10.0}, {50, 20}, {0, 0, 300, 200}},
        {FillAxis::Horizontal, {30.0, std::nullopt}, {50, 20}, {0, 0, 300, 20}},
    };
    for (const Case& c : cases) {
        // Each flag is true unless the other axis alone was asked for, so Both sets the two of
        // them.
        NodeId fill = wrapper(fill_layout_behaviour(c.axis != FillAxis::Vertical, c.axis != FillAxis::Horizontal));
        NodeId child = view();
        log->sizes[view_of(child)] = Size{50, 20};
        tree->tree_append_child(fill, child);
        EXPECT_EQ(tree->layout_measure_node(fill, c.proposal), c.measured);
        tree->layout_pass(fill, Rect{0, 0, 300, 200}, 0, 0, false);
        EXPECT_EQ(tree->tree_node_frame(child), c.placed);
    }
    // Without a child there is no extent to fall back on, so an unbounded proposal measures as
    // zero.
    NodeId empty = wrapper(fill_layout_behaviour(true, true));
    EXPECT_EQ(tree->layout_measure_node(empty, LayoutProposal{std::nullopt, std::nullopt}), (Size{0, 0}));
}

}  // namespace
