// Image requests: outcomes reach their waiter once; images nobody waits for are
// released, at once or after the tree is free again.

#include <gtest/gtest.h>

#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/images.hpp"

using namespace vyr::core;
using namespace vyr::core::testing;

namespace {

class ImageRequests : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        // Pending requests are reached through free functions and not through the fixture's tree,
        // so entries left by one test could be met by the next. They are cleared on both sides of
        // each test.
        image_requests_reset();
    }
    void TearDown() override {
        image_requests_reset();
        TreeTest::TearDown();
    }
    // An outcome names its request by the number inside the event, so no target node is needed.
    static void deliver(NativeEvent event) { tree_event_deliver(kNoTarget, std::move(event)); }
    const ImageInfo info{10, 20, 1, 0, true};
};

}  // namespace

TEST_F(ImageRequests, AWaitingSlotGetsTheResultAndItsWakerRuns) {
    PendingImage<ImageMap::Registered> pending;
    int woken = 0;
    pending.slot->waker = [&] { ++woken; };
    // Keeps a handle on the shared slot, so the result can be read after the request's entry is
    // gone.
    auto slot = pending.slot;
    image_request_insert<ImageMap::Registered>(7, pending);
    deliver(NativeEvent{ev::ImageRegistered{7, info}});
    ASSERT_TRUE(slot->result);
    // Two levels of optional: the outer one says that an outcome arrived, the inner one whether it
    // carries an image. A failure would be a filled outer and an empty inner value.
    EXPECT_EQ(*slot->result, std::optional<ImageInfo>(info));
    EXPECT_EQ(woken, 1);
    // The entry is gone: a second outcome changes nothing.
    deliver(NativeEvent{ev::ImageRegistered{7, std::nullopt}});
    EXPECT_EQ(*slot->result, std::optional<ImageInfo>(info));
    EXPECT_EQ(woken, 1);
    // The waiter took the image, so releasing it here would pull it away from its user.
    EXPECT_EQ(log->count("unregister_image"), 0u);
}

TEST_F(ImageRequests, RenderedOutcomesCarryInformationOrTheFailureText) {
    std::vector<std::string> seen;
    auto record = [&](ImageOutcome<ImageMap::Rendered> outcome) {
        // The same callback serves both outcomes: the width on success, the error text on failure.
        // to_string prints a floating-point 10 with six decimals, hence "10.000000" below.
        seen.push_back(outcome ? std::to_string(outcome->width) : outcome.error());
    };
    image_request_insert<ImageMap::Rendered>(1, {.on_complete = record});
    image_request_insert<ImageMap::Rendered>(2, {.on_complete = record});
    deliver(NativeEvent{ev::CanvasImageRendered{1, info, ""}});
    deliver(NativeEvent{ev::CanvasImageRendered{2, std::nullopt, "Win2D bitmap rendering failed (1)"}});
    EXPECT_EQ(seen, (std::vector<std::string>{"10.000000", "Win2D bitmap rendering failed (1)"}));
}

TEST_F(ImageRequests, UnknownOrAbandonedRequests) {
    // An outcome for an unknown request changes nothing and releases nothing.
    deliver(NativeEvent{ev::ImageRegistered{99, info}});
    EXPECT_EQ(log->count("unregister_image"), 0u);

    // A success nobody waits for is released; a failure is dropped.
    for (std::uint64_t request : {3u, 4u}) {
        PendingImage<ImageMap::Registered> gone;
        // Marks the waiter as gone before the outcome arrives, as if it had given up.
        gone.slot->receiver_gone = true;
        image_request_insert<ImageMap::Registered>(request, gone);
    }
    deliver(NativeEvent{ev::ImageRegistered{3, info}});
    deliver(NativeEvent{ev::ImageRegistered{4, std::nullopt}});
    // Request 4 failed, so there is no image to release; request 3 is the single one.
    EXPECT_EQ(log->texts("unregister_image"), (std::vector<std::string>{"unregister_image(3)"}));

    // A capture whose waiter is gone drops its bytes without a release.
    PendingImage<ImageMap::Captured> capture;
    capture.slot->receiver_gone = true;
    auto slot = capture.slot;
    image_request_insert<ImageMap::Captured>(5, capture);
    deliver(NativeEvent{ev::ViewCaptured{5, std::vector<std::uint8_t>{1}}});
    // The count is still 1 from request 3, so the capture added no release.
    EXPECT_EQ(log->count("unregister_image"), 1u);
}

TEST_F(ImageRequests, AReleaseWhileTheTreeIsHeldWaitsForTheNextPass) {
    PendingImage<ImageMap::Rendered> gone;
    gone.slot->receiver_gone = true;
    image_request_insert<ImageMap::Rendered>(8, gone);
    // The tree is held for the whole callback, so a release cannot run there. The outcome is
    // handed directly to image_outcome_deliver, and its image number has to wait in the deferred
    // list.
    with_tree([&](TreeOps&) {
        // The outcome arrives during a tree operation.
        image_outcome_deliver(NativeEvent{ev::CanvasImageRendered{8, info, ""}});
        EXPECT_EQ(image_deferred_releases(), std::vector<std::uint64_t>{8});
        EXPECT_EQ(log->count("unregister_image"), 0u);
    });
    // The pump pass after the operation releases it.
    EXPECT_EQ(log->texts("unregister_image"), (std::vector<std::string>{"unregister_image(8)"}));
    EXPECT_TRUE(image_deferred_releases().empty());
}

TEST_F(ImageRequests, TreeOperationsReachTheBackend) {
    NodeId canvas = view("vyr.canvas");
    tree->tree_image_bytes(canvas, 11);
    // Each operation uses its own request or image number, so the log entries below can be told
    // apart.
    tree->tree_render_offscreen(std::make_shared<PaintCommands>(), Size{100, 50}, 12);
    tree->tree_release_image(13);
    tree->tree_load_image(15, {1, 2, 3});
    tree->tree_registered_image_bytes(15, 16, Size{40, 20});
    tree->tree_registered_image_bytes(15, 17, std::nullopt);
    EXPECT_EQ(log->texts("register_image"), (std::vector<std::string>{"register_image(15, 3)"}));
    // A missing size reaches the backend as -1 by -1.
    EXPECT_EQ(log->texts("image_bytes"),
              (std::vector<std::string>{"image_bytes(16, 15, 40, 20)", "image_bytes(17, 15, -1, -1)"}));
    EXPECT_EQ(log->count("capture_view"), 1u);
    EXPECT_EQ(log->count("render_canvas_image"), 1u);
    EXPECT_EQ(log->texts("unregister_image"), (std::vector<std::string>{"unregister_image(13)"}));
    // A node without a native view completes its capture as a failure.
    std::optional<std::vector<std::uint8_t>> captured = std::vector<std::uint8_t>{1};
    bool done = false;
    image_request_insert<ImageMap::Captured>(14, {.on_complete = [&](auto bytes) {
                                                 captured = std::move(bytes);
                                                 done = true;
                                             }});
    tree->tree_image_bytes(wrapper(), 14);
    // Lets the queued completion run before the result is checked.
    pump_pending_ops();
    EXPECT_TRUE(done);
    EXPECT_FALSE(captured);
}
