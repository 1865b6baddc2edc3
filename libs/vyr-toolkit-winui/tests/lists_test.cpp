// The list adapter on the recording fake: the posted reconcile, rebinding only
// what changed, heights, selection rules and their events, row actions, the
// reorder guard and the settled query.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support.hpp"
#include "vyr/core/tree/list_content.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {
namespace {

using vyr::xaml::fake;
namespace ev = vyr::core::ev;
using vyr::core::ListNativeCallbacks;

// A list content over a vector of keys, recording what the adapter asks of it.
struct Content {
    // The index is the row and the value its key. The callbacks read the vector at call time, so a
    // test can fill or change it after they are made.
    std::vector<std::uint64_t> keys;
    // Row indices, not keys: with keys 1 to 6, header 3 is the row whose key is 4.
    std::set<std::uint64_t> headers;
    std::map<std::uint64_t, double> heights;                       // by container
    std::vector<std::pair<std::uint64_t, std::uint64_t>> created;  // row, container
    // Both hold container ids, in the order the adapter reported them.
    std::vector<std::uint64_t> released, invalidated;
    std::vector<std::pair<std::uint64_t, double>> widths;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> moves;
    std::vector<std::uint64_t> deleted;
    std::int64_t guard = 0;  // added to the asked target; -1 refuses

    // The callbacks point back into this object, so it has to outlive every use the adapter makes
    // of them.
    std::shared_ptr<ListNativeCallbacks> callbacks() {
        auto c = std::make_shared<ListNativeCallbacks>();
        c->row_count = [this] { return keys.size(); };
        // at() throws for a row past the end, so an adapter that asks out of range is noticed
        // instead of reading garbage.
        c->row_key = [this](std::uint64_t row) { return keys.at(row); };
        c->create_cell = [this](std::uint64_t row, std::uint64_t container) { created.emplace_back(row, container); };
        // Both ways of creating a cell record into the same list, so the tests count a binding
        // whichever one the adapter picks.
        c->create_cell_remeasure = c->create_cell;
        c->release_row = [this](std::uint64_t container) { released.push_back(container); };
        c->invalidate_row = [this](std::uint64_t container) { invalidated.push_back(container); };
        c->set_row_size = [this](std::uint64_t container, double width) { widths.emplace_back(container, width); };
        // A container without an entry reports 0, as a row that has not been measured.
        c->row_height = [this](std::uint64_t container) {
            return heights.contains(container) ? heights[container] : 0;
        };
        c->is_section_header = [this](std::uint64_t row) { return headers.contains(row); };
        // Guard 0 accepts the asked row, 5 turns row 2 into 7, past the end of a short list, and a
        // negative guard refuses with -1.
        c->reorder_target = [this](std::uint64_t, std::uint64_t to) {
            return guard < 0 ? -1 : static_cast<std::int64_t>(to) + guard;
        };
        c->move_row = [this](std::uint64_t from, std::uint64_t to) { moves.emplace_back(from, to); };
        // Row 0 can't be deleted, which gives the action tests one row that refuses.
        c->can_delete = [](std::uint64_t row) { return row != 0; };
        c->delete_row = [this](std::uint64_t row) { deleted.push_back(row); };
        c->swipe_actions = [](std::uint64_t, std::uint8_t edge) {
            std::vector<vyr::core::ListSwipeAction> actions;
            if (edge == 0) actions.push_back({"Pin", vyr::geometry::Rgba{1, 0, 0, 1}, std::nullopt, 0});
            return actions;
        };
        return c;
    }
};

// Defaults to a visible row 300 wide. The tests raise the binding number when a container is
// recycled for another row.
WinuiListVisibleRow record(std::uint64_t key, std::int64_t row, std::uint64_t binding, double width = 300,
                           std::uint32_t visible = 1) {
    return WinuiListVisibleRow{key, row, binding, width, visible, 0};
}

class ListsTest : public ::testing::Test {
protected:
    ListsTest() { views_reset(); }
    // The destructor body runs before the members are destroyed, so the views are reset while the
    // content their callbacks point into still exists.
    ~ListsTest() override { views_reset(); }
    vyr::xaml::FakeScope scope;
    WinuiBackend backend{build_renderer_registry()};
    test::SinkRecorder sink;
    Content content;

