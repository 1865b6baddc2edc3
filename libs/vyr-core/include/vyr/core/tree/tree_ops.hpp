/*
 * Declares the abstract interface through which callers build, change and query a tree of nodes,
 * with two records that carry list and tree view rows across it. Nodes are named by NodeId and
 * rows by a container number beside their list or tree view, so callers hold ids rather than node
 * pointers. An access such as with_tree borrows the installed object, runs a callable on it and
 * gives the borrow back before queued events and deferred tasks run. Code reached from inside an
 * operation must therefore use the TreeOps reference it was given or defer its work, since a
 * nested with_tree stops the program.
 */
#pragma once
// TreeOps: everything outside the tree reaches the installed Tree through these
// operations, in this fixed order. Destroying the object is the release
// operation: it drops every node and map entry without native calls.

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

#include "vyr/core/tree/backend.hpp"
#include "vyr/core/tree/layout.hpp"
#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/tree/tree_types.hpp"

namespace vyr::core {

// Rebinds a recycled row's content to another item (lists) or node key (tree views).
using RowRebind = std::function<void(std::uint64_t)>;

// A row's cell as the tree hands it to the code that fills it: a reused cell
// comes with its rebind (none when its content has to be built again), a new
// one with the owner to build its content under.
struct RowCell {
    // Has no initializer here, unlike the other fields, so set it explicitly when filling a
    // RowCell by hand.
    NodeId cell;
    OwnerRef owner{};
    // Test the pointer before the call: with a rebind present, (*rebind)(7) moves the content to
    // key 7, while a null one means the content must be built. Shared ownership keeps the function
    // alive for a holder that calls it after the tree access has ended.
    std::shared_ptr<const RowRebind> rebind;
    bool reused = false;
};

// The fixed underlying type makes this declaration a complete type, so ListCellNode can hold a
// CellKind by value without including the list header. The full definition must keep std::uint8_t,
// or the two declarations conflict.
enum class CellKind : std::uint8_t;  // vyr/core/tree/list.hpp

// A list row the backend shows now: its container, the item key it shows, what
// it is and the rebind of its content (none when the content is built again).
struct ListCellNode {
    // The container and the item key are both plain 64-bit numbers, so the compiler does not
    // notice them swapped. Row operations address a row by its container; the rebind takes the
    // item key.
    std::uint64_t container = 0;
    std::uint64_t item_key = 0;
    // Value-initialized to the enumerator value 0, whatever name the definition gives it, so a
    // default ListCellNode never holds an indeterminate kind.
    CellKind kind{};
    std::shared_ptr<const RowRebind> rebind;
};

// Each operation is pure virtual, so an implementation that leaves one out stays abstract and
// cannot be created for tree_install. The trailing numbers are positions in the declaration order:
// an operation inserted before number 10 would make tree_detach number 11 and shift all later
// ones, which is why additions belong at the end.
class TreeOps {
public:
    // Must stay virtual: the installed tree is owned as std::unique_ptr<TreeOps>, and deleting a
    // derived object through a base without a virtual destructor is undefined behaviour.
    virtual ~TreeOps() = default;

