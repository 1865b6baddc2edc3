// Image elements, vector icons, canvases and window capture, checked on screen.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "control_support.hpp"
#include "element_support.hpp"
#include "elements/icons.hpp"
#include "tests/support/process_testing.hpp"

using namespace element_test;
using namespace vyr::xaml;
namespace fs = std::filesystem;

namespace {

// The picture is built in memory and encoded, so its size and colour are exact and no fixture file
// is needed. ARGB32 keeps an alpha below 255 if a colour has one.
std::vector<uint8_t> solid_png(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return png_of(image);
}

// Gives the first child that is a widget, in child order, skipping other child objects such as
// layouts. It is null when there is none.
QWidget* content_of(void* handle) {
    for (QObject* child : handle_widget(handle)->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) return widget;
    return nullptr;
}

// Adds the element before giving it its geometry, relative to the scene's root. The handle comes
// back unchanged, so a creation call can be nested in the argument and its result still kept.
void* placed(const Scene& scene, void* element, int x, int y, int w, int h) {
    vyr_xaml_add_child(scene.root, element);
    vyr_xaml_set_geometry(element, x, y, w, h);
    return element;
}

// A size line, then one path line: fields separated by spaces, a tab, then the outline. The
// corners (0,0), (24,0) and (24,24) fill the half where x is greater than y, which later tests
// rely on when they choose their pixels.
const char* kTriangle = "V 24 24\nP #FF000000 0 none 0\tM 0 0 L 24 0 L 24 24 Z";

}  // namespace

TEST(VectorIcon, Parsing) {
    VectorIcon icon = parse_vector_icon(kTriangle);
    EXPECT_EQ(icon.width, 24);
    ASSERT_EQ(icon.paths.size(), 1u);
    EXPECT_EQ(icon.paths[0].fill, 0xFF000000u);
    // The word "none" in the stroke field reads as colour 0.
    EXPECT_EQ(icon.paths[0].stroke, 0u);
    EXPECT_TRUE(vector_path_geometry(icon.paths[0]));

    struct Case {
        const char* text;
        std::size_t paths;
        uint32_t fill;
    };
    // Two kinds of failure are told apart. A malformed head, with a field missing or a leading
    // space, drops the path; a malformed colour keeps the path but leaves its fill at 0.
    for (const Case& c : {Case{"V 1 1\nP #FF000000 0 none\tM 0 0", 0, 0},     // three head fields
                          Case{"V 1 1\nP #F00 0 none 0\tM 0 0", 1, 0},        // four-character colour
                          Case{"V 1 1\nP #FF0000000 0 none 0\tM 0 0", 1, 0},  // ten characters
                          Case{"V 1 1\nP #80FF0000 1 #FF00FF00 2.5 Round Bevel\tM 0 0", 1, 0x80FF0000},
                          Case{"V 1 1\n P #FF000000 0 none 0\tM 0 0", 0, 0}}) {  // nothing may precede the letter
        VectorIcon parsed = parse_vector_icon(c.text);
        // This must stop the test on a mismatch, because the first path is indexed right below.
        ASSERT_EQ(parsed.paths.size(), c.paths) << c.text;
        if (c.paths) {
            EXPECT_EQ(parsed.paths[0].fill, c.fill) << c.text;
        }
    }
    // The 1 after the fill turns on the even-odd rule, and the join comes from the last word, not
    // from "Round".
    VectorIcon styled = parse_vector_icon("V 1 1\nP #80FF0000 1 #FF00FF00 2.5 Round Bevel\tM 0 0");
    EXPECT_TRUE(styled.paths[0].even_odd);
    EXPECT_EQ(styled.paths[0].stroke_width, 2.5);
    EXPECT_EQ(styled.paths[0].join, "Bevel");

    // Refused here: data that does not start with a move, a relative "l", a carriage return, empty
    // data and an arc cut short. The fill is the same as in the accepted cases below, so the data
    // alone decides.
    for (const char* invalid : {"L 0 0", "M 0 0 l 5 5", "M 0 0\r", "", "M 0 0 A 1 1"})
        EXPECT_FALSE(vector_path_geometry(VectorPath{.data = invalid, .fill = 1})) << invalid;
    EXPECT_TRUE(vector_path_geometry(VectorPath{.data = "M 0 0 Z Z", .fill = 1}));
    // Numbers may touch their command letters, commas separate like spaces, and a lowercase "z"
    // closes the path although a lowercase "l" is refused.
    EXPECT_TRUE(vector_path_geometry(VectorPath{.data = "M0,0L10,0C1 2 3 4 5 6z", .fill = 1}));
    // Carriage returns make every path invalid: no element.
    EXPECT_EQ(icon_element_new("V 24 24\r\nP #FF000000 0 none 0\tM 0 0 L 24 0 Z\r\n", 0, 0, 0), nullptr);
    // A zero width yields no element, even though the path itself is valid.
    EXPECT_EQ(icon_element_new("V 0 10\nP #FF000000 0 none 0\tM 0 0 L 24 0 Z", 0, 0, 0), nullptr);
}

