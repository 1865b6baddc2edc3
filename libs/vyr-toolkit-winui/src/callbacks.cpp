// The bodies of the native callbacks: each runs inside ffi_guard, reads its
// arguments and raises NativeEvents for the thread's sink.

#include "vyr/winui/callbacks.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>
#include <variant>

#include "vyr/core/tree/ambient.hpp"
#include "vyr/core/runtime/context.hpp"
#include "vyr/core/tree/frame.hpp"
#include "vyr/core/runtime/lifecycle.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/overload.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"
#include "vyr_xaml.h"

namespace vyr::winui {

namespace ev = vyr::core::ev;
using vyr::process::ffi_guard;
using vyr::process::Overload;

constexpr std::string_view kLogTarget = "vyr_toolkit_winui";

// ---- text helpers ----

std::vector<std::string> split_forwarded_arguments(std::string_view bytes) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t nul = bytes.find('\0', start);
        std::string piece(bytes.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
        out.push_back(native_text(piece.c_str()));
        if (nul == std::string_view::npos) break;
        start = nul + 1;
    }
    return out;
}

std::uint64_t utf16_to_byte_offset(std::string_view text, std::int64_t utf16_offset) {
    std::uint64_t target = utf16_offset < 0 ? 0 : static_cast<std::uint64_t>(utf16_offset);
    std::uint64_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (units >= target) return i;
        // A malformed byte counts as the one U+FFFD the native side shows for it.
        auto c = vyr::process::utf8_char_at(text, i);
        units += c && c->code_point > 0xFFFF ? 2 : 1;
        i += c ? c->length : 1;
    }
    return text.size();
}

