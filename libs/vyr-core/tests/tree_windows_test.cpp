/*
 * Drives the tree's window, platform and element-id operations against a recording backend and
 * checks two things: the calls that arrive in `log` and the answers the tree gives back. Ids and
 * native views are different handles here: tests pass a NodeId in, while many expected log lines
 * name the native view that the id resolved to. Tests that count calls clear the log after
 * building their nodes, so that construction does not show up in the result. The last test
 * installs its own tree and follows a destroyed window record through to the backend's quit.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/element_id.hpp"
#include "vyr/core/runtime/lifecycle.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/tree/tree_services.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/test_poster.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

// Window records are reached through free functions and not through `tree`, so a fresh tree alone
// would not drop them. They are reset on both sides of a test, inside the lifetime of the base
// fixture's tree.
class TreeWindows : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        windows_reset_for_tests();
    }
    void TearDown() override {
        windows_reset_for_tests();
        TreeTest::TearDown();
    }
    NodeId open(WindowSpec spec = {}) {
        auto r = tree->tree_open_window(spec);
        // ASSERT_TRUE needs a void function, so a failed open is only noted here and the test goes
        // on with kNullNodeId.
        EXPECT_TRUE(r.has_value());
        return r.value_or(kNullNodeId);
    }
};

TEST_F(TreeWindows, OpenWindowAddsARootWithTheSpecSize) {
    WindowSpec spec;
    spec.width = 300;
    spec.height = 200;
    spec.own_menu = true;
    NodeId w = open(spec);
    // The main root stays at index 0 and the opened window is appended behind it.
    ASSERT_EQ(tree->roots().size(), 2u);
    EXPECT_EQ(tree->roots()[1].id, w);
    EXPECT_EQ(tree->roots()[1].width, 300);
    EXPECT_EQ(tree->roots()[1].height, 200);
    // The second argument is the spec's own_menu, and the window is named by its packed node id
    // because that id has to identify it on the native side.
    EXPECT_EQ(log->texts("open_window"),
              (std::vector<std::string>{fmt::format("open_window({}, true)", node_id_pack(w))}));
    EXPECT_TRUE(tree->tree_native_view(w));
    EXPECT_EQ(tree->tree_node_kind(w), "vyr.container");
    EXPECT_TRUE(tree->tree_check_window(w));
}

// A refused native window must undo everything the open did first: no extra root, no extra live
// node.
TEST_F(TreeWindows, FailedNativeWindowLeavesTheTreeAsItWas) {
    log->open_window_ok = false;
    std::size_t live = tree->live_node_count();
    auto r = tree->tree_open_window(WindowSpec{});
    ASSERT_FALSE(r);
    EXPECT_EQ(tree->roots().size(), 1u);
    EXPECT_EQ(tree->live_node_count(), live);
    // The provisional slot comes back with a newer generation.
    NodeId next = view();
    // Reusing index 2 under a new generation keeps an id from the failed open from matching the
    // node that now sits in the slot.
    EXPECT_EQ(next.index, 2u);
    EXPECT_EQ(next.generation, 3u);
}

TEST_F(TreeWindows, WindowOperationsResolveTheRootAndIgnoreStaleIds) {
    NodeId w = open();
    // Taken while the id still resolves; the expected texts below need the view.
    NativeView v = view_of(w);
    // Closing only asks the native window. The root stays in the tree, which is why the calls
    // after it still reach the backend with the same id.
    tree->tree_close_window(w);
    tree->tree_activate_window(w);
    tree->tree_set_window_title(w, "Notes");
    tree->tree_window_command(w, WindowCommand{});
    log->window_frame = Rect{1, 2, 3, 4};
    EXPECT_EQ(tree->tree_window_frame(w), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(log->texts("close_window"), (std::vector<std::string>{fmt::format("close_window({})", v)}));
    EXPECT_EQ(log->texts("set_window_title"),
              (std::vector<std::string>{fmt::format("set_window_title({}, Notes)", v)}));
    EXPECT_EQ(log->count("activate_window"), 1u);
    EXPECT_EQ(log->count("window_command"), 1u);

    // From here on w is stale. The log is cleared after the removal, so whatever the removal
    // itself calls is not mistaken for one of the operations below.
    tree->tree_remove_root(w);
    log->clear();
    tree->tree_close_window(w);
    tree->tree_activate_window(w);
    tree->tree_set_window_title(w, "x");
    tree->tree_window_command(w, WindowCommand{});
    // A stale id gives an empty frame even though the backend still has one to report.
    EXPECT_FALSE(tree->tree_window_frame(w));
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(tree->tree_check_window(w).error(), "window is gone");
}

TEST_F(TreeWindows, CheckWindowAcceptsNoWindowAndTheMainRoot) {
    // The null id stands for "no window given" and passes; a live node that is no root fails with
    // the same error as a removed window.
    EXPECT_TRUE(tree->tree_check_window(kNullNodeId));
    EXPECT_TRUE(tree->tree_check_window(root));
    NodeId plain = wrapper();
    EXPECT_EQ(tree->tree_check_window(plain).error(), "window is gone");
}

TEST_F(TreeWindows, RootListRules) {
    NodeId a = wrapper();
    tree->tree_add_root(a, 10, 10);
    // Adding a root twice is ignored as a whole: the list stays at two entries and the first size,
    // 10, is kept.
    tree->tree_add_root(a, 20, 20);
    ASSERT_EQ(tree->roots().size(), 2u);
    EXPECT_EQ(tree->roots()[1].width, 10);

    NodeId b = wrapper();
    EXPECT_TRUE(tree->tree_mount_root(b, 900, 5, 5));
    // Unlike tree_add_root, mounting does not look for an existing entry: the list goes from 2 to
    // 3 to 4.
    EXPECT_TRUE(tree->tree_mount_root(b, 900, 5, 5));
    EXPECT_EQ(tree->roots().size(), 4u);
    // Forgetting drops both entries of b at once, 4 back to 2, but leaves the node itself alive.
    tree->tree_forget_root(b);
    EXPECT_EQ(tree->roots().size(), 2u);
    EXPECT_TRUE(tree->tree_contains(b));
}

// A wrapper has no native view, so the call walks down from it until it meets one. It passes
// through outer and b, reaches a and c, and stops there: inner lies below a and gets no call of
// its own.
TEST_F(TreeWindows, SetVisibleStopsAtTheNearestNativeViews) {
    NodeId outer = wrapper();
    NodeId a = view();
    NodeId inner = view();
    NodeId b = wrapper();
    NodeId c = view();
    tree->tree_append_child(root, outer);
    tree->tree_append_child(outer, a);
    tree->tree_append_child(a, inner);
    tree->tree_append_child(outer, b);
    tree->tree_append_child(b, c);
    log->clear();
    tree->tree_set_visible(outer, false);
    EXPECT_EQ(log->texts("set_visible"), (std::vector<std::string>{fmt::format("set_visible({}, false)", view_of(a)),
                                                                   fmt::format("set_visible({}, false)", view_of(c))}));
}

TEST_F(TreeWindows, PlatformOperationsReachTheBackend) {
    log->system_dark = true;
    EXPECT_TRUE(tree->tree_system_dark());
    EXPECT_EQ(tree->tree_theme_color(3)[0], 0.0);  // the dark answer
    log->system_dark = false;
    EXPECT_EQ(tree->tree_theme_color(3)[0], 1.0);
    log->reduce_motion = true;
    EXPECT_TRUE(tree->tree_reduce_motion());
    EXPECT_EQ(tree->tree_capability(200), 2);
    EXPECT_EQ(tree->tree_capability_fixed(), 1);  // code 33 on the recording table
    log->root_window_size = std::pair{7.0, 9.0};
    EXPECT_EQ(tree->tree_main_window_handles(), (std::pair{7.0, 9.0}));

    tree->tree_present(PresentationRequest{42, vyr::spec::DialogSpec{vyr::spec::DialogSpec::Message{}}});
    // The answer carries the id of the request, 42, and the backend is told to dismiss the dialog
    // with that id.
    tree->tree_dialog_respond(DialogAnswer{42});
    EXPECT_EQ(log->texts("present_dialog"), (std::vector<std::string>{"present_dialog(42)"}));
    EXPECT_EQ(log->texts("dismiss_dialog"), (std::vector<std::string>{"dismiss_dialog(42)"}));

    tree->tree_quit();
    EXPECT_EQ(log->count("quit"), 1u);
    tree->tree_ensure_shell_window(true);
    EXPECT_EQ(log->texts("keep_shell"), (std::vector<std::string>{"keep_shell(true)"}));
}

TEST_F(TreeWindows, BadgeAndProgressRules) {
    // A text badge is dropped before the backend, while a count of zero and a dot both go through,
    // hence 0 calls here and 2 after them.
    tree->tree_set_taskbar_badge(TaskbarBadge{std::string("new")});
    EXPECT_EQ(log->count("badge"), 0u);
    tree->tree_set_taskbar_badge(TaskbarBadge{std::uint32_t{0}});
    tree->tree_set_taskbar_badge(TaskbarBadge{TaskbarBadge::Dot{}});
    EXPECT_EQ(log->count("badge"), 2u);
    // The fraction is passed on for 2 but replaced by 0 for 1, so 0.5 arrives as 0 in the first
    // call.
    tree->tree_set_taskbar_progress(1, 0.5);
    tree->tree_set_taskbar_progress(2, 0.5);
    EXPECT_EQ(log->texts("progress"), (std::vector<std::string>{"progress(1, 0)", "progress(2, 0.5)"}));
}

// Only http, https and mailto pass, whatever the case of the scheme. Text without a scheme and
// empty text are refused like any other scheme.
TEST_F(TreeWindows, OpenUrlLaunchesOnlyWebAndMailLinks) {
    struct Case {
        const char* url;
        bool launched;
    };
    const Case cases[] = {
        {"https://example.com/a", true}, {"HTTP://example.com", true},   {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},   {"javascript:alert(1)", false}, {"ms-settings:display", false},
        {"editor://open", false},        {"no scheme at all", false},    {"", false},
    };
    for (const Case& c : cases) {
        log->clear();
        // Created anew for each case, so a refusal logged for one link is not counted for the
        // next.
        vyr::process::LogCapture capture;
        tree->tree_open_url(c.url);
        EXPECT_EQ(log->count("open_url"), c.launched ? 1u : 0u) << c.url;
        // The caller gets no error from a refusal; a single log line is the sign of it. Both sides
        // must agree, so a refused link without that line fails as well.
        EXPECT_EQ(capture.count_containing("refused to open a URL") == 1, !c.launched) << c.url;
    }
}

// The main root and other windows take different backend calls: the main one has its own, any
// other is named by its view. A removed window yields an error instead of reaching for either.
TEST_F(TreeWindows, SnapshotsOfTheMainRootAnOtherWindowAndAGoneOne) {
    log->snapshot = std::vector<std::uint8_t>{1, 2};
    EXPECT_TRUE(tree->tree_snapshot(root, {}));
    EXPECT_EQ(log->count("snapshot_main"), 1u);
    NodeId w = open();
    EXPECT_TRUE(tree->tree_snapshot(w, {}));
    EXPECT_EQ(log->texts("snapshot_for"), (std::vector<std::string>{fmt::format("snapshot_for({})", view_of(w))}));
    tree->tree_remove_root(w);
    EXPECT_EQ(tree->tree_snapshot(w, {}).error(), "window is gone");
}

TEST_F(TreeWindows, ToolbarItemsNeedAResolvedWindowAndRegisterFamilies) {
    auto changes = std::make_shared<ToolbarChanges>();
    ToolbarItemSpec item;
    item.id = "vyr::search:box";
    changes->changes.emplace_back(std::in_place_type<toolbar::Insert>, toolbar::Insert{0, item});
    changes->changes.emplace_back(std::in_place_type<toolbar::Remove>, toolbar::Remove{"old:one"});
    // A live node that is not a window resolves to nothing and gives 0.
    EXPECT_EQ(tree->tree_set_toolbar_items(wrapper(), changes), 0);
    EXPECT_EQ(tree->tree_set_toolbar_items(root, changes), 1);
    // The family is the id without its last part: "vyr::search:box" gives "vyr::search", the
    // double colon staying inside the name. Removing "old:one" registers no family.
    EXPECT_EQ(tree->tree_element_ids(), (std::vector<std::string>{"vyr::search"}));
    EXPECT_TRUE(tree->tree_toolbar_command(root, ToolbarUpdate{toolbar::Focus{"vyr::search:box"}}));
    EXPECT_FALSE(tree->tree_toolbar_command(wrapper(), ToolbarUpdate{toolbar::Focus{"x"}}));
    // Only the command for the root got through; the one for the wrapper stopped in the tree.
    EXPECT_EQ(log->count("toolbar_command"), 1u);
}

// ---------------------------------------------------------------------------
// Element ids on nodes

using TreeElementIds = TreeWindows;

// The whole log is compared, so the order counts too: the name is set first and the tooltip is
// sent again after it.
TEST_F(TreeElementIds, SettingAnIdNamesTheNativeViewAndReappliesItsTooltip) {
    NodeId b = view("vyr.button");
    tree->tree_append_child(root, b);
    tree->tree_set_tooltip(b, "Save the file");
    log->clear();
    tree->tree_set_element_id(b, "document_tab:a");
    EXPECT_EQ(log->texts(), (std::vector<std::string>{fmt::format("accessibility({}, document_tab:a)", view_of(b)),
                                                      fmt::format("tooltip({}, Save the file)", view_of(b))}));
    EXPECT_EQ(tree->tree_element_id_of(b), "document_tab:a");
    EXPECT_EQ(tree->tree_accessibility_record(b)->name, "document_tab:a");
}

TEST_F(TreeElementIds, FamiliesAreListedOnceAndStaleNodesAreIgnored) {
    NodeId a = view(), b = view(), c = wrapper();
    tree->tree_set_element_id(a, "document_tab:a");
    tree->tree_set_element_id(b, "document_tab:b");
    tree->tree_set_second_element_id(c, "vyr::search");
    // "document_tab:a" and "document_tab:b" share one entry, and a second id is listed beside the
    // element ids although it is not returned as one.
    EXPECT_EQ(tree->tree_element_ids(), (std::vector<std::string>{"document_tab", "vyr::search"}));
    EXPECT_FALSE(tree->tree_element_id_of(c));  // the second id is not the element id
    tree->tree_append_child(root, a);
    // The detach makes a stale, so the new id below changes nothing and the old one can no longer
    // be read.
    tree->tree_detach(a);
    log->clear();
    tree->tree_set_element_id(a, "gone");
    EXPECT_TRUE(log->calls.empty());
    EXPECT_FALSE(tree->tree_element_id_of(a));
}

TEST_F(TreeElementIds, FindPrefersTheFocusedWindow) {
    NodeId in_main = view();
    tree->tree_append_child(root, in_main);
    NodeId second = open();
    NodeId holder = wrapper();
    tree->tree_append_child(second, holder);
    NodeId in_second = view();
    tree->tree_append_child(holder, in_second);
    tree->tree_set_element_id(in_main, "editor");
    // A second id is found by the same search as an element id.
    tree->tree_set_second_element_id(in_second, "editor");
    // With in_main at the lower index, a plain walk in index order would find it first. Getting
    // in_second below can therefore only come from the focused window.
    ASSERT_LT(in_main.index, in_second.index);

    // No window records: the main root is preferred.
    EXPECT_EQ(tree->tree_find_by_element_id("editor"), in_main);
    auto owner = vyr::reactive::reactive_root_owner();
    window_record_register(window_id_of(root), std::nullopt, false, owner);
    window_record_register(window_id_of(second), std::nullopt, false, owner);  // the active one
    EXPECT_EQ(tree->tree_find_by_element_id("editor"), in_second);
    window_activate(window_id_of(root));
    EXPECT_EQ(tree->tree_find_by_element_id("editor"), in_main);
    // Ids are compared whole; "edit" is no match for "editor".
    EXPECT_FALSE(tree->tree_find_by_element_id("edit"));
}

TEST_F(TreeElementIds, AMatchOutsideEveryWindowIsTheFallback) {
    NodeId detached = wrapper();
    NodeId inner = view();
    tree->tree_append_child(detached, inner);
    tree->tree_set_element_id(inner, "stepper");
    // No root lies above this node, yet it is still returned because no window holds a better
    // match.
    EXPECT_EQ(tree->tree_find_by_element_id("stepper"), inner);
}

TEST_F(TreeWindows, AbsoluteFrameAddsTheOriginsOfNativeAncestorsOnly) {
    NodeId outer = view("vyr.container", std::make_shared<PlaceAt>(Rect{5, 5, 100, 100}));
    NodeId plain = wrapper(std::make_shared<PlaceAt>(Rect{7, 7, 60, 60}));
    NodeId inner = view("vyr.container", std::make_shared<PlaceAt>(Rect{1, 2, 30, 40}));
    NodeId leaf = view();
    NodeId holder = wrapper(std::make_shared<PlaceAt>(Rect{10, 20, 200, 200}));
    tree->tree_append_child(root, holder);
    tree->tree_append_child(holder, outer);
    tree->tree_append_child(outer, plain);
    tree->tree_append_child(plain, inner);
    tree->tree_append_child(inner, leaf);
    run_layout();
    std::optional<Rect> own = tree->tree_node_frame(leaf);
    std::optional<Rect> at_inner = tree->tree_node_frame(inner);
    std::optional<Rect> at_outer = tree->tree_node_frame(outer);
    ASSERT_TRUE(own && at_inner && at_outer);
    // Frames are relative to the nearest native ancestor: the view-less wrappers add their offsets there.
    EXPECT_EQ(*own, (Rect{1, 2, 30, 40}));
    // The wrapper between outer and inner has no view, so its offset is folded in: 5 + 7 = 12 on
    // both axes.
    EXPECT_EQ(*at_inner, (Rect{12, 12, 60, 60}));
    EXPECT_EQ(*at_outer, (Rect{10, 20, 200, 200}));
    // Sums the native origins up to the root: x is 1 + 12 + 10 = 23 and y is 2 + 12 + 20 = 34.
    // Adding the wrappers' offsets again would count them twice. The size is the leaf's own.
    EXPECT_EQ(with_tree_absolute_frame(leaf), (Rect{23, 34, 30, 40}));
    EXPECT_EQ(with_tree_root_frame(), tree->tree_node_frame(root));
    // A node that hangs under no root and was not laid out has no frame.
    EXPECT_FALSE(with_tree_absolute_frame(wrapper()));
}

// ---------------------------------------------------------------------------
// The last window's destruction ends the loop through the tree.

TEST(TreeQuit, DestroyingTheMainWindowRecordReachesTheBackendQuit) {
    install_context_hooks();
    auto& poster = vyr::reactive::testing::TestPoster::install();
    lifecycle_reset_for_tests();
    windows_reset_for_tests();
    // Shared with the backend, which moves into the tree, so the calls can still be read here.
    auto log = std::make_shared<RecordingBackend::Log>();
    tree_install(tree_new(std::make_unique<RecordingBackend>(log), 1, 800, 600));
    NodeId root = with_tree_root();
    // A child owner, because destroying a window disposes the owner it was mounted with; the root
    // owner must survive that.
    auto owner = vyr::reactive::reactive_create_child_owner_of(vyr::reactive::reactive_root_owner());
    window_mount(window_id_of(root), owner);
    window_destroy(window_id_of(root));
    // The quit is checked only after the posted work has run.
    poster.run_pending();
    EXPECT_EQ(log->count("quit"), 1u);
    windows_reset_for_tests();
    lifecycle_reset_for_tests();
    tree_uninstall_for_tests();
}

}  // namespace