TEST(VectorIcon, ElementsDrawTheirColoursAndFitModes) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    // A 24 unit design in 48 pixels doubles each coordinate: pixel (40, 8) is design point (20,
    // 4), inside the triangle, and (8, 40) is (4, 20), outside it.
    void* own = placed(scene, vyr_xaml_vector_image_new(kTriangle, 0, 0, 0), 0, 0, 48, 48);
    void* tinted = placed(
        scene, vyr_xaml_vector_image_new("V 24 24\nP #80FF0000 0 none 0\tM 0 0 L 24 0 L 24 24 Z", 0, 0xFF00FF00, 1), 60,
        0, 48, 48);
    vyr_xaml_container_set_background(placed(scene, vyr_xaml_container_new(), 120, 0, 48, 48), 0xFFFFFFFF);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(tinted, nullptr);
    const QImage image = pixels(scene.content);
    EXPECT_EQ(image.pixel(40, 8), qRgb(0, 0, 0));  // inside the triangle
    EXPECT_NE(image.pixel(8, 40), qRgb(0, 0, 0));  // below its diagonal
    // Tinted: the tint's colour at the fill's alpha (128) times the tint's (255),
    // half over the window's background.
    const QRgb behind = image.pixel(100, 56), green = image.pixel(100, 8);
    // With a background green of 240 the blend gives about 247. The margin of 3 absorbs rounding
    // and alpha 128 being slightly more than half of 255.
    EXPECT_NEAR(qGreen(green), (qGreen(behind) + 255) / 2, 3) << std::hex << green;
    EXPECT_NEAR(qRed(green), qRed(behind) / 2, 3) << std::hex << green;

    // A 200 by 100 design in a 100 by 100 element: contain, cover, stretch.
    const char* wide = "V 200 100\nP #FF000000 0 none 0\tM 0 0 L 200 0 L 200 100 Z";
    struct Case {
        int mode;
        QRect geometry;
    };
    // Mode 0 takes the smaller scale, 0.5, giving 100 by 50 with (100 - 50) / 2 = 25 above. Mode 1
    // takes the larger, 1, giving 200 by 100 starting at (100 - 200) / 2 = -50. Mode 2 scales each
    // axis on its own.
    for (const Case& c : {Case{0, {0, 25, 100, 50}}, Case{1, {-50, 0, 200, 100}}, Case{2, {0, 0, 100, 100}}}) {
        void* element = placed(scene, vyr_xaml_vector_image_new(wide, c.mode, 0, 0), 0, 100, 100, 100);
        // The geometry is relative to the element, so the element's own position at y 100 does not
        // appear in it. The elements may overlap, since no pixels are read.
        EXPECT_EQ(content_of(element)->geometry(), c.geometry) << "mode " << c.mode;
    }
    // An item's icon: the merged outline, its longer side at the size asked for.
    struct Outline {
        const char* text;
        std::optional<QRectF> bounds;
    };
    // For the 24 by 12 design the scale is 16 / 24, so the height becomes 8. A text without a path
    // or without a size gives no outline at all.
    for (const Outline& c :
         {Outline{kTriangle, QRectF(0, 0, 16, 16)},
          Outline{"V 24 12\nP #FF000000 0 none 0\tM 0 0 L 24 0 L 24 12 L 0 12 Z", QRectF(0, 0, 16, 8)},
          Outline{"V 24 12\n", std::nullopt},                               // no path
          Outline{"P #FF000000 0 none 0\tM 0 0 L 9 9 Z", std::nullopt}}) {  // no size
        std::optional<ScaledOutline> scaled = scaled_icon_outline(c.text, 16);
        ASSERT_EQ(scaled.has_value(), c.bounds.has_value()) << c.text;
        if (scaled) {
            EXPECT_EQ(scaled->outline.boundingRect(), *c.bounds) << c.text;
            // The box is the scaled design size. It equals the outline's bounds here because both
            // shapes reach every edge of their design.
            EXPECT_EQ(scaled->box, c.bounds->size()) << c.text;
        }
    }
}

