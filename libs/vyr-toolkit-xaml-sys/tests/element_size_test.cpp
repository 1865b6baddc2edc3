// What depends on an element's size follows it when the geometry changes, at
// once or animated: a container's rounded clip and surface, an image's layout.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "element_support.hpp"

using namespace element_test;
using vyr::xaml::animation_running;
using vyr::xaml::handle_widget;

namespace {

// qRgb sets alpha to 255, so these values compare exactly with the ARGB32 pixels of a grab and
// match 0xFFFF0000 and 0xFF00FF00 given as backgrounds.
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);

std::vector<uint8_t> solid_png(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return png_of(image);
}

// A child far larger than its parent, in red: what shows of it is the parent's clip.
void add_overflowing_child(void* parent) {
    void* child = vyr_xaml_container_new();
    vyr_xaml_add_child(parent, child);
    // Reaching from -100 to 900 on both axes, it covers the parent at every size used here, so a
    // missing red pixel can only come from the parent's clip.
    vyr_xaml_set_geometry(child, -100, -100, 1000, 1000);
    vyr_xaml_container_set_background(child, 0xFFFF0000);
}

// One expected pixel. When shows_behind is set, colour is ignored and the pixel is compared with
// the canvas beside the element.
struct Probe {
    int x, y;           // in the element
    bool shows_behind;  // else `colour`
    QRgb colour = 0;
};

// make runs anew for each change, so no element carries state from one case to the next; probes
// computes its points from the size it is given, so one function serves before and after the
// change.
struct Element {
    const char* name;
    std::function<void*()> make;
    // What the pixels show at the element's size.
    std::function<std::vector<Probe>(int w, int h)> probes;
};

const double kLinear[] = {0, 1};
// Half-way for most of the time: the size holds still in the middle.
const double kHoldHalf[] = {0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1};

}  // namespace

