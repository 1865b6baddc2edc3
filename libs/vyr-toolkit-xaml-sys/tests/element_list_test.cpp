// The virtualized native list: realization near the viewport, the configure step,
// selection that is never echoed, reveal (bounded), keyboard, row actions,
// reordering, the pinned header, touch dragging and user-scroll detection.

#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <vector>

#include "element_support.hpp"
#include "elements/list.hpp"

using namespace element_test;
using vyr::xaml::handle_widget;
using vyr::xaml::ListView;

namespace {

// Everything the list reports goes in here, along with the answers it gets back. SetUp() assigns a
// fresh object, so counts start at zero and no hook survives from an earlier test.
struct Calls {
    int reconcile_requests = 0;
    std::vector<std::pair<int32_t, int32_t>> invoked;  // row, code
    std::vector<std::pair<int32_t, int32_t>> moved;
    std::vector<std::tuple<int32_t, uint64_t, int32_t, int32_t>> actions;  // row, row key, side, index
    int user_scrolls = 0;
    int32_t move_answer = 0;  // -1 refuses, else the target is the asked row
    // Left empty, a request for row actions does nothing. A test that needs actions sets its own
    // function here.
    std::function<void(void*, uint64_t, int32_t)> on_row_actions;
};
Calls calls;

void on_reconcile(void*) { ++calls.reconcile_requests; }
void on_invoked(void*, int32_t row, int32_t code) { calls.invoked.emplace_back(row, code); }
void on_row_actions(void* list, uint64_t key, int32_t row) {
    if (calls.on_row_actions) calls.on_row_actions(list, key, row);
}
void on_action(void*, int32_t row, uint64_t row_key, int32_t side, int32_t index) {
    calls.actions.emplace_back(row, row_key, side, index);
}
// Returning the wanted row unchanged accepts the move, and -1 forbids it.
int32_t on_move_target(void*, int32_t, int32_t to) { return calls.move_answer < 0 ? -1 : to; }
void on_moved(void*, int32_t from, int32_t to) { calls.moved.emplace_back(from, to); }
void on_user_scrolled(void*) { ++calls.user_scrolls; }

// The first call has no buffer and only asks for the number of bound cells, the second fills a
// buffer of that size. An empty list gives an empty vector.
std::vector<WinuiListVisibleRow> visible_rows(void* list) {
    std::vector<WinuiListVisibleRow> rows(static_cast<size_t>(vyr_winui_list_fetch_visible(list, nullptr, 0)));
    vyr_winui_list_fetch_visible(list, rows.data(), static_cast<int32_t>(rows.size()));
    return rows;
}

class NativeListTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls = Calls{};
        scene = open_scene();
        ASSERT_NE(scene.window, nullptr);
    }
    // Setting the handle to null makes a second call harmless. Some tests rely on this and call
    // TearDown() themselves before each new list, after which the framework calls it once more at
    // the end.
    void TearDown() override {
        if (list != nullptr) {
            vyr_winui_list_free(list);
            vyr_xaml_remove_child(scene.root, list);
            vyr_xaml_destroy(list);
            list = nullptr;
        }
    }

    // Rows are 44 high in a viewport of 300 by 220, so exactly five fit, and most numbers in the
    // tests follow from that. The size is set before the count, and the final reconcile leaves the
    // first rows bound and measured.
    void make(int32_t count, bool selectable = true, bool activatable = true, bool reorderable = false) {
        list = vyr_winui_list_new(44.0, selectable, activatable, reorderable, on_reconcile, on_invoked, on_row_actions,
                                  on_action, on_move_target, on_moved, on_user_scrolled);
        ASSERT_NE(list, nullptr);
        vyr_xaml_add_child(scene.root, list);
        vyr_xaml_set_geometry(list, 0, 0, 300, 220);
        vyr_winui_list_geometry(list, 300, 220);
        // The pointer is borrowed from the list's handle and is stale once TearDown() has
        // destroyed the list. make() sets it anew.
        view = static_cast<ListView*>(handle_widget(list));
        vyr_winui_list_set_count(list, count);
        reconcile();
    }

    // What the backend's reconcile does: invalidate, then configure every bound row.
    void reconcile() {
        vyr_winui_list_invalidate(list);
        // The rows are fetched after the invalidation, so each configure call carries the current
        // binding. Cells without a row, and those with no width yet, are skipped.
        for (const WinuiListVisibleRow& row : visible_rows(list))
            if (row.row >= 0 && row.width > 0)
                vyr_winui_list_configure(list, row.key, row.binding, row.width,
                                         height_of(static_cast<int32_t>(row.row)));
    }

    void scroll_to(int value) {
        // Moving the scroll bar changes only the offset here. The reconcile after it is what
        // configures the cells now standing in the new range.
        view->verticalScrollBar()->setValue(value);
        reconcile();
    }

    // The row's top inside the viewport.
    double top_of(int32_t row) { return view->heights.top(row) - view->offset(); }

    // Stands in for measuring a row's content. A test swaps it to let rows grow and then calls
    // reconcile() to have the new heights reported.
    std::function<double(int32_t)> height_of = [](int32_t) { return 44.0; };
    Scene scene;
    void* list = nullptr;
    ListView* view = nullptr;
};

