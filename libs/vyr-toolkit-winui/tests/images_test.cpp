// The image table and the canvas operations over the native registry.

#include <gtest/gtest.h>

#include <filesystem>

#include "support.hpp"
#include "tests/support/process_testing.hpp"
#include "vyr/spec/paint.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/icons.hpp"
#include "vyr/winui/renderers.hpp"
#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui {
namespace {

using vyr::xaml::fake;
namespace ev = vyr::core::ev;
using vyr::core::ImageInfo;

// A PNG header of the given size (enough for the size reader and the sniffer).
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height) {
    // The eight signature bytes, a chunk length of 13 and the IHDR name. The loop below appends
    // width, then height, high byte first: 30 becomes 0, 0, 0, 30.
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
    // Bit depth 8, colour type 6 (RGB with alpha), three zero method bytes, and four zeros where
    // the chunk checksum goes.
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

// Start of image, then a baseline frame header of length 17 with 8-bit samples. JPEG stores height
// before width, so 64 by 48 is written as 0, 48, 0, 64.
std::vector<std::uint8_t> jpeg_header(std::uint16_t width, std::uint16_t height) {
    // clang-format off
    return {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, std::uint8_t(height >> 8), std::uint8_t(height),
            std::uint8_t(width >> 8), std::uint8_t(width), 0x03, 0, 0, 0, 0, 0};
    // clang-format on
}

class Images : public ::testing::Test {
protected:
    vyr::xaml::FakeScope scope;
    WinuiBackend backend{build_renderer_registry()};
    test::SinkRecorder sink;

    // The i-th recorded event, which must be an ImageRegistered: the get_if result is dereferenced
    // without a check. An index past the end throws from at(). EXPECT is used because the ASSERT
    // macros cannot return from a function that has a value to give.
    const ev::ImageRegistered& registered(std::size_t i) {
        EXPECT_EQ(sink.events.at(i).first, kMainWindowKey);
        return *sink.events.at(i).second.get_if<ev::ImageRegistered>();
    }
};

TEST_F(Images, RegisteringKeepsTheBytesAndReportsTheirInformation) {
    backend.register_image(1, png_header(30, 20));
    backend.register_image(2, jpeg_header(64, 48));
    backend.register_image(3, {'B', 'M'});  // known format, no size: refused
    backend.register_image(4, {'B'});
    ASSERT_EQ(sink.events.size(), 4u);
    EXPECT_EQ(registered(0).info, (ImageInfo{30, 20, 1.0, 0, true}));
    EXPECT_EQ(registered(1).info, (ImageInfo{64, 48, 1.0, 1, false}));
    EXPECT_EQ(registered(2).info, std::nullopt);
    EXPECT_EQ(registered(3).info, std::nullopt);
    EXPECT_EQ(registered(2).request, 3u);
    // Bytes are handed over for all four images, the refused ones included, which is why images 3
    // and 4 each need a release afterwards.
    EXPECT_EQ(fake().count("vyr_xaml_image_keep"), 4u);
    EXPECT_EQ(fake().count("vyr_xaml_image_release"), 2u);  // the refused ones are undone
    EXPECT_EQ(backend.image_info(1), (ImageInfo{30, 20, 1.0, 0, true}));
    EXPECT_EQ(backend.image_info(3), std::nullopt);

    // Registering an id that is in use replaces its information: width 30 becomes 5.
    backend.register_image(1, png_header(5, 6));
    EXPECT_EQ(backend.image_info(1)->width, 5);
    backend.unregister_image(1);
    EXPECT_EQ(backend.image_info(1), std::nullopt);
    EXPECT_EQ(fake().last("vyr_xaml_image_release").u(0), 1u);
}

TEST_F(Images, RenderingOffscreenReportsThePixelSizeOrTheFailure) {
    auto commands = std::make_shared<vyr::core::PaintCommands>();
    commands->push_back(vyr::spec::PaintCommand{vyr::spec::PaintCommand::Save{}});
    // The size is in logical units and the scale turns it into pixels: 100 × 1.5 = 150 and 50 ×
    // 1.5 = 75.
    backend.render_canvas_image(9, commands, {100, 50}, 1.5);
    const auto call = fake().last("vyr_xaml_canvas_image");
    EXPECT_EQ(call.i(4), 150);
    EXPECT_EQ(call.i(5), 75);
    // One command encodes to nine numbers, even a Save with no data of its own; the two fills in
    // the canvas test below give 18.
    EXPECT_EQ(call.reals(1).size(), 9u);
    ASSERT_EQ(sink.events.size(), 1u);
    const auto& done = *sink.events[0].second.get_if<ev::CanvasImageRendered>();
    // The fourth value is 255 for a rendered image, where the registered PNG had 0 and the JPEG 1.
    EXPECT_EQ(done.info, (ImageInfo{150, 75, 1.5, 255, true}));
    // Rendered images are found by the same lookup as registered ones.
    EXPECT_EQ(backend.image_info(9), done.info);

    // A negative answer is a failure: its code goes into the message, and no information is stored
    // for image 10.
    fake().answer("vyr_xaml_canvas_image", -5);
    backend.render_canvas_image(10, nullptr, {1, 1}, 1);
    const auto& failed = *sink.events[1].second.get_if<ev::CanvasImageRendered>();
    EXPECT_EQ(failed.info, std::nullopt);
    EXPECT_EQ(failed.failure, "Win2D bitmap rendering failed (-5)");
    EXPECT_EQ(backend.image_info(10), std::nullopt);
}

TEST_F(Images, CanvasViewsGetTheirEncodedCommands) {
    void* canvas = native_handle(backend.create_native_view("vyr.canvas", std::any{}, 5));
    backend.paint_canvas(native_view(canvas), std::make_shared<vyr::core::PaintCommands>(), 10, 10);
    auto call = fake().last("vyr_xaml_canvas_update");
    EXPECT_EQ(call.h(0), canvas);
    // An empty command list is still sent, with a count of 0 and no strings, so a canvas can be
    // cleared.
    EXPECT_EQ(call.i(2), 0);
    EXPECT_EQ(call.s(3), "");

    auto commands = std::make_shared<vyr::core::PaintCommands>();
    using vyr::spec::PaintCommand;
    using vyr::spec::Shape;
    // Polygon points travel as text in the string argument, one entry per polygon, while the fixed
    // nine numbers per command stay in the numeric array.
    commands->push_back(PaintCommand{PaintCommand::Fill{Shape{Shape::Polygon{{{0, 0}, {1, 1}}}}, vyr::spec::Brush{}}});
    commands->push_back(PaintCommand{PaintCommand::Fill{Shape{Shape::Polygon{{{2, 2}, {3, 3}}}}, vyr::spec::Brush{}}});
    backend.paint_canvas(native_view(canvas), commands, 10, 10);
    call = fake().last("vyr_xaml_canvas_update");
    EXPECT_EQ(call.i(2), 18);
    EXPECT_EQ(call.s(3),
              "0,0 1,1\x1f"
              "2,2 3,3");
}

TEST_F(Images, AViewsCaptureAndARegisteredImagesBytesArriveAsCaptures) {
    void* canvas = native_handle(backend.create_native_view("vyr.canvas", std::any{}, 5));
    backend.capture_view(20, native_view(canvas), std::nullopt);
    backend.capture_view(21, native_view(canvas), vyr::core::Size{64.9, 32});
    // From here the native capture answers 0, so request 22 ends without bytes, while 20 and 21
    // were made before and succeed.
    fake().answer("vyr_xaml_capture_element", 0);
    backend.capture_view(22, native_view(canvas), std::nullopt);
    EXPECT_EQ(fake().last("vyr_xaml_capture_element").h(0), canvas);

    backend.register_image(30, png_header(4, 4));
    backend.image_bytes(23, 30, {});
    backend.image_bytes(24, 31, {std::optional(vyr::core::Size{10, 5}), false});  // never registered
    backend.image_bytes(25, 30, {std::nullopt, true});                            // fails at once
    // Requests 23 and 24 each reach the export, 25 does not: the last export still carries 24's
    // size of 10 by 5. Request 24 ends without bytes all the same, because image 31 is not
    // registered.
    EXPECT_EQ(fake().count("vyr_xaml_export_canvas"), 2u);
    EXPECT_EQ(fake().last("vyr_xaml_export_canvas").i(1), 10);
    EXPECT_EQ(fake().last("vyr_xaml_export_canvas").i(2), 5);

    std::vector<std::pair<std::uint64_t, bool>> outcomes;
    for (const auto& [key, event] : sink.events) {
        EXPECT_EQ(key, kMainWindowKey);
        // Registering image 30 also put an event into the sink; get_if gives null for it, so only
        // captures are collected.
        if (const auto* captured = event.get_if<ev::ViewCaptured>())
            outcomes.emplace_back(captured->request, captured->bytes.has_value() && !captured->bytes->empty());
    }
    // Each request gets exactly one answer, failed ones included, so a caller waiting on an id is
    // not left hanging.
    EXPECT_EQ(outcomes, (std::vector<std::pair<std::uint64_t, bool>>{
                            {20, true}, {21, true}, {22, false}, {23, true}, {24, false}, {25, false}}));
    EXPECT_EQ(fake().calls("vyr_xaml_capture_element").at(1).i(1), 64) << "the size is given in whole pixels";
}

TEST_F(Images, CanvasTextNamesAPackagedFontByItsFile) {
    vyr::process::testing::TempDir dir;
    // Needs the DejaVu font installed at this path; without it copy_file throws and the test
    // fails.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", dir.path() / "Serif.ttf");
    test::EnvScope root("VYR_FONT_ROOT", dir.path().string());
    // Families found earlier are remembered in the toolkit state, so they are dropped to make the
    // lookup go through the root set above.
    vyr::winui::toolkit_state().font_families.borrow()->clear();
    auto commands = std::make_shared<vyr::core::PaintCommands>();
    using vyr::spec::PaintCommand;
    for (const char* family : {"DejaVu Serif", "No Such Family"}) {
        PaintCommand::Text text;
        text.text = "Aa";
        text.family = family;
        commands->push_back(PaintCommand{text});
    }
    void* canvas = native_handle(backend.create_native_view("vyr.canvas", std::any{}, 5));
    backend.paint_canvas(native_view(canvas), commands, 10, 10);
    const std::string strings = fake().last("vyr_xaml_canvas_update").s(3);
    // A family found under the font root is named by file and family together. One that is not
    // found goes through under its plain name, as "No Such Family" does.
    const std::string file = "file://" + (dir.path() / "Serif.ttf").string() + "#DejaVu Serif";
    EXPECT_EQ(strings, file +
                           "\x1f"
                           "Aa\x1f"
                           "No Such Family\x1f"
                           "Aa");
    // The remembered entry names a file in this test's temporary folder, so it must not be left
    // for later tests.
    vyr::winui::toolkit_state().font_families.borrow()->clear();
}

TEST(IconGlyphs, TheTableAndItsGaps) {
    struct Case {
        std::uint32_t value;
        const char* glyph;
    };
    // A value without a glyph gives an empty string, both in the middle of the table (34 lies
    // between 29 and 44, which have one) and for the largest 32-bit value.
    for (const Case& c : {Case{0, "E710"}, Case{14, "E8A4"}, Case{29, "E706"}, Case{34, ""}, Case{44, "E711"},
                          Case{48, ""}, Case{53, ""}, Case{58, "E8A7"}, Case{59, ""}, Case{~0u, ""}})
        EXPECT_EQ(icon_glyph(c.value), c.glyph) << c.value;
}

}  // namespace
}  // namespace vyr::winui
