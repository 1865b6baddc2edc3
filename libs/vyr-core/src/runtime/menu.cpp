/*
 * Composes the application's menu bar, maps numeric action ids to handlers and supplies the shared
 * edit and undo commands. A menu item carries just an id; menu_invoke_action looks up its handler
 * and runs it in a reactive batch. menu_bar_arrange orders menus for a placement. menu_bar_compose
 * fills in application items, then compares the result with the installed bar and either keeps the
 * old ids or sends a new model to the tree. State lives in thread-local cells, so registering,
 * composing and invoking belong on one thread. Id 0 means that there is no action.
 */
#include "vyr/core/runtime/menu.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/reactive/effect.hpp"

namespace vyr::core {

namespace {

constexpr std::string_view kLogTarget = "vyr_core::menu";

// The role keys as one string with a table of lengths.
constexpr std::string_view kRoleKeys =
    "vyr_cutvyr_copyvyr_pastevyr_select_allvyr_undovyr_redovyr_deletevyr_aboutvyr_quitvyr_preferences"
    "vyr_minimizevyr_closevyr_fullscreenvyr_new_windowvyr_check_for_updates";
// The entries follow the order of the keys above, which is also the order of the role numbers. A
// changed key needs its length changed too, or it and the keys after it are cut at the wrong
// places.
constexpr std::array<std::uint8_t, kMenuRoleCount> kRoleKeyLengths{7, 8, 9, 14, 8, 8, 10, 9, 8, 15, 12, 9, 14, 14, 21};
// Shortcut letters of cut, copy, paste, select_all, undo and redo (at the role's
// number up to undo), preferences and new_window.
constexpr std::string_view kRoleLetters = "xcvaz,n";
constexpr std::size_t kUndoLetter = 4, kPreferencesLetter = 5, kNewWindowLetter = 6;

struct ActionMap {
    std::unordered_map<std::uint64_t, MenuActionHandler> handlers;
    // Starts at 1 because 0 stands for "no action" throughout.
    std::uint64_t next = 1;
};

struct Commands {
    std::array<std::uint64_t, 4> edit{};  // 0: not created yet
    std::array<std::uint64_t, 2> undo{};
    std::array<std::uint64_t, 4> app{};
    std::function<void(std::uint8_t)> edit_runner;
    std::function<void(std::uint8_t)> undo_runner;
};

struct Installed {
    std::vector<MenuItem> bar;
    // The non-zero ids found in bar, kept so that the next compose knows which handlers it may
    // drop.
    std::vector<std::uint64_t> ids;
};

struct ShortcutMenu {
    ShortcutSource source;
    std::vector<MenuItem> extra;
    std::function<void(std::vector<MenuItem>)> sink;
    // Remembers whether the last menu_bar_install produced items, so that a list which has become
    // empty is still sent once.
    bool was_non_empty = false;
};

// Code here copies what it needs out of a cell and calls handlers, runners, sources and sinks
// after with() has returned, because they may come back into these functions and borrow the same
// cell.
thread_local vyr::process::BorrowCell<ActionMap> action_map{"the menu action map"};
thread_local vyr::process::BorrowCell<Commands> commands{"the menu commands"};
thread_local vyr::process::BorrowCell<Installed> installed{"the installed menu bar"};
thread_local vyr::process::BorrowCell<ShortcutMenu> shortcut_menu{"the shortcut menu"};

// ---- structure ---------------------------------------------------------------

template <bool WithIds>
bool items_equal(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Comparing the variant index first means that the std::get calls on b cannot throw. Two
        // separators are equal by their index alone.
        if (a[i].value.index() != b[i].value.index()) return false;
        if (auto* x = std::get_if<MenuAction>(&a[i].value)) {
            const auto& y = std::get<MenuAction>(b[i].value);
            if (x->label != y.label || x->secondary != y.secondary || x->shortcut != y.shortcut ||
                x->enabled != y.enabled || x->checked != y.checked || x->icon != y.icon || x->role != y.role)
                return false;
            // Without ids, two builds of the same menu that differ just in their handler ids count
            // as equal, which lets menu_bar_compose leave the native menu alone.
            if (WithIds && x->action != y.action) return false;
        } else if (auto* s = std::get_if<MenuSubmenu>(&a[i].value)) {
            const auto& t = std::get<MenuSubmenu>(b[i].value);
            if (s->title != t.title || s->kind != t.kind || !items_equal<WithIds>(s->items, t.items)) return false;
        }
    }
    return true;
}

template <class F>
void walk_actions(std::vector<MenuItem>& items, F&& f) {
    // Visits actions depth first in display order; this overload lets the callback change them in
    // place.
    for (MenuItem& item : items) {
        if (auto* a = std::get_if<MenuAction>(&item.value)) f(*a);
        else if (auto* s = std::get_if<MenuSubmenu>(&item.value)) walk_actions(s->items, f);
    }
}

template <class F>
void walk_actions(const std::vector<MenuItem>& items, F&& f) {
    for (const MenuItem& item : items) {
        if (auto* a = std::get_if<MenuAction>(&item.value)) f(*a);
        else if (auto* s = std::get_if<MenuSubmenu>(&item.value)) walk_actions(s->items, f);
    }
}

// Adopts the installed ids into `fresh`, pair by pair (same structure assumed).
void adopt_ids(std::vector<MenuItem>& fresh, const std::vector<MenuItem>& old) {
    // old is indexed with positions from fresh, and std::get expects the same kind there, so
    // callers must have checked menu_items_same_structure first.
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (auto* a = std::get_if<MenuAction>(&fresh[i].value)) {
            const auto& b = std::get<MenuAction>(old[i].value);
            if (a->action != b.action && a->action != 0 && b.action != 0) {
                // If the fresh item has id 12 and the installed one 5, the handler of 12 moves to
                // key 5 and replaces the old one. The native item, still wired to 5, then runs the
                // new handler. With 0 on either side there is no pair to join.
                menu_action_rename(a->action, b.action);
                a->action = b.action;
            }
        } else if (auto* s = std::get_if<MenuSubmenu>(&fresh[i].value)) {
            adopt_ids(s->items, std::get<MenuSubmenu>(old[i].value).items);
        }
    }
}

