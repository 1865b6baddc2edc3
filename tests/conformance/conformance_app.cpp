// A small application built for testing: it registers a handful of conformance
// cases and a test host that mounts each gui case's view, and otherwise starts
// like the editor does, so the runner can be driven over the automation protocol.

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vyr/core/runtime/conformance.hpp"
#include "vyr/core/runtime/app.hpp"
#include "vyr/core/tree/layout.hpp"
#include "vyr/core/tree/mount.hpp"
#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/runtime/startup.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/tree/tree_types.hpp"
#include "vyr/core/tree/tree_view.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/process/registration.hpp"
#include "vyr/winui/views.hpp"

namespace {

using vyr::core::CaseKind;
using vyr::core::ConformanceCase;
using vyr::core::NodeId;
using vyr::core::Task;
using vyr::core::TestDriver;
using vyr::core::TestOutcome;
namespace ts = vyr::core::test_step;
namespace ev = vyr::core::ev;

// Children one below the other, each as wide as the column.
class Column final : public vyr::core::LayoutBehaviour {
public:
    // Widest child by sum of heights: children of 50x20 and 80x30 give 80x50. The height is left
    // open in the proposal, so a child reports the height it wants at this width.
    vyr::core::Size measure(vyr::core::LayoutContext& context, const std::vector<NodeId>& children,
                            const vyr::core::LayoutProposal& proposal) override {
        vyr::core::Size total;
        for (NodeId child : children) {
            vyr::core::Size s = context.measure_child(child, {proposal.width, std::nullopt});
            total.width = std::max(total.width, s.width);
            total.height += s.height;
        }
        return total;
    }
    // Measures again because the final width may differ from the proposed one, and a child's
    // height can depend on it. Heights 20 and 30 give y 0 and 20. Positions start at 0, not at the
    // origin of bounds.
    void arrange(vyr::core::LayoutContext& context, const std::vector<NodeId>& children,
                 const vyr::core::Rect& bounds) override {
        double y = 0;
        for (NodeId child : children) {
            vyr::core::Size s = context.measure_child(child, {bounds.width, std::nullopt});
            context.place_child(child, vyr::core::Rect{0, y, bounds.width, s.height});
            y += s.height;
        }
    }
};

// Where the test host mounts the running case's view, and the running case's
// own content below it.
NodeId& host_node() {
    // Null until the root view has been built. The runner hook mounts below this node, so the
    // build has to come first.
    static NodeId node = vyr::core::kNullNodeId;
    return node;
}
NodeId& case_node() {
    // Null while no case content is mounted, which tells the hook that there is nothing to detach.
    static NodeId node = vyr::core::kNullNodeId;
    return node;
}

// Mounts a node and gives it the id by which the test steps find it, such as add in tap("add").
NodeId mount(NodeId parent, std::string_view kind, std::any props, std::string id) {
    NodeId node = vyr::core::piece_mount_node(parent, kind, props, vyr::core::TextStyle{});
    vyr::core::with_tree([&](vyr::core::TreeOps& tree) { tree.tree_set_element_id(node, std::move(id)); });
    return node;
}

// The count is the label's value; its text is what the label shows and what the
// automation snapshot reads.
void show_count(NodeId label, int count) {
    std::string text = std::to_string(count);
    vyr::core::with_tree([&](vyr::core::TreeOps& tree) {
        // The number value takes a copy of the text and has to come first, because the next line
        // moves the text away.
        tree.tree_set_number_value(label, count, text);
        tree.tree_update_node(label, vyr::winui::patches::Label{vyr::winui::patches::Text{std::move(text)}}, true);
    });
}

// A button that counts its presses into a label.
void counter_view(NodeId parent) {
    NodeId count = mount(parent, "vyr.label", vyr::winui::LabelProps{.text = "0"}, "count");
    NodeId button = mount(parent, "vyr.button", vyr::winui::ButtonProps{.title = "Add one"}, "add");
    // Shared with the event handler, which outlives this function and keeps the count alive.
    auto presses = std::make_shared<int>(0);
    // The label already shows 0 from its props; this also sets its number value before the first
    // press.
    show_count(count, 0);
    vyr::core::with_tree([&](vyr::core::TreeOps& tree) {
        tree.tree_add_event_handlers(button,
                                     vyr::core::make_event_handler([count, presses](const vyr::core::NativeEvent& e) {
                                         // Other events are ignored. The count goes up before it
                                         // is shown, so the first click shows 1.
                                         if (e.get_if<ev::Click>()) show_count(count, ++*presses);
                                     }));
    });
}

// A tree of two groups; expanding one shows its rows and names it in a label.
struct Shelf {
    // Entries lie in one flat list and refer to their children by key. The name is also what
    // resolve_row matches and what the row's element id is made from.
    struct Entry {
        std::uint64_t key;
        std::string name;
        std::vector<std::uint64_t> children;
    };
    std::vector<Entry> entries{
        {1, "fruit", {11, 12}}, {2, "herbs", {21}}, {11, "apple", {}}, {12, "pear", {}}, {21, "basil", {}}};
    std::vector<std::uint64_t> top{1, 2};
    // An ordered set, so the names in the label follow key order: opening herbs and then fruit
    // still gives "fruit herbs".
    std::set<std::uint64_t> expanded;
    // Returns null for an unknown key, which in_key_set and the event handler use as their
    // membership test.
    const Entry* find(std::uint64_t key) const {
        for (const Entry& e : entries)
            if (e.key == key) return &e;
        return nullptr;
    }
    // No parent means the top level, and an unknown parent has no children. The empty vector is
    // static because a reference to it is returned.
    const std::vector<std::uint64_t>& children_of(std::optional<std::uint64_t> parent) const {
        static const std::vector<std::uint64_t> none;
        if (!parent) return top;
        const Entry* e = find(*parent);
        return e ? e->children : none;
    }
};

void tree_view(NodeId parent) {
    // Held by every callback below, so the model lives as long as the tree that uses it.
    auto shelf = std::make_shared<Shelf>();
    NodeId opened = mount(parent, "vyr.label", vyr::core::props::StyledText{.text = "none"}, "opened");
    NodeId tree = mount(parent, "vyr.tree", vyr::winui::TreeProps{.row_height = 32}, "shelf");
    auto spec = std::make_shared<vyr::core::TreeViewSpec>();
    spec->child_count = [shelf](std::optional<std::uint64_t> parent) { return shelf->children_of(parent).size(); };
    spec->child_key = [shelf](std::optional<std::uint64_t> parent, std::uint64_t i) {
        // at() throws for an index beyond the child count instead of reading past the end.
        return shelf->children_of(parent).at(i);
    };
    spec->in_key_set = [shelf](std::uint64_t key) { return shelf->find(key) != nullptr; };
    spec->expanded = [shelf](std::uint64_t key) { return shelf->expanded.contains(key); };
    // Expects a key that in_key_set accepts, since the result of find is used directly.
    spec->label = [shelf](std::uint64_t key) { return shelf->find(key)->name; };
    // Turns the row name used in a test step into its key: "fruit" gives 1. A name not on the
    // shelf gives no key.
    spec->resolve_row = [shelf](const std::string& row) -> std::optional<std::uint64_t> {
        for (const Shelf::Entry& e : shelf->entries)
            if (e.name == row) return e.key;
        return std::nullopt;
    };
    spec->build_cell = [shelf](std::uint64_t key, NodeId cell) -> vyr::core::RowRebind {
        const std::string& name = shelf->find(key)->name;
        // The id is built from the name, so pear becomes row-pear, the id the test body looks for.
        mount(cell, "vyr.label", vyr::core::props::StyledText{.text = name}, "row-" + name);
        return {};
    };
    vyr::core::with_tree([&](vyr::core::TreeOps& t) {
        t.tree_create_treeview(tree, spec);
        t.tree_add_event_handlers(
            tree, vyr::core::make_event_handler([shelf, tree, opened](const vyr::core::NativeEvent& e) {
                const auto* row = e.get_if<ev::TreeRowExpanded>();
                // Skips other events and keys that are not on the shelf, so the lookups below
                // always find an entry.
                if (!row || !shelf->find(row->row)) return;
                // The shelf changes before the tree is told, because the spec's callbacks answer
                // from the shelf and must already give the new state.
                if (row->expanded) shelf->expanded.insert(row->row);
                else shelf->expanded.erase(row->row);
                std::string names;
                for (std::uint64_t key : shelf->expanded) names += (names.empty() ? "" : " ") + shelf->find(key)->name;
                vyr::core::with_tree([&](vyr::core::TreeOps& t2) {
                    t2.tree_treeview_update_node_flag(tree, row->row, row->expanded);
                    t2.tree_update_node(
                        opened, vyr::core::patch::StyledText{vyr::core::patch::Text{names.empty() ? "none" : names}},
                        true);
                });
            }));
    });
}

// A step gives back a failure or nothing, and the first failure ends the test. Opening fruit must
// show pear, while basil stays missing because herbs is still closed.
Task<TestOutcome> expands_a_group(TestDriver drive) {
    if (auto e = co_await drive(ts::assert_visible("row-fruit"))) co_return e;
    if (auto e = co_await drive(ts::expand("shelf", "fruit", true))) co_return e;
    if (auto e = co_await drive(ts::assert_text("opened", "fruit"))) co_return e;
    if (auto e = co_await drive(ts::assert_visible("row-pear"))) co_return e;
    co_return co_await drive(ts::assert_missing("row-basil"));
}

// Two taps, so the label has to go from 0 to 2. A handler that ran once or twice per tap by
// mistake would end at another number.
Task<TestOutcome> taps_twice(TestDriver drive) {
    if (auto e = co_await drive(ts::tap("add"))) co_return e;
    if (auto e = co_await drive(ts::tap("add"))) co_return e;
    co_return co_await drive(ts::assert_text("count", "2"));
}
// Fails on purpose: nothing is tapped, so the label shows 0 and never 7. It gives the runner a
// failing case to report.
Task<TestOutcome> expects_wrong_text(TestDriver drive) { co_return co_await drive(ts::assert_text("count", "7")); }
// An empty outcome is a pass.
Task<TestOutcome> passes(TestDriver) { co_return std::nullopt; }
Task<TestOutcome> opens_a_url(TestDriver drive) {
    // The URL has to be opened before the step that asks for it.
    vyr::core::with_tree_open_url("https://example.org/conformance");
    co_return co_await drive(ts::assert_opened_url("https://example.org/conformance"));
}

// Wraps a plain coroutine function in the shared form that a case stores.
std::shared_ptr<const vyr::core::TestBody> body(Task<TestOutcome> (*f)(TestDriver)) {
    return std::make_shared<const vyr::core::TestBody>(f);
}
std::shared_ptr<const std::function<void(NodeId)>> counter_setup() {
    return std::make_shared<const std::function<void(NodeId)>>(counter_view);
}

void counter_taps(ConformanceCase& c) {
    c.name = "counter_taps";
    c.proves = {"kind:vyr.button", "taps reach the button"};
    c.setup = counter_setup();
    c.body = body(taps_twice);
}
void counter_wrong_text(ConformanceCase& c) {
    c.name = "counter_wrong_text";
    c.setup = counter_setup();
    c.body = body(expects_wrong_text);
}
// The body passes at once, so the result depends on whether the required capability is there. No
// setup is given, so the host mounts nothing.
void needs_animated_images(ConformanceCase& c) {
    c.name = "needs_animated_images";
    c.required = {31};  // Lottie
    c.body = body(passes);
}
// The test itself checks nothing; the case exists for its view and the shot named here.
void shows_counter(ConformanceCase& c) {
    c.name = "shows_counter";
    c.shots = {"counter"};
    c.setup = counter_setup();
    c.body = body(passes);
}
void tree_expands(ConformanceCase& c) {
    c.name = "tree_expands";
    c.proves = {"kind:vyr.tree"};
    c.required = {25};  // Tree
    c.setup = std::make_shared<const std::function<void(NodeId)>>(tree_view);
    c.body = body(expands_a_group);
}
void captures_urls(ConformanceCase& c) {
    c.name = "captures_urls";
    // Needs no view, so there is no setup, and the body works without any element ids.
    c.kind = CaseKind::Headless;
    c.body = body(opens_a_url);
}

}  // namespace

