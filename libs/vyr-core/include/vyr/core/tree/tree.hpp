/*
 * Holds a UI thread's nodes in reusable slots and lays them out, with the tree class implementing
 * the TreeOps interface on top of a Backend. Callers pass NodeId values and a lookup turns each
 * into a node or into null, so ids and not pointers are what may be kept. Structure, text and
 * layout caches sit in the node itself, while handlers, menus, drop targets and row states sit in
 * maps keyed by the same ids. A layout request only raises a flag, and the layout itself is a
 * separate call. Lists and tree views hand their realised rows to the layout through RowHostState.
 */
#pragma once
// The view tree of one UI thread: the arena of nodes addressed by NodeId, the
// roots (window contents and popovers), the per-node side tables, and the
// layout bookkeeping. It owns its backend and is reached through TreeOps.

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vyr/core/tree/backend.hpp"
#include "vyr/core/tree/layout.hpp"
#include "vyr/core/tree/tree_ops.hpp"

namespace vyr::core {

// One remembered measurement: a size, with the width and height it was found for reduced to 64-bit
// keys. The keys default to 0, so a default entry can look like a real one, and only the node's
// measure_count tells which entries hold a result.
struct MeasureEntry {
    std::uint64_t width_key = 0, height_key = 0;
    Size size;
};

struct BaselineEntry {
    std::uint64_t width_key = 0, height_key = 0;
    // Two levels of optional are at work. An empty Node::baseline_cache means nothing is
    // remembered, whereas an entry with an empty answer remembers that the question was asked at
    // this size and there is no baseline. Folding the two into one would have a node without a
    // baseline asked again each time.
    std::optional<double> answer;
};

// The record sits by value in a slot of the arena's vector, so a reference to it or to one of its
// fields can die when a node is created or removed. Keep the NodeId across such calls and look the
// node up again.
struct Node {
    // Empty for a node that has no view of its own; the views that stand for it are then the
    // nearest ones among its descendants, as for_each_nearest_view finds them.
    std::optional<NativeView> native_view;
    std::optional<Rect> frame;
    std::optional<Size> content_size;
    std::optional<BaselineEntry> baseline_cache;
    std::optional<LabelMetrics> label_metrics;  // none: not computed
    std::optional<AnimationSpec> animation;
    NodeContent content;
    std::vector<NodeId> children;
    // Room for four measurements, of which the first measure_count are valid. With a count of 2,
    // entries 0 and 1 may be matched, while 2 and 3 hold defaults or leftovers and must not be
    // read as results.
    std::array<MeasureEntry, 4> measure_cache{};
    std::uint8_t measure_count = 0;
    std::optional<std::string> element_id;
    // Where an element id waits while the row's container shows no current row, so that
    // restore_element_ids can bring the same id back without the row's content being built again.
    std::optional<std::string> stashed_element_id;
    std::optional<std::string> second_element_id;
    AccessibilityRecord accessibility;
    TextStyle text_style;
    // Refers to text it does not own. The text must outlive the node and also a pending_destroy_
    // entry made from it, which intern_kind provides; pointing this at a temporary string would
    // leave it dangling.
    std::string_view kind;
    // Not optional, so kNullNodeId stands for no parent. Test it with is_null and not by comparing
    // the index with 0, because slot 0 is an ordinary slot.
    NodeId parent = kNullNodeId;
    std::shared_ptr<LayoutBehaviour> behaviour;
    OwnerRef owner{};
    bool tooltip_set = false;
    // Starts true, like needs_arrange, so a new node counts as due for layout before anything has
    // invalidated it.
    bool needs_measure = true;
    bool needs_arrange = true;
    bool invalidation_stop = false;
    bool tweaked = false;
    // A password field: its text never leaves the tree (descriptions, recorder).
    bool secure = false;