std::vector<std::uint64_t> collect_ids(const std::vector<MenuItem>& items) {
    std::vector<std::uint64_t> ids;
    walk_actions(items, [&](const MenuAction& a) {
        if (a.action != 0) ids.push_back(a.action);
    });
    return ids;
}

// Lower case for the scripts the framework's catalogs use; other text stays.
char32_t lower_char(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178) {
        // From 0x139 to 0x148 and from 0x179 to 0x17E the capitals have odd code points, elsewhere
        // in this block even ones: 0x139 becomes 0x13A and 0x100 becomes 0x101. The code points
        // excluded above do not follow this pairing.
        bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (odd_upper ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
        return c;
    }
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    // These capitals lie 80 below their small letters, not 32: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

std::string lower_text(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = vyr::process::utf8_char_at(text, i);
        // A byte that does not decode is copied unchanged and skipped by one, so the loop moves on
        // and no text is lost.
        if (!c) {
            out += text[i++];
            continue;
        }
        vyr::process::utf8_append(out, lower_char(c->code_point));
        i += c->length;
    }
    return out;
}

// Labelled in the current locale: the native layer's own defaults are English.
MenuItem role_item(MenuRole role, std::uint64_t action = 0) {
    MenuAction a;
    a.role = static_cast<std::uint8_t>(role);
    a.label = vyr::l10n_ui::l10n_tr(menu_role_key(a.role));
    // With 0 the item has a role but no handler of its own; menu_bar_compose can later fill in an
    // id for Preferences, About and CheckForUpdates.
    a.action = action;
    return MenuItem{std::move(a)};
}

