#pragma once
// The bodies behind every native callback. Each has the C signature the native
// layer calls, runs inside ffi_guard and turns the report into NativeEvents for
// the thread's sink (or into posted work). The view code passes the per-view
// ones to the native constructors; winui_run registers the global ones.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/winui/native_text.hpp"

namespace vyr::winui {

// Global: shell, windows and system.
void on_forwarded_command_line(const char* bytes, std::uint32_t length) noexcept;
void on_overlay_title_bar(std::uint64_t token, double inset) noexcept;
void on_menu_command(std::int32_t kind, std::uint64_t id) noexcept;
void on_menu_bar_item(std::uint64_t id) noexcept;
void on_hyperlink_click(std::uint64_t token, const char* target) noexcept;
void on_toolbar_item(std::uint64_t item, std::uint64_t kind, std::uint64_t value, const char* text) noexcept;
void on_window_activation(std::int32_t state) noexcept;
void on_canvas_pointers(std::uint64_t token, const char* records) noexcept;
void on_pointer_device(std::int32_t kind) noexcept;
void on_text_scale_changed() noexcept;
void on_dialog_result(std::uint64_t token, std::int32_t kind, std::uint64_t number, const char* text) noexcept;
void on_window_show_state(std::uint64_t token, std::uint32_t state) noexcept;
void on_main_window_resized(std::uint32_t width, std::uint32_t height) noexcept;
void on_main_window_close() noexcept;
void on_system_theme_changed() noexcept;
void on_reduce_motion_changed() noexcept;
void on_secondary_window_resized(std::uint64_t token, std::uint32_t width, std::uint32_t height) noexcept;
void on_secondary_window_close(std::uint64_t token) noexcept;
void on_secondary_window_activation(std::uint64_t token, std::int32_t active) noexcept;

// Frames.
void frame_callback_entry(std::uint64_t token, double time) noexcept;
// Asks the native layer for one frame for the keyed frame callback, and withdraws it.
void frame_request_native(std::uint64_t token);
void cancel_frame_request(std::uint64_t token);

// Per view: keys, focus, gestures.
std::int32_t on_text_field_key(std::uint64_t token, const char* key, std::int32_t modifiers) noexcept;
void on_canvas_key(std::uint64_t token, const char* key, const char* text, std::int32_t modifiers) noexcept;
std::int32_t key_accepts_query(std::uint64_t token) noexcept;
std::int32_t text_input_query(std::uint64_t token) noexcept;
void on_focus_changed(std::uint64_t token, std::int32_t state) noexcept;
void on_gesture(std::uint64_t token, std::int32_t kind, double x, double y, double a, double b) noexcept;

// Per view: controls.
void on_button_click(std::uint64_t token) noexcept;
// An item of a view's own menu (its context menu, a button's menu): a menu
// command for the view's node.
void on_view_menu_action(std::uint64_t token, std::uint64_t id) noexcept;
void on_toggle_changed(std::uint64_t token, std::int32_t on) noexcept;
void on_slider_changed(std::uint64_t token, double value, std::int32_t committed) noexcept;
void on_picker_selection(std::uint64_t token, std::int32_t index) noexcept;
void on_text_changed(std::uint64_t token, const char* text) noexcept;
void on_text_area_changed(std::uint64_t token, const char* text) noexcept;
void on_label_selection(std::uint64_t token, std::int32_t start, std::int32_t end) noexcept;
void on_nav_selection(std::uint64_t token, std::int32_t index) noexcept;
void on_nav_pane_size(std::uint64_t token, std::int32_t mode, std::int32_t width, std::int32_t height) noexcept;
void on_nav_back(std::uint64_t token) noexcept;
void on_tab_command(std::uint64_t token, std::int32_t kind, std::int32_t index, const char* text) noexcept;
void on_inspector_pane(std::uint64_t token, std::int32_t side, std::int32_t width, std::int32_t height) noexcept;
void on_cover_escape(std::uint64_t token) noexcept;
void on_scroll(std::uint64_t token, std::int32_t kind, double a, double b) noexcept;
void on_popover_dismissed(std::uint64_t token) noexcept;
void on_control_loaded(std::uint64_t token) noexcept;

// Pieces of the bodies, for the view code and tests.
// NUL-separated arguments, empty pieces kept.
std::vector<std::string> split_forwarded_arguments(std::string_view bytes);
// The UTF-8 byte offset of a UTF-16 offset into text.
std::uint64_t utf16_to_byte_offset(std::string_view text, std::int64_t utf16_offset);
// Places every presented cover over a content size and tells each its new size.
void relayout_covers(double width, double height);
// The pointer samples of a trace text; records that do not parse are skipped.
std::vector<vyr::core::PointerSample> parse_pointer_records(std::string_view records);

}  // namespace vyr::winui
