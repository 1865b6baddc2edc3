#pragma once
// The virtualized native list: a scroll area whose viewport holds cells only for
// the rows near the visible range. The backend renders each row's view into a
// cell's content panel (the cell key) and reports the row's height; the list
// keeps every row's last known height so positions stay stable while scrolling.
// UI thread only.

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTouchEvent>
#include <QVariantAnimation>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vyr_xaml.h"

namespace vyr::xaml {

// Heights of all rows with prefix sums (a Fenwick tree): a row's top, the row at
// an offset and a height change in O(log n), so 100,000 rows cost little.
class RowHeights {
public:
    void reset(int32_t count, const std::vector<double>& keep, double fallback);
    int32_t count() const { return static_cast<int32_t>(heights_.size()); }
    double height(int32_t row) const { return heights_[static_cast<size_t>(row)]; }
    void set(int32_t row, double height);
    // Top of a row: the sum of the heights above it.
    double top(int32_t row) const;
    double total() const { return total_; }
    // The row whose span holds the offset, clamped into 0 .. count-1 (-1 when empty).
    int32_t row_at(double offset) const;
    const std::vector<double>& all() const { return heights_; }

private:
    std::vector<double> heights_;
    std::vector<double> tree_;  // Fenwick sums, 1-based
    double total_ = 0;
};

class ListView;

// One row container; bound to a row or free (row -1). Kinds never mix: a plain cell
// (headers and plain rows) never serves an ordinary row.
struct ListAction {
    uint64_t row_key = 0;
    int32_t side = 0;
    int32_t index = 0;
    std::string label;
    std::string glyph;
    int32_t style = 0;
    bool has_colour = false;
    QColor colour;
};

struct WinuiListCell {
    bool plain = false;
    QPointer<QWidget> root;     // the plain root or the item container
    QPointer<QWidget> content;  // the panel the row's view goes into
    void* key = nullptr;        // element handle of content
    int32_t row = -1;
    uint64_t binding = 0;
    bool selected = false;
    // Row actions as placed (left and right: sides 0 and 1, swapped in right-to-left
    // flow), the ones being built between actions_begin and actions_end, and the row's menu.
    std::vector<ListAction> left_items, right_items;
    std::vector<ListAction> pending_leading, pending_trailing;
    bool building_actions = false;
    uint64_t actions_binding = 0;
    int32_t actions_row = -1;
    QPointer<QMenu> menu;
};

class ListView : public QAbstractScrollArea {
public:
    ListView(double row_height, bool selectable, bool activatable, bool reorderable);
    ~ListView() override;

    // ----- state (the fields the entries and handlers share)
    std::vector<std::unique_ptr<WinuiListCell>> cells;
    std::set<int32_t> selected_rows, plain_rows, header_rows;
    void* handle = nullptr;  // null after vyr_winui_list_free: no callback runs
    int32_t count = 0;
    int32_t focus_row = 0;
    double row_height = 44.0, header_height = 44.0;
    bool selectable, activatable, reorderable;
    WinuiListFn request_reconcile_fn = nullptr;
    WinuiListRowInvokedFn row_invoked_fn = nullptr;
    WinuiListRowActionsFn row_actions_fn = nullptr;
    WinuiListActionInvokedFn action_invoked_fn = nullptr;
    WinuiListMoveTargetFn move_target_fn = nullptr;
    WinuiListRowMovedFn row_moved_fn = nullptr;
    WinuiListFn user_scrolled_fn = nullptr;
    bool selection_echo_guard = false;
    RowHeights heights;

    // Reveal request: row -2 none, -1 the last row.
    struct Reveal {
        int32_t row = -2;
        bool focus_mode = false;
        int32_t alignment = 1;
        bool animate = false;
        bool suppress_focus = false;
    } reveal;
    uint64_t reveal_time = 0, animation_time = 0, last_wheel_time = 0;
    double offset_at_wheel = 0;
    // A touch point pressed on the list, and whether the list follows it.
    bool touch_down = false, touch_dragging = false;
    QPointF touch_start;
    double touch_start_offset = 0;
    bool animating = false;
    bool gave_up_logged = false;