std::optional<std::string_view> standard_title_key(std::uint8_t kind) {
    switch (static_cast<MenuKind>(kind)) {
        case MenuKind::File: return "vyr_file";
        case MenuKind::Edit: return "vyr_edit";
        case MenuKind::View: return "vyr_view";
        case MenuKind::Window: return "vyr_window";
        case MenuKind::Help: return "vyr_help";
        case MenuKind::AppMenu: break;  // the application menu has no title of its own
    }
    return std::nullopt;
}

void run_edit(std::uint8_t role) {
    // The runner is looked up when the command runs, not when it is created, so a command made
    // before menu_edit_runners_install still reaches the runner. The copy stays valid if the
    // runner installs another one while it runs.
    auto runner = commands.with([](Commands& c) { return c.edit_runner; });
    if (!runner) return hook_missing("edit_command_hook_call");
    vyr::reactive::reactive_batch_core_a([&] { runner(role); });
}

void run_undo(std::uint8_t kind) {
    auto runner = commands.with([](Commands& c) { return c.undo_runner; });
    if (!runner) return hook_missing("undo_hook_call");
    vyr::reactive::reactive_batch_core_a([&] { runner(kind); });
}

std::vector<std::uint64_t> standard_ids() {
    return commands.with([](Commands& c) {
        // Slots that are not set yet come along as 0; the caller filters them out.
        std::vector<std::uint64_t> ids(c.app.begin(), c.app.end());
        ids.insert(ids.end(), c.undo.begin(), c.undo.end());
        ids.insert(ids.end(), c.edit.begin(), c.edit.end());
        return ids;
    });
}

}  // namespace

bool menu_items_same_structure(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
    return items_equal<false>(a, b);
}
bool menu_items_equal(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
    return items_equal<true>(a, b);
}

std::string_view menu_role_key(std::uint8_t role) {
    if (role >= kMenuRoleCount) return {};
    std::size_t offset = 0;
    // Role 2 skips 7 + 8 = 15 characters and takes the next 9, which gives "vyr_paste". A number
    // past the last role has already returned an empty key.
    for (std::uint8_t r = 0; r < role; ++r) offset += kRoleKeyLengths[r];
    return kRoleKeys.substr(offset, kRoleKeyLengths[role]);
}

std::optional<MenuShortcut> menu_role_shortcut(std::uint8_t role) {
    auto primary = [](std::size_t letter, std::uint32_t more = 0) {
        return MenuShortcut{std::string(1, kRoleLetters[letter]), kMenuModPrimary | more};
    };
    switch (static_cast<MenuRole>(role)) {
        case MenuRole::Cut:
        case MenuRole::Copy:
        case MenuRole::Paste:
        case MenuRole::SelectAll:
        // For these five roles the role number is the index of the letter, so their enum order and
        // the start of kRoleLetters must stay in step.
        case MenuRole::Undo: return primary(role);
        // Redo has no letter of its own: it uses the one for undo and adds Shift.
        case MenuRole::Redo: return primary(kUndoLetter, kMenuModShift);
        case MenuRole::Preferences: return primary(kPreferencesLetter);
        case MenuRole::NewWindow: return primary(kNewWindowLetter);
        default: return std::nullopt;
    }
}

// ---- action map --------------------------------------------------------------

std::uint64_t command_handler_new(MenuActionHandler handler) {
    return action_map.with([&](ActionMap& m) {
        std::uint64_t id = m.next;
        // After the largest value the counter goes back to 1 and skips 0, which must not become a
        // handler id.
        m.next = m.next == ~std::uint64_t{0} ? 1 : m.next + 1;
        m.handlers[id] = std::move(handler);
        return id;
    });
}

std::uint64_t command_handler_new(std::function<void()> callback) {
    // Adapts a callback without arguments by ignoring the id. An empty callback still gets an
    // entry, so invoking it does nothing and logs no warning.
    return command_handler_new(
        std::make_shared<const std::function<void(std::uint64_t)>>([cb = std::move(callback)](std::uint64_t) {
            if (cb) cb();
        }));
}

