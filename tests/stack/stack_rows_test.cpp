// Lists and tree views through the whole stack: the tree's row records, the
// backend's adapters and the native list and tree view on Qt. Rows built by a
// row builder show their items in the native cells, follow the scroll by
// rebinding, and a row whose content grows is shown whole.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "native_handle.hpp"
#include "vyr/core/tree/list.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/tree/tree_view.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/renderers.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"
#include "vyr_xaml.h"

namespace {

using vyr::core::NodeId;
using vyr::core::TreeOps;
using vyr::winui::native_handle;
using vyr::xaml::handle_widget;

constexpr int kWidth = 300, kHeight = 240;

// A wrapping label that reads far more than one line in a row of this width.
const std::string kLong(120, 'w');

void* main_root() {
    static void* root = [] {
        void* window = vyr_xaml_window_new("stack", kWidth, kHeight, 0, 0, nullptr);
        vyr_xaml_window_show(window);
        return vyr_xaml_window_root(window);
    }();
    return root;
}

class StackRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vyr::winui::views_reset();
        void* root = main_root();
        ASSERT_NE(root, nullptr);
        auto backend = std::make_unique<vyr::winui::WinuiBackend>(vyr::winui::build_renderer_registry());
        backend->main_root = root;
        auto owned = vyr::core::tree_new(std::move(backend), vyr::winui::native_view(root), kWidth, kHeight);
        tree = owned.get();
        vyr::core::tree_install(std::move(owned));
    }
    void TearDown() override {
        vyr::core::tree_uninstall_for_tests();
        vyr::winui::views_reset();
        settle();
    }

    // Runs posted passes and layouts until nothing is left to do.
    void settle() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (vyr::core::tree_installed()) tree->tree_run_layout();
        }
    }

    NodeId view(std::string_view kind, std::any props) {
        NodeId node = tree->tree_create_node(kind, std::move(props), nullptr, vyr::core::TextStyle{}, true, false,
                                             vyr::reactive::reactive_root_owner());
        tree->tree_append_child(tree->tree_root(), node);
        return node;
    }

    // A label under the cell showing texts[item]; its rebind shows another item.
    vyr::core::RowRebind label_row(std::uint64_t item, NodeId cell) {
        ++built;
        NodeId label = vyr::core::with_tree([&](TreeOps& t) {
            NodeId l =
                t.tree_create_node("vyr.label", vyr::core::props::StyledText{std::nullopt, text_of(item)}, nullptr,
                                   vyr::core::TextStyle{}, true, false, vyr::reactive::reactive_current_owner());
            t.tree_append_child(cell, l);
            return l;
        });
        labels[item] = label;
        return [this, label](std::uint64_t next) {
            ++rebound;
            labels[next] = label;
            vyr::core::with_tree([&](TreeOps& t) {
                t.tree_update_node(label, vyr::core::patch::StyledText{vyr::core::patch::Text{text_of(next)}}, true);
            });
        };
    }
    std::string text_of(std::uint64_t item) {
        return texts.contains(item) ? texts[item] : "row " + std::to_string(item);
    }
    void set_text(std::uint64_t item, std::string text) {
        texts[item] = std::move(text);
        tree->tree_update_node(labels.at(item), vyr::core::patch::StyledText{vyr::core::patch::Text{texts[item]}},
                               true);
    }
    // The text of a native label, or none for another widget.
    static std::optional<std::string> label_text(QWidget* widget) {
        void* handle = vyr::xaml::make_native_handle(widget);
        char* text = vyr_xaml_label_text(handle);
        vyr::xaml::destroy_native_handle(handle);
        if (text == nullptr) return std::nullopt;
        std::string out(text);
        std::free(text);
        return out;
    }
    // The label widget a native row container holds.
    static QWidget* label_in(QWidget* container) {
        for (QWidget* w : container->findChildren<QWidget*>())
            if (label_text(w)) return w;
        return nullptr;
    }

    vyr::core::Tree* tree = nullptr;
    std::map<std::uint64_t, std::string> texts;
    std::map<std::uint64_t, NodeId> labels;  // by the item each shows now
    int built = 0, rebound = 0;
};

