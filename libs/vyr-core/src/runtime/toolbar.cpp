/*
 * Keeps toolbar descriptions and their action handlers in per-thread registries, and routes user
 * actions to the handlers. An item may be stored up to three times: in a model, in the list per
 * scope, and in its window's items. toolbar_invoke therefore writes a new value to all matching
 * copies before it calls the handler. A ToolbarScope holds a window, or is empty for the
 * application. toolbar_forget_window takes a closed window out of all the registries.
 */
#include "vyr/core/runtime/toolbar.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/reactive/effect.hpp"

namespace vyr::core {

// The explicit reference return type matters: without it the lambda would return a copy, and the
// method a reference to a dead temporary. The result is valid as long as the update.
const std::string& ToolbarUpdate::item_id() const {
    return std::visit([](const auto& v) -> const std::string& { return v.id; }, value);
}

bool operator==(const ToolbarItemSpec& a, const ToolbarItemSpec& b) {
    auto fields = [](const ToolbarItemSpec& s) {
        // std::tie compares by reference without copying. A field added to the spec must be listed
        // here too, or two specs that differ only in it count as equal. The menu is compared
        // apart, through menu_items_equal.
        return std::tie(s.id, s.title, s.tooltip, s.icon, s.kind, s.toggled, s.search_text, s.placeholder,
                        s.suggestions, s.segments, s.selected, s.action, s.enabled, s.display, s.placement);
    };
    return fields(a) == fields(b) && menu_items_equal(a.menu, b.menu);
}

// Applies an update if the item's kind can take it and returns whether it could. It does not
// compare ids, which is the caller's job, and it returns true even when the new value equals the
// old one.
bool toolbar_update_apply(ToolbarItemSpec& item, const ToolbarUpdate& update) {
    using K = ToolbarItemKind;
    return std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Focus is not part of the stored description, so nothing is written; the result only
            // says whether the item could take it.
            if constexpr (std::is_same_v<T, toolbar::Focus>) {
                return item.kind == K::SearchField;
            } else if constexpr (std::is_same_v<T, toolbar::Text>) {
                if (item.kind != K::SearchField) return false;
                item.search_text = v.text;
            } else if constexpr (std::is_same_v<T, toolbar::Toggled>) {
                if (item.kind != K::Toggle) return false;
                item.toggled = v.on;
            } else if constexpr (std::is_same_v<T, toolbar::Selected>) {
                // The index must name an existing segment: with three segments 2 is accepted and 3
                // is refused, which keeps the previous selection.
                if (item.kind != K::Segmented || v.index >= item.segments.size()) return false;
                item.selected = v.index;
            } else if constexpr (std::is_same_v<T, toolbar::Enabled>) {
                item.enabled = v.enabled;
            } else if constexpr (std::is_same_v<T, toolbar::Suggestions>) {
                if (item.kind != K::SearchField) return false;
                item.suggestions = v.items;
            } else if constexpr (std::is_same_v<T, toolbar::Label>) {
                item.title = v.title;
                item.tooltip = v.tooltip;
            } else if constexpr (std::is_same_v<T, toolbar::Placeholder>) {
                if (item.kind != K::SearchField) return false;
                item.placeholder = v.text;
            }
            return true;
        },
        update.value);
}