MenuActionHandler menu_action_lookup(std::uint64_t id) {
    // Returns shared ownership, so a handler that removes or renames its own id while it runs is
    // not destroyed under its caller. An unknown id gives null.
    return action_map.with([&](ActionMap& m) -> MenuActionHandler {
        auto it = m.handlers.find(id);
        return it == m.handlers.end() ? nullptr : it->second;
    });
}

void menu_action_remove(std::uint64_t id) {
    action_map.with([&](ActionMap& m) { m.handlers.erase(id); });
}

void menu_action_rename(std::uint64_t old_id, std::uint64_t new_id) {
    action_map.with([&](ActionMap& m) {
        auto it = m.handlers.find(old_id);
        // An unknown old id leaves the map as it is, including whatever is stored under new_id.
        if (it == m.handlers.end()) return;
        // The handler is moved out before the erase, because the erase invalidates the iterator.
        MenuActionHandler h = std::move(it->second);
        m.handlers.erase(it);
        m.handlers[new_id] = std::move(h);
    });
}

void menu_invoke_action(std::uint64_t id) {
    MenuActionHandler handler = menu_action_lookup(id);
    if (!handler) {
        vyr::process::log_warn(kLogTarget,
                               "menu action {} has no handler — the build that registered it was disposed and "
                               "whatever is still wired to it (an app menu, a context menu, a nav-bar action) was "
                               "not updated. The native side needs the NEW id.",
                               id);
        return;
    }
    vyr::reactive::reactive_batch_core_a([&] { (*handler)(id); });
}

// ---- standard commands -------------------------------------------------------

std::uint64_t shared_edit_command(std::uint8_t role) {
    std::uint8_t r = role <= 3 ? role : 0;
    // The command is created on first use and its id reused afterwards, so menus that ask for the
    // same role share one handler. The cell is released before command_handler_new runs and
    // borrowed again to store the id.
    std::uint64_t id = commands.with([&](Commands& c) { return c.edit[r]; });
    if (id != 0) return id;
    id = command_handler_new([r] { run_edit(r); });
    commands.with([&](Commands& c) { c.edit[r] = id; });
    return id;
}

std::uint64_t shared_undo_command(std::uint8_t kind) {
    // The lowest bit picks one of the two slots, so the index stays in range for whatever kind is
    // passed.
    std::uint8_t k = kind & 1;
    std::uint64_t id = commands.with([&](Commands& c) { return c.undo[k]; });
    if (id != 0) return id;
    id = command_handler_new([k] { run_undo(k); });
    commands.with([&](Commands& c) { c.undo[k] = id; });
    return id;
}

void menu_edit_runners_install(std::function<void(std::uint8_t)> edit, std::function<void(std::uint8_t)> undo) {
    // Both runners are replaced together; passing an empty function removes that runner, and its
    // command then reports a missing hook.
    commands.with([&](Commands& c) {
        c.edit_runner = std::move(edit);
        c.undo_runner = std::move(undo);
    });
}

void app_handler_register(AppHandler which, std::uint64_t id) {
    // Registering 0 clears the slot, since readers take 0 to mean that no handler exists.
    commands.with([&](Commands& c) { c.app[static_cast<std::size_t>(which)] = id; });
}
std::uint64_t app_handler(AppHandler which) {
    return commands.with([&](Commands& c) { return c.app[static_cast<std::size_t>(which)]; });
}
std::uint64_t app_about_handler() { return app_handler(AppHandler::About); }
std::uint64_t app_new_window_handler() { return app_handler(AppHandler::NewWindow); }
std::uint64_t app_preferences_handler() { return app_handler(AppHandler::Preferences); }
std::uint64_t app_check_updates_handler() { return app_handler(AppHandler::CheckForUpdates); }

// ---- composing the bar -------------------------------------------------------

bool menu_title_equal(std::string_view a, std::string_view b) {
    // Removes the '&' marks first, then trims and lowers the rest, so " &File" and "file" both
    // become "file".
    auto norm = [](std::string_view t) {
        std::string s;
        for (char c : t)
            if (c != '&') s += c;
        return lower_text(vyr::process::trim_white_space(s));
    };
    return norm(a) == norm(b);
}