TEST(ImageElement, KeptBytesAndTints) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    const std::vector<uint8_t> red = solid_png(10, 10, QColor(255, 0, 0));
    ASSERT_EQ(vyr_xaml_image_keep(7001, red.data(), static_cast<int32_t>(red.size())), 1);
    // A length of zero is refused and leaves the bytes kept before in place: the element built
    // next from the same id is still red.
    EXPECT_EQ(vyr_xaml_image_keep(7001, red.data(), 0), 0);
    void* kept = placed(scene, vyr_xaml_image_from_kept(7001, 2), 0, 0, 20, 20);
    EXPECT_EQ(pixel(scene.content, 10, 10), qRgb(255, 0, 0));
    // Keeping the id again and setting it shows the new bytes; releasing changes no built element.
    const std::vector<uint8_t> blue = solid_png(10, 10, QColor(0, 0, 255));
    // Replacing the bytes under an id does not reach elements already built from it; they change
    // when the id is set on them again.
    ASSERT_EQ(vyr_xaml_image_keep(7001, blue.data(), static_cast<int32_t>(blue.size())), 1);
    EXPECT_EQ(pixel(scene.content, 10, 10), qRgb(255, 0, 0));
    vyr_xaml_image_set_id(kept, 7001);
    EXPECT_EQ(pixel(scene.content, 10, 10), qRgb(0, 0, 255));
    vyr_xaml_image_release(7001);
    EXPECT_EQ(pixel(scene.content, 10, 10), qRgb(0, 0, 255));
    vyr_xaml_image_set_id(kept, 7001);  // no longer kept: the picture stays
    EXPECT_EQ(pixel(scene.content, 10, 10), qRgb(0, 0, 255));

    // A tint turns every visible pixel into its colour; off again gives the own colours.
    void* bytes =
        placed(scene, vyr_xaml_image_from_bytes(red.data(), static_cast<int32_t>(red.size()), 2), 30, 0, 20, 20);
    // The fourth channel of the tint is opaque, so an opaque red pixel becomes plain green. The
    // element retains its own picture, which is why the tint can be recoloured and later removed
    // without new bytes.
    vyr_xaml_image_set_template(bytes, 0xFF00FF00, 1);
    EXPECT_EQ(pixel(scene.content, 40, 10), qRgb(0, 255, 0));
    vyr_xaml_image_set_color(bytes, 0xFF0000FF);
    EXPECT_EQ(pixel(scene.content, 40, 10), qRgb(0, 0, 255));
    vyr_xaml_image_set_template(bytes, 0, 0);
    EXPECT_EQ(pixel(scene.content, 40, 10), qRgb(255, 0, 0));
    vyr_xaml_image_set_color(bytes, 0xFF00FF00);  // kind 0: nothing
    EXPECT_EQ(pixel(scene.content, 40, 10), qRgb(255, 0, 0));

    // Undecodable bytes make an element without a picture and keep an old one.
    const uint8_t junk[] = {1, 2, 3};
    // A handle is returned even though nothing could be decoded, unlike the named images below,
    // which return null.
    EXPECT_NE(vyr_xaml_image_from_bytes(junk, 3, 0), nullptr);
    vyr_xaml_image_set_image_bytes(bytes, junk, 3);
    EXPECT_EQ(pixel(scene.content, 40, 10), qRgb(255, 0, 0));
    EXPECT_EQ(vyr_xaml_image_with_name("", 0, 0, 1), nullptr);
    EXPECT_EQ(vyr_xaml_image_with_name("x.png", 0, 0, 0), nullptr);
}