TEST_F(NativeListTest, OnlyRowsNearTheViewportHaveCells) {
    make(100000);
    // 220 visible plus half a viewport below: rows 0 .. 330 / 44.
    std::vector<WinuiListVisibleRow> rows = visible_rows(list);
    ASSERT_EQ(rows.size(), 8u);
    for (const auto& row : rows) EXPECT_LE(row.row, 7);
    // The number of cells after the first fill, against which the growth is measured once
    // scrolling is done.
    const size_t made = view->cells.size();
    // Each step jumps 11,000, or 50 viewports, so no row stays in range from one step to the next
    // and every cell has to change its row. The last step ends at 440,000.
    for (int step = 1; step <= 40; ++step) scroll_to(step * 220 * 50);
    rows = visible_rows(list);
    const double offset = view->offset();
    EXPECT_GT(offset, 400000);
    EXPECT_LE(rows.size(), 11u);  // half a viewport above, one visible, half below
    for (const auto& row : rows) {
        const double top = view->heights.top(static_cast<int32_t>(row.row)) - offset;
        // Half a viewport is 110. A row that only reaches into this band may begin up to one row
        // height earlier, so the bound is -154.
        EXPECT_GT(top, -110 - 44) << row.row;
        EXPECT_LT(top, 220 + 110) << row.row;
        // The flag is 1 as soon as any part of the row is inside the viewport, and 0 for rows held
        // only in the bands above and below.
        EXPECT_EQ(row.visible, top + 44 > 0 && top < 220 ? 1u : 0u) << row.row;
    }
    // Cells are recycled, never made per row.
    EXPECT_LE(view->cells.size(), made + 4);
}

TEST_F(NativeListTest, HostedViewsSitInTheirRowsContent) {
    make(50);
    WinuiListVisibleRow first = visible_rows(list).front();
    void* label = vyr_xaml_container_new();
    // The key of a visible row also serves as an element handle, so a view is added to a cell like
    // to any other container.
    vyr_xaml_add_child(reinterpret_cast<void*>(first.key), label);
    ASSERT_NE(handle_widget(label)->parentWidget(), nullptr);
    EXPECT_EQ(handle_widget(label)->parentWidget()->objectName(), "vyr_list_cell_content");
    vyr_xaml_destroy(label);
}