    // The properties are type-erased: std::any_cast succeeds only for the exact stored type, so
    // the kind and the type put into the any have to agree. The two adjacent bools can be swapped
    // without a compile error, so check their order at call sites.
    virtual NodeId tree_create_node(std::string_view kind, const std::any& properties,
                                    std::shared_ptr<LayoutBehaviour> behaviour, const TextStyle& text_style,
                                    bool create_native, bool invalidation_stop, OwnerRef owner) = 0;  // 1
    virtual void tree_append_child(NodeId parent, NodeId child) = 0;
    virtual bool tree_reparent(NodeId node, NodeId new_parent) = 0;
    virtual bool tree_default_false_a() = 0;
    virtual bool tree_default_true() = 0;  // 5
    virtual void tree_collect_native_views(std::vector<NodeId> nodes) = 0;
    virtual std::vector<NodeId> tree_default_empty_list() = 0;
    // The index is unsigned, so a position computed as 0 - 1 arrives as the largest std::size_t
    // rather than as a negative number. Check for that before the subtraction.
    virtual void tree_insert_child(NodeId parent, NodeId child, std::size_t index) = 0;
    virtual void tree_set_children(NodeId node, std::vector<NodeId> children) = 0;
    virtual void tree_detach(NodeId node) = 0;  // 10
    virtual bool tree_contains(NodeId node) = 0;
    virtual bool tree_system_dark() = 0;
    virtual ColorRgba tree_theme_color(std::uint8_t slot) = 0;
    virtual bool tree_reduce_motion() = 0;
    virtual void tree_set_color_scheme(std::uint8_t scheme) = 0;  // 15
    virtual void tree_set_taskbar_badge(const TaskbarBadge& badge) = 0;
    virtual void tree_add_event_handlers(NodeId node, EventHandler handler) = 0;
    // The handlers come back in a vector of the caller's own, so they can be collected during an
    // access and run after it. A handler run while the tree is still held stops the program as
    // soon as it calls with_tree.
    virtual std::vector<EventHandler> tree_event_handlers(NodeId node) = 0;
    virtual std::optional<NodeId> tree_native_node(NodeId node) = 0;
    virtual std::vector<NodeId> tree_wrapper_chain(NodeId node) = 0;  // 20
    virtual std::optional<NodeId> tree_event_target(NodeId node, std::uint8_t kind) = 0;
    virtual void tree_link_node(NodeId a, NodeId c) = 0;
    virtual void tree_link_nodes_mutual(NodeId a, NodeId c) = 0;
    // Answers a bare NodeId, not an optional as tree_parent does, so the type itself does not tell
    // a caller that there is no link.
    virtual NodeId tree_linked_node(NodeId node) = 0;
    virtual void tree_register_in_list_cell(NodeId node) = 0;  // 25
    virtual void tree_noop_a() = 0;
    // Takes the id as an owned string, which an implementation can move into its storage, while
    // tree_find_by_element_id needs just a view for the duration of the lookup.
    virtual void tree_set_element_id(NodeId node, std::string id) = 0;
    virtual void tree_set_second_element_id(NodeId node, std::string id) = 0;
    virtual std::vector<std::string> tree_element_ids() = 0;
    virtual void tree_set_text_style(NodeId node, std::uint64_t packed) = 0;  // 30
    virtual void tree_copy_style_flag(NodeId node, NodeId source) = 0;
    virtual void tree_set_tooltip(NodeId node, std::string text) = 0;
    virtual bool tree_default_false_b() = 0;
    virtual bool tree_show_popover(NodeId anchor, NodeId content) = 0;
    virtual void tree_dismiss_popover(NodeId anchor, NodeId content) = 0;  // 35
    virtual void tree_show_toast(NodeId node, std::string text) = 0;
    virtual void tree_set_accessibility(NodeId node, const AccessibilityRecord& record) = 0;
    virtual void tree_announce(std::string text, std::uint8_t priority) = 0;
    virtual void enable_gesture(NodeId node, std::uint8_t kind) = 0;
    virtual void tree_trap_focus(NodeId node, bool trap) = 0;  // 40
    virtual void set_focusable(NodeId node, bool focusable) = 0;
    virtual void tree_set_focused(NodeId node, bool focused) = 0;
    // Presence travels in its own flag, so no index value such as 0 or -1 has to be reserved for
    // the absence of a selection.
    virtual void tree_set_selected_index(NodeId node, bool present, std::int64_t index) = 0;
    virtual void tree_set_number_value(NodeId node, double value, std::string text) = 0;
    // The model is shared and const: caller and tree can hold the same object without copying it,
    // and neither changes it through this pointer. A changed menu is handed over as a new object.
    virtual void tree_set_menu_bar(NodeId window, std::shared_ptr<const MenuModel> menu) = 0;  // 45
    virtual void context_menu(NodeId node, std::shared_ptr<const ContextMenuItems> items) = 0;
    virtual std::uint8_t tree_set_toolbar_items(NodeId window, std::shared_ptr<const ToolbarChanges> items) = 0;
    virtual bool tree_toolbar_command(NodeId window, const ToolbarUpdate& update) = 0;
    virtual std::optional<ScrollMetrics> tree_arranged_rect(NodeId node) = 0;
    virtual std::vector<std::pair<std::string, double>> tree_element_offsets(NodeId node) = 0;  // 50
    virtual bool scroll_reveal(NodeId node, const ScrollTarget& target, bool animated) = 0;
    virtual bool tree_scroll_to(NodeId node, bool animated) = 0;
    // The patch is type-erased like the properties of tree_create_node, but passed by value, so a
    // caller can move it in. A mismatched type shows up at run time, not when compiling.
    virtual void tree_update_node(NodeId node, std::any patch, bool relayout) = 0;
    virtual void tree_paint_canvas(NodeId node, std::shared_ptr<const PaintCommands> commands) = 0;
    virtual FrameRequestHandle tree_request_frame(NodeId node, FrameCallback callback) = 0;  // 55
    virtual void tree_set_animation(NodeId node, std::optional<AnimationSpec> spec) = 0;
    virtual void tree_set_opacity(NodeId node, double opacity) = 0;
    virtual void tree_set_transform(NodeId node, const Transform& transform) = 0;
    virtual void selectable(NodeId node, bool flag) = 0;
    virtual void tree_set_layout_direction(NodeId node, std::uint8_t direction) = 0;  // 60
    virtual LayoutDirection tree_layout_direction(NodeId node) = 0;
    virtual double tree_text_scale() = 0;
    virtual void secure(NodeId node, const SecureFieldOptions& options) = 0;
    virtual void tree_set_cursor(NodeId node, std::uint8_t cursor) = 0;
    virtual void window_drag_region(NodeId node, bool flag) = 0;  // 65
    virtual void tree_mark_tweaked(NodeId node) = 0;
    virtual void tree_invalidate_layout(NodeId node) = 0;
    virtual void tree_request_layout() = 0;
    virtual void tree_invalidate_all_layout() = 0;
    virtual void tree_run_layout() = 0;  // 70
    virtual void tree_resize_main_root(double width, double height) = 0;
    virtual void tree_noop_b() = 0;
    virtual std::size_t tree_child_count(NodeId node) = 0;
    virtual std::optional<NodeId> tree_first_child(NodeId node) = 0;
    virtual std::optional<NodeId> tree_parent(NodeId node) = 0;  // 75
    // The view does not own its characters. Copy it to a std::string inside the access, because
    // with_tree pumps events and runs deferred tasks before it returns its result, and that work
    // may change the tree; with_tree_node_kind answers a std::string.
    virtual std::optional<std::string_view> tree_node_kind(NodeId node) = 0;
    virtual std::optional<std::string> tree_element_id_of(NodeId node) = 0;
    virtual std::optional<NativeView> tree_native_view(NodeId node) = 0;
    // This is not yet a window position: with_tree_absolute_frame moves the frame by the origins
    // of the native ancestors. A node at x 10 inside one native ancestor at x 20 lies at x 30 in
    // the window.
    virtual std::optional<Rect> tree_node_frame(NodeId node) = 0;
    virtual std::optional<NodeDescription> tree_describe_node(NodeId node) = 0;  // 80
    virtual std::optional<AccessibilityRecord> tree_accessibility_record(NodeId node) = 0;
    virtual std::optional<NativeAccessibilityInfo> tree_native_accessibility_info(NodeId node) = 0;
    virtual std::optional<NativeProbe> tree_native_probe(NodeId node) = 0;
    // One per node that carries an element id, in tree order.
    virtual std::vector<AccessibilitySnapshot> tree_accessibility_snapshots() = 0;
    virtual std::optional<NodeId> tree_find_by_element_id(std::string_view id) = 0;  // 85
    virtual bool tree_toggle_nav_pane(NodeId node) = 0;
    virtual bool tree_default_false_c() = 0;
    virtual void tree_noop_c() = 0;
    // Success carries no value, so test the result itself; the error string is there only on
    // failure, and reading it after success is undefined behaviour.
    virtual std::expected<void, std::string> tree_check_window(NodeId window) = 0;
    // An empty byte vector still counts as success, because the expected tests true whenever it
    // holds a value. Check the size separately where empty bytes matter.
    virtual std::expected<std::vector<std::uint8_t>, std::string> tree_snapshot_window(NodeId window) = 0;  // 90
    virtual std::optional<std::pair<double, double>> tree_main_window_handles() = 0;
    virtual std::expected<std::vector<std::uint8_t>, std::string> tree_snapshot_window_b(NodeId window) = 0;
    virtual void tree_load_image(std::uint64_t request, std::vector<std::uint8_t> bytes) = 0;
    virtual std::optional<ImageInfo> tree_image_info(std::uint64_t id) = 0;
    virtual std::uint8_t tree_default_enum() = 0;  // 95
    virtual void tree_image_bytes(NodeId node, std::uint64_t request) = 0;
    virtual std::vector<std::uint8_t> tree_default_string() = 0;
    virtual void tree_release_image(std::uint64_t request) = 0;
    // Nothing comes back from the call itself, so the request number is what ties a later outcome
    // to it. Use distinct numbers for requests that overlap, or their outcomes cannot be told
    // apart.
    virtual void tree_render_offscreen(std::shared_ptr<const PaintCommands> commands, Size size,
                                       std::uint64_t request) = 0;
    virtual void tree_noop_d() = 0;  // 100
    virtual std::uint8_t tree_capability_fixed() = 0;
    virtual std::vector<std::string> tree_font_families() = 0;
    virtual std::optional<Size> tree_measure_text(std::string_view text, const FontParams& font) = 0;
    virtual bool tree_lists_settled() = 0;
    // Without an optional, a missing root cannot be seen in the type. The absent answer of
    // try_with_tree_root comes from the access around the call, when no tree is installed or it is
    // held.
    virtual NodeId tree_root() = 0;  // 105
    virtual std::expected<NodeId, std::string> tree_open_window(const WindowSpec& spec) = 0;
    virtual bool tree_mount_root(NodeId node, NativeView view, double width, double height) = 0;
    virtual void tree_remove_root(NodeId node) = 0;
    virtual void tree_set_root_size(NodeId node, double width, double height) = 0;
    virtual void tree_set_root_size_b(NodeId node, double width, double height) = 0;  // 110
    virtual void tree_add_root(NodeId node, double width, double height) = 0;
    virtual void tree_forget_root(NodeId node) = 0;
    virtual void tree_close_window(NodeId window) = 0;
    virtual void tree_quit() = 0;
    virtual void tree_activate_window(NodeId window) = 0;  // 115
    virtual void tree_set_window_title(NodeId window, std::string title) = 0;
    virtual void tree_window_command(NodeId window, const WindowCommand& command) = 0;
    virtual void tree_noop_e() = 0;
    virtual void tree_set_tray_icon(const TrayIcons& icons) = 0;
    virtual void tree_set_taskbar_progress(std::uint8_t state, double value) = 0;  // 120
    virtual void tree_noop_f() = 0;
    virtual void tree_ensure_shell_window(bool flag) = 0;
    virtual std::optional<Rect> tree_window_frame(NodeId window) = 0;
    virtual std::vector<DisplayInfo> tree_displays() = 0;
    virtual void tree_update_jump_list(const JumpListEntries& entries) = 0;  // 125
    virtual std::expected<std::vector<std::uint8_t>, std::string> tree_snapshot(NodeId window,
                                                                                const SnapshotOptions& options) = 0;
    virtual PlatformMetrics tree_platform_metrics() = 0;
    virtual std::uint8_t tree_capability(std::uint8_t code) = 0;
    virtual void tree_noop_g() = 0;
    virtual void tree_set_visible(NodeId node, bool visible) = 0;  // 130
    virtual bool tree_supports_lifecycle_event(std::uint8_t kind) = 0;
    virtual void tree_present(const PresentationRequest& request) = 0;
    virtual void tree_dialog_respond(const DialogAnswer& answer) = 0;
    virtual void tree_open_url(std::string url) = 0;
    virtual bool tree_default_false_d() = 0;  // 135
    virtual void tree_share(NodeId node, const SharePayload& payload) = 0;
    virtual std::optional<std::uint64_t> tree_default_none() = 0;
    // The callback is move-only, so the caller gives it up with std::move. If it runs during the
    // call the tree is still held, and a with_tree inside it would stop the program; run_or_defer
    // is the route for work that needs its own access.
    virtual void tree_default_call_now(std::move_only_function<void()> callback) = 0;
    virtual void tree_noop_h() = 0;
    virtual void tree_noop_i() = 0;  // 140
    // Unlike the change lists below, the spec is shared without const, so either holder can alter
    // it and the other sees the change.
    virtual void tree_create_list(NodeId node, std::shared_ptr<ListSpec> spec) = 0;
    // Check the optional before reading the cell. The container and the item key are both 64-bit
    // and the kind is a plain byte, so swapped arguments still compile.
    virtual std::optional<RowCell> tree_create_list_cell(NodeId list, std::uint64_t container, std::uint8_t kind,
                                                         std::uint64_t item_key) = 0;
    virtual void tree_list_insert_row(NodeId list, std::uint64_t container, std::shared_ptr<ListRowRecord> row) = 0;
    virtual void tree_list_apply_row_size(NodeId list, std::uint64_t container) = 0;
    virtual bool tree_list_set_row_size(NodeId list, std::uint64_t container, double width) = 0;  // 145
    // Test for presence, not for the number: an optional holding 0.0 converts to true, so a row of
    // height zero stays distinct from no answer.
    virtual std::optional<double> tree_list_row_height(NodeId list, std::uint64_t container) = 0;
    virtual std::vector<std::uint64_t> tree_list_row_keys(NodeId list) = 0;
    virtual bool tree_list_invalidate_row(NodeId list, std::uint64_t container) = 0;
    virtual bool tree_list_remove_row(NodeId list, std::uint64_t container) = 0;
    virtual void tree_list_mark_row_dirty(NodeId list, std::uint64_t container) = 0;  // 150
    virtual void tree_list_refresh(NodeId list) = 0;
    virtual void tree_list_sync(NodeId list, std::shared_ptr<const ListChanges> changes) = 0;
    virtual void tree_list_update(NodeId list, std::shared_ptr<const ListChanges> changes) = 0;
    // The records are copies that share their rebinds, so a caller can take the list, leave the
    // access and then call the rebinds with the tree free.
    virtual std::vector<ListCellNode> tree_list_cell_nodes(NodeId list) = 0;
    virtual void tree_noop_j() = 0;  // 155
    virtual void tree_noop_k() = 0;
    virtual bool tree_default_false_e() = 0;
    virtual bool tree_default_false_f() = 0;
    virtual std::uint8_t tree_primary_input_kind() = 0;
    virtual void hit_slop(NodeId node, HitSlop insets) = 0;  // 160
    virtual std::optional<HitSlop> tree_hit_slop_of(NodeId node) = 0;
    virtual void tree_set_pointer_mode(NodeId node, std::uint8_t mode) = 0;
    virtual void tree_set_inert(NodeId node, bool inert) = 0;
    virtual bool tree_is_inert(NodeId node) = 0;
    virtual std::shared_ptr<const DropTarget> tree_drop_target_of(NodeId node) = 0;  // 165
    virtual std::optional<NodeId> tree_gesture_ancestor(NodeId node, std::uint8_t kind) = 0;
    virtual std::optional<Rect> tree_frame_relative(NodeId node, NodeId ancestor) = 0;
    virtual void tree_list_scroll_anchor(NodeId list, std::uint64_t item, const ListScrollOptions& options) = 0;
    virtual void tree_list_update_items(NodeId list, std::shared_ptr<const ListChanges> changes) = 0;
    virtual void tree_list_update_byte(NodeId list, std::uint8_t value) = 0;  // 170
    virtual std::shared_ptr<const ListState> tree_list_state(NodeId node) = 0;
    virtual void tree_create_treeview(NodeId node, std::shared_ptr<TreeViewSpec> spec) = 0;
    virtual std::optional<RowCell> tree_create_treeview_cell(NodeId tree_view, std::uint64_t container) = 0;
    virtual void tree_treeview_insert_row(NodeId tree_view, std::uint64_t container,
                                          std::shared_ptr<TreeViewRowRecord> row) = 0;
    virtual void tree_treeview_apply_row_size(NodeId tree_view, std::uint64_t container) = 0;  // 175
    virtual bool tree_treeview_set_row_size(NodeId tree_view, std::uint64_t container, double width) = 0;
    // Width comes before extent and both are doubles, so a swapped pair compiles without a
    // warning.
    virtual bool tree_treeview_apply_measured(NodeId tree_view, std::uint64_t container, double width,
                                              double extent) = 0;
    virtual std::optional<double> tree_treeview_row_height(NodeId tree_view, std::uint64_t container) = 0;
    virtual bool tree_treeview_invalidate_row(NodeId tree_view, std::uint64_t container) = 0;
    virtual void tree_treeview_reload(NodeId tree_view) = 0;  // 180
    virtual void tree_treeview_update_node_flag(NodeId tree_view, std::uint64_t key, bool flag) = 0;
    virtual void tree_treeview_update_keys(NodeId tree_view, std::shared_ptr<const TreeViewChanges> changes) = 0;
    virtual void tree_treeview_update_node(NodeId tree_view, std::uint64_t key) = 0;
    // Hands the spec back as const although tree_create_treeview took it writable, so readers
    // share the object without being able to change it through this pointer.
    virtual std::shared_ptr<const TreeViewSpec> tree_treeview_spec(NodeId tree_view) = 0;
    virtual void tree_set_drag_source(NodeId node, std::shared_ptr<const DragSource> provider) = 0;  // 185
    virtual void tree_set_drop_target(NodeId node, std::shared_ptr<const DropTarget> target) = 0;
    virtual void context_menu_fn(NodeId node, std::shared_ptr<const ContextMenuProvider> provider) = 0;
    virtual void tree_set_menu_action_handler(NodeId node, MenuActionHandler handler) = 0;
    virtual std::shared_ptr<const ContextMenu> tree_context_menu_of(NodeId node) = 0;  // 189
    // The backend gave a tree view's row container back.
    virtual bool tree_treeview_remove_row(NodeId tree_view, std::uint64_t container) = 0;  // 190
    // The menu stored for the node itself (a list or a provider), null without
    // one: unlike tree_context_menu_of it neither climbs nor answers the node's
    // action handler. A button's menu is built from it at click time.
    virtual std::shared_ptr<const ContextMenu> tree_own_menu_of(NodeId node) = 0;
    // The encoded bytes of the image registered under key, optionally at a pixel
    // size; the outcome arrives like a capture's (ViewCaptured) under request.
    virtual void tree_registered_image_bytes(std::uint64_t key, std::uint64_t request, std::optional<Size> size) = 0;
};

}  // namespace vyr::core
