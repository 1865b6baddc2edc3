// The tree-view adapter on the recording fake: the posted structural and light
// passes, nodes walked once, rows bound and given back, and the native
// callbacks turned into posted events.

#include <gtest/gtest.h>

#include <map>

#include "support.hpp"
#include "vyr/core/tree/tree_view.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {
namespace {

using vyr::xaml::fake;
namespace ev = vyr::core::ev;

// A hierarchy as a map from parent (0 the top level) to children.
struct Outline {
    std::map<std::uint64_t, std::vector<std::uint64_t>> children;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bound;       // key, container
    std::vector<std::uint64_t> released, given_back;                  // invalidated, then released with their host
    std::map<std::uint64_t, std::uint64_t> node_of;                   // container -> key it was bound to
    std::map<std::uint64_t, double> heights;                          // by key; none answers 0
    std::vector<std::tuple<std::uint64_t, double, double>> measured;  // key, width, extent

    std::shared_ptr<vyr::core::TreeViewNativeCallbacks> callbacks() {
        auto c = std::make_shared<vyr::core::TreeViewNativeCallbacks>();
        c->child_count = [this](std::optional<std::uint64_t> parent) { return children[parent.value_or(0)].size(); };
        c->child_key = [this](std::optional<std::uint64_t> parent, std::uint64_t i) {
            return children[parent.value_or(0)].at(i);
        };
        c->label = [](std::uint64_t key) { return "n" + std::to_string(key); };
        c->expanded = [](std::uint64_t key) { return key == 1; };
        c->create_cell = [this](std::uint64_t key, std::uint64_t container) {
            bound.emplace_back(key, container);
            node_of[container] = key;
        };
        c->apply_measured = [this](std::uint64_t container, double width, double extent) {
            measured.emplace_back(node_of.at(container), width, extent);
        };
        c->row_height = [this](std::uint64_t container) {
            auto it = heights.find(node_of.at(container));
            return it == heights.end() ? 0.0 : it->second;
        };
        c->invalidate_row = [this](std::uint64_t container) { released.push_back(container); };
        c->release_row = [this](std::uint64_t container) { given_back.push_back(container); };
        return c;
    }
};

class TreeViewsTest : public ::testing::Test {
protected:
    TreeViewsTest() { views_reset(); }
    ~TreeViewsTest() override { views_reset(); }
    vyr::xaml::FakeScope scope;
    WinuiBackend backend{build_renderer_registry()};
    test::SinkRecorder sink;
    Outline outline;