TEST_F(NativeListTest, AHeightChangeAboveTheViewportKeepsTheVisibleRowInPlace) {
    make(1000);
    scroll_to(44 * 100);
    const double before = top_of(100);
    // Row 100 begins at 4,400, which is exactly the offset, so it stands at the top edge.
    ASSERT_NEAR(before, 0, 0.5);
    // Row 98 is in the cache above the viewport; its view grows.
    height_of = [](int32_t row) { return row == 98 ? 120.0 : 44.0; };
    // Row 98 begins 88 above the viewport, inside the band of 110, so it has a cell and gets
    // measured. It grows by 76, and the offset has to grow by the same 76 to keep row 100 still.
    reconcile();
    EXPECT_NEAR(top_of(100), before, 0.5);
    // A row inside the viewport grows downwards: the rows above it stay put.
    height_of = [](int32_t row) { return row == 98 ? 120.0 : row == 101 ? 90.0 : 44.0; };
    reconcile();
    EXPECT_NEAR(top_of(100), before, 0.5);
    // Row 102 comes after row 100 with 44 and row 101 with its new 90, so it stands 134 below the
    // top.
    EXPECT_NEAR(top_of(102), before + 44 + 90, 0.5);
}

TEST_F(NativeListTest, ConfigureChecksBindingAndSlack) {
    make(20);
    std::vector<WinuiListVisibleRow> rows = visible_rows(list);
    ASSERT_GE(rows.size(), 3u);
    // Capacity below the number of bound cells: the full number, only capacity records.
    WinuiListVisibleRow two[3] = {};
    // A marker in the third record, beyond the capacity of 2 passed below, shows whether the call
    // writes past its limit.
    two[2].row = -7;
    EXPECT_EQ(vyr_winui_list_fetch_visible(list, two, 2), static_cast<int32_t>(rows.size()));
    EXPECT_EQ(two[2].row, -7);

    int requests = calls.reconcile_requests;
    // 44.2 differs from the known 44 by 0.2, less than the tolerance. Without one, rounding in
    // measurements could keep asking for new reconciles.
    vyr_winui_list_configure(list, rows[1].key, rows[1].binding, 300, 44.2);
    EXPECT_EQ(calls.reconcile_requests, requests) << "within 0.25 is no change";
    // A binding that is not the cell's current one stands for a measurement meant for another row.
    // Accepting it would give this row the wrong height.
    vyr_winui_list_configure(list, rows[1].key, rows[1].binding + 1, 300, 90);
    EXPECT_DOUBLE_EQ(view->heights.height(static_cast<int32_t>(rows[1].row)), 44) << "a stale binding is ignored";
    vyr_winui_list_configure(list, rows[1].key, rows[1].binding, 300, 90);
    EXPECT_DOUBLE_EQ(view->heights.height(static_cast<int32_t>(rows[1].row)), 90);
    // A real change moves the rows below it, so the list asks for another pass.
    EXPECT_GT(calls.reconcile_requests, requests);
}

