// The native list's state, layout and C interface: creation and freeing, count,
// header, plain and selected rows, the visible-row records and the configure step
// of the backend's reconcile.

#include "elements/list.hpp"

#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>

#include "elements/elements.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// Vertical cache: half a viewport above and half below stay realized.
constexpr double kCacheHalf = 0.5;
// A height within this of the current one is no change.
constexpr double kHeightSlack = 0.25;

std::map<void*, QPointer<ListView>>& registry() {
    static std::map<void*, QPointer<ListView>> lists;
    return lists;
}

// A destroyed list handle leaves the registry, so a later handle at the same
// address is never taken for it.
void forget_list(void* handle) {
    auto it = registry().find(handle);
    if (it == registry().end()) return;
    if (!it->second.isNull()) it->second->handle = nullptr;
    registry().erase(it);
}

int clamp_int(double value) {
    return static_cast<int>(std::clamp(std::round(value), -1.0e9, 1.0e9));
}

}  // namespace

uint64_t list_now_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ListView* list_of(void* handle) {
    if (handle == nullptr) return nullptr;
    auto it = registry().find(handle);
    return it == registry().end() ? nullptr : it->second.data();
}

// ---------------------------------------------------------------- row heights

void RowHeights::reset(int32_t count, const std::vector<double>& keep, double fallback) {
    heights_.assign(static_cast<size_t>(std::max(count, 0)), fallback);
    std::copy_n(keep.begin(), std::min(keep.size(), heights_.size()), heights_.begin());
    // Linear build of the Fenwick sums.
    tree_.assign(heights_.size() + 1, 0.0);
    total_ = 0;
    for (size_t i = 1; i <= heights_.size(); ++i) {
        tree_[i] += heights_[i - 1];
        total_ += heights_[i - 1];
        if (size_t parent = i + (i & -i); parent <= heights_.size()) tree_[parent] += tree_[i];
    }
}

void RowHeights::set(int32_t row, double height) {
    if (row < 0 || row >= count()) return;
    const double delta = height - heights_[static_cast<size_t>(row)];
    heights_[static_cast<size_t>(row)] = height;
    total_ += delta;
    for (size_t i = static_cast<size_t>(row) + 1; i < tree_.size(); i += i & -i) tree_[i] += delta;
}

double RowHeights::top(int32_t row) const {
    double sum = 0;
    for (size_t i = static_cast<size_t>(std::clamp(row, 0, count())); i > 0; i -= i & -i) sum += tree_[i];
    return sum;
}

int32_t RowHeights::row_at(double offset) const {
    if (heights_.empty()) return -1;
    // Descend the tree for the last prefix that stays at or below the offset.
    size_t position = 0;
    double remaining = offset;
    size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
        if (position + step < tree_.size() && tree_[position + step] <= remaining) {
            position += step;
            remaining -= tree_[position];
        }
    }
    return static_cast<int32_t>(std::min(position, heights_.size() - 1));
}

// ---------------------------------------------------------------- the list

ListView::ListView(double row_height_in, bool selectable_in, bool activatable_in, bool reorderable_in)
    : row_height(row_height_in), selectable(selectable_in), activatable(activatable_in),
      reorderable(reorderable_in) {
    setObjectName("vyr_list");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // A finger drags the list; a tap still reaches the row under it.
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    reveal_frame_.setSingleShot(true);
    reveal_frame_.setInterval(16);
    connect(&reveal_frame_, &QTimer::timeout, this, [this] { frame_check(); });
    animation_frame_.setInterval(16);
    connect(&animation_frame_, &QTimer::timeout, this, [this] {
        if (!animating) {
            animation_frame_.stop();
            return;
        }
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
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) { on_bar_action(action); });
}

ListView::~ListView() {
    if (handle != nullptr) registry().erase(handle);
    handle = nullptr;
    for (auto& cell : cells)
        if (cell->key != nullptr) destroy_native_handle(cell->key);
    if (pinned_key != nullptr) destroy_native_handle(pinned_key);
}

