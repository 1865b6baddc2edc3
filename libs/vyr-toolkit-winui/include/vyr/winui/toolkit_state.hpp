#pragma once
// The backend's per-thread tables: the event sink, the covers over the main
// window, the nodes awaiting relayout, text echoes, label texts, navigation
// and inspector records, button menus, field tokens and gestures, font sources.
// Each table has its own borrow flag and is held for one step only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "vyr/process/borrow.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/menus.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

struct CoverEntry {
    void* view = nullptr;
    NativeViewKey key = 0;
};

struct NavRecord {
    std::optional<NativeViewKey> menu_key;  // the navigation menu that fills the view
    std::optional<NativeViewKey> current_page;
    std::vector<NativeViewKey> page_keys;  // in page order
};

// A view whose own menus report to its node's handler; a button among them
// shows its menu on click, built by items (none: the handler is no longer valid).
using ViewMenuProvider = std::function<std::optional<std::vector<vyr::core::MenuItem>>()>;
struct ViewMenu {
    void* view = nullptr;
    ViewMenuProvider items;
    std::uint64_t registration = 0;  // a new registration makes a running build stale
};

// What a button's click finds in the menu handlers: no handler (a plain click),
// a stale one (nothing happens), or the items to show with their view.
struct NoMenuHandler {};
struct StaleMenu {};
struct ViewMenuItems {
    void* view = nullptr;
    std::vector<vyr::core::MenuItem> items;
};
std::variant<NoMenuHandler, StaleMenu, ViewMenuItems> view_menu_items(NativeViewKey key);

struct LabelEllipsis {
    std::string full;
    double width = 0;  // 0 until the first layout
    std::uint8_t mode = 1;
};

struct NavPage {
    void* view = nullptr;
    NativeViewKey key = 0;
    std::string title;
};

// A navigation container: the native control, the host that receives pages,
// the page stack and the sidebar.
struct NavContainer {
    NativeViewKey key = 0;
    void* pane = nullptr;  // the host of the pages
    std::vector<NavPage> pages;
    void* pane_content = nullptr;  // the sidebar content, once inserted
    std::string root_title;
    bool stack = false;
    bool selection = false;
    std::size_t selected = 0;
    std::optional<void*> attachment;
    std::optional<NativeViewKey> menu_key;
};

struct InspectorRecord {
    NativeViewKey key = 0;
    void* pane = nullptr;
    void* content = nullptr;
};

struct TextAreaMetrics {
    std::uint32_t min_lines = 0;
    std::uint32_t max_lines = 0;
    double line_height = 20;
};

struct ThemeHookEntry {
    void* view = nullptr;
    std::uint8_t role = 0;
    ThemeHook hook;
};

struct WinuiToolkitState {
    vyr::process::BorrowCell<std::shared_ptr<const EventSink>> sink{"event sink"};
    vyr::process::BorrowCell<std::pair<double, double>> last_content_size{"last content size"};
    vyr::process::BorrowCell<std::vector<CoverEntry>> presented_covers{"presented covers"};
    vyr::process::BorrowCell<std::unordered_set<void*>> sheet_covers{"sheet covers"};
    vyr::process::BorrowCell<std::vector<std::uint64_t>> loaded_views{"loaded views"};
    vyr::process::BorrowCell<std::unordered_map<NativeViewKey, std::string>> text_echoes{"text echoes"};
    vyr::process::BorrowCell<std::unordered_map<NativeViewKey, std::string>> selectable_label_texts{
        "selectable label texts"};
    vyr::process::BorrowCell<std::unordered_map<NativeViewKey, NavRecord>> nav_views{"navigation views"};
    // Inspector key -> its two hosted views' keys.
    vyr::process::BorrowCell<
        std::unordered_map<NativeViewKey, std::pair<std::optional<NativeViewKey>, std::optional<NativeViewKey>>>>
        inspector_panes{"inspector panes"};
    vyr::process::BorrowCell<std::unordered_map<NativeViewKey, ViewMenu>> view_menus{"view menus"};
    vyr::process::BorrowCell<std::unordered_map<void*, NativeViewKey>> callback_tokens{"callback tokens"};
    vyr::process::BorrowCell<std::unordered_map<void*, std::vector<std::int32_t>>> gestures{"gestures"};
    vyr::process::BorrowCell<std::unordered_map<std::string, std::string>> font_families{"font families"};