namespace {

struct ToolbarModel {
    ToolbarScope scope;
    std::vector<ToolbarItemSpec> items;
};

// A vector rather than a map, since its order decides which item find_item meets first.
// toolbar_list_set keeps one entry per scope.
thread_local vyr::process::BorrowCell<std::vector<std::pair<ToolbarScope, std::vector<ToolbarItemSpec>>>> toolbar_list{
    "the toolbar list"};
thread_local vyr::process::BorrowCell<std::unordered_map<std::uint64_t, ToolbarModel>> toolbar_models{
    "the toolbar models"};
// Has entries for windows only, keyed by node; the application's toolbar has none here.
thread_local vyr::process::BorrowCell<std::unordered_map<NodeId, std::vector<ToolbarItemSpec>>> window_items{
    "the window toolbar items"};
thread_local vyr::process::BorrowCell<std::unordered_map<std::uint64_t, ToolbarHandler>> action_handlers{
    "the toolbar action handlers"};
// Maps an item's key to the key its handler is registered under.
thread_local vyr::process::BorrowCell<std::unordered_map<std::uint64_t, std::uint64_t>> key_aliases{
    "the toolbar key aliases"};
// Remembers which window registered which item key, because key_aliases holds no window. It is a
// multimap, so one key can be registered several times.
thread_local vyr::process::BorrowCell<std::unordered_multimap<std::uint64_t, std::pair<NodeId, std::string>>>
    key_registrations{"the toolbar key registrations"};

// Updates every item with the id; an item whose kind refuses the update is silently left alone.
void apply_to(std::vector<ToolbarItemSpec>& items, const ToolbarUpdate& update) {
    for (ToolbarItemSpec& item : items)
        if (item.id == update.item_id()) toolbar_update_apply(item, update);
}

// Translates an action's value into a change of state: a string becomes the text, a bool the
// toggle, an integer the selection. A press holds none of these and yields nothing, since it
// leaves the description unchanged.
std::optional<ToolbarUpdate> change_from(const std::string& id, const ToolbarValue& value) {
    if (const auto* t = std::get_if<std::string>(&value.value)) return ToolbarUpdate{toolbar::Text{id, *t}};
    if (const auto* f = std::get_if<bool>(&value.value)) return ToolbarUpdate{toolbar::Toggled{id, *f}};
    if (const auto* i = std::get_if<std::uint64_t>(&value.value)) return ToolbarUpdate{toolbar::Selected{id, *i}};
    return std::nullopt;
}

// The first item carrying the key: window scopes first, then the application's.
std::optional<std::pair<ToolbarScope, std::string>> find_item(std::uint64_t key, bool windows_only) {
    return toolbar_list.with([&](auto& list) -> std::optional<std::pair<ToolbarScope, std::string>> {
        // Pass 0 looks at entries with a window and pass 1 at the application's entry, so
        // windows_only simply stops after the first pass.
        for (int pass = 0; pass < (windows_only ? 1 : 2); ++pass)
            for (const auto& [scope, items] : list) {
                if (scope.has_value() != (pass == 0)) continue;
                for (const ToolbarItemSpec& item : items)
                    if (item.action == key) return std::pair{scope, item.id};
            }
        return std::nullopt;
    });
}

}  // namespace

// Replacing a scope's items keeps the scope's place in the list, so a refresh does not alter the
// search order of find_item.
void toolbar_list_set(ToolbarScope scope, std::vector<ToolbarItemSpec> items) {
    toolbar_list.with([&](auto& list) {
        for (auto& entry : list)
            if (entry.first == scope) {
                entry.second = std::move(items);
                return;
            }
        list.emplace_back(scope, std::move(items));
    });
}

void toolbar_model_set(std::uint64_t model, ToolbarScope scope, std::vector<ToolbarItemSpec> items) {
    toolbar_models.with([&](auto& m) { m[model] = ToolbarModel{scope, std::move(items)}; });
}

void toolbar_window_items_set(NodeId window, std::vector<ToolbarItemSpec> items) {
    window_items.with([&](auto& m) { m[window] = std::move(items); });
}

void toolbar_handler_register(std::uint64_t key, ToolbarHandler handler) {
    action_handlers.with([&](auto& m) { m[key] = std::move(handler); });
}

// A second alias for the same item key replaces the first, while the registrations pile up, one
// for each call.
void toolbar_key_alias(NodeId window, std::uint64_t item_key, std::uint64_t command_key, std::string text) {
    key_aliases.with([&](auto& m) { m[item_key] = command_key; });
    key_registrations.with([&](auto& m) { m.emplace(item_key, std::pair{window, std::move(text)}); });
}