    // The inputs of the last arrange; an unchanged node with the same inputs
    // is not arranged again.
    struct ArrangeInputs {
        Rect rect;
        double origin_x = 0, origin_y = 0;
        // Part of the inputs because a switch between left-to-right and right-to-left can move
        // content while the rectangle and origin stay equal.
        LayoutDirection direction = LayoutDirection::Ltr;
        bool hosted = false;
        // Compares the fields exactly, with no tolerance: an origin_x going from 10 to 10.5 is a
        // change, and a NaN origin never equals itself, so such a node would never count as
        // unchanged. Anything new that affects arranging has to become a field here, or a change
        // in it alone goes unnoticed.
        friend bool operator==(const ArrangeInputs&, const ArrangeInputs&) = default;
    };
    // An empty optional compares unequal to any inputs, so a node that was never arranged cannot
    // be taken for an unchanged one.
    std::optional<ArrangeInputs> last_arrange;

    // Forgets the measurements by setting the count to 0; the old entries stay in the array but no
    // longer count. The frame, last_arrange and both needs flags are left as they are, so this
    // call alone does not make the node due for layout.
    void clear_layout_caches() noexcept {
        measure_count = 0;
        baseline_cache.reset();
        label_metrics.reset();
    }
};

struct RootEntry {
    NodeId id;
    std::optional<NodeId> anchor;  // present for a popover root
    // A root has no parent to give it a size, so the size it is laid out in is recorded with it.
    double width = 0, height = 0;
};

// Declared ahead because RowHostState's methods take a Tree by reference, while Tree in turn
// stores pointers to RowHostState.
class Tree;

// The part of a list or tree-view state the tree itself walks: its realised rows.
struct RealisedRow {
    std::uint64_t key = 0;
    OwnerRef owner{};
    // An id and not a pointer, so whoever walks the rows looks it up and can notice that the cell
    // has gone since the list was made.
    NodeId cell = kNullNodeId;
};
// What the layout asks of a list's or tree view's rows; the row code answers,
// so the layout never calls up into it.
class RowHostState {
public:
    virtual ~RowHostState() = default;
    // Returned by value: the caller walks a snapshot, so rows added or dropped during the walk do
    // not disturb the loop. The snapshot does not keep its cells alive.
    virtual std::vector<RealisedRow> realised_rows() const = 0;
    // Lists with a row table size their empty-state row by the list's height.
    virtual bool has_row_table() const { return false; }
    // Lays the row in the container out again at its size.
    virtual void relayout_row(Tree&, NodeId /*host*/, std::uint64_t /*container*/) {}
    // Every row is measured afresh at its next layout, with its cell's metrics renewed.
    virtual void forget_row_layouts(Tree&, NodeId /*host*/) {}
};

// With its underlying type fixed, the enum can be passed by value in list_row_metrics without its
// enumerators being known here. The full definition must name the same type, std::uint8_t.
enum class CellKind : std::uint8_t;
// An incomplete type is enough for a shared_ptr that is only declared, returned or copied; code
// that looks inside the state needs the definition.
struct TreeViewState;

class Tree final : public TreeOps {
public:
    // Builds the tree with its root container on the main window's view.
    Tree(std::unique_ptr<Backend> backend, NativeView window_view, double width, double height);
    ~Tree() override;
    // The backend has a single owner, so a copy could not share it. Deleting the copies also rules
    // out moves, which keeps a Tree at one address for its whole life, and a Tree& handed to row
    // code stays good for as long as the tree exists.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Dereferences without a check, as tree_primary_input_kind does, so the backend given to the
    // constructor must not be null.
    Backend& backend() noexcept { return *backend_; }
    // The pointer leads straight into the slot vector. Use it at once, and ask again by id after
    // any call that may create or remove nodes.
    const Node* node(NodeId id) const noexcept;
    // A reference to the tree's own vector, not a copy. A loop that may open or close a window or
    // popover should run over a copy, since adding or removing an entry invalidates its iterators.
    const std::vector<RootEntry>& roots() const noexcept { return roots_; }
    bool layout_needed() const noexcept { return layout_needed_; }
    std::size_t pending_destroy_count() const noexcept { return pending_destroy_.size(); }
    std::uint64_t animated_node_count() const noexcept { return animated_count_; }
    std::size_t live_node_count() const noexcept { return live_count_; }
    // Slots for list and tree-view states, filled by the list code.
    void set_list_state(NodeId list, std::shared_ptr<RowHostState> state);
    void set_tree_view_state(NodeId tree_view, std::shared_ptr<RowHostState> state);

