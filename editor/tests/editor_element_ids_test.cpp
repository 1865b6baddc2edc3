#include <gtest/gtest.h>

#include <variant>

#include "vyr/core/tree/element_id.hpp"

namespace {

// Every library of the editor declares its element IDs at load: the linked
// program's table checks without conflict to the 27 declarations.
TEST(EditorElementIds, TheLinkedTableIsCompleteAndConsistent) {
    const vyr::core::ElementRegistry& registry = vyr::core::element_registry();
    ASSERT_TRUE(std::holds_alternative<std::vector<vyr::core::OwnedElementIdDecl>>(registry))
        << std::get<std::string>(registry);
    const auto& decls = std::get<std::vector<vyr::core::OwnedElementIdDecl>>(registry);
    EXPECT_EQ(decls.size(), 27u);
    bool editor = false;
    for (const auto& d : decls) editor = editor || (d.id == "editor" && d.package == "vyr-editor");
    EXPECT_TRUE(editor);
}

}  // namespace
