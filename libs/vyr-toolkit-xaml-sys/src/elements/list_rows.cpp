// Rows of the native list: cells, their binding and recycling, the row handlers
// (tap, double tap, focus, reorder by dragging, the context menu) and the row
// action entries. Container selection set by the list itself is never reported
// back.

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "elements/elements.hpp"
#include "elements/list.hpp"
#include "elements/icons.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// The root of an ordinary cell: shows selection and focus, and turns pointer input
// into the row callbacks.
class ItemContainer : public QWidget {
public:
    // The parent is the viewport, so the row's geometry is in viewport coordinates, which
    // cell_under relies on. The focus policy is read from the list's flags once, here; cell_tapped
    // later checks it before taking focus.
    ItemContainer(ListView* list, WinuiListCell* cell) : QWidget(list->viewport()), list_(list), cell_(cell) {
        setObjectName("vyr_list_row");
        setFocusPolicy(list->selectable || list->activatable ? Qt::StrongFocus : Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!cell_->selected && !hasFocus()) return;
        QPainter painter(this);
        if (cell_->selected) {
            QColor fill = palette().color(QPalette::Highlight);
            fill.setAlpha(60);
            painter.fillRect(rect(), fill);
        }
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            // A one-pixel outline lands one pixel past the right and bottom edges of its
            // rectangle, so a 200 by 40 row draws a 199 by 39 one to stay inside.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        entry_guard([&] {
            if (cell_->row < 0 || list_->handle == nullptr) return;
            // Asked on a press of whichever button, before the tap or drag is known, so the
            // actions are requested for the row the cell shows now.
            list_->ask_actions(*cell_);
            if (event->button() == Qt::LeftButton) {
                press_ = event->position().toPoint();
                pressed_ = true;
                dragging_ = false;
            }
        });
        // Accepting makes this widget the mouse grabber: moves and the release keep arriving here
        // while the pointer is over other rows, and dragging depends on that.
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        entry_guard([&] {
            if (!pressed_ || !list_->reorderable || cell_->row < 0) return;
            // With a start distance of 10, moving 6 right and 4 down begins a drag; anything
            // shorter still counts as a tap.
            if (!dragging_ &&
                (event->position().toPoint() - press_).manhattanLength() >= QApplication::startDragDistance()) {
                dragging_ = list_->drag_start(*cell_);
                // Clearing pressed_ also stops later moves from asking again and keeps the release
                // from counting as a tap.
                if (!dragging_) pressed_ = false;  // the drag was refused
            }
            if (dragging_) {
                // The target is looked up anew on each move and once more on release, so no target
                // cell is held between events.
                WinuiListCell* target = cell_under(event);
                const bool accepted = target != nullptr && list_->drag_over(*target);
                setCursor(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
            }
        });
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        entry_guard([&] {
            // The flags are copied and cleared before any callback runs, so the next press starts
            // from a clean state whatever the callbacks do.
            const bool was_dragging = dragging_;
            const bool was_pressed = pressed_;
            pressed_ = dragging_ = false;
            unsetCursor();
            if (was_dragging) {
                WinuiListCell* target = cell_under(event);
                if (target != nullptr) list_->drop_on(*target);
                // drop_on clears this itself; the line matters when the release was over no row
                // and drop_on was not called.
                list_->drag_source = nullptr;  // the drop completed
                return;
            }
            // A tap needs the left button and a release inside the row it was pressed on; a
            // release of another button in between ends the press without a tap.
            if (was_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
                list_->cell_tapped(*cell_, event->modifiers());
        });
    }

    // Qt delivers the second press of a double click here instead of to mousePressEvent. pressed_
    // therefore stays false and the second release is no tap: a double click gives one tap, then
    // one double tap.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        entry_guard([&] { list_->cell_double_tapped(*cell_); });
        event->accept();
    }

    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        entry_guard([&] { list_->cell_focused(*cell_); });
        update();
    }

    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        entry_guard([&] { list_->open_menu(*cell_, event->globalPos()); });
        event->accept();
    }

