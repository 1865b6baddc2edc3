// Children of a view and the pages of navigation stacks.

#include <algorithm>

#include "view_kinds.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

using vyr::core::NativeView;
using vyr::core::NativeViewKey;
namespace ev = vyr::core::ev;

namespace {

// The pointer refers to the record inside the map, so it stays usable just as long as that entry
// exists and the caller still holds its borrow of nav_containers. insert_child copies the record
// out for that reason.
std::optional<NavContainer*> nav_of(std::unordered_map<void*, NavContainer>& navs, void* view) {
    if (auto it = navs.find(view); it != navs.end()) return &it->second;
    return std::nullopt;
}

}  // namespace

// Shows one page of the container and hides the rest. An unknown container or one without pages is
// left alone. Visibility is decided under the borrow but applied after it ends, from the copied
// list, so no XAML call runs while nav_containers is borrowed.
void show_selected_page(void* nav) {
    std::vector<std::pair<void*, bool>> pages;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        auto record = nav_of(*navs, nav);
        if (!record || (*record)->pages.empty()) return;
        // The stored selection may exceed the page count, so it is clamped here without being
        // changed: selected 5 with 3 pages shows page 2. The empty check above keeps size() - 1
        // from wrapping.
        std::size_t shown = std::min((*record)->selected, (*record)->pages.size() - 1);
        for (std::size_t i = 0; i < (*record)->pages.size(); ++i)
            pages.emplace_back((*record)->pages[i].view, i == shown);
    }
    for (auto [page, visible] : pages) vyr_xaml_set_visible(page, visible ? 1 : 0);
}

// Brings the native side in line with the record. A stack shows its last page, a back button when
// there is something to go back to, and that page's title. A container that is not a stack goes
// through show_selected_page if its selection flag is set; otherwise its pages keep their
// visibility.
void refresh_nav_stack(void* nav) {
    bool stack = false, selection = false;
    std::vector<void*> pages;
    std::string title;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        auto record = nav_of(*navs, nav);
        if (!record) return;
        stack = (*record)->stack;
        selection = (*record)->selection;
        for (const auto& page : (*record)->pages) pages.push_back(page.view);
        if (!(*record)->pages.empty()) title = (*record)->pages.back().title;
    }
    if (!stack) {
        if (selection) show_selected_page(nav);
        return;
    }
    // Comparing i + 1 with the size avoids subtracting from zero. With 3 pages just i = 2 is
    // visible; with none the loop does nothing, the back button is hidden and the header becomes
    // empty.
    for (std::size_t i = 0; i < pages.size(); ++i) vyr_xaml_set_visible(pages[i], i + 1 == pages.size() ? 1 : 0);
    vyr_xaml_nav_set_back_visible(nav, pages.size() > 1 ? 1 : 0);
    CText c = to_c_string(title);
    vyr_xaml_nav_set_header(nav, c.c_str());
}

// Rebuilds the NavRecord in nav_views from the container's current pages and replaces the one
// stored under the container's key. It copies rather than links, so it has to run again after each
// change to the pages.
void sync_nav_index(void* nav) {
    NavRecord index;
    NativeViewKey key = 0;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        auto it = navs->find(nav);
        if (it == navs->end()) return;
        key = it->second.key;
        index.menu_key = it->second.menu_key;
        for (const auto& page : it->second.pages) index.page_keys.push_back(page.key);
        if (!it->second.pages.empty()) {
            // This must pick the same page that refresh_nav_stack and show_selected_page make
            // visible: the last one in a stack, else the clamped selection. Without pages,
            // current_page keeps its default.
            std::size_t shown = it->second.stack ? it->second.pages.size() - 1
                                                 : std::min(it->second.selected, it->second.pages.size() - 1);
            index.current_page = it->second.pages[shown].key;
        }
    }
    (*toolkit_state().nav_views.borrow())[key] = std::move(index);
}

namespace {

// Sends the page a first Resized event carrying the size of the container's pane, which hosts the
// pages. The work is posted, so by the time it runs the container or the page may be gone; both
// are looked up again.
void report_page_size(void* nav, void* page, NativeViewKey key) {
    winui_post_to_ui([nav, page, key] {
        void* host = nullptr;
        {
            auto navs = toolkit_state().nav_containers.borrow();
            auto record = nav_of(*navs, nav);
            if (!record) return;
            auto& pages = (*record)->pages;
            // The page pointer is just compared here, not dereferenced, so a page removed in the
            // meantime ends the task quietly.
            if (std::none_of(pages.begin(), pages.end(), [&](const NavPage& p) { return p.view == page; })) return;
            host = (*record)->pane;
        }
        double w = 0, h = 0;
        vyr_xaml_actual_size(host, &w, &h);
        // A pane that still measures zero in either direction produces no event.
        if (w > 0 && h > 0) dispatch_native_event(key, ev::Resized{w, h});
    });
}

}  // namespace

