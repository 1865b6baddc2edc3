// Control views through the backend: what a failing native constructor leaves
// behind, and how a button's icon crosses to the native layer.

#include <gtest/gtest.h>

#include <filesystem>

#include "support.hpp"
#include "tests/support/process_testing.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"

namespace vyr::winui {
namespace {

using vyr::xaml::fake;

// The fake's scope is declared before the backend, so it is in place when the backend is built and
// outlives it. The destructor body runs before any member is destroyed, which means the second
// views_reset() still finds the fake.
class ControlViewsTest : public ::testing::Test {
protected:
    ControlViewsTest() { views_reset(); }
    ~ControlViewsTest() override { views_reset(); }
    vyr::xaml::FakeScope scope;
    WinuiBackend backend{build_renderer_registry()};
};

// One round per constructor: the named native call answers null, and the view is then created as
// usual. Toggle is listed twice because its props choose between two constructors.
TEST_F(ControlViewsTest, AFailingConstructorLeavesNoNullKeyedEntryAndNoCallOnNull) {
    struct Case {
        std::string_view kind;
        std::any props;
        std::string_view constructor;
    } cases[] = {
        {"vyr.label", LabelProps{"hi", true, {}, 0, true}, "vyr_xaml_label_new"},
        {"vyr.button", ButtonProps{"OK"}, "vyr_xaml_button_new"},
        {"vyr.toggle", ToggleProps{}, "vyr_xaml_toggle_new"},
        {"vyr.toggle", ToggleProps{true, true, true}, "vyr_xaml_checkbox_new"},
        {"vyr.slider", SliderProps{}, "vyr_xaml_slider_new"},
        {"vyr.text_field", TextFieldProps{}, "vyr_xaml_text_field_new"},
        {"vyr.text_area", TextAreaProps{}, "vyr_textarea_xaml_new"},
        {"vyr.picker", PickerProps{{"a", "b"}, 1}, "vyr_picker_xaml_new"},
        {"vyr.nav", NavProps{1}, "vyr_xaml_nav_new"},
        {"vyr.nav_menu", NavMenuProps{}, "vyr_xaml_navlist_new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constructor);
        fake().reset();
        views_reset();
        // Armed after both resets, so that a round starts with empty tables and just this one
        // constructor failing. Leftovers of an earlier kind would blur the table checks below.
        fake().answer_null(c.constructor);
        void* view = native_handle(backend.create_native_view(c.kind, c.props, 7));
        // Every later call was made for a real handle: the placeholder's, if any.
        for (const auto& call : fake().calls()) {
            if (call.name == c.constructor) continue;
            for (std::size_t i = 0; i < call.args.size(); ++i) {
                if (call.args[i].kind == vyr::xaml::Arg::Kind::Handle) {
                    EXPECT_FALSE(call.args[i].null) << call.text();
                }
            }
        }
        auto& state = toolkit_state();
        // These tables are keyed by the view pointer. An entry under null would belong to no view,
        // and the next failed constructor would find it there.
        EXPECT_FALSE(state.label_alignments.borrow()->contains(nullptr));
        EXPECT_FALSE(state.label_keys.borrow()->contains(nullptr));
        EXPECT_FALSE(state.callback_tokens.borrow()->contains(nullptr));
        EXPECT_FALSE(state.view_keys.borrow()->contains(nullptr));
        // The other kinds fall back to a label that shows the kind's name in angle brackets. For a
        // label it is the label constructor itself that fails, so no such text is expected.
        if (c.kind != "vyr.label") {
            EXPECT_EQ(fake().label_text(view), "\u27E8" + std::string(c.kind) + "\u27E9");
        }
    }
}

TEST_F(ControlViewsTest, ButtonIconsTravelAsGlyphOrAsNameAndGeometry) {
    vyr::process::testing::TempDir dir;
    std::filesystem::create_directories(dir.path() / "geometry");
    // The file's stem is the icon's name. On the way to the native call its newlines become 0x1F
    // and its tab becomes 0x1E, which is why the expected string below ends in 0x1F.
    vyr::process::testing::write_file(dir.path() / "geometry" / "star.xamlgeom",
                                      "V 16 16\nP #FF000000 0 none 0\tM 0 0 L 16 0 Z\n");
    test::EnvScope root("VYR_VECTOR_XAML_ROOT", (dir.path() / "geometry").string());
    struct Case {
        ButtonIcon icon;
        std::string glyph, image, geometry;
    };
    // A numeric icon fills the glyph alone. A named icon fills the image name, and its geometry
    // too if a file is found: "missing" keeps its name but sends an empty geometry.
    const Case cases[] = {
        {ButtonIcon{std::uint32_t{0}}, "E710", "", ""},
        {ButtonIcon{std::uint32_t{34}}, "", "", ""},  // a symbolic icon without a glyph
        {ButtonIcon{std::string("star")}, "", "star", "V 16 16\x1fP #FF000000 0 none 0\x1eM 0 0 L 16 0 Z\x1f"},
        {ButtonIcon{std::string("missing")}, "", "missing", ""},
    };
    for (const Case& c : cases) {
        void* button = native_handle(
            backend.create_native_view("vyr.button", ButtonProps{"Star", false, std::uint8_t{0}, c.icon, true}, 7));
        auto call = fake().last("vyr_xaml_button_set_content");
        EXPECT_EQ(call.h(0), button);
        EXPECT_EQ(call.s(1), "Star");
        EXPECT_EQ(call.s(2), c.glyph);
        EXPECT_EQ(call.s(3), c.image);
        EXPECT_EQ(call.s(4), c.geometry);
        EXPECT_EQ(call.i(5), 1);
    }
    // One content call for each of the four cases. The count is the baseline that shows the plain
    // button adds none.
    ASSERT_EQ(fake().count("vyr_xaml_button_set_content"), 4u);
    // Without an icon no content call is made at creation; a content patch without one sends the label alone.
    void* plain = native_handle(backend.create_native_view("vyr.button", ButtonProps{"Plain"}, 8));
    EXPECT_EQ(fake().count("vyr_xaml_button_set_content"), 4u);
    backend.update_native_view(native_view(plain), "vyr.button",
                               patches::Button{patches::ButtonContent{"New", std::nullopt, false}}, std::nullopt);
    auto call = fake().last("vyr_xaml_button_set_content");
    EXPECT_EQ(call.h(0), plain);
    EXPECT_EQ(call.s(1), "New");
    EXPECT_EQ(call.s(3), "");
    EXPECT_EQ(call.i(5), 0);
}

}  // namespace
}  // namespace vyr::winui