private:
    // Finds the bound ordinary row under the pointer, or null between and outside rows. The
    // event's own position is relative to the grabbing row, so the global position is mapped to
    // the viewport, where row geometries live.
    WinuiListCell* cell_under(QMouseEvent* event) {
        const QPoint at = list_->viewport()->mapFromGlobal(event->globalPosition().toPoint());
        for (auto& cell : list_->cells)
            if (cell->row >= 0 && !cell->plain && !cell->root.isNull() && cell->root->geometry().contains(at))
                return cell.get();
        return nullptr;
    }

    ListView* list_;
    // Not owned. The address stays valid while the list adds cells, because the list holds them
    // through unique_ptr.
    WinuiListCell* cell_;
    // In this widget's coordinates, and meaningful only while pressed_ is true.
    QPoint press_;
    bool pressed_ = false;
    bool dragging_ = false;
};

QWidget* make_content(QWidget* parent) {
    auto* content = new QWidget(parent);
    content->setObjectName("vyr_list_cell_content");
    content->setProperty("vyr_panel", true);
    content->move(0, 0);
    content->show();
    return content;
}

}  // namespace

// An ordinary cell gets an ItemContainer with the row handlers, a plain one a bare widget without
// them. The cell is allocated before its root because ItemContainer keeps its address; moving the
// unique_ptr into cells leaves the object where it is.
WinuiListCell& ListView::make_cell(bool plain) {
    auto cell = std::make_unique<WinuiListCell>();
    cell->plain = plain;
    if (plain) {
        auto* root = new QWidget(viewport());
        root->setObjectName("vyr_list_plain_row");
        cell->root = root;
    } else {
        cell->root = new ItemContainer(this, cell.get());
    }
    cell->content = make_content(cell->root);
    // The key is the handle of the content widget, not of the root. cell_with_key compares it as
    // an integer to find the cell again.
    cell->key = make_native_handle(cell->content);
    cells.push_back(std::move(cell));
    return *cells.back();
}

void ListView::bind(WinuiListCell& cell, int32_t row) {
    cell.row = row;
    // A new number for each binding makes whatever was captured earlier stale. If an action was
    // made at binding 7 for row 4, rebinding gives 8 and the action is ignored, even when the row
    // is 4 again.
    ++cell.binding;
    if (!cell.plain) apply_selected(cell, selected_rows.contains(row));
}

// Detaches the cell from its row but keeps it for reuse. Row -1 makes the handlers and cell_under
// pass over it; the selected flag stays as it was until bind sets it for the next row.
void ListView::recycle(WinuiListCell& cell) {
    if (drag_source == &cell) drag_source = nullptr;
    cell.row = -1;
    ++cell.binding;
    if (!cell.plain) {
        if (!cell.menu.isNull()) cell.menu->hide();
        cell.right_items.clear();
        // Keyboard focus moves to the list, so it does not stay on a row that no longer shows
        // anything.
        if (!cell.root.isNull() && cell.root->hasFocus()) setFocus(Qt::OtherFocusReason);
    }
}

void ListView::apply_selected(WinuiListCell& cell, bool selected) {
    // Raised while the list itself sets a container's selection: nothing is reported.
    selection_echo_guard = true;
    if (cell.selected != selected) {
        cell.selected = selected;
        if (!cell.root.isNull()) cell.root->update();
    }
    selection_echo_guard = false;
}

// Reports the tap and leaves the selection to the backend. Control gives the toggle bit, Shift the
// range bit, both keys give both, and a plain tap gives 0.
void ListView::cell_tapped(WinuiListCell& cell, Qt::KeyboardModifiers modifiers) {
    if (handle == nullptr || cell.row < 0) return;
    focus_row = cell.row;
    if (!cell.root.isNull() && cell.root->focusPolicy() != Qt::NoFocus) cell.root->setFocus(Qt::MouseFocusReason);
    int32_t code = 0;
    if (modifiers & Qt::ControlModifier) code |= WINUI_LIST_ROW_TOGGLE;
    if (modifiers & Qt::ShiftModifier) code |= WINUI_LIST_ROW_RANGE;
    if (row_invoked_fn != nullptr) row_invoked_fn(handle, cell.row, code);
}

