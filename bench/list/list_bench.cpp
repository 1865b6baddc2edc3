// A list of 100,000 rows of one label each, measured twice against the
// model/delegate list a Qt user would pick (a QListView over a QStringListModel)
// in the same run:
//   - the native list alone, with a small driver playing the backend's part;
//   - the whole stack: a row builder in the tree, the backend's list adapter and
//     the native list, as applications use it.
// Each builds the list, scrolls it by 1,000 viewport steps (rows recycled) and
// changes 1,000 rows' texts. Then a tree view of 10,000 nodes in three levels
// is expanded and collapsed whole through the stack, against a QTreeView over a
// QStandardItemModel. Prints every figure and the memory the lists took, and
// last "ratio <peer time / our time>" for the whole stack's scroll.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTreeView>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "native_handle.hpp"
#include "vyr/core/tree/list.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/tree/tree_view.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/renderers.hpp"
#include "vyr/winui/views.hpp"
#include "vyr_xaml.h"

namespace {

using Clock = std::chrono::steady_clock;
using vyr::core::NodeId;
using vyr::core::TreeOps;

// Scrolling 1,000 steps of 600 px covers 600,000 of the list's 4,400,000 px (100,000 rows of 44),
// so a run never reaches the end, where setValue() would clamp and the remaining steps would move
// nothing. Raise kSteps or kHeight only while their product stays below that.
constexpr int kRows = 100000;
constexpr int kSteps = 1000;
constexpr int kChanges = 1000;
constexpr int kWidth = 400;
constexpr int kHeight = 600;
constexpr double kRowHeight = 44;
// The tree view: 16 top nodes of 24 children of 25 leaves each, 10,000 in all.
constexpr std::uint64_t kTop = 16, kMiddle = 24, kLeaves = 25;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory of this process in MB.
double resident_mb() {
    // The line reads "VmRSS:", blanks, a number and "kB". Six characters are skipped, strtod
    // passes over the blanks and stops at the unit, and dividing by 1024 turns kB into MB. Without
    // the file or the line the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// Row texts indexed by item, shared by the native driver and the stack's labels. main fills it
// before the first run, and both change phases overwrite entries in place, so its size stays
// kRows.
std::vector<std::string> texts;

std::string row_text(int row) { return "Row " + std::to_string(row); }

// ---------------------------------------------------------------- the native list alone

// One label per cell: the native label when the layer has it, else a plain
// QLabel under a native handle, which costs the same as a hosted view.
struct RowView {
    void* handle = nullptr;
    QLabel* fallback = nullptr;
    // -1 equals no real row, so the first reconcile that meets a new cell always writes its text.
    int64_t row = -1;
    uint64_t binding = 0;
};

// Plays the backend's part of the reconcile: renders a row into a cell that
// shows a new row, and reports the row's height.
struct Driver {
    void* list = nullptr;
    // Keyed by the cell's key, which is also the cell's native handle as an integer. A std::map
    // keeps references valid across insertions, so the one view_for() returns stays usable.
    std::map<uint64_t, RowView> views;
    bool requested = false;
    // Rows whose text changed since the last reconcile. A cell that keeps its row and binding
    // would otherwise keep its old text.
    std::vector<int64_t> changed;

    void set_text(RowView& view, const std::string& text) {
        if (view.fallback != nullptr) view.fallback->setText(QString::fromStdString(text));
        else vyr_xaml_label_set_text(view.handle, text.c_str());
    }

    // Gives the label of a cell, building it the first time the key is seen. operator[] inserts an
    // empty view, and a null handle marks it as not built yet; a recycled cell comes back with the
    // same key and keeps its label.
    RowView& view_for(uint64_t key) {
        RowView& view = views[key];
        if (view.handle != nullptr) return view;
        view.handle = vyr_xaml_label_new("", 0);
        if (view.handle == nullptr) {
            view.fallback = new QLabel();
            view.handle = vyr::xaml::make_native_handle(view.fallback);
        }
        vyr_xaml_add_child(reinterpret_cast<void*>(key), view.handle);
        // The label starts 12 px in and is 376 px wide (400 - 24), leaving 12 px on both sides.
        vyr_xaml_set_geometry(view.handle, 12, 0, kWidth - 24, static_cast<int32_t>(kRowHeight));
        return view;
    }

    void reconcile() {
        // Cleared before the work, not after, so that a request the list raises during this pass
        // survives and settle_driver() runs another round.
        requested = false;
        vyr_winui_list_invalidate(list);
        // Called twice: a null buffer asks only for the number of records, the second call fills a
        // buffer of that size.
        std::vector<WinuiListVisibleRow> rows(static_cast<size_t>(vyr_winui_list_fetch_visible(list, nullptr, 0)));
        vyr_winui_list_fetch_visible(list, rows.data(), static_cast<int32_t>(rows.size()));
        for (const WinuiListVisibleRow& record : rows) {
            // A negative row would index texts out of range.
            if (record.row < 0 || record.width <= 0) continue;
            RowView& view = view_for(record.key);
            // A linear search is enough, since native_list() reconciles after each single change
            // and the vector holds at most one row.
            const bool content_changed = std::find(changed.begin(), changed.end(), record.row) != changed.end();
            // The text is set only if the cell moved to another row, got a new binding or its row
            // was changed. Scrolling that leaves a cell on its row costs no label update.
            if (view.row != record.row || view.binding != record.binding || content_changed) {
                set_text(view, texts[static_cast<size_t>(record.row)]);
                view.row = record.row;
                view.binding = record.binding;
            }
            // Every usable record is configured, even when its text was kept, with the binding
            // read in this same pass.
            vyr_winui_list_configure(list, record.key, record.binding, record.width, kRowHeight);
        }
        changed.clear();
    }
};

Driver driver;

// Only raises a flag, so the reconcile runs from settle_driver() and not inside the list's own
// callback.
void on_reconcile(void*) { driver.requested = true; }

// Runs reconciles until the list asks for none.
void settle_driver() {
    // Events go first, so a request raised while they are handled is served in the same round. The
    // limit of eight keeps a list that asks again after every pass from looping forever.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::processEvents();
        if (!driver.requested) break;
        driver.reconcile();
    }
}

// Times are in milliseconds, memory in MB. cells is the number of records the list reports after
// the last scroll step; peer_list() leaves it 0.
struct Figures {
    double build = 0, scroll = 0, changes = 0, memory = 0;
    int cells = 0;
};

Figures native_list(QWidget& window) {
    Figures f;
    const double base_mb = resident_mb();
    auto start = Clock::now();
    driver.list =
        vyr_winui_list_new(kRowHeight, 1, 1, 0, on_reconcile, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    QWidget* ours = vyr::xaml::handle_widget(driver.list);
    // Changing the parent hides a widget, hence the show() below. The window now owns the list,
    // which is hidden at the end but not freed, so later runs take their own memory baseline.
    ours->setParent(&window);
    ours->setGeometry(0, 0, kWidth, kHeight);
    ours->show();
    vyr_winui_list_set_count(driver.list, kRows);
    driver.reconcile();
    settle_driver();
    // repaint() paints at once where update() would only queue it, so drawing counts in the
    // figure. The timed loops use it for the same reason.
    ours->repaint();
    f.build = ms_since(start);
    f.memory = resident_mb() - base_mb;

    auto* bar = static_cast<QAbstractScrollArea*>(ours)->verticalScrollBar();
    start = Clock::now();
    for (int step = 1; step <= kSteps; ++step) {
        bar->setValue(step * kHeight);
        settle_driver();
        ours->repaint();
    }
    f.scroll = ms_since(start);
    f.cells = vyr_winui_list_fetch_visible(driver.list, nullptr, 0);

    start = Clock::now();
    // The bar counts pixels. After the last step it stands at 600,000, so the first row is 600,000
    // / 44 = 13636, and 13 whole rows fit in 600 px. The 1,000 changes cycle through rows 13636 to
    // 13648, which are all on screen; i = 13 is back at 13636.
    const int first_row = static_cast<int>(bar->value() / kRowHeight);
    const int shown = static_cast<int>(kHeight / kRowHeight);
    for (int i = 0; i < kChanges; ++i) {
        const int row = first_row + i % shown;
        texts[static_cast<size_t>(row)] = "Changed " + std::to_string(i);
        // Must be recorded before reconcile(), which reads the list of changed rows and then
        // empties it. This loop calls reconcile() directly and handles no events, unlike the
        // scroll loop.
        driver.changed.push_back(row);
        driver.reconcile();
        ours->repaint();
    }
    f.changes = ms_since(start);
    ours->hide();
    return f;
}

// ---------------------------------------------------------------- the whole stack

vyr::core::Tree* tree = nullptr;

// Posted passes and the tree's layout, until a round finds nothing to do.
void settle_stack() {
    // All three rounds run on every call, with no early exit, so their cost is part of each timed
    // step. Layout follows the events, and whatever a layout posts is handled in the next round.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        tree->tree_run_layout();
    }
}

// Adds a node under the tree's root, owned by the reactive root owner and so not by whichever
// scope is current. main must have set tree first.
NodeId add_view(std::string_view kind, std::any props) {
    NodeId node = tree->tree_create_node(kind, std::move(props), nullptr, vyr::core::TextStyle{}, true, false,
                                         vyr::reactive::reactive_root_owner());
    tree->tree_append_child(tree->tree_root(), node);
    return node;
}

// A label under the cell showing texts[item]; its rebind shows another item.
vyr::core::RowRebind label_row(std::uint64_t item, NodeId cell) {
    // The label belongs to the owner that is current while the row is built. The closure returned
    // below holds only the node's id, by value, so it can outlive this call.
    NodeId label = vyr::core::with_tree([&](TreeOps& t) {
        NodeId l = t.tree_create_node(
            "vyr.label", vyr::core::props::StyledText{std::nullopt, texts[static_cast<size_t>(item)]}, nullptr,
            vyr::core::TextStyle{}, true, false, vyr::reactive::reactive_current_owner());
        t.tree_append_child(cell, l);
        return l;
    });
    return [label](std::uint64_t next) {
        vyr::core::with_tree([&](TreeOps& t) {
            // Patches the existing label instead of creating a node, which is what makes recycling
            // a row cheap. texts is read when the rebind runs, so an edited item shows its new
            // text.
            t.tree_update_node(
                label, vyr::core::patch::StyledText{vyr::core::patch::Text{texts[static_cast<size_t>(next)]}}, true);
        });
    };
}

// Rows whose label does not read their own item's text (0 when the stack is right).
int wrong_rows(void* list) {
    std::vector<WinuiListVisibleRow> rows(static_cast<size_t>(vyr_winui_list_fetch_visible(list, nullptr, 0)));
    vyr_winui_list_fetch_visible(list, rows.data(), static_cast<int32_t>(rows.size()));
    int wrong = 0;
    for (const WinuiListVisibleRow& row : rows) {
        // The record's key doubles as the cell's native handle, as in Driver::view_for().
        QWidget* content = vyr::xaml::handle_widget(reinterpret_cast<void*>(row.key));
        // Stays false when no child yields a label text, so a cell without a label counts as
        // wrong.
        bool right = false;
        for (QWidget* child : content->findChildren<QWidget*>()) {
            void* handle = vyr::xaml::make_native_handle(child);
            // The text is handed over to the caller, hence the free(). A null result means this
            // child has no label text, and the search goes on.
            if (char* text = vyr_xaml_label_text(handle)) {
                right = text == texts[static_cast<size_t>(row.row)];
                std::free(text);
            }
            vyr::xaml::destroy_native_handle(handle);
        }
        wrong += right ? 0 : 1;
    }
    return wrong;
}

Figures stack_list(int& wrong) {
    Figures f;
    const double base_mb = resident_mb();
    auto start = Clock::now();
    vyr::winui::ListProps props;
    props.row_height = kRowHeight;
    props.selectable = props.activatable = true;
    NodeId list = add_view("vyr.list", props);
    auto spec = std::make_shared<vyr::core::ListSpec>();
    spec->item_height = {false, kRowHeight};
    spec->row_count = [] { return static_cast<std::uint64_t>(kRows); };
    // The index serves as the key, which holds because rows are never inserted, removed or moved
    // here.
    spec->row_key = [](std::uint64_t i) { return i; };
    spec->build_row = label_row;
    tree->tree_create_list(list, spec);
    settle_stack();
    void* handle = vyr::winui::native_handle(*tree->tree_native_view(list));
    auto* ours = static_cast<QAbstractScrollArea*>(vyr::xaml::handle_widget(handle));
    ours->repaint();
    f.build = ms_since(start);
    f.memory = resident_mb() - base_mb;

    QScrollBar* bar = ours->verticalScrollBar();
    // The tree's layout sizes this list, not a setGeometry() call, so the step is the viewport's
    // real height rather than kHeight.
    const int page = ours->viewport()->height();
    start = Clock::now();
    for (int step = 1; step <= kSteps; ++step) {
        bar->setValue(step * page);
        settle_stack();
        ours->repaint();
    }
    f.scroll = ms_since(start);
    f.cells = vyr_winui_list_fetch_visible(handle, nullptr, 0);
    // Checked between the timed parts, so it adds to no figure. The check after the changes is
    // added to this count, making wrong the sum of both.
    wrong = wrong_rows(handle);

    // The application changes an item and tells the list that row changed.
    start = Clock::now();
    const int first_row = static_cast<int>(bar->value() / kRowHeight);
    const int shown = static_cast<int>(page / kRowHeight);
    for (int i = 0; i < kChanges; ++i) {
        const int row = first_row + i % shown;
        // The text has to be in place before the sync, since the label reads texts while the
        // change is being applied.
        texts[static_cast<size_t>(row)] = "Edited " + std::to_string(i);
        tree->tree_list_sync(list, std::make_shared<vyr::core::ListChanges>(vyr::core::ListChanges{
                                       {{vyr::core::ListChange::kContent, static_cast<std::uint64_t>(row), 0}}}));
        settle_stack();
        ours->repaint();
    }
    f.changes = ms_since(start);
    wrong += wrong_rows(handle);
    // The root lays out its first child only: the tree view comes next.
    tree->tree_detach(list);
    // Lets the detach take effect before stack_tree() adds its own view.
    settle_stack();
    return f;
}

// ---------------------------------------------------------------- the model/delegate peer

Figures peer_list(QWidget& window) {
    Figures f;
    const double base_mb = resident_mb();
    auto start = Clock::now();
    QStringList strings;
    strings.reserve(kRows);
    // The peer makes its own strings, inside the timed build, and does not read texts, which the
    // stack's run has edited by now.
    for (int i = 0; i < kRows; ++i) strings.append(QString::fromStdString(row_text(i)));
    auto* model = new QStringListModel(strings, &window);
    auto* peer = new QListView(&window);
    // With equal sizes promised, the view measures one item instead of asking for the size of all
    // 100,000.
    peer->setUniformItemSizes(true);
    peer->setGeometry(0, 0, kWidth, kHeight);
    peer->setModel(model);
    peer->show();
    QCoreApplication::processEvents();
    peer->repaint();
    f.build = ms_since(start);
    f.memory = resident_mb() - base_mb;

    QScrollBar* bar = peer->verticalScrollBar();
    // The bar may count rows or pixels depending on the scroll mode. pageStep() is in the bar's
    // own unit, so a step is one page either way; the floor of 1 keeps the bar moving if it
    // reports 0.
    const int step_size = std::max(1, bar->pageStep());
    start = Clock::now();
    for (int step = 1; step <= kSteps; ++step) {
        bar->setValue(step * step_size);
        QCoreApplication::processEvents();
        peer->repaint();
    }
    f.scroll = ms_since(start);

    start = Clock::now();
    // indexAt() gives row -1 where there is no item, which becomes row 0. The inner max() below
    // prevents a division by zero or by the -1 that sizeHintForRow() may return.
    const int first = std::max(peer->indexAt(QPoint(1, 1)).row(), 0);
    const int shown = std::max(1, peer->viewport()->height() / std::max(1, peer->sizeHintForRow(0)));
    for (int i = 0; i < kChanges; ++i) {
        model->setData(model->index(first + i % shown), QString("Edited %1").arg(i));
        QCoreApplication::processEvents();
        peer->repaint();
    }
    f.changes = ms_since(start);
    peer->hide();
    return f;
}

// ---------------------------------------------------------------- tree views

struct TreeFigures {
    double build = 0, expand = 0, collapse = 0;
    int shown = 0;  // rows on screen after expanding
};

// Numbers the nodes depth first from 1. A top node's subtree takes 24 * 25 + 24 + 1 = 625 keys and
// a middle node's 26. Top node 1 is 626, its middle child 2 is 626 + 1 + 2 * 26 = 679, and that
// one's leaf 3 is 683. The last key is 10,000.
std::uint64_t child_key(std::optional<std::uint64_t> parent, std::uint64_t i) {
    if (!parent) return 1 + i * (kMiddle * kLeaves + kMiddle + 1);
    const std::uint64_t p = *parent;
    const std::uint64_t within = (p - 1) % (kMiddle * kLeaves + kMiddle + 1);
    if (within == 0) return p + 1 + i * (kLeaves + 1);  // a top node's middle children
    return p + 1 + i;                                   // a middle node's leaves
}

// Finds a key's level from its offset in its top node's subtree. Key 679 has offset 678 % 625 =
// 53, and 52 % 26 = 0 makes it a middle node; 683 has offset 57, and 56 % 26 = 4 makes it a leaf.
// Offset 0 returns earlier, so the unsigned within - 1 cannot wrap.
std::uint64_t children_of(std::optional<std::uint64_t> parent) {
    if (!parent) return kTop;
    const std::uint64_t within = (*parent - 1) % (kMiddle * kLeaves + kMiddle + 1);
    if (within == 0) return kMiddle;
    return (within - 1) % (kLeaves + 1) == 0 ? kLeaves : 0;
}

TreeFigures stack_tree() {
    TreeFigures f;
    // Shared with the spec's callback, which holds its own reference and so does not depend on
    // this function's locals. One flag answers for every parent; leaves always report false.
    auto expanded = std::make_shared<bool>(false);
    auto start = Clock::now();
    NodeId node = add_view("vyr.tree", vyr::winui::TreeProps{});
    auto spec = std::make_shared<vyr::core::TreeViewSpec>();
    spec->child_count = children_of;
    spec->child_key = child_key;
    spec->expanded = [expanded](std::uint64_t key) { return *expanded && children_of(key) > 0; };
    spec->has_unrealized_children = [](std::uint64_t) { return false; };
    spec->label = [](std::uint64_t key) { return "Node " + std::to_string(key); };
    // Same pattern as label_row(), but the text is derived from the key, so no table is needed.
    spec->build_cell = [](std::uint64_t key, NodeId cell) {
        NodeId label = vyr::core::with_tree([&](TreeOps& t) {
            NodeId l = t.tree_create_node(
                "vyr.label", vyr::core::props::StyledText{std::nullopt, "Node " + std::to_string(key)}, nullptr,
                vyr::core::TextStyle{}, true, false, vyr::reactive::reactive_current_owner());
            t.tree_append_child(cell, l);
            return l;
        });
        return vyr::core::RowRebind{[label](std::uint64_t next) {
            vyr::core::with_tree([&](TreeOps& t) {
                t.tree_update_node(
                    label, vyr::core::patch::StyledText{vyr::core::patch::Text{"Node " + std::to_string(next)}}, true);
            });
        }};
    };
    tree->tree_create_treeview(node, spec);
    settle_stack();
    auto* ours =
        static_cast<QTreeWidget*>(vyr::xaml::handle_widget(vyr::winui::native_handle(*tree->tree_native_view(node))));
    ours->repaint();
    f.build = ms_since(start);

    // Every parent is expanded, then collapsed again, by the application.
    auto set_all = [&](bool flag) {
        *expanded = flag;
        // The shared flag is set before these calls, so the spec already gives the new answer if
        // it is asked during them. That makes 16 + 384 = 400 updates, followed by a single settle
        // and repaint.
        for (std::uint64_t t = 0; t < kTop; ++t) {
            const std::uint64_t top = child_key(std::nullopt, t);
            tree->tree_treeview_update_node_flag(node, top, flag);
            for (std::uint64_t m = 0; m < kMiddle; ++m)
                tree->tree_treeview_update_node_flag(node, child_key(top, m), flag);
        }
        settle_stack();
        ours->repaint();
    };
    start = Clock::now();
    set_all(true);
    f.expand = ms_since(start);
    f.shown = 0;
    // Walks every item but counts those that have a cell widget and lie at least partly inside the
    // viewport. It runs after the expand time is taken.
    for (QTreeWidgetItemIterator it(ours); *it != nullptr; ++it)
        if (ours->itemWidget(*it, 0) != nullptr && ours->visualItemRect(*it).intersects(ours->viewport()->rect()))
            ++f.shown;
    start = Clock::now();
    set_all(false);
    f.collapse = ms_since(start);
    ours->hide();
    return f;
}

TreeFigures peer_tree(QWidget& window) {
    TreeFigures f;
    auto start = Clock::now();
    auto* model = new QStandardItemModel(&window);
    // A named std::function, because the lambda calls itself through the captured reference. It
    // uses children_of() and child_key(), so the peer gets the same shape and the same labels as
    // the stack's tree.
    std::function<void(QStandardItem*, std::optional<std::uint64_t>)> fill = [&](QStandardItem* into,
                                                                                 std::optional<std::uint64_t> parent) {
        for (std::uint64_t i = 0; i < children_of(parent); ++i) {
            const std::uint64_t key = child_key(parent, i);
            auto* item = new QStandardItem(QString("Node %1").arg(key));
            into->appendRow(item);
            fill(item, key);
        }
    };
    fill(model->invisibleRootItem(), std::nullopt);
    auto* peer = new QTreeView(&window);
    peer->setHeaderHidden(true);
    peer->setUniformRowHeights(true);
    peer->setGeometry(0, 0, kWidth, kHeight);
    peer->setModel(model);
    peer->show();
    QCoreApplication::processEvents();
    peer->repaint();
    f.build = ms_since(start);
    start = Clock::now();
    peer->expandAll();
    QCoreApplication::processEvents();
    peer->repaint();
    f.expand = ms_since(start);
    start = Clock::now();
    peer->collapseAll();
    QCoreApplication::processEvents();
    peer->repaint();
    f.collapse = ms_since(start);
    peer->hide();
    return f;
}

}  // namespace