TEST(ImageElement, FilesAreReadOnlyUnderTheImageRootsAndOffTheUiThread) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    // One directory becomes the image root and the other stays outside it. Both hold the same
    // decodable picture, so a refusal comes from the location and not from the content.
    vyr::process::testing::TempDir roots, elsewhere;
    const std::vector<uint8_t> green = solid_png(4, 4, QColor(0, 255, 0));
    const std::string green_bytes(green.begin(), green.end());
    vyr::process::testing::write_file(roots.path() / "ok.png", green_bytes);
    vyr::process::testing::write_file(elsewhere.path() / "secret.png", green_bytes);
    // The link itself lies under the root while its target does not, so checking the path's text
    // alone would let it through.
    fs::create_symlink(elsewhere.path() / "secret.png", roots.path() / "leak.png");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // loader that opened it on the UI thread would hang the test.
    ASSERT_EQ(::mkfifo((roots.path() / "pipe.png").c_str(), 0600), 0);
    // Past the file limit, though it would decode: its size refuses it unread.
    vyr::process::testing::write_file(roots.path() / "giant.png", green_bytes);
    // Growing the file appends zeros after the complete PNG, for a total of 268435457 bytes, one
    // more than 256 MiB.
    fs::resize_file(roots.path() / "giant.png", (std::uintmax_t{256} << 20) + 1);
    vyr::process::testing::EnvGuard env;
    env.set("VYR_IMAGE_ROOT", roots.path().string());
    // The third path starts with the root's own text, then climbs out through ".." into the other
    // directory, so comparing prefixes would not be enough to refuse it.
    struct Case {
        std::string path;
        bool shown;
    } cases[] = {
        {(roots.path() / "ok.png").string(), true},
        {(elsewhere.path() / "secret.png").string(), false},
        {(roots.path() / ".." / elsewhere.path().filename() / "secret.png").string(), false},
        {(roots.path() / "leak.png").string(), false},
        {(roots.path() / "pipe.png").string(), false},
        {(roots.path() / "giant.png").string(), false},
    };
    // Elements are 10 pixels wide and 20 apart, so case i is sampled at x = 20 * i + 5, for
    // example 105 for the last one.
    int x = 0;
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        placed(scene, vyr_xaml_image_load(c.path.c_str(), 2), x, 0, 10, 10);
        EXPECT_LT(clock.elapsed(), 1000) << c.path << ": the entry does not wait for the file";
        x += 20;
    }
    // The picture comes once the pool read and decoded it, not within the entry.
    EXPECT_NE(pixels(scene.content).pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_TRUE(shell_test::spin_until([&] { return pixels(scene.content).pixel(5, 5) == qRgb(0, 255, 0); }));
    // The wait above ends with the one permitted picture. This extra time lets a wrongly accepted
    // file show up too, since the absence of a picture cannot be waited for.
    shell_test::spin_for(200);
    const QImage image = pixels(scene.content);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(image.pixel(static_cast<int>(i) * 20 + 5, 5) == qRgb(0, 255, 0), cases[i].shown) << cases[i].path;

    // A newer picture wins over a file still on its way, and a set address reads the same way.
    void* element = placed(scene, vyr_xaml_image_load((roots.path() / "ok.png").c_str(), 2), 0, 20, 10, 10);
    const std::vector<uint8_t> red = solid_png(4, 4, QColor(255, 0, 0));
    // The bytes are set right after the load began, so a file result arriving later must be
    // dropped. The 200 ms below give it the time to arrive.
    vyr_xaml_image_set_image_bytes(element, red.data(), static_cast<int32_t>(red.size()));
    shell_test::spin_for(200);
    EXPECT_EQ(pixel(scene.content, 5, 25), qRgb(255, 0, 0));
    vyr_xaml_image_set_uri(element, (roots.path() / "ok.png").c_str());
    EXPECT_TRUE(shell_test::spin_until([&] { return pixel(scene.content, 5, 25) == qRgb(0, 255, 0); }));
    // The new colour is checked without waiting, so the tint has to use the picture already
    // decoded rather than read the file again.
    vyr_xaml_image_set_template(element, 0xFF0000FF, 1);  // the file's picture is kept for a new tint
    EXPECT_EQ(pixel(scene.content, 5, 25), qRgb(0, 0, 255));
}

