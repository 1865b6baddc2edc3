#pragma once
// The built-in view kinds inside the backend: one create and one update entry
// per kind, grouped by family (views_text.cpp, views_controls.cpp,
// views_navigation.cpp, views_media.cpp, views_containers.cpp). views.cpp
// parses the kind once and dispatches here.

#include <any>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/tree_types.hpp"
#include "vyr/process/overload.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {

class WinuiBackend;

// Defined in children.cpp: the shown page of a navigation container, and the
// keys of its menu and pages as queries read them.
void refresh_nav_stack(void* nav);
void sync_nav_index(void* nav);

namespace kinds {

using vyr::core::NativeViewKey;

inline constexpr std::string_view kLogTarget = "vyr_toolkit_winui";

template <class T>
const T* props_of(const std::any& props) {
    return std::any_cast<T>(&props);
}

template <class P>
const P* patch_of(const std::any& patch) {
    return std::any_cast<P>(&patch);
}

using vyr::process::Overload;

std::string join(const std::vector<std::string>& items, std::string_view separator);
void focus(void* view, NativeViewKey key);
std::optional<std::string> icon_geometry_text(const std::string& name);

// A create entry returns null when the props are not the kind's: the caller
// shows the placeholder.

// ---- text: labels, text fields, text areas ----
void* create_label(const std::any& props, NativeViewKey key);
void* create_text_field(const std::any& props, NativeViewKey key);
void* create_text_area(const std::any& props, NativeViewKey key);
void update_label(void* view, const std::any& patch);
void update_text_field(void* view, const std::any& patch);
void update_text_area(void* view, const std::any& patch);

// ---- controls: buttons, toggles, sliders, pickers, dividers, progress ----
void* create_button(const std::any& props, NativeViewKey key);
void* create_toggle(const std::any& props, NativeViewKey key);
void* create_slider(const std::any& props, NativeViewKey key);
void* create_picker(const std::any& props, NativeViewKey key);
void* create_divider(const std::any& props);
// loaded is cleared for the indeterminate ring, which reports no load.
void* create_progress(const std::any& props, bool& loaded);
void update_button(void* view, const std::any& patch);
void update_toggle(void* view, const std::any& patch);
void update_slider(void* view, const std::any& patch);
void update_picker(void* view, const std::any& patch);
void update_progress(void* view, const std::any& patch);

// ---- navigation: containers, pages, menus, lists, trees ----
void* create_nav(const std::any& props, NativeViewKey key);
void* create_nav_page(NativeViewKey key);
void* create_nav_menu(const std::any& props, NativeViewKey key);
void* create_list(const std::any& props, NativeViewKey key);
void* create_tree(const std::any& props, NativeViewKey key);
void update_nav(void* view, const std::any& patch);
void update_nav_menu(void* view, const std::any& patch);

// ---- media: images, canvases ----
// name is the kind's name, shown when the image cannot be made.
void* create_image(const std::any& props, std::string_view name);
void* create_canvas(NativeViewKey key);
void update_image(void* view, const std::any& patch);

// ---- containers: plain containers, scrolls, covers, inspectors ----
void* create_container(const std::any& props);
void* create_scroll(const std::any& props, NativeViewKey key);
void* create_cover(const std::any& props, NativeViewKey key);
void* create_inspector(const std::any& props, NativeViewKey key);
void* create_inspector_pane(const std::any& props, NativeViewKey key);
void update_container(void* view, const std::any& patch, const std::optional<vyr::core::AnimationSpec>& animation);
void update_scroll(void* view, const std::any& patch);
void update_cover(WinuiBackend& backend, void* view, const std::any& patch);
void update_inspector(void* view, const std::any& patch);

}  // namespace kinds
}  // namespace vyr::winui