namespace {

void raise(NativeViewKey key, NativeEvent event) { dispatch_native_event(key, std::move(event)); }

std::int32_t saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

// ---- shell, windows, system ----

void on_forwarded_command_line(const char* bytes, std::uint32_t length) noexcept {
    ffi_guard([&] {
        if (bytes == nullptr || length < 1) return;
        auto arguments = split_forwarded_arguments(std::string_view(bytes, length));
        winui_post_to_ui([arguments = std::move(arguments)]() mutable {
            if (auto& parse = winui_hooks().open_requests_parse) {
                parse(std::move(arguments));
            } else {
                winui_not_built("open_requests_parse");
            }
        });
    });
}

void on_overlay_title_bar(std::uint64_t token, double inset) noexcept {
    ffi_guard([&] {
        vyr::process::log_debug(kLogTarget, "xaml: overlay title bar inset {}", inset);
        vyr::core::Insets insets{inset, 0, 0, 0};
        if (token == kMainWindowKey) {
            if (vyr::core::tree_installed()) {
                winui_post_to_ui([insets] { vyr::core::ambient_set_insets_main(insets); });
            } else {
                vyr::core::window_insets_store(insets);
            }
            return;
        }
        vyr::core::ambient_set_insets(vyr::core::node_id_unpack(token), insets);
    });
}

void on_menu_command(std::int32_t kind, std::uint64_t id) noexcept {
    ffi_guard([&] {
        if (kind == VYR_STATUS_ICON_CLOSE_ALL) {
            // "Close all" asks every window the way its own close button does, so
            // confirmations (unsaved work) still run.
            std::vector<std::uint64_t> tokens;
            if (auto* backend = WinuiBackend::current())
                for (const auto& entry : backend->windows) tokens.push_back(entry.token);
            for (auto token : tokens) raise(token, ev::CloseRequested{});
            raise(kMainWindowKey, ev::CloseRequested{});
            return;
        }
        vyr::core::menu_invoke_action(id);
    });
}

void on_menu_bar_item(std::uint64_t id) noexcept {
    ffi_guard([&] { raise(kMainWindowKey, ev::MenuBarItem{id}); });
}

void on_hyperlink_click(std::uint64_t token, const char* target) noexcept {
    ffi_guard([&] { raise(token, ev::LinkClicked{native_text(target)}); });
}

void on_toolbar_item(std::uint64_t item, std::uint64_t kind, std::uint64_t value, const char* text) noexcept {
    ffi_guard([&] {
        using ev::ToolbarActionKind;
        ev::ToolbarAction action;
        auto as_byte = [](ToolbarActionKind k) { return static_cast<std::uint8_t>(k); };
        auto signed_value = static_cast<std::int64_t>(value);
        switch (kind) {
            case VYR_TOOLBAR_TOGGLED:
                action.kind = as_byte(ToolbarActionKind::Toggle);
                action.on = value != 0;
                break;
            case VYR_TOOLBAR_SEGMENT:
                action.kind = as_byte(ToolbarActionKind::Select);
                action.index = signed_value < 0 ? 0 : static_cast<std::uint64_t>(signed_value);
                break;
            case VYR_TOOLBAR_TEXT_SUBMITTED:
                action.kind = as_byte(ToolbarActionKind::Submit);
                action.text = native_text(text);
                break;
            default:  // VYR_TOOLBAR_TEXT_CHANGED, and kinds the layer does not send
                action.kind = as_byte(ToolbarActionKind::Text);
                action.text = native_text(text);
                break;
        }
        raise(kMainWindowKey, ev::ToolbarItem{std::move(action), item});
    });
}

void on_window_activation(std::int32_t state) noexcept {
    ffi_guard([&] {
        using vyr::core::LifecyclePhase;
        auto is = [state](LifecyclePhase phase) { return state == static_cast<std::int32_t>(phase); };
        if (is(LifecyclePhase::DidBecomeActive) || is(LifecyclePhase::WillResignActive) ||
            is(LifecyclePhase::WillTerminate))
            raise(kMainWindowKey, ev::Lifecycle{static_cast<std::uint8_t>(state)});
    });
}

std::vector<vyr::core::PointerSample> parse_pointer_records(std::string_view records) {
    std::vector<vyr::core::PointerSample> samples;
    std::size_t start = 0;
    while (start < records.size()) {
        std::size_t end = records.find(';', start);
        std::string_view piece =
            records.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? records.size() : end + 1;
        // id, phase, x, y, pressure, kind: every field must read in full.
        std::array<std::string_view, 6> fields;
        std::size_t n = 0, at = 0;
        bool ok = !piece.empty();
        while (ok && n < 6) {
            std::size_t comma = piece.find(',', at);
            fields[n++] = piece.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
            if (comma == std::string_view::npos) {
                at = piece.size() + 1;
                break;
            }
            at = comma + 1;
        }
        ok = ok && n == 6 && at == piece.size() + 1;
        auto read = [](std::string_view f, auto& out) {
            auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), out);
            return !f.empty() && ec == std::errc{} && p == f.data() + f.size();
        };
        // Integer fields may carry one leading "+", followed by digits only.
        auto read_int = [&](std::string_view f, auto& out) {
            if (f.starts_with('+')) {
                f.remove_prefix(1);
                if (f.empty() || f.front() < '0' || f.front() > '9') return false;
            }
            return read(f, out);
        };
        std::uint64_t id = 0;
        std::uint8_t phase = 0;  // unsigned: "-1" and anything above 255 do not read
        std::int64_t kind = 0;
        double x = 0, y = 0, pressure = 0;
        ok = ok && read_int(fields[0], id) && read_int(fields[1], phase) && read(fields[2], x) && read(fields[3], y) &&
             read(fields[4], pressure) && read_int(fields[5], kind);
        if (!ok) continue;
        vyr::core::PointerSample sample;
        sample.id = id;
        sample.phase = std::min<std::uint8_t>(phase, 4);
        sample.x = x;
        sample.y = y;
        sample.pressure = pressure;
        sample.kind = kind == 0 ? 0 : kind == 2 ? 2 : 1;
        samples.push_back(sample);
    }
    return samples;
}

void on_canvas_pointers(std::uint64_t token, const char* records) noexcept {
    ffi_guard([&] {
        if (records == nullptr) return;
        auto samples = parse_pointer_records(records);
        if (!samples.empty()) raise(token, ev::PointerFrame{std::move(samples)});
    });
}

void on_pointer_device(std::int32_t kind) noexcept {
    ffi_guard([&] { raise(kMainWindowKey, ev::PointerKindChanged{pointer_kind_of(kind)}); });
}

