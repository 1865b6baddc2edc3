/*
 * Runs the web view piece on a tree whose backend writes to a shared log, so builds, commands and
 * native events all pass through the installed glue. A test installs the tree if it needs one,
 * builds the piece under one root owner, and then reads the calls and patches from the log. Native
 * events go in by node; their effects are read after the tree's pending operations and then the
 * posted tasks have run. The log is cleared between steps, so that a count covers one step.
 */
#include <gtest/gtest.h>

#include "tests/support/recording_backend.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/webview/eval.hpp"
#include "vyr/webview/state.hpp"
#include "vyr/webview/webview.hpp"

namespace vyr::webview {
// Defined by the tree glue; no header, as nothing but its load and this test calls it.
void webview_tree_glue_install();
}  // namespace vyr::webview

namespace {

using namespace vyr::webview;
using vyr::core::testing::RecordingBackend;

// The glue with a tree on the recording backend.
class TreeGlue : public ::testing::Test {
protected:
    // The poster goes in before the glue and the owner, so that work posted from then on waits for
    // run_pending. No tree is installed here, which leaves a test free to check what happens
    // without one.
    void SetUp() override {
        poster_ = &vyr::reactive::testing::TestPoster::install();
        webview_tree_glue_install();
        owner_ = vyr::reactive::reactive_create_root_owner();
    }
    // The owner goes first, while a tree may still be installed, and run_pending then finishes
    // what the disposal posted. Uninstalling the tree earlier would leave that cleanup without it.
    void TearDown() override {
        vyr::reactive::reactive_dispose_owner(owner_);
        poster_->run_pending();
        vyr::core::tree_uninstall_for_tests();
    }
    void install_tree() {
        vyr::core::tree_install(vyr::core::tree_new(std::make_unique<RecordingBackend>(log), 1, 800, 600));
    }
    ViewNode build() {
        ViewNode v{};
        vyr::reactive::reactive_with_owner(owner_, [&] { v = webview_builder(webview_new("site")); });
        return v;
    }
    // The event name is the same for every report and the code tells them apart: the tests below
    // use -1 for a link to open and 0 for the page's address.
    void native_event(ViewNode view, double code, std::string payload) {
        vyr::core::tree_event_deliver(
            view.packed(), vyr::core::NativeEvent{vyr::core::ev::Piece{std::move(payload), "webview:link", code}});
        vyr::core::pump_pending_ops();
        poster_->run_pending();
    }

    void deliver(ViewNode view, vyr::core::NativeEvent event) {
        vyr::core::tree_event_deliver(view.packed(), std::move(event));
        vyr::core::pump_pending_ops();
        poster_->run_pending();
    }
    // The evaluations sent to the view since the last call.
    std::vector<cmd::Eval> evals() {
        std::vector<cmd::Eval> out;
        // Patches are type-erased, and the pointer form of any_cast gives null on a mismatch, so
        // other patches and other commands are passed over instead of throwing.
        for (const auto& patch : log->patches)
            if (const auto* c = std::any_cast<WebCommand>(&patch))
                if (const auto* e = std::get_if<cmd::Eval>(c)) out.push_back(*e);
        log->clear();
        return out;
    }

    vyr::reactive::testing::TestPoster* poster_ = nullptr;
    vyr::reactive::OwnerKey owner_{};
    std::shared_ptr<RecordingBackend::Log> log = std::make_shared<RecordingBackend::Log>();
};

TEST_F(TreeGlue, WithoutATreeNothingIsMountedAndCommandsAreDropped) {
    EXPECT_EQ(build(), ViewNode{});
    renderer_send(ViewNode{3, 1}, cmd::Reload{});  // nothing to reach, nothing stops
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(TreeGlue, ThePieceIsATreeNodeAndItsCommandsAreNodeUpdates) {
    install_tree();
    ViewNode view = build();
    ASSERT_NE(view, ViewNode{});
    vyr::core::NodeId node{view.index, view.generation};
    EXPECT_EQ(vyr::core::with_tree_node_kind(node), "vyr.piece.webview");
    ASSERT_EQ(log->count("create"), 1u);

    log->clear();
    renderer_send(view, cmd::Navigate{"https://example.com/"});
    ASSERT_EQ(log->patches.size(), 1u);
    const auto* sent = std::any_cast<WebCommand>(&log->patches[0]);
    ASSERT_NE(sent, nullptr);
    ASSERT_TRUE(std::holds_alternative<cmd::Navigate>(*sent));
    EXPECT_EQ(std::get<cmd::Navigate>(*sent).url, "https://example.com/");
}

TEST_F(TreeGlue, LinksFromThePageReachTheTreesUrlOpening) {
    install_tree();
    ViewNode view = build();
    native_event(view, -1, "https://example.org/");
    // Only the https link may come out as open_url; the file URL takes the same path and must
    // leave no call.
    native_event(view, -1, "file:///etc/passwd");
    EXPECT_EQ(log->texts("open_url"), (std::vector<std::string>{"open_url(https://example.org/)"}));
}

TEST_F(TreeGlue, EveryOtherEventOfTheNodeWakesItsChannel) {
    install_tree();
    Channel channel = channel_new();
    ViewNode view{};
    vyr::reactive::reactive_with_owner(
        owner_, [&] { view = webview_builder(webview_set_channel(webview_new("site"), channel)); });
    // The page's address installs the channel; the page answers the install, then every exchange with nothing.
    log->clear();
    native_event(view, 0, channel_page_prefix("site") + "index.html");
    std::vector<cmd::Eval> sent = evals();
    ASSERT_EQ(sent.size(), 1u);
    vyr::webview::eval_reply_deliver(sent[0].request, "1\x1ftrue");
    poster_->run_pending();
    ASSERT_TRUE(channel_epoch(channel));
    // Answers exchanges until none is sent and returns how many there were. An empty object gives
    // the pump nothing to go on with, which is what lets the loop end.
    auto settle = [&] {
        int exchanges = 0;
        for (sent = evals(); !sent.empty(); sent = evals()) {
            for (const auto& e : sent) {
                EXPECT_NE(e.text.find("window.vyrChannel.exchange("), std::string::npos);
                vyr::webview::eval_reply_deliver(e.request, "1\x1f{}");
                ++exchanges;
            }
            poster_->run_pending();
        }
        return exchanges;
    };
    // Uses up the exchanges that follow the install, so the counts below start from an idle
    // channel.
    settle();
    deliver(view, vyr::core::NativeEvent{vyr::core::ev::Resized{10, 20}});
    EXPECT_EQ(settle(), 1) << "a size report of the node wakes the pump once";
    deliver(view, vyr::core::NativeEvent{vyr::core::ev::FocusChanged{true}});
    EXPECT_EQ(settle(), 1);
}

}  // namespace
