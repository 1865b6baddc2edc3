// A list of label rows through the whole backend on the recording fake: the
// tree builds each row's label into the native list's container, a container
// the list recycles shows its new item through the rebind, and a container the
// list drops takes its label with it.

#include <gtest/gtest.h>

#include "vyr/core/tree/list.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"
#include "vyr/xaml/fake.hpp"

namespace vyr::winui {
namespace {

using vyr::core::NodeId;
using vyr::core::TreeOps;
using vyr::xaml::fake;

std::string text_of(std::uint64_t item) { return "row " + std::to_string(item); }

class ListRowsTest : public ::testing::Test {
protected:
    ListRowsTest() {
        views_reset();
        VyrXamlChrome chrome{};
        void* window = vyr_xaml_window_new("main", 800, 600, 0, 0, &chrome);
        void* root = vyr_xaml_window_root(window);
        auto backend = std::make_unique<WinuiBackend>();
        backend->main_window = window;
        backend->main_root = root;
        auto owned = vyr::core::tree_new(std::move(backend), native_view(root), 800, 600);
        tree = owned.get();
        vyr::core::tree_install(std::move(owned));
    }
    ~ListRowsTest() override {
        vyr::core::tree_uninstall_for_tests();
        views_reset();
    }

    vyr::xaml::FakeScope scope;
    vyr::core::Tree* tree = nullptr;
    int built = 0;

    // A list of `count` rows of one label each.
    void* make_list(std::uint64_t count) {
        NodeId list = tree->tree_create_node("vyr.list", ListProps{}, nullptr, vyr::core::TextStyle{}, true, false,
                                             vyr::reactive::reactive_root_owner());
        tree->tree_append_child(tree->tree_root(), list);
        auto spec = std::make_shared<vyr::core::ListSpec>();
        spec->row_count = [count] { return count; };
        spec->row_key = [](std::uint64_t i) { return i; };
        spec->build_row = [this](std::uint64_t item, NodeId cell) -> vyr::core::RowRebind {
            ++built;
            NodeId label = vyr::core::with_tree([&](TreeOps& t) {
                NodeId l =
                    t.tree_create_node("vyr.label", vyr::core::props::StyledText{std::nullopt, text_of(item)}, nullptr,
                                       vyr::core::TextStyle{}, true, false, vyr::reactive::reactive_current_owner());
                t.tree_append_child(cell, l);
                return l;
            });
            return [label](std::uint64_t next) {
                vyr::core::with_tree([&](TreeOps& t) {
                    t.tree_update_node(label, vyr::core::patch::StyledText{vyr::core::patch::Text{text_of(next)}},
                                       true);
                });
            };
        };
        tree->tree_create_list(list, spec);
        return native_handle(*tree->tree_native_view(list));
    }
    static void show(void* list, std::vector<std::pair<void*, std::int64_t>> rows, std::uint64_t binding) {
        std::vector<WinuiListVisibleRow> records;
        for (auto [container, row] : rows)
            records.push_back(WinuiListVisibleRow{reinterpret_cast<std::uint64_t>(container), row, binding, 300, 1, 0});
        fake().set_visible_rows(list, std::move(records));
        fake().list_request_reconcile(list);
        fake().run_posts();
    }
    // The label last put into the container, and what it reads.
    static void* label_in(void* container) { return fake().last("vyr_xaml_add_child", container).h(1); }
};

TEST_F(ListRowsTest, RecycledContainersShowTheirNewItems) {
    void* list = make_list(100000);
    void* a = vyr_xaml_container_new();
    void* b = vyr_xaml_container_new();
    show(list, {{a, 0}, {b, 1}}, 1);
    EXPECT_EQ(fake().label_text(label_in(a)), "row 0");
    EXPECT_EQ(fake().label_text(label_in(b)), "row 1");

    // Scrolled far down: the list recycled both containers.
    void* first = label_in(a);
    show(list, {{a, 5000}, {b, 5001}}, 2);
    EXPECT_EQ(label_in(a), first) << "the container keeps its label";
    EXPECT_EQ(fake().label_text(label_in(a)), "row 5000");
    EXPECT_EQ(fake().label_text(label_in(b)), "row 5001");
    EXPECT_EQ(built, 2) << "rows are rebound, not built again";

    // A container the list no longer shows gives its label up.
    void* dropped = label_in(b);
    show(list, {{a, 5000}}, 2);
    tree->tree_run_layout();
    EXPECT_FALSE(fake().is_live(dropped));
    EXPECT_TRUE(fake().is_live(label_in(a)));
    EXPECT_TRUE(fake().faults().empty()) << fake().faults().front();
}

}  // namespace
}  // namespace vyr::winui