// The first click has already been reported as a tap, so the backend sees that before this
// activation.
void ListView::cell_double_tapped(WinuiListCell& cell) {
    if (handle == nullptr || cell.row < 0 || !activatable) return;
    if (row_invoked_fn != nullptr) row_invoked_fn(handle, cell.row, WINUI_LIST_ROW_ACTIVATE);
}

void ListView::cell_focused(WinuiListCell& cell) {
    if (handle != nullptr && cell.row >= 0) focus_row = cell.row;
}

// Passes the cell's key, which the begin, add and end entry points below use to find the cell.
void ListView::ask_actions(WinuiListCell& cell) {
    if (handle == nullptr || cell.plain || cell.row < 0 || row_actions_fn == nullptr) return;
    row_actions_fn(handle, reinterpret_cast<uint64_t>(cell.key), cell.row);
}

void ListView::open_menu(WinuiListCell& cell, QPoint global) {
    if (handle == nullptr || cell.row < 0) return;
    ask_actions(cell);  // the menu's Opening: fresh actions first
    // Checked as soon as the request returns, so entries must be added during that call to appear
    // now. A row without entries opens no menu.
    if (!cell.menu.isNull() && !cell.menu->actions().isEmpty()) cell.menu->popup(global);
}

bool ListView::drag_start(WinuiListCell& cell) {
    if (handle == nullptr || cell.row < 0 || move_target_fn == nullptr) return false;
    // Asking for a move of the row onto itself is the probe for whether it may move at all; a
    // negative answer refuses the drag.
    if (move_target_fn(handle, cell.row, cell.row) < 0) return false;
    drag_source = &cell;
    // Remembering the binding lets drag_over and drop_on notice that the source cell was given to
    // another row during the drag.
    drag_binding = cell.binding;
    return true;
}

bool ListView::drag_over(WinuiListCell& target) const {
    if (handle == nullptr || drag_source == nullptr || drag_source->binding != drag_binding || drag_source->row < 0 ||
        target.row < 0 || move_target_fn == nullptr)
        return false;
    return move_target_fn(handle, drag_source->row, target.row) >= 0;
}

