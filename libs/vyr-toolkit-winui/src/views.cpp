// Native views of the built-in kinds: the factory, the property updater and
// destruction. The kind is parsed once and each kind goes to its family's file
// (view_kinds.hpp); piece kinds go to their renderer; a kind nothing can draw
// becomes a visible placeholder.

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "lists.hpp"
#include "tree_views.hpp"
#include "view_kinds.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/drag_drop.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

using vyr::core::NativeView;
using vyr::core::NativeViewKey;
using vyr::core::PieceKind;

namespace {

// An element created at an address used before replaces the old key. view_key_of reads this table.
void remember_key(void* view, NativeViewKey key) { (*toolkit_state().view_keys.borrow())[view] = key; }

// The view of a built-in kind; null asks for the placeholder at once.
void* build(PieceKind kind, std::string_view name, const std::any& props, NativeViewKey key, bool& loaded) {
    loaded = true;
    switch (kind) {
        case PieceKind::Container: return kinds::create_container(props);
        case PieceKind::Label: return kinds::create_label(props, key);
        case PieceKind::Button: return kinds::create_button(props, key);
        case PieceKind::Toggle: return kinds::create_toggle(props, key);
        case PieceKind::Slider: return kinds::create_slider(props, key);
        case PieceKind::TextField: return kinds::create_text_field(props, key);
        case PieceKind::TextArea: return kinds::create_text_area(props, key);
        case PieceKind::Picker: return kinds::create_picker(props, key);
        case PieceKind::Divider: return kinds::create_divider(props);
        case PieceKind::Scroll: return kinds::create_scroll(props, key);
        case PieceKind::Image: return kinds::create_image(props, name);
        case PieceKind::Progress: return kinds::create_progress(props, loaded);
        case PieceKind::Canvas: return kinds::create_canvas(key);
        case PieceKind::Nav: return kinds::create_nav(props, key);
        case PieceKind::NavPage: return kinds::create_nav_page(key);
        case PieceKind::NavMenu: return kinds::create_nav_menu(props, key);
        case PieceKind::List: return kinds::create_list(props, key);
        case PieceKind::Tree: return kinds::create_tree(props, key);
        case PieceKind::Cover: return kinds::create_cover(props, key);
        case PieceKind::Inspector: return kinds::create_inspector(props, key);
        case PieceKind::InspectorPane: return kinds::create_inspector_pane(props, key);
        // Null gives the caller one test for both a kind without a case and props of the wrong
        // type.
        default: return nullptr;
    }
}

}  // namespace

// A built-in kind gets its view, its view_keys entry and its load callback here. Other names go to
// kind_hooks and, if no hook has a create function, to a placeholder. A view made by a hook is
// returned as it is, without an entry in view_keys.
NativeView WinuiBackend::create_native_view(std::string_view kind, const std::any& properties, NativeViewKey key) {
    auto parsed = vyr::core::piece_kind_from_name(kind);
    // These four parse as piece kinds but have no case in build(), so they take the hook path like
    // a name that does not parse.
    bool built_in = parsed && *parsed != PieceKind::ListCell && *parsed != PieceKind::Split &&
                    *parsed != PieceKind::SplitPane && *parsed != PieceKind::ListItem;
    if (!built_in) {
        if (!kind_hooks.empty()) {
            if (auto it = kind_hooks.find(std::string(kind)); it != kind_hooks.end() && it->second.create)
                return it->second.create(*this, properties, key);
        }
        void* view = placeholder_view(kind);
        vyr_xaml_on_control_loaded(view, key, &on_control_loaded);
        return native_view(view);
    }
    bool loaded = true;
    void* view = build(*parsed, kind, properties, key, loaded);
    if (view == nullptr) return native_view(placeholder_view(kind));
    remember_key(view, key);
    if (*parsed == PieceKind::Divider || *parsed == PieceKind::Image) vyr_xaml_set_not_hit_testable(view);
    if (*parsed == PieceKind::Image) {
        if (const auto* p = kinds::props_of<ImageProps>(properties); p && p->tint) track_image_tint(view, p->tint);
    }
    // False only when create_progress cleared the flag.
    if (loaded) vyr_xaml_on_control_loaded(view, key, &on_control_loaded);
    return native_view(view);
}

// ---- update ----

