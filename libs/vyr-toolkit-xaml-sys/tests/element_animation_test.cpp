// Geometry, transforms and opacity: immediate and animated changes, delayed
// jumps, replacement of running animations, frame requests.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "element_support.hpp"

using namespace element_test;
using vyr::xaml::animation_key_values;
using vyr::xaml::animation_running;
using vyr::xaml::ElementState;
using vyr::xaml::handle_widget;

namespace {

using Frames = std::vector<std::pair<double, double>>;

// The fields are filled in the order delay, duration, repeat, reverse, count, samples, which is
// not the order of the parameters. Only the pointer to the samples goes in, so the caller's array
// has to outlive the use of the result. The samples are progress values spread evenly over the
// duration, where 0 is the start value and 1 the target.
VyrAnim curve(const double* samples, int32_t count, int32_t duration, int32_t delay = 0, uint32_t repeat = 0,
              uint32_t reverse = 0) {
    return VyrAnim{delay, duration, repeat, reverse, count, samples};
}

// Reads the value the element has at this moment, so during an animation it gives the value in
// between and not the target.
double opacity_of(void* handle) { return ElementState::of(handle_widget(handle)).opacity; }

}  // namespace

TEST(ElementAnimation, ImmediateGeometryAndTranslationPlaceTheWidget) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 10, 20, 30, 40);
    EXPECT_EQ(handle_widget(box)->geometry(), QRect(10, 20, 30, 40));
    // The translation is added to the placed position and leaves the size alone: 10 + 5 = 15 and
    // 20 - 5 = 15.
    vyr_xaml_set_transform(box, 5, -5, 1, 1, 0, nullptr);
    EXPECT_EQ(handle_widget(box)->geometry(), QRect(15, 15, 30, 40));
    // Fractional sizes go to the nearest whole pixel: 12.4 becomes 12 and 7.6 becomes 8.
    vyr_xaml_resize(box, 12.4, 7.6);
    EXPECT_EQ(handle_widget(box)->size(), QSize(12, 8));
    // No render effect while nothing needs one.
    EXPECT_EQ(handle_widget(box)->graphicsEffect(), nullptr);
}

TEST(ElementAnimation, OpacityCurveBecomesKeyFramesAndEndsAtTheEndValue) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 20, 20);
    const double samples[] = {0, 0.5, 1};
    const VyrAnim anim = curve(samples, 3, 300);
    vyr_xaml_set_opacity(box, 0.0, &anim);
    ASSERT_TRUE(animation_running(box, "Opacity"));
    // The box starts at opacity 1, so the middle sample gives 1 + (0 - 1) * 0.5 = 0.5 at half the
    // time.
    EXPECT_EQ(animation_key_values(box, "Opacity"), (Frames{{0, 1}, {0.5, 0.5}, {1, 0}}));
    ASSERT_TRUE(shell_test::spin_until([&] { return !animation_running(box, "Opacity"); }, 3000));
    EXPECT_EQ(opacity_of(box), 0.0);
    // An opacity below 1 is drawn through a render effect. Going back to 1 has to take the effect
    // away again.
    EXPECT_NE(handle_widget(box)->graphicsEffect(), nullptr);
    vyr_xaml_set_opacity(box, 1.0, nullptr);
    EXPECT_EQ(handle_widget(box)->graphicsEffect(), nullptr);
}

TEST(ElementAnimation, OvershootIsKeptForNumbersAndClampedForColours) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 20, 20);
    const double samples[] = {0, 1.2, 1};
    const VyrAnim anim = curve(samples, 3, 1000);
    vyr_xaml_set_transform(box, 100, 0, 1, 1, 0, &anim);
    // The middle of three samples sits at half the time, and 0 + (100 - 0) * 1.2 = 120 passes the
    // target before the last key returns to 100.
    EXPECT_EQ(animation_key_values(box, "TranslateX"), (Frames{{0, 0}, {0.5, 120}, {1, 100}}));
    vyr_xaml_container_animate_background(box, 0xFF0000FF, &anim);
    // Colours run over their progress, which never passes 1.
    EXPECT_EQ(animation_key_values(box, "BgColor"), (Frames{{0, 0}, {0.5, 1}, {1, 1}}));
}

TEST(ElementAnimation, RepeatGivesPassesAndForeverNeverCompletes) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 20, 20);
    const double samples[] = {0, 1};
    struct Case {
        uint32_t repeat, reverse;
        // The total number of passes is repeat plus one, so 2 repeats give 3. Reversing changes
        // the direction of passes and not their number, and -1 means no end, as in Qt's own loop
        // counts.
        int loops;
    } cases[] = {{0, 0, 1}, {2, 0, 3}, {2, 1, 3}, {0, 1, 1}, {VYR_ANIM_REPEAT_FOREVER, 0, -1}};
    for (const Case& c : cases) {
        const VyrAnim anim = curve(samples, 2, 100, 0, c.repeat, c.reverse);
        vyr_xaml_set_opacity(box, 0.5, &anim);
        EXPECT_EQ(vyr::xaml::animation_loop_count(box, "Opacity"), c.loops) << c.repeat << " " << c.reverse;
    }
    // The endless case came last and is still running. The wait covers three of its 100 ms passes,
    // enough for an animation with a single pass to have ended.
    shell_test::spin_for(300);
    EXPECT_TRUE(animation_running(box, "Opacity"));
}

