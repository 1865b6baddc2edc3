// Pixel, screenshot and displayed-property steps against a recording backend.

#include <gtest/gtest.h>

#include "../src/steps.hpp"
#include "png_fixture.hpp"
#include "tests/support/tree_fixture.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/platform/base64.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/services.hpp"

namespace {

using namespace vyr::script;
using vyr::core::NodeId;
namespace ks = vyr::script_protocol::steps;
namespace sp = vyr::script_protocol;

// An RGBA capture of the window: red where the rectangle lies, white elsewhere.
png_fixture::Bytes capture(std::uint32_t w, std::uint32_t h, vyr::core::Rect red) {
    png_fixture::Bytes rows;
    for (std::uint32_t y = 0; y < h; ++y) {
        // Each PNG scanline starts with a filter byte, and 0 means unfiltered. A row is therefore
        // 1 + 4 * w bytes long.
        rows.push_back(0);
        for (std::uint32_t x = 0; x < w; ++x) {
            // The left and top edges belong to the rectangle, the right and bottom ones don't: {0,
            // 0, 1, 1} in a 2x2 capture turns only the top left pixel red.
            const bool inside = x >= red.x && x < red.x + red.width && y >= red.y && y < red.y + red.height;
            // Red and alpha stay at 255 everywhere; green and blue alone make the difference
            // between red and white.
            rows.insert(rows.end(), {255, std::uint8_t(inside ? 0 : 255), std::uint8_t(inside ? 0 : 255), 255});
        }
    }
    // Eight bits per channel and colour type 6, which is RGBA, matching the four bytes written per
    // pixel.
    return png_fixture::png({w, h, 8, 6}, rows);
}

// Fixture in which the recording log plays the native side: a test puts sizes, a snapshot or hit
// infos there, runs a step and checks the reply.
class PixelSteps : public vyr::core::testing::TreeTest {
protected:
    void SetUp() override {
        vyr::reactive::testing::TestPoster::install();
        TreeTest::SetUp();
        script_services() = {};
        // Failed captures are counted across steps and end in a latched answer, so a test must not
        // inherit that state from the one before.
        steps::capture_state_reset_for_tests();
    }
    NodeId element(std::string id, vyr::core::Size size = {120, 40}) {
        NodeId node = view();
        tree->tree_append_child(root, node);
        // The size has to be in the log before the layout runs, or the element is laid out without
        // it.
        log->sizes[view_of(node)] = size;
        run_layout();
        tree->tree_set_element_id(node, id);
        return node;
    }
    // The request number matters to screenshots only in these tests, where it comes back as
    // capture_revision.
    ScriptResponse run(vyr::script_protocol::Step step, std::uint32_t request = 1) {
        return execute_script_step(std::move(step), request);
    }
};

TEST_F(PixelSteps, SamplePixelReadsTheCapturedColourUnderTheElement) {
    NodeId node = element("swatch");
    // The red rectangle is taken from the laid out frame, so it lies exactly under the element.
    // The dereference needs the layout done by element().
    const auto frame = *vyr::core::with_tree_absolute_frame(node);
    log->snapshot = capture(800, 600, frame);
    const auto ok = run(ks::SamplePixel{"swatch", 0.5, 0.5, "#FF0000", std::nullopt});
    EXPECT_TRUE(ok.ok) << ok.error.value_or("");
    EXPECT_FALSE(ok.data) << "a read pixel carries no unread mark";

    // #c01010 is off from #ff0000 by 63, 16 and 16. Each channel is within 64 while their sum of
    // 95 is not, so the channels are judged one by one.
    const auto near = run(ks::SamplePixel{"swatch", 0.5, 0.5, "#c01010", std::nullopt});
    EXPECT_TRUE(near.ok) << "within the default tolerance of 64";
    // An explicit tolerance of 0 differs from none given: a red channel off by one already fails,
    // but retryably, since the colour may still change.
    const auto exact = run(ks::SamplePixel{"swatch", 0.5, 0.5, "#fe0000", std::uint8_t{0}});
    EXPECT_FALSE(exact.ok);
    EXPECT_TRUE(exact.retryable);
    EXPECT_EQ(exact.error, "\"swatch\" at (0.5, 0.5): #ff0000 ≠ #fe0000");

    // Past the element: the white around it.
    EXPECT_FALSE(run(ks::SamplePixel{"swatch", 1.5, 0.5, "#ff0000", std::nullopt}).ok);
    // The fractions scale the 120x40 element: 0.5 * 120 is 60 and 100 * 40 is 4000, below the 600
    // rows of the capture. That is final, unlike a wrong colour.
    const auto outside = run(ks::SamplePixel{"swatch", 0.5, 100, "#ff0000", std::nullopt});
    EXPECT_FALSE(outside.retryable);
    EXPECT_EQ(outside.error, "\"swatch\": (60, 4000) is outside the capture");
}

TEST_F(PixelSteps, SamplePixelNeverCallsAnUnreadPixelAMatch) {
    element("swatch");
    // Too short, a misplaced #, a digit that isn't hex, too long, and the three-digit shorthand:
    // each is refused for good.
    for (const char* text : {"#12345", "123456#", "#12345g", "#1234567", "#FFF"}) {
        const auto reply = run(ks::SamplePixel{"swatch", 0.5, 0.5, text, std::nullopt});
        EXPECT_FALSE(reply.ok) << text;
        EXPECT_FALSE(reply.retryable) << text;
    }
    // A failed capture is retried; bytes that are no PNG leave the pixel unread.
    log->snapshot = std::unexpected(std::string("snapshot failed (rc=9)"));
    const auto failed = run(ks::SamplePixel{"swatch", 0.5, 0.5, "#ff0000", std::nullopt});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "sample_pixel capture: snapshot failed (rc=9)");
    log->snapshot = std::vector<std::uint8_t>{1, 2, 3};
    const auto undecodable = run(ks::SamplePixel{"swatch", 0.5, 0.5, "#ff0000", std::nullopt});
    EXPECT_TRUE(undecodable.ok);
    // The reply is ok here, so the unread mark in data is all that tells it from a real match.
    EXPECT_EQ(undecodable.data, (nlohmann::json{{"unread", {"pixel"}}}));
    EXPECT_EQ(run(ks::SamplePixel{"nobody", 0.5, 0.5, "#ff0000", std::nullopt}).error, "no element \"nobody\"");
}

