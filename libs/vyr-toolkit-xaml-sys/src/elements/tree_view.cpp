// The native tree view: nodes, expansion and selection on a tree widget, with an
// empty host panel per row into which the backend mounts the row's view. Row
// widgets exist only for rows near the viewport, and only those are placed; a
// host moves into its row when the backend places it, at the height the backend
// gives it. Changes the tree view makes itself are never reported.

#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "elements/elements.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// Used both for the tree's indentation and for the width in place_row(), so the two stay in step.
constexpr int kLevelIndent = 24;
constexpr int kRowMargin = 16;

// Links one tree widget to the backend's node ids. A rebuild is begin(), add_node() for each node,
// then end(); the backend then calls place_row() to put hosts into rows. The tree widget owns this
// object as its QObject parent.
class TreeState : public QObject {
public:
    // The row height is at least 1, so the integer heights taken from it never reach 0. The caller
    // replaces a value that is not finite, as std::max would not settle that.
    TreeState(QTreeWidget* tree, uint64_t token, double row_height, VyrTreeExpandFn expansion,
              VyrTreeSelectFn selection, VyrTreeRowsFn rows_changed_fn)
        : QObject(tree), tree_(tree), token_(token), row_height_(std::max(row_height, 1.0)), expansion_(expansion),
          selection_(selection), rows_changed_(rows_changed_fn) {
        connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { expanded(item, 1); });
        connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { expanded(item, 0); });
        connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] { selection_changed(); });
        connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            entry_guard([this] {
                // Scrolling changes which rows are near. Rows now too far away give up their
                // widgets before the backend is told, so it answers against the new position.
                realized_valid_ = false;
                recycle_far_rows();
                this->rows_changed();
            });
        });
    }

    ~TreeState() override {
        // Hosts in row widgets go with them; the ones out of every row go here.
        for (auto& [id, host] : hosts)
            if (!host.isNull() && host->parentWidget() == nullptr) delete host.data();
    }

    void* handle = nullptr;  // null once freed: nothing is reported
    // nodes finds the item for an id from the backend, and ids finds the id for an item from a Qt
    // signal. Both are filled and cleared together.
    std::map<uint64_t, QTreeWidgetItem*> nodes;
    std::unordered_map<QTreeWidgetItem*, uint64_t> ids;
    std::map<uint64_t, QPointer<QWidget>> hosts;
    std::map<uint64_t, int> heights;  // rows the backend sized; they go with their host
    // selection is the last one set by select() or reported to the backend. report_selection()
    // compares against it and restores it after a refused click.
    std::vector<uint64_t> unselectable, selection;
    std::vector<std::pair<QTreeWidgetItem*, bool>> expansions;  // applied when a pass ends
    // reconciling mutes the signals raised by the backend's own changes. sync_pending means a
    // selection report is already queued.
    bool reconciling = false, sync_pending = false;

    // Leaves reconciling set, so each begin() needs an end() before user changes are reported
    // again. Hosts and heights are kept: a node that returns under the same id keeps its view and
    // its size.
    void begin() {
        reconciling = true;
        realized_valid_ = false;  // the items go
        tree_->clearSelection();
        // Hosts outlive the pass: take them out of the row widgets that go with the items.
        for (auto& [id, host] : hosts)
            if (!host.isNull()) detach(host);
        tree_->clear();
        rowed_.clear();
        nodes.clear();
        ids.clear();
        unselectable.clear();
        expansions.clear();
    }

    void add_node(uint64_t id, uint64_t parent_id, bool has_parent, const char* label, bool has_children,
                  bool not_selectable, bool expanded) {
        if (nodes.contains(id)) return;  // a repeated id keeps the first node
        const QString name = QString::fromUtf8(label != nullptr ? label : "");
        // A host is made when its row is first placed; one that exists takes the new label.
        if (auto host = hosts.find(id);
            host != hosts.end() && !host->second.isNull() && host->second->accessibleName() != name)
            host->second->setAccessibleName(name);
        auto* item = new QTreeWidgetItem();
        item->setData(0, Qt::AccessibleTextRole, name);
        item->setSizeHint(0, QSize(0, row_height_of(id)));
        // A node said to have children shows its arrow before any are added, so it can be opened
        // to load them. Once a real child arrives, the parent's arrow depends on its actual
        // children.
        item->setChildIndicatorPolicy(has_children ? QTreeWidgetItem::ShowIndicator
                                                   : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        // Parents have to come before their children. If node 5 names parent 2 before 2 is added,
        // 5 becomes a top-level row.
        if (auto parent = has_parent ? nodes.find(parent_id) : nodes.end(); parent != nodes.end()) {
            parent->second->addChild(item);
            parent->second->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        } else {
            tree_->addTopLevelItem(item);
        }
        nodes[id] = item;
        ids[item] = id;
        if (not_selectable) unselectable.push_back(id);
        // Held back until end(), when every item has its children.
        expansions.emplace_back(item, expanded);
    }

    void end() {
        // reconciling is still set here, so the resulting itemExpanded signals are not sent back
        // as user actions.
        for (auto& [item, expanded] : expansions) item->setExpanded(expanded);
        expansions.clear();
        reconciling = false;
        // A host goes with its node; views still in it go back to the backend unparented.
        for (auto it = hosts.begin(); it != hosts.end();) {
            if (nodes.contains(it->first)) {
                ++it;
                continue;
            }
            if (QWidget* host = it->second.data()) {
                for (QWidget* view : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    // A Qt parent deletes its children, so the backend's views have to leave
                    // before the host is deleted.
                    view->hide();
                    view->setParent(nullptr);
                }
                delete host;
            }
            it = hosts.erase(it);
        }
        std::erase_if(heights, [&](const auto& entry) { return !nodes.contains(entry.first); });
        // Comes last, so a backend that places rows from this callback sees the finished tree and
        // only current hosts.
        rows_changed();
    }

    // The node's host, made on first use; null for an id that names no node and has none.
    QWidget* host_of(uint64_t id) {
        // A host whose widget was destroyed elsewhere reads as null and is made afresh below.
        if (auto it = hosts.find(id); it != hosts.end() && !it->second.isNull()) return it->second.data();
        auto node = nodes.find(id);
        if (node == nodes.end()) return nullptr;
        auto* host = new QWidget();
        host->setObjectName("vyr_tree_host");
        // This mark makes is_panel() true, which lets vyr_xaml_add_child mount a view in the host.
        host->setProperty("vyr_panel", true);
        // Set explicitly, so the host does not take over a right-to-left direction from the tree.
        host->setLayoutDirection(Qt::LeftToRight);
        host->setAccessibleName(node->second->data(0, Qt::AccessibleTextRole).toString());
        // Only the height is known here. The width depends on the node's depth and is set by
        // place_row().
        host->resize(host->width(), height_of(id));
        hosts[id] = host;
        return host;
    }

    // Replaces the whole selection without reporting it. With nodes 1 and 2, the ids 2, 9, 2
    // select just 2: unknown and repeated ids are skipped. A null list clears the selection. It
    // ends with reconciling off, so it belongs after end(), not inside a pass.
    void select(const uint64_t* given, int32_t count) {
        reconciling = true;
        tree_->clearSelection();
        selection.clear();
        for (int32_t i = 0; given != nullptr && i < count; ++i) {
            auto node = nodes.find(given[i]);
            if (node == nodes.end() || std::find(selection.begin(), selection.end(), given[i]) != selection.end())
                continue;
            node->second->setSelected(true);
            selection.push_back(given[i]);
        }
        reconciling = false;
    }

    // Returns 1 if the row is near the viewport and may hold a view. An unknown id, a collapsed
    // ancestor or a distant row returns 0 and leaves width unwritten.
    int32_t place_row(uint64_t id, double* width) {
        auto node = nodes.find(id);
        if (node == nodes.end()) return 0;
        int levels = 1;
        for (QTreeWidgetItem* up = node->second->parent(); up != nullptr; up = up->parent()) {
            if (!up->isExpanded()) return 0;
            ++levels;
        }
        // Rows far from the viewport hold no view: the backend gives theirs back.
        if (!realized(node->second)) {
            drop_row_widget(id, node->second);
            return 0;
        }
        // A top-level row counts as one level. In a tree 300 wide, a child of a top-level node
        // gets 300 - 2 * 24 - 16 = 236. A tree too narrow for its depth gives 1 rather than a
        // negative width.
        const int w = std::max(1, tree_->width() - levels * kLevelIndent - kRowMargin);
        if (width != nullptr) *width = w;
        QWidget* host = host_of(id);
        if (host == nullptr) return 1;
        host->resize(w, height_of(id));
        QWidget* grid = tree_->itemWidget(node->second, 0);
        // The row widget is made once and reused while the row stays near. setItemWidget() hands
        // it to the tree.
        if (grid == nullptr) {
            grid = new QWidget();
            grid->setObjectName("vyr_tree_row");
            tree_->setItemWidget(node->second, 0, grid);
        }
        // recycle_far_rows() goes through this map alone, so a row missing from it would keep its
        // widget.
        rowed_[id] = node->second;
        grid->setAccessibleName(host->accessibleName());
        // Skipped when the host is already in place, so placing a row again does not hide and show
        // its view. Otherwise any other widget leaves the row first, and show() is needed because
        // setParent() hides.
        if (host->parentWidget() != grid) {
            detach(host);
            for (QWidget* old : grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) detach(old);
            host->setParent(grid);
            host->show();
        }
        // Centres short content. With a base height of 36, content 20 high sits at 8; content 50
        // high makes the row 50 and sits at 0.
        host->move(0, (row_height_of(id) - height_of(id)) / 2);
        return 1;
    }

    void set_row_height(uint64_t id, double height) {
        if (!std::isfinite(height) || !nodes.contains(id)) return;
        // Capped before rounding, so the result fits an int, and never below 1.
        const int h = std::max(1, static_cast<int>(std::lround(std::min(height, 1.0e6))));
        // Ends the exchange when the backend answers a rows_changed callback by measuring the same
        // height again.
        if (height_of(id) == h) return;
        const int row_before = row_height_of(id);
        heights[id] = h;
        if (QWidget* host = host_of(id)) {
            host->resize(host->width(), h);
            host->move(0, (row_height_of(id) - h) / 2);
        }
        // Content that fits the base height moves no other row. At a base of 36, going from 20 to
        // 30 only moves the host within its row.
        if (row_height_of(id) == row_before) return;
        // One row of its own height makes every row's height count.
        tree_->setUniformRowHeights(false);
        if (auto node = nodes.find(id); node != nodes.end()) node->second->setSizeHint(0, QSize(0, row_height_of(id)));
        // Rows below moved: which are realized may have changed.
        rows_changed();
    }

    // The signal is muted, as the backend asked for this change, but rows below have moved, so
    // rows_changed() is called directly.
    void expand(uint64_t id, bool expanded) {
        auto node = nodes.find(id);
        if (node == nodes.end()) return;
        reconciling = true;
        node->second->setExpanded(expanded);
        reconciling = false;
        rows_changed();
    }

    void reveal(uint64_t id) {
        // If this moves the scroll bar, the valueChanged handler recycles rows and tells the
        // backend.
        if (auto node = nodes.find(id); node != nodes.end()) tree_->scrollToItem(node->second);
    }

    // Whatever may have moved rows tells the backend, and the realized rows are found again.
    void rows_changed() {
        realized_valid_ = false;
        if (handle != nullptr && rows_changed_ != nullptr) rows_changed_(handle);
    }

private:
    // The height of the row's content, and of the row, which centres shorter content.
    int height_of(uint64_t id) const {
        auto it = heights.find(id);
        return it != heights.end() ? it->second : static_cast<int>(row_height_);
    }
    // The base height is a minimum: shorter content does not shrink its row.
    int row_height_of(uint64_t id) const { return std::max(height_of(id), static_cast<int>(row_height_)); }

    static void detach(QWidget* widget) {
        widget->hide();
        widget->setParent(nullptr);
    }

    // Rows within a viewport's height of the visible area have row widgets. They
    // are found once, from the top visible row outwards, until rows may have moved.
    bool realized(QTreeWidgetItem* item) {
        // Marked valid before the walk. The result is reused until rows_changed(), begin() or a
        // scroll clears the flag, so placing many rows costs one walk.
        if (!realized_valid_) {
            realized_valid_ = true;
            realized_.clear();
            const int height = tree_->viewport()->height();
            // A viewport without height has no top row, so nothing is realized and place_row()
            // returns 0.
            QTreeWidgetItem* top = height > 0 ? tree_->itemAt(QPoint(0, 0)) : nullptr;
            // Rectangles are in viewport coordinates. For a viewport 400 high, the walk up keeps
            // rows whose bottom is at -400 or lower on screen, and the walk down keeps rows
            // starting above 800.
            for (QTreeWidgetItem* up = top; up != nullptr && tree_->visualItemRect(up).bottom() >= -height;
                 up = tree_->itemAbove(up))
                realized_.insert(up);
            for (QTreeWidgetItem* down = top != nullptr ? tree_->itemBelow(top) : nullptr;
                 down != nullptr && tree_->visualItemRect(down).top() < 2 * height; down = tree_->itemBelow(down))
                realized_.insert(down);
        }
        return realized_.contains(item);
    }

    void recycle_far_rows() {
        for (auto it = rowed_.begin(); it != rowed_.end();) {
            // Copies the entry and steps on first, because drop_row_widget() erases it from the
            // map being walked.
            const auto [id, item] = *it++;
            if (!realized(item)) drop_row_widget(id, item);
        }
    }

    // A row far from the viewport gives its row widget up; the host leaves it first.
    void drop_row_widget(uint64_t id, QTreeWidgetItem* item) {
        // Only a row listed as having a widget goes further, so calling this for an unplaced row
        // does nothing.
        if (rowed_.erase(id) == 0) return;
        QWidget* grid = tree_->itemWidget(item, 0);
        if (grid == nullptr) return;
        if (auto host = hosts.find(id);
            host != hosts.end() && !host->second.isNull() && host->second->parentWidget() == grid)
            detach(host->second.data());
        tree_->removeItemWidget(item, 0);
    }

    void expanded(QTreeWidgetItem* item, int32_t state) {
        entry_guard([&] {
            // Expansion set by end() or expand() stops here, as does everything after the handle
            // is freed.
            if (reconciling || handle == nullptr) return;
            auto id = ids.find(item);
            if (id == ids.end()) return;
            if (expansion_ != nullptr) expansion_(token_, id->second, state);
            // Checks the handle again, so if the expansion callback frees the tree's handle, no
            // row report follows.
            rows_changed();
        });
    }

    void selection_changed() {
        // Several changes before the event loop runs again lead to one report, which reads the
        // selection as it is by then.
        if (reconciling || sync_pending || handle == nullptr) return;
        sync_pending = true;
        // After the platform has finished changing the selection.
        QTimer::singleShot(0, this, [this] { entry_guard([&] { report_selection(); }); });
    }

    void report_selection() {
        sync_pending = false;
        if (handle == nullptr) return;
        std::vector<uint64_t> chosen;
        for (QTreeWidgetItem* item : tree_->selectedItems())
            if (auto id = ids.find(item); id != ids.end()) chosen.push_back(id->second);
        // One unselectable node refuses the whole change. With 1 selected and 3 unselectable, a
        // click on 3 brings 1 back and reports nothing.
        const bool refused = std::any_of(chosen.begin(), chosen.end(), [&](uint64_t id) {
            return std::find(unselectable.begin(), unselectable.end(), id) != unselectable.end();
        });
        if (refused) {
            reconciling = true;
            tree_->clearSelection();
            for (uint64_t id : selection)
                if (auto node = nodes.find(id); node != nodes.end()) node->second->setSelected(true);
            reconciling = false;
            return;
        }
        // Nothing to say if the selection ended where it was, for example when a select() call
        // already set the same ids.
        if (chosen == selection) return;
        selection = chosen;
        // The pointer refers to the member itself, which the next select() or report rewrites, so
        // the receiver has to copy ids it wants to keep.
        if (selection_ != nullptr) selection_(token_, selection.data(), static_cast<int32_t>(selection.size()));
    }

    std::unordered_set<QTreeWidgetItem*> realized_;
    std::unordered_map<uint64_t, QTreeWidgetItem*> rowed_;  // nodes whose rows have a row widget
    bool realized_valid_ = false;
    QTreeWidget* tree_;
    uint64_t token_;
    double row_height_;
    VyrTreeExpandFn expansion_;
    VyrTreeSelectFn selection_;
    VyrTreeRowsFn rows_changed_;
};