    // Layout internals (also the layout context's entry points).
    Size layout_measure_node(NodeId node, const LayoutProposal& proposal);
    // The parameters cover four of the five ArrangeInputs fields; the fifth, the direction, is not
    // passed in and has to be found for the node itself.
    void layout_pass(NodeId node, const Rect& rect, double origin_x, double origin_y, bool hosted);
    std::optional<double> layout_child_baseline(NodeId node, double width, double height);
    void layout_set_content_size(NodeId node, LayoutDirection direction, double width, double height);
    std::optional<LabelMetrics> layout_label_metrics(NodeId node);
    Size layout_intrinsic_size(NodeId node, const LayoutProposal& proposal);
    LayoutDirection effective_direction(NodeId node) const;
    bool is_live(NodeId id) const noexcept { return lookup(id) != nullptr; }

    // TreeOps.
    NodeId tree_create_node(std::string_view kind, const std::any& properties,
                            std::shared_ptr<LayoutBehaviour> behaviour, const TextStyle& text_style, bool create_native,
                            bool invalidation_stop, OwnerRef owner) override;
    void tree_append_child(NodeId parent, NodeId child) override;
    bool tree_reparent(NodeId node, NodeId new_parent) override;
    // This and the other inline methods with a literal result give the same answer on each call
    // and read no tree state.
    bool tree_default_false_a() override { return false; }
    bool tree_default_true() override { return true; }
    void tree_collect_native_views(std::vector<NodeId> nodes) override;
    std::vector<NodeId> tree_default_empty_list() override { return {}; }
    void tree_insert_child(NodeId parent, NodeId child, std::size_t index) override;
    void tree_set_children(NodeId node, std::vector<NodeId> children) override;
    void tree_detach(NodeId node) override;
    bool tree_contains(NodeId node) override { return is_live(node); }
    bool tree_system_dark() override;
    ColorRgba tree_theme_color(std::uint8_t slot) override;
    bool tree_reduce_motion() override;
    void tree_set_color_scheme(std::uint8_t scheme) override;
    void tree_set_taskbar_badge(const TaskbarBadge& badge) override;
    void tree_add_event_handlers(NodeId node, EventHandler handler) override;
    // Returned by value, so a caller can run the handlers from its copy while one of them
    // registers another or removes the node. Editing the result does not change what is
    // registered.
    std::vector<EventHandler> tree_event_handlers(NodeId node) override;
    std::optional<NodeId> tree_native_node(NodeId node) override;
    std::vector<NodeId> tree_wrapper_chain(NodeId node) override;
    std::optional<NodeId> tree_event_target(NodeId node, std::uint8_t kind) override;
    void tree_link_node(NodeId a, NodeId c) override;
    void tree_link_nodes_mutual(NodeId a, NodeId c) override;
    NodeId tree_linked_node(NodeId node) override;
    void tree_register_in_list_cell(NodeId node) override;
    void tree_noop_a() override {}
    void tree_set_element_id(NodeId node, std::string id) override;
    void tree_set_second_element_id(NodeId node, std::string id) override;
    std::vector<std::string> tree_element_ids() override;
    void tree_set_text_style(NodeId node, std::uint64_t packed) override;
    void tree_copy_style_flag(NodeId node, NodeId source) override;
    void tree_set_tooltip(NodeId node, std::string text) override;
    bool tree_default_false_b() override { return false; }
    bool tree_show_popover(NodeId anchor, NodeId content) override;
    void tree_dismiss_popover(NodeId anchor, NodeId content) override;
    void tree_show_toast(NodeId node, std::string text) override;
    void tree_set_accessibility(NodeId node, const AccessibilityRecord& record) override;
    void tree_announce(std::string text, std::uint8_t priority) override;
    void enable_gesture(NodeId node, std::uint8_t kind) override;
    void tree_trap_focus(NodeId node, bool trap) override;
    void set_focusable(NodeId node, bool focusable) override;
    void tree_set_focused(NodeId node, bool focused) override;
    void tree_set_selected_index(NodeId node, bool present, std::int64_t index) override;
    void tree_set_number_value(NodeId node, double value, std::string text) override;
    void tree_set_menu_bar(NodeId window, std::shared_ptr<const MenuModel> menu) override;
    void context_menu(NodeId node, std::shared_ptr<const ContextMenuItems> items) override;
    std::uint8_t tree_set_toolbar_items(NodeId window, std::shared_ptr<const ToolbarChanges> items) override;
    bool tree_toolbar_command(NodeId window, const ToolbarUpdate& update) override;
    // Despite the name, the answer is a ScrollMetrics record and not a Rect; tree_node_frame is
    // the call that answers a node's rectangle.
    std::optional<ScrollMetrics> tree_arranged_rect(NodeId node) override;
    std::vector<std::pair<std::string, double>> tree_element_offsets(NodeId node) override;
    bool scroll_reveal(NodeId node, const ScrollTarget& target, bool animated) override;
    bool tree_scroll_to(NodeId node, bool animated) override;
    void tree_update_node(NodeId node, std::any patch, bool relayout) override;
    void tree_paint_canvas(NodeId node, std::shared_ptr<const PaintCommands> commands) override;
    FrameRequestHandle tree_request_frame(NodeId node, FrameCallback callback) override;
    void tree_set_animation(NodeId node, std::optional<AnimationSpec> spec) override;
    void tree_set_opacity(NodeId node, double opacity) override;
    void tree_set_transform(NodeId node, const Transform& transform) override;
    void selectable(NodeId node, bool flag) override;
    void tree_set_layout_direction(NodeId node, std::uint8_t direction) override;
    LayoutDirection tree_layout_direction(NodeId node) override { return effective_direction(node); }
    double tree_text_scale() override;
    void secure(NodeId node, const SecureFieldOptions& options) override;
    void tree_set_cursor(NodeId node, std::uint8_t cursor) override;
    void window_drag_region(NodeId node, bool flag) override;
    void tree_mark_tweaked(NodeId node) override;
    void tree_invalidate_layout(NodeId node) override;
    // Raises the tree-wide flag and marks no node. When one node's content has changed,
    // tree_invalidate_layout is the call that names the node.
    void tree_request_layout() override { layout_needed_ = true; }
    void tree_invalidate_all_layout() override;
    void tree_run_layout() override;
    void tree_resize_main_root(double width, double height) override;
    void tree_noop_b() override {}
    std::size_t tree_child_count(NodeId node) override;
    std::optional<NodeId> tree_first_child(NodeId node) override;
    std::optional<NodeId> tree_parent(NodeId node) override;
    std::optional<std::string_view> tree_node_kind(NodeId node) override;
    // Returned as a copy, unlike the kind above, because the element id is a string owned by the
    // node and dies with it.
    std::optional<std::string> tree_element_id_of(NodeId node) override;
    std::optional<NativeView> tree_native_view(NodeId node) override;
    std::optional<Rect> tree_node_frame(NodeId node) override;
    std::optional<NodeDescription> tree_describe_node(NodeId node) override;
    std::optional<AccessibilityRecord> tree_accessibility_record(NodeId node) override;
    std::optional<NativeAccessibilityInfo> tree_native_accessibility_info(NodeId node) override;
    std::optional<NativeProbe> tree_native_probe(NodeId node) override;
    std::vector<AccessibilitySnapshot> tree_accessibility_snapshots() override;
    std::optional<NodeId> tree_find_by_element_id(std::string_view id) override;
    bool tree_toggle_nav_pane(NodeId node) override;
    bool tree_default_false_c() override { return false; }
    void tree_noop_c() override {}
    std::expected<void, std::string> tree_check_window(NodeId window) override;
    std::expected<std::vector<std::uint8_t>, std::string> tree_snapshot_window(NodeId window) override;
    std::optional<std::pair<double, double>> tree_main_window_handles() override;
    // Takes the same path as tree_snapshot_window, error text included, so a change there shows in
    // both.
    std::expected<std::vector<std::uint8_t>, std::string> tree_snapshot_window_b(NodeId window) override {
        return tree_snapshot_window(window);
    }
    void tree_load_image(std::uint64_t request, std::vector<std::uint8_t> bytes) override;
    std::optional<ImageInfo> tree_image_info(std::uint64_t id) override;
    std::uint8_t tree_default_enum() override { return 2; }
    void tree_image_bytes(NodeId node, std::uint64_t request) override;
    void tree_registered_image_bytes(std::uint64_t key, std::uint64_t request, std::optional<Size> size) override;
    std::vector<std::uint8_t> tree_default_string() override;
    void tree_release_image(std::uint64_t request) override;
    void tree_render_offscreen(std::shared_ptr<const PaintCommands> commands, Size size,
                               std::uint64_t request) override;
    void tree_noop_d() override {}
    std::uint8_t tree_capability_fixed() override;
    std::vector<std::string> tree_font_families() override;
    std::optional<Size> tree_measure_text(std::string_view text, const FontParams& font) override;
    bool tree_lists_settled() override;
    NodeId tree_root() override;
    // A failure carries text in place of an id, so test the result first; dereferencing an
    // expected that holds an error is undefined behaviour.
    std::expected<NodeId, std::string> tree_open_window(const WindowSpec& spec) override;
    bool tree_mount_root(NodeId node, NativeView view, double width, double height) override;
    void tree_remove_root(NodeId node) override;
    void tree_set_root_size(NodeId node, double width, double height) override;
    void tree_set_root_size_b(NodeId node, double width, double height) override {
        tree_set_root_size(node, width, height);
    }
    void tree_add_root(NodeId node, double width, double height) override;
    void tree_forget_root(NodeId node) override;
    void tree_close_window(NodeId window) override;
    void tree_quit() override;
    void tree_activate_window(NodeId window) override;
    void tree_set_window_title(NodeId window, std::string title) override;
    void tree_window_command(NodeId window, const WindowCommand& command) override;
    void tree_noop_e() override {}
    void tree_set_tray_icon(const TrayIcons& icons) override;
    void tree_set_taskbar_progress(std::uint8_t state, double value) override;
    void tree_noop_f() override {}
    void tree_ensure_shell_window(bool flag) override;
    std::optional<Rect> tree_window_frame(NodeId window) override;
    std::vector<DisplayInfo> tree_displays() override;
    void tree_update_jump_list(const JumpListEntries& entries) override;
    std::expected<std::vector<std::uint8_t>, std::string> tree_snapshot(NodeId window,
                                                                        const SnapshotOptions& options) override;
    PlatformMetrics tree_platform_metrics() override;
    std::uint8_t tree_capability(std::uint8_t code) override;
    void tree_noop_g() override {}
    void tree_set_visible(NodeId node, bool visible) override;
    bool tree_supports_lifecycle_event(std::uint8_t kind) override;
    void tree_present(const PresentationRequest& request) override;
    void tree_dialog_respond(const DialogAnswer& answer) override;
    void tree_open_url(std::string url) override;
    bool tree_default_false_d() override { return false; }
    void tree_share(NodeId node, const SharePayload& payload) override;
    std::optional<std::uint64_t> tree_default_none() override { return std::nullopt; }
    // Runs the callback on the spot, before returning, so the caller must be ready for it to call
    // back into the tree. An empty callback is skipped because invoking an empty
    // move_only_function is undefined behaviour.
    void tree_default_call_now(std::move_only_function<void()> callback) override {
        if (callback) callback();
    }
    void tree_noop_h() override {}
    void tree_noop_i() override {}
    void tree_create_list(NodeId node, std::shared_ptr<ListSpec> spec) override;
    std::optional<RowCell> tree_create_list_cell(NodeId list, std::uint64_t container, std::uint8_t kind,
                                                 std::uint64_t item_key) override;
    void tree_list_insert_row(NodeId list, std::uint64_t container, std::shared_ptr<ListRowRecord> row) override;
    void tree_list_apply_row_size(NodeId list, std::uint64_t container) override;
    bool tree_list_set_row_size(NodeId list, std::uint64_t container, double width) override;
    std::optional<double> tree_list_row_height(NodeId list, std::uint64_t container) override;
    std::vector<std::uint64_t> tree_list_row_keys(NodeId list) override;
    bool tree_list_invalidate_row(NodeId list, std::uint64_t container) override;
    bool tree_list_remove_row(NodeId list, std::uint64_t container) override;
    void tree_list_mark_row_dirty(NodeId list, std::uint64_t container) override;
    void tree_list_refresh(NodeId list) override;
    void tree_list_sync(NodeId list, std::shared_ptr<const ListChanges> changes) override;
    void tree_list_update(NodeId list, std::shared_ptr<const ListChanges> changes) override;
    std::vector<ListCellNode> tree_list_cell_nodes(NodeId list) override;
    void tree_noop_j() override {}
    void tree_noop_k() override {}
    bool tree_default_false_e() override { return false; }
    bool tree_default_false_f() override { return false; }
    std::uint8_t tree_primary_input_kind() override { return backend_->primary_input_kind(); }
    void hit_slop(NodeId node, HitSlop insets) override;
    std::optional<HitSlop> tree_hit_slop_of(NodeId node) override;
    void tree_set_pointer_mode(NodeId node, std::uint8_t mode) override;
    void tree_set_inert(NodeId node, bool inert) override;
    bool tree_is_inert(NodeId node) override { return is_inert(node); }
    std::shared_ptr<const DropTarget> tree_drop_target_of(NodeId node) override;
    std::optional<NodeId> tree_gesture_ancestor(NodeId node, std::uint8_t kind) override;
    std::optional<Rect> tree_frame_relative(NodeId node, NodeId ancestor) override;
    void tree_list_scroll_anchor(NodeId list, std::uint64_t item, const ListScrollOptions& options) override;
    void tree_list_update_items(NodeId list, std::shared_ptr<const ListChanges> changes) override;
    void tree_list_update_byte(NodeId list, std::uint8_t value) override;
    std::shared_ptr<const ListState> tree_list_state(NodeId node) override;
    void tree_create_treeview(NodeId node, std::shared_ptr<TreeViewSpec> spec) override;
    std::optional<RowCell> tree_create_treeview_cell(NodeId tree_view, std::uint64_t container) override;
    void tree_treeview_insert_row(NodeId tree_view, std::uint64_t container,
                                  std::shared_ptr<TreeViewRowRecord> row) override;
    void tree_treeview_apply_row_size(NodeId tree_view, std::uint64_t container) override;
    bool tree_treeview_set_row_size(NodeId tree_view, std::uint64_t container, double width) override;
    bool tree_treeview_apply_measured(NodeId tree_view, std::uint64_t container, double width, double extent) override;
    std::optional<double> tree_treeview_row_height(NodeId tree_view, std::uint64_t container) override;
    bool tree_treeview_invalidate_row(NodeId tree_view, std::uint64_t container) override;
    void tree_treeview_reload(NodeId tree_view) override;
    void tree_treeview_update_node_flag(NodeId tree_view, std::uint64_t key, bool flag) override;
    void tree_treeview_update_keys(NodeId tree_view, std::shared_ptr<const TreeViewChanges> changes) override;
    void tree_treeview_update_node(NodeId tree_view, std::uint64_t key) override;
    std::shared_ptr<const TreeViewSpec> tree_treeview_spec(NodeId tree_view) override;
    bool tree_treeview_remove_row(NodeId tree_view, std::uint64_t container) override;
    void tree_set_drag_source(NodeId node, std::shared_ptr<const DragSource> provider) override;
    void tree_set_drop_target(NodeId node, std::shared_ptr<const DropTarget> target) override;
    void context_menu_fn(NodeId node, std::shared_ptr<const ContextMenuProvider> provider) override;
    void tree_set_menu_action_handler(NodeId node, MenuActionHandler handler) override;
    std::shared_ptr<const ContextMenu> tree_context_menu_of(NodeId node) override;
    std::shared_ptr<const ContextMenu> tree_own_menu_of(NodeId node) override;

private:
    friend class LayoutContext;
    friend struct ListState;  // renews its cells' behaviours