// A key without an alias is its own command. Only one step is followed: with 5 aliased to 8 and 8
// to 9, looking up 5 gives 8.
std::uint64_t toolbar_command_lookup(std::uint64_t key) {
    return key_aliases.with([&](auto& m) {
        auto it = m.find(key);
        return it == m.end() ? key : it->second;
    });
}

// Returns a copy, and an empty list for an unknown model, so the caller holds no reference into
// the registry.
std::vector<ToolbarItemSpec> toolbar_model_items(std::uint64_t model) {
    return toolbar_models.with([&](auto& m) {
        auto it = m.find(model);
        return it == m.end() ? std::vector<ToolbarItemSpec>{} : it->second.items;
    });
}

std::vector<ToolbarItemSpec> toolbar_window_items(NodeId window) {
    return window_items.with([&](auto& m) {
        auto it = m.find(window);
        return it == m.end() ? std::vector<ToolbarItemSpec>{} : it->second;
    });
}

bool toolbar_handler_registered(std::uint64_t key) {
    return action_handlers.with([&](auto& m) { return m.contains(key); });
}

// Runs an item's action: first the stored descriptions take the new value, then the handler is
// called. The state change stays even if no handler is registered, in which case nothing is
// returned.
std::optional<ToolbarValue> toolbar_invoke(std::uint64_t key, const ToolbarValue& value) {
    if (auto found = find_item(key, false)) {
        auto& [scope, id] = *found;
        if (std::optional<ToolbarUpdate> change = change_from(id, value)) {
            toolbar_models.with([&](auto& m) {
                // Matches by scope and not by model key, as several models can describe the same
                // window.
                for (auto& [k, model] : m)
                    if (model.scope == scope) apply_to(model.items, *change);
            });
            toolbar_list.with([&](auto& list) {
                for (auto& entry : list)
                    if (entry.first == scope) apply_to(entry.second, *change);
            });
            if (scope)
                window_items.with([&](auto& m) {
                    if (auto it = m.find(*scope); it != m.end()) apply_to(it->second, *change);
                });
        }
    }
    std::uint64_t command = toolbar_command_lookup(key);
    // The handler is copied out so that the registry is no longer borrowed when it runs. It may
    // then register handlers or forget a window, and its own copy keeps it alive.
    ToolbarHandler handler = action_handlers.with([&](auto& m) {
        auto it = m.find(command);
        return it == m.end() ? ToolbarHandler{} : it->second;
    });
    if (!handler) return std::nullopt;
    std::optional<ToolbarValue> result;
    // The batch groups the signal changes the handler makes, so dependent effects run after it and
    // not between its writes.
    vyr::reactive::reactive_batch_core_a([&] { result = (*handler)(value); });
    return result;
}

// Sets an item's value from the program. Text for an item in a window is first sent to the native
// toolbar; toolbar_invoke then updates the stored copies and runs the handler, and for other
// values that is the whole job.
std::optional<ToolbarValue> toolbar_set_state(std::uint64_t key, const ToolbarValue& value) {
    if (const auto* text = std::get_if<std::string>(&value.value)) {
        if (auto found = find_item(key, true)) {
            // Dereferencing is fine because find_item was limited to window scopes, which have a
            // value.
            NodeId window = *found->first;
            ToolbarUpdate change{toolbar::Text{found->second, *text}};
            bool sent = with_tree([&](TreeOps& t) { return t.tree_toolbar_command(window, change); });
            if (sent)
                window_items.with([&](auto& m) {
                    if (auto it = m.find(window); it != m.end()) apply_to(it->second, change);
                });
        }
    }
    return toolbar_invoke(key, value);
}

