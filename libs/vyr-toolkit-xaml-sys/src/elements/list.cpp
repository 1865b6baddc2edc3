// The native list's construction and C interface: creation and freeing, count,
// header, plain and selected rows, the visible-row records, the configure step
// of the backend's reconcile and the pinned header's measuring. What the entries
// ask is done in list_state.cpp, list_rows.cpp, list_layout.cpp and
// list_motion.cpp, in the order they build on each other.

#include "elements/list.hpp"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "elements/elements.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

// Sets up the widget and its timers but leaves the callbacks and the handle to vyr_winui_list_new,
// which fills them in before the list is registered.
ListView::ListView(double row_height_in, bool selectable_in, bool activatable_in, bool reorderable_in)
    : row_height(row_height_in), selectable(selectable_in), activatable(activatable_in), reorderable(reorderable_in) {
    setObjectName("vyr_list");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // A finger drags the list; a tap still reaches the row under it.
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // Fires once per start, about one frame later, and leaves the work to frame_check().
    reveal_frame_.setSingleShot(true);
    reveal_frame_.setInterval(16);
    connect(&reveal_frame_, &QTimer::timeout, this, [this] { frame_check(); });
    animation_frame_.setInterval(16);
    connect(&animation_frame_, &QTimer::timeout, this, [this] {
        // The flag may be cleared elsewhere; the repeating timer then stops at its next tick
        // without asking for a reconcile.
        if (!animating) {
            animation_frame_.stop();
            return;
        }
        // An animation lasts at least 300 ms and ends on the first tick after that. If ticks fall
        // at 296 and 312 ms, it ends at 312. The flag is cleared before the reconcile request, so
        // the list no longer counts as animating by then.
        if (list_now_ms() - animation_time >= 300) {
            animating = false;
            reveal_time = list_now_ms();
            animation_frame_.stop();
            request_reconcile();
        }
    });
    scroll_animation_.setDuration(250);
    scroll_animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&scroll_animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    // Qt emits this signal for slider actions, not for setValue(), so the steps of the scroll
    // animation above do not arrive as bar actions.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) { on_bar_action(action); });
}