void on_text_scale_changed() noexcept {
    ffi_guard([] { vyr::core::text_scale_changed(); });
}

void on_dialog_result(std::uint64_t token, std::int32_t kind, std::uint64_t number, const char* text) noexcept {
    ffi_guard([&] { raise(kMainWindowKey, ev::DialogResponse{kind, number, native_text(text), token}); });
}

void on_window_show_state(std::uint64_t token, std::uint32_t state) noexcept {
    ffi_guard([&] {
        std::uint8_t s = state <= VYR_WINDOW_STATE_FULL_SCREEN ? static_cast<std::uint8_t>(state)
                                                               : std::uint8_t{VYR_WINDOW_STATE_NORMAL};
        static constexpr std::string_view names[] = {"Normal", "Minimized", "Maximized", "Fullscreen"};
        vyr::process::log_debug(kLogTarget, "xaml: window state now {}", names[s]);
        raise(token, ev::WindowStateChanged{s});
    });
}

void relayout_covers(double width, double height) {
    std::vector<CoverEntry> covers = *toolkit_state().presented_covers.borrow();
    std::unordered_set<void*> sheets = *toolkit_state().sheet_covers.borrow();
    for (const auto& cover : covers) {
        bool half = sheets.contains(cover.view);
        double h = half ? std::floor(height / 2) : height;
        double y = half ? std::round(height - std::floor(height / 2)) : 0.0;
        vyr_xaml_set_geometry(cover.view, 0, saturate(y), saturate(std::round(width)), saturate(std::round(h)));
        raise(cover.key, ev::Resized{width, h});
    }
}

void on_main_window_resized(std::uint32_t width, std::uint32_t height) noexcept {
    ffi_guard([&] {
        double w = width, h = height;
        *toolkit_state().last_content_size.borrow() = {w, h};
        raise(kMainWindowKey, ev::WindowResized{w, h});
        double native_w = 0, native_h = 0;
        vyr_xaml_window_get_size(nullptr, &native_w, &native_h);
        if (native_w > 0 && native_h > 0) {
            w = native_w;
            h = native_h;
        } else {
            std::tie(w, h) = *toolkit_state().last_content_size.borrow();
        }
        relayout_covers(w, h);
    });
}

void on_main_window_close() noexcept {
    ffi_guard([] { raise(kMainWindowKey, ev::CloseRequested{}); });
}

void on_system_theme_changed() noexcept {
    ffi_guard([] {
        vyr::core::theme_refresh();
        apply_theme_palette();
    });
}

void on_reduce_motion_changed() noexcept {
    ffi_guard([] { vyr::core::reduce_motion_refresh(); });
}

void on_secondary_window_resized(std::uint64_t token, std::uint32_t width, std::uint32_t height) noexcept {
    ffi_guard([&] { raise(token, ev::WindowResized{double(width), double(height)}); });
}

void on_secondary_window_close(std::uint64_t token) noexcept {
    ffi_guard([&] { raise(token, ev::CloseRequested{}); });
}

void on_secondary_window_activation(std::uint64_t token, std::int32_t active) noexcept {
    ffi_guard([&] { raise(token, ev::WindowActivated{active != 0}); });
}

// ---- frames ----

void frame_callback_entry(std::uint64_t token, double time) noexcept {
    // No guard of its own: it only posts, and the posted job runs guarded.
    try {
        winui_post_to_ui([token, time] {
            vyr::core::FrameArgument argument;
            argument.frame_time = time;
            vyr::core::frame_callback_run_guarded(token, argument);
        });
    } catch (...) {
        vyr::process::contain_failure(std::current_exception());
    }
}

void frame_request_native(std::uint64_t token) { vyr_xaml_request_frame(token, &frame_callback_entry); }

void cancel_frame_request(std::uint64_t token) {
    vyr::core::frame_callback_take_keyed(token);
    vyr_xaml_cancel_frame(token);
}

// ---- keys, focus, gestures ----