void ListView::drop_on(WinuiListCell& target) {
    WinuiListCell* source = drag_source;
    // Cleared before the checks, so the drag is over even when the drop is refused.
    drag_source = nullptr;
    if (handle == nullptr || source == nullptr || source->binding != drag_binding || source->row < 0 ||
        target.row < 0 || move_target_fn == nullptr)
        return;
    const int32_t from = source->row;
    // The backend chooses the final index, which may differ from the row under the pointer: from
    // 2, dropped on 5, an answer of 4 is reported as a move from 2 to 4. The rows are not
    // reordered here.
    const int32_t to = move_target_fn(handle, from, target.row);
    if (to >= 0 && row_moved_fn != nullptr) row_moved_fn(handle, from, to);
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

namespace {

// The ordinary cell with this key, or null (unknown key, plain cell, freed list).
WinuiListCell* ordinary_cell(void* handle, uint64_t key) {
    ListView* list = list_of(handle);
    if (list == nullptr) return nullptr;
    WinuiListCell* cell = list->cell_with_key(key);
    return cell != nullptr && !cell->plain ? cell : nullptr;
}

// Reads four doubles: red, green, blue, alpha. 0.5 becomes 127, 1.7 is clamped to 255, and NaN or
// infinity becomes 0.
QColor action_colour(const double* colour) {
    auto channel = [](double value) {
        const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
        return static_cast<int>(clamped * 255.0);  // truncated
    };
    return QColor(channel(colour[0]), channel(colour[1]), channel(colour[2]), channel(colour[3]));
}

constexpr double kRowMenuGlyphSide = 14;

}  // namespace

// Starts a fresh round of actions. The entries already in left_items and right_items stay until
// the end call replaces them, while the menu is emptied at once.
extern "C" void vyr_winui_list_actions_begin(void* handle, uint64_t cell_key) {
    entry_guard([&] {
        WinuiListCell* cell = ordinary_cell(handle, cell_key);
        if (cell == nullptr) return;
        cell->pending_leading.clear();
        cell->pending_trailing.clear();
        cell->building_actions = true;
        cell->actions_binding = cell->binding;
        cell->actions_row = cell->row;
        if (!cell->menu.isNull()) cell->menu->clear();
    });
}

extern "C" void vyr_winui_list_action_add(void* handle, uint64_t cell_key, uint64_t row_key, int32_t side,
                                          int32_t index, const char* label, const char* glyph, int32_t style,
                                          const double* color) {
    entry_guard([&] {
        WinuiListCell* cell = ordinary_cell(handle, cell_key);
        // A recycled cell shows no row, so an action that arrives late for it is dropped.
        if (cell == nullptr || cell->row < 0) return;
        ListView* list = list_of(handle);
        ListAction action;
        action.row_key = row_key;
        action.side = side;
        action.index = index;
        action.label = label != nullptr ? label : "";
        // Read below as hexadecimal and cut to 16 bits: "1F600" gives 0xF600. Empty or unreadable
        // text gives 0 and the entry has no icon.
        action.glyph = glyph != nullptr ? glyph : "";
        action.style = style;
        // A given colour wins over the style; a non-zero style without one falls back to a fixed
        // red.
        if (color != nullptr) {
            action.has_colour = true;
            action.colour = action_colour(color);
        } else if (style != 0) {
            action.has_colour = true;
            action.colour = QColor(196, 43, 28, 255);
        }
        (side == 0 ? cell->pending_leading : cell->pending_trailing).push_back(action);
        // Made with the first action and owned by the row's root, so Qt deletes it together with
        // the row.
        if (cell->menu.isNull()) cell->menu = new QMenu(cell->root);
        QAction* item = cell->menu->addAction(QString::fromStdString(action.label));
        item->setObjectName(QString("vyr_row_action_%1_%2").arg(side).arg(index));
        // The glyph's symbol through the icon font, at the size menus draw theirs.
        if (const auto code = static_cast<uint16_t>(std::strtoul(action.glyph.c_str(), nullptr, 16) & 0xFFFF);
            code != 0)
            item->setIcon(ItemIcon::glyph(code, kRowMenuGlyphSide).qicon());
        // The action reaches the backend only while the cell still shows the row it was made for.
        const uint64_t binding = cell->binding;
        const int32_t row = cell->row;
        // The list is the context object, so the connection ends when the list is destroyed. The
        // side reported is the one the backend gave, not the side shown in right-to-left flow.
        QObject::connect(item, &QAction::triggered, list, [list, cell, binding, row, row_key, side, index] {
            try {
                if (list->handle == nullptr || cell->binding != binding || cell->row != row) return;
                if (list->action_invoked_fn != nullptr)
                    list->action_invoked_fn(list->handle, row, row_key, side, index);
            } catch (...) {}
        });
    });
}

extern "C" void vyr_winui_list_actions_end(void* handle, uint64_t cell_key) {
    entry_guard([&] {
        WinuiListCell* cell = ordinary_cell(handle, cell_key);
        // An end without a begin, or a second end, changes nothing; otherwise it would replace the
        // items with empty lists.
        if (cell == nullptr || !cell->building_actions) return;
        cell->building_actions = false;
        // Leading and trailing swap in right-to-left flow.
        const bool rtl = !cell->root.isNull() && cell->root->layoutDirection() == Qt::RightToLeft;
        cell->left_items = rtl ? std::move(cell->pending_trailing) : std::move(cell->pending_leading);
        cell->right_items = rtl ? std::move(cell->pending_leading) : std::move(cell->pending_trailing);
        // A moved-from vector has no guaranteed content, so both are cleared explicitly.
        cell->pending_leading.clear();
        cell->pending_trailing.clear();
    });
}
