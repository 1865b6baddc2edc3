// The application's id and its jump list: the launcher's entries with the
// registered ones after them.

#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/platform/app_dirs.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/run.hpp"

namespace vyr::winui {

std::string resolve_app_id() { return vyr::platform::raw_app_id(); }

// Sends one line for each entry, made of the title, a tab and the full URL. The given entries come
// first, and duplicates are kept.
void update_jump_list(const std::vector<JumpListEntry>& entries) {
    std::string id = resolve_app_id();
    const std::string scheme = app_scheme();
    std::vector<JumpListEntry> all = entries;
    // The hook can be empty; then the given entries stand alone.
    if (auto& registered = winui_hooks().registered_jump_entries)
        for (auto& entry : registered()) all.push_back(std::move(entry));
    std::string text;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) text.push_back('\n');
        // Tab and line break separate the fields and records, so both fields are sanitized first;
        // a tab inside a title would otherwise shift the URL.
        text += vyr::core::sanitize_record_field(all[i].title);
        text.push_back('\t');
        text += vyr::core::sanitize_record_field(scheme + "://" + all[i].url_part);
    }
    CText c_id = to_c_string(id);
    CText c_text = to_c_string(text);
    vyr_xaml_set_jump_list(c_id.c_str(), c_text.c_str());
}

void WinuiBackend::update_jump_list(const vyr::core::JumpListEntries& entries) {
    std::vector<JumpListEntry> converted;
    for (const vyr::core::JumpListEntry& entry : entries.entries) converted.push_back({entry.url_part, entry.title});
    // The qualified name reaches the free function, which the member of the same name hides here.
    vyr::winui::update_jump_list(converted);
}

}  // namespace vyr::winui