// clang-format off
VYR_REGISTER(vyr::core::ConformanceCases, vyr::core::ConformanceRegistration{"vyr_conformance_app::cases", counter_taps})
VYR_REGISTER(vyr::core::ConformanceCases, vyr::core::ConformanceRegistration{"vyr_conformance_app::cases", counter_wrong_text})
VYR_REGISTER(vyr::core::ConformanceCases, vyr::core::ConformanceRegistration{"vyr_conformance_app::cases", needs_animated_images})
VYR_REGISTER(vyr::core::ConformanceCases, vyr::core::ConformanceRegistration{"vyr_conformance_app::cases", shows_counter})
VYR_REGISTER(vyr::core::ConformanceCases, vyr::core::ConformanceRegistration{"vyr_conformance_app::cases", captures_urls})
VYR_REGISTER(vyr::core::ConformanceCases, vyr::core::ConformanceRegistration{"vyr_conformance_app::cases", tree_expands})
// clang-format on

namespace {

// The test host: each case begins on a fresh view of its own. The previous
// case's content goes with its subtree; the next is built in a column of its own.
void install_test_host() {
    vyr::core::conformance_runner_hook_set(std::make_shared<const std::function<void()>>([] {
        // The stored node is reset to null before the detach. If the next case has no setup, the
        // hook returns early and a later run does not detach the same node twice.
        if (NodeId previous = std::exchange(case_node(), vyr::core::kNullNodeId); !previous.is_null())
            vyr::core::with_tree([&](vyr::core::TreeOps& tree) { tree.tree_detach(previous); });
        auto setup = vyr::core::conformance_running_case_setup();
        // Covers both a case without a setup and one that holds an empty function, which would
        // throw when called.
        if (!setup || !*setup) return;
        // Stored before the setup runs, so the content is known to the next run of the hook and
        // can be removed by it.
        case_node() =
            vyr::core::layout_node_mount(host_node(), std::make_shared<Column>(), vyr::core::TextStyle{}, false);
        (*setup)(case_node());
    }));
}

vyr::core::RootView root_view() {
    // The hook is installed here but reads host_node when it runs, so it may be set before the
    // build below fills that node in.
    install_test_host();
    vyr::core::View column;
    column.build = [](NodeId parent) {
        host_node() = vyr::core::layout_node_mount(parent, std::make_shared<Column>(), vyr::core::TextStyle{}, false);
        return host_node();
    };
    vyr::core::RootView root;
    root.inner = std::move(column);
    return root;
}

vyr::core::AppDescriptor descriptor() {
    vyr::core::AppDescriptor d;
    d.window_title = "Vyr Conformance";
    d.app_name = "Vyr Conformance";
    return d;
}

}  // namespace

int main() {
    try {
        // root_view is handed over as a function and not called here. The result of run_app
        // becomes the exit code.
        return vyr::core::run_app(descriptor(), root_view);
    } catch (const std::exception& error) {
        // A standard exception ends as one line on stderr and exit code 1, so whoever started the
        // program sees a failure.
        std::fprintf(stderr, "vyr-conformance-app: %s\n", error.what());
    }
    return 1;
}