    // A slot outlives the nodes it holds: node is empty while the slot is free, and the generation
    // remains to tell the next occupant's id from the last one's.
    struct Slot {
        // An id's generation has to be odd to survive packing, since node_id_unpack sets the
        // lowest bit. Index 5 with generation 3 packs to 0x0000000300000005 and comes back
        // unchanged, while generation 2 would come back as 3 and no longer match its node.
        std::uint32_t generation = 1;
        std::optional<Node> node;
    };

    // Null is the ordinary answer for an id whose node has gone, including when its slot now holds
    // a newer node under another generation. Code that can receive late ids, such as a callback
    // key from the native layer, should come through here and handle null.
    Node* lookup(NodeId id) noexcept;
    const Node* lookup(NodeId id) const noexcept;
    // For places where the id must name a node by the tree's own rules, so that a broken rule
    // shows at once and does not spread.
    Node& live(NodeId id);  // stops the program on a stale key
    // scroll_reveal of a node with a list state.
    bool list_scroll_reveal(NodeId node, const ScrollTarget& target, bool animated);
    void list_reveal_empty_state(NodeId node, ListState& state);
    // Row cells of lists and tree views: the row layout at a width and the
    // element ids a row hides while its container shows no current row.
    std::shared_ptr<ListState> list_state_of(NodeId list) const;
    // The returned pointer shares ownership, so the state stays alive while the caller works on it
    // even if its map entry is erased in the meantime.
    std::shared_ptr<TreeViewState> tree_view_state_of(NodeId tree_view) const;
    NodeId new_row_cell(std::shared_ptr<LayoutBehaviour> behaviour, std::uint64_t container, OwnerRef owner);
    ListCellInsets list_row_metrics(NodeId list, CellKind kind) const;
    double row_width(NodeId host, std::optional<double> reported) const;
    void layout_list_row(NodeId list, std::uint64_t container, bool notify);
    void layout_tree_view_row(NodeId tree_view, std::uint64_t container, bool notify);
    void arrange_row_cell(NodeId cell, double width, double height);
    void stash_element_ids(NodeId cell);
    void restore_element_ids(NodeId cell);
    void send_list_scroll(NodeId list, const ListScrollRequest& request);
    // Disposes a removed row's owner and removes its cell with the content.
    void drop_row_content(OwnerRef owner, NodeId cell);
    // Calls f with the native view of every nearest node with one at or below node
    // (the walk does not go below a view), in document order.
    template <class F>
    void for_each_nearest_view(NodeId node, F&& f) const {
        // Holds ids and not node pointers. Each is looked up when it is popped, so one that has
        // gone by then is skipped. Keeping the stack on the heap also means a deep tree cannot
        // exhaust the call stack.
        std::vector<NodeId> stack{node};
        while (!stack.empty()) {
            NodeId x = stack.back();
            stack.pop_back();
            const Node* n = lookup(x);
            if (!n) continue;
            if (n->native_view) {
                // The argument is a reference into the node's slot, and n is not read again after
                // the call. If f does anything that can create or remove nodes, it must copy the
                // view first.
                f(*n->native_view);
                continue;
            }
            // Pushed in reverse because the stack pops from its end: children A, B, C go in as C,
            // B, A, so A and all that lies beneath it are finished before B comes up. A node with
            // neither view nor children adds nothing.
            stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
        }
    }
    // Filling a free slot leaves the other nodes where they are, but growing slots_ may move them
    // all. Whether an older Node reference survives thus depends on the free list, so treat it as
    // lost after this call.
    NodeId arena_insert(Node node);
    // The node comes out by value, so its content can live on in the caller after the slot is
    // emptied, and its destructors need not run in the middle of the arena's bookkeeping.
    std::optional<Node> arena_remove(NodeId id);