    void* make(ListProps props = {}) {
        // Multiple selection implies a selectable list, so a test may set multiple alone.
        props.selectable = props.selectable || props.multiple;
        void* list = native_handle(backend.create_native_view("vyr.list", props, 7));
        // Leaves a reconcile posted, not run; a test has to call run_posts before the native list
        // shows rows.
        backend.list_set_content(native_view(list), content.callbacks());
        return list;
    }
    std::vector<std::int64_t> selected_rows() {
        auto call = fake().last("vyr_winui_list_set_selected");
        std::vector<std::int64_t> rows;
        // Argument 2 is the count and argument 1 the rows. A count of 0 gives an empty result
        // without touching the array.
        for (std::int64_t i = 0; i < call.i(2); ++i) rows.push_back(call.ints(1)[static_cast<std::size_t>(i)]);
        return rows;
    }
};

TEST_F(ListsTest, RequestsBeforeThePassMergeIntoOnePostedReconcile) {
    content.keys = {10, 11, 12};
    void* list = make();
    // By now the new list with its content and this call have both asked for a pass, and the next
    // line asks again; all of them end in the single pass counted below.
    fake().list_request_reconcile(list);
    backend.list_set_content(native_view(list), content.callbacks());
    EXPECT_EQ(fake().count("vyr_winui_list_invalidate"), 0u) << "never inside the asking call";
    fake().run_posts();
    EXPECT_EQ(fake().count("vyr_winui_list_invalidate"), 1u);
    EXPECT_EQ(fake().last("vyr_winui_list_set_count").i(1), 3) << "the pass saw the changed flag";
}

TEST_F(ListsTest, RebindsOnlyWhatChangedAndReleasesWhatWent) {
    content.keys = {10, 11, 12};
    void* list = make(ListProps{40.0});
    fake().set_visible_rows(list, {record(100, 0, 1), record(101, 1, 1), record(102, 2, 1, 0), record(103, 7, 1)});
    fake().run_posts();
    // Width 0 and a row past the count are skipped.
    EXPECT_EQ(content.created, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 100}, {1, 101}}));
    auto configured = fake().calls("vyr_winui_list_configure");
    // One configure per bound row, so the two skipped records get none.
    ASSERT_EQ(configured.size(), 2u);
    EXPECT_DOUBLE_EQ(configured[0].f(4), 40.0);

    // Container 101 is recycled to row 2; 100 keeps its row and gets a slightly different width.
    content.created.clear();
    content.widths.clear();
    // Container 100 keeps row 0 and binding 1 and grows by 0.2; container 101 goes from row 1 to
    // row 2 under a new binding.
    fake().set_visible_rows(list, {record(100, 0, 1, 300.2), record(101, 2, 2)});
    fake().list_request_reconcile(list);
    fake().run_posts();
    EXPECT_EQ(content.created, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{2, 101}}));
    EXPECT_EQ(content.invalidated, std::vector<std::uint64_t>{101}) << "a recycled container keeps its cell";
    EXPECT_TRUE(content.released.empty());
    EXPECT_EQ(content.widths, (std::vector<std::pair<std::uint64_t, double>>{{101, 300}})) << "0.2 is within the slack";
    // A width of 301 is a full unit more than the 300 sent at first and so beyond the slack:
    // container 100 gets the new width and keeps its cell.
    fake().set_visible_rows(list, {record(100, 0, 1, 301), record(101, 2, 2)});
    fake().list_request_reconcile(list);
    fake().run_posts();
    EXPECT_EQ(content.widths.back(), std::make_pair(std::uint64_t{100}, 301.0)) << "resized, not rebound";
    EXPECT_EQ(content.created.size(), 1u);
    fake().set_visible_rows(list, {record(101, 2, 2)});
    fake().list_request_reconcile(list);
    fake().run_posts();
    EXPECT_EQ(content.released, std::vector<std::uint64_t>{100}) << "a container the list dropped gives its row back";
    // Still only the earlier entry for 101: giving a row back does not invalidate it as well.
    EXPECT_EQ(content.invalidated.size(), 1u);
}

TEST_F(ListsTest, HeightsAreFixedAtLeastOneOrMeasured) {
    content.keys = {1, 2, 3};
    content.headers = {0};
    content.heights = {{100, 30.0}, {101, 0.0}};
    // The fixed height applies to ordinary rows. Row 0 is a header and takes its measured 30
    // instead; row 1 ignores its measured 0 and gets the fixed 0.5 raised to 1.
    void* list = make(ListProps{0.5});
    fake().set_visible_rows(list, {record(100, 0, 1), record(101, 1, 1)});
    fake().run_posts();
    auto configured = fake().calls("vyr_winui_list_configure");
    ASSERT_EQ(configured.size(), 2u);
    EXPECT_DOUBLE_EQ(configured[0].f(4), 30.0) << "a header is measured";
    EXPECT_DOUBLE_EQ(configured[1].f(4), 1.0) << "a fixed 0.5 is raised to 1";
    EXPECT_EQ(fake().last("vyr_winui_list_headers").i(2), 1);
}

