#pragma once
// What the tree needs of a backend: one virtual per backend operation. The
// tree owns its backend and calls these directly for every native effect of a
// tree operation; the WinUI backend implements them over the native C layer,
// tests use a recording backend.

#include <any>
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/tree_types.hpp"
#include "vyr/spec/paint.hpp"

namespace vyr::core {

// Paint commands handed to a canvas.
using PaintCommands = std::vector<vyr::spec::PaintCommand>;

// Records of the modules that fill the window, platform, menu, toolbar, list
// and modifier operations; the tree passes them through or keeps them without
// looking inside.
struct TaskbarBadge;
struct MenuModel;
struct ContextMenuItems;
struct ContextMenuProvider;
struct ContextMenu;
struct ToolbarChanges;
struct ToolbarUpdate;
struct ImageSource;
struct WindowSpec;
struct WindowCommand;
struct TrayIcons;
struct JumpListEntries;
struct SnapshotOptions;
struct PresentationRequest;
struct DialogAnswer;
struct ListSpec;
struct ListRowRecord;
struct ListChanges;
struct ListScrollOptions;
struct ListScrollRequest;
struct ListNativeCallbacks;
struct ListState;
struct TreeViewSpec;
struct TreeViewRowRecord;
struct TreeViewChanges;
struct TreeViewNativeCallbacks;
struct DragSource;
struct DropTarget;

// How a text field is rebuilt by `secure`.
struct SecureFieldOptions {
    bool secure = false;
    bool read_only = false;
    std::uint8_t content_kind = 0;  // 0 to 11
};

// The font of a text measurement; the weight is the weight index (3 regular).
struct FontParams {
    std::optional<std::string> family;
    double size = 14;
    std::uint8_t weight = 3;
    bool italic = false;
};

// A share request: a link and its title.
struct SharePayload {
    std::string link;
    std::string title;
    std::optional<NativeView> source;  // the view the share was asked from, when it has one
};

// How the bytes of a registered image are asked for: at a pixel size (fitted,
// never enlarged) or as stored; fail makes the request fail at once.
struct ImageBytesOptions {
    std::optional<Size> size;
    bool fail = false;
};

struct DisplayInfo {
    Rect bounds;
    Rect work_area;
    double scale = 1;
    std::string name;
};

using HitSlop = std::array<double, 4>;  // top, leading, bottom, trailing
using ColorRgba = std::array<double, 4>;
using MenuActionHandler = std::shared_ptr<const std::function<void(std::uint64_t)>>;
using PngResult = std::expected<std::vector<std::uint8_t>, std::string>;

class Backend {
public:
    virtual ~Backend() = default;

    // Creation, update and destruction of native views.
    virtual NativeView create_native_view(std::string_view kind, const std::any& properties, NativeViewKey key) = 0;
    virtual void update_native_view(NativeView view, std::string_view kind, const std::any& patch,
                                    const std::optional<AnimationSpec>& animation) = 0;
    virtual void destroy_native_view(NativeView view) = 0;
    // The removal hook registered for the kind; nothing when the kind has none.
    virtual void call_kind_hook(std::string_view kind, NativeView view) = 0;
    virtual void insert_child(NativeView parent, NativeView child, std::size_t index) = 0;
    virtual void remove_child(NativeView parent, NativeView child) = 0;

    // Measurement and geometry.
    virtual Size measure_view(NativeView view, std::string_view kind, const LayoutProposal& proposal) = 0;
    // First-baseline offset at a height; negative means none.
    virtual std::optional<double> measure_height_for_width(NativeView view, std::string_view kind, double height) = 0;
    virtual void set_frame(NativeView view, const Rect& frame, const std::optional<AnimationSpec>& animation) = 0;
    virtual void set_size(NativeView view, double width, double height) = 0;
    virtual void set_scroll_extent(NativeView view, double width, double height) = 0;
    virtual void scroll_to(NativeView view, const Rect& rect, bool animated) = 0;
    virtual void set_layout_direction(NativeView view, std::string_view kind, LayoutDirection direction) = 0;

    // Visual modifiers.
    virtual void set_opacity(NativeView view, double opacity, const std::optional<AnimationSpec>& animation) = 0;
    virtual void set_transform(NativeView view, const Transform& transform,
                               const std::optional<AnimationSpec>& animation) = 0;
    virtual FrameRequestHandle request_frame(NativeView view, FrameCallback callback) = 0;
    virtual void paint_canvas(NativeView view, const std::shared_ptr<const PaintCommands>& commands, double width,
                              double height) = 0;
    virtual double text_scale() = 0;

    // Focus and input.
    virtual void set_focusable(NativeView view, NativeViewKey key, bool focusable) = 0;
    virtual void trap_focus(NativeView view, NativeViewKey key, bool trap) = 0;
    virtual void set_inert(NativeView view, NativeViewKey key, bool inert) = 0;
    virtual void add_gesture(NativeView view, NativeViewKey key, std::uint8_t kind) = 0;
    virtual std::uint8_t primary_input_kind() = 0;