// Looks for one standard menu in three steps: a supplied menu of that kind, then an application
// menu with the localized title, then a built default. A match is moved out of its list, so the
// caller cannot place it a second time. No value means that the bar goes without this menu.
std::optional<MenuItem> standard_menu(std::uint8_t kind, std::vector<MenuItem>& supplied,
                                      std::vector<MenuItem>& app_menus, std::uint8_t placement) {
    for (auto it = supplied.begin(); it != supplied.end(); ++it) {
        auto* s = std::get_if<MenuSubmenu>(&it->value);
        if (s && s->kind == kind) {
            MenuItem taken = std::move(*it);
            supplied.erase(it);
            return taken;
        }
    }
    auto key = standard_title_key(kind);
    // The application menu has no title to compare, so it can come from the supplied list alone.
    if (!key) return std::nullopt;
    std::string title = vyr::l10n_ui::l10n_tr(*key);
    for (auto it = app_menus.begin(); it != app_menus.end(); ++it) {
        auto* s = std::get_if<MenuSubmenu>(&it->value);
        if (s && menu_title_equal(s->title, title)) {
            MenuItem taken = std::move(*it);
            app_menus.erase(it);
            return taken;
        }
    }
    MenuSubmenu menu{std::move(title), {}, kMenuKindNone};
    switch (static_cast<MenuKind>(kind)) {
        case MenuKind::Edit:
            menu.items.push_back(role_item(MenuRole::Undo));
            menu.items.push_back(role_item(MenuRole::Redo));
            menu.items.push_back(MenuItem{MenuSeparator{}});
            // These items carry roles without action ids, as do Undo and Redo above.
            for (MenuRole r : {MenuRole::Cut, MenuRole::Copy, MenuRole::Paste, MenuRole::Delete, MenuRole::SelectAll})
                menu.items.push_back(role_item(r));
            break;
        case MenuKind::View: menu.items.push_back(role_item(MenuRole::Fullscreen)); break;
        case MenuKind::Help:
            // A Help menu built for WindowAndHelp stays empty here. In the other placements it
            // gets About, and CheckForUpdates as well once a handler for it is registered.
            if (static_cast<MenuPlacement>(placement) != MenuPlacement::WindowAndHelp) {
                menu.items.push_back(role_item(MenuRole::About, app_about_handler()));
                if (std::uint64_t updates = app_check_updates_handler())
                    menu.items.push_back(role_item(MenuRole::CheckForUpdates, updates));
            }
            break;
        default: return std::nullopt;  // File, Window and the application menu have no default
    }
    return MenuItem{std::move(menu)};
}

std::vector<MenuItem> menu_bar_arrange(std::uint8_t placement, std::vector<MenuItem> menus) {
    std::vector<MenuItem> supplied, app;
    for (MenuItem& item : menus) {
        // A menu with a kind goes to the supplied list; plain menus, and top-level items that are
        // no submenu, go to the application list in their given order.
        auto* s = std::get_if<MenuSubmenu>(&item.value);
        (s && s->kind != kMenuKindNone ? supplied : app).push_back(std::move(item));
    }
    // Takes menus out of both lists as it goes, so lead and trail must be complete before the
    // leftovers are appended.
    auto standard = [&](std::initializer_list<MenuKind> kinds) {
        std::vector<MenuItem> out;
        for (MenuKind k : kinds)
            if (auto m = standard_menu(static_cast<std::uint8_t>(k), supplied, app, placement))
                out.push_back(std::move(*m));
        return out;
    };
    std::vector<MenuItem> lead = standard({MenuKind::File, MenuKind::Edit, MenuKind::View});
    std::vector<MenuItem> trail;
    switch (static_cast<MenuPlacement>(placement)) {
        case MenuPlacement::WindowAndHelp: trail = standard({MenuKind::Window, MenuKind::Help}); break;
        case MenuPlacement::AppMenuAndHelp: trail = standard({MenuKind::AppMenu, MenuKind::Help}); break;
        default: trail = standard({MenuKind::Help}); break;
    }
    std::vector<MenuItem> out = std::move(lead);
    // Application menus stand between lead and trail. Supplied menus that the placement did not
    // ask for, such as a Window menu outside WindowAndHelp, come last instead of being lost. With
    // just a "Tools" menu given, WindowAndHelp yields Edit, View, Tools, Help, because File and
    // Window have no default.
    for (auto* list : {&app, &trail, &supplied})
        for (MenuItem& item : *list) out.push_back(std::move(item));
    return out;
}

