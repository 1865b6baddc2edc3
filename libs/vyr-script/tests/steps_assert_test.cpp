// Element assertions, focus and the accessibility audit, over a tree on the
// recording backend whose native answers each test sets.

#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/services.hpp"

namespace {

using namespace vyr::script;
using vyr::core::NativeAccessibilityInfo;
using vyr::core::NodeId;
namespace sp = vyr::script_protocol;
namespace ks = vyr::script_protocol::steps;
namespace props = vyr::core::props;

// Children one under the other, each at its measured size.
class Column final : public vyr::core::LayoutBehaviour {
public:
    vyr::core::Size measure(vyr::core::LayoutContext& c, const std::vector<NodeId>& children,
                            const vyr::core::LayoutProposal&) override {
        vyr::core::Size total;
        for (NodeId child : children) {
            vyr::core::Size s = c.measure_child(child, {});
            total.width = std::max(total.width, s.width);
            total.height += s.height;
        }
        return total;
    }
    void arrange(vyr::core::LayoutContext& c, const std::vector<NodeId>& children, const vyr::core::Rect&) override {
        double y = 0;
        for (NodeId child : children) {
            vyr::core::Size s = c.measure_child(child, {});
            c.place_child(child, vyr::core::Rect{0, y, s.width, s.height});
            y += s.height;
        }
    }
};

class AssertSteps : public vyr::core::testing::TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        script_services() = {};
        // The root lays out its first child only: the elements share one holder.
        holder = wrapper(std::make_shared<Column>());
        tree->tree_append_child(root, holder);
    }
    // An element on the root with this size and content properties.
    NodeId element(std::string id, vyr::core::Size size = {120, 40}, std::any properties = {}) {
        NodeId node = tree->tree_create_node("vyr.label", properties, nullptr, vyr::core::TextStyle{}, true, false,
                                             vyr::reactive::reactive_root_owner());
        tree->tree_append_child(holder, node);
        log->sizes[view_of(node)] = size;
        run_layout();
        EXPECT_TRUE(tree->tree_node_frame(node)) << id;
        tree->tree_set_element_id(node, id);
        return node;
    }
    // What the node's native peer answers.
    NativeAccessibilityInfo& peer(NodeId node) {
        NativeAccessibilityInfo& info = log->a11y_infos[view_of(node)];
        info.present = true;
        return info;
    }
    ScriptResponse run(sp::Step step) { return run_step_with_evidence(std::move(step), 1); }
    NodeId holder;
};

struct Expect {
    bool ok;
    std::string error;  // empty: none
};

void check(const ScriptResponse& r, const Expect& e, const std::string& what) {
    EXPECT_EQ(r.ok, e.ok) << what << ": " << r.error.value_or("");
    EXPECT_EQ(r.error.value_or(""), e.error) << what;
    if (!r.ok) {
        EXPECT_TRUE(r.retryable) << what;
    }
}

TEST_F(AssertSteps, VisibleMissingAndHidden) {
    element("shown");
    NodeId flat = element("flat", {0, 40});
    peer(flat).shown = true;  // a zero-height frame is hidden whatever the peer says
    NodeId behind = element("behind");
    peer(behind).shown = false;
    NodeId unread = element("unread");
    log->a11y_infos[view_of(unread)].shown = false;  // not present: the peer said nothing

    struct Case {
        sp::Step step;
        Expect expect;
    } cases[] = {
        {ks::AssertVisible{"shown"}, {true, ""}},
        {ks::AssertVisible{"flat"}, {false, "\"flat\" has no visible frame"}},
        {ks::AssertVisible{"absent"}, {false, "no element \"absent\""}},
        {ks::AssertMissing{"absent"}, {true, ""}},
        {ks::AssertMissing{"shown"}, {false, "element \"shown\" is present"}},
        {ks::AssertHidden{"absent"}, {true, ""}},
        {ks::AssertHidden{"flat"}, {true, ""}},
        {ks::AssertHidden{"behind"}, {true, ""}},
        {ks::AssertHidden{"shown"}, {false, "element \"shown\" is shown"}},
        {ks::AssertHidden{"unread"}, {false, "element \"unread\" is shown"}},
    };
    for (const Case& c : cases)
        check(run(c.step), c.expect,
              fmt::format("{} {}", sp::step_op_name(c.step), sp::step_element_ids(c.step).front()));
}

