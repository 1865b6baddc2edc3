/*
 * Checks how menu pieces, which can carry a role, a callback or a reactive value, turn into core
 * menu items and reach the menu bar. The first tests convert pieces directly and read the results
 * through act and sub. The later ones install a bar with window_set_menu_bar, change a signal or
 * the locale, drain the reactive work and then take a new snapshot of the core bar. Menu state and
 * locale outlive a single test, so the fixture resets them on both sides of it.
 */
#include <gtest/gtest.h>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/pieces/menus.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"

namespace {

using namespace vyr::pieces;
namespace core = vyr::core;

// std::get throws when the item holds another alternative, so a wrong kind of item fails the test
// instead of being misread. The reference points into the item passed in; a temporary item has to
// be read within the same full expression.
const core::MenuAction& act(const core::MenuItem& item) { return std::get<core::MenuAction>(item.value); }
const core::MenuSubmenu& sub(const core::MenuItem& item) { return std::get<core::MenuSubmenu>(item.value); }

MenuPieceItem labelled(std::string label, std::function<void()> callback = {}) {
    MenuPieceAction a;
    a.label = std::move(label);
    a.callback = std::move(callback);
    return MenuPieceItem{std::move(a)};
}

class MenuPiecesTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::menu_reset_for_tests();
        vyr::l10n_ui::l10n_current_locale().set("en");
        vyr::reactive::reactive_drain();
    }
    void TearDown() override {
        // Builders installed by the tests capture locals of the test body by reference, and those
        // are gone by now. The pieces layer is therefore reset before the locale change and the
        // drain, either of which could set off another run.
        menus_reset_for_tests();
        core::menu_reset_for_tests();
        // One test leaves the locale at "fr"; putting "en" back and draining settles that change
        // before the next test looks at English labels.
        vyr::l10n_ui::l10n_current_locale().set("en");
        vyr::reactive::reactive_drain();
    }
};

TEST_F(MenuPiecesTest, RoleItemsTakeTheRolesActionShortcutAndLabel) {
    auto items = menu_standard_items({menu_role_item(core::MenuRole::Copy), menu_role_item(core::MenuRole::Redo),
                                      menu_role_item(core::MenuRole::Delete)});
    EXPECT_EQ(act(items[0]).label, "Copy");
    EXPECT_EQ(act(items[0]).action, core::shared_edit_command(1));
    EXPECT_EQ(act(items[0]).shortcut, (core::MenuShortcut{"c", 1}));
    // The core item stores the role as a plain number, here 1 for Copy, rather than as the enum.
    EXPECT_EQ(act(items[0]).role, 1);
    EXPECT_EQ(act(items[1]).action, core::shared_undo_command(1));
    EXPECT_EQ(act(items[1]).shortcut, (core::MenuShortcut{"z", 257}));
    EXPECT_EQ(act(items[2]).action, 0u) << "delete is carried out natively";
    EXPECT_EQ(act(items[2]).shortcut, std::nullopt);
}

TEST_F(MenuPiecesTest, ARoleItemWithItsOwnCallbackKeepsIt) {
    int ran = 0;
    MenuPieceAction a;
    a.role = core::MenuRole::NewWindow;
    // With a callback of its own the item gives up what the role would supply: no shortcut
    // appears, whereas the same role without a callback gets "n" once a handler is registered.
    a.callback = [&] { ++ran; };
    auto item = menu_items_by_role(a);
    EXPECT_EQ(act(item).shortcut, std::nullopt);
    EXPECT_TRUE(act(item).enabled) << "not disabled for the missing application handler";
    core::menu_invoke_action(act(item).action);
    EXPECT_EQ(ran, 1);
}

TEST_F(MenuPiecesTest, NewWindowAndUpdatesAreDisabledWithoutTheirHandlers) {
    MenuPieceAction a;
    a.role = core::MenuRole::NewWindow;
    // Asking for enabled does not help here: with no handler registered for the role, the
    // converted item is disabled all the same.
    a.enabled = true;
    EXPECT_FALSE(act(menu_items_by_role(a)).enabled);
    a.role = core::MenuRole::CheckForUpdates;
    EXPECT_FALSE(act(menu_items_by_role(a)).enabled);
    a.role = core::MenuRole::Cut;
    // The state may be a function as well as a plain bool; the converted item holds the value it
    // returned.
    a.enabled = std::function<bool()>([] { return false; });
    EXPECT_FALSE(act(menu_items_by_role(a)).enabled) << "other roles keep the item's own state";

    // Once a handler is registered, the same role yields an enabled item that carries the
    // handler's own id, so choosing it runs the application's command directly.
    std::uint64_t id = core::command_handler_new([] {});
    core::app_handler_register(core::AppHandler::NewWindow, id);
    a.role = core::MenuRole::NewWindow;
    a.enabled = true;
    auto item = menu_items_by_role(a);
    EXPECT_TRUE(act(item).enabled);
    EXPECT_EQ(act(item).action, id);
    EXPECT_EQ(act(item).shortcut, (core::MenuShortcut{"n", 1}));
}

TEST_F(MenuPiecesTest, SubmenusKeepTheirKindAndShortcutsCanBeReplaced) {
    MenuPieceItem item = menu_item_set_shortcut(labelled("Open"), "o", 1);
    auto items = menu_standard_items(
        {MenuPieceItem{MenuPieceSubmenu{"File", {item, MenuPieceItem{MenuPieceSeparator{}}}, core::MenuKind::File}},
         MenuPieceItem{MenuPieceSubmenu{"Tools", {}, std::nullopt}}});
    EXPECT_EQ(sub(items[0]).kind, 0);
    // A submenu without a kind gets the sentinel kMenuKindNone, since 0 is already the number of
    // MenuKind::File.
    EXPECT_EQ(sub(items[1]).kind, core::kMenuKindNone);
    EXPECT_EQ(act(sub(items[0]).items[0]).shortcut, (core::MenuShortcut{"o", 1}));
    EXPECT_TRUE(std::holds_alternative<core::MenuSeparator>(sub(items[0]).items[1].value));
}

