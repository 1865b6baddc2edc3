// A person's keys and the Edit menu's actions as the piece sends them to its view.

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "vyr/webview/edit.hpp"

namespace {

using namespace vyr::webview;

// Roles 0 to 3 map to an action; 4, the first value past them, and 255, the largest a byte holds,
// must give nothing.
TEST(EditAction, RolesNameTheirActions) {
    const std::pair<std::uint8_t, std::optional<EditAction>> cases[] = {
        {0, EditAction::Cut},       {1, EditAction::Copy}, {2, EditAction::Paste},
        {3, EditAction::SelectAll}, {4, std::nullopt},     {255, std::nullopt},
    };
    // The role is cast to int for the failure message, since a uint8_t would print as a character.
    for (auto [role, action] : cases) EXPECT_EQ(edit_action_of_role(role), action) << int(role);
}

class WebKeys : public webview_test::UiFixture {
protected:
    // Collects the key commands in order and checks on the way that everything sent, of whatever
    // type, went to view {9, 2}.
    std::vector<cmd::Key> keys() {
        std::vector<cmd::Key> out;
        for (const auto& s : sent_) {
            EXPECT_EQ(s.view, (ViewNode{9, 2}));
            if (const auto* key = std::get_if<cmd::Key>(&s.command)) out.push_back(*key);
        }
        return out;
    }
};

TEST_F(WebKeys, EditActionsPressTheirChordsOnTheMountedViewOnly) {
    EXPECT_FALSE(webview_edit_action(state_, EditAction::Paste));
    EXPECT_TRUE(sent_.empty());

    mount({9, 2});
    for (EditAction action : {EditAction::SelectAll, EditAction::Cut, EditAction::Copy, EditAction::Paste})
        EXPECT_TRUE(webview_edit_action(state_, action));
    // Each action yields two commands that differ only in their third field, 0 and then 2, and
    // carry no text, so the chord types nothing by itself.
    const std::vector<cmd::Key> want = {
        {"a", std::nullopt, 0, 2}, {"a", std::nullopt, 2, 2}, {"x", std::nullopt, 0, 2}, {"x", std::nullopt, 2, 2},
        {"c", std::nullopt, 0, 2}, {"c", std::nullopt, 2, 2}, {"v", std::nullopt, 0, 2}, {"v", std::nullopt, 2, 2},
    };
    EXPECT_EQ(keys(), want);

    // Clearing the node counts as unmounting: the action returns false and the number of sent
    // commands stays the same.
    state_.node.set(std::nullopt);
    EXPECT_FALSE(webview_edit_action(state_, EditAction::Copy));
    EXPECT_EQ(sent_.size(), want.size());
}

TEST_F(WebKeys, TextIsTypedOneKeyPressPerCharacter) {
    webview_type_text({9, 2}, "a\u00E9\r\n\tb\n");
    const std::vector<cmd::Key> want = {
        // clang-format off
        {"a", "a", 0, 0},          {"a", std::nullopt, 2, 0},          {"\u00E9", "\u00E9", 0, 0},
        {"\u00E9", std::nullopt, 2, 0}, {"Enter", std::nullopt, 0, 0}, {"Enter", std::nullopt, 2, 0},
        {"Tab", std::nullopt, 0, 0}, {"Tab", std::nullopt, 2, 0},        {"b", "b", 0, 0},
        {"b", std::nullopt, 2, 0},  {"Enter", std::nullopt, 0, 0},      {"Enter", std::nullopt, 2, 0},
        // clang-format on
    };
    EXPECT_EQ(keys(), want);
    sent_.clear();
    // The last two payload values pass unchanged into the command, and the absent text stays
    // absent even though a key character is given.
    webview_key({9, 2}, "z", vyr::core::KeyEventPayload{std::nullopt, 'z', 1, 2});
    EXPECT_EQ(keys(), (std::vector<cmd::Key>{{"z", std::nullopt, 1, 2}}));
}

}  // namespace