void WinuiBackend::update_native_view(NativeView native, std::string_view kind, const std::any& patch,
                                      const std::optional<vyr::core::AnimationSpec>& animation) {
    void* view = native_handle(native);
    auto parsed = vyr::core::piece_kind_from_name(kind);
    // A name that does not parse is mapped to ListItem, which has no case, so it lands in default
    // and goes on to the hooks. Giving ListItem a case here would catch unknown names too.
    switch (parsed.value_or(PieceKind::ListItem)) {
        case PieceKind::Nav: return kinds::update_nav(view, patch);
        case PieceKind::Label: return kinds::update_label(view, patch);
        case PieceKind::Cover: return kinds::update_cover(*this, view, patch);
        case PieceKind::Image: return kinds::update_image(view, patch);
        case PieceKind::Button: return kinds::update_button(view, patch);
        case PieceKind::Toggle: return kinds::update_toggle(view, patch);
        case PieceKind::Slider: return kinds::update_slider(view, patch);
        case PieceKind::Scroll: return kinds::update_scroll(view, patch);
        case PieceKind::Picker: return kinds::update_picker(view, patch);
        case PieceKind::Progress: return kinds::update_progress(view, patch);
        case PieceKind::NavMenu: return kinds::update_nav_menu(view, patch);
        case PieceKind::Container: return kinds::update_container(view, patch, animation);
        case PieceKind::Inspector: return kinds::update_inspector(view, patch);
        case PieceKind::TextArea: return kinds::update_text_area(view, patch);
        case PieceKind::TextField: return kinds::update_text_field(view, patch);
        case PieceKind::List: return list_update(view, patch);
        case PieceKind::Tree: return tree_view_update(view, patch);
        default: break;
    }
    // Kinds without a built-in updater, and piece kinds, go to their renderer.
    if (auto it = kind_hooks.find(std::string(kind)); it != kind_hooks.end()) {
        // A hook without an update function drops the patch silently, as does a kind without a
        // hook.
        if (it->second.update) it->second.update(*this, native, patch);
    }
}

// ---- destruction ----

