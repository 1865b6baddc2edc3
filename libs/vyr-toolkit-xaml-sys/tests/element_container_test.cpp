// Container looks: background, card, corners, page background, surfaces with
// border, gradients and shadow; modal covers.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "element_support.hpp"

using namespace element_test;
using vyr::xaml::container_of;
using vyr::xaml::ContainerWidget;
using vyr::xaml::handle_widget;

namespace {

// Qt keeps child widgets in stacking order, so the front of the result is the lowest child and the
// back is the topmost. Children that are not widgets are skipped, and unnamed widgets appear as
// empty strings.
std::vector<QString> child_names(QWidget* widget) {
    std::vector<QString> names;
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child)) names.push_back(w->objectName());
    return names;
}

}  // namespace

TEST(ElementContainer, BackgroundLivesOnTheBgRectangleAtTheBottom) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 40, 40);
    void* child = vyr_xaml_container_new();
    // The child goes in before the background is set, so the rectangle has to be put below content
    // that is already there.
    vyr_xaml_add_child(box, child);
    vyr_xaml_container_set_background(box, 0xFF00FF00);
    ContainerWidget* container = container_of(box);
    QWidget* bg = container->child_named("vyr_bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(child_names(container).front(), "vyr_bg");
    // The rectangle covers the whole container. Without this attribute it would take the mouse
    // events meant for the container.
    EXPECT_TRUE(bg->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(pixel(scene.content, 20, 20), qRgb(0, 255, 0));
    // Resizing the container keeps the rectangle at its size.
    vyr_xaml_set_geometry(box, 0, 0, 80, 60);
    EXPECT_EQ(bg->geometry(), QRect(0, 0, 80, 60));

    // Alpha 0 is fully transparent: the page behind shows.
    const QRgb behind = pixel(scene.content, 100, 100);
    vyr_xaml_container_set_background(box, 0x0000FF00);
    EXPECT_EQ(pixel(scene.content, 20, 20), behind);
    // Setting it again reuses the one rectangle.
    EXPECT_EQ(container->child_named("vyr_bg"), bg);
}

TEST(ElementContainer, CardAndPageBackgroundsFollowThemeChanges) {
    vyr::xaml::theme_override() = 0;
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    void* card = placed_container(scene, 0, 0, 40, 40);
    vyr_xaml_container_set_card(card, 6);
    EXPECT_EQ(container_of(card)->looks.bg_radius, 6);
    void* page = placed_container(scene, 50, 0, 40, 40);
    vyr_xaml_default_background(page);
    // Not yet in a window when the theme changes.
    void* loose = vyr_xaml_container_new();
    // This element has no window to take a theme from. It is checked after the loop, where it
    // follows the application theme alone.
    vyr_xaml_default_background(loose);

    struct Step {
        uint32_t app_theme;     // 0 follow, 1 light, 2 dark
        uint32_t window_theme;  // 0 light, 1 dark, 2 follow
        QColor card, page;
    };
    // QColor takes red, green, blue, alpha, while the colours passed to the vyr_xaml functions
    // carry alpha in the highest byte.
    const QColor fixed_card(0x80, 0x80, 0x80, 0x14);
    const Step steps[] = {
        // Following the system: the theme table's brushes for the window's theme.
        {0, 1, QColor(0xFF, 0xFF, 0xFF, 0x0D), QColor(0x20, 0x20, 0x20)},
        {0, 0, QColor(0xFF, 0xFF, 0xFF, 0xB3), QColor(0xF3, 0xF3, 0xF3)},
        // An application theme: the fixed card grey and the theme's page grey.
        {2, 2, fixed_card, QColor(0x20, 0x20, 0x20)},
        {1, 2, fixed_card, QColor(0xF3, 0xF3, 0xF3)},
        {0, 1, QColor(0xFF, 0xFF, 0xFF, 0x0D), QColor(0x20, 0x20, 0x20)},
    };
    // The steps run in order on the same elements. The last one repeats the first after two
    // application themes, which shows that the window's own brushes come back when the application
    // theme returns to 0.
    for (const Step& step : steps) {
        vyr_xaml_set_app_theme(step.app_theme);
        vyr_xaml_window_set_theme(scene.window, step.window_theme);
        const std::string label =
            "app " + std::to_string(step.app_theme) + " window " + std::to_string(step.window_theme);
        // The card's brush is translucent, so its pixel would mix with whatever lies behind it.
        // The stored colour is compared instead. The page's brush is opaque and can be read from
        // the screen.
        EXPECT_EQ(container_of(card)->looks.bg_color, step.card) << label;
        EXPECT_EQ(pixel(scene.content, 70, 20), step.page.rgb()) << label;
    }
    vyr_xaml_set_app_theme(2);
    EXPECT_EQ(container_of(loose)->looks.bg_color, QColor(0x20, 0x20, 0x20));
    vyr_xaml_set_app_theme(1);
    EXPECT_EQ(container_of(loose)->looks.bg_color, QColor(0xF3, 0xF3, 0xF3));

    // A colour set afterwards ends the following.
    vyr_xaml_container_set_background(page, 0xFF00FF00);
    vyr_xaml_set_app_theme(2);
    EXPECT_EQ(pixel(scene.content, 70, 20), qRgb(0, 255, 0));
    // The application theme is not tied to this scene, so it is set back to following the system
    // before the test ends.
    vyr_xaml_set_app_theme(0);
    vyr_xaml_window_set_theme(scene.window, 2);
    // It was never added to a parent, so the test has to destroy it itself.
    vyr_xaml_destroy(loose);
}

TEST(ElementContainer, SurfaceReplacesTheBgRectangleAndRoundsOnlyMaskedCorners) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 60, 60);
    vyr_xaml_container_set_background(box, 0xFFFF0000);
    // The arguments are the radius and the corner mask. Bit 0 is the top-left corner and bit 2 the
    // bottom-right one, which makes 5 for the two together.
    vyr_xaml_container_set_surface(box, 20, 5, 0);
    ContainerWidget* container = container_of(box);
    EXPECT_EQ(container->child_named("vyr_bg"), nullptr);
    EXPECT_NE(container->child_named("vyr_surface"), nullptr);
    vyr_xaml_container_set_background(box, 0xFFFF0000);
    const QRgb behind = pixel(scene.content, 200, 200);
    // Mask 5: top-left and bottom-right rounded, the other two square.
    EXPECT_EQ(pixel(scene.content, 1, 1), behind);
    // With a radius of 20 the corner's arc has its centre 20 pixels in from both sides. This pixel
    // is about 26 away from that centre, outside the arc, so the page shows through.
    EXPECT_EQ(pixel(scene.content, 58, 58), behind);
    EXPECT_EQ(pixel(scene.content, 58, 1), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(scene.content, 1, 58), qRgb(255, 0, 0));

    // Only the four corner bits are kept: 0x1F becomes 0xF.
    vyr_xaml_container_set_surface(box, 8, 0x1F, 0);
    EXPECT_EQ(container->looks.corner_mask, 0xF);
    // A negative radius is stored as 0.
    vyr_xaml_container_set_surface(box, -3, 1, 0);
    EXPECT_EQ(container->looks.radius, 0);
}