    void attach(NodeId parent, NodeId child, std::size_t index);
    bool is_root(NodeId node) const;
    bool in_subtree_of(NodeId node, NodeId top) const;
    void unlink_from_parent(NodeId node);
    void detach_node(NodeId node);
    void remove_subtree(NodeId node);
    // The nearest live node with a view, from start up; else the main root.
    NodeId native_ancestor(NodeId start);
    std::vector<NodeId> top_native_views(NodeId node);
    std::size_t native_index(NodeId ancestor, NodeId child);
    bool native_count_until(NodeId node, NodeId target, std::size_t& count);
    void invalidate_upward(NodeId node);
    void invalidate_subtree(NodeId node);
    bool is_inert(NodeId node) const;
    void apply_inert(NodeId subtree);
    std::optional<AnimationSpec> resolve_animation(NodeId node) const;
    std::optional<NodeId> view_under(NodeId node, int max_steps);
    void apply_direction(NodeId node, LayoutDirection direction);
    NodeId row_host_of_cell(NodeId cell) const;
    std::pair<double, double> popover_window_size(NodeId anchor) const;
    Size popover_size(NodeId anchor, NodeId content);
    void mirror_properties(Node& node, const std::any& properties);
    void mirror_patch(Node& node, const std::any& patch);
    void destroy_pending();
    void tree_register_element_family(std::string_view id);
    std::optional<NativeView> window_view(NodeId window) const;
    void element_offsets_walk(NodeId node, double offset, std::vector<std::pair<std::string, double>>& out);