namespace {

// Moves the entries of a table that belong to the view out of it: they are
// released after the borrow ends, since releasing one may reach the tables.
template <class Table, class Belongs>
auto take_entries(Table& table, Belongs belongs) {
    auto guard = table.borrow();
    // The element type is taken from the table, so one template serves both the map of menus and
    // the vector of theme hooks. With entries for views v, w, v and a test for v, two are returned
    // and w stays.
    std::vector<typename std::remove_reference_t<decltype(*guard)>::value_type> taken;
    for (auto it = guard->begin(); it != guard->end();) {
        if (belongs(*it)) {
            taken.push_back(std::move(*it));
            it = guard->erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

// Removes and returns the value the view has in a table.
template <class Table>
auto take_value(Table& table, void* view) {
    // The guard ends on return, so the value is released by the caller with the table free again.
    // A view without an entry gives nullopt, which lets the forget functions skip the tables that
    // depend on the value.
    auto guard = table.borrow();
    std::optional<typename std::remove_reference_t<decltype(*guard)>::mapped_type> value;
    if (auto it = guard->find(view); it != guard->end()) {
        value = std::move(it->second);
        guard->erase(it);
    }
    return value;
}

// Erasing an absent entry does nothing, so destroy_native_view can call this and the other forget
// functions without knowing the view's kind. The text is stored by key and the rest by view, so
// the key has to come out of label_keys first.
void forget_label(WinuiToolkitState& state, void* view) {
    if (auto key = take_value(state.label_keys, view)) state.selectable_label_texts.borrow()->erase(*key);
    state.label_ellipsis.borrow()->erase(view);
    state.label_alignments.borrow()->erase(view);
    state.rich_text_labels.borrow()->erase(view);
}

// The field's token and the echo it waits for.
void forget_text_field(WinuiToolkitState& state, void* view) {
    // The token is also the key of the echo. Once it is erased, take_text_echo answers false for a
    // change that arrives late.
    if (auto key = take_value(state.callback_tokens, view)) state.text_echoes.borrow()->erase(*key);
}

// The view can be a navigation container itself or a part of another one. Its own record is taken
// out first, so the loop at the end meets only the remaining containers.
void forget_navigation(WinuiToolkitState& state, void* view) {
    state.navlists.borrow()->erase(view);
    state.nav_pages.borrow()->erase(view);
    // Split containers are drawn by their piece renderer, which keeps its own records.
    state.nav_menu_navs.borrow()->erase(view);
    state.nav_sidebar_items.borrow()->erase(view);
    if (auto nav = take_value(state.nav_containers, view)) {
        // The table maps keys to views, so it is scanned by value, and every key that names this
        // view goes.
        std::erase_if(*state.nav_by_key.borrow(), [&](const auto& e) { return e.second == view; });
        state.nav_views.borrow()->erase(nav->key);
        auto pending = state.pending_sidebar_nav.borrow();
        if (*pending == view) pending->reset();
    }
    // Pages and sidebar content that other navigation containers still list.
    auto navs = state.nav_containers.borrow();
    // These records hold bare pointers and outlive the view, so a page left in the list would
    // dangle. A record with pages a, b, c loses just b when b goes, and the others keep their
    // order.
    for (auto& [_, record] : *navs) {
        std::erase_if(record.pages, [&](const NavPage& p) { return p.view == view; });
        if (record.pane_content == view) record.pane_content = nullptr;
        if (record.attachment == view) record.attachment.reset();
    }
}

void forget_covers(WinuiToolkitState& state, void* view) {
    std::erase_if(*state.presented_covers.borrow(), [&](const CoverEntry& e) { return e.view == view; });
    state.sheet_covers.borrow()->erase(view);
    state.cover_keys.borrow()->erase(view);
}

void forget_inspector(WinuiToolkitState& state, void* view) {
    // The pane is filed under the inspector's key, so the record that holds the key is taken
    // before the pane entry is erased.
    if (auto inspector = take_value(state.inspectors, view)) state.inspector_panes.borrow()->erase(inspector->key);
    state.inspector_pane_views.borrow()->erase(view);
}

// Entries are erased first and their windows freed afterwards, so backend.windows is not being
// changed, and names no freed window, while vyr_xaml_window_free runs. Several windows may share
// the root. The main window is tested separately through main_root, which is cleared before the
// window is destroyed.
void free_windows_rooted_at(WinuiBackend& backend, void* view) {
    std::vector<void*> freed;
    std::erase_if(backend.windows, [&](const WindowEntry& e) {
        if (e.root != view) return false;
        freed.push_back(e.window);
        return true;
    });
    for (void* window : freed) vyr_xaml_window_free(window);
    if (backend.main_root == view) {
        backend.main_root = nullptr;
        vyr_xaml_destroy_main_window();
    }
}

}  // namespace

// Many tables are keyed by the raw pointer, and a freed address can be handed out again, so an
// entry left behind would be taken for a new element's. A new table that stores views needs its
// own erase here. A null handle does nothing.
void WinuiBackend::destroy_native_view(NativeView native) {
    void* view = native_handle(native);
    if (view == nullptr) return;
    auto& state = toolkit_state();
    tree_view_forget(view);
    // Unmarked while the element still exists.
    if (state.drag_regions.borrow()->erase(view) > 0) vyr_xaml_set_drag_region(view, 0);
    free_windows_rooted_at(*this, view);
    // Menus are filed by key, so they are found by the view they hold. If this happens while
    // view_menu_items runs that menu's build, its second lookup misses the entry and it answers
    // StaleMenu.
    take_entries(state.view_menus, [&](const auto& e) { return e.second.view == view; }).clear();
    forget_label(state, view);
    take_entries(state.theme_hooks, [&](const ThemeHookEntry& e) { return e.view == view; }).clear();
    state.container_styles.borrow()->erase(view);
    forget_text_field(state, view);
    forget_navigation(state, view);
    list_forget(view);
    // The host is a separate native element, so it is destroyed in addition to the view. A null
    // host only loses its entry.
    if (auto host = take_value(state.content_hosts, view); host && *host != nullptr) vyr_xaml_destroy(*host);
    state.gestures.borrow()->erase(view);
    state.canvas_views.borrow()->erase(view);
    state.native_lists.borrow()->erase(view);
    forget_covers(state, view);
    forget_inspector(state, view);
    state.text_area_metrics.borrow()->erase(view);
    drag_drop_forget(view);
    state.view_keys.borrow()->erase(view);
    vyr::core::spec_registry_unregister_view(native);
    // Last: no table refers to the element any more.
    vyr_xaml_destroy(view);
}

// Empties the tables below in one go and makes no vyr_xaml_destroy call itself; freeing a single
// element is the work of destroy_native_view.
void views_reset() {
    auto& s = toolkit_state();
    s.presented_covers.borrow()->clear();
    s.sheet_covers.borrow()->clear();
    s.text_echoes.borrow()->clear();
    s.selectable_label_texts.borrow()->clear();
    s.nav_views.borrow()->clear();
    s.inspector_panes.borrow()->clear();
    s.callback_tokens.borrow()->clear();
    s.gestures.borrow()->clear();
    s.view_keys.borrow()->clear();
    s.label_keys.borrow()->clear();
    s.label_ellipsis.borrow()->clear();
    s.label_alignments.borrow()->clear();
    s.rich_text_labels.borrow()->clear();
    s.label_font_uris.borrow()->clear();
    // Hooks are released after the borrow: their captures may reach the tables.
    std::vector<ThemeHookEntry> hooks = std::exchange(*s.theme_hooks.borrow(), {});
    // Released here and not at the closing brace, so anything a capture leaves in the tables that
    // follow is still cleared.
    hooks.clear();
    s.container_styles.borrow()->clear();
    s.drag_regions.borrow()->clear();
    s.navlists.borrow()->clear();
    s.nav_containers.borrow()->clear();
    s.nav_pages.borrow()->clear();
    s.nav_by_key.borrow()->clear();
    s.pending_sidebar_nav.borrow()->reset();
    s.nav_menu_navs.borrow()->clear();
    s.nav_sidebar_items.borrow()->clear();
    s.content_hosts.borrow()->clear();
    s.canvas_views.borrow()->clear();
    s.native_lists.borrow()->clear();
    lists_reset();
    tree_views_reset();
    s.cover_keys.borrow()->clear();
    s.inspectors.borrow()->clear();
    s.inspector_pane_views.borrow()->clear();
    s.text_area_metrics.borrow()->clear();
}

}  // namespace vyr::winui