TEST(ElementContainer, BorderDrawsOnTopWithCornersInsetByHalfItsWidth) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 60, 60);
    // Without a surface a border does nothing.
    vyr_xaml_container_set_border(box, 0xFF0000FF, 2);
    EXPECT_EQ(container_of(box)->child_named("vyr_edge"), nullptr);

    vyr_xaml_container_set_surface(box, 8, 0xF, 0);
    vyr_xaml_container_set_border(box, 0xFF0000FF, 2);
    ContainerWidget* container = container_of(box);
    ASSERT_NE(container->child_named("vyr_edge"), nullptr);
    // The line is drawn along the middle of its width, so its corners are the surface radius less
    // half the border: 8 - 2 / 2 = 7.
    EXPECT_EQ(container->edge_corners(), (std::array<double, 4>{7, 7, 7, 7}));

    // Content added later stays below the edge.
    void* child = vyr_xaml_container_new();
    vyr_xaml_add_child(box, child);
    // The child covers the whole container. The top row can then only be blue if the edge lies
    // above the child, and the centre only yellow if the edge has no fill.
    vyr_xaml_set_geometry(child, 0, 0, 60, 60);
    vyr_xaml_container_set_background(child, 0xFFFFFF00);
    EXPECT_EQ(child_names(container).back(), "vyr_edge");
    EXPECT_EQ(pixel(scene.content, 30, 0), qRgb(0, 0, 255));
    EXPECT_EQ(pixel(scene.content, 30, 30), qRgb(255, 255, 0));

    // A width of 0 takes the border away, both the widget and the stored width.
    vyr_xaml_container_set_border(box, 0xFF0000FF, 0);
    EXPECT_EQ(container->child_named("vyr_edge"), nullptr);
    EXPECT_EQ(container->looks.border_width, 0);
}