ListView::~ListView() {
    // Unregistering comes first, so the handle no longer leads to a list that is being torn down.
    // The handle is already null if vyr_winui_list_free ran before.
    if (handle != nullptr) list_unregister(handle);
    handle = nullptr;
    // The cells' native handles belong to the list and are destroyed with it; a cell without one
    // is skipped.
    for (auto& cell : cells)
        if (cell->key != nullptr) destroy_native_handle(cell->key);
    if (pinned_key != nullptr) destroy_native_handle(pinned_key);
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

namespace {

// Looks up the list and runs the body on it, or returns the neutral value when the handle names no
// list. The explicit result type makes both returns agree.
template <class R, class F>
R with_list(void* handle, R neutral, F&& body) {
    return entry_guard_or(neutral, [&]() -> R {
        ListView* list = list_of(handle);
        if (list == nullptr) return neutral;
        return body(*list);
    });
}

// The form for entries without a result; an unknown handle makes the call do nothing.
template <class F>
void with_list(void* handle, F&& body) {
    entry_guard([&] {
        if (ListView* list = list_of(handle)) body(*list);
    });
}

}  // namespace

extern "C" void* vyr_winui_list_new(double row_height, int32_t selectable, int32_t activatable, int32_t reorderable,
                                    WinuiListFn request_reconcile, WinuiListRowInvokedFn row_invoked,
                                    WinuiListRowActionsFn row_actions, WinuiListActionInvokedFn action_invoked,
                                    WinuiListMoveTargetFn move_target, WinuiListRowMovedFn row_moved,
                                    WinuiListFn user_scrolled) {
    return entry_guard([&]() -> void* {
        // A row height of NaN or infinity would spoil all later layout sums, so 44 takes its
        // place. Other values pass unchanged.
        auto* list = new ListView(std::isfinite(row_height) ? row_height : 44.0, selectable != 0, activatable != 0,
                                  reorderable != 0);
        list->request_reconcile_fn = request_reconcile;
        list->row_invoked_fn = row_invoked;
        list->row_actions_fn = row_actions;
        list->action_invoked_fn = action_invoked;
        list->move_target_fn = move_target;
        list->row_moved_fn = row_moved;
        list->user_scrolled_fn = user_scrolled;
        adopt_element(list);
        void* handle = make_native_handle(list);
        // The list keeps its own handle so that the destructor can unregister it. Registering
        // comes last, when the callbacks are in place and a lookup finds a complete list.
        list->handle = handle;
        list_register(handle, list);
        return handle;
    });
}

extern "C" void vyr_winui_list_free(void* handle) {
    entry_guard([&] {
        // The lookup must come before unregistering, which makes the handle unknown. The widget is
        // not deleted here; later calls with this handle find no list and return their neutral
        // values.
        ListView* list = list_of(handle);
        list_unregister(handle);
        if (list == nullptr) return;
        // Keeps the destructor from unregistering the handle a second time.
        list->handle = nullptr;
        list->cancel_scroll();
        if (!list->pinned_border.isNull()) list->pinned_border->hide();
    });
}

extern "C" void vyr_winui_list_geometry(void* handle, double width, double height) {
    with_list(handle, [&](ListView& list) {
        ElementState& state = ElementState::of(&list);
        state.width = width;
        state.height = height;
        state.apply_size();
    });
}

extern "C" void vyr_winui_list_set_count(void* handle, int32_t count) {
    with_list(handle, [&](ListView& list) { list.set_count(count); });
}

extern "C" void vyr_winui_list_headers(void* handle, const int32_t* rows, int32_t count) {
    with_list(handle, [&](ListView& list) { list.set_headers(rows, count); });
}

extern "C" void vyr_winui_list_set_plain_rows(void* handle, const int32_t* rows, int32_t count) {
    with_list(handle, [&](ListView& list) {
        // The new rows replace the old set, so a null array or a count of 0 leaves no plain rows.
        list.plain_rows.clear();
        for (int32_t i = 0; rows != nullptr && i < count; ++i) list.plain_rows.insert(rows[i]);
    });
}

extern "C" void vyr_winui_list_set_selected(void* handle, const int32_t* rows, int32_t count) {
    with_list(handle, [&](ListView& list) { list.set_selected(rows, count); });
}

extern "C" void vyr_winui_list_invalidate(void* handle) {
    with_list(handle, [&](ListView& list) { list.invalidate(); });
}

// Returns how many cells hold a row, even when that exceeds the capacity. With 12 such cells and
// room for 8, it writes 8 records and returns 12; a null array just counts.
extern "C" int32_t vyr_winui_list_fetch_visible(void* handle, WinuiListVisibleRow* rows, int32_t capacity) {
    return with_list(handle, int32_t{0}, [&](ListView& list) {
        int32_t n = 0;
        const double vh = list.viewport_height();
        for (auto& cell : list.cells) {
            // A negative row marks a cell that shows nothing at present.
            if (cell->row < 0) continue;
            if (rows != nullptr && n < capacity) {
                const double top = list.cell_top(*cell);
                const double bottom = top + list.heights.height(cell->row);
                WinuiListVisibleRow& out = rows[n];
                out.key = reinterpret_cast<uint64_t>(cell->key);
                out.row = cell->row;
                out.binding = cell->binding;
                out.width = cell->root.isNull() ? 0.0 : cell->root->width();
                // Rows outside the viewport are still recorded, with 0 here. In a 400 high
                // viewport a 44 high row at top -44 ends at 0 and is not visible; at top -43 it
                // is.
                out.visible = bottom > 0 && top < vh ? 1u : 0u;
                out.padding_ = 0;
            }
            ++n;
        }
        return n;
    });
}

extern "C" void vyr_winui_list_configure(void* handle, uint64_t key, uint64_t binding, double width, double height) {
    with_list(handle, [&](ListView& list) { list.configure(key, binding, width, height); });
}

extern "C" int32_t vyr_winui_list_next_unmeasured(void* handle, uint64_t* key, double* width) {
    return with_list(handle, int32_t{-1}, [&](ListView& list) -> int32_t {
        // Only the pinned header is ever offered for measuring, so without one the answer is -1
        // and the outputs stay untouched.
        if (list.pinned_border.isNull()) return -1;
        // Brings the pinned header up to date first, as the key and row are read from it below.
        list.update_pinned();
        if (key != nullptr) *key = reinterpret_cast<uint64_t>(list.pinned_key);
        if (width != nullptr) *width = list.viewport_width();
        return list.pinned_row;
    });
}

extern "C" void vyr_winui_list_row_height(void* handle, int32_t row, double width, double height) {
    with_list(handle, [&](ListView& list) {
        // Takes the size measured for the pinned header. Non-finite sizes are ignored and the
        // former measurement stays.
        if (list.pinned_content.isNull() || !std::isfinite(width) || !std::isfinite(height)) return;
        list.pinned_content->resize(list_pixels(std::max(width, 0.0)), list_pixels(std::max(height, 0.0)));
        // The row is stored with the height to say which header the measurement belongs to; both
        // must be set before update_pinned() runs.
        list.pinned_measured_row = row;
        list.pinned_height = height;
        list.update_pinned();
    });
}

extern "C" void vyr_winui_list_scroll_metrics(void* handle, double* extent, double* offset, double* viewport) {
    // Cleared ahead of the lookup, so the caller reads zeros rather than stale values when the
    // handle is unknown. Each output may be null.
    for (double* out : {extent, offset, viewport})
        if (out != nullptr) *out = 0;
    with_list(handle, [&](ListView& list) {
        if (extent != nullptr) *extent = list.heights.total();
        if (offset != nullptr) *offset = list.offset();
        if (viewport != nullptr) *viewport = list.viewport_height();
    });
}

extern "C" void vyr_winui_list_show_row(void* handle, int32_t row, int32_t alignment, int32_t animate) {
    with_list(handle, [&](ListView& list) { list.show_row(row, alignment, animate != 0); });
}

extern "C" int32_t vyr_winui_list_was_scrolled(void* handle) {
    return with_list(handle, int32_t{0}, [&](ListView& list) { return list.was_scrolled() ? 1 : 0; });
}