TEST_F(AssertSteps, TextAndValue) {
    element("title", {120, 40}, props::TextFlags{"Save \u2068a.txt\u2069", true, true});
    NodeId slider = element("zoom");
    tree->tree_set_number_value(slider, 2.6, "2.6");
    struct Case {
        sp::Step step;
        Expect expect;
    } cases[] = {
        {ks::AssertText{"title", "Save a.txt", {}, {}, {}}, {true, ""}},
        {ks::AssertText{"title", "Save \u2068a.txt\u2069", {}, {}, {}}, {true, ""}},
        {ks::AssertText{"title", {}, {}, {}, {}}, {false, "\"title\": expected \"\", found \"Save a.txt\""}},
        {ks::AssertText{"zoom", "2.5", {}, {}, {}}, {false, "\"zoom\": expected \"2.5\", found \"2.6\""}},
        {ks::AssertText{"absent", "x", {}, {}, {}}, {false, "no element \"absent\""}},
        {ks::AssertValue{"title", "Save a.txt"}, {true, ""}},
        {ks::AssertValue{"title", true}, {true, ""}},
        {ks::AssertValue{"title", false},
         {false, "\"title\": expected false, probe text=\"Save \u2068a.txt\u2069\" value=0 flag=true"}},
        {ks::AssertValue{"zoom", 3}, {true, ""}},
        {ks::AssertValue{"zoom", 2.1}, {false, "\"zoom\": expected 2.1, probe text=\"2.6\" value=2.6 flag=false"}},
        {ks::AssertValue{"zoom", nullptr}, {false, "\"zoom\": expected null, probe text=\"2.6\" value=2.6 flag=false"}},
    };
    for (const Case& c : cases) check(run(c.step), c.expect, c.expect.error);
    tree->tree_set_number_value(slider, 2.5, "2.5");
    EXPECT_FALSE(run(ks::AssertValue{"zoom", 3}).ok) << "2.5 is not below 0.5 away from 3";
}

TEST_F(AssertSteps, FrameAgainstTheTreeAndTheNativeBounds) {
    NodeId panel = element("panel", {120, 40});
    NodeId button = element("button", {50, 20});
    const vyr::core::Rect panel_frame = *tree->tree_node_frame(panel);
    const vyr::core::Rect button_frame = *tree->tree_node_frame(button);
    auto frame = [](std::string id, std::optional<double> w, std::optional<double> h, std::optional<double> x,
                    std::optional<double> y, std::optional<std::string> relative_to = {},
                    std::optional<double> tolerance = {}) {
        return ks::AssertFrame{std::move(id), w, h, x, y, std::move(relative_to), tolerance};
    };

    // Without native bounds only the tree is compared, and the reply says so.
    auto exact = run(frame("button", 50, 20, button_frame.x, button_frame.y, {}, 0.0));
    EXPECT_TRUE(exact.ok) << exact.error.value_or("");
    EXPECT_EQ(exact.data, (nlohmann::json{{"unread", {"frame"}}}));
    auto off = run(frame("button", 52.5, {}, {}, {}));
    EXPECT_EQ(off.error, "\"button\": Vyr width 50.0 ≠ 52.5");

    // With native bounds both sources are compared.
    peer(button).has_bounds = true;
    peer(button).bounds = {button_frame.x, button_frame.y, 48, 20};
    auto both = run(frame("button", 50, 20, {}, {}));
    EXPECT_EQ(both.error, "\"button\": native width 48.0 ≠ 50");
    auto tolerant = run(frame("button", 50, 20, {}, {}, {}, 2.0));
    EXPECT_TRUE(tolerant.ok);
    EXPECT_EQ(tolerant.data, std::nullopt) << "both sources were read";

    // Relative positions are offsets from the other element's origin; a reference
    // without native bounds skips the native comparison.
    const double dx = button_frame.x - panel_frame.x, dy = button_frame.y - panel_frame.y;
    auto relative = run(frame("button", {}, {}, dx, dy, "panel"));
    EXPECT_TRUE(relative.ok) << relative.error.value_or("");
    EXPECT_EQ(relative.data, (nlohmann::json{{"unread", {"frame"}}}));
    EXPECT_EQ(run(frame("button", {}, {}, dx + 5, {}, "panel")).error,
              fmt::format("\"button\": Vyr x {:.1f} ≠ {}", dx, dx + 5));
    EXPECT_EQ(run(frame("button", {}, {}, 0, 0, "absent")).error, "no element \"absent\"");
    NodeId bare = wrapper();
    tree->tree_append_child(holder, bare);
    tree->tree_set_element_id(bare, "bare");
    EXPECT_EQ(run(frame("bare", 1, {}, {}, {})).error, "\"bare\" has no frame");
}