class TreeWidget : public QTreeWidget {
public:
    // Null until vyr_xaml_tree_new sets it, so resize events before that are ignored.
    TreeState* state = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTreeWidget::resizeEvent(event);
        try {
            // Row widths come from the tree's width and the realized rows from its height, so a
            // resize calls for placing again.
            if (state != nullptr) state->rows_changed();
        } catch (...) {}
    }
};

// The pointer clears itself when the tree widget is destroyed first. with_tree() then treats the
// handle as unknown.
std::map<void*, QPointer<TreeState>>& registry() {
    static std::map<void*, QPointer<TreeState>> trees;
    return trees;
}

// Reached from vyr_xaml_destroy through the forget hook and from vyr_xaml_tree_free; whichever
// comes second finds no entry. The state can outlive the handle along with its widget, so clearing
// its handle is what stops the reports.
void forget_tree(void* handle) {
    auto it = registry().find(handle);
    if (it == registry().end()) return;
    if (!it->second.isNull()) it->second->handle = nullptr;
    registry().erase(it);
}

template <class R, class F>
R with_tree(void* handle, R neutral, F&& body) {
    return entry_guard_or(neutral, [&]() -> R {
        auto it = registry().find(handle);
        // An unknown, freed or null handle gives the caller's neutral value and body does not run.
        if (handle == nullptr || it == registry().end() || it->second.isNull()) return neutral;
        return body(*it->second);
    });
}