TEST_F(ListsTest, SelectionFollowsTheClickRules) {
    content.keys = {1, 2, 3, 4, 5, 6};
    content.headers = {3};
    struct Step {
        std::int32_t row, flags;
        std::vector<std::int64_t> selected;
    };
    // The steps of a case run in order on one list, each starting from the selection the step
    // before left. The second step, {4, 2}, shows that the first set no anchor: with one at row 1
    // it would have selected 1, 2 and 4. In the single list, flag 64 on row 4 leaves row 0
    // selected because row 4 was not, and row 9 is past the end and ignored.
    struct Case {
        bool multiple;
        std::vector<Step> steps;
    } cases[] = {
        {true,
         {{1, 2, {1}},  // shift without an anchor: the row alone, no anchor
          {4, 2, {4}},
          {1, 0, {1}},           // a click sets the anchor
          {5, 2, {1, 2, 4, 5}},  // shift-extend leaves the header out
          {2, 1, {1, 4, 5}},     // toggle
          {0, 16, {0, 1, 2, 4, 5}},
          {3, 0, {0, 1, 2, 4, 5}},  // a header click changes nothing
          {4, 64, {0, 1, 2, 5}}}},
        {false, {{2, 0, {2}}, {4, 32, {4}}, {0, 16, {0}}, {4, 64, {0}}, {9, 0, {0}}}},
    };
    for (const Case& c : cases) {
        // Drops the previous case's list, so its selection and anchor don't leak into this one.
        views_reset();
        ListProps props;
        props.selectable = true;
        props.multiple = c.multiple;
        void* list = make(props);
        fake().run_posts();
        for (const Step& step : c.steps) {
            fake().list_row_invoked(list, step.row, step.flags);
            std::vector<std::int64_t> expected = step.selected;
            // Reads the last selection sent, so a click that changes nothing passes whether the
            // adapter sends the same rows again or stays silent.
            EXPECT_EQ(selected_rows(), expected) << c.multiple << " row " << step.row << " flags " << step.flags;
        }
        ASSERT_FALSE(sink.events.empty());
        // A multiple list reports the whole set of rows, a single one just one index, in different
        // event types.
        if (c.multiple) {
            auto* last = std::get_if<ev::SelectionSetChanged>(&sink.events.back().second.value);
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->indices, (std::vector<std::uint64_t>{0, 1, 2, 5}));
        } else {
            auto* last = std::get_if<ev::SelectionChanged>(&sink.events.back().second.value);
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->index, 0);
        }
        // Emptied so that back() in the next case can't pick up an event from this one.
        sink.events.clear();
    }
}

TEST_F(ListsTest, AnEmptySingleSelectionReportsMinusOneAndActivationOnlyActivates) {
    content.keys = {1, 2};
    ListProps props;
    props.selectable = props.activatable = true;
    void* list = make(props);
    fake().run_posts();
    fake().list_row_invoked(list, 1, 0);
    // Flag 64 takes the selected row 1 out again; with nothing left, the event carries -1 instead
    // of a row.
    fake().list_row_invoked(list, 1, 64);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(std::get<ev::SelectionChanged>(sink.events[1].second.value).index, -1);
    // Flag 4 activates the row: the newest event is a RowActivated, not another selection change.
    fake().list_row_invoked(list, 0, 4);
    EXPECT_EQ(std::get<ev::RowActivated>(sink.events.back().second.value).index, 0);
    EXPECT_EQ(sink.events.back().first, 7u);
}