TEST(ElementContainer, GradientsNeedASurfaceAndStopsAndReplaceEachOther) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 100, 20);
    // Two points as x, y pairs in fractions of the container's size: from the left side to the
    // right side along the top.
    const double points[] = {0, 0, 1, 0};
    const double offsets[] = {0, 1};
    const uint32_t colors[] = {0xFFFF0000, 0xFF0000FF};
    // Without a surface the call has no effect, and it does not create a surface either.
    vyr_xaml_container_set_linear_gradient(box, points, offsets, colors, 2);
    EXPECT_EQ(container_of(box)->child_named("vyr_surface"), nullptr);

    vyr_xaml_container_set_surface(box, 0, 0, 0);
    vyr_xaml_container_set_linear_gradient(box, points, offsets, colors, 2);
    const QImage image = pixels(scene.content);
    // Two pixels in from the left the blend has already moved about 2.5 percent towards blue,
    // which leaves red near 249. The limit of 240 allows for that, and the right end works the
    // same way.
    EXPECT_GT(qRed(image.pixel(2, 10)), 240);
    EXPECT_GT(qBlue(image.pixel(97, 10)), 240);
    // No stops or a null array keeps the previous look.
    vyr_xaml_container_set_radial_gradient(box, 0.5, 0.5, 0.5, offsets, colors, 0);
    vyr_xaml_container_set_radial_gradient(box, 0.5, 0.5, 0.5, nullptr, colors, 2);
    EXPECT_EQ(container_of(box)->looks.fill, vyr::xaml::Looks::Fill::Linear);

    // A valid gradient of another kind takes the place of the linear one and keeps its stops in a
    // list of its own.
    vyr_xaml_container_set_conic_gradient(box, 0.5, 0.5, 0, offsets, colors, 2);
    EXPECT_EQ(container_of(box)->looks.fill, vyr::xaml::Looks::Fill::Conic);
    EXPECT_EQ(container_of(box)->looks.conic_stops.size(), 2u);
    // A plain colour empties the conic stops, so nothing brings them back.
    vyr_xaml_container_set_background(box, 0xFF00FF00);
    EXPECT_TRUE(container_of(box)->looks.conic_stops.empty());
    EXPECT_EQ(pixel(scene.content, 50, 10), qRgb(0, 255, 0));
}

TEST(ElementContainer, ConicSurfaceTurnsClockwiseFromItsStartAngleAroundItsCentre) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 100, 100);
    vyr_xaml_container_set_surface(box, 0, 0, 0);
    const double offsets[] = {0, 1};
    const uint32_t colors[] = {0xFFFF0000, 0xFF0000FF};
    struct Case {
        double cx, cy, start;  // centre as fractions of the size, start angle in degrees
        int x, y;              // a pixel of the container
        QRgb expected;         // red to blue over the turn
    };
    // Blends at each quarter of the turn. After one quarter 255 * 0.75 = 191 of the red is left
    // and 255 * 0.25 = 64 of the blue has come in.
    const QRgb quarter = qRgb(191, 0, 64), half = qRgb(128, 0, 128), three_quarters = qRgb(64, 0, 191);
    const Case cases[] = {
        // From the positive x axis, clockwise on screen: below is a quarter turn.
        {0.5, 0.5, 0, 50, 90, quarter},
        {0.5, 0.5, 0, 10, 50, half},
        {0.5, 0.5, 0, 50, 10, three_quarters},
        {0.5, 0.5, 0, 90, 52, qRgb(252, 0, 3)},
        // A start angle of 90 puts the first stop below the centre.
        {0.5, 0.5, 90, 10, 50, quarter},
        {0.5, 0.5, 90, 50, 10, half},
        {0.5, 0.5, 90, 90, 50, three_quarters},
        // The centre moves with its fractions.
        {0.25, 0.5, 0, 25, 90, quarter},
        {0.25, 0.5, 0, 5, 50, half},
        {0.25, 0.5, 0, 25, 10, three_quarters},
    };
    // Expected colours come from the angle of the pixel as seen from the centre, less the start
    // angle. With a start of 90, the pixel on the left lies at 180 and is 90 degrees into the
    // turn, a quarter. The pixel (90, 52) is only about 3.5 degrees past the start, about one
    // hundredth of the turn, so red has dropped from 255 to 252.
    for (const Case& c : cases) {
        vyr_xaml_container_set_conic_gradient(box, c.cx, c.cy, c.start, offsets, colors, 2);
        const QRgb got = pixel(scene.content, c.x, c.y);
        const std::string label = "centre " + std::to_string(c.cx) + " start " + std::to_string(c.start) + " at " +
                                  std::to_string(c.x) + "," + std::to_string(c.y);
        // Eight levels of tolerance cover the small angle between a pixel's own centre and the
        // exact direction, and the rounding of colours.
        EXPECT_NEAR(qRed(got), qRed(c.expected), 8) << label;
        EXPECT_NEAR(qGreen(got), qGreen(c.expected), 8) << label;
        EXPECT_NEAR(qBlue(got), qBlue(c.expected), 8) << label;
    }
}