double ListView::offset() const { return verticalScrollBar()->value(); }
double ListView::viewport_height() const { return viewport()->height(); }
double ListView::viewport_width() const {
    return viewport()->width() > 0 ? viewport()->width() : static_cast<double>(width());
}
double ListView::scrollable_height() const { return std::max(0.0, std::ceil(heights.total()) - viewport_height()); }

double ListView::cell_top(const WinuiListCell& cell) const {
    return cell.row >= 0 ? heights.top(cell.row) - offset() : 0.0;
}

void ListView::request_reconcile() {
    if (handle != nullptr && request_reconcile_fn != nullptr) request_reconcile_fn(handle);
}

WinuiListCell* ListView::cell_with_key(uint64_t key) {
    for (auto& cell : cells)
        if (reinterpret_cast<uint64_t>(cell->key) == key) return cell.get();
    return nullptr;
}

WinuiListCell* ListView::cell_of_row(int32_t row) {
    for (auto& cell : cells)
        if (cell->row == row) return cell.get();
    return nullptr;
}

void ListView::set_count(int32_t n) {
    n = std::max(n, 0);
    if (n != heights.count()) {
        const int32_t old = heights.count();
        std::vector<double> keep = heights.all();
        heights.reset(n, keep, row_height);
        for (int32_t row : header_rows)
            if (row >= old && row < n) heights.set(row, header_height);
    }
    count = n;
    focus_row = std::clamp(focus_row, 0, std::max(count - 1, 0));
    selected_rows.erase(selected_rows.lower_bound(count), selected_rows.end());
    if (!layout_pending_) {
        // The layout pass of the platform comes after the call; invalidate runs it at once.
        layout_pending_ = true;
        QMetaObject::invokeMethod(this, [this] { update_layout(); }, Qt::QueuedConnection);
    }
}

void ListView::set_selected(const int32_t* rows, int32_t n) {
    selected_rows.clear();
    for (int32_t i = 0; rows != nullptr && i < n; ++i)
        if (rows[i] >= 0 && rows[i] < count) selected_rows.insert(rows[i]);
    for (auto& cell : cells)
        if (!cell->plain && cell->row >= 0) apply_selected(*cell, selected_rows.contains(cell->row));
}

void ListView::update_layout() {
    layout_pending_ = false;
    if (in_layout_) return;
    in_layout_ = true;
    QScrollBar* bar = verticalScrollBar();
    const double vh = viewport_height();
    {
        // Ranges set here are the list's own: no view change to react to.
        changing_offset_ = true;
        bar->setRange(0, static_cast<int>(std::min(scrollable_height(), 1.0e9)));
        bar->setPageStep(std::max(1, static_cast<int>(vh)));
        bar->setSingleStep(std::max(1, static_cast<int>(row_height)));
        changing_offset_ = false;
    }
    const double off = offset();
    bool changed = false;
    int32_t first = 0, last = -1;
    if (count > 0 && vh > 0) {
        first = heights.row_at(std::max(0.0, off - vh * kCacheHalf));
        last = heights.row_at(off + vh + vh * kCacheHalf);
    }
    for (auto& cell : cells) {
        if (cell->row >= 0 && (cell->row < first || cell->row > last)) {
            recycle(*cell);
            changed = true;
        }
    }
    if (last >= first) {
        std::vector<char> bound(static_cast<size_t>(last - first + 1), 0);
        for (auto& cell : cells)
            if (cell->row >= first && cell->row <= last) bound[static_cast<size_t>(cell->row - first)] = 1;
        for (int32_t row = first; row <= last; ++row) {
            if (bound[static_cast<size_t>(row - first)] != 0) continue;
            const bool plain = is_plain_row(row);
            WinuiListCell* free_cell = nullptr;
            for (auto& cell : cells)
                if (cell->row < 0 && cell->plain == plain) {
                    free_cell = cell.get();
                    break;
                }
            bind(free_cell != nullptr ? *free_cell : make_cell(plain), row);
            changed = true;
        }
    }
    const int width = static_cast<int>(viewport_width());
    for (auto& cell : cells) {
        if (cell->root.isNull()) continue;
        if (cell->row < 0) {
            cell->root->hide();
            continue;
        }
        cell->root->setGeometry(0, clamp_int(heights.top(cell->row) - off), width,
                                clamp_int(heights.height(cell->row)));
        cell->root->show();
    }
    in_layout_ = false;
    update_pinned();
    if (changed) request_reconcile();
}

