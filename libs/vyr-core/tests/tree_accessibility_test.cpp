// The node's accessibility record: the merge, the canvas text rule, and the
// element id reaching the native view.

#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"

namespace {

using namespace vyr::core;
using vyr::core::testing::TreeTest;

class TreeAccessibility : public TreeTest {
protected:
    // Builds a partial record in which an absent argument means "leave this as it was". The hint
    // has no parameter, so a test that needs one sets it on the result.
    AccessibilityRecord update(std::optional<std::string> label, std::optional<std::string> value,
                               std::optional<std::uint8_t> role = std::nullopt) {
        AccessibilityRecord r;
        r.label = std::move(label);
        r.value = std::move(value);
        r.role = role;
        return r;
    }
};

TEST_F(TreeAccessibility, UpdatesMergeAndTheMergedRecordReachesTheNativeView) {
    NodeId node = view("vyr.container");
    AccessibilityRecord first = update("Files", "3 items", 8);
    first.hint = "The open folder";
    tree->tree_set_accessibility(node, first);
    // Carries only a new value, so the label, hint and role checked below must survive from the
    // first update.
    tree->tree_set_accessibility(node, update(std::nullopt, "4 items"));
    AccessibilityRecord merged = *tree->tree_accessibility_record(node);
    EXPECT_EQ(merged.label, "Files");
    EXPECT_EQ(merged.hint, "The open folder");
    EXPECT_EQ(merged.value, "4 items");
    EXPECT_EQ(merged.role, 8) << "an update without a role keeps the role";
    // Comparing whole records shows that the backend was sent the merged result and not just the
    // last partial update.
    EXPECT_EQ(log->a11y_records.at(view_of(node)), merged);

    // A node without a native view still keeps what it was given.
    NodeId bare = wrapper();
    tree->tree_set_accessibility(bare, update("Bare", std::nullopt));
    EXPECT_EQ(tree->tree_accessibility_record(bare)->label, "Bare");
}

// For a canvas the value comes first, then the label, then empty text: "Chart" with "42 %" reads
// "42 %", and "Chart" alone reads "Chart". A label node gets no text from its accessibility
// record, so the same pair leaves it empty.
TEST_F(TreeAccessibility, ACanvasSaysWhatItShows) {
    struct Case {
        std::string_view kind;
        std::optional<std::string> label, value;
        std::string text;
    } cases[] = {
        {"vyr.canvas", "Chart", "42 %", "42 %"},
        {"vyr.canvas", "Chart", std::nullopt, "Chart"},
        {"vyr.canvas", std::nullopt, std::nullopt, ""},
        {"vyr.label", "Chart", "42 %", ""},
    };
    for (const Case& c : cases) {
        NodeId node = view(c.kind);
        tree->tree_set_accessibility(node, update(c.label, c.value));
        EXPECT_EQ(tree->tree_describe_node(node)->text, c.text) << c.kind << " " << c.label.value_or("-");
    }
}

TEST_F(TreeAccessibility, TheElementIdBecomesTheAutomationIdAndTheTooltipIsAppliedAgain) {
    NodeId node = view("vyr.container");
    tree->tree_set_tooltip(node, "Close");
    tree->tree_set_accessibility(node, update("Close tab", std::nullopt, 1));
    // Forgets the tooltip call made above, so the one found at the end was caused by setting the
    // element id.
    log->clear();
    tree->tree_set_element_id(node, "document_close:a.txt");
    const AccessibilityRecord& sent = log->a11y_records.at(view_of(node));
    EXPECT_EQ(sent.name, "document_close:a.txt");
    EXPECT_EQ(sent.label, "Close tab") << "the id joins the record, it does not replace it";
    EXPECT_EQ(log->texts("tooltip"), std::vector<std::string>{fmt::format("tooltip({}, Close)", view_of(node))});
}

}  // namespace
