/*
 * Converts menu descriptions into the core's menu items and keeps the bar in step with them.
 * window_set_menu_bar starts an effect that reads the description, converts it item by item and
 * hands the result to menu_bar_compose when it differs from the last one. Signals read during the
 * conversion, in labels or callbacks, become dependencies of that effect and bring it back. One
 * owner key per thread marks the running builder, so setting a new bar or resetting can dispose
 * the old one first.
 */
#include "vyr/pieces/menus.hpp"

#include <memory>

#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"

namespace vyr::pieces {

namespace core = vyr::core;

namespace {

// Holds the owner of this thread's running builder, and nothing before the first bar is set.
thread_local vyr::process::BorrowCell<std::optional<vyr::reactive::OwnerKey>> builder_owner{"the menu builder"};

// Gives the command a role runs, with 0 for none. The indexes are positions in two separate
// groups: cut, copy, paste and select all are 0 to 3, undo and redo 0 and 1.
std::uint64_t role_action(core::MenuRole role) {
    switch (role) {
        case core::MenuRole::Cut: return core::shared_edit_command(0);
        case core::MenuRole::Copy: return core::shared_edit_command(1);
        case core::MenuRole::Paste: return core::shared_edit_command(2);
        case core::MenuRole::SelectAll: return core::shared_edit_command(3);
        case core::MenuRole::Undo: return core::shared_undo_command(0);
        case core::MenuRole::Redo: return core::shared_undo_command(1);
        case core::MenuRole::About: return core::app_about_handler();
        case core::MenuRole::Preferences: return core::app_preferences_handler();
        case core::MenuRole::NewWindow: return core::app_new_window_handler();
        case core::MenuRole::CheckForUpdates: return core::app_check_updates_handler();
        default: return 0;  // carried out natively
    }
}

// Recurses with menu_standard_items, so submenus may nest to any depth. The last std::get relies
// on the two tests above having ruled out the other alternatives.
core::MenuItem convert(const MenuPieceItem& item) {
    if (auto* a = std::get_if<MenuPieceAction>(&item.value)) return menu_items_by_role(*a);
    if (std::holds_alternative<MenuPieceSeparator>(item.value)) return core::MenuItem{core::MenuSeparator{}};
    const auto& s = std::get<MenuPieceSubmenu>(item.value);
    return core::MenuItem{core::MenuSubmenu{s.title.read(), menu_standard_items(s.items),
                                            s.kind ? static_cast<std::uint8_t>(*s.kind) : core::kMenuKindNone}};
}

}  // namespace

// Called inside the builder's effect, get() makes the signal a dependency. An empty function gives
// an empty string instead of throwing bad_function_call.
std::string TextValue::read() const {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* sig = std::get_if<vyr::reactive::Signal<std::string>>(&value)) return sig->get();
    const auto& fn = std::get<std::function<std::string()>>(value);
    return fn ? fn() : std::string();
}

// The label stays empty, which makes menu_items_by_role fill in the role's translated name.
MenuPieceItem menu_role_item(core::MenuRole role) {
    MenuPieceAction a;
    a.role = role;
    return MenuPieceItem{std::move(a)};
}

MenuPieceItem menu_item_set_shortcut(MenuPieceItem item, std::string key, std::uint32_t modifiers) {
    if (auto* a = std::get_if<MenuPieceAction>(&item.value))
        a->shortcut = core::MenuShortcut{std::move(key), modifiers};
    return item;
}

// A callback of the item's own wins over its role: the role then still supplies the fallback label
// and the role number, but no command, default shortcut or availability check.
core::MenuItem menu_items_by_role(const MenuPieceAction& item) {
    core::MenuAction out;
    bool own = static_cast<bool>(item.callback);
    if (own) out.action = core::command_handler_new(item.callback);
    else if (item.role) out.action = role_action(*item.role);

    // An explicit shortcut comes first. A Copy item with its own callback and no shortcut
    // therefore gets none, not the role's default.
    if (item.shortcut) out.shortcut = item.shortcut;
    else if (item.role && !own) out.shortcut = core::menu_role_shortcut(static_cast<std::uint8_t>(*item.role));

    out.label = item.label.read();
    if (out.label.empty() && item.role)
        out.label = vyr::l10n_ui::l10n_tr(core::menu_role_key(static_cast<std::uint8_t>(*item.role)));
    if (item.secondary) out.secondary = item.secondary->read();

    // An empty function leaves the default of out.enabled untouched.
    if (auto* fixed = std::get_if<bool>(&item.enabled)) out.enabled = *fixed;
    else if (const auto& fn = std::get<std::function<bool()>>(item.enabled)) out.enabled = fn();
    // Without an application handler these two roles would do nothing when picked, so they are
    // disabled even if the item says enabled.
    if (item.role && !own) {
        if (*item.role == core::MenuRole::NewWindow && core::app_new_window_handler() == 0) out.enabled = false;
        if (*item.role == core::MenuRole::CheckForUpdates && core::app_check_updates_handler() == 0)
            out.enabled = false;
    }
    out.checked = item.checked;
    out.icon = item.icon;
    out.role = item.role ? static_cast<std::uint8_t>(*item.role) : core::kMenuRoleNone;
    return core::MenuItem{std::move(out)};
}

std::vector<core::MenuItem> menu_standard_items(const std::vector<MenuPieceItem>& items) {
    std::vector<core::MenuItem> out;
    out.reserve(items.size());
    for (const MenuPieceItem& item : items) out.push_back(convert(item));
    return out;
}

void window_set_menu_bar(MenuBarDescription menus) {
    // The key is taken out and the borrow ended before disposal, so cleanups that run during it
    // find the cell free and already empty.
    auto previous = builder_owner.with([](auto& o) { return std::exchange(o, std::nullopt); });
    if (previous) vyr::reactive::reactive_dispose_owner(*previous);
    vyr::reactive::OwnerKey owner = vyr::reactive::reactive_create_child_owner_of(vyr::reactive::reactive_root_owner());
    builder_owner.with([&](auto& o) { o = owner; });
    // Shared state, because the effect's lambda is not mutable and its captures are const, yet
    // each run has to replace the items kept from the last.
    auto last = std::make_shared<std::optional<std::vector<core::MenuItem>>>();
    vyr::reactive::reactive_with_owner(owner, [&] {
        // The locale is read for tracking alone and its value dropped: role labels come from
        // l10n_tr and must be built again after a switch.
        vyr::reactive::reactive_create_effect(
            [menus = std::move(menus), last] {
                (void)vyr::l10n_ui::l10n_current_locale().get();
                std::vector<MenuPieceItem> items;
                if (auto* fixed = std::get_if<std::vector<MenuPieceItem>>(&menus)) items = *fixed;
                else if (const auto& fn = std::get<std::function<std::vector<MenuPieceItem>()>>(menus)) items = fn();
                std::vector<core::MenuItem> result = menu_standard_items(items);
                // On the first run *last is empty, so the bar is composed even for an empty menu.
                // Later runs with equal items leave the bar alone.
                if (*last && core::menu_items_equal(result, **last)) return;
                *last = result;
                // Signals read while composing must not become dependencies, or changes unrelated
                // to the description would run the effect again.
                vyr::reactive::untrack_core([&] { core::menu_bar_compose(std::move(result)); });
            },
            0);
    });
}

void menus_reset_for_tests() {
    // A second call in a row finds the cell empty and does nothing.
    auto previous = builder_owner.with([](auto& o) { return std::exchange(o, std::nullopt); });
    if (previous) vyr::reactive::reactive_dispose_owner(*previous);
}

}  // namespace vyr::pieces
