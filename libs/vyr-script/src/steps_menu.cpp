// Menu and toolbar steps.

#include <algorithm>
#include <variant>

#include "steps.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/script/services.hpp"

namespace vyr::script::steps {

namespace ev = vyr::core::ev;

ScriptResponse run(const k::Menu& s) {
    if (!s.id && !s.item && !s.key) return reply_fail("menu: needs `id:`, `item:` or `key:`", false);
    MenuQuery query;
    // The label is used only when no id is given: the item text as written, or else the translated
    // key. The messages below quote the same label.
    if (!s.id) query.label = s.item ? *s.item : translate_key(*s.key);
    query.command = s.key;
    query.item_id = s.id;
    // Each path segment is kept as written and as translated, so a script may give either a
    // visible title or a localization key.
    if (s.path)
        for (const std::string& segment : *s.path) query.path.emplace_back(segment, translate_key(segment));

    std::vector<MenuMatch> matches = find_menu_item_by_command(vyr::core::menu_bar_snapshot(), query);
    // These four keys have handlers outside the menu bar. They are tried only after the search
    // found nothing, so a real menu item wins, and a handler of 0 falls through to the ordinary
    // "no item" reply.
    if (matches.empty() && s.key) {
        std::uint64_t action = 0;
        if (*s.key == "vyr_about") action = vyr::core::app_about_handler();
        else if (*s.key == "vyr_new_window") action = vyr::core::app_new_window_handler();
        else if (*s.key == "vyr_preferences") action = vyr::core::app_preferences_handler();
        else if (*s.key == "vyr_check_for_updates") action = vyr::core::app_check_updates_handler();
        if (action != 0) {
            vyr::core::menu_invoke_action(action);
            vyr::reactive::reactive_drain();
            return reply_ok();
        }
    }
    std::string wanted = s.id ? "id " + qtext(*s.id) : qtext(query.label);
    // A missing item may still appear, so this failure is retried; the ambiguity below is final.
    if (matches.empty()) return reply_fail("menu: no item " + wanted, true);
    if (matches.size() > 1) {
        std::vector<std::string> paths;
        for (const MenuMatch& m : matches) {
            std::string path;
            // Titles are joined with a separator before all but the first, so "File" and "Open"
            // become "File ▸ Open", which shows the script author what to put in the path.
            for (std::size_t i = 0; i < m.titles.size(); ++i) path += (i ? " \u25B8 " : "") + m.titles[i];
            paths.push_back(std::move(path));
        }
        return reply_fail("menu: " + wanted + " is ambiguous \u2014 disambiguate with path: " + quoted_list(paths),
                          false);
    }
    const MenuMatch& match = matches.front();
    // This is tested before the enabled state, so an item without an action fails at once instead
    // of being waited for while it is disabled.
    if (match.action == 0)
        return reply_fail(
            "menu: " + wanted + " runs a native selector (no vyr action) \u2014 not invokable from vyrscript", false);
    // A disabled menu item is retried because its state can change; the toolbar step treats a
    // disabled item as final.
    if (!match.enabled) return reply_fail("menu: " + wanted + " is disabled", true);
    vyr::core::menu_invoke_action(match.action);
    vyr::reactive::reactive_drain();
    return reply_ok();
}

namespace {
// Wraps a string, a bool or an index in the one value type toolbar commands take; the visit keeps
// the type the caller chose.
void toolbar_invoke(std::uint64_t command, std::variant<std::string, bool, std::uint64_t> action) {
    vyr::core::ToolbarValue value;
    std::visit([&](auto& v) { value.value = std::move(v); }, action);
    vyr::core::toolbar_invoke(command, value);
}

// The root of the current window, else of the tree.
std::optional<vyr::core::NodeId> window_root_node() {
    if (auto id = vyr::core::current_window_id()) return vyr::core::window_root(*id);
    return vyr::core::try_with_tree_root();
}
}  // namespace

ScriptResponse run(const k::Toolbar& s) {
    std::optional<std::string> text = s.key ? std::optional<std::string>(translate_key(*s.key, s.args)) : s.text;
    auto& snapshot = script_services().toolbar_items_snapshot;
    std::vector<ToolbarItemInfo> items;
    // A missing snapshot service does not end the step yet: the list stays empty, so the search
    // fallback below can still work.
    if (snapshot) items = snapshot();
    else service_missing("toolbar_items_snapshot");
    auto it = std::find_if(items.begin(), items.end(), [&](const ToolbarItemInfo& i) { return i.id == s.item; });
    std::string name = qtext(s.item);
    if (it == items.end()) {
        std::optional<vyr::core::NodeId> root;
        // Only the search item has a fallback: when it is not among the toolbar items, its text
        // goes to the root node as events. For other names the root stays empty and the step fails
        // below.
        if (s.item == "vyr::search") root = window_root_node();
        if (root) {
            if (!text)
                return reply_fail(
                    "toolbar: vyr::search rides the navigation surface here, which takes text (or key) only", false);
            std::uint64_t packed = vyr::core::node_id_pack(*root);
            vyr::core::tree_event_deliver(packed, ev::ToolbarTextInput{*text});
            // The input event always precedes the submission, so handlers have received the text
            // by the time it is submitted.
            if (s.submit) vyr::core::tree_event_deliver(packed, ev::ToolbarTextSubmitted{*text});
            vyr::reactive::reactive_drain();
            return reply_ok();
        }
        // Without the snapshot service the item cannot be known to be absent, so the reply says
        // the toolbar is unreadable and is final, while a truly missing item is waited for.
        if (!snapshot) return reply_fail("toolbar: the toolbar is not readable in this build yet", false);
        return reply_fail("toolbar: no item " + name, true);
    }
    const ToolbarItemInfo& item = *it;
    if (!item.enabled) return reply_fail("toolbar: " + name + " is disabled", false);
    if (item.command == 0) return reply_fail("toolbar: " + name + " has no command", false);
    // A toggle is not flipped blindly, as the outcome would depend on its present state. With text
    // given, the step goes on to the text branch.
    if (item.kind == ToolbarItemInfo::Kind::Toggle && !s.on && !text)
        return reply_fail("toolbar: " + name + " is a toggle \u2014 say `on: true` or `on: false`", false);
    if (item.kind == ToolbarItemInfo::Kind::Segmented) {
        if (!s.index) return reply_fail("toolbar: " + name + " is segmented \u2014 say `index: <n>`", false);
        // Valid indexes run from 0 to one less than the number of segments: with 3 segments, 3 is
        // refused. A segmented item returns inside this block, so text and submit have no effect
        // on it.
        if (*s.index >= item.segments.size())
            return reply_fail(
                fmt::format("toolbar: {} has {} segments, asked for {}", name, item.segments.size(), *s.index), false);
        toolbar_invoke(item.command, std::uint64_t{*s.index});
        vyr::reactive::reactive_drain();
        return reply_ok();
    }
    if (!text && s.submit) return reply_fail("toolbar: submitting " + name + " needs `text:` (or `key:`)", false);
    // Without text, the presence of `on` decides the call: absent, the command runs as a plain
    // menu action; present, it runs with the bool, even when that is false.
    if (!text) {
        if (!s.on) vyr::core::menu_invoke_action(item.command);
        else toolbar_invoke(item.command, *s.on);
    } else {
        auto& set_state = script_services().toolbar_set_state;
        if (set_state) set_state(item.command, *text);
        else {
            service_missing("toolbar_set_state");
            return reply_fail("toolbar: " + name + " cannot take text in this build yet", false);
        }
        // The text is set and drained first, so effects depending on it have run before the submit
        // command does; submitting earlier could act on the previous text.
        if (s.submit) {
            vyr::reactive::reactive_drain();
            toolbar_invoke(item.command, *text);
        }
    }
    vyr::reactive::reactive_drain();
    return reply_ok();
}

}  // namespace vyr::script::steps