TEST_F(AssertSteps, NativeProperties) {
    NodeId meter = element("meter", {120, 40}, props::TextFlags{"Volume", false, false});
    NodeId bare = element("bare");
    NativeAccessibilityInfo& info = peer(meter);
    info.text = "Volume \u2068100\u2069";
    info.has_number = true;
    info.number = 100.09;
    info.toggled = false;
    info.enabled = false;
    info.shown = true;
    auto native = [](std::string id) { return ks::AssertNative{std::move(id), {}, {}, {}, {}, {}}; };
    auto with = [&](auto set) {
        ks::AssertNative s = native("meter");
        set(s);
        return run(s);
    };

    // clang-format off
    EXPECT_TRUE(with([](ks::AssertNative& s) { s.text = "Volume 100"; s.number = 100; s.checked = false; s.visible = true; }).ok);
    // clang-format on
    EXPECT_EQ(with([](ks::AssertNative& s) { s.number = 100.2; }).error,
              "\"meter\": native number 100.09 ≠ expected 100.2");
    EXPECT_EQ(with([](ks::AssertNative& s) {
                  s.checked = true;
                  s.visible = false;
              }).error,
              "\"meter\": native checked false ≠ expected true; native visible true ≠ expected false");
    EXPECT_EQ(with([](ks::AssertNative& s) { s.enabled = true; }).error,
              "\"meter\": Vyr has enabled=false, expected true");
    info.number = 0.5009;
    EXPECT_TRUE(with([](ks::AssertNative& s) { s.number = 0.5; }).ok) << "small numbers are judged against 1.0";

    // What the peer cannot say is never taken as matching.
    ks::AssertNative unread = native("bare");
    unread.visible = true;
    unread.text = "x";
    auto r = run(unread);
    EXPECT_TRUE(r.ok) << r.error.value_or("");
    EXPECT_EQ(r.data, (nlohmann::json{{"unread", {"text", "visible"}}}));
    log->a11y_infos[view_of(bare)].shown = true;  // an answer without a peer is no answer
    EXPECT_EQ(run(unread).data, (nlohmann::json{{"unread", {"text", "visible"}}}));
    info.has_number = false;
    EXPECT_EQ(with([](ks::AssertNative& s) { s.number = 1; }).data, (nlohmann::json{{"unread", {"number"}}}));
    EXPECT_EQ(run(native("bare")).data, std::nullopt) << "nothing asked, nothing unread";
}

TEST_F(AssertSteps, NoPlaceholdersAllowsTheListedKinds) {
    vyr::core::spec_placeholder_warning("vyr.test_chart", "winui");
    vyr::core::spec_placeholder_warning("vyr.test_map", "winui");
    // Kinds other tests of this process left behind are allowed too.
    auto allowing = [&](std::vector<std::string> allow) {
        for (std::string& k : vyr::core::placeholder_kinds_snapshot())
            if (!k.starts_with("vyr.test_")) allow.push_back(k);
        return run(ks::AssertNoPlaceholders{std::move(allow)});
    };
    EXPECT_TRUE(allowing({"vyr.test_chart", "vyr.test_map"}).ok);
    auto r = allowing({"vyr.test_map"});
    EXPECT_TRUE(r.retryable);
    EXPECT_EQ(r.error,
              "rendered a placeholder for vyr.test_chart — no renderer on this backend. Enable the piece's feature for "
              "this toolkit, or add the kind to `allow:` if the gap is intended.");
}

TEST_F(AssertSteps, FocusAsksTheNativeViewAndWaitsTenAttemptsForTheToolkit) {
    NodeId field = element("field");
    auto focus = run(ks::Focus{"field", {}});
    EXPECT_EQ(log->texts("trap_focus").back(),
              fmt::format("trap_focus({}, {}, true)", view_of(field), vyr::core::node_id_pack(field)));
    for (int attempt = 1; attempt < 10; ++attempt) {
        EXPECT_EQ(focus.error, "\"field\": waiting for the toolkit to report focused=true") << attempt;
        EXPECT_TRUE(focus.retryable);
        focus = run(ks::Focus{"field", {}});
    }
    EXPECT_FALSE(focus.ok) << "the tenth attempt still waits";
    EXPECT_TRUE(run(ks::Focus{"field", {}}).ok) << "then the toolkit is believed";
    EXPECT_FALSE(run(ks::Focus{"field", {}}).ok) << "the count starts again after a success";

    // A toolkit that reports focus is seen at once, and assert_focused agrees.
    tree->tree_set_focused(field, true);
    EXPECT_TRUE(run(ks::Focus{"field", {}}).ok);
    EXPECT_TRUE(run(ks::AssertFocused{"field", {}}).ok);
    EXPECT_EQ(run(ks::AssertFocused{"field", false}).error, "\"field\": expected focused=false, found focused=true");
    tree->tree_set_focused(field, false);
    EXPECT_TRUE(run(ks::Focus{"field", false}).ok);
    EXPECT_EQ(log->texts("trap_focus").back(),
              fmt::format("trap_focus({}, {}, false)", view_of(field), vyr::core::node_id_pack(field)));
    EXPECT_EQ(run(ks::AssertFocused{"absent", {}}).error, "no element \"absent\"");
}