    // Every built-in view and the key the core knows it by.
    vyr::process::BorrowCell<std::unordered_map<void*, NativeViewKey>> view_keys{"view keys"};
    vyr::process::BorrowCell<std::unordered_map<void*, NativeViewKey>> label_keys{"label keys"};
    vyr::process::BorrowCell<std::unordered_map<void*, LabelEllipsis>> label_ellipsis{"label ellipsis"};
    vyr::process::BorrowCell<std::unordered_map<void*, std::uint8_t>> label_alignments{"label alignments"};
    vyr::process::BorrowCell<std::unordered_set<void*>> rich_text_labels{"rich text labels"};
    // Font family -> its font source; none when no packaged file has it.
    vyr::process::BorrowCell<std::unordered_map<std::string, std::optional<std::string>>> label_font_uris{
        "label font uris"};
    vyr::process::BorrowCell<std::vector<ThemeHookEntry>> theme_hooks{"theme hooks"};
    vyr::process::BorrowCell<std::unordered_map<void*, ContainerStyle>> container_styles{"container styles"};
    vyr::process::BorrowCell<std::unordered_set<void*>> drag_regions{"drag regions"};
    // Navigation list -> item count and number of items with a section header.
    vyr::process::BorrowCell<std::unordered_map<void*, std::pair<std::size_t, std::size_t>>> navlists{"navlists"};
    vyr::process::BorrowCell<std::unordered_map<void*, NavContainer>> nav_containers{"navigation containers"};
    vyr::process::BorrowCell<std::unordered_map<void*, NativeViewKey>> nav_pages{"navigation pages"};
    vyr::process::BorrowCell<std::unordered_map<NativeViewKey, void*>> nav_by_key{"navigation by key"};
    vyr::process::BorrowCell<std::optional<void*>> pending_sidebar_nav{"pending sidebar navigation"};
    vyr::process::BorrowCell<std::unordered_map<void*, void*>> nav_menu_navs{"navigation menu navigations"};
    vyr::process::BorrowCell<std::unordered_set<void*>> nav_sidebar_items{"navigation sidebar items"};
    // View -> the separate host that receives its children; owned here.
    vyr::process::BorrowCell<std::unordered_map<void*, void*>> content_hosts{"content hosts"};
    vyr::process::BorrowCell<std::unordered_set<void*>> canvas_views{"canvas views"};
    vyr::process::BorrowCell<std::unordered_set<void*>> native_lists{"native lists"};
    vyr::process::BorrowCell<std::unordered_map<void*, NativeViewKey>> cover_keys{"cover keys"};
    vyr::process::BorrowCell<std::unordered_map<void*, InspectorRecord>> inspectors{"inspectors"};
    // Inspector pane view -> its key and mode (a VyrInspectorPart).
    vyr::process::BorrowCell<std::unordered_map<void*, std::pair<NativeViewKey, std::uint8_t>>> inspector_pane_views{
        "inspector pane views"};
    vyr::process::BorrowCell<std::unordered_map<void*, TextAreaMetrics>> text_area_metrics{"text area metrics"};
};

// The key of a view, when the factory made it.
std::optional<NativeViewKey> view_key_of(void* view);

// The thread's state, made on first use; stops the program once the thread's storage is gone.
WinuiToolkitState& toolkit_state();

// Small accessors used by the callbacks and the view code.
void loaded_views_clear();
// Records the text the backend itself wrote into a field, so its echo raises nothing.
void text_echo_set(NativeViewKey key, std::string text);
// True (and the echo kept) when text equals the pending echo; otherwise the echo is dropped.
bool take_text_echo(NativeViewKey key, std::string_view text);
std::optional<std::string> label_selection_text(NativeViewKey key);
void covers_reset();

}  // namespace vyr::winui