TEST(ElementAnimation, ReversedPassesEndAtTheEndValue) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 20, 20);
    const double samples[] = {0, 1};
    // Two passes: forwards to 0, back to 1; completion still leaves the end value.
    const VyrAnim anim = curve(samples, 2, 60, 0, 1, 1);
    vyr_xaml_set_opacity(box, 0.0, &anim);
    double lowest = 1;
    ASSERT_TRUE(shell_test::spin_until(
        [&] {
            lowest = std::min(lowest, opacity_of(box));
            return !animation_running(box, "Opacity");
        },
        3000));
    EXPECT_LT(lowest, 0.5);
    EXPECT_EQ(opacity_of(box), 0.0);
}

TEST(ElementAnimation, ANewAnimationStartsWhereTheOldOneStoodAndReplacesIt) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 20, 20);
    const double samples[] = {0, 1};
    const VyrAnim slow = curve(samples, 2, 400);
    vyr_xaml_set_opacity(box, 0.0, &slow);
    // Half of the 400 ms run, so the opacity should be near 0.5. The bounds below are wide because
    // the event loop does not wake at exact times.
    shell_test::spin_for(200);
    const double halfway = opacity_of(box);
    EXPECT_GT(halfway, 0.1);
    EXPECT_LT(halfway, 0.9);
    const VyrAnim next = curve(samples, 2, 100);
    vyr_xaml_set_opacity(box, 0.8, &next);
    const Frames frames = animation_key_values(box, "Opacity");
    ASSERT_EQ(frames.size(), 2u);
    // The caller gives no start value. The first key has to be the opacity the replaced animation
    // had reached, or the element would visibly jump.
    EXPECT_NEAR(frames.front().second, halfway, 0.05);
    ASSERT_TRUE(shell_test::spin_until([&] { return !animation_running(box, "Opacity"); }, 2000));
    // Together with the first 200 ms this waits well past the 400 ms of the slow animation, so a
    // late write of its end value 0 would show.
    shell_test::spin_for(400);
    // The first one's end value never lands.
    EXPECT_EQ(opacity_of(box), 0.8);

    // An immediate set stops a running animation and shows at once.
    vyr_xaml_set_opacity(box, 0.0, &slow);
    vyr_xaml_set_opacity(box, 0.3, nullptr);
    EXPECT_FALSE(animation_running(box, "Opacity"));
    // Longer than the 400 ms of the stopped animation, so it would have written its end value by
    // now if it were still alive.
    shell_test::spin_for(500);
    EXPECT_EQ(opacity_of(box), 0.3);
}

TEST(ElementAnimation, WithoutACurveTheValueJumpsAfterTheDelay) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 20, 20);
    const double samples[] = {0, 1};
    struct Case {
        VyrAnim anim;
        bool waits;
    } cases[] = {
        {curve(samples, 2, 0, 0), false},
        {curve(samples, 1, 300, 0), false},
        {curve(nullptr, 2, 300, 0), false},
        {curve(samples, 2, 0, 200), true},
    };
    // A zero duration, fewer than two samples or a null sample array each mean that there is no
    // curve. The value then jumps, at once without a delay and otherwise when the delay is over. A
    // pending jump does not count as a running animation.
    for (const Case& c : cases) {
        // Goes back to 1 first, so that the jump to 0.25 is a real change in each case.
        vyr_xaml_set_opacity(box, 1.0, nullptr);
        QElapsedTimer clock;
        clock.start();
        vyr_xaml_set_opacity(box, 0.25, &c.anim);
        EXPECT_FALSE(animation_running(box, "Opacity"));
        if (!c.waits) {
            EXPECT_EQ(opacity_of(box), 0.25);
            continue;
        }
        EXPECT_EQ(opacity_of(box), 1.0);
        ASSERT_TRUE(shell_test::spin_until([&] { return opacity_of(box) == 0.25; }, 2000));
        // The delay is 200 ms. The 10 ms less leave room for a timer that fires slightly early.
        EXPECT_GE(clock.elapsed(), 190);
    }
}

TEST(ElementAnimation, ANewerChangeCancelsAPendingDelayedJump) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 20, 20);
    const double samples[] = {0, 1};
    const VyrAnim delayed = curve(samples, 2, 0, 150);
    vyr_xaml_set_opacity(box, 0.0, &delayed);
    vyr_xaml_set_opacity(box, 0.6, nullptr);
    // Well past the 150 ms delay, so a jump that was not cancelled would have set the opacity to
    // 0.
    shell_test::spin_for(400);
    EXPECT_EQ(opacity_of(box), 0.6);

    // A newer animation cancels it too.
    vyr_xaml_set_opacity(box, 0.0, &delayed);
    const VyrAnim quick = curve(samples, 2, 50);
    // This animation ends after 50 ms, before the jump is due at 150 ms. A jump that survived
    // would therefore overwrite the finished 0.9 with 0.
    vyr_xaml_set_opacity(box, 0.9, &quick);
    shell_test::spin_for(400);
    EXPECT_EQ(opacity_of(box), 0.9);
}

