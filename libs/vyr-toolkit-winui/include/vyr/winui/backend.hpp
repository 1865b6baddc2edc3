/*
 * Declares the WinUI implementation of the vyr::core::Backend interface, with the value types and
 * free functions it works with. The core calls the overrides with integer NativeView handles,
 * which native_handle turns into element pointers and native_view turns back. Methods of the
 * class's own take raw pointers instead, and window operations name their window by its root
 * element, which find_window and find_entry look up. The window records are plain public fields
 * shared by all operations on the object.
 */
#pragma once
// WinuiBackend: the record every backend operation works on. It keeps the main
// window, the secondary windows, the last application menu bar text and the
// piece renderers; the tree owns it once the main window is mounted.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vyr/core/runtime/app.hpp"
#include "vyr/core/tree/backend.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/shortcuts.hpp"
#include "vyr/core/runtime/status.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/tree/tree_services.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/geometry/color.hpp"
#include "vyr/platform/fonts.hpp"
#include "vyr/spec/dialog.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/menus.hpp"
#include "vyr/winui/renderers.hpp"

namespace vyr::winui {

// The pointers are raw and the struct has no destructor, so erasing an entry from the list does
// not close or release the window.
struct WindowEntry {
    void* window = nullptr;
    void* root = nullptr;     // the key by which operations name the window
    std::uint64_t token = 0;  // given to the native layer for the window's callbacks
    bool own_menu = false;
};

// The defaulted comparison is exact for every field: two frames that differ by a rounding error
// are unequal.
struct WindowFrame {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// Equality covers the work area, scale and primary flag too, so a change in any of them makes two
// records of the same display differ. The scale starts at 1, so dividing by it is defined even in
// a record that was not filled in.
struct DisplayRecord {
    std::string id;
    std::string name;
    WindowFrame bounds;
    WindowFrame work_area;
    double scale = 1;
    bool primary = false;
    friend bool operator==(const DisplayRecord&, const DisplayRecord&) = default;
};

// The active alternative of value says which command this is, so a position in the variant is not
// a Flag tag: Flag sits at index 4 but stands for all the tags listed in it, and Theme sits at
// index 5, which is kNoEffect as a tag. There is no empty state, since a default-constructed
// command holds ShowState 0. vyr::core::WindowCommand is a different type with the same short
// name.
struct WindowCommand {
    // clang-format off
    struct ShowState { std::uint8_t state = 0; };
    struct HiddenFromCapture { bool flag = false; };
    // Position and size are separate options, so a command can move a window without resizing it.
    // An absent pair is not the same as {0, 0}, which is a real value.
    struct Frame { std::optional<std::array<double, 2>> position; std::optional<std::array<double, 2>> size; };
    struct Limits { std::optional<std::array<double, 2>> minimum; std::optional<std::array<double, 2>> maximum; };
    // clang-format on
    // A flag for the command of its tag.
    struct Flag {
        // The enum is unscoped, so its names convert to the plain byte in tag without a cast. The
        // reverse is not checked: tag can hold numbers that have no name here, 12 among them, and
        // a switch over it has to allow for that.
        enum Tag : std::uint8_t {
            kTopmost = 4,
            kNoEffect = 5,  // nothing native answers it here
            kTaskbar = 6,
            kResizable = 7,
            kMinimizeBox = 8,
            kMaximizeBox = 9,
            kClosable = 10,
            kShown = 11,
            kFlash = 13,
        };
        // A default Flag is a real command, topmost off, and not a neutral value.
        std::uint8_t tag = kTopmost;
        bool flag = false;
    };
    // 0 light, 1 dark, 2 follow the application.
    struct Theme {
        // The default follows the application, so a Theme that is left untouched forces neither
        // light nor dark.
        static constexpr std::uint8_t kLight = 0, kDark = 1, kFollowApplication = 2;
        std::uint8_t choice = kFollowApplication;
    };
    std::variant<ShowState, HiddenFromCapture, Frame, Limits, Flag, Theme> value;
};

// Tag 0 none, 1 indeterminate, 2 normal, 3 paused, 4 error; 2 to 4 carry a fraction.
struct TaskbarProgress {
    std::uint8_t tag = 0;
    double fraction = 0;
};

// A built-in cursor kind (0 to 24) or a named cursor.
using Cursor = std::variant<std::uint8_t, std::string>;

using SecureFieldRequest = vyr::core::SecureFieldOptions;

class WinuiBackend final : public vyr::core::Backend {
public:
    // The registry is taken by value, so a caller can move one in or leave it out and get an empty
    // argument; explicit keeps a registry from turning into a backend by implicit conversion.
    explicit WinuiBackend(RendererRegistry renderers = {});
    ~WinuiBackend() override;
    // Deleting the copy operations also leaves the class without move operations. A backend
    // therefore keeps one address for life, which the raw pointers in live_backends rely on.
    WinuiBackend(const WinuiBackend&) = delete;
    WinuiBackend& operator=(const WinuiBackend&) = delete;