namespace {

// The key phase of a native key word: a repeat, the key going up, or (neither bit, or both) down.
std::uint8_t key_phase_of(std::uint32_t word) {
    switch (word & (VYR_KEY_REPEAT | VYR_KEY_RELEASED)) {
        case VYR_KEY_REPEAT: return vyr::core::kKeyRepeat;
        case VYR_KEY_RELEASED: return vyr::core::kKeyUp;
        default: return vyr::core::kKeyDown;
    }
}

// The native scroll phase in a report's number, passed on; any other number is at rest.
std::uint8_t scroll_phase_of(double number) {
    const double whole = std::trunc(number);
    for (const std::int32_t phase : {VYR_SCROLL_INTERACTING, VYR_SCROLL_SNAPPING})
        if (whole == phase) return static_cast<std::uint8_t>(phase);
    return VYR_SCROLL_IDLE;
}

}  // namespace

std::int32_t on_text_field_key(std::uint64_t token, const char* key, std::int32_t modifiers) noexcept {
    return ffi_guard(std::int32_t{0}, [&]() -> std::int32_t {
        if (key == nullptr) return 0;
        std::uint32_t word = modifiers < 0 ? 0u : static_cast<std::uint32_t>(modifiers);
        const std::uint8_t phase = key_phase_of(word);
        std::string name = native_text(key);
        if (phase != vyr::core::kKeyUp) {
            if ((word & VYR_KEY_MODIFIERS) != 0) return 0;
            if (name != "Escape" && name != "ArrowUp" && name != "ArrowDown") return 0;
            if (!vyr::core::spec_registry_contains(token)) return 0;
        }
        vyr::core::KeyEventPayload payload;
        payload.key = vyr::core::key_code_from_name(name);
        payload.phase = phase;
        raise(token, ev::Key{std::move(payload)});
        return 1;
    });
}

void on_canvas_key(std::uint64_t token, const char* key, const char* text, std::int32_t modifiers) noexcept {
    ffi_guard([&] {
        if (key == nullptr) return;
        std::uint32_t word = modifiers < 0 ? 0u : static_cast<std::uint32_t>(modifiers);
        vyr::core::KeyEventPayload payload;
        payload.key = vyr::core::key_code_from_name(native_text(key));
        payload.phase = key_phase_of(word);
        payload.modifiers = static_cast<std::uint8_t>(word & VYR_KEY_MODIFIERS);
        if (text != nullptr && payload.phase != vyr::core::kKeyUp) payload.text = native_text(text);
        raise(token, ev::Key{std::move(payload)});
    });
}

std::int32_t key_accepts_query(std::uint64_t token) noexcept {
    return ffi_guard(std::int32_t{0}, [&] { return vyr::core::spec_registry_contains(token) ? 1 : 0; });
}

std::int32_t text_input_query(std::uint64_t token) noexcept {
    return ffi_guard(std::int32_t{0}, [&] { return vyr::core::spec_registry_check(token) ? 1 : 0; });
}

void on_focus_changed(std::uint64_t token, std::int32_t state) noexcept {
    ffi_guard([&] {
        if (state == VYR_FOCUS_ENTER) raise(token, ev::Submit{});
        else raise(token, ev::FocusChanged{state != VYR_FOCUS_LOST});
    });
}