TEST_F(NativeListTest, ProgrammaticSelectionIsNotEchoedButATapIsReported) {
    make(20);
    // With 20 rows, 99 and -1 are out of range and must be dropped without losing the two valid
    // entries.
    const int32_t rows[] = {1, 3, 99, -1};
    vyr_winui_list_set_selected(list, rows, 4);
    EXPECT_EQ(view->selected_rows, (std::set<int32_t>{1, 3}));
    EXPECT_TRUE(view->cell_of_row(3)->selected);
    // Rebinding after a scroll applies the selection silently too.
    scroll_to(44 * 10);
    // At offset 440 the band reaches up to 330, so rows 1 and 3 lose their cells. Coming back
    // binds them again, and the selection must be restored from the list's own record.
    scroll_to(0);
    EXPECT_TRUE(view->cell_of_row(1)->selected);
    EXPECT_TRUE(calls.invoked.empty());

    QWidget* row2 = view->cell_of_row(2)->root;
    QTest::mouseClick(row2, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    QTest::mouseDClick(row2, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The double click may add reports of its own in between, so only the first and the last are
    // fixed: code 1 for the Ctrl click and 4 for the double click.
    ASSERT_GE(calls.invoked.size(), 2u);
    EXPECT_EQ(calls.invoked.front(), std::make_pair(2, 1));
    EXPECT_EQ(calls.invoked.back(), std::make_pair(2, 4));
    EXPECT_EQ(view->focus_row, 2);
}

TEST_F(NativeListTest, SetCountClampsFocusAndEmptiesToZero) {
    make(20);
    view->focus_row = 15;
    vyr_winui_list_set_count(list, 10);
    // Row 15 is gone when 10 rows remain, so the focus falls back to the last one, 9.
    EXPECT_EQ(view->focus_row, 9);
    vyr_winui_list_set_count(list, 0);
    // An empty list has no last row, and the focus becomes 0 rather than -1.
    EXPECT_EQ(view->focus_row, 0);
    reconcile();
    EXPECT_EQ(vyr_winui_list_fetch_visible(list, nullptr, 0), 0);
}

TEST_F(NativeListTest, RevealAlignsTheRequestedRow) {
    // Alignment 1 puts the row at the top, 2 in the middle and 3 at the bottom. The middle is (220
    // - 44) / 2 = 88. For row 500 of 100 the last row is taken, but 100 rows end at 4,400, so the
    // offset stops at 4,180 and row 99 stands at 176.
    struct Case {
        int32_t count, row, alignment;
        int32_t shown;  // the row that must stand in place
        double top;     // its top inside the 220-high viewport
    } cases[] = {
        {10, -1, 1, 9, 220 - 44},  // the last row always at the bottom
        {100, 50, 1, 50, 0},        {100, 50, 2, 50, (220 - 44) / 2.0},
        {100, 50, 3, 50, 220 - 44}, {100, 500, 1, 99, 220 - 44},  // beyond the end: the last row, clamped by the extent
    };
    for (const Case& c : cases) {
        // Frees the list of the previous case. On the first pass there is none yet and the call
        // does nothing.
        TearDown();
        make(c.count);
        vyr_winui_list_show_row(list, c.row, c.alignment, 0);
        // Each pass measures the rows around the target and lets the reveal correct its position,
        // so several are given before the place is checked.
        for (int i = 0; i < 5; ++i) reconcile();
        EXPECT_NEAR(top_of(c.shown), c.top, 1.0) << c.row << "/" << c.alignment;
        // -2 marks that no reveal is pending. It cannot be -1, which is a valid request for the
        // last row.
        ASSERT_TRUE(shell_test::spin_until([&] { return view->reveal.row == -2; }, 1000)) << c.row;
    }
}

TEST_F(NativeListTest, RevealOfAnEmptyListDoesNothing) {
    make(0);
    vyr_winui_list_show_row(list, -1, 1, 0);
    EXPECT_EQ(view->offset(), 0);
    EXPECT_EQ(vyr_winui_list_was_scrolled(list), 0);
}

TEST_F(NativeListTest, ARowThatNeverSettlesEndsTheRevealWithinTheWindow) {
    make(200);
    // Every measurement gives row 150 a new height, so it never stands still.
    int grow = 0;
    // The remainder runs through 1 to 6 and then 0, so the heights go 54, 64 and on to 104, then
    // 44. Two in a row differ by at least 10, far above the 0.25 that counts as no change.
    height_of = [&](int32_t row) { return row == 150 ? 44.0 + (++grow % 7) * 10 : 44.0; };
    vyr_winui_list_show_row(list, 150, 2, 0);
    // Reads 1 while the reveal is still running and 0 once it has ended, as checked below.
    EXPECT_EQ(vyr_winui_list_was_scrolled(list), 1);
    // The backend answers every request with a reconcile.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] { reconcile(); });
    pump.start(20);
    // The 3 seconds are only the test's own bound. The reveal must give up by itself although the
    // row keeps changing.
    EXPECT_TRUE(shell_test::spin_until([&] { return view->reveal.row == -2; }, 3000));
    EXPECT_EQ(vyr_winui_list_was_scrolled(list), 0);
    pump.stop();
    // The pump is stopped first, so any further request could come only from the list itself.
    const int requests = calls.reconcile_requests;
    shell_test::spin_for(100);
    EXPECT_EQ(calls.reconcile_requests, requests) << "no more retries";
}

TEST_F(NativeListTest, KeyboardMovesFocusSkipsHeadersAndReports) {
    make(30);
    const int32_t headers[] = {0, 3};
    vyr_winui_list_headers(list, headers, 2);
    // Row 2 lies directly above the header at row 3, so the next Down has to step over it.
    view->focus_row = 2;
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->focus_row, 4) << "row 3 is a header";
    // The second number tells the kind of input: 0 for a plain move, 2 with Shift, 1 for
    // Ctrl+Space, 4 for Return and 16 for Ctrl+A.
    EXPECT_EQ(calls.invoked.back(), std::make_pair(4, 0));
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(view->focus_row, 1) << "row 0 is a header";
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(calls.invoked.back(), std::make_pair(2, 2));
    // The number is kept because a move with Ctrl changes the focus and must not add a report.
    const size_t reported = calls.invoked.size();
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(view->focus_row, 4);
    EXPECT_EQ(calls.invoked.size(), reported) << "Ctrl moves focus only";
    QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(calls.invoked.back(), std::make_pair(4, 1));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(calls.invoked.back(), std::make_pair(4, 4));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(calls.invoked.back(), std::make_pair(4, 16));
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->focus_row, 29);
    reconcile();
    // Row 29 was far outside the first fill, so it has a cell only if End also scrolled the list
    // to it.
    EXPECT_NE(view->cell_of_row(29), nullptr);
}