void menu_bar_compose(std::vector<MenuItem> menus) {
    // Without a preferences handler the menus are left as they are, and no Preferences item is
    // added.
    if (std::uint64_t prefs = app_preferences_handler()) {
        bool found = false;
        std::function<void(std::vector<MenuItem>&)> walk = [&](std::vector<MenuItem>& items) {
            for (MenuItem& item : items) {
                // Stops the search at the first Preferences item, in outer levels too. An action
                // that this item already has is kept.
                if (found) return;
                if (auto* a = std::get_if<MenuAction>(&item.value)) {
                    if (a->role == static_cast<std::uint8_t>(MenuRole::Preferences)) {
                        found = true;
                        if (a->action == 0) a->action = prefs;
                    }
                } else if (auto* s = std::get_if<MenuSubmenu>(&item.value)) {
                    walk(s->items);
                }
            }
        };
        walk(menus);
        if (!found) {
            MenuItem p = role_item(MenuRole::Preferences, prefs);
            std::get<MenuAction>(p.value).shortcut =
                menu_role_shortcut(static_cast<std::uint8_t>(MenuRole::Preferences));
            // The new item goes to the end of the first submenu behind a separator, or to the top
            // level when there is no submenu.
            std::vector<MenuItem>* into = &menus;
            for (MenuItem& item : menus)
                if (auto* s = std::get_if<MenuSubmenu>(&item.value)) {
                    into = &s->items;
                    break;
                }
            into->push_back(MenuItem{MenuSeparator{}});
            into->push_back(std::move(p));
        }
    }

    std::vector<MenuItem> extra;
    for (auto [role, id] : {std::pair{MenuRole::About, app_about_handler()},
                            std::pair{MenuRole::CheckForUpdates, app_check_updates_handler()}}) {
        if (id == 0) continue;
        bool carried = false;
        walk_actions(menus, [&](MenuAction& a) {
            // An item with the role but no action gets the id first, so the next test already sees
            // it as carried. An item that uses the id under another role counts as well, which
            // avoids a duplicate entry.
            if (a.role == static_cast<std::uint8_t>(role) && a.action == 0) a.action = id;
            if (a.action == id) carried = true;
        });
        if (!carried) extra.push_back(role_item(role, id));
    }
    if (!extra.empty()) {
        std::string help = vyr::l10n_ui::l10n_tr("vyr_help");
        for (MenuItem& item : menus) {
            auto* s = std::get_if<MenuSubmenu>(&item.value);
            // A Help menu is known by its kind or by its localized title, since a menu built by
            // standard_menu carries no kind. The first match takes all the extra items.
            if (s && (s->kind == static_cast<std::uint8_t>(MenuKind::Help) || menu_title_equal(s->title, help))) {
                for (MenuItem& e : extra) s->items.push_back(std::move(e));
                break;
            }
        }
    }

    std::vector<MenuItem> previous = installed.with([](Installed& i) { return i.bar; });
    // With an equal structure the tree is not told anything. Its items keep their ids and
    // adopt_ids puts the new handlers behind them, so the ids are collected after the adoption.
    if (menu_items_same_structure(menus, previous)) {
        adopt_ids(menus, previous);
        installed.with([&](Installed& i) {
            i.ids = collect_ids(menus);
            i.bar = std::move(menus);
        });
        return;
    }

    std::vector<std::uint64_t> fresh = collect_ids(menus);
    std::unordered_set<std::uint64_t> keep(fresh.begin(), fresh.end());
    // Standard ids are kept even when the new bar does not show them: shared_edit_command and its
    // siblings hand out the stored id again without creating a new handler.
    for (std::uint64_t id : standard_ids())
        if (id != 0) keep.insert(id);
    std::vector<std::uint64_t> old_ids = installed.with([](Installed& i) { return i.ids; });
    // With old ids 5 and 6 and new ids 6 and 9, just the handler of 5 is removed, and that one
    // also stays if it is a standard id.
    for (std::uint64_t id : old_ids)
        if (!keep.count(id)) menu_action_remove(id);

    // The model gets its own copy of the menus here, because the originals are moved into the
    // installed state next.
    auto model = std::make_shared<MenuModel>(MenuModel{menus});
    installed.with([&](Installed& i) {
        i.ids = std::move(fresh);
        i.bar = std::move(menus);
    });
    // The bar has been recorded by now, so menu_bar_snapshot and the next comparison work without
    // a tree too.
    if (!tree_installed()) return;
    // The closure owns the model, so it may run after this call has returned.
    run_or_defer([model = std::shared_ptr<const MenuModel>(std::move(model))] {
        with_tree([&](TreeOps& t) { t.tree_set_menu_bar(t.tree_root(), model); });
    });
}