TEST_F(AssertSteps, AuditFindsWhatDidNotReachThePeer) {
    EXPECT_TRUE(run(ks::A11yAudit{}).ok) << "a tree without element ids";

    auto declare = [&](NodeId node, std::optional<std::string> label, std::optional<std::string> value,
                       std::optional<std::uint8_t> role, std::uint8_t level = 0) {
        vyr::core::AccessibilityRecord r;
        r.label = std::move(label);
        r.value = std::move(value);
        r.role = role;
        r.heading_level = level;
        tree->tree_set_accessibility(node, r);
    };
    NodeId good = element("good");
    declare(good, "Save", "ready", 1);
    NativeAccessibilityInfo& good_peer = peer(good);
    good_peer.automation_id = "good";
    good_peer.name = "Save";
    good_peer.status = "ready";
    good_peer.role = 1;

    NodeId bad = element("bad");
    declare(bad, "Title", "2 items", 5, 2);
    NativeAccessibilityInfo& bad_peer = peer(bad);
    bad_peer.automation_id = "other";
    bad_peer.name = "Titel";
    bad_peer.role = 8;

    NodeId quiet = element("quiet");
    declare(quiet, "Files", std::nullopt, 8);  // the peer reports nothing: no id finding, but the label
    EXPECT_TRUE(run(ks::A11yAudit{"good"}).ok);
    auto one = run(ks::A11yAudit{"bad"});
    EXPECT_FALSE(one.retryable) << "findings describe the build, not a passing state";
    EXPECT_EQ(one.error,
              "a11y_audit: bad: native identifier Some(\"other\") ≠ \"bad\"; bad: role Group ≠ expected Heading(2); "
              "bad: label Some(\"Titel\") ≠ expected \"Title\"; bad: value None ≠ expected \"2 items\"");
    EXPECT_EQ(run(ks::A11yAudit{"quiet"}).error, "a11y_audit: quiet: label None ≠ expected \"Files\"");

    bad_peer = good_peer;
    bad_peer.automation_id = "bad";
    bad_peer.name = "Title";
    bad_peer.status = "2 items";
    bad_peer.role = 0;  // a role the peer does not report is no finding
    EXPECT_TRUE(run(ks::A11yAudit{"bad"}).ok);
    EXPECT_EQ(run(ks::A11yAudit{}).error, "a11y_audit: quiet: label None ≠ expected \"Files\"");
    auto missing = run(ks::A11yAudit{"absent"});
    EXPECT_EQ(missing.error, "a11y_audit: no element \"absent\"");
    EXPECT_TRUE(missing.retryable);
}

// Nodes without a native view of their own are audited too, and records come in
// tree order, not in the order the nodes were made.
TEST_F(AssertSteps, AuditCoversViewlessNodesInTreeOrder) {
    auto labelled = [&](NodeId node, std::string id, std::string label) {
        tree->tree_set_element_id(node, std::move(id));
        vyr::core::AccessibilityRecord r;
        r.label = std::move(label);
        tree->tree_set_accessibility(node, r);
    };
    NodeId made_first = view();
    NodeId panel = wrapper();
    NodeId inner = view();
    tree->tree_append_child(panel, inner);
    tree->tree_append_child(holder, panel);
    tree->tree_append_child(holder, made_first);
    labelled(made_first, "last", "Last");
    labelled(panel, "panel", "Panel");
    labelled(inner, "inner", "Inner");
    NodeId loose = view();  // under no root
    labelled(loose, "loose", "Loose");

    auto one = run(ks::A11yAudit{"panel"});
    EXPECT_FALSE(one.retryable);
    EXPECT_EQ(one.error, "a11y_audit: panel: label None ≠ expected \"Panel\"");
    EXPECT_EQ(run(ks::A11yAudit{}).error,
              "a11y_audit: panel: label None ≠ expected \"Panel\"; inner: label None ≠ expected \"Inner\"; "
              "last: label None ≠ expected \"Last\"; loose: label None ≠ expected \"Loose\"");
    peer(inner).name = "Inner";
    peer(inner).automation_id = "inner";
    EXPECT_TRUE(run(ks::A11yAudit{"inner"}).ok);
}

}  // namespace