TEST_F(NativeListTest, RowActionsReachTheBackendOnlyForTheRowTheyWereMadeFor) {
    make(40);
    // Two parts are out of range on purpose. 2 is limited to 1 and -1 to 0, and 0.5 becomes 127,
    // which gives (255, 0, 127, 255).
    const double colour[] = {2, -1, 0.5, 1};
    // Actions are added between begin and end, addressed by the cell's key. The 1000 + row is the
    // row's own key, which comes back with the action, so row 2 reports 1002.
    calls.on_row_actions = [&](void* l, uint64_t key, int32_t row) {
        vyr_winui_list_actions_begin(l, key);
        vyr_winui_list_action_add(l, key, 1000 + row, 0, 0, "Pin", "E718", 0, colour);
        vyr_winui_list_action_add(l, key, 1000 + row, 1, -1, "Delete", "E74D", 1, nullptr);
        vyr_winui_list_action_add(l, 12345, 1, 0, 0, "Lost", nullptr, 0, nullptr);  // no such cell
        vyr_winui_list_actions_end(l, key);
    };
    vyr::xaml::WinuiListCell* cell = view->cell_of_row(2);
    // A press and a release on the row must be enough for its actions to be asked for and its menu
    // to be built.
    QTest::mousePress(cell->root, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(cell->root, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // One item on each side also shows that the action added under the unknown key ended up
    // nowhere.
    ASSERT_EQ(cell->left_items.size(), 1u);
    ASSERT_EQ(cell->right_items.size(), 1u);
    EXPECT_EQ(cell->left_items[0].colour, QColor(255, 0, 127, 255));
    // The second action was added without a colour, so this one is the list's own choice.
    EXPECT_EQ(cell->right_items[0].colour, QColor(196, 43, 28, 255));
    ASSERT_FALSE(cell->menu.isNull());
    // Both sides share one menu, the left action first, so the second entry is "Delete".
    ASSERT_EQ(cell->menu->actions().size(), 2);
    QAction* remove = cell->menu->actions().at(1);
    // The menu shows the glyph's symbol through the icon font; one the font lacks shows none.
    QImage symbol(16, 16, QImage::Format_ARGB32);
    symbol.fill(Qt::transparent);
    {
        // The braces end the painter before the image is read for the comparison.
        QPainter painter(&symbol);
        QFont font("Material Icons");
        // The symbol is drawn in a square of 14 inside the 16 by 16 icon. The comparison is exact,
        // so size, place and colour must all agree with what the list draws.
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(QApplication::palette().color(QPalette::WindowText));
        painter.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QString(QChar(0xE872)));  // delete
    }
    EXPECT_EQ(remove->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32), symbol);
    EXPECT_TRUE(cell->menu->actions().at(0)->icon().isNull()) << "E718 is not in the icon font's table";
    remove->trigger();
    ASSERT_EQ(calls.actions.size(), 1u);
    // Side 1 and index -1 come back just as they were given when the action was added.
    EXPECT_EQ(calls.actions[0], std::make_tuple(2, uint64_t{1002}, 1, -1));
    // The cell goes to another row: its old actions stay silent.
    scroll_to(44 * 30);
    // Makes sure that the cell has really moved on. If it still held row 2, the silence checked
    // below would prove nothing.
    ASSERT_NE(cell->row, 2);
    remove->trigger();
    EXPECT_EQ(calls.actions.size(), 1u);
}