TEST_F(PixelSteps, ScreenshotsCarryTheBytesOrSayTheyAreUnsupported) {
    // With the last field false no picture is asked for, so a reply without bytes is the full
    // answer.
    const auto ready = run(ks::Screenshot{"a", std::nullopt, std::nullopt, false});
    EXPECT_TRUE(ready.ok);
    EXPECT_FALSE(ready.png_base64);

    log->snapshot = std::unexpected(std::string("snapshot failed"));
    // Thirty failed captures in a row are answered as retryable; the next one gives up. ASSERT
    // stops at the first attempt that breaks the count.
    for (int attempt = 1; attempt <= 30; ++attempt) {
        const auto reply = run(ks::Screenshot{"a", std::nullopt, std::nullopt, true});
        ASSERT_FALSE(reply.ok) << attempt;
        ASSERT_TRUE(reply.retryable);
        ASSERT_EQ(reply.error, "the window has nothing to capture yet");
    }
    const auto given_up = run(ks::Screenshot{"a", std::nullopt, std::nullopt, true});
    // Giving up counts as success, so callers have to look at screenshot_unsupported before they
    // expect a picture.
    EXPECT_TRUE(given_up.ok);
    EXPECT_TRUE(given_up.screenshot_unsupported);
    EXPECT_FALSE(given_up.png_base64);
    // Latched: the next failure answers unsupported at once, and never as a picture.
    const auto latched = run(ks::Screenshot{"a", std::nullopt, std::nullopt, true});
    EXPECT_TRUE(latched.screenshot_unsupported);

    const std::vector<std::uint8_t> png = capture(2, 2, {0, 0, 1, 1});
    // The latch covers failures only: once a capture works, the picture is delivered and the
    // unsupported mark is gone.
    log->snapshot = png;
    const auto shot = run(ks::Screenshot{"a", std::nullopt, std::nullopt, true}, 17);
    EXPECT_TRUE(shot.ok);
    EXPECT_FALSE(shot.screenshot_unsupported);
    EXPECT_EQ(shot.png_base64, vyr::platform::base64_encode(png));
    EXPECT_EQ(shot.capture_revision, 17u);
    EXPECT_EQ(run(ks::Screenshot{"a", std::nullopt, "no-such-window", true}).error, "no window \"no-such-window\"");
}