// Chooses the native host by the kind of parent: navigation container, inspector, or plain view
// with an optional content host. remove_child has to arrive at the same host for the same pair.
void WinuiBackend::insert_child(NativeView parent_view, NativeView child_view, std::size_t index) {
    void* parent = native_handle(parent_view);
    void* child = native_handle(child_view);
    std::optional<NavContainer> nav;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        if (auto record = nav_of(*navs, parent)) nav = **record;
    }
    if (nav) {
        // In a stack each child is a page. In other containers index 0 is the sidebar, set through
        // vyr_xaml_nav_set_pane, and any higher index is a page.
        if (nav->stack || index != 0) {
            vyr_xaml_add_child(nav->pane, child);
            NativeViewKey key = view_key_of(child).value_or(0);
            {
                auto navs = toolkit_state().nav_containers.borrow();
                auto& record = (*navs)[parent];
                // Just the first page of a stack takes root_title; later pages start with an empty
                // title. The test has to come before push_back, while pages is still empty.
                std::string title = record.stack && record.pages.empty() ? record.root_title : std::string();
                record.pages.push_back(NavPage{child, key, std::move(title)});
            }
            (*toolkit_state().nav_by_key.borrow())[key] = parent;
            // These three calls read the page list from nav_containers, so they follow the
            // push_back above.
            sync_nav_index(parent);
            report_page_size(parent, child, key);
            refresh_nav_stack(parent);
        } else {
            vyr_xaml_nav_set_pane(parent, child);
            (*toolkit_state().nav_containers.borrow())[parent].pane_content = child;
            toolkit_state().nav_sidebar_items.borrow()->insert(child);
        }
        return;
    }
    std::optional<InspectorRecord> inspector;
    {
        auto table = toolkit_state().inspectors.borrow();
        if (auto it = table->find(parent); it != table->end()) inspector = it->second;
    }
    if (inspector) {
        // A child without an entry in inspector_pane_views gets tag 0 and its own view key, or key
        // 0 if it has none.
        std::pair<NativeViewKey, std::uint8_t> pane{view_key_of(child).value_or(0), 0};
        {
            auto panes = toolkit_state().inspector_pane_views.borrow();
            if (auto it = panes->find(child); it != panes->end()) pane = it->second;
        }
        vyr_xaml_add_child(pane.second == VYR_INSPECTOR_PANE ? inspector->pane : inspector->content, child);
        auto table = toolkit_state().inspector_panes.borrow();
        // In inspector_panes the first key of an entry is the content and the second is the pane.
        auto& entry = (*table)[inspector->key];
        (pane.second == VYR_INSPECTOR_PANE ? entry.second : entry.first) = pane.first;
        return;
    }
    void* host = nullptr;
    {
        auto hosts = toolkit_state().content_hosts.borrow();
        if (auto it = hosts->find(parent); it != hosts->end()) host = it->second;
    }
    vyr_xaml_add_child(host != nullptr ? host : parent, child);
}

void WinuiBackend::remove_child(NativeView parent_view, NativeView child_view) {
    void* parent = native_handle(parent_view);
    void* child = native_handle(child_view);
    void* page_host = nullptr;
    bool is_nav = false;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        if (auto record = nav_of(*navs, parent)) {
            is_nav = true;
            // A sidebar child matches no page, and a page does not match pane_content, so both
            // clean-ups can run without first asking which kind the child is.
            std::erase_if((*record)->pages, [&](const NavPage& p) { return p.view == child; });
            if ((*record)->pane_content == child) (*record)->pane_content = nullptr;
            page_host = (*record)->pane;
        }
    }
    if (is_nav) {
        toolkit_state().nav_sidebar_items.borrow()->erase(child);
        vyr_xaml_remove_child(page_host, child);
        // Runs after the record has lost the page. Removing B from a stack of A and B makes A
        // visible again, hides the back button and restores A's title.
        sync_nav_index(parent);
        refresh_nav_stack(parent);
        return;
    }
    void* host = nullptr;
    {
        auto table = toolkit_state().inspectors.borrow();
        if (auto it = table->find(parent); it != table->end()) {
            auto panes = toolkit_state().inspector_pane_views.borrow();
            auto pane = panes->find(child);
            host = pane != panes->end() && pane->second.second == VYR_INSPECTOR_PANE ? it->second.pane
                                                                                     : it->second.content;
        }
    }
    // Reached with a null host when the parent is no inspector; the content host is tried next and
    // then the parent itself, as in insert_child.
    if (host == nullptr) {
        auto hosts = toolkit_state().content_hosts.borrow();
        if (auto it = hosts->find(parent); it != hosts->end()) host = it->second;
    }
    vyr_xaml_remove_child(host != nullptr ? host : parent, child);
}
}  // namespace vyr::winui
