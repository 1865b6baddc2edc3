// The edit actions a window's menu asks of a web view.

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "vyr/webview/edit.hpp"

namespace {

using namespace vyr::webview;

TEST(EditAction, RolesNameTheirActions) {
    const std::pair<std::uint8_t, std::optional<EditAction>> cases[] = {
        {0, EditAction::Cut}, {1, EditAction::Copy}, {2, EditAction::Paste}, {3, EditAction::SelectAll},
        {4, std::nullopt},    {255, std::nullopt},
    };
    for (auto [role, action] : cases) EXPECT_EQ(edit_action_of_role(role), action) << int(role);
}

class EditActionView : public webview_test::UiFixture {};

TEST_F(EditActionView, GoesToTheMountedViewOnly) {
    EXPECT_FALSE(webview_edit_action(state_, EditAction::Paste));
    EXPECT_TRUE(sent_.empty());

    mount({9, 2});
    for (EditAction action : {EditAction::SelectAll, EditAction::Cut, EditAction::Paste}) {
        EXPECT_TRUE(webview_edit_action(state_, action));
        ASSERT_FALSE(sent_.empty());
        EXPECT_EQ(sent_.back().view, (ViewNode{9, 2}));
        const auto* edit = std::get_if<cmd::Edit>(&sent_.back().command);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->action, static_cast<std::uint8_t>(action));
    }
    EXPECT_EQ(sent_.size(), 3u);

    state_.node.set(std::nullopt);
    EXPECT_FALSE(webview_edit_action(state_, EditAction::Copy));
    EXPECT_EQ(sent_.size(), 3u);
}

}  // namespace