    // Popovers, tooltips, accessibility.
    virtual bool show_popover(NativeView anchor, NativeView content, double width, double height,
                              NativeViewKey content_key) = 0;
    virtual void dismiss_popover(NativeView content) = 0;
    virtual void set_tooltip(NativeView view, std::string_view text) = 0;
    virtual NativeAccessibilityInfo accessibility_info(NativeView view) = 0;
    virtual NativeHitInfo native_hit_info(NativeView view) = 0;

    // The operations below serve the window, platform, menu, toolbar, image,
    // list and input-modifier modules. Until a backend overrides one, it logs
    // "not built yet" once and answers its neutral value.

    // Windows (named by their root view), menus and toolbar.
    virtual std::optional<NativeView> open_window(const WindowSpec& spec, NativeViewKey root_key, bool own_menu);
    virtual void close_window(NativeView root_view);
    virtual void activate_window(NativeView root_view);
    virtual void set_window_title(NativeView root_view, std::string_view title);
    virtual void set_visible(NativeView view, bool visible);
    virtual std::optional<Rect> window_frame(NativeView root_view);
    virtual void window_command(NativeView root_view, const WindowCommand& command);
    virtual std::optional<std::pair<double, double>> root_window_size();
    virtual void set_menu_bar(const MenuModel& menu);
    virtual std::uint8_t set_toolbar_items(NativeView root_view, const ToolbarChanges& changes);
    virtual void toolbar_command(NativeView root_view, const ToolbarUpdate& update);
    virtual bool toggle_nav_pane(NativeView view);
    virtual PngResult snapshot_window_png();
    virtual PngResult snapshot_window_png_for(NativeView root_view);
    virtual void quit();
    virtual void set_keep_shell(bool keep);

    // Platform queries and services.
    virtual bool system_dark();
    virtual void set_color_scheme(std::uint8_t scheme);
    virtual ColorRgba theme_color(std::uint8_t slot, bool dark);
    virtual bool reduce_motion();
    virtual std::uint8_t capability_support(std::uint8_t code);
    virtual std::vector<std::uint8_t> empty_report();
    virtual std::vector<DisplayInfo> displays();
    virtual std::vector<std::string> font_families();
    virtual std::optional<Size> measure_text(std::string_view text, const FontParams& font);
    virtual void open_url(std::string_view url);
    virtual bool share(const SharePayload& request);
    virtual void set_tray_icon(const TrayIcons& icons);
    virtual void set_taskbar_badge(const TaskbarBadge& badge);
    virtual void set_taskbar_progress(std::uint8_t state, double fraction);
    virtual void update_jump_list(const JumpListEntries& entries);
    virtual void present_dialog(std::uint64_t token, const PresentationRequest& request);
    virtual void dismiss_dialog(std::uint64_t token);

    // Input and view modifiers.
    virtual void set_manipulation_axes(NativeView view, NativeViewKey key, std::uint8_t mode);
    virtual void set_hit_slop(NativeView view, NativeViewKey key, const HitSlop& insets);
    virtual void set_drag_source(NativeView view, std::shared_ptr<const DragSource> provider);
    virtual void set_drop_target(NativeView view, std::shared_ptr<const DropTarget> target);
    virtual void set_context_menu(NativeView view, NativeViewKey key, const ContextMenuItems& items);
    virtual void register_view_callback(NativeView view, NativeViewKey key, MenuActionHandler handler);
    virtual void show_toast(NativeView view, std::string_view text);
    virtual void announce(std::string_view text, std::uint8_t priority);
    virtual void set_accessibility(NativeView view, const AccessibilityRecord& record);
    virtual void set_cursor(NativeView view, std::uint8_t cursor);
    virtual void set_window_drag_region(NativeView view, bool flag);
    // May replace the view: rebuilt tells whether the answered view is new.
    virtual std::pair<bool, NativeView> set_selectable(NativeView view, bool flag);
    virtual std::pair<bool, NativeView> make_secure_field(NativeView view, const SecureFieldOptions& options);

    // Lists and tree views.
    virtual void list_set_content(NativeView list, std::shared_ptr<ListNativeCallbacks> callbacks);
    virtual bool list_update_state(NativeView list, const ListScrollRequest& request);
    virtual void tree_view_set_content(NativeView tree_view, std::shared_ptr<TreeViewNativeCallbacks> callbacks);
    virtual bool lists_settled();

    // Images.
    virtual void register_image(std::uint64_t key, std::vector<std::uint8_t> bytes);
    virtual void unregister_image(std::uint64_t key);
    virtual std::optional<ImageInfo> image_info(std::uint64_t key);
    virtual void capture_view(std::uint64_t request, NativeView view, std::optional<Size> size);
    // The encoded bytes of a registered image; reported as a capture (ViewCaptured).
    virtual void image_bytes(std::uint64_t request, std::uint64_t key, const ImageBytesOptions& options);
    virtual void render_canvas_image(std::uint64_t key, std::shared_ptr<const PaintCommands> commands, Size size,
                                     double scale);
};

}  // namespace vyr::core