int main() {
    // Comes before any QWidget: a widget needs an existing QApplication, and main creates none
    // itself.
    void* window = vyr_xaml_window_new("vyr list bench", kWidth, kHeight, 0, 0, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "vyr-bench-list: no window\n");
        return 1;
    }
    vyr_xaml_window_show(window);
    void* root = vyr_xaml_window_root(window);
    // Holds the native list and the Qt peers, while the stack draws into the root of the window
    // above.
    QWidget peers;
    peers.resize(kWidth, kHeight);
    peers.show();
    QCoreApplication::processEvents();
    texts.reserve(kRows);
    for (int i = 0; i < kRows; ++i) texts.push_back(row_text(i));

    const Figures native = native_list(peers);
    // The native run left "Changed" texts in 13 rows. Restoring them starts the stack from the
    // same content.
    for (int i = 0; i < kRows; ++i) texts[static_cast<size_t>(i)] = row_text(i);

    auto backend = std::make_unique<vyr::winui::WinuiBackend>(vyr::winui::build_renderer_registry());
    // Window and root are set while the backend is still held here; tree_new() takes it over.
    backend->main_window = window;
    backend->main_root = root;
    auto owned = vyr::core::tree_new(std::move(backend), vyr::winui::native_view(root), kWidth, kHeight);
    // Taken before the move below, which leaves owned empty. The pointer is used by the stack runs
    // and must not be used after the uninstall at the end.
    tree = owned.get();
    vyr::core::tree_install(std::move(owned));
    int wrong = 0;
    const Figures stack = stack_list(wrong);
    const TreeFigures tree_view = stack_tree();
    const Figures peer = peer_list(peers);
    const TreeFigures tree_peer = peer_tree(peers);

    std::printf("rows %d, steps %d, changes %d; live row cells: native %d, stack %d; wrong rows %d\n", kRows, kSteps,
                kChanges, native.cells, stack.cells, wrong);
    std::printf("                 native list    whole stack           peer\n");
    std::printf("build         %11.1f ms %11.1f ms %11.1f ms\n", native.build, stack.build, peer.build);
    std::printf("scroll        %11.1f ms %11.1f ms %11.1f ms\n", native.scroll, stack.scroll, peer.scroll);
    std::printf("row changes   %11.1f ms %11.1f ms %11.1f ms\n", native.changes, stack.changes, peer.changes);
    // The three columns are growth during each build, while the process figure is read now, with
    // the earlier lists still allocated.
    std::printf("memory        %11.1f MB %11.1f MB %11.1f MB  after the build (process %.1f MB)\n", native.memory,
                stack.memory, peer.memory, resident_mb());
    // Above 1 means the native list scrolled faster: 200 ms for the peer against 100 ms gives
    // 2.000. A zero time prints 0.000 instead of dividing by it.
    std::printf("native ratio %.3f\n", native.scroll > 0 ? peer.scroll / native.scroll : 0.0);
    std::printf("tree view: %llu nodes in three levels, %d rows shown expanded\n",
                static_cast<unsigned long long>(kTop + kTop * kMiddle + kTop * kMiddle * kLeaves), tree_view.shown);
    std::printf("tree build    %11.1f ms (peer %.1f ms)\n", tree_view.build, tree_peer.build);
    std::printf("expand all    %11.1f ms (peer %.1f ms)\n", tree_view.expand, tree_peer.expand);
    std::printf("collapse all  %11.1f ms (peer %.1f ms)\n", tree_view.collapse, tree_peer.collapse);
    std::printf("ratio %.3f\n", stack.scroll > 0 ? peer.scroll / stack.scroll : 0.0);
    vyr::core::tree_uninstall_for_tests();
    return 0;
}