void on_gesture(std::uint64_t token, std::int32_t kind, double x, double y, double a, double b) noexcept {
    using ev::kPhaseBegan, ev::kPhaseChanged, ev::kPhaseEnded;
    ffi_guard([&] {
        switch (kind) {
            case VYR_GESTURE_PHASE_TAP: raise(token, ev::Tap{x, y}); break;
            case VYR_GESTURE_PHASE_PAN_BEGAN: raise(token, ev::Pan{x, y, 0, 0, kPhaseBegan}); break;
            case VYR_GESTURE_PHASE_PAN_ENDED: raise(token, ev::Pan{x, y, a, b, kPhaseEnded}); break;
            case VYR_GESTURE_PHASE_LONG_PRESS: raise(token, ev::LongPress{x, y}); break;
            case VYR_GESTURE_PHASE_PINCH_BEGAN: raise(token, ev::Pinch{a, x, y, kPhaseBegan}); break;
            case VYR_GESTURE_PHASE_PINCH_CHANGED: raise(token, ev::Pinch{a, x, y, kPhaseChanged}); break;
            case VYR_GESTURE_PHASE_PINCH_ENDED: raise(token, ev::Pinch{a, x, y, kPhaseEnded}); break;
            case VYR_GESTURE_PHASE_WHEEL: raise(token, ev::PanBy{a, b, x, y, kPhaseChanged}); break;
            case VYR_GESTURE_PHASE_HOVER_ENTERED: raise(token, ev::Hover{x, y, kPhaseBegan}); break;
            case VYR_GESTURE_PHASE_HOVER_MOVED: raise(token, ev::Hover{x, y, kPhaseChanged}); break;
            case VYR_GESTURE_PHASE_HOVER_EXITED: raise(token, ev::Hover{x, y, kPhaseEnded}); break;
            case VYR_GESTURE_PHASE_ROTATE_BEGAN: raise(token, ev::Rotate{a, x, y, kPhaseBegan}); break;
            case VYR_GESTURE_PHASE_ROTATE_CHANGED: raise(token, ev::Rotate{a, x, y, kPhaseChanged}); break;
            case VYR_GESTURE_PHASE_ROTATE_ENDED: raise(token, ev::Rotate{a, x, y, kPhaseEnded}); break;
            case VYR_GESTURE_PHASE_DOUBLE_TAP: raise(token, ev::DoubleTap{x, y}); break;
            case VYR_GESTURE_PHASE_PRESS_BEGAN: raise(token, ev::Press{x, y, true}); break;
            case VYR_GESTURE_PHASE_PRESS_ENDED: raise(token, ev::Press{x, y, false}); break;
            case VYR_GESTURE_PHASE_PAN_VELOCITY:
                raise(token, ev::Velocity{a, b, static_cast<std::uint8_t>(vyr::core::GestureKind::Drag)});
                break;
            // The pan's moves, and any phase not listed.
            default: raise(token, ev::Pan{x, y, a, b, kPhaseChanged}); break;
        }
    });
}

// ---- controls ----

void on_button_click(std::uint64_t token) noexcept {
    ffi_guard([&] {
        std::visit(Overload{
                       [&](NoMenuHandler) { raise(token, ev::Click{}); },
                       [](StaleMenu) {},
                       [](const ViewMenuItems& menu) {
                           CText text = to_c_string(menu_record_text(menu.items));
                           vyr_xaml_show_context_menu(menu.view, text.c_str());
                       },
                   },
                   view_menu_items(token));
    });
}

void on_view_menu_action(std::uint64_t token, std::uint64_t id) noexcept {
    ffi_guard([&] { raise(token, ev::MenuBarItem{id}); });
}

void on_toggle_changed(std::uint64_t token, std::int32_t on) noexcept {
    ffi_guard([&] { raise(token, ev::Toggled{on != 0}); });
}

void on_slider_changed(std::uint64_t token, double value, std::int32_t committed) noexcept {
    ffi_guard([&] {
        raise(token, ev::ValueChanging{value});
        if (committed != 0) raise(token, ev::ValueCommitted{value});
    });
}

void on_picker_selection(std::uint64_t token, std::int32_t index) noexcept {
    ffi_guard([&] { raise(token, ev::SelectionChanged{std::int64_t{index}}); });
}

void on_text_changed(std::uint64_t token, const char* text) noexcept {
    ffi_guard([&] {
        std::string value = native_text(text);
        if (take_text_echo(token, value)) return;
        raise(token, ev::TextChanged{std::move(value)});
    });
}

void on_text_area_changed(std::uint64_t token, const char* text) noexcept {
    ffi_guard([&] { raise(token, ev::TextChanged{native_text(text)}); });
}

void on_label_selection(std::uint64_t token, std::int32_t start, std::int32_t end) noexcept {
    ffi_guard([&] {
        auto text = label_selection_text(token);
        if (!text) {
            raise(token, ev::TextSelectionChanged{0, 0});
            return;
        }
        raise(token, ev::TextSelectionChanged{utf16_to_byte_offset(*text, start), utf16_to_byte_offset(*text, end)});
    });
}