    // The thread's live backend, if any (native callbacks that need the windows use it).
    static WinuiBackend* current() noexcept;
    // The thread's live backends, newest last: each adds itself while it lives.
    static std::vector<WinuiBackend*>& live_backends() noexcept;

    // Adding or erasing an entry can move the others in memory, so pointers and references to
    // entries do not survive such a change.
    std::vector<WindowEntry> windows;
    std::string menu_bar_text;
    RendererRegistry kind_hooks;
    // Null until the main window has been set, so code that can run earlier has to test for it.
    void* main_window = nullptr;
    void* main_root = nullptr;

    // The window a key names: a window entry by root element, else the main window, else null.
    void* find_window(void* key) const noexcept;
    // Look the entry up again after a window has been opened or closed and do not keep the
    // pointer, as it may no longer be valid once the list has changed.
    const WindowEntry* find_entry(void* key) const noexcept;

    // Window and shell operations on the backend's own records.
    std::optional<void*> open_secondary_window(std::uint64_t token, const vyr::core::AppDescriptor& spec,
                                               bool own_menu);
    // Takes the WindowCommand declared above, while the window_command override takes the core's
    // type of the same name. Inside this namespace the unqualified name means the local one.
    void run_window_command(void* key, const WindowCommand& command);
    void close_window_by_key(void* key);
    std::vector<DisplayRecord> display_records();
    // Holds either the PNG bytes or an error text, so test the result before reading the bytes.
    std::expected<std::vector<std::uint8_t>, std::string> snapshot_window_png_of(void* key);
    // The views do not own their text and need not end in a NUL. Text that must outlast the call
    // or go to a function expecting a C string has to be copied first; the same holds for the
    // other string_view parameters of this class.
    bool share_texts(std::string_view first, std::string_view second);
    // Accepts named cursors as well as numbered kinds, while the set_cursor override can pass a
    // number only. A plain int does not convert to Cursor because that would narrow, so write
    // std::uint8_t{3} and not 3.
    void set_cursor_kind(void* view, const Cursor& cursor);
    // Test has_value() and not just the pointer: an empty optional and an optional that contains
    // null are different results.
    std::optional<void*> rebuild_secure_field(void* view, const SecureFieldRequest& request);
    // Only http, https and mailto URLs reach the system launcher; answers whether it was passed on.
    bool launch_url(std::string_view url);

    // Menus.
    void set_menu_bar_items(const std::vector<MenuItem>& items);
    void set_context_menu_items(void* view, const std::vector<MenuItem>& items);
    void set_status_items(const std::vector<StatusItem>& items);

    // System queries.
    double system_text_scale();
    std::vector<vyr::platform::FontFamily> font_family_records();
    using Font = vyr::core::FontParams;
    struct TextMetrics {
        double ink_x = 0, ink_y = 0, ink_width = 0, ink_height = 0;
        double layout_width = 0, layout_height = 0, baseline = 0, cap_height = 0;
        friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
    };
    // An empty optional is distinct from metrics that are all zero, so test the optional itself
    // and not a width of 0.
    std::optional<TextMetrics> measure_text_metrics(std::string_view text, const Font& font);