// A host whose frame is still pending holds both captures back with the short
// retry; only that wait asks for it.
TEST_F(PixelSteps, CapturesWaitForAHostsPendingFrame) {
    NodeId node = element("swatch");
    log->snapshot = capture(800, 600, *vyr::core::with_tree_absolute_frame(node));
    bool pending = true;
    // Removes the hook even when the test ends early. It is declared after pending and so
    // destroyed first, which matters because the callback refers to that local.
    struct Hook {
        std::uint64_t key;
        ~Hook() { vyr::core::host_frame_hook_remove(key); }
    } hook{vyr::core::host_frame_hook_add([&] { return !pending; })};

    const sp::Step steps[] = {ks::SamplePixel{"swatch", 0.5, 0.5, "#ff0000", std::nullopt},
                              ks::Screenshot{"a", std::nullopt, std::nullopt, false},
                              ks::Screenshot{"a", std::nullopt, std::nullopt, true}};
    for (const sp::Step& step : steps) {
        const auto waiting = run(step);
        EXPECT_FALSE(waiting.ok);
        EXPECT_TRUE(waiting.retryable);
        EXPECT_TRUE(waiting.fast_retry);
        EXPECT_EQ(waiting.error, "waiting for a host's pending frame");
    }
    // The hook reads the variable by reference, so the same steps now find the host ready without
    // a new registration.
    pending = false;
    for (const sp::Step& step : steps) {
        const auto reply = run(step);
        EXPECT_TRUE(reply.ok) << reply.error.value_or("");
    }
    const auto mismatch = run(ks::SamplePixel{"swatch", 0.5, 0.5, "#00ff00", std::nullopt});
    EXPECT_TRUE(mismatch.retryable);
    EXPECT_FALSE(mismatch.fast_retry) << "a colour that may still change waits the usual pause";
}

TEST_F(PixelSteps, AssertDisplayedComparesWhatTheNativeSideRead) {
    NodeId node = element("card");
    // Nothing read: every expectation is unread, never a plain success.
    const auto unread = run(
        ks::AssertDisplayed{"card", 0.5, std::nullopt, std::nullopt, 120, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_TRUE(unread.ok);
    EXPECT_EQ(unread.data, (nlohmann::json{{"unread", {"opacity", "frame"}}}));

    // The last rectangle carries the background as red, green, blue and alpha from 0 to 1, so {1,
    // 0, 0, 1} is #ff0000.
    log->hit_infos[view_of(node)] = vyr::core::NativeHitInfo{0.5, vyr::core::Rect{0, 0, 120, 40}, std::pair{3.0, 4.0},
                                                             vyr::core::Rect{1.0, 0.0, 0.0, 1.0}};
    // 0.52 against a displayed 0.5 is within the opacity tolerance of 0.05.
    const auto matched = run(ks::AssertDisplayed{"card", 0.52, 3, 4, 120, 40, "#ff0000", std::nullopt});
    EXPECT_TRUE(matched.ok) << matched.error.value_or("");
    EXPECT_FALSE(matched.data);
    const auto mismatched =
        run(ks::AssertDisplayed{"card", 0.9, std::nullopt, std::nullopt, std::nullopt, 50, "#00ff00", std::nullopt});
    EXPECT_FALSE(mismatched.ok);
    // All mismatches are gathered into one error. Against #00ff00 the red and green channels
    // differ and are listed; blue is 0 on both sides and isn't.
    EXPECT_EQ(mismatched.error,
              "\"card\": displayed opacity 0.5 ≠ expected 0.9 ±0.05; displayed frame 40 ≠ expected 50 ±1; "
              "displayed background 1 ≠ expected 0 ±0.05; displayed background 0 ≠ expected 1 ±0.05");
    EXPECT_EQ(run(ks::AssertDisplayed{"card", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                      "red", std::nullopt})
                  .error,
              "assert_displayed: \"red\" is not #rrggbb");
}

}  // namespace