TEST(ElementContainer, ShadowSitsBelowTheSurfaceAndScalesItsBlur) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 40, 40, 40, 40);
    vyr_xaml_container_set_surface(box, 0, 0, 0);
    ContainerWidget* container = container_of(box);
    // A transparent first shadow makes nothing.
    vyr_xaml_container_set_shadow(box, 0x00000000, 4, 0, 0);
    EXPECT_EQ(container->child_named("vyr_shadow"), nullptr);

    vyr_xaml_container_set_shadow(box, 0xFF000000, 4, 10, 10);
    // The stored blur is one and a half times the given one: 4 * 1.5 = 6.
    EXPECT_EQ(container->looks.shadow_blur, 6);
    EXPECT_EQ(child_names(container).front(), "vyr_shadow");
    EXPECT_EQ(child_names(container)[1], "vyr_surface");
    vyr_xaml_container_set_background(box, 0xFFFFFFFF);
    // The shadow shows outside the container, offset down and right.
    const QImage image = pixels(scene.content);
    // The box spans 40 to 80 and its shadow, moved by 10, spans 50 to 90. The pixel at 85 is
    // therefore in the shadow but outside the box. The pixel at 30 lies beyond the shadow's blur
    // of 6 and shows the plain page.
    EXPECT_LT(qRed(image.pixel(85, 85)), qRed(image.pixel(30, 30)));
    // A negative blur is stored as 0.
    vyr_xaml_container_set_shadow(box, 0xFF000000, -2, 0, 0);
    EXPECT_EQ(container->looks.shadow_blur, 0);
}

TEST(ElementContainer, AShadowFadesOutOverItsBlurRadius) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 100, 100, 40, 40);
    vyr_xaml_container_set_surface(box, 0, 0, 0);
    vyr_xaml_container_set_background(box, 0xFFFFFFFF);
    struct Case {
        double blur;      // radius 1.5 times this
        int x;            // on the row through the middle, right of the box's edge at 140
        double expected;  // the share of black laid over the page
    };
    // Rings one pixel apart each add alpha 1 / (rings + 1) within their distance.
    const Case cases[] = {
        {4, 140, 0.60}, {4, 143, 0.37}, {4, 147, 0.0}, {40, 150, 0.56}, {40, 170, 0.39}, {40, 201, 0.0},
    };
    // Worked through for blur 4: the radius is 4 * 1.5 = 6, so six rings of alpha 1/7. At the
    // box's edge all six overlap and give 1 - (6/7)^6 = 0.60. Three pixels out three are left, 1 -
    // (6/7)^3 = 0.37. At 147 the distance is past 6 and nothing is laid over the page.
    for (const Case& c : cases) {
        vyr_xaml_container_set_shadow(box, 0xFF000000, c.blur, 0, 0);
        const QImage image = pixels(scene.content);
        // A point far outside even the radius of 60, used as the unshaded page. Dividing by it
        // turns a pixel's brightness into the share of black laid over it.
        const double behind = qRed(image.pixel(310, 10));
        const double shade = 1.0 - qRed(image.pixel(c.x, 120)) / behind;
        // Where no shadow is expected the tolerance is much tighter, so a faint leftover beyond
        // the radius fails.
        EXPECT_NEAR(shade, c.expected, c.expected > 0 ? 0.1 : 0.03) << "blur " << c.blur << " x " << c.x;
    }
}