    // vyr::core::Backend: windows, shell, queries, dialogs.
    std::optional<vyr::core::NativeView> open_window(const vyr::core::WindowSpec& spec,
                                                     vyr::core::NativeViewKey root_key, bool own_menu) override;
    bool share(const vyr::core::SharePayload& request) override;
    std::optional<vyr::core::Size> measure_text(std::string_view text, const vyr::core::FontParams& font) override;
    void set_tray_icon(const vyr::core::TrayIcons& icons) override;
    void close_window(vyr::core::NativeView root_view) override;
    void activate_window(vyr::core::NativeView root_view) override;
    void set_window_title(vyr::core::NativeView root_view, std::string_view title) override;
    std::optional<vyr::core::Rect> window_frame(vyr::core::NativeView root_view) override;
    // The runtime's show-state (kind 0) and frame (kind 2) commands.
    void window_command(vyr::core::NativeView root_view, const vyr::core::WindowCommand& command) override;
    std::optional<std::pair<double, double>> root_window_size() override;
    void set_menu_bar(const vyr::core::MenuModel& menu) override;
    std::uint8_t set_toolbar_items(vyr::core::NativeView root_view, const vyr::core::ToolbarChanges& changes) override;
    void toolbar_command(vyr::core::NativeView root_view, const vyr::core::ToolbarUpdate& update) override;
    vyr::core::PngResult snapshot_window_png() override;
    vyr::core::PngResult snapshot_window_png_for(vyr::core::NativeView root_view) override;
    void quit() override;
    void set_keep_shell(bool keep) override;
    bool system_dark() override;
    void set_color_scheme(std::uint8_t scheme) override;
    // The slot arrives as a plain byte, so the type does not limit it to slots that exist.
    vyr::core::ColorRgba theme_color(std::uint8_t slot, bool dark) override;
    bool reduce_motion() override;
    std::uint8_t capability_support(std::uint8_t code) override;
    std::vector<std::uint8_t> empty_report() override;
    std::vector<vyr::core::DisplayInfo> displays() override;
    std::vector<std::string> font_families() override;
    // Returns nothing, so a caller that needs to know whether the URL was passed on has to use
    // launch_url.
    void open_url(std::string_view url) override;
    void set_taskbar_progress(std::uint8_t state, double fraction) override;
    // Inside the class this name hides the free function update_jump_list declared at the end of
    // the header. A member that wants the free one has to call it as vyr::winui::update_jump_list,
    // since argument-dependent lookup does not apply once a member has been found.
    void update_jump_list(const vyr::core::JumpListEntries& entries) override;
    void present_dialog(std::uint64_t token, const vyr::core::PresentationRequest& request) override;
    // Identifies the dialog by the token that was given to present_dialog, as no dialog handle is
    // returned there.
    void dismiss_dialog(std::uint64_t token) override;
    void show_toast(vyr::core::NativeView view, std::string_view text) override;
    void announce(std::string_view text, std::uint8_t priority) override;
    void set_cursor(vyr::core::NativeView view, std::uint8_t cursor) override;