void on_nav_selection(std::uint64_t token, std::int32_t index) noexcept {
    ffi_guard([&] {
        std::optional<NativeViewKey> menu;
        {
            auto navs = toolkit_state().nav_views.borrow();
            if (auto it = navs->find(token); it != navs->end()) menu = it->second.menu_key;
        }
        if (menu) raise(*menu, ev::SelectionChanged{std::int64_t{index}});
    });
}

void on_nav_pane_size(std::uint64_t token, std::int32_t mode, std::int32_t width, std::int32_t height) noexcept {
    ffi_guard([&] {
        if (width <= 0 || height <= 0) return;
        std::vector<NativeViewKey> pages;
        {
            auto navs = toolkit_state().nav_views.borrow();
            auto it = navs->find(token);
            if (it == navs->end()) return;
            if (mode == VYR_NAV_CURRENT_PAGE) {
                if (it->second.current_page) pages.push_back(*it->second.current_page);
            } else {
                pages = it->second.page_keys;
            }
        }
        for (auto page : pages) raise(page, ev::Resized{double(width), double(height)});
    });
}

void on_nav_back(std::uint64_t token) noexcept {
    ffi_guard([&] { raise(token, ev::BackRequested{0}); });
}

void on_tab_command(std::uint64_t token, std::int32_t kind, std::int32_t index, const char* text) noexcept {
    ffi_guard([&] {
        std::string_view command = kind == VYR_TAB_NEW     ? "vyr:tab-new"
                                   : kind == VYR_TAB_CLOSE ? "vyr:tab-close"
                                                           : "vyr:tab-move";
        raise(token, ev::Piece{native_text(text), command, double(index)});
    });
}

void on_inspector_pane(std::uint64_t token, std::int32_t side, std::int32_t width, std::int32_t height) noexcept {
    ffi_guard([&] {
        if (width <= 0 || height <= 0) return;
        std::optional<NativeViewKey> content;
        {
            auto panes = toolkit_state().inspector_panes.borrow();
            if (auto it = panes->find(token); it != panes->end())
                content = side == VYR_INSPECTOR_PANE ? it->second.second : it->second.first;
        }
        if (content) raise(*content, ev::Resized{double(width), double(height)});
    });
}

void on_cover_escape(std::uint64_t token) noexcept {
    ffi_guard([&] {
        NativeViewKey target = token;
        {
            auto covers = toolkit_state().presented_covers.borrow();
            if (!covers->empty()) target = covers->back().key;
        }
        raise(target, ev::BackRequested{0});
    });
}

void on_scroll(std::uint64_t token, std::int32_t kind, double a, double b) noexcept {
    ffi_guard([&] {
        if (kind == VYR_SCROLL_OFFSETS) {
            raise(token, ev::Scrolled{a, b});
        } else if (kind == VYR_SCROLL_PHASE) {
            raise(token, ev::ScrollPhaseChanged{scroll_phase_of(a)});
        } else {
            raise(token, ev::ZoomChanged{a});
        }
    });
}

void on_popover_dismissed(std::uint64_t token) noexcept {
    ffi_guard([&] { raise(token, ev::PopoverDismissed{}); });
}

namespace {

// Re-lays out every node that reported loading since the last run.
void run_relayout_job() {
    std::vector<std::uint64_t> nodes = std::exchange(*toolkit_state().loaded_views.borrow(), {});
    (void)vyr::core::try_with_tree([&](vyr::core::TreeOps& tree) {
        for (auto packed : nodes) {
            auto id = vyr::core::node_id_unpack(packed);
            if (tree.tree_contains(id)) tree.tree_invalidate_layout(id);
        }
        tree.tree_run_layout();
    });
}

}  // namespace

void on_control_loaded(std::uint64_t token) noexcept {
    ffi_guard([&] {
        bool was_empty = false;
        {
            auto loaded = toolkit_state().loaded_views.borrow();
            was_empty = loaded->empty();
            if (std::find(loaded->begin(), loaded->end(), token) == loaded->end()) loaded->push_back(token);
        }
        if (was_empty) winui_post_to_ui([] { run_relayout_job(); });
    });
}

}  // namespace vyr::winui