    std::unordered_map<NodeId, NodeId> popover_anchors_;
    // A set keeps an id once and in sorted order, so it cannot tell how many nodes carry the same
    // id.
    std::set<std::string> element_registry_;
    // Members are destroyed in reverse order of declaration, so the slots and tables below go
    // while the backend still exists. Keep this order for members that hold callbacks or states
    // whose destructors might reach it.
    std::unique_ptr<Backend> backend_;
    std::vector<Slot> slots_;
    // Indices of slots with no node. An index may be in here only once, or two nodes would be
    // given the same slot.
    std::vector<std::uint32_t> free_slots_;
    // Kept apart from slots_.size(), which counts free slots too: 10 slots of which 3 are free
    // mean 7 live nodes. Inserting and removing must both adjust it.
    std::size_t live_count_ = 0;
    std::vector<RootEntry> roots_;
    // The tables keyed by NodeId hash and compare index and generation together, so an entry left
    // by a removed node is not found through a newer node in the same slot. It still stays in the
    // map and keeps what it owns alive, so removing a node has to erase its entries.
    std::unordered_map<NodeId, std::vector<EventHandler>> handlers_;
    std::unordered_map<NodeId, std::vector<std::uint8_t>> gestures_;
    std::unordered_set<NodeId> blocked_;
    std::unordered_map<NodeId, HitSlop> hit_slops_;
    std::unordered_map<NodeId, std::shared_ptr<const DropTarget>> drop_targets_;
    std::unordered_map<NodeId, NodeId> event_links_;
    std::unordered_map<NodeId, NodeId> linked_nodes_;
    std::unordered_map<NodeId, NodeId> list_cell_members_;
    // Views whose nodes may already be gone, waiting for destroy_pending. The kind travels with
    // the view because the node can no longer be asked for it.
    std::vector<std::pair<std::string_view, NativeView>> pending_destroy_;
    // Stored by the base type, which is all the layout needs; list_state_of gives the list code
    // the concrete ListState.
    std::unordered_map<NodeId, std::shared_ptr<RowHostState>> list_states_;
    std::unordered_map<NodeId, std::shared_ptr<RowHostState>> tree_view_states_;
    std::unordered_map<NodeId, std::shared_ptr<const ContextMenu>> context_menus_;
    std::unordered_map<NodeId, MenuActionHandler> context_menu_actions_;
    std::unordered_map<NodeId, LayoutDirection> layout_directions_;
    std::unordered_map<NodeId, LayoutDirection> applied_directions_;
    std::uint64_t animated_count_ = 0;
    // Starts true, so a first layout is due before anyone has requested one.
    bool layout_needed_ = true;
};

// Interns a kind text for the life of the program.
std::string_view intern_kind(std::string_view kind);

// The tree built when the main window's content is mounted.
std::unique_ptr<Tree> tree_new(std::unique_ptr<Backend> backend, NativeView window_view, double width, double height);

}  // namespace vyr::core