TEST(ElementContainer, AHugeShadowBlurStaysBoundedAndStillFades) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 100, 100, 40, 40);
    vyr_xaml_container_set_surface(box, 0, 0, 0);
    vyr_xaml_container_set_background(box, 0xFFFFFFFF);
    // The first value is far beyond any size that can be drawn, the second is large but plausible.
    // Both have to end in a bounded effect.
    for (double blur : {1e300, 2000.0}) {
        vyr_xaml_container_set_shadow(box, 0xFF000000, blur, 0, 0);
        QGraphicsEffect* effect = handle_widget(box)->graphicsEffect();
        ASSERT_NE(effect, nullptr);
        // The effect's bounding rectangle decides how much area has to be painted, so it must not
        // grow with the blur without a limit.
        ASSERT_LT(effect->boundingRect().width(), 1e5) << blur;
        const QImage image = pixels(scene.content);
        // Near the box the shadow is darker than far from it.
        EXPECT_LT(qRed(image.pixel(142, 120)) + 5, qRed(image.pixel(310, 230))) << blur;
        // The shadow stays outside the box and does not darken its white fill.
        EXPECT_EQ(image.pixel(120, 120), qRgb(255, 255, 255)) << blur;
    }
}

TEST(ElementContainer, AnimatedBackgroundOnAGradientSwitchesAtOnce) {
    Scene scene = open_scene();
    void* box = placed_container(scene, 0, 0, 20, 20);
    vyr_xaml_container_set_surface(box, 0, 0, 0);
    const double points[] = {0, 0, 1, 0};
    const double offsets[] = {0, 1};
    const uint32_t colors[] = {0xFFFF0000, 0xFF0000FF};
    vyr_xaml_container_set_linear_gradient(box, points, offsets, colors, 2);
    const double samples[] = {0, 1};
    const VyrAnim anim{0, 500, 0, 0, 2, samples};
    vyr_xaml_container_animate_background(box, 0xFF00FF00, &anim);
    // The curve is a valid one of 500 ms, yet no animation is started and the new colour can be
    // seen at the next read.
    EXPECT_FALSE(vyr::xaml::animation_running(box, "BgColor"));
    EXPECT_EQ(pixel(scene.content, 10, 10), qRgb(0, 255, 0));
}

namespace {
// The callback has no way to reach the test's locals, so the tokens are collected here.
std::vector<uint64_t> escapes;
void on_escape(uint64_t token) { escapes.push_back(token); }
}  // namespace

TEST(ElementContainer, CoverEscapeAndFocusCapture) {
    Scene scene = open_scene();
    void* cover = placed_container(scene, 0, 0, 100, 100);
    auto* field = new QLineEdit(handle_widget(cover));
    // A child added to a parent that is already visible stays hidden until it is shown, and a
    // hidden widget cannot take focus.
    field->show();
    vyr_xaml_cover_escape(cover, 5, on_escape);
    // A second registration on the same cover does not replace the first. The key press below
    // reports token 5 once and token 6 not at all.
    vyr_xaml_cover_escape(cover, 6, on_escape);
    field->setFocus();
    ASSERT_TRUE(shell_test::spin_until([&] { return field->hasFocus(); }, 2000));
    // The key goes to the field inside the cover, and the cover still has to notice it.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(escapes, std::vector<uint64_t>{5});

    void* control = vyr::xaml::make_native_handle(field);
    // With 0 the focus leaves the control and goes to the window's focus holder instead of to
    // nothing. The holder's policy is NoFocus, so clicks and the Tab key do not lead to it and
    // only code can put the focus there.
    vyr_xaml_cover_capture_focus(control, 0);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), scene.window->focus_holder);
    EXPECT_EQ(scene.window->focus_holder->focusPolicy(), Qt::NoFocus);
    vyr_xaml_cover_capture_focus(control, 1);
    EXPECT_TRUE(field->hasFocus());
    // A plain container cannot take focus.
    vyr_xaml_cover_capture_focus(cover, 1);
    EXPECT_TRUE(field->hasFocus());
}
