// The native list's layout: which rows have cells near the viewport, where each
// cell stands, row heights as the backend measures them, the selection shown on
// the cells, and the pinned section header.

#include "elements/list.hpp"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "elements/elements.hpp"

namespace vyr::xaml {

namespace {

// Vertical cache: half a viewport above and half below stay realized.
constexpr double kCacheHalf = 0.5;
// A height within this of the current one is no change.
constexpr double kHeightSlack = 0.25;

}  // namespace

// Brings the focus row and the selection into the new range at once; the cells follow in the
// layout pass. A negative count is taken as 0.
void ListView::set_count(int32_t n) {
    n = std::max(n, 0);
    if (n != heights.count()) {
        const int32_t old = heights.count();
        // A copy, because all() returns a reference to the very vector that reset rebuilds.
        std::vector<double> keep = heights.all();
        heights.reset(n, keep, row_height);
        // Added rows that are already known as headers start at the last measured header height
        // instead of row_height. set_headers changes no heights itself, so this holds only for
        // headers named before the count grows.
        for (int32_t row : header_rows)
            if (row >= old && row < n) heights.set(row, header_height);
    }
    count = n;
    focus_row = std::clamp(focus_row, 0, std::max(count - 1, 0));
    selected_rows.erase(selected_rows.lower_bound(count), selected_rows.end());
    if (!layout_pending_) {
        // The layout pass of the platform comes after the call; invalidate runs it at once.
        layout_pending_ = true;
        // The flag lets several calls share one queued pass. With the list as context object, Qt
        // drops the call if the list is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { update_layout(); }, Qt::QueuedConnection);
    }
}

// Replaces the whole selection. Rows outside 0 .. count-1 are dropped, so the count has to be set
// before the selection; a null array just clears it.
void ListView::set_selected(const int32_t* rows, int32_t n) {
    selected_rows.clear();
    for (int32_t i = 0; rows != nullptr && i < n; ++i)
        if (rows[i] >= 0 && rows[i] < count) selected_rows.insert(rows[i]);
    for (auto& cell : cells)
        if (!cell->plain && cell->row >= 0) apply_selected(*cell, selected_rows.contains(cell->row));
}

// Sets the bar's range, frees cells outside the cached span, binds the missing rows and places the
// cells, in that order. The in_layout_ flag turns a nested call into a no-op.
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
    // Read after setRange, which can clamp the bar's value when the content has shrunk.
    const double off = offset();
    bool changed = false;
    int32_t first = 0, last = -1;
    if (count > 0 && vh > 0) {
        // With a 400 pixel viewport at offset 1000 and rows of 44, the span is 800 to 1600, so
        // rows 18 to 36 get cells. When there is nothing to show, last stays -1 and the loop below
        // frees each bound cell.
        first = heights.row_at(std::max(0.0, off - vh * kCacheHalf));
        last = heights.row_at(off + vh + vh * kCacheHalf);
    }
    // Cells are freed before rows are bound, so the cells leaving one end can serve the rows
    // entering at the other.
    for (auto& cell : cells) {
        if (cell->row >= 0 && (cell->row < first || cell->row > last)) {
            recycle(*cell);
            changed = true;
        }
    }
    if (last >= first) {
        // One flag per row of the span, indexed by row - first, so a row that already has a cell
        // is not bound a second time.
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
        cell->root->setGeometry(0, list_pixels(heights.top(cell->row) - off), width,
                                list_pixels(heights.height(cell->row)));
        cell->root->show();
    }
    in_layout_ = false;
    // Runs after the cells are bound, since the choice of the pinned header depends on which rows
    // have cells.
    update_pinned();
    // Asked for only when a cell changed its row, so a pass that merely moves cells starts no new
    // reconcile from here.
    if (changed) request_reconcile();
}