TEST_F(MenuPiecesTest, TheBarFollowsTheLocaleAndReactiveLabels) {
    // The signal is made under the root owner, outside the bar's own reactive work, so the test
    // can go on setting it after the bar is installed.
    auto label = vyr::reactive::reactive_with_owner(
        vyr::reactive::reactive_root_owner(), [] { return vyr::reactive::signal_new_core_a(std::string("One")); });
    window_set_menu_bar(std::vector<MenuPieceItem>{MenuPieceItem{MenuPieceSubmenu{
        "Edit", {menu_role_item(core::MenuRole::Copy), MenuPieceItem{MenuPieceAction{label}}}, std::nullopt}}});
    auto bar = core::menu_bar_snapshot();
    // Stops the test here when the bar is empty, because the following lines index bar[0].
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(act(sub(bar[0]).items[0]).label, "Copy");
    EXPECT_EQ(act(sub(bar[0]).items[1]).label, "One");

    // The bar was given as a fixed list, yet its role labels are looked up again when the locale
    // changes. The drain has to come before the snapshot, as it is what carries the change through
    // to the bar.
    vyr::l10n_ui::l10n_current_locale().set("fr");
    vyr::reactive::reactive_drain();
    EXPECT_EQ(act(sub(core::menu_bar_snapshot()[0]).items[0]).label, "Copier");

    label.set("Two");
    vyr::reactive::reactive_drain();
    EXPECT_EQ(act(sub(core::menu_bar_snapshot()[0]).items[1]).label, "Two");
}

TEST_F(MenuPiecesTest, AnUnchangedResultIsNotHandedOn) {
    auto tick = vyr::reactive::reactive_with_owner(vyr::reactive::reactive_root_owner(),
                                                   [] { return vyr::reactive::signal_new_core_a(0); });
    int runs = 0;
    window_set_menu_bar(std::function<std::vector<MenuPieceItem>()>([tick, &runs] {
        (void)tick.get();
        ++runs;
        return std::vector<MenuPieceItem>{
            MenuPieceItem{MenuPieceSubmenu{"Edit", {menu_role_item(core::MenuRole::Cut)}, std::nullopt}}};
    }));
    // A bar installed by someone else shows whether the builder hands its result on again.
    core::menu_bar_compose({core::MenuItem{core::MenuSubmenu{"Other", {}, core::kMenuKindNone}}});
    // The builder reads tick, so this makes it run a second time, but the menu it returns equals
    // the first. Had the result been handed on, "Edit" would have replaced "Other".
    tick.set(1);
    vyr::reactive::reactive_drain();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(sub(core::menu_bar_snapshot()[0]).title, "Other");
}

// The builder creates a new callback on each run, capturing the tick value of that run. With tick
// at 0 the callback would store 1; after tick becomes 5 it stores 6. The action id in the bar has
// to stay the same across the rerun, while invoking it must reach the newer callback.
TEST_F(MenuPiecesTest, CallbacksGetFreshIdsButTheInstalledIdsStay) {
    auto tick = vyr::reactive::reactive_with_owner(vyr::reactive::reactive_root_owner(),
                                                   [] { return vyr::reactive::signal_new_core_a(0); });
    int which = 0;
    window_set_menu_bar(std::function<std::vector<MenuPieceItem>()>([tick, &which] {
        int n = tick.get();
        return std::vector<MenuPieceItem>{
            MenuPieceItem{MenuPieceSubmenu{"File", {labelled("Go", [&which, n] { which = n + 1; })}, std::nullopt}}};
    }));
    // Installing runs the builder at once, so the id is available without a drain. It is copied
    // out to be compared after the rerun.
    std::uint64_t first = act(sub(core::menu_bar_snapshot()[0]).items[0]).action;
    tick.set(5);
    vyr::reactive::reactive_drain();
    EXPECT_EQ(act(sub(core::menu_bar_snapshot()[0]).items[0]).action, first);
    core::menu_invoke_action(first);
    EXPECT_EQ(which, 6) << "the newest callback runs under the installed id";
}

TEST_F(MenuPiecesTest, ReplacingTheBuilderDisposesThePreviousOne) {
    auto tick = vyr::reactive::reactive_with_owner(vyr::reactive::reactive_root_owner(),
                                                   [] { return vyr::reactive::signal_new_core_a(0); });
    int old_runs = 0;
    window_set_menu_bar(std::function<std::vector<MenuPieceItem>()>([tick, &old_runs] {
        (void)tick.get();
        ++old_runs;
        return std::vector<MenuPieceItem>{};
    }));
    window_set_menu_bar(std::vector<MenuPieceItem>{MenuPieceItem{MenuPieceSubmenu{"New", {}, std::nullopt}}});
    tick.set(1);
    vyr::reactive::reactive_drain();
    // The single run is the one made at installation. A second would mean the replaced builder
    // still reacts to tick, and its empty result could then wipe out the "New" menu.
    EXPECT_EQ(old_runs, 1);
    EXPECT_EQ(sub(core::menu_bar_snapshot()[0]).title, "New");
}

}  // namespace