std::vector<MenuItem> menu_bar_snapshot() {
    return installed.with([](Installed& i) { return i.bar; });
}

void menu_shortcut_source_install(ShortcutSource source) {
    shortcut_menu.with([&](ShortcutMenu& s) { s.source = std::move(source); });
}
void menu_extra_shortcut_items_set(std::vector<MenuItem> items) {
    shortcut_menu.with([&](ShortcutMenu& s) { s.extra = std::move(items); });
}
void menu_shortcut_menu_sink_install(std::function<void(std::vector<MenuItem>)> sink) {
    shortcut_menu.with([&](ShortcutMenu& s) { s.sink = std::move(sink); });
}

void menu_bar_install() {
    // source and extra are copied out so that source() runs outside the borrow and may itself
    // change the shortcut settings.
    auto [source, extra] = shortcut_menu.with([](ShortcutMenu& s) { return std::pair{s.source, s.extra}; });
    std::vector<MenuItem> items;
    if (source) {
        for (ShortcutEntry& entry : source()) {
            MenuAction a;
            a.label = "\tshortcut:" + entry.name;
            a.shortcut = std::move(entry.keys);
            a.action = command_handler_new(std::move(entry.command));
            items.push_back(MenuItem{std::move(a)});
        }
    }
    // The separator is added just between two groups that both have items.
    if (!items.empty() && !extra.empty()) items.push_back(MenuItem{MenuSeparator{}});
    for (MenuItem& e : extra) items.push_back(std::move(e));
    bool non_empty = !items.empty();
    // Swaps the flag and fetches the sink in one borrow; the sink is called after it has ended.
    auto [was, sink] = shortcut_menu.with([&](ShortcutMenu& s) {
        bool w = s.was_non_empty;
        s.was_non_empty = non_empty;
        return std::pair{w, s.sink};
    });
    // Three runs with 2, 0 and 0 items send the two items, then an empty list that clears the
    // menu, then nothing.
    if (!non_empty && !was) return;
    if (!sink) return hook_missing("tree_set_shortcut_menu");
    sink(std::move(items));
}

void menu_reset_for_tests() {
    // Map and commands are cleared together, because a stored command id would otherwise point to
    // a handler that is gone. Ids start again at 1, so an id kept from before the reset may come
    // to name another handler.
    action_map.with([](ActionMap& m) { m = ActionMap{}; });
    commands.with([](Commands& c) { c = Commands{}; });
    installed.with([](Installed& i) { i = Installed{}; });
    shortcut_menu.with([](ShortcutMenu& s) { s = ShortcutMenu{}; });
}

}  // namespace vyr::core