    // vyr::core::Backend.
    vyr::core::NativeView create_native_view(std::string_view kind, const std::any& properties,
                                             vyr::core::NativeViewKey key) override;
    // The patch is a std::any, so the compiler cannot check that it fits the kind. The reader has
    // to cast to exactly the type that was stored: a cast by value or reference throws on a
    // mismatch, and the pointer form gives null. The animation may be absent and has to be tested
    // before use, here and in set_frame, set_opacity and set_transform.
    void update_native_view(vyr::core::NativeView view, std::string_view kind, const std::any& patch,
                            const std::optional<vyr::core::AnimationSpec>& animation) override;
    void destroy_native_view(vyr::core::NativeView view) override;
    void call_kind_hook(std::string_view kind, vyr::core::NativeView view) override;
    void insert_child(vyr::core::NativeView parent, vyr::core::NativeView child, std::size_t index) override;
    void remove_child(vyr::core::NativeView parent, vyr::core::NativeView child) override;
    vyr::core::Size measure_view(vyr::core::NativeView view, std::string_view kind,
                                 const vyr::core::LayoutProposal& proposal) override;
    std::optional<double> measure_height_for_width(vyr::core::NativeView view, std::string_view kind,
                                                   double height) override;
    void set_frame(vyr::core::NativeView view, const vyr::core::Rect& frame,
                   const std::optional<vyr::core::AnimationSpec>& animation) override;
    void set_size(vyr::core::NativeView view, double width, double height) override;
    void set_scroll_extent(vyr::core::NativeView view, double width, double height) override;
    void scroll_to(vyr::core::NativeView view, const vyr::core::Rect& rect, bool animated) override;
    void set_layout_direction(vyr::core::NativeView view, std::string_view kind,
                              vyr::core::LayoutDirection direction) override;
    void set_opacity(vyr::core::NativeView view, double opacity,
                     const std::optional<vyr::core::AnimationSpec>& animation) override;
    void set_transform(vyr::core::NativeView view, const vyr::core::Transform& transform,
                       const std::optional<vyr::core::AnimationSpec>& animation) override;
    vyr::core::FrameRequestHandle request_frame(vyr::core::NativeView view, vyr::core::FrameCallback callback) override;
    // The commands are shared and const, so they can be kept for a later repaint without a copy,
    // but they must not be edited in place.
    void paint_canvas(vyr::core::NativeView view, const std::shared_ptr<const vyr::core::PaintCommands>& commands,
                      double width, double height) override;
    // Forwards to the class's own query, so the core and direct callers get their answer from the
    // same place.
    double text_scale() override { return system_text_scale(); }
    void set_focusable(vyr::core::NativeView view, vyr::core::NativeViewKey key, bool focusable) override;
    void trap_focus(vyr::core::NativeView view, vyr::core::NativeViewKey key, bool trap) override;
    void set_inert(vyr::core::NativeView view, vyr::core::NativeViewKey key, bool inert) override;
    void add_gesture(vyr::core::NativeView view, vyr::core::NativeViewKey key, std::uint8_t kind) override;
    std::uint8_t primary_input_kind() override;
    bool show_popover(vyr::core::NativeView anchor, vyr::core::NativeView content, double width, double height,
                      vyr::core::NativeViewKey content_key) override;
    // Takes the content view, not the anchor that show_popover was also given.
    void dismiss_popover(vyr::core::NativeView content) override;
    void set_tooltip(vyr::core::NativeView view, std::string_view text) override;
    void set_accessibility(vyr::core::NativeView view, const vyr::core::AccessibilityRecord& record) override;
    vyr::core::NativeAccessibilityInfo accessibility_info(vyr::core::NativeView view) override;
    vyr::core::NativeHitInfo native_hit_info(vyr::core::NativeView view) override;

