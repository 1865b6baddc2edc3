/*
 * Keeps one WinuiToolkitState per thread, built at the first toolkit_state() call, and reads and
 * edits its tables for the rest of the toolkit. The helpers borrow a table only around their own
 * access. view_menu_items also calls out to a menu's builder, so it borrows twice, before and
 * after the call.
 */
#include "vyr/winui/toolkit_state.hpp"

#include <algorithm>
#include <utility>

#include "vyr/process/panic.hpp"

namespace vyr::winui {

namespace {

// Trivially destructible, so it can still be read while the thread's other values go.
thread_local bool state_gone = false;

struct StateHolder {
    WinuiToolkitState state;
    // The destructor body runs before the member is destroyed, so the flag is already set while
    // the tables go. A destructor in them that calls toolkit_state() panics instead of reaching
    // half-destroyed state.
    ~StateHolder() { state_gone = true; }
};

}  // namespace

WinuiToolkitState& toolkit_state() {
    if (state_gone) {
        vyr::panic("cannot access a Thread Local Storage value during or after destruction: AccessError");
    }
    thread_local StateHolder holder;
    return holder.state;
}

void loaded_views_clear() { toolkit_state().loaded_views.borrow()->clear(); }

void text_echo_set(NativeViewKey key, std::string text) {
    (*toolkit_state().text_echoes.borrow())[key] = std::move(text);
}

bool take_text_echo(NativeViewKey key, std::string_view text) {
    auto echoes = toolkit_state().text_echoes.borrow();
    auto it = echoes->find(key);
    if (it == echoes->end()) return false;
    // A match keeps the entry. With "ab" stored, "ab" gives true however often it comes; "abc"
    // gives false and erases, after which "ab" gives false too.
    if (it->second == text) return true;
    echoes->erase(it);
    return false;
}

std::optional<std::string> label_selection_text(NativeViewKey key) {
    auto texts = toolkit_state().selectable_label_texts.borrow();
    if (auto it = texts->find(key); it != texts->end()) return it->second;
    return std::nullopt;
}

std::variant<NoMenuHandler, StaleMenu, ViewMenuItems> view_menu_items(NativeViewKey key) {
    std::optional<ViewMenu> entry;
    {
        auto menus = toolkit_state().view_menus.borrow();
        if (auto it = menus->find(key); it != menus->end()) entry = it->second;
    }
    if (!entry) return NoMenuHandler{};
    // The build runs with the table released: it may register views itself.
    std::optional<std::vector<vyr::core::MenuItem>> items = entry->items ? entry->items() : std::nullopt;
    if (!items || items->empty()) return StaleMenu{};
    auto menus = toolkit_state().view_menus.borrow();
    auto it = menus->find(key);
    // The build may have removed or replaced the menu, so its items count only if view and
    // registration are unchanged.
    if (it == menus->end() || it->second.view != entry->view || it->second.registration != entry->registration)
        return StaleMenu{};
    return ViewMenuItems{entry->view, std::move(*items)};
}

void covers_reset() {
    auto& state = toolkit_state();
    state.presented_covers.borrow()->clear();
    state.sheet_covers.borrow()->clear();
}

}  // namespace vyr::winui

namespace vyr::winui {

std::optional<NativeViewKey> view_key_of(void* view) {
    auto keys = toolkit_state().view_keys.borrow();
    if (auto it = keys->find(view); it != keys->end()) return it->second;
    return std::nullopt;
}

}  // namespace vyr::winui