    // Pinned header overlay, made on first use of headers.
    QPointer<QWidget> pinned_border, pinned_content;
    void* pinned_key = nullptr;
    int32_t pinned_row = -1, pinned_measured_row = -1;
    double pinned_height = 0;

    // Drag source of a reorder: the cell and its binding when the drag began.
    WinuiListCell* drag_source = nullptr;
    uint64_t drag_binding = 0;

    // A row stands where it was asked within this much.
    static constexpr double kPlaceSlack = 0.5;

    // ----- queries (list_state.cpp)
    WinuiListCell* cell_with_key(uint64_t key);
    WinuiListCell* cell_of_row(int32_t row);
    double offset() const;
    double viewport_height() const;
    double viewport_width() const;
    double scrollable_height() const;
    // Top of a cell's root relative to the viewport.
    double cell_top(const WinuiListCell& cell) const;
    bool is_plain_row(int32_t row) const { return header_rows.contains(row) || plain_rows.contains(row); }
    void request_reconcile();

    // ----- layout and the pinned header (list_layout.cpp)
    void set_count(int32_t n);
    void set_selected(const int32_t* rows, int32_t n);
    void set_headers(const int32_t* rows, int32_t n);
    // Realizes the rows near the viewport and places every bound cell.
    void update_layout();
    void configure(uint64_t key, uint64_t binding, double width, double height);
    void update_pinned();
    double pinned_offset() const;
    bool in_section(int32_t row) const;

    // ----- reveal, keyboard and scroll tracking (list_motion.cpp)
    // Lays out and runs a pending reveal again.
    void invalidate();
    void show_row(int32_t row, int32_t alignment, bool animate);
    void run_reveal();
    // Ends a request older than the reveal window (logged once per list).
    bool reveal_expired();
    bool row_in_place(int32_t target, bool focus_mode) const;
    void cancel_scroll();
    bool was_scrolled() const;
    void note_user_scroll();

    // Row handlers (list_rows.cpp).
    WinuiListCell& make_cell(bool plain);
    void bind(WinuiListCell& cell, int32_t row);
    void recycle(WinuiListCell& cell);
    void apply_selected(WinuiListCell& cell, bool selected);
    void cell_tapped(WinuiListCell& cell, Qt::KeyboardModifiers modifiers);
    void cell_double_tapped(WinuiListCell& cell);
    void cell_focused(WinuiListCell& cell);
    void ask_actions(WinuiListCell& cell);
    void open_menu(WinuiListCell& cell, QPoint global);
    bool drag_start(WinuiListCell& cell);
    bool drag_over(WinuiListCell& target) const;
    void drop_on(WinuiListCell& target);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void on_view_changed();
    void on_bar_action(int action);
    bool touch_event(QTouchEvent* event);
    void tap_at(QPointF position, const QTouchEvent& touch);
    void frame_check();

    QTimer reveal_frame_;     // the one-shot check on the next frame
    QTimer animation_frame_;  // the settle check of an animated reveal
    QVariantAnimation scroll_animation_;
    int32_t frame_row_ = -2;
    bool frame_focus_ = false;
    int32_t frame_target_ = -1;
    bool layout_pending_ = false;
    bool in_layout_ = false;
    bool changing_offset_ = false;
    friend struct ListMotion;
};

// The list a handle names, or null for a handle vyr_winui_list_new did not make
// or whose list was freed.
ListView* list_of(void* handle);
void list_register(void* handle, ListView* list);
void list_unregister(void* handle);
// The clock of reveals and scroll tracking.
uint64_t list_now_ms();
// A position or size in the list's pixels: rounded, within ±1e9.
int list_pixels(double value);

}  // namespace vyr::xaml