TEST_F(ListsTest, RowActionsOfferSwipesAndDeleteAndRunOnlyForTheSameRow) {
    content.keys = {10, 11, 12};
    ListProps props;
    props.delete_label = "Delete";
    void* list = make(props);
    fake().set_visible_rows(list, {record(100, 0, 1), record(101, 1, 1)});
    fake().run_posts();
    auto adds = fake().calls("vyr_winui_list_action_add");
    // Row 0: the swipe only (it cannot be deleted); row 1: the swipe and the delete.
    ASSERT_EQ(adds.size(), 3u);
    // Actions are registered under the row's key, here 11 for row 1, so a later invocation can be
    // checked against the row that is there by then.
    EXPECT_EQ(adds[2].u(2), 11u);
    // The delete entry carries -1, the same value the invocations below hand back to run it.
    EXPECT_EQ(adds[2].i(4), -1);
    EXPECT_EQ(adds[2].s(5), "Delete");
    EXPECT_EQ(adds[2].s(6), "E74D");

    fake().list_action_invoked(list, 1, 99, 1, -1);
    EXPECT_TRUE(content.deleted.empty()) << "the key no longer matches";
    fake().list_action_invoked(list, 1, 11, 1, -1);
    EXPECT_EQ(content.deleted, std::vector<std::uint64_t>{1});
    // The key 10 does match row 0, so it is can_delete, asked again at this point, that stops the
    // deletion.
    fake().list_action_invoked(list, 0, 10, 1, -1);
    EXPECT_EQ(content.deleted.size(), 1u) << "row 0 refuses";
}

TEST_F(ListsTest, TheReorderGuardDecidesTheLanding) {
    content.keys = {1, 2, 3, 4};
    ListProps props;
    props.reorderable = true;
    void* list = make(props);
    fake().run_posts();
    struct Case {
        std::int64_t guard;
        std::int32_t from, to, landing;
    } cases[] = {{0, 0, 2, 2}, {5, 0, 2, 3}, {-1, 0, 2, -1}, {0, 0, 9, -1}};
    for (const Case& c : cases) {
        content.guard = c.guard;
        EXPECT_EQ(fake().list_move_target(list, c.from, c.to), c.landing) << c.guard << " " << c.to;
    }
    // A completed move goes to the content with the rows as given, from 0 to 3.
    fake().list_row_moved(list, 0, 3);
    EXPECT_EQ(content.moves, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 3}}));
}

TEST_F(ListsTest, RevealsArePostedAndCountAgainstSettling) {
    content.keys = {1, 2, 3};
    void* list = make();
    // Runs the pass posted by make; while it was pending the settled check could not serve as a
    // baseline.
    fake().run_posts();
    EXPECT_TRUE(backend.lists_settled());
    // Row 5 is past the three rows, and the request is still handed to the native list unchanged.
    EXPECT_TRUE(backend.list_update_state(native_view(list), vyr::core::ListScrollRequest{5, 2, true}));
    EXPECT_FALSE(backend.lists_settled()) << "a reveal is pending";
    EXPECT_EQ(fake().count("vyr_winui_list_show_row"), 0u);
    fake().run_posts();
    auto shown = fake().last("vyr_winui_list_show_row");
    EXPECT_EQ(shown.i(1), 5);
    EXPECT_EQ(shown.i(2), 2);
    EXPECT_EQ(shown.i(3), 1);
    EXPECT_TRUE(backend.lists_settled());
    // Nothing is posted any more, but a native list that says it was scrolled is enough to count
    // as unsettled.
    fake().answer("vyr_winui_list_was_scrolled", 1);
    EXPECT_FALSE(backend.lists_settled());
}

// The tree's fallback scroll requests: the end at the bottom, a row at the top,
// neither animated; the tag 6 byte reveals nothing.
TEST_F(ListsTest, FallbackRevealsShowTheirRowAtTheirAlignment) {
    content.keys = {1, 2, 3, 4};
    void* list = make();
    fake().run_posts();
    // Tag 3 and tag 4 without a row both send -1 as the row and differ in alignment, 3 against 1;
    // tag 4 with a row sends that row.
    struct Case {
        vyr::core::ListUpdate update;
        std::vector<std::int64_t> shown;  // row, alignment, animated; empty: nothing shown
    } cases[] = {
        {{3, {}, {}, 0}, {-1, 3, 0}},
        {{4, {}, {2}, 0}, {2, 1, 0}},
        {{4, {}, {}, 0}, {-1, 1, 0}},
        {{6, {}, {2}, 9}, {}},
    };
    for (const Case& c : cases) {
        // The fake's counts add up over the whole test, so each case compares with the count just
        // before its own update.
        const std::size_t before = fake().count("vyr_winui_list_show_row");
        backend.update_native_view(native_view(list), "vyr.list", c.update, std::nullopt);
        fake().run_posts();
        if (c.shown.empty()) {
            EXPECT_EQ(fake().count("vyr_winui_list_show_row"), before) << int(c.update.tag);
            continue;
        }
        ASSERT_EQ(fake().count("vyr_winui_list_show_row"), before + 1) << int(c.update.tag);
        auto shown = fake().last("vyr_winui_list_show_row");
        EXPECT_EQ((std::vector<std::int64_t>{shown.i(1), shown.i(2), shown.i(3)}), c.shown) << int(c.update.tag);
    }
}