TEST_F(NativeListTest, DraggingARowAsksTheGuardAndReportsTheMove) {
    struct Case {
        int32_t answer;
        bool reported;
    } cases[] = {{0, true}, {-1, false}};
    for (const Case& c : cases) {
        TearDown();
        // SetUp() ran only once for both cases, so the records of the first have to be cleared by
        // hand.
        calls = Calls{};
        make(20, true, true, true);
        calls.move_answer = c.answer;
        QWidget* from = view->cell_of_row(1)->root;
        QWidget* to = view->cell_of_row(3)->root;
        QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // The pointer goes 20 down with the left button held, far enough to count as a drag and no
        // longer as a click.
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 30), from->mapToGlobal(QPointF(10, 30)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(from, &move);
        // Events of a drag go to the widget where the press began, so the drop point over row 3
        // has to be expressed in the coordinates of row 1. Two rows down that is about (10, 98).
        const QPoint drop = from->mapFromGlobal(to->mapToGlobal(QPoint(10, 10)));
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(drop), from->mapToGlobal(QPointF(drop)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(from, &release);
        if (c.reported) {
            ASSERT_EQ(calls.moved.size(), 1u);
            EXPECT_EQ(calls.moved[0], std::make_pair(1, 3));
        } else {
            EXPECT_TRUE(calls.moved.empty());
        }
        // Holds for a refused move as well: a drag that ends without effect must not turn into a
        // selection.
        EXPECT_TRUE(calls.invoked.empty()) << "a drag is no tap";
    }
}

TEST_F(NativeListTest, PinnedHeaderShowsTheSectionScrolledUnderTheTop) {
    make(60);
    const int32_t headers[] = {0, 20, 40};
    vyr_winui_list_headers(list, headers, 3);
    reconcile();
    uint64_t key = 0;
    double width = 0;
    // At the top the header row itself is shown: nothing pinned.
    vyr_winui_list_next_unmeasured(list, &key, &width);
    EXPECT_FALSE(view->pinned_border->isVisible());
    scroll_to(44 * 5);
    // The return value is the row to be measured. Header 0 has scrolled away above the top, so it
    // is the one to pin, and the key and width tell where and how wide to lay out its view.
    ASSERT_EQ(vyr_winui_list_next_unmeasured(list, &key, &width), 0);
    EXPECT_NE(key, 0u);
    EXPECT_GT(width, 0);
    // The overlay appears once the height is known, and it takes exactly that height.
    vyr_winui_list_row_height(list, 0, width, 30);
    EXPECT_TRUE(view->pinned_border->isVisible());
    EXPECT_EQ(view->pinned_border->height(), 30);
    // The next header pushes the pinned one up.
    scroll_to(44 * 20 - 10);
    vyr_winui_list_next_unmeasured(list, &key, &width);
    // Header 20 now stands 10 below the top while the pinned one is 30 high, so the pinned content
    // has to move up out of its way.
    EXPECT_LT(view->pinned_content->y(), 0);
    // An empty header set keeps the overlay, collapsed.
    vyr_winui_list_headers(list, nullptr, 0);
    EXPECT_FALSE(view->pinned_border.isNull());
    EXPECT_FALSE(view->pinned_border->isVisible());
}

TEST_F(NativeListTest, OnlyAWheelThatMovesTheListCountsAsUserScroll) {
    make(100);
    // The delta is an angle, where 120 is one notch of a usual wheel and a negative value scrolls
    // down.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(20, 20), view->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(calls.user_scrolls, 1);
    wheel(120);
    wheel(120);  // already at the top
    // Three wheel events give two reports: one down, one back up, and none for the last, which had
    // nowhere to go.
    EXPECT_EQ(calls.user_scrolls, 2);
    // A reveal is the list's own motion.
    shell_test::spin_for(300);
    vyr_winui_list_show_row(list, 60, 1, 0);
    // Still 2, although the reveal changed the offset.
    EXPECT_EQ(calls.user_scrolls, 2);
}

TEST_F(NativeListTest, AFingerDragsTheListWithOneUserScrollAndATapStillSelects) {
    // Static, so that the touch device is registered once and stays valid for as long as Qt may
    // refer to it.
    static QPointingDevice* screen = QTest::createTouchDevice();
    make(1000);
    QWidget* port = view->viewport();
    QTest::touchEvent(port, screen).press(0, QPoint(150, 150));
    EXPECT_TRUE(view->touch_down) << "pressed";
    QTest::touchEvent(port, screen).move(0, QPoint(150, 148));
    // The finger moved 2, below the distance at which a drag begins, so neither the offset nor the
    // scroll count may change.
    EXPECT_EQ(view->offset(), 0) << "a finger that barely moved is still a tap";
    EXPECT_EQ(calls.user_scrolls, 0);
    const int requests = calls.reconcile_requests;
    QTest::touchEvent(port, screen).move(0, QPoint(150, 60));
    // 150 - 60 = 90: the whole way from the press counts, including the part before the drag was
    // recognised, so the content stays under the finger.
    EXPECT_EQ(view->offset(), 90) << "the list follows the finger";
    EXPECT_EQ(calls.user_scrolls, 1) << "the manipulation started";
    EXPECT_GT(calls.reconcile_requests, requests);
    QTest::touchEvent(port, screen).move(0, QPoint(150, 20));
    // Again counted from the press: 150 - 20 = 130.
    EXPECT_EQ(view->offset(), 130);
    EXPECT_EQ(calls.user_scrolls, 1) << "one report for one manipulation";
    QTest::touchEvent(port, screen).release(0, QPoint(150, 20));
    EXPECT_FALSE(view->touch_down) << "released";
    // Lifting the finger leaves the list where it is.
    EXPECT_EQ(view->offset(), 130);
    EXPECT_TRUE(calls.invoked.empty()) << "a drag is no tap";

    // A tap at 10 px below the top lands on the row at 140: row 3.
    reconcile();
    QTest::touchEvent(port, screen).press(0, QPoint(150, 10));
    QTest::touchEvent(port, screen).release(0, QPoint(150, 10));
    // The offset is still 130, so the finger at 10 touches 140, and 140 / 44 is 3.2, inside row 3.
    // The 0 is the same code a plain key move reports.
    EXPECT_EQ(calls.invoked, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
    EXPECT_EQ(calls.user_scrolls, 1);

    // Dragged past the top the list stops at its start.
    QTest::touchEvent(port, screen).press(0, QPoint(150, 20));
    QTest::touchEvent(port, screen).move(0, QPoint(150, 400));
    QTest::touchEvent(port, screen).release(0, QPoint(150, 400));
    // The finger goes down by 380 from an offset of 130, which would give -250 without the stop at
    // 0.
    EXPECT_EQ(view->offset(), 0);
    // A new press begins a new manipulation, so this drag adds one more report.
    EXPECT_EQ(calls.user_scrolls, 2);
}

}  // namespace