    // Modifiers.
    void set_visible(vyr::core::NativeView view, bool visible) override;
    void set_hit_slop(vyr::core::NativeView view, vyr::core::NativeViewKey key,
                      const vyr::core::HitSlop& insets) override;
    void set_manipulation_axes(vyr::core::NativeView view, vyr::core::NativeViewKey key, std::uint8_t mode) override;
    std::pair<bool, vyr::core::NativeView> set_selectable(vyr::core::NativeView view, bool flag) override;
    std::pair<bool, vyr::core::NativeView> make_secure_field(vyr::core::NativeView view,
                                                             const vyr::core::SecureFieldOptions& options) override;
    void set_context_menu(vyr::core::NativeView view, vyr::core::NativeViewKey key,
                          const vyr::core::ContextMenuItems& items) override;
    void register_view_callback(vyr::core::NativeView view, vyr::core::NativeViewKey key,
                                vyr::core::MenuActionHandler handler) override;
    // The provider is passed as a shared pointer by value, so the backend can keep its own share
    // and the source lives on after the caller lets go. The same goes for the drop target and for
    // the list and tree view content.
    void set_drag_source(vyr::core::NativeView view, std::shared_ptr<const vyr::core::DragSource> provider) override;
    void set_drop_target(vyr::core::NativeView view, std::shared_ptr<const vyr::core::DropTarget> target) override;
    bool toggle_nav_pane(vyr::core::NativeView view) override;
    void set_window_drag_region(vyr::core::NativeView view, bool flag) override;
    void set_taskbar_badge(const vyr::core::TaskbarBadge& badge) override;
    bool lists_settled() override;
    void list_set_content(vyr::core::NativeView list, std::shared_ptr<vyr::core::ListNativeCallbacks> content) override;
    bool list_update_state(vyr::core::NativeView list, const vyr::core::ListScrollRequest& request) override;
    void tree_view_set_content(vyr::core::NativeView tree_view,
                               std::shared_ptr<vyr::core::TreeViewNativeCallbacks> content) override;

    // Images (images.cpp).
    void register_image(std::uint64_t key, std::vector<std::uint8_t> bytes) override;
    void unregister_image(std::uint64_t key) override;
    std::optional<vyr::core::ImageInfo> image_info(std::uint64_t key) override;
    // Returns nothing, so the picture cannot come back from the call itself; the request number is
    // what ties a later answer to this call.
    void capture_view(std::uint64_t request, vyr::core::NativeView view, std::optional<vyr::core::Size> size) override;
    // request and key have the same type and stand side by side, so swapping them compiles without
    // a warning.
    void image_bytes(std::uint64_t request, std::uint64_t key, const vyr::core::ImageBytesOptions& options) override;
    void render_canvas_image(std::uint64_t key, std::shared_ptr<const vyr::core::PaintCommands> commands,
                             vyr::core::Size size, double scale) override;
};

// Only reinterprets the number as an address: it does not check that the element still exists and
// takes no ownership. The step through std::uintptr_t gives the integer the width of a pointer
// before the cast.
inline void* native_handle(vyr::core::NativeView view) noexcept {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(view));
}
// The inverse of native_handle, so a pointer converted here and back is the same pointer. It
// accepts a const pointer, but native_handle returns a non-const one, so the const is lost on the
// way.
inline vyr::core::NativeView native_view(const void* handle) noexcept {
    return static_cast<vyr::core::NativeView>(reinterpret_cast<std::uintptr_t>(handle));
}

// The visible stand-in for a kind nothing can draw: a label "⟨kind⟩"; warns once per kind.
void* placeholder_view(std::string_view kind);

// The two measurement rules that live beside their controls.
vyr::core::Size text_area_measure(void* view, const vyr::core::LayoutProposal& proposal);
// Takes no proposal, unlike text_area_measure, so the size the layout offers cannot influence the
// result.
vyr::core::Size picker_measure(void* view);

// The file a window snapshot is written to: a fresh random name in the temporary
// folder, created exclusively with mode 0600.
std::expected<std::filesystem::path, std::string> snapshot_temp_file();
// The snapshot a native snapshot call with status rc left in path (0: written);
// removes the file.
std::expected<std::vector<std::uint8_t>, std::string> read_snapshot_file(std::int32_t rc,
                                                                         const std::filesystem::path& path);

// Native cursor code of a cursor.
std::int32_t cursor_code(const Cursor& cursor);

// The toolbar item records of the items, in order.
std::string toolbar_record_text(const std::vector<vyr::core::ToolbarItemSpec>& items);

// Refreshes the taskbar jump list: the caller's entries, then the registered ones.
void update_jump_list(const std::vector<JumpListEntry>& entries);

}  // namespace vyr::winui