TEST_F(ListsTest, ARemovedListFreesTheNativeListBeforeItsElement) {
    content.keys = {1};
    void* list = make();
    // Leaves a pass pending on purpose, so that the view is destroyed while a post still refers to
    // it.
    fake().list_request_reconcile(list);
    backend.destroy_native_view(native_view(list));
    auto names = fake().names();
    // The names are in call order, so comparing the two positions compares the moments of the
    // calls.
    auto free_at = std::find(names.begin(), names.end(), "vyr_winui_list_free");
    auto destroy_at = std::find(names.begin(), names.end(), "vyr_xaml_destroy");
    ASSERT_NE(free_at, names.end());
    EXPECT_LT(free_at, destroy_at);
    // Taken after the destruction: the pending pass must not add a single native call, since the
    // list's handle is already freed.
    const std::size_t calls = fake().calls().size();
    fake().run_posts();
    EXPECT_EQ(fake().calls().size(), calls) << "the posted pass finds no record";
}

TEST_F(ListsTest, TheTreesUpdatesReachTheNativeList) {
    content.keys = {1, 2, 3, 4};
    ListProps props;
    props.selectable = true;
    void* list = make(props);
    fake().run_posts();
    auto update = [&](vyr::core::ListUpdate u) {
        backend.update_native_view(native_view(list), "vyr.list", u, std::nullopt);
    };
    // The reveal of tag 4 waits for the posted pass, while the selection of tag 5 reaches the
    // native list at once and is checked before run_posts.
    update({4, {}, {2}, 0});
    update({5, {}, {1, 3}, 0});
    EXPECT_EQ(selected_rows(), (std::vector<std::int64_t>{1, 3}));
    fake().run_posts();
    EXPECT_EQ(fake().last("vyr_winui_list_show_row").i(1), 2);
    const std::size_t counts = fake().count("vyr_winui_list_set_count");
    update({2, {}, {}, 0});
    fake().run_posts();
    EXPECT_EQ(fake().count("vyr_winui_list_set_count"), counts + 1) << "a reload renews the rows";

    // A row that grew asks for its height to be read again, nothing more.
    fake().set_visible_rows(list, {record(100, 0, 1)});
    // Binds container 100 first, so that the relayout below has a visible row whose height can be
    // read again.
    fake().list_request_reconcile(list);
    fake().run_posts();
    content.created.clear();
    content.heights[100] = 90;
    update({vyr::core::ListUpdate::kRelayout, {}, {}, 0});
    fake().run_posts();
    EXPECT_EQ(fake().count("vyr_winui_list_set_count"), counts + 1) << "the rows are not renewed";
    EXPECT_TRUE(content.created.empty()) << "nor bound again";
    EXPECT_DOUBLE_EQ(fake().last("vyr_winui_list_configure").f(4), 90.0) << "the new height reaches the list";

    // Rows whose content changed in place are bound again, alone; a move renews every row.
    fake().set_visible_rows(list, {record(100, 0, 1), record(101, 1, 1), record(102, 2, 1)});
    fake().list_request_reconcile(list);
    fake().run_posts();
    content.created.clear();
    using Change = vyr::core::ListChange;
    // Row 2 is shown in container 102 and is the only one bound again; row 9 doesn't exist and is
    // passed over.
    update({1, {{Change::kContent, 2, 0}, {Change::kContent, 9, 0}}, {}, 0});
    fake().run_posts();
    EXPECT_EQ(content.created, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{2, 102}}));
    EXPECT_EQ(fake().count("vyr_winui_list_set_count"), counts + 1);
    content.created.clear();
    // One move among the changes is enough for a full renewal: all three visible rows are bound
    // again and the count is sent once more.
    update({1, {{Change::kContent, 2, 0}, {2, 0, 1}}, {}, 0});
    fake().run_posts();
    EXPECT_EQ(content.created.size(), 3u);
    EXPECT_EQ(fake().count("vyr_winui_list_set_count"), counts + 2);
}

}  // namespace
}  // namespace vyr::winui
