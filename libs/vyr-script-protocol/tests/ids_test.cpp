// Element IDs: splitting, the declared shapes and the canonical key form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vyr/script_protocol/ids.hpp"

namespace {

using namespace vyr::script_protocol;

// The bool tells the shape: false for a static family, whose ID is the bare name, and true for a
// keyed one, whose ID needs a colon and a key.
std::vector<IdCatalogEntry> declarations() {
    std::vector<IdCatalogEntry> out;
    for (const char* family : {"editor", "nav_menu", "vyr::search", "vyr::sidebar_toggle", "color_picker", "stepper"})
        out.push_back({family, false, "vyr", "0.1.1", {}});
    for (const char* family : {"sidebar", "document_tab", "document_close", "vyr_menu_item"})
        out.push_back({family, true, "vyr", "0.1.1", {}});
    return out;
}

// A double colon belongs to the family name and is stepped over as a pair, from the left. In a:::b
// the first two colons form the pair and the third one splits, which gives a:: and b.
TEST(ElementIdTest, SplitTakesTheFirstSingleColon) {
    struct Case {
        const char* id;
        const char* family;
        std::optional<std::string_view> key;
    };
    // An ID without a splitting colon has no key, while document_tab: has an empty one; the two
    // must stay apart for the shape check. Colons after the split stay in the key, as in a:b:c.
    const Case cases[] = {
        // clang-format off
        {"editor", "editor", std::nullopt},     {"vyr::search", "vyr::search", std::nullopt},
        {"vyr::search:a", "vyr::search", "a"},  {"a:::b", "a::", "b"},
        {"a::b:c", "a::b", "c"},                {"x::", "x::", std::nullopt},
        {"document_tab:", "document_tab", ""}, {":x", "", "x"},
        {"a:b:c", "a", "b:c"},                  {"", "", std::nullopt},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ElementIdParts parts = split_element_id(c.id);
        EXPECT_EQ(parts.family, c.family);
        EXPECT_EQ(parts.key, c.key);
    }
}

// The family is looked up first, then the shape is compared, and the key is read last, so nope:1
// is reported as undeclared. That message names the family alone, the one about the shape the
// whole ID.
TEST(ElementIdTest, ChecksGiveTheDeclarationOrTheirMessage) {
    struct Case {
        std::string id;
        const char* answer;  // the family of the declaration, or the message
    };
    // Letters, digits and - . _ ~ must stand as they are, so %41 for A is refused, while a slash
    // must be written %2F. Escapes are judged from left to right: %zz%41 fails on its digits,
    // %41%zz on the needless escape. UTF-8 is checked last, on the decoded bytes, so "%FF " fails
    // on its space. %ED%A0%80 decodes to a surrogate, which is not valid UTF-8.
    const Case cases[] = {
        {"editor", "editor"},
        {"editor:x", "element ID \"editor:x\" has wrong static/keyed shape"},
        {"document_tab", "element ID \"document_tab\" has wrong static/keyed shape"},
        {"document_tab:notes", "document_tab"},
        {"vyr::search", "vyr::search"},
        {"vyr::search:a", "element ID \"vyr::search:a\" has wrong static/keyed shape"},
        {"nope:1", "undeclared element ID \"nope\""},
        {"", "undeclared element ID \"\""},
        {":x", "undeclared element ID \"\""},
        {"we\"ird\\:k", "undeclared element ID \"we\\\"ird\\\\\""},
        {"line\nbreak", "undeclared element ID \"line\\nbreak\""},
        {"document_tab:", "document_tab"},
        {"document_tab:a%20b", "document_tab"},
        {"document_tab:a b", "noncanonical element key; use percent-encoded UTF-8"},
        {"document_tab:a%2fb", "element key escapes require uppercase hexadecimal"},
        {"document_tab:a%zzb", "element key escapes require uppercase hexadecimal"},
        {"document_tab:%41", "unnecessary element key escape"},
        {"document_tab:%7E", "unnecessary element key escape"},
        {"document_tab:a%2", "noncanonical element key; use percent-encoded UTF-8"},
        {"document_tab:%", "noncanonical element key; use percent-encoded UTF-8"},
        {"document_tab:%C3%A9", "document_tab"},
        {"document_tab:\xC3\xA9", "noncanonical element key; use percent-encoded UTF-8"},
        {"document_tab:%C3", "element key is not UTF-8"},
        {"document_tab:%FF", "element key is not UTF-8"},
        {"document_tab:%ED%A0%80", "element key is not UTF-8"},
        {"document_tab:a:b", "noncanonical element key; use percent-encoded UTF-8"},
        {"document_tab:a/b", "noncanonical element key; use percent-encoded UTF-8"},
        {"document_tab:a%2Fb", "document_tab"},
        {"document_tab:-._~09AZaz", "document_tab"},
        {"document_tab:%zz%41", "element key escapes require uppercase hexadecimal"},
        {"document_tab:%41%zz", "unnecessary element key escape"},
        {"document_tab:%FF ", "noncanonical element key; use percent-encoded UTF-8"},
    };
    auto decls = declarations();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto answer = check_element_key(decls, c.id);
        // Success and failure are folded into one text, so a row also fails when the outcome is of
        // the wrong kind.
        EXPECT_EQ(answer ? (*answer)->family : answer.error().message, c.answer);
    }
}

// The result lists element IDs in a fixed order and leaves out other texts, such as menu titles,
// key names and routes.
TEST(ElementIdTest, StepsNameTheirElements) {
    using V = std::vector<std::string>;
    EXPECT_EQ(step_element_ids(steps::AssertFrame{.id = "a", .relative_to = "b"}), (V{"a", "b"}));
    EXPECT_EQ(step_element_ids(steps::ContextMenu{.id = "c", .item_id = "d", .item = "Copy"}), (V{"c", "d"}));
    // The item of a toolbar step is an element ID, unlike the item of a menu step on the next
    // line, which is a title.
    EXPECT_EQ(step_element_ids(steps::Toolbar{.item = "save"}), (V{"save"}));
    EXPECT_EQ(step_element_ids(steps::Menu{.item = "Open"}), V{});
    EXPECT_EQ(step_element_ids(steps::Menu{.id = "m"}), (V{"m"}));
    EXPECT_EQ(step_element_ids(steps::Key{.key = "a"}), V{});
    EXPECT_EQ(step_element_ids(steps::Key{.key = "a", .id = "editor"}), (V{"editor"}));
    EXPECT_EQ(step_element_ids(steps::Tap{.id = "document_tab:x"}), (V{"document_tab:x"}));
    // The row and the parent are not reported, just the tree itself.
    EXPECT_EQ(step_element_ids(steps::TreeMove{.id = "t", .row = "r", .parent = "p"}), (V{"t"}));
    EXPECT_EQ(step_element_ids(steps::Navigate{.route = "/x"}), V{});
    EXPECT_EQ(step_element_ids(steps::Undo{}), V{});
}

}  // namespace