template <class F>
void with_tree(void* handle, F&& body) {
    // Reuses the version above with a dummy result, so both share one lookup.
    with_tree(handle, 0, [&](TreeState& state) {
        body(state);
        return 0;
    });
}

}  // namespace

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void* vyr_xaml_tree_new(uint64_t token, double row_height, double unused, int32_t selectable,
                                   int32_t multiple, VyrTreeExpandFn expansion, VyrTreeSelectFn selection,
                                   VyrTreeRowsFn rows_changed) {
    (void)unused;  // the indent is the tree's own
    return entry_guard([&]() -> void* {
        // A function static, so the hook is added once, with the first tree, however many follow.
        static const bool hooked = (add_forget_hook(&forget_tree), true);
        (void)hooked;
        auto* tree = new TreeWidget();
        tree->setObjectName("vyr_tree");
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        tree->setIndentation(kLevelIndent);
        // Holds until set_row_height() gives some row a height of its own.
        tree->setUniformRowHeights(true);
        tree->setDragEnabled(false);
        tree->setDragDropMode(QAbstractItemView::NoDragDrop);
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tree->setSelectionMode(selectable == 0 ? QAbstractItemView::NoSelection
                               : multiple != 0 ? QAbstractItemView::MultiSelection
                                               : QAbstractItemView::SingleSelection);
        auto* state = new TreeState(tree, token, std::isfinite(row_height) ? row_height : 36.0, expansion, selection,
                                    rows_changed);
        tree->state = state;
        // Lets vyr_xaml_destroy delete the tree once its last handle is gone and it has no parent.
        adopt_element(tree);
        void* handle = make_native_handle(tree);
        // Until this is set the state reports nothing, so none of the setup above reaches the
        // backend.
        state->handle = handle;
        registry()[handle] = state;
        return handle;
    });
}