TEST(ImageElement, NamedImagesStayInsideTheImageRoots) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    vyr::process::testing::TempDir roots, elsewhere;
    const std::vector<uint8_t> green = solid_png(4, 4, QColor(0, 255, 0));
    vyr::process::testing::write_file(roots.path() / "ok.png", std::string(green.begin(), green.end()));
    vyr::process::testing::write_file(elsewhere.path() / "secret.png", std::string(green.begin(), green.end()));
    vyr::process::testing::EnvGuard env;
    env.set("VYR_IMAGE_ROOT", roots.path().string());
    // The first name has no extension and still finds "ok.png". The other two try to leave the
    // root, by a relative climb and by an absolute path.
    const std::string names[] = {"ok", "../" + elsewhere.path().filename().string() + "/secret.png",
                                 (elsewhere.path() / "secret.png").string()};
    for (std::size_t i = 0; i < std::size(names); ++i)
        placed(scene, vyr_xaml_image_with_name(names[i].c_str(), 2, 0xFF00FF00, 1), static_cast<int>(i) * 20, 0, 10,
               10);
    // The capture follows at once, with no event loop run in between by the test: a named image
    // has to be there when its creation call returns, unlike one loaded by path.
    const QImage image = pixels(scene.content);
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_NE(image.pixel(25, 5), qRgb(0, 255, 0)) << names[1];
    EXPECT_NE(image.pixel(45, 5), qRgb(0, 255, 0)) << names[2];
}

TEST(CanvasElement, ReplaysTheLastBufferWithinItsOwnPixels) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    // This is added before the canvas, so it lies behind it and gives transparent canvas pixels a
    // known colour.
    vyr_xaml_container_set_background(placed(scene, vyr_xaml_container_new(), 0, 0, 60, 60), 0xFFFF0000);
    void* canvas = vyr_xaml_canvas_new(1, nullptr, nullptr, nullptr);
    ASSERT_NE(canvas, nullptr);
    placed(scene, canvas, 10, 10, 40, 40);
    // An empty buffer shows the red behind.
    vyr_xaml_canvas_update(canvas, nullptr, 0, nullptr);
    EXPECT_EQ(pixel(scene.content, 30, 30), qRgb(255, 0, 0));
    // Each command takes nine numbers. In the rectangles, the second to fifth are x, y, width and
    // height and the last is the colour; a double holds any 32 bit value exactly.
    const double first[] = {0, 0, 0, 40, 40, 0, 0, 0, double(0xFF00FF00u)};
    const double second[] = {0,  0,  0,  40, 40, 0, 0, 0, double(0xFF0000FFu),  //
                             25, 7,  0,  0,  0,  0, 0, 0, 0,                    //
                             0,  10, 10, 10, 10, 0, 0, 0, double(0xFF000000u)};
    vyr_xaml_canvas_update(canvas, first, 9, "");
    // The count is in numbers, not commands: 27 for three commands. This buffer replaces the first
    // one; were the two drawn together, the erased square would not show the red behind.
    vyr_xaml_canvas_update(canvas, second, 27, "");
    const QImage image = pixels(scene.content);
    // The canvas starts at (10, 10), so this is its own pixel (5, 5), outside the erased square
    // from 10 to 20. Window pixel (25, 25) below is canvas pixel (15, 15), inside it.
    EXPECT_EQ(image.pixel(15, 15), qRgb(0, 0, 255));
    // Erasing punches through the canvas only: the red behind shows.
    EXPECT_EQ(image.pixel(25, 25), qRgb(255, 0, 0));
    // An update of a handle that is no canvas does nothing.
    void* box = vyr_xaml_container_new();
    vyr_xaml_canvas_update(box, first, 9, "");
    vyr_xaml_canvas_update(nullptr, first, 9, "");
}

TEST(WindowCapture, WritesThePngOfTheWindow) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    vyr_xaml_container_set_background(placed(scene, vyr_xaml_container_new(), 0, 0, 50, 50), 0xFF123456);
    vyr::process::testing::TempDir dir;
    const std::string path = (dir.path() / "shot.png").string();
    ASSERT_EQ(vyr_xaml_snapshot_window(scene.window, path.c_str()), 0);
    const QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    // Starting at -1 makes a call that reports success without writing the offset fail the
    // comparison with the content's position.
    double offset[2] = {-1, -1};
    ASSERT_EQ(vyr_xaml_snapshot_offset(scene.window, offset), 0);
    const QPoint content = scene.content->mapTo(scene.window, QPoint(0, 0));
    EXPECT_EQ(QPointF(offset[0], offset[1]), QPointF(content));
    // The offset serves directly as a pixel index, so the capture must hold one image pixel per
    // window unit. Ten further in lies well inside the 50 by 50 container.
    EXPECT_EQ(shot.pixel(content.x() + 10, content.y() + 10), qRgb(0x12, 0x34, 0x56));

    // Result 1 covers a null window, a null offset array and a second window when this test opened
    // one; result 4 is a file that cannot be written because its directory does not exist.
    EXPECT_EQ(vyr_xaml_snapshot_window(nullptr, path.c_str()), 1);
    EXPECT_EQ(vyr_xaml_snapshot_window(scene.window, (dir.path() / "missing" / "x.png").string().c_str()), 4);
    EXPECT_EQ(vyr_xaml_snapshot_offset(scene.window, nullptr), 1);
    EXPECT_EQ(vyr_xaml_snapshot_second_window(scene.window, path.c_str()), 1);
}