// Joins the items of all scopes in list order; the result no longer tells which scope an item came
// from.
std::vector<ToolbarItemSpec> toolbar_items_snapshot() {
    return toolbar_list.with([](auto& list) {
        std::vector<ToolbarItemSpec> out;
        for (const auto& entry : list) out.insert(out.end(), entry.second.begin(), entry.second.end());
        return out;
    });
}

// Works from the models: their items tell which handlers belonged to the window. Handlers are
// released only when no remaining model uses the same action.
void toolbar_forget_window(NodeId window) {
    std::vector<ToolbarItemSpec> removed;
    std::unordered_set<std::uint64_t> still_used;
    toolbar_models.with([&](auto& m) {
        for (auto it = m.begin(); it != m.end();) {
            if (it->second.scope == ToolbarScope{window}) {
                removed.insert(removed.end(), it->second.items.begin(), it->second.items.end());
                it = m.erase(it);
            } else {
                // Collected from the models that stay: if windows A and B both show action 7,
                // forgetting A keeps the handler for B.
                for (const ToolbarItemSpec& item : it->second.items) still_used.insert(item.action);
                ++it;
            }
        }
    });
    std::vector<ToolbarHandler> released;
    std::vector<std::uint64_t> commands_to_remove;
    for (const ToolbarItemSpec& item : removed) {
        // Key 0 is passed over, so a handler registered under it would not be released here.
        if (item.action == 0 || still_used.contains(item.action)) continue;
        action_handlers.with([&](auto& m) {
            if (auto it = m.find(item.action); it != m.end()) {
                // Moved out instead of destroyed on the spot, since destroying a handler can run
                // code of its captures while the registry is borrowed.
                released.push_back(std::move(it->second));
                m.erase(it);
            }
        });
        if (item.kind == ToolbarItemKind::Button || item.kind == ToolbarItemKind::Menu)
            commands_to_remove.push_back(item.action);
    }
    // Buttons and menus also have an entry among the menu actions, removed here under the same
    // key.
    for (std::uint64_t id : commands_to_remove) menu_action_remove(id);
    toolbar_list.with([&](auto& list) {
        std::erase_if(list, [&](const auto& entry) { return entry.first == ToolbarScope{window}; });
    });
    window_items.with([&](auto& m) { m.erase(window); });
    std::vector<std::uint64_t> keys;
    key_registrations.with([&](auto& m) {
        for (auto it = m.begin(); it != m.end();) {
            if (it->second.first == window) {
                keys.push_back(it->first);
                it = m.erase(it);
            } else {
                ++it;
            }
        }
    });
    key_aliases.with([&](auto& m) {
        for (std::uint64_t k : keys) m.erase(k);
    });
    released.clear();  // handlers go after every registry is free again
}

// Turns a native toolbar event into a ToolbarValue and runs the same path as a call from the
// program. The item key goes in unresolved; toolbar_invoke looks up the alias.
void toolbar_invoke_native(std::uint64_t item, const ev::ToolbarAction& action) {
    ToolbarValue value;
    using ev::ToolbarActionKind;
    switch (static_cast<ToolbarActionKind>(action.kind)) {
        case ToolbarActionKind::Text: value.value = action.text; break;
        case ToolbarActionKind::Toggle: value.value = action.on; break;
        case ToolbarActionKind::Select: value.value = action.index; break;
        case ToolbarActionKind::Submit:  // a submitted search is a press of its item
        // An unknown kind also counts as a press, so it reaches the handler without changing any
        // stored state.
        default: value.value = ToolbarValue::Press{}; break;
    }
    toolbar_invoke(item, value);
}

void toolbar_reset_for_tests() {
    toolbar_list.with([](auto& v) { v.clear(); });
    toolbar_models.with([](auto& v) { v.clear(); });
    window_items.with([](auto& v) { v.clear(); });
    action_handlers.with([](auto& v) { v.clear(); });
    key_aliases.with([](auto& v) { v.clear(); });
    key_registrations.with([](auto& v) { v.clear(); });
}

}  // namespace vyr::core
