// The native list's state that every part of it reads: the row heights, the
// registry of lists by handle, the clock of reveals and scroll tracking, and the
// queries of the viewport and the cells.

#include "elements/list.hpp"

#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "elements/elements.hpp"

namespace vyr::xaml {

namespace {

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

void list_register(void* handle, ListView* list) {
    static const bool hooked = (add_forget_hook(&forget_list), true);
    (void)hooked;
    registry()[handle] = list;
}

void list_unregister(void* handle) { registry().erase(handle); }

int list_pixels(double value) { return static_cast<int>(std::clamp(std::round(value), -1.0e9, 1.0e9)); }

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

// ---------------------------------------------------------------- viewport and cells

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

}  // namespace vyr::xaml
