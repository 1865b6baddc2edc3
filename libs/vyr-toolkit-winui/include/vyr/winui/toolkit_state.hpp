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
#include <vector>

#include "vyr/process/borrow.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/menus.hpp"

namespace vyr::winui {

struct CoverEntry {
    void* view = nullptr;
    NativeViewKey key = 0;
};

struct NavRecord {
    std::optional<NativeViewKey> menu_key;     // the navigation menu that fills the view
    std::optional<NativeViewKey> current_page;
    std::vector<NativeViewKey> page_keys;      // in page order
};

// A button's menu: none when the handler is no longer valid.
using ViewMenuProvider = std::function<std::optional<std::vector<vyr::core::MenuItem>>()>;
struct ViewMenu {
    void* view = nullptr;
    ViewMenuProvider items;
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
    vyr::process::BorrowCell<std::unordered_map<NativeViewKey, std::pair<std::optional<NativeViewKey>,
                                                                         std::optional<NativeViewKey>>>>
        inspector_panes{"inspector panes"};
    vyr::process::BorrowCell<std::unordered_map<NativeViewKey, ViewMenu>> view_menus{"view menus"};
    vyr::process::BorrowCell<std::unordered_map<void*, NativeViewKey>> callback_tokens{"callback tokens"};
    vyr::process::BorrowCell<std::unordered_map<void*, std::vector<std::int32_t>>> gestures{"gestures"};
    vyr::process::BorrowCell<std::unordered_map<std::string, std::string>> font_families{"font families"};
};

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