TEST(ElementAnimation, AnimatedGeometryJumpsAnAutomaticSizeAndMovesTheRest) {
    Scene scene = open_scene();
    // Made without placed_container, because the test needs an element whose geometry has never
    // been set.
    void* box = vyr_xaml_container_new();
    vyr_xaml_add_child(scene.root, box);
    const double samples[] = {0, 1};
    const VyrAnim anim = curve(samples, 2, 200);
    vyr_xaml_set_geometry_animated(box, 50, 60, 120, 30, &anim);
    EXPECT_TRUE(animation_running(box, "(Canvas.Left)"));
    EXPECT_TRUE(animation_running(box, "(Canvas.Top)"));
    // Width and height were automatic: start equals target.
    EXPECT_EQ(animation_key_values(box, "Width"), (Frames{{0, 120}, {1, 120}}));
    ASSERT_TRUE(shell_test::spin_until([&] { return !animation_running(box, "(Canvas.Left)"); }, 2000));
    EXPECT_EQ(handle_widget(box)->geometry(), QRect(50, 60, 120, 30));
    // An immediate geometry stops every geometry animation.
    vyr_xaml_set_geometry_animated(box, 0, 0, 10, 10, &anim);
    vyr_xaml_set_geometry(box, 5, 5, 5, 5);
    // Animations are looked up by these property names, one for each of the four geometry values,
    // so all four have to be stopped.
    for (const char* key : {"(Canvas.Left)", "(Canvas.Top)", "Width", "Height"})
        EXPECT_FALSE(animation_running(box, key));
    shell_test::spin_for(300);
    EXPECT_EQ(handle_widget(box)->geometry(), QRect(5, 5, 5, 5));
}

TEST(ElementAnimation, ScaleAndRotationAreDrawnAboutTheCentre) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 40, 40);
    vyr_xaml_container_set_background(box, 0xFFFF0000);
    const QRgb behind = pixel(scene.content, 100, 100);
    // Half the size about the centre (20, 20) leaves the square from 10 to 30, so (2, 2) shows the
    // page again.
    vyr_xaml_set_transform(box, 0, 0, 0.5, 0.5, 0, nullptr);
    QImage image = pixels(scene.content);
    EXPECT_EQ(image.pixel(2, 2), behind);
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 0, 0));
    // A quarter turn of a square changes nothing at its centre; 45 degrees clears the corners.
    vyr_xaml_set_transform(box, 0, 0, 1, 1, 45, nullptr);
    // Turned by 45 degrees, the square reaches about 28 pixels from its centre along both axes.
    // The point (20, 1) is 19 away along one axis and stays covered. The point (1, 1) is 19 away
    // along both, 38 in sum, and falls outside.
    image = pixels(scene.content);
    EXPECT_EQ(image.pixel(1, 1), behind);
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(20, 1), qRgb(255, 0, 0));
}

namespace {
// The callback is a plain function and cannot capture, so it records into this global. The list is
// not emptied between the two halves of the test, which is why the expected size goes from 1 to 3.
std::vector<std::pair<uint64_t, double>> frames_seen;
bool again = false;
void on_frame(uint64_t token, double seconds) {
    frames_seen.emplace_back(token, seconds);
    if (again) {
        // Cleared before the new request, so the callback asks for just one more frame and does
        // not keep itself going.
        again = false;
        vyr_xaml_request_frame(token, on_frame);
    }
}
}  // namespace

TEST(ElementAnimation, FrameRequestsCallBackOncePerRequest) {
    ASSERT_NE(open_scene().window, nullptr);
    vyr_xaml_request_frame(1, on_frame);
    vyr_xaml_request_frame(1, on_frame);
    vyr_xaml_request_frame(2, on_frame);
    vyr_xaml_cancel_frame(2);
    shell_test::spin_for(100);
    // Two requests with the same token end in one call, and the cancelled token 2 gets none, so
    // one record is left.
    ASSERT_EQ(frames_seen.size(), 1u);
    EXPECT_EQ(frames_seen[0].first, 1u);

    again = true;
    vyr_xaml_request_frame(3, on_frame);
    shell_test::spin_for(150);
    // Token 3 is reported twice, once for the request in the test and once for the one made inside
    // the callback. The second call belongs to a later frame, so its time must be greater.
    ASSERT_EQ(frames_seen.size(), 3u);
    EXPECT_EQ(frames_seen[1].first, 3u);
    EXPECT_EQ(frames_seen[2].first, 3u);
    EXPECT_GT(frames_seen[2].second, frames_seen[1].second);
}