// Takes a row's measured size from the backend. The key and binding must both match a bound cell,
// so a report made for an earlier binding changes nothing.
void ListView::configure(uint64_t key, uint64_t binding, double width, double height) {
    WinuiListCell* cell = cell_with_key(key);
    if (cell == nullptr || cell->binding != binding || cell->row < 0 || cell->content.isNull()) return;
    // A NaN or infinite height would spoil the prefix sums of all rows after this one.
    if (!std::isfinite(width) || !std::isfinite(height)) return;
    cell->content->resize(list_pixels(std::max(width, 0.0)), list_pixels(std::max(height, 0.0)));
    // Remembered for header rows added later and as the pinned height until the overlay has been
    // measured.
    if (cell->plain && header_rows.contains(cell->row)) header_height = height;
    const int32_t row = cell->row;
    const double old = heights.height(row);
    if (std::abs(old - height) <= kHeightSlack) return;
    // A row wholly above the viewport moves what is shown: keep the visible rows in place.
    const bool above = heights.top(row) + old <= offset() + 0.5;
    // Changed only after the old top and height were read for the test above.
    heights.set(row, std::max(height, 0.0));
    changing_offset_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::min(scrollable_height(), 1.0e9)));
    // The range is widened first, because setValue clamps to it. A row above the view that grows
    // from 44 to 60 moves offset 500 to 516, and the visible rows stay where they were.
    if (above) bar->setValue(list_pixels(offset() + height - old));
    changing_offset_ = false;
    if (!layout_pending_) {
        layout_pending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { update_layout(); }, Qt::QueuedConnection);
    }
    request_reconcile();
}

void ListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_layout();
    // update_layout asks only when cells changed rows; a new size asks in either case.
    request_reconcile();
}

void ListView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    update_layout();
    request_reconcile();
}

// ---------------------------------------------------------------- pinned header

void ListView::set_headers(const int32_t* rows, int32_t n) {
    // Row numbers are stored without a range check, so headers may be named before the count
    // covers them.
    header_rows.clear();
    for (int32_t i = 0; rows != nullptr && i < n; ++i) header_rows.insert(rows[i]);
    if (pinned_border.isNull()) {
        // Made once and kept as a child of the list, not of the viewport; that is why
        // update_pinned places it by the viewport's geometry.
        pinned_border = new QWidget(this);
        pinned_border->setObjectName("vyr_list_pinned_header");
        pinned_border->setAutoFillBackground(true);
        pinned_border->setBackgroundRole(QPalette::Window);
        pinned_border->hide();
        pinned_content = new QWidget(pinned_border);
        pinned_content->setObjectName("vyr_list_pinned_content");
        pinned_content->setProperty("vyr_panel", true);
        pinned_content->show();
        pinned_key = make_native_handle(pinned_content);
    }
    update_pinned();
}

// True from the first header on: with headers 5 and 20, row 4 is in no section and row 30 is.
bool ListView::in_section(int32_t row) const { return !header_rows.empty() && *header_rows.begin() <= row; }

double ListView::pinned_offset() const { return pinned_height > 0 ? pinned_height : header_height; }

void ListView::update_pinned() {
    if (pinned_border.isNull()) return;
    const double vh = viewport_height(), off = offset();
    int32_t c = -1;
    // Finds the topmost row showing more than half a pixel. The cells are in no row order, so all
    // of them are compared.
    for (auto& cell : cells) {
        if (cell->row < 0) continue;
        const double top = heights.top(cell->row) - off, height = heights.height(cell->row);
        if (height > 0 && top + height > 0.5 && top < vh && (c < 0 || cell->row < c)) c = cell->row;
    }
    if (c >= 0) {
        // The section's header is the last one at or above c: with headers 0, 10 and 20 and c at
        // 12, after is 20 and h is 10.
        auto after = header_rows.upper_bound(c);
        if (after != header_rows.begin()) {
            const int32_t h = *std::prev(after);
            WinuiListCell* own = cell_of_row(h);
            // While the header's own cell stands at or below the top edge, it shows itself and
            // needs no overlay.
            if (own == nullptr || heights.top(h) - off < -kPlaceSlack) {
                if (pinned_row != h) {
                    pinned_row = h;
                    request_reconcile();
                }
                double f = 0;
                // The next header pushes the pinned one out: at height 44 with the next header 30
                // pixels down, f is -14, so 30 pixels stay shown and the content moves up by 14.
                if (after != header_rows.end() && cell_of_row(*after) != nullptr)
                    f = std::min(heights.top(*after) - off - pinned_height, 0.0);
                // The overlay waits until the height was measured for this very header, so it does
                // not appear with the size of another section's header.
                if (h == pinned_measured_row && pinned_height > 0 && f > -pinned_height) {
                    const QRect port = viewport()->geometry();
                    const int shown = static_cast<int>(std::round(pinned_height + f));
                    pinned_border->setGeometry(port.x(), port.y(), port.width(), shown);
                    pinned_content->move(0, static_cast<int>(std::round(f)));
                    pinned_border->show();
                    pinned_border->raise();
                    return;
                }
            }
        }
    }
    pinned_border->hide();
}

}  // namespace vyr::xaml
