#include "vyr/core/runtime/shortcuts.hpp"

#include <utility>

#include "vyr/core/runtime/urls.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/process/borrow.hpp"

namespace vyr::core {

VYR_DEFINE_REGISTRATION_TABLE(LauncherShortcuts)

namespace {

struct ShortcutState {
    std::vector<DynamicShortcut> dynamic;
    std::vector<std::pair<std::string, std::uint64_t>> commands;
};

thread_local vyr::process::BorrowCell<ShortcutState> shortcut_cell{"the launcher shortcuts"};

}  // namespace

void shortcut_add(DynamicShortcut shortcut) {
    shortcut_cell.with([&](ShortcutState& s) { s.dynamic.push_back(std::move(shortcut)); });
}

std::uint64_t shortcut_command_for(const std::string& url) {
    std::optional<std::uint64_t> known = shortcut_cell.with([&](ShortcutState& s) -> std::optional<std::uint64_t> {
        for (const auto& [u, id] : s.commands)
            if (u == url) return id;
        return std::nullopt;
    });
    if (known) return *known;
    std::uint64_t id = command_handler_new(std::function<void()>([url] { post_url(url); }));
    shortcut_cell.with([&](ShortcutState& s) { s.commands.emplace_back(url, id); });
    return id;
}

std::vector<LauncherShortcut> shortcuts_slice() { return LauncherShortcuts::list().records(); }

std::vector<MenuItem> shortcuts_for_menu() {
    std::vector<std::pair<std::string, std::string>> entries;  // url, title
    for (const DynamicShortcut& d : shortcut_cell.with([](ShortcutState& s) { return s.dynamic; }))
        entries.emplace_back(d.url, d.title);
    for (const LauncherShortcut& l : shortcuts_slice()) entries.emplace_back(l.url, vyr::l10n_ui::l10n_tr(l.label_key));
    std::vector<MenuItem> out;
    for (auto& [url, title] : entries) {
        MenuAction a;
        a.label = std::move(title);
        a.action = shortcut_command_for(url);
        a.element_id = "shortcut:" + url;
        out.push_back(MenuItem{std::move(a)});
    }
    return out;
}

void shortcuts_reset_for_tests() {
    shortcut_cell.with([](ShortcutState& s) { s = ShortcutState{}; });
}

}  // namespace vyr::core