TEST(IconBuilder, GlyphVectorOrNamedImageInOneColour) {
    Scene scene = open_scene();
    ASSERT_NE(scene.window, nullptr);
    control_test::AppImage image;  // its left half opaque
    ASSERT_TRUE(image.saved);
    const std::string name = image.name.toStdString();
    std::string vector = kTriangle;  // the upper right half of its box
    // The icon builder takes the vector text with these control characters in place of the line
    // break and the tab.
    std::replace(vector.begin(), vector.end(), '\n', '\x1f');
    std::replace(vector.begin(), vector.end(), '\t', '\x1e');
    // The canvas starts transparent, so an alpha of 0 afterwards proves that the icon left a pixel
    // alone.
    auto painted = [](const ItemIcon& icon) {
        QImage out(16, 16, QImage::Format_ARGB32);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        icon.paint(painter, QRectF(0, 0, 16, 16), QColor(255, 0, 0));
        return out;
    };
    const QRgb red = qRgb(255, 0, 0);
    struct Case {
        std::string glyph, image, vector;
        QPoint drawn, clear;  // a pixel in the icon's colour, one left transparent
    };
    // Each row falls through to the next source. The glyph is hexadecimal: 0x10000 has low 16 bits
    // of zero and so names no symbol. In the image rows the opaque half covers columns 0 to 7,
    // hence x 4 is drawn and x 12 is clear.
    const Case cases[] = {
        {"10000", "", vector, {13, 2}, {2, 13}},             // zero low 16 bits: the vector text
        {"", name, "", {4, 8}, {12, 8}},                     // the image as a mask
        {"", name, "V 1 1\x1fnot a path", {4, 8}, {12, 8}},  // no icon from the text: the image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyph + "|" + c.image + "|" + c.vector);
        const ItemIcon icon = icon_builder(c.glyph, c.image, c.vector);
        ASSERT_FALSE(icon.empty());
        const QImage out = painted(icon);
        EXPECT_EQ(out.pixel(c.drawn), red);
        EXPECT_EQ(qAlpha(out.pixel(c.clear)), 0);
        // As Qt's icon: drawn in the tint, or greyed out in the palette's disabled text colour.
        const QIcon qt_icon = icon.qicon(QColor(0, 0, 255));
        EXPECT_EQ(qt_icon.pixmap(16, 16).toImage().pixel(c.drawn), qRgb(0, 0, 255));
        EXPECT_EQ(icon.qicon().pixmap(QSize(16, 16), QIcon::Disabled).toImage().pixel(c.drawn),
                  QApplication::palette().color(QPalette::Disabled, QPalette::WindowText).rgb());
    }
    // A glyph is the icon font's symbol for the code point.
    const QImage glyph = painted(icon_builder("E710", name, vector));
    QImage expected(16, 16, QImage::Format_ARGB32);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        QFont font("Material Icons");
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(QColor(255, 0, 0));
        // The code point E710 passed to the builder is expected as the symbol at E145 in this
        // font.
        painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(0xE145)));
    }
    EXPECT_EQ(glyph, expected);
    // Without this, two blank images would also count as equal, for instance if the symbol drew
    // nothing.
    EXPECT_NE(glyph, painted(ItemIcon()));
    // A wide icon keeps its aspect, centred in the box: 16 by 8 from row 4.
    const QImage wide = painted(icon_builder("", "", "V 200 100\x1fP #FF000000 0 none 0\x1eM 0 0 L 200 0 L 200 100 Z"));
    EXPECT_EQ(qAlpha(wide.pixel(14, 2)), 0);
    EXPECT_EQ(wide.pixel(14, 5), red);
    // A glyph of "0" counts as none, like an empty one; with no other source the icon is empty,
    // and an empty icon converts to a null Qt icon.
    for (const char* none : {"", "0"}) EXPECT_TRUE(icon_builder(none, "", "").empty()) << none;
    EXPECT_TRUE(icon_builder("", "no-such-image", "").empty());
    EXPECT_TRUE(icon_builder("", "", "").qicon().isNull());
}