void ListView::invalidate() {
    update_layout();
    run_reveal();
}

void ListView::configure(uint64_t key, uint64_t binding, double width, double height) {
    WinuiListCell* cell = cell_with_key(key);
    if (cell == nullptr || cell->binding != binding || cell->row < 0 || cell->content.isNull()) return;
    if (!std::isfinite(width) || !std::isfinite(height)) return;
    cell->content->resize(clamp_int(std::max(width, 0.0)), clamp_int(std::max(height, 0.0)));
    if (cell->plain && header_rows.contains(cell->row)) header_height = height;
    const int32_t row = cell->row;
    const double old = heights.height(row);
    if (std::abs(old - height) <= kHeightSlack) return;
    // A row wholly above the viewport moves what is shown: keep the visible rows in place.
    const bool above = heights.top(row) + old <= offset() + 0.5;
    heights.set(row, std::max(height, 0.0));
    changing_offset_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::min(scrollable_height(), 1.0e9)));
    if (above) bar->setValue(clamp_int(offset() + height - old));
    changing_offset_ = false;
    if (!layout_pending_) {
        layout_pending_ = true;
        QMetaObject::invokeMethod(this, [this] { update_layout(); }, Qt::QueuedConnection);
    }
    request_reconcile();
}

void ListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_layout();
    request_reconcile();
}

void ListView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    update_layout();
    request_reconcile();
}

void ListView::scrollContentsBy(int, int) {
    // Cells are placed by the layout, not scrolled as pixels.
    on_view_changed();
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

namespace {

template <class R, class F>
R with_list(void* handle, R neutral, F&& body) {
    return entry_guard_or(neutral, [&]() -> R {
        ListView* list = list_of(handle);
        if (list == nullptr) return neutral;
        return body(*list);
    });
}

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
        static const bool hooked = (add_forget_hook(&forget_list), true);
        (void)hooked;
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
        list->handle = handle;
        registry()[handle] = list;
        return handle;
    });
}

extern "C" void vyr_winui_list_free(void* handle) {
    entry_guard([&] {
        ListView* list = list_of(handle);
        registry().erase(handle);
        if (list == nullptr) return;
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

extern "C" int32_t vyr_winui_list_fetch_visible(void* handle, WinuiListVisibleRow* rows, int32_t capacity) {
    return with_list(handle, int32_t{0}, [&](ListView& list) {
        int32_t n = 0;
        const double vh = list.viewport_height();
        for (auto& cell : list.cells) {
            if (cell->row < 0) continue;
            if (rows != nullptr && n < capacity) {
                const double top = list.cell_top(*cell);
                const double bottom = top + list.heights.height(cell->row);
                WinuiListVisibleRow& out = rows[n];
                out.key = reinterpret_cast<uint64_t>(cell->key);
                out.row = cell->row;
                out.binding = cell->binding;
                out.width = cell->root.isNull() ? 0.0 : cell->root->width();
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
        if (list.pinned_border.isNull()) return -1;
        list.update_pinned();
        if (key != nullptr) *key = reinterpret_cast<uint64_t>(list.pinned_key);
        if (width != nullptr) *width = list.viewport_width();
        return list.pinned_row;
    });
}

extern "C" void vyr_winui_list_row_height(void* handle, int32_t row, double width, double height) {
    with_list(handle, [&](ListView& list) {
        if (list.pinned_content.isNull() || !std::isfinite(width) || !std::isfinite(height)) return;
        list.pinned_content->resize(clamp_int(std::max(width, 0.0)), clamp_int(std::max(height, 0.0)));
        list.pinned_measured_row = row;
        list.pinned_height = height;
        list.update_pinned();
    });
}

extern "C" void vyr_winui_list_scroll_metrics(void* handle, double* extent, double* offset, double* viewport) {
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