extern "C" void vyr_xaml_tree_begin(void* tree) {
    with_tree(tree, [](TreeState& state) { state.begin(); });
}

extern "C" void vyr_xaml_tree_add_node(void* tree, uint64_t id, uint64_t parent_id, int32_t has_parent,
                                       const char* label, int32_t has_children, int32_t unselectable,
                                       int32_t expanded) {
    with_tree(tree, [&](TreeState& state) {
        state.add_node(id, parent_id, has_parent != 0, label, has_children != 0, unselectable != 0, expanded != 0);
    });
}

extern "C" void vyr_xaml_tree_end(void* tree) {
    with_tree(tree, [](TreeState& state) { state.end(); });
}

extern "C" void vyr_xaml_tree_select(void* tree, const uint64_t* ids, int32_t count) {
    with_tree(tree, [&](TreeState& state) { state.select(ids, count); });
}

extern "C" int32_t vyr_xaml_tree_place_row(void* tree, uint64_t id, double* width) {
    // The neutral 0 matches place_row()'s own answer for a row that holds no view.
    return with_tree(tree, int32_t{0}, [&](TreeState& state) { return state.place_row(id, width); });
}

extern "C" void vyr_xaml_tree_set_row_height(void* tree, uint64_t id, double height) {
    with_tree(tree, [&](TreeState& state) { state.set_row_height(id, height); });
}

extern "C" void* vyr_xaml_tree_child(void* tree, uint64_t id) {
    return with_tree(tree, static_cast<void*>(nullptr), [&](TreeState& state) -> void* {
        // The host is not adopted, so destroying its handle leaves the widget alone; TreeState
        // deletes it with its node or with the tree.
        QWidget* host = state.host_of(id);
        return host != nullptr ? make_native_handle(host) : nullptr;
    });
}

extern "C" void vyr_xaml_tree_expand(void* tree, uint64_t id, int32_t expanded) {
    with_tree(tree, [&](TreeState& state) { state.expand(id, expanded != 0); });
}

extern "C" void vyr_xaml_tree_reveal(void* tree, uint64_t id) {
    with_tree(tree, [&](TreeState& state) { state.reveal(id); });
}

extern "C" void vyr_xaml_tree_free(void* tree) {
    // Ends the callbacks and the lookup only. The widget and the handle remain until
    // vyr_xaml_destroy.
    entry_guard([&] { forget_tree(tree); });
}