TEST_F(StackRowsTest, ListRowsShowTheirItemsFollowTheScrollAndGrowWhole) {
    NodeId list = view("vyr.list", vyr::winui::ListProps{});
    auto spec = std::make_shared<vyr::core::ListSpec>();
    spec->item_height.measured = true;
    spec->row_count = [] { return 500; };
    spec->row_key = [](std::uint64_t i) { return i; };
    spec->build_row = [this](std::uint64_t i, NodeId cell) { return label_row(i, cell); };
    tree->tree_create_list(list, spec);
    settle();
    void* handle = native_handle(*tree->tree_native_view(list));
    auto* native = static_cast<QAbstractScrollArea*>(handle_widget(handle));
    ASSERT_NE(native, nullptr);
    ASSERT_GT(native->viewport()->height(), 0) << "the list was laid out";

    // Every realized native row shows its own item's label, whole.
    auto rows = [&] {
        std::vector<WinuiListVisibleRow> out(static_cast<size_t>(vyr_winui_list_fetch_visible(handle, nullptr, 0)));
        vyr_winui_list_fetch_visible(handle, out.data(), static_cast<int32_t>(out.size()));
        return out;
    };
    // A loaded machine may need more than one settle for the posted passes.
    auto settle_rows = [&] {
        QElapsedTimer clock;
        clock.start();
        auto ready = [&] {
            for (const WinuiListVisibleRow& row : rows())
                if (label_in(handle_widget(reinterpret_cast<void*>(row.key))) == nullptr) return false;
            return true;
        };
        do settle();
        while (!ready() && clock.elapsed() < 5000);
    };
    auto check_rows = [&] {
        settle_rows();
        int checked = 0;
        for (const WinuiListVisibleRow& row : rows()) {
            QWidget* content = handle_widget(reinterpret_cast<void*>(row.key));
            QWidget* label = label_in(content);
            ASSERT_NE(label, nullptr) << row.row;
            EXPECT_EQ(content->findChildren<QWidget*>().size(), 1) << "views of released rows linger: row " << row.row;
            EXPECT_EQ(label_text(label), text_of(static_cast<std::uint64_t>(row.row)));
            const QRect inside = content->parentWidget()->rect();
            EXPECT_TRUE(inside.contains(label->geometry().translated(content->pos()))) << "clipped: row " << row.row;
            ++checked;
        }
        EXPECT_GT(checked, 4);
    };
    check_rows();
    EXPECT_LE(built, 20) << "only rows near the viewport are built";

    // Viewport by viewport: containers at the edges are released and made again.
    for (int offset = 4000; offset <= 8000; offset += native->viewport()->height()) {
        native->verticalScrollBar()->setValue(offset);
        settle();
    }
    check_rows();
    // A container the native list re-binds before the pass keeps its content;
    // one it left free meanwhile gave its row back.
    EXPECT_GT(rebound, 2 * built) << "recycled containers are rebound, not built again";

    // A visible row whose text grows to several lines is shown whole, without a reload.
    const WinuiListVisibleRow target = rows().front();
    const auto item = static_cast<std::uint64_t>(target.row);
    QWidget* row_root = handle_widget(reinterpret_cast<void*>(target.key))->parentWidget();
    const int before = row_root->height();
    const int rebound_before = rebound;
    set_text(item, kLong);
    settle();
    EXPECT_GT(row_root->height(), before * 2);
    check_rows();
    EXPECT_EQ(rebound, rebound_before) << "no row was bound again";
}

TEST_F(StackRowsTest, ATreeViewRowThatGrowsShowsWholeAndQuietPassesRebindNothing) {
    NodeId tree_view = view("vyr.tree", vyr::winui::TreeProps{});
    auto spec = std::make_shared<vyr::core::TreeViewSpec>();
    spec->child_count = [](std::optional<std::uint64_t> parent) { return parent ? 0u : 3u; };
    spec->child_key = [](std::optional<std::uint64_t>, std::uint64_t i) { return i + 1; };
    spec->label = [this](std::uint64_t key) { return text_of(key); };
    spec->build_cell = [this](std::uint64_t key, NodeId cell) { return label_row(key, cell); };
    texts[2] = kLong;
    tree->tree_create_treeview(tree_view, spec);
    settle();
    auto* native = static_cast<QTreeWidget*>(handle_widget(native_handle(*tree->tree_native_view(tree_view))));
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->topLevelItemCount(), 3);

    // Each row holds its label whole; the long one wraps over several lines.
    auto shown_whole = [&](int index) {
        QTreeWidgetItem* item = native->topLevelItem(index);
        QWidget* row = native->itemWidget(item, 0);
        if (row == nullptr) return ::testing::AssertionFailure() << "row " << index << " has no view";
        QWidget* label = label_in(row);
        if (label == nullptr) return ::testing::AssertionFailure() << "row " << index << " has no label";
        const QRect where(label->mapTo(native->viewport(), QPoint(0, 0)), label->size());
        if (!native->visualItemRect(item).contains(where))
            return ::testing::AssertionFailure() << "row " << index << " clips its label";
        return ::testing::AssertionSuccess();
    };
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(shown_whole(i));
    const int one_line = native->visualItemRect(native->topLevelItem(0)).height();
    EXPECT_GT(native->visualItemRect(native->topLevelItem(1)).height(), 2 * one_line);
    EXPECT_EQ(built, 3);

    // A pass with nothing changed rebinds nothing.
    tree->tree_treeview_update_node(tree_view, 3);
    settle();
    EXPECT_EQ(built, 3);
    EXPECT_EQ(rebound, 0);

    // Content that grows later resizes its own row.
    set_text(3, kLong);
    settle();
    EXPECT_GT(native->visualItemRect(native->topLevelItem(2)).height(), 2 * one_line);
    EXPECT_TRUE(shown_whole(2));
    EXPECT_EQ(built, 3);
    EXPECT_EQ(rebound, 0);
}

}  // namespace
