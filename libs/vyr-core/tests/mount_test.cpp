/*
 * Mounts a native piece and a layout node into a tree and checks how mounting interleaves with an
 * event raised while the native view is being created. A backend wrapper delivers that event and
 * passes the real work on to a RecordingBackend, whose shared log shows the order of the calls.
 * The hooks and the tree must be installed before anything is mounted, and the event handler must
 * be on the root before the piece is created. The tree belongs to the thread, so the test takes it
 * down at the end.
 */
#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/mount.hpp"
#include "vyr/process/panic.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {
// A backend whose view creation reports an event for the new node at once.
class ReportingBackend final : public Backend {
public:
    // The tree takes ownership of the backend, so the log is shared: the test keeps its own
    // pointer and can still read the calls.
    explicit ReportingBackend(std::shared_ptr<RecordingBackend::Log> log) : inner_(log) {}
    NativeView create_native_view(std::string_view kind, const std::any& p, NativeViewKey key) override {
        (void)key;
        // Delivered before the inner backend has made the view, so at this moment the caller has
        // no view to insert. The event names no target node; the test below expects it at the
        // root's handlers.
        tree_event_deliver(kNoTarget, NativeEvent{ev::Submit{}});
        return inner_.create_native_view(kind, p, key);
    }
    // From here on each call goes to the inner backend unchanged, so the log reads as if the
    // recording backend were used directly.
    void update_native_view(NativeView v, std::string_view k, const std::any& p,
                            const std::optional<AnimationSpec>& a) override {
        inner_.update_native_view(v, k, p, a);
    }
    void destroy_native_view(NativeView v) override { inner_.destroy_native_view(v); }
    void call_kind_hook(std::string_view k, NativeView v) override { inner_.call_kind_hook(k, v); }
    void insert_child(NativeView p, NativeView c, std::size_t i) override { inner_.insert_child(p, c, i); }
    void remove_child(NativeView p, NativeView c) override { inner_.remove_child(p, c); }
    Size measure_view(NativeView v, std::string_view k, const LayoutProposal& p) override {
        return inner_.measure_view(v, k, p);
    }
    std::optional<double> measure_height_for_width(NativeView v, std::string_view k, double h) override {
        return inner_.measure_height_for_width(v, k, h);
    }
    void set_frame(NativeView v, const Rect& f, const std::optional<AnimationSpec>& a) override {
        inner_.set_frame(v, f, a);
    }
    void set_size(NativeView v, double w, double h) override { inner_.set_size(v, w, h); }
    void set_scroll_extent(NativeView v, double w, double h) override { inner_.set_scroll_extent(v, w, h); }
    void scroll_to(NativeView v, const Rect& r, bool a) override { inner_.scroll_to(v, r, a); }
    void set_layout_direction(NativeView v, std::string_view k, LayoutDirection d) override {
        inner_.set_layout_direction(v, k, d);
    }
    void set_opacity(NativeView v, double o, const std::optional<AnimationSpec>& a) override {
        inner_.set_opacity(v, o, a);
    }
    void set_transform(NativeView v, const Transform& t, const std::optional<AnimationSpec>& a) override {
        inner_.set_transform(v, t, a);
    }
    FrameRequestHandle request_frame(NativeView v, FrameCallback c) override {
        return inner_.request_frame(v, std::move(c));
    }
    void paint_canvas(NativeView v, const std::shared_ptr<const PaintCommands>& c, double w, double h) override {
        inner_.paint_canvas(v, c, w, h);
    }
    double text_scale() override { return inner_.text_scale(); }
    void set_focusable(NativeView v, NativeViewKey k, bool f) override { inner_.set_focusable(v, k, f); }
    void trap_focus(NativeView v, NativeViewKey k, bool t) override { inner_.trap_focus(v, k, t); }
    void set_inert(NativeView v, NativeViewKey k, bool i) override { inner_.set_inert(v, k, i); }
    void add_gesture(NativeView v, NativeViewKey k, std::uint8_t g) override { inner_.add_gesture(v, k, g); }
    std::uint8_t primary_input_kind() override { return inner_.primary_input_kind(); }
    bool show_popover(NativeView a, NativeView c, double w, double h, NativeViewKey k) override {
        return inner_.show_popover(a, c, w, h, k);
    }
    void dismiss_popover(NativeView c) override { inner_.dismiss_popover(c); }
    void set_tooltip(NativeView v, std::string_view t) override { inner_.set_tooltip(v, t); }
    NativeAccessibilityInfo accessibility_info(NativeView v) override { return inner_.accessibility_info(v); }
    NativeHitInfo native_hit_info(NativeView v) override { return inner_.native_hit_info(v); }

private:
    RecordingBackend inner_;
};
}  // namespace

TEST(Mount, WithoutATreeTheHelpersStop) {
    try {
        // The missing tree is noticed before the id is looked up, so the id need not belong to a
        // real node.
        layout_node_mount(NodeId{1, 1}, default_layout_behaviour(), TextStyle{}, false);
        // Reached only if the call returns, which would mean that the missing tree went unnoticed.
        ADD_FAILURE();
    } catch (const vyr::Panic& p) {
        EXPECT_EQ(p.message(), "vyr: no tree installed on this thread");
    }
}

TEST(Mount, OperationsQueuedDuringCreationRunBeforeTheNodeIsAppended) {
    install_context_hooks();
    auto log = std::make_shared<RecordingBackend::Log>();
    // The 1 passed here is the root's native view: it comes back as the parent in the insert
    // record below.
    tree_install(tree_new(std::make_unique<ReportingBackend>(log), 1, 800, 600));
    NodeId root = with_tree_root();
    // The event the creation raised reaches the root's handlers; they count the
    // root's children at that moment.
    std::vector<std::size_t> children_seen;
    with_tree([&](TreeOps& t) {
        t.tree_add_event_handlers(
            root, make_event_handler([&](const NativeEvent&) {
                // The handler opens the tree again by itself, so it must run at a point where the
                // tree can be entered.
                children_seen.push_back(with_tree([&](TreeOps& u) { return u.tree_child_count(root); }));
            }));
    });
    NodeId node = piece_mount_node(root, "vyr.piece.webview", std::any{}, TextStyle{});
    // One entry means the handler ran once; the 0 means the new node was not yet among the root's
    // children. Had the event waited until after the append, the entry would be 1.
    EXPECT_EQ(children_seen, (std::vector<std::size_t>{0}));
    EXPECT_EQ(with_tree([&](TreeOps& t) { return t.tree_parent(node); }), root);
    EXPECT_TRUE(with_tree([&](TreeOps& t) { return t.tree_native_view(node); }).has_value());
    // The view is created first and then inserted as 100 into parent 1 at index 0. The event
    // leaves no trace among the backend calls.
    EXPECT_EQ(log->texts(), (std::vector<std::string>{"create(vyr.piece.webview, 100)", "insert(1, 100, 0)"}));

    // A layout node has no native view, yet it is a full child of the tree, so the root's count
    // rises to 2.
    NodeId layout = layout_node_mount(root, default_layout_behaviour(), TextStyle{}, true);
    EXPECT_EQ(with_tree([&](TreeOps& t) { return t.tree_native_view(layout); }), std::nullopt);
    EXPECT_EQ(with_tree([&](TreeOps& t) { return t.tree_node_kind(layout); }), "vyr.layout");
    EXPECT_EQ(with_tree([&](TreeOps& t) { return t.tree_child_count(root); }), 2u);
    // The handler refers to locals of this function, and the test above needs a thread without a
    // tree.
    tree_uninstall_for_tests();
}
