// Navigation views: navigation containers and their pages, navigation menus
// (the container's sidebar or a plain list), lists and trees.

#include <algorithm>
#include <utility>

#include "lists.hpp"
#include "tree_views.hpp"
#include "view_kinds.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui {

namespace kinds {

namespace {

// Creates the control, stores its record under both the view and the key, and leaves it waiting
// for a sidebar unless it uses tabs.
void* nav_create(const NavProps& p, NativeViewKey key) {
    bool tabs = p.style == kNavTabs;
    void* pane = nullptr;
    CText title = to_c_string(p.title.value_or(""));
    // The title flag counts only if there is a title; otherwise 0 is sent with an empty text.
    void* nav = vyr_xaml_nav_new(key, &on_nav_selection, &on_nav_pane_size, &on_nav_back, &pane, 0,
                                 vyr::core::rtl_layout() ? 1 : 0, tabs ? 1 : 0, p.title ? p.title_flag : 0,
                                 title.c_str(), &on_tab_command);
    // Must come before the maps are written, or a null view would be stored as a container.
    if (nav == nullptr) return nullptr;
    // Only the top and compact styles set a pane mode; the others keep the one the control starts
    // with.
    if (p.style == kNavTop) vyr_xaml_nav_set_pane_mode(nav, VYR_NAV_PANE_TOP);
    else if (p.style == kNavCompact) vyr_xaml_nav_set_pane_mode(nav, VYR_NAV_PANE_LEFT_COMPACT);
    NavContainer record;
    record.key = key;
    record.pane = pane;
    record.root_title = tabs ? p.tab_text : std::string();
    // The two flags are opposites: a stack container has stack set and selection clear, and each
    // other style the reverse.
    record.selection = p.style != kNavStack;
    record.stack = p.style == kNavStack;
    (*toolkit_state().nav_containers.borrow())[nav] = std::move(record);
    (*toolkit_state().nav_by_key.borrow())[key] = nav;
    // Needs the record, so it follows the two map entries above.
    sync_nav_index(nav);
    // Remembers this container for the next menu, list or tree to be created, which takes it
    // through take_pending_nav. A container made before that happens replaces it.
    if (!tabs) *toolkit_state().pending_sidebar_nav.borrow() = nav;
    return nav;
}

// Reads and clears in one step, so a waiting container is handed out once and a second caller gets
// nothing.
std::optional<void*> take_pending_nav() {
    return std::exchange(*toolkit_state().pending_sidebar_nav.borrow(), std::nullopt);
}

// Puts the attachment recorded for the container into its pane. Does nothing if no container was
// waiting, if it has no record or if no attachment was recorded.
void attach_to_sidebar(std::optional<void*> nav) {
    if (!nav) return;
    std::optional<void*> attachment;
    {
        auto navs = toolkit_state().nav_containers.borrow();
        if (auto it = navs->find(*nav); it != navs->end()) attachment = it->second.attachment;
    }
    if (!attachment) return;
    toolkit_state().nav_sidebar_items.borrow()->insert(*attachment);
    vyr_xaml_nav_set_pane_content(*nav, *attachment);
}

// The menu as columns of text, one string per property and one line per item, so line n of each
// column belongs to item n. The two joined fields separate items by U+001F instead. The headers
// field counts the items that carry a section.
struct MenuTexts {
    std::string titles, automation_joined, titles_joined, icons, icon_geometries, icon_tints, trailing,
        trailing_geometries, trailing_tints, sections;
    std::size_t headers = 0;
};

std::string join_lines(const std::vector<std::string>& lines) { return join(lines, "\n"); }

// Geometry may span several lines, but a column has one line per item. Inner line breaks therefore
// become U+001F: a text of two lines, M0 and L5, becomes M0, the separator, L5. No icon or an
// unknown one gives an empty line.
std::string geometry_line(const std::optional<std::string>& icon) {
    if (!icon) return {};
    auto text = icon_geometry_text(*icon);
    if (!text) return {};
    std::string out;
    for (char c : *text) {
        if (c == '\n') out += "\u001F";
        else out.push_back(c);
    }
    return out;
}

// No tint is written as "0" and not left out, so the column keeps its line for the item.
std::string tint_line(const std::optional<ThemeColor>& tint) {
    return tint ? std::to_string(packed_color(*tint)) : std::string("0");
}

MenuTexts menu_texts(const NavMenuProps& p) {
    MenuTexts t;
    std::vector<std::string> titles, automation, icons, geometries, tints, trailing, trailing_geo, trailing_tints,
        sections;
    // Each item adds exactly one entry to every list, blank where it has no value. With three
    // items and an icon only on the third, the icons column is two empty lines and then the name;
    // skipping the blanks would move that icon to the first item.
    for (const auto& item : p.items) {
        titles.push_back(item.title);
        automation.push_back(item.automation);
        icons.push_back(item.icon.value_or(""));
        geometries.push_back(geometry_line(item.icon));
        tints.push_back(tint_line(item.icon_tint));
        trailing.push_back(item.trailing_icon.value_or(""));
        trailing_geo.push_back(geometry_line(item.trailing_icon));
        trailing_tints.push_back(tint_line(item.trailing_tint));
        sections.push_back(item.section.value_or(""));
        // Counts sections, not items: five items with a section on the first and the fourth give
        // 2.
        if (item.section) ++t.headers;
    }
    t.titles = join_lines(titles);
    t.titles_joined = join(titles, "\u001F");
    t.automation_joined = join(automation, "\u001F");
    t.icons = join_lines(icons);
    t.icon_geometries = join_lines(geometries);
    t.icon_tints = join_lines(tints);
    t.trailing = join_lines(trailing);
    t.trailing_geometries = join_lines(trailing_geo);
    t.trailing_tints = join_lines(trailing_tints);
    t.sections = join_lines(sections);
    return t;
}

// Fills both the tab strip and the navigation pane from the same texts. The selection comes last
// because its index refers to the new items.
void fill_nav_items(void* nav, const MenuTexts& t, std::int32_t selected) {
    CText titles = to_c_string(t.titles_joined), keys = to_c_string(t.automation_joined);
    vyr_xaml_doc_tab_set_items(nav, titles.c_str(), keys.c_str());
    CText a = to_c_string(t.titles), b = to_c_string(t.icons), c = to_c_string(t.icon_geometries),
          d = to_c_string(t.icon_tints), e = to_c_string(t.trailing), f = to_c_string(t.trailing_geometries),
          g = to_c_string(t.trailing_tints), h = to_c_string(t.sections);
    vyr_xaml_nav_set_items(nav, a.c_str(), b.c_str(), c.c_str(), d.c_str(), e.c_str(), f.c_str(), g.c_str(), h.c_str());
    vyr_xaml_nav_set_tab(nav, selected);
}

// The controls take a plain number, so no selection is sent as -1.
std::int32_t index_or_none(const std::optional<std::int32_t>& index) { return index.value_or(-1); }

// Makes one of two things. If a container is waiting, its own pane shows the items; otherwise the
// menu becomes a separate list control.
void* nav_menu_create(const NavMenuProps& p, NativeViewKey key) {
    MenuTexts t = menu_texts(p);
    if (auto nav = take_pending_nav()) {
        fill_nav_items(*nav, t, index_or_none(p.selected));
        {
            auto navs = toolkit_state().nav_containers.borrow();
            if (auto it = navs->find(*nav); it != navs->end()) {
                it->second.menu_key = key;
                // The record stores an unsigned index, so no selection and -1 both become 0 here,
                // although the control itself was given -1. An index of 3 stays 3.
                it->second.selected = static_cast<std::size_t>(std::max(0, p.selected.value_or(0)));
            }
        }
        // Both calls come after the block above, so the new selection is stored and the borrow has
        // ended before they work on the container.
        sync_nav_index(*nav);
        refresh_nav_stack(*nav);
        // The tree still needs a view for the menu, so an empty container stands in for it. Its
        // entry in nav_menu_navs leads later patches to the real items.
        void* view = vyr_xaml_container_new();
        (*toolkit_state().nav_menu_navs.borrow())[view] = *nav;
        return view;
    }
    // Selections are reported through on_picker_selection, the same callback that pickers use. The
    // counts of items and section headers are stored by list at the end.
    void* list = vyr_xaml_navlist_new(key, &on_picker_selection);
    if (list == nullptr) return nullptr;
    CText titles = to_c_string(t.titles), sections = to_c_string(t.sections);
    vyr_xaml_navlist_set_items(list, titles.c_str(), sections.c_str());
    vyr_xaml_navlist_set_selected(list, index_or_none(p.selected));
    (*toolkit_state().navlists.borrow())[list] = {p.items.size(), t.headers};
    return list;
}

void refill_nav_menu(void* view, const NavMenuProps& p) {
    MenuTexts t = menu_texts(p);
    std::optional<void*> nav;
    {
        auto navs = toolkit_state().nav_menu_navs.borrow();
        if (auto it = navs->find(view); it != navs->end()) nav = it->second;
    }
    if (nav) {
        fill_nav_items(*nav, t, index_or_none(p.selected));
        return;
    }
    CText titles = to_c_string(t.titles), sections = to_c_string(t.sections);
    vyr_xaml_navlist_set_items(view, titles.c_str(), sections.c_str());
    // Follows the new items, since the index counts within them. The stored counts are then
    // renewed to match.
    vyr_xaml_navlist_set_selected(view, index_or_none(p.selected));
    (*toolkit_state().navlists.borrow())[view] = {p.items.size(), t.headers};
}

}  // namespace

void* create_nav(const std::any& props, NativeViewKey key) {
    const auto* p = props_of<NavProps>(props);
    return p ? nav_create(*p, key) : nullptr;
}

// A page is a plain container; its entry in nav_pages ties the view to its key.
void* create_nav_page(NativeViewKey key) {
    void* view = vyr_xaml_container_new();
    (*toolkit_state().nav_pages.borrow())[view] = key;
    return view;
}

void* create_nav_menu(const std::any& props, NativeViewKey key) {
    const auto* p = props_of<NavMenuProps>(props);
    return p ? nav_menu_create(*p, key) : nullptr;
}

// The props are checked before the waiting container is taken, so a mismatch leaves it for the
// next menu, list or tree.
void* create_list(const std::any& props, NativeViewKey key) {
    const auto* p = props_of<ListProps>(props);
    if (p == nullptr) return nullptr;
    // The sidebar receives the container's recorded attachment, not the list made on the next
    // line.
    attach_to_sidebar(take_pending_nav());
    return list_create(*p, key);
}

// Claims a waiting container in the same way as create_list, so whichever of the two comes first
// gets it.
void* create_tree(const std::any& props, NativeViewKey key) {
    const auto* p = props_of<TreeProps>(props);
    if (p == nullptr) return nullptr;
    attach_to_sidebar(take_pending_nav());
    return tree_view_create(*p, key);
}

void update_nav(void* view, const std::any& patch) {
    const auto* p = patch_of<patches::Nav>(patch);
    if (!p) return;
    std::visit(Overload{
                   [&](const patches::TabBarVisible& v) { vyr_xaml_doc_tab_bar_show(view, v.visible ? 1 : 0); },
                   [&](const patches::Title& t) {
                       // The title is also written to the last page of the record, so that it
                       // agrees with the header. A view without a record gets no header change.
                       bool found = false;
                       {
                           auto navs = toolkit_state().nav_containers.borrow();
                           if (auto it = navs->find(view); it != navs->end()) {
                               found = true;
                               if (!it->second.pages.empty()) it->second.pages.back().title = t.text;
                           }
                       }
                       if (!found) return;
                       CText c = to_c_string(t.text);
                       vyr_xaml_nav_set_header(view, c.c_str());
                   },
                   [&](const patches::SelectedPage& s) {
                       {
                           // The index is stored first and the borrow ended, because the two calls
                           // below work from the container's record.
                           auto navs = toolkit_state().nav_containers.borrow();
                           if (auto it = navs->find(view); it != navs->end()) it->second.selected = s.index;
                       }
                       sync_nav_index(view);
                       refresh_nav_stack(view);
                   },
                   [&](const patches::PageOrder& o) {
                       {
                           auto navs = toolkit_state().nav_containers.borrow();
                           if (auto it = navs->find(view); it != navs->end()) {
                               // The order lists old positions. Pages A, B, C with the order 2, 0
                               // become C, A: a page that is not listed is dropped, and a position
                               // beyond the end is skipped. Pages are copied from the old list,
                               // which must stay whole until the loop is done.
                               std::vector<NavPage> pages;
                               for (auto i : o.order)
                                   if (i < it->second.pages.size()) pages.push_back(it->second.pages[i]);
                               it->second.pages = std::move(pages);
                           }
                       }
                       // The pages may now stand at other positions, so the index is brought up to
                       // date.
                       sync_nav_index(view);
                   },
               },
               *p);
}

// A patch holds either a full set of items, which refills the menu, or only a new selection.
void update_nav_menu(void* view, const std::any& patch) {
    if (const auto* p = patch_of<patches::NavMenu>(patch)) {
        if (const auto* items = std::get_if<NavMenuProps>(p)) {
            refill_nav_menu(view, *items);
        } else {
            std::int32_t index = index_or_none(std::get<patches::NavMenuSelection>(*p).index);
            std::optional<void*> nav;
            {
                auto navs = toolkit_state().nav_menu_navs.borrow();
                if (auto it = navs->find(view); it != navs->end()) nav = it->second;
            }
            if (nav) vyr_xaml_nav_set_tab(*nav, index);
            else vyr_xaml_navlist_set_selected(view, index);
        }
    }
}

}  // namespace kinds
}  // namespace vyr::winui