    void* make() {
        TreeProps props;
        props.selectable = true;
        void* tree = native_handle(backend.create_native_view("vyr.tree", props, 9));
        backend.tree_view_set_content(native_view(tree), outline.callbacks());
        return tree;
    }
    std::vector<std::pair<std::uint64_t, std::int64_t>> added() {
        std::vector<std::pair<std::uint64_t, std::int64_t>> out;  // id, parent (-1 none)
        for (const auto& call : fake().calls("vyr_xaml_tree_add_node"))
            out.emplace_back(call.u(1), call.i(3) != 0 ? static_cast<std::int64_t>(call.u(2)) : -1);
        return out;
    }
};

TEST_F(TreeViewsTest, AStructuralPassAddsEveryNodeOnceDepthFirst) {
    // Node 2 lists its own ancestor 1 as a child: the walk ends there.
    outline.children = {{0, {1, 3}}, {1, {2}}, {2, {1, 4}}};
    make();
    EXPECT_EQ(fake().count("vyr_xaml_tree_begin"), 0u) << "posted, not run inside the call";
    fake().run_posts();
    EXPECT_EQ(added(), (std::vector<std::pair<std::uint64_t, std::int64_t>>{{1, -1}, {2, 1}, {4, 2}, {3, -1}}));
    auto first = fake().calls("vyr_xaml_tree_add_node").front();
    EXPECT_EQ(first.s(4), "n1");
    EXPECT_EQ(first.i(7), 1) << "expanded";
    EXPECT_EQ(fake().count("vyr_xaml_tree_end"), 1u);
    EXPECT_EQ(fake().count("vyr_xaml_tree_select"), 1u);
    // Every shown node got its row bound in a host of its own.
    EXPECT_EQ(outline.bound.size(), 4u);
    EXPECT_EQ(fake().count("vyr_xaml_tree_child"), 4u);
}

TEST_F(TreeViewsTest, ANodeThatLeavesIsGivenBackOnceAndHiddenRowsToo) {
    outline.children = {{0, {1, 2}}};
    void* tree = make();
    fake().run_posts();
    ASSERT_EQ(outline.bound.size(), 2u);
    const std::uint64_t host_of_2 = outline.bound[1].second;
    outline.children = {{0, {1}}};
    backend.tree_view_set_content(native_view(tree), outline.callbacks());
    fake().run_posts();
    EXPECT_EQ(outline.released, std::vector<std::uint64_t>{host_of_2});
    EXPECT_EQ(outline.given_back, std::vector<std::uint64_t>{host_of_2}) << "its row's content goes with the host";
    EXPECT_FALSE(fake().is_live(reinterpret_cast<void*>(host_of_2)));
    backend.tree_view_set_content(native_view(tree), outline.callbacks());
    fake().run_posts();
    EXPECT_EQ(outline.released.size(), 1u);
    // A row the native side no longer shows gives its host back too.
    fake().answer("vyr_xaml_tree_place_row", 0);
    fake().tree_rows_changed(tree);
    fake().run_posts();
    EXPECT_EQ(outline.released.size(), 2u);
}

TEST_F(TreeViewsTest, RowChangesMergeIntoOneLightPassContentChangesDoNot) {
    outline.children = {{0, {1}}};
    void* tree = make();
    fake().run_posts();
    fake().clear_calls();
    fake().tree_rows_changed(tree);
    fake().tree_rows_changed(tree);
    fake().run_posts();
    EXPECT_EQ(fake().count("vyr_xaml_tree_place_row"), 1u);
    EXPECT_EQ(fake().count("vyr_xaml_tree_begin"), 0u);
    // Expansions and reveals from the tree are applied at once, then one light pass follows.
    fake().clear_calls();
    for (const vyr::core::TreeViewUpdate& update :
         {vyr::core::TreeViewUpdate{1, 1, true, {}}, vyr::core::TreeViewUpdate{1, 1, false, {}},
          vyr::core::TreeViewUpdate{3, 1, false, {}}})
        backend.update_native_view(native_view(tree), "vyr.tree", update, std::nullopt);
    EXPECT_EQ(fake().count("vyr_xaml_tree_expand"), 2u);
    EXPECT_EQ(fake().count("vyr_xaml_tree_reveal"), 1u);
    EXPECT_EQ(fake().count("vyr_xaml_tree_place_row"), 0u);
    fake().run_posts();
    EXPECT_EQ(fake().count("vyr_xaml_tree_place_row"), 1u);
    backend.tree_view_set_content(native_view(tree), outline.callbacks());
    backend.tree_view_set_content(native_view(tree), outline.callbacks());
    fake().run_posts();
    EXPECT_EQ(fake().count("vyr_xaml_tree_begin"), 2u);
}

TEST_F(TreeViewsTest, ALightPassTouchesOnlyTheRowsThatChanged) {
    outline.children = {{0, {1, 2}}};
    outline.heights = {{1, 30}, {2, 58}};
    void* tree = make();
    fake().set_out("vyr_xaml_tree_place_row", tree, {200});
    fake().run_posts();
    using Measured = std::vector<std::tuple<std::uint64_t, double, double>>;
    EXPECT_EQ(outline.measured, (Measured{{1, 200, 0}, {2, 200, 0}})) << "laid out at the row's width";
    auto heights = [&] {
        std::vector<std::pair<std::uint64_t, double>> out;  // id, height
        for (const auto& call : fake().calls("vyr_xaml_tree_set_row_height")) out.emplace_back(call.u(1), call.f(2));
        fake().clear_calls();
        return out;
    };
    using Heights = std::vector<std::pair<std::uint64_t, double>>;
    EXPECT_EQ(heights(), (Heights{{1, 30}, {2, 58}})) << "each row as tall as its cell";

    // Nothing changed: a light pass rebinds, lays out and resizes nothing.
    outline.bound.clear();
    outline.measured.clear();
    fake().tree_rows_changed(tree);
    fake().run_posts();
    EXPECT_EQ(fake().count("vyr_xaml_tree_place_row"), 2u);
    EXPECT_TRUE(outline.bound.empty());
    EXPECT_TRUE(outline.measured.empty());
    EXPECT_TRUE(heights().empty());

    // A cell that grew resizes its own row only.
    outline.heights[2] = 80;
    backend.update_native_view(native_view(tree), "vyr.tree",
                               vyr::core::TreeViewUpdate{vyr::core::TreeViewUpdate::kRelayout}, std::nullopt);
    fake().run_posts();
    EXPECT_EQ(heights(), (Heights{{2, 80}}));
    EXPECT_TRUE(outline.bound.empty());

    // A new width lays both out again; a node that got a child is laid out with its new extent.
    fake().set_out("vyr_xaml_tree_place_row", tree, {180});
    fake().tree_rows_changed(tree);
    fake().run_posts();
    EXPECT_EQ(outline.measured, (Measured{{1, 180, 0}, {2, 180, 0}}));
    outline.measured.clear();
    outline.children[1] = {3};
    backend.update_native_view(native_view(tree), "vyr.tree", vyr::core::TreeViewUpdate{0}, std::nullopt);
    fake().run_posts();
    ASSERT_EQ(outline.bound.size(), 1u) << "only the new node is bound";
    EXPECT_EQ(outline.bound[0].first, 3u);
    EXPECT_EQ(outline.measured, (Measured{{1, 180, 1}, {3, 180, 0}}));

    // New content has no cells in the containers yet: every row is bound again.
    outline.bound.clear();
    backend.tree_view_set_content(native_view(tree), outline.callbacks());
    fake().run_posts();
    EXPECT_EQ(outline.bound.size(), 3u);
}

TEST_F(TreeViewsTest, ExpansionAndSelectionArePostedEventsAndTheSelectionIsKept) {
    outline.children = {{0, {1, 2}}};
    void* tree = make();
    fake().run_posts();
    ASSERT_TRUE(fake().fire<VyrTreeExpandFn>("vyr_xaml_tree_new", tree, 0, std::uint64_t{2}, 1));
    const std::uint64_t chosen[] = {2};
    ASSERT_TRUE(fake().fire<VyrTreeSelectFn>("vyr_xaml_tree_new", tree, 1, chosen, 1));
    EXPECT_TRUE(sink.events.empty()) << "not dispatched inside the callback";
    fake().run_posts();
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].first, 9u);
    EXPECT_EQ(std::get<ev::TreeRowExpanded>(sink.events[0].second.value), (ev::TreeRowExpanded{2, true}));
    EXPECT_EQ(std::get<ev::TreeSelectionChanged>(sink.events[1].second.value).rows, std::vector<std::uint64_t>{2});
    // The next structural pass applies the kept selection.
    backend.tree_view_set_content(native_view(tree), outline.callbacks());
    fake().run_posts();
    auto select = fake().last("vyr_xaml_tree_select");
    ASSERT_EQ(select.i(2), 1);
    EXPECT_EQ(select.uints(1), std::vector<std::uint64_t>{2});
}

}  // namespace
}  // namespace vyr::winui