// Each kind of element is paired with each way of changing size, checked at 60x60, resized to
// 150x50 and checked again. Width grows while height shrinks, so a look left at the old size
// fails: a clip still 60 wide would show the canvas at (148, 25), where red is expected.
TEST(ElementSize, ClipsSurfacesAndImagesFollowTheSize) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    const std::vector<uint8_t> wide_red = solid_png(20, 10, QColor(255, 0, 0));
    // Rounded corners of radius 16 cut the element's corner pixel, not its edges' middles.
    auto rounded = [](QRgb inside) {
        // The inner lambda copies the colour because it outlives the call that made it. For the
        // corner probe, pixel (1, 1) has its centre 14.5 from the arc's centre (16, 16) on both
        // axes, about 20.5 away, which is beyond the radius.
        return [inside](int w, int h) {
            // clang-format off
            return std::vector<Probe>{{1, 1, true},          {w - 2, h - 2, true},      {w - 2, 1, true},
                                      {1, h - 2, true},      {w - 2, h / 2, false, inside}, {w / 2, h - 2, false, inside},
                                      // clang-format on
                                      {w / 2, h / 2, false, inside}};
        };
    };
    // A 2:1 picture contained: as wide as fits, centred both ways.
    auto contained_wide = [](int w, int h) {
        // At 60x60 the picture is 60x30 at (0, 15), with bands above and below; at 150x50 it is
        // 100x50 at (25, 0), with bands left and right. Probes keep two pixels clear of the
        // picture's edges on either side.
        const int shown_w = std::min(w, 2 * h), shown_h = shown_w / 2;
        const int left = (w - shown_w) / 2, top = (h - shown_h) / 2;
        return std::vector<Probe>{{w / 2, h / 2, false, kRed},
                                  {left + 2, top + 2, false, kRed},
                                  {left + shown_w - 3, top + shown_h - 3, false, kRed},
                                  {left - 3, h / 2, true},
                                  {left + shown_w + 2, h / 2, true},
                                  {w / 2, top - 3, true},
                                  {w / 2, top + shown_h + 2, true}};
    };
    const Element elements[] = {
        {"clipping surface",
         [] {
             void* box = vyr_xaml_container_new();
             vyr_xaml_container_set_surface(box, 16, 0xF, 1);
             add_overflowing_child(box);
             return box;
         },
         rounded(kRed)},
        {"rounded corner clip",
         [] {
             void* box = vyr_xaml_container_new();
             vyr_xaml_container_set_corner(box, 16);
             add_overflowing_child(box);
             return box;
         },
         rounded(kRed)},
        {"surface fill",
         [] {
             void* box = vyr_xaml_container_new();
             vyr_xaml_container_set_surface(box, 16, 0xF, 0);
             vyr_xaml_container_set_background(box, 0xFF00FF00);
             return box;
         },
         rounded(kGreen)},
        {"raster picture, contained",
         [&] { return vyr_xaml_image_from_bytes(wide_red.data(), static_cast<int32_t>(wide_red.size()), 0); },
         contained_wide},
        {"vector picture, contained",
         [] {
             // Drawn 200 by 100, the same 2:1 shape as the raster picture, so both share their
             // probes.
             return vyr_xaml_vector_image_new("V 200 100\nP #FFFF0000 0 none 0\tM 0 0 L 200 0 L 200 100 L 0 100 Z", 0,
                                              0, 0);
         },
         contained_wide},
    };
    struct Change {
        const char* name;
        const double* samples;  // null: at once
        int32_t count, duration;
    };
    const Change changes[] = {{"at once", nullptr, 0, 0}, {"animated", kLinear, 2, 150}};
    // The margin keeps probes such as left - 3 = -3 inside the grabbed canvas, at 17.
    const int x = 20, y = 20;
    for (const Element& element : elements) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(element.name) + ", " + change.name);
            void* handle = element.make();
            ASSERT_NE(handle, nullptr);
            vyr_xaml_add_child(scene.root, handle);
            vyr_xaml_set_geometry(handle, x, y, 60, 60);
            auto check = [&](int w, int h) {
                PictureOnFailure picture(scene.content, element.name);
                // The canvas is grabbed, not the element, so that whatever the element leaves
                // uncovered shows what lies behind it.
                const QImage image = pixels(scene.content);
                // Nothing of the element outside it.
                const QRgb behind = image.pixel(x + w + 4, y + h + 4);
                for (const Probe& probe : element.probes(w, h)) {
                    const QRgb seen = image.pixel(x + probe.x, y + probe.y);
                    const QRgb want = probe.shows_behind ? behind : probe.colour;
                    EXPECT_EQ(seen, want) << "at " << probe.x << "," << probe.y << " of " << w << "x" << h << ": "
                                          << std::hex << seen << " for " << want;
                }
            };
            check(60, 60);
            if (change.samples == nullptr) {
                vyr_xaml_set_geometry(handle, x, y, 150, 50);
            } else {
                const VyrAnim anim{0, change.duration, 0, 0, change.count, change.samples};
                vyr_xaml_set_geometry_animated(handle, x, y, 150, 50, &anim);
                // Only the width's animation is waited for; the size assertion below also covers
                // the height.
                ASSERT_TRUE(shell_test::spin_until([&] { return !animation_running(handle, "Width"); }, 3000));
            }
            ASSERT_EQ(handle_widget(handle)->size(), QSize(150, 50));
            check(150, 50);
            // The next element takes the same place, so this one must be off the canvas first.
            vyr_xaml_remove_child(scene.root, handle);
            vyr_xaml_destroy(handle);
        }
    }
}

// While an animation holds the size half-way, the looks are those of that size.
TEST(ElementSize, LooksFollowAnAnimatedSizeOnTheWay) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    void* box = vyr_xaml_container_new();
    vyr_xaml_container_set_surface(box, 16, 0xF, 1);
    add_overflowing_child(box);
    vyr_xaml_add_child(scene.root, box);
    vyr_xaml_set_geometry(box, 20, 20, 60, 60);
    const VyrAnim anim{0, 4000, 0, 0, 10, kHoldHalf};
    vyr_xaml_set_geometry_animated(box, 20, 20, 160, 100, &anim);
    // Half-way from 60x60 to 160x100 is 110x80. The wait gives up at 2000, well before the
    // animation's 4000 is over.
    ASSERT_TRUE(shell_test::spin_until([&] { return handle_widget(box)->size() == QSize(110, 80); }, 2000));
    PictureOnFailure picture(scene.content, "half-way");
    const QImage image = pixels(scene.content);
    const QRgb behind = image.pixel(200, 200);
    // This is the corner pixel of 110x80. A clip already at the final 160x100 would leave it red.
    EXPECT_EQ(image.pixel(20 + 108, 20 + 78), behind);
    // The right and bottom edge middles lie outside the starting 60x60, so a clip that had not
    // grown would show the canvas here.
    EXPECT_EQ(image.pixel(20 + 108, 20 + 40), kRed);
    EXPECT_EQ(image.pixel(20 + 55, 20 + 78), kRed);
    vyr_xaml_set_geometry(box, 20, 20, 160, 100);
    vyr_xaml_remove_child(scene.root, box);
    vyr_xaml_destroy(box);
}
