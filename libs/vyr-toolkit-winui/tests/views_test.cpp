/*
 * Drives WinuiBackend through its public calls and checks what reaches a recording fake of the
 * native layer. A test creates a view from a kind, props and a key, may patch, frame, measure or
 * destroy it, then reads the fake's calls, the tables in toolkit_state() or the events in the
 * sink. Those tables and some flags are shared by the whole process, so the fixture resets the
 * view state around each of its tests. Answers planted in the fake must be set before the call
 * that reads them. The plain Styling and Geometry tests check conversions that need no backend.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <limits>

#include "support.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree_services.hpp"
#include "vyr/process/log_capture.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"
#include "tests/support/process_testing.hpp"

namespace vyr::winui {
namespace {

using vyr::xaml::fake;
namespace ev = vyr::core::ev;
using vyr::core::NativeView;

// The members are built before the constructor body runs and destroyed after the destructor body,
// so both resets happen while the fake is active. The placeholder kinds are reset as well because
// the report about a kind without a renderer is counted by a test, and a kind already reported
// earlier could change that count.
class ViewsTest : public ::testing::Test {
protected:
    ViewsTest() {
        views_reset();
        vyr::core::placeholder_kinds_reset_for_tests();
    }
    ~ViewsTest() override {
        views_reset();
        vyr::core::placeholder_kinds_reset_for_tests();
    }
    vyr::xaml::FakeScope scope;
    WinuiBackend backend{build_renderer_registry()};
    test::SinkRecorder sink;

    // Returns the raw handle that the fake and the tables use. Most views share key 7, which is
    // fine while a test looks at handles. Tests that read events or tables by key pass a key of
    // their own.
    void* create(std::string_view kind, const std::any& props, std::uint64_t key = 7) {
        return native_handle(backend.create_native_view(kind, props, key));
    }
    // The patch must hold the patch type that belongs to the kind, such as patches::Label for
    // "vyr.label"; another type is ignored. Without an animation the change is applied directly.
    void update(void* view, std::string_view kind, const std::any& patch,
                std::optional<vyr::core::AnimationSpec> animation = std::nullopt) {
        backend.update_native_view(native_view(view), kind, patch, animation);
    }
    // Gives the call names logged after a position taken earlier from names().size(). The log must
    // not be cleared in between, or the position would lie past its end.
    std::vector<std::string> names_since(std::size_t from) {
        auto all = fake().names();
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }
};

// ---- factory ----

TEST_F(ViewsTest, EachBuiltInKindUsesItsConstructor) {
    // Some kinds appear more than once because the props choose the constructor: progress with a
    // value is a bar and without one a ring, and an image goes by the type of its source.
    struct Case {
        std::string_view kind;
        std::any props;
        std::string_view constructor;
    } cases[] = {
        {"vyr.container", std::any{}, "vyr_xaml_container_new"},
        {"vyr.label", LabelProps{"hi"}, "vyr_xaml_label_new"},
        {"vyr.button", ButtonProps{"OK"}, "vyr_xaml_button_new"},
        {"vyr.toggle", ToggleProps{}, "vyr_xaml_toggle_new"},
        {"vyr.toggle", ToggleProps{true, true, true}, "vyr_xaml_checkbox_new"},
        {"vyr.slider", SliderProps{}, "vyr_xaml_slider_new"},
        {"vyr.text_field", TextFieldProps{}, "vyr_xaml_text_field_new"},
        {"vyr.text_area", TextAreaProps{}, "vyr_textarea_xaml_new"},
        {"vyr.picker", PickerProps{{"a", "b"}, 1}, "vyr_picker_xaml_new"},
        {"vyr.divider", DividerProps{1}, "vyr_xaml_divider_new"},
        {"vyr.scroll", ScrollProps{}, "vyr_xaml_scroll_new"},
        {"vyr.image", ImageProps{{ImageSource::Bytes{{1, 2}}}}, "vyr_xaml_image_from_bytes"},
        {"vyr.image", ImageProps{{ImageSource::Record{9}}}, "vyr_xaml_image_from_kept"},
        {"vyr.progress", ProgressProps{0.5}, "vyr_xaml_progress_new"},
        {"vyr.progress", ProgressProps{}, "vyr_progress_ring_xaml_new"},
        {"vyr.canvas", std::any{}, "vyr_xaml_canvas_new"},
        {"vyr.nav", NavProps{1}, "vyr_xaml_nav_new"},
        {"vyr.nav_page", std::any{}, "vyr_xaml_container_new"},
        {"vyr.nav_menu", NavMenuProps{}, "vyr_xaml_navlist_new"},
        {"vyr.list", ListProps{}, "vyr_winui_list_new"},
        {"vyr.tree", TreeProps{}, "vyr_xaml_tree_new"},
        {"vyr.cover", CoverProps{}, "vyr_xaml_container_new"},
        {"vyr.inspector", InspectorProps{}, "vyr_xaml_inspector_new"},
        {"vyr.inspector_pane", InspectorPaneProps{}, "vyr_xaml_container_new"},
        // The tree's own creation records are read too.
        {"vyr.label", vyr::core::props::StyledText{std::nullopt, "x"}, "vyr_xaml_label_new"},
        {"vyr.slider", vyr::core::props::Value{0.5, true}, "vyr_xaml_slider_new"},
    };
    for (const auto& c : cases) {
        // Cleared per round, so the first logged call of the constructor is the one made for this
        // view and can be compared with the returned handle.
        fake().clear_calls();
        void* view = create(c.kind, c.props);
        ASSERT_NE(view, nullptr) << c.kind;
        // Must stop the test on failure, since front() on an empty list would be undefined.
        ASSERT_GE(fake().count(c.constructor), 1u) << c.kind;
        EXPECT_EQ(fake().calls(c.constructor).front().result_handle(), view) << c.kind;
        // The placeholder is a label, so a label constructor call for another kind would mean that
        // the renderer was not found or refused its props.
        EXPECT_EQ(fake().count("vyr_xaml_label_new") > 0, c.kind == "vyr.label") << c.kind;
    }
    EXPECT_TRUE(fake().faults().empty());
}

// The props hold an int where LabelProps is expected, so the label renderer cannot use them. The
// result is still a view: a label reading the kind's name in brackets, with one log line and no
// loaded callback.
TEST_F(ViewsTest, WrongPropsGiveThePlaceholderWithoutLoadedReport) {
    vyr::process::LogCapture logs;
    void* view = create("vyr.label", std::any{42});
    EXPECT_EQ(fake().label_text(view), "\u27E8vyr.label\u27E9");
    EXPECT_EQ(fake().count("vyr_xaml_on_control_loaded"), 0u);
    EXPECT_EQ(logs.count_containing("no renderer for piece kind \"vyr.label\""), 1u);
}

TEST_F(ViewsTest, ListCellWithoutRendererIsAPlaceholder) {
    void* view = create("vyr.list_cell", std::any{});
    EXPECT_EQ(fake().label_text(view), "\u27E8vyr.list_cell\u27E9");
}

// Checks the values that are adjusted before they cross to the native layer. Three zeros for a
// slider arrive as 1e-9 in argument 3, so the native slider is not handed a zero there.
TEST_F(ViewsTest, NumbersGivenToConstructors) {
    create("vyr.slider", SliderProps{0, 0, 0});
    EXPECT_DOUBLE_EQ(fake().last("vyr_xaml_slider_new").f(3), 1e-9);
    // Progress travels as whole thousandths held within 0 to 1000. 1.5 becomes 1000, -0.2 and NaN
    // become 0, and 0.2505 gives 250.5, which is rounded to 251 and not cut to 250.
    for (auto [value, milli] : std::initializer_list<std::pair<double, std::int64_t>>{
             {1.5, 1000}, {-0.2, 0}, {std::nan(""), 0}, {0.2505, 251}}) {
        create("vyr.progress", ProgressProps{value});
        EXPECT_EQ(fake().last("vyr_xaml_progress_new").i(1), milli) << value;
    }
    create("vyr.tree", TreeProps{});
    EXPECT_DOUBLE_EQ(fake().last("vyr_xaml_tree_new").f(1), 36.0);
    EXPECT_DOUBLE_EQ(fake().last("vyr_xaml_tree_new").f(2), 16.0);
    create("vyr.list", ListProps{});
    EXPECT_DOUBLE_EQ(fake().last("vyr_winui_list_new").f(0), 44.0);
    // Default props give 44, while an explicit 0.5 is raised to 1, the smallest value passed on
    // here.
    create("vyr.list", ListProps{0.5});
    EXPECT_DOUBLE_EQ(fake().last("vyr_winui_list_new").f(0), 1.0);
}

// A divider ignores the pointer but still reports that it was loaded. The ring is the opposite
// case: it registers no loaded callback, so nothing should wait for that report.
TEST_F(ViewsTest, IndeterminateRingHasNoLoadedCallbackAndDividerIsPassive) {
    void* ring = create("vyr.progress", ProgressProps{});
    EXPECT_FALSE(fake().has_callback("vyr_xaml_on_control_loaded", ring));
    void* divider = create("vyr.divider", DividerProps{});
    EXPECT_EQ(fake().last("vyr_xaml_set_not_hit_testable").h(0), divider);
    EXPECT_TRUE(fake().has_callback("vyr_xaml_on_control_loaded", divider));
}

// A label with default alignment gets native value 2 under right-to-left and 0 otherwise. The
// direction is read when the view is created, so the flag is set before each create and put back
// to false for later tests.
TEST_F(ViewsTest, AlignmentFollowsLayoutDirection) {
    vyr::core::rtl_flag_set(true);
    create("vyr.label", LabelProps{"a"});
    EXPECT_EQ(fake().last("vyr_xaml_label_set_alignment").i(1), 2);
    vyr::core::rtl_flag_set(false);
    create("vyr.label", LabelProps{"a"});
    EXPECT_EQ(fake().last("vyr_xaml_label_set_alignment").i(1), 0);
    fake().clear_calls();
    // For a text field, alignment 0 makes no native call, unlike a label, for which the same
    // native value 0 is sent. Alignment 2 is passed on as 2.
    create("vyr.text_field", TextFieldProps{"", "", true, false, 0});
    EXPECT_EQ(fake().count("vyr_xaml_label_set_alignment"), 0u);
    create("vyr.text_field", TextFieldProps{"", "", true, false, 2});
    EXPECT_EQ(fake().last("vyr_xaml_label_set_alignment").i(1), 2);
}

TEST_F(ViewsTest, UnknownFontFamilyWarnsOncePerFamily) {
    // The font root points at a folder that does not exist, so the lookup cannot find the family
    // on the machine that runs the test.
    test::EnvScope root("VYR_FONT_ROOT", "/nonexistent-vyr-fonts");
    vyr::process::LogCapture logs;
    LabelProps p{"a"};
    p.style.kind = 12;
    p.style.family = "No Such Family";
    create("vyr.label", p);
    // The second label asks for the same family. The warning must still be counted once, and no
    // font name is set on either label, which leaves the system font in place.
    create("vyr.label", p);
    EXPECT_EQ(logs.count_containing("unknown font family No Such Family \u2014 falling back to the system font"), 1u);
    EXPECT_EQ(fake().count("vyr_xaml_label_set_font_name"), 0u);
}

// The third flag makes the cover a sheet. With it and the first flag set, no escape call is made;
// with the first flag alone, the call is made for the cover's own handle.
TEST_F(ViewsTest, CoverThatIsSheetAndDismissableGetsNoEscape) {
    create("vyr.cover", CoverProps{true, false, true});
    EXPECT_EQ(fake().count("vyr_xaml_cover_escape"), 0u);
    void* cover = create("vyr.cover", CoverProps{true, false, false});
    EXPECT_EQ(fake().last("vyr_xaml_cover_escape").h(0), cover);
}

// A navigation view created with style 2 leaves itself pending, and the next nav_menu fills it in
// place of building a list. Creation order therefore matters: the navigation view first, then its
// menu.
TEST_F(ViewsTest, NavMenuFillsThePendingSidebarNavigation) {
    NavMenuProps menu{{NavMenuItem{"One", "one"}, NavMenuItem{"Two", "two"}}, std::nullopt};
    void* nav = create("vyr.nav", NavProps{2}, 10);
    // The menu still gets a handle of its own, which the nav_menu_navs table maps to the
    // navigation view. Later calls on that handle can be led to the right native view.
    void* filler = create("vyr.nav_menu", menu, 11);
    EXPECT_EQ(fake().count("vyr_xaml_navlist_new"), 0u);
    EXPECT_EQ(fake().last("vyr_xaml_nav_set_items").s(1), "One\nTwo");
    // The menu has no selection, and an absent selection crosses as -1.
    EXPECT_EQ(fake().last("vyr_xaml_nav_set_tab").i(1), -1);
    EXPECT_EQ(toolkit_state().nav_menu_navs.borrow()->at(filler), nav);
    // The selection of the view is reported to the menu.
    EXPECT_EQ(toolkit_state().nav_views.borrow()->at(10).menu_key, 11u);
    // The slot was taken: the next menu is a navigation list.
    create("vyr.nav_menu", menu, 12);
    EXPECT_EQ(fake().count("vyr_xaml_navlist_new"), 1u);
}

TEST_F(ViewsTest, NavigationStylesAskForTheirPaneMode) {
    // 0 is the left pane the view starts with, 1 the tab strip: no mode is asked for.
    for (const auto& [style, mode] :
         {std::pair{0, -1}, std::pair{1, -1}, std::pair{2, 2}, std::pair{3, 3}, std::pair{4, -1}, std::pair{5, -1}}) {
        // Cleared for each style, so that a count of 0 below speaks of this view and not of an
        // earlier one.
        fake().clear_calls();
        void* nav = create("vyr.nav", NavProps{std::uint8_t(style)});
        EXPECT_EQ(fake().last("vyr_xaml_nav_new").i(7), style == 1 ? 1 : 0) << style;
        // A mode of -1 in the table means that no pane mode call is expected. Styles 4 and 5 are
        // treated like 0 in both calls.
        if (mode < 0) {
            EXPECT_EQ(fake().count("vyr_xaml_nav_set_pane_mode"), 0u) << style;
            continue;
        }
        EXPECT_EQ(fake().last("vyr_xaml_nav_set_pane_mode").h(0), nav);
        EXPECT_EQ(fake().last("vyr_xaml_nav_set_pane_mode").i(1), mode);
    }
}

// ---- update ----

TEST_F(ViewsTest, TextFieldPatches) {
    void* field = create("vyr.text_field", TextFieldProps{"a"}, 21);
    fake().clear_calls();
    // With the flag set, the text is not written back: there is no native call and no echo is left
    // under key 21.
    update(field, "vyr.text_field", patches::TextField{patches::FieldText{"b", true}});
    EXPECT_TRUE(fake().calls().empty());
    EXPECT_FALSE(take_text_echo(21, "b"));
    // With the flag clear, the text is written to the field. An echo is stored under the view's
    // key, so that the change event caused by this write can be told from typing.
    update(field, "vyr.text_field", patches::TextField{patches::FieldText{"c", false}});
    EXPECT_EQ(fake().last("vyr_xaml_text_field_set_text").s(1), "c");
    EXPECT_TRUE(take_text_echo(21, "c"));
    // The native call takes 32-bit positions. 2 to the power of 40 does not fit and is held at
    // 2147483647; plain narrowing would have given 0.
    update(field, "vyr.text_field", patches::TextField{patches::Selection{3, std::uint64_t{1} << 40}});
    EXPECT_EQ(fake().last("vyr_xaml_text_field_select").i(1), 3);
    EXPECT_EQ(fake().last("vyr_xaml_text_field_select").i(2), 2147483647);
}

// Values without a sensible number still cross as defined ones: NaN progress becomes 0, and a
// selection patch without an item becomes -1, which clears the selection made at creation.
TEST_F(ViewsTest, ProgressAndMenuSelectionValues) {
    void* bar = create("vyr.progress", ProgressProps{0.1});
    update(bar, "vyr.progress", patches::Progress{patches::Value{std::nan("")}});
    EXPECT_EQ(fake().last("vyr_xaml_progress_set_value").i(1), 0);
    void* list = create("vyr.nav_menu", NavMenuProps{{NavMenuItem{"a"}}, 0});
    update(list, "vyr.nav_menu", patches::NavMenu{patches::NavMenuSelection{}});
    EXPECT_EQ(fake().last("vyr_xaml_navlist_set_selected").i(1), -1);
}

// The backend reads the patch by the kind it is given. A toggle patch sent to a label matches
// nothing and is dropped without a native call.
TEST_F(ViewsTest, PatchOfAnotherTypeDoesNothing) {
    void* label = create("vyr.label", LabelProps{"a"});
    fake().clear_calls();
    update(label, "vyr.label", patches::Toggle{patches::On{true}});
    EXPECT_TRUE(fake().calls().empty());
}

// The odd window height shows the rounding. 701 halves to 350 for the sheet, and its top is the
// remainder, 701 - 350 = 351, so the sheet ends exactly at the window's lower edge.
TEST_F(ViewsTest, SheetCoverTakesTheLowerHalf) {
    backend.main_window = vyr_xaml_window_new("w", 800, 600, 0, 0, nullptr);
    // Covers take their size from the main window when they are shown, so the window and its
    // planted size must be there before the first CoverShow.
    fake().set_out("vyr_xaml_window_get_size", {400, 701});
    void* sheet = create("vyr.cover", CoverProps{false, false, true}, 31);
    void* full = create("vyr.cover", CoverProps{}, 32);
    update(sheet, "vyr.cover", patches::Cover{patches::CoverShow{}});
    auto geometry = fake().last("vyr_xaml_set_geometry", sheet);
    EXPECT_EQ(geometry.i(2), 351);
    EXPECT_EQ(geometry.i(4), 350);
    update(full, "vyr.cover", patches::Cover{patches::CoverShow{}});
    geometry = fake().last("vyr_xaml_set_geometry", full);
    EXPECT_EQ(geometry.i(2), 0);
    EXPECT_EQ(geometry.i(4), 701);
    ASSERT_FALSE(sink.events.empty());
    // The size event carries the cover's own key and its final size. The tree needs it to lay out
    // the content, since the backend and not the layout chose this frame.
    EXPECT_EQ(sink.events.back(), (std::pair<NativeViewKey, NativeEvent>{32, ev::Resized{400, 701}}));
    EXPECT_EQ(fake().last("vyr_xaml_reparent").h(1), full);
}

// Showing twice adds two entries for the same cover. Hiding must remove both, because one left
// behind would keep a hidden cover listed as presented, yet the tree must hear of it once.
TEST_F(ViewsTest, HidingACoverShownTwiceRemovesBothEntriesAndReportsOnce) {
    void* cover = create("vyr.cover", CoverProps{}, 33);
    update(cover, "vyr.cover", patches::Cover{patches::CoverShow{}});
    update(cover, "vyr.cover", patches::Cover{patches::CoverShow{}});
    EXPECT_EQ(toolkit_state().presented_covers.borrow()->size(), 2u);
    // The two shows may have sent events of their own; they are dropped so that the count below
    // covers the hide alone.
    sink.events.clear();
    update(cover, "vyr.cover", patches::Cover{patches::CoverHide{}});
    EXPECT_TRUE(toolkit_state().presented_covers.borrow()->empty());
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0], (std::pair<NativeViewKey, NativeEvent>{33, ev::CoverHidden{}}));
    EXPECT_EQ(fake().last("vyr_xaml_set_visible", cover).i(1), 0);
}

// The accent slot depends on the theme, so the coloured run registers a hook in slot 2. That hook
// would add the old runs again at the next theme change, so new plain text has to remove it.
TEST_F(ViewsTest, LabelTextChangeDropsTheRunsHook) {
    LabelProps p{"hello"};
    LabelRun run;
    run.end = 2;
    run.color = ThemeColor::slot(vyr::spec::PaletteSlot::accent);
    p.runs = {run};
    void* label = create("vyr.label", p);
    ASSERT_TRUE(has_theme_hook(label, 2));
    update(label, "vyr.label", patches::Label{patches::Text{"plain"}});
    EXPECT_FALSE(has_theme_hook(label, 2));
    fake().clear_calls();
    // Runs the hooks that are left. A run added here would mean that the old text had come back
    // over "plain".
    apply_theme_palette();
    EXPECT_EQ(fake().count("vyr_xaml_label_runs_add"), 0u);
}

// Adds a temporary folder with one vector file and one bitmap. The dir member is initialised from
// temp, so temp must stay declared before it; its destructor also runs later than that of dir.
class AssetViewsTest : public ViewsTest {
protected:
    vyr::process::testing::TempDir temp;
    std::filesystem::path dir = temp.path();
    void SetUp() override {
        std::filesystem::create_directories(dir / "xaml");
        std::filesystem::create_directories(dir / "images");
        // The newline inside the geometry matters: an image gets the text as it is, while
        // navigation items need it replaced.
        std::ofstream(dir / "xaml" / "star.xamlgeom") << "M0 0\nL1 1";
        std::ofstream(dir / "images" / "photo.png") << "png";
    }
};

// A name is looked up as a vector file and as a bitmap. "star" exists under the vector root and
// becomes a vector image; "photo" exists only as a PNG and is loaded by its path.
TEST_F(AssetViewsTest, NamedImagesAreReadFromTheirRoots) {
    test::EnvScope xaml("VYR_VECTOR_XAML_ROOT", (dir / "xaml").string());
    test::EnvScope images("VYR_IMAGE_ROOT", (dir / "images").string());
    ThemeColor red = ThemeColor::literal({1, 0, 0, 1});
    void* star = create("vyr.image", ImageProps{{ImageSource::Named{"star"}}, 0, false, red});
    EXPECT_EQ(fake().last("vyr_xaml_vector_image_new").s(0), "M0 0\nL1 1");
    // The tint is packed with alpha in the top byte, so opaque red is 0xFFFF0000. A vector image
    // gets it at construction, a bitmap through a separate template call.
    EXPECT_EQ(fake().last("vyr_xaml_vector_image_new").u(2), 0xFFFF0000u);
    EXPECT_EQ(fake().last("vyr_xaml_set_not_hit_testable").h(0), star);
    create("vyr.image", ImageProps{{ImageSource::Named{"photo"}}, 1, false, red});
    EXPECT_EQ(fake().last("vyr_xaml_image_load").s(0), (dir / "images" / "photo.png").string());
    EXPECT_EQ(fake().last("vyr_xaml_image_set_template").u(1), 0xFFFF0000u);
    // With the third field set, the image is made from its file name, here "photo.png", instead of
    // the full path.
    create("vyr.image", ImageProps{{ImageSource::Named{"photo"}}, 1, true, std::nullopt});
    EXPECT_EQ(fake().last("vyr_xaml_image_with_name").s(0), "photo.png");
    EXPECT_EQ(fake().last("vyr_xaml_image_with_name").i(3), 2);
    // Nothing is copied anywhere: the roots hold only what the test wrote.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "images"), {}), 1);
}

// The items cross as parallel strings with one line per item. Line n of each string must belong to
// item n, so a missing value still takes up an empty line or a 0.
TEST_F(AssetViewsTest, NavigationItemIconsTravelAsGeometryLines) {
    test::EnvScope xaml("VYR_VECTOR_XAML_ROOT", (dir / "xaml").string());
    NavMenuItem a{"A"};
    a.icon = "star";
    a.icon_tint = ThemeColor::literal({0, 0, 0, 1});
    NavMenuItem b{"B"};
    b.icon = "missing";
    b.section = "Later";
    create("vyr.nav", NavProps{2});
    create("vyr.nav_menu", NavMenuProps{{a, b}, 1});
    auto items = fake().last("vyr_xaml_nav_set_items");
    EXPECT_EQ(items.s(2), "star\nmissing");
    // The newline within the star geometry becomes 0x1F, since a newline already separates the
    // items. The second icon has no file, so its line is empty, although its name is still sent
    // above.
    EXPECT_EQ(items.s(3), "M0 0\u001FL1 1\n");
    // Tints travel as decimal numbers. Opaque black is 0xFF000000, and an item without a tint
    // sends 0.
    EXPECT_EQ(items.s(4), std::to_string(0xFF000000u) + "\n0");
    EXPECT_EQ(items.s(8), "\nLater");
    EXPECT_EQ(fake().last("vyr_xaml_nav_set_tab").i(1), 1);
}

TEST_F(ViewsTest, BackgroundChangeAnimatesAndFollowsTheTheme) {
    void* box = create("vyr.container", ContainerStyle{});
    vyr::core::AnimationSpec spec;
    spec.duration_ms = 1000;
    update(box, "vyr.container",
           patches::Container{patches::Background{ThemeColor::slot(vyr::spec::PaletteSlot::accent)}}, spec);
    auto call = fake().last("vyr_xaml_container_animate_background");
    // 1000 ms gives 61 samples, counting both the first and the last one.
    EXPECT_EQ(call.anim(2).anim.sample_count, 61);
    EXPECT_TRUE(has_theme_hook(box, 0));
    // Removing the background sends colour 0 and a null animation although a spec was given. The
    // theme hook goes as well, or the next theme change would paint the accent colour again.
    update(box, "vyr.container", patches::Container{patches::Background{std::nullopt}}, spec);
    EXPECT_EQ(fake().last("vyr_xaml_container_animate_background").u(1), 0u);
    EXPECT_TRUE(fake().last("vyr_xaml_container_animate_background").is_null(2));
    EXPECT_FALSE(has_theme_hook(box, 0));
}

// ---- measurement ----

TEST_F(ViewsTest, MeasurementRules) {
    // Here desired is the size the fake reports as the native wish, and expected is what the
    // backend makes of it for the proposal. The rules differ by kind, so one wish can give
    // different results.
    struct Case {
        std::string_view kind;
        std::any props;
        std::vector<double> desired;
        vyr::core::LayoutProposal proposal;
        vyr::core::Size expected;
    } cases[] = {
        {"vyr.slider", SliderProps{}, {50, 18}, {}, {180, 24}},
        {"vyr.text_field", TextFieldProps{}, {10, 32}, {400.0, std::nullopt}, {400, 32}},
        {"vyr.text_area",
         TextAreaProps{11, 14, "", "", true, true, false, 1, 0},
         {0, 10},
         {120.0, std::nullopt},
         {160, 32}},
        {"vyr.picker", PickerProps{}, {90, 20}, {}, {120, 32}},
        {"vyr.divider", DividerProps{}, {5, 5}, {}, {0, 1}},
        {"vyr.list", ListProps{}, {5, 5}, {}, {0, 0}},
        {"vyr.button", ButtonProps{"b"}, {40.2, 20.1}, {}, {41, 21}},
        {"vyr.progress", ProgressProps{0.5}, {3, 2}, {}, {20, 6}},
        {"vyr.container", std::any{}, {10.5, 4.2}, vyr::core::LayoutProposal{std::nullopt, 7.0}, {11, 7}},
    };
    for (const auto& c : cases) {
        void* view = create(c.kind, c.props);
        // Planted for this one handle, so it can only be set once the view exists, and it does not
        // reach the views of other rounds.
        fake().set_out("vyr_xaml_piece_measure", view, c.desired);
        EXPECT_EQ(backend.measure_view(native_view(view), c.kind, c.proposal), c.expected) << c.kind;
    }
}

TEST_F(ViewsTest, TextAreaLineLimitsAndRing) {
    TextAreaProps area;
    area.style_kind = 11;
    area.size = 14;  // line height 20
    // Two lines of 20 make 40, and the expected height is 52, so 12 is added around the text. This
    // beats the native wish of 10. Without a proposal the width is 300.
    area.min_lines = 2;
    void* view = create("vyr.text_area", area);
    fake().set_out("vyr_xaml_piece_measure", view, {0, 10});
    EXPECT_EQ(backend.measure_view(native_view(view), "vyr.text_area", {}), (vyr::core::Size{300, 52}));
    // A native height above the minimum is kept; no maximum number of lines was set here to hold
    // it back.
    fake().set_out("vyr_xaml_piece_measure", view, {0, 5000});
    EXPECT_EQ(backend.measure_view(native_view(view), "vyr.text_area", {}).height, 5000);
    // Without metrics the floor is 32.
    toolkit_state().text_area_metrics.borrow()->erase(view);
    fake().set_out("vyr_xaml_piece_measure", view, {0, 10});
    EXPECT_EQ(backend.measure_view(native_view(view), "vyr.text_area", {}).height, 32);

    void* ring = create("vyr.progress", ProgressProps{});
    // The kind string is the same for bar and ring, so the native view is asked which one it is.
    // Answer 1 means a ring, whose 16 by 16 is raised to 20 by 20; a bar's minimum height is 6.
    fake().answer("vyr_xaml_progress_kind", 1);
    fake().set_out("vyr_xaml_piece_measure", ring, {16, 16});
    EXPECT_EQ(backend.measure_view(native_view(ring), "vyr.progress", {}), (vyr::core::Size{20, 20}));
}

// No native size is planted, so the height must come from the stored counts: five items, of which
// the first and the fourth open a section and add a header. The width is fixed at 220 without a
// proposal.
TEST_F(ViewsTest, NavigationListHeightCountsItemsAndHeaders) {
    NavMenuProps menu;
    for (int i = 0; i < 5; ++i) menu.items.push_back(NavMenuItem{"x"});
    menu.items[0].section = "A";
    menu.items[3].section = "B";
    void* list = create("vyr.nav_menu", menu);
    EXPECT_EQ(backend.measure_view(native_view(list), "vyr.nav_menu", {}), (vyr::core::Size{220, 272}));
}

// The first measurement gives 250.2, more than the proposed 200, so the label is measured again at
// 200 to let it wrap. The fake repeats its answer, which shows that the width is also held at 200
// while 18.2 is rounded up to 19.
TEST_F(ViewsTest, LabelWiderThanProposalIsMeasuredAgainAtTheProposal) {
    void* label = create("vyr.label", LabelProps{"long"});
    fake().set_out("vyr_xaml_piece_measure", label, {250.2, 18.2});
    EXPECT_EQ(backend.measure_view(native_view(label), "vyr.label", {200.0, std::nullopt}), (vyr::core::Size{200, 19}));
    EXPECT_DOUBLE_EQ(fake().last("vyr_xaml_piece_measure").f(1), 200.0);
}

// The kind string decides, not the handle: the same label asked as a slider gives no baseline.
TEST_F(ViewsTest, BaselineOnlyForTextKinds) {
    void* label = create("vyr.label", LabelProps{"a"});
    fake().answer("vyr_xaml_baseline", 12.5);
    EXPECT_EQ(backend.measure_height_for_width(native_view(label), "vyr.label", 30), 12.5);
    EXPECT_EQ(backend.measure_height_for_width(native_view(label), "vyr.slider", 30), std::nullopt);
    fake().answer("vyr_xaml_baseline", -1);
    EXPECT_EQ(backend.measure_height_for_width(native_view(label), "vyr.label", 30), std::nullopt);
}

TEST_F(ViewsTest, NoBaselineIsNoneNotZero) {
    void* label = create("vyr.label", LabelProps{"a"});
    const double inf = std::numeric_limits<double>::infinity();
    // Negative, infinite and NaN answers all mean that there is no baseline. Turning them into 0
    // would make the layout align text to a line that does not exist.
    for (double native : {-1.0, -0.5, inf, -inf, std::nan("")}) {
        fake().answer("vyr_xaml_baseline", native);
        EXPECT_EQ(backend.measure_height_for_width(native_view(label), "vyr.label", 30), std::nullopt) << native;
    }
    // A kind whose native element could not be made has nothing to ask.
    fake().answer("vyr_xaml_baseline", 0);
    // The planted 0 would count as a real answer, so the missing value has to come from the null
    // handle being turned away before the native call.
    fake().clear_calls();
    EXPECT_EQ(backend.measure_height_for_width(0, "vyr.label", 30), std::nullopt);
    EXPECT_EQ(fake().count("vyr_xaml_baseline"), 0u);
}

// ---- styling ----

TEST(Styling, PackingTruncates) {
    using vyr::geometry::Rgba;
    // Channels are multiplied by 255 and cut, so 0.5 gives 127.5 and then 0x7F. The order is
    // alpha, red, green, blue.
    EXPECT_EQ(packed_color(ThemeColor::literal(Rgba{0.5, 0, 1, 1})), 0xFF7F00FFu);
    // Out-of-range channels are held to 0 and 1 and NaN counts as 0, so -1, 2 and NaN become 00,
    // FF and 00.
    EXPECT_EQ(packed_color(ThemeColor::literal(Rgba{-1, 2, std::nan(""), 0.5})), 0x7F00FF00u);
    EXPECT_EQ(packed_optional_color(std::nullopt), 0u);
}

TEST(Styling, PaletteSlotsTakeTheFirstKeyFoundElseTheFallback) {
    vyr::xaml::FakeScope scope;
    // No theme resource is planted yet, so this is the built-in fallback, with red 0x3C and an
    // alpha of 0.3.
    auto placeholder = theme_slot_color(6, false);
    EXPECT_NEAR(placeholder.r, 0x3C / 255.0, 1e-12);
    EXPECT_DOUBLE_EQ(placeholder.a, 0.3);
    // Once the resource exists, its colour replaces the fallback as a whole, alpha included: 0x80
    // of 255 and not 0.3.
    fake().set_theme_color("TextFillColorSecondaryBrush", false, 0x80102030);
    placeholder = theme_slot_color(6, false);
    EXPECT_NEAR(placeholder.r, 0x10 / 255.0, 1e-12);
    EXPECT_NEAR(placeholder.a, 0x80 / 255.0, 1e-12);
    // Slot 12 scales the resource's alpha and leaves its fallback alone.
    EXPECT_DOUBLE_EQ(theme_slot_color(12, true).a, 0.35);
    fake().set_theme_color("TextControlSelectionHighlightColor", true, 0xFF3F83FF);
    // The resource is opaque, so its scaled alpha is 1 times 0.35. The fallback above already had
    // 0.35; scaling that too would have given about 0.12.
    EXPECT_NEAR(theme_slot_color(12, true).a, 0.35, 1e-12);
    EXPECT_EQ(theme_palette(true).dark, 1);
    EXPECT_NEAR(theme_palette(false).colors[0].g, 0.4, 1e-12);
}

// With no hook registered, not even the question whether an element is dark is put to the native
// layer.
TEST_F(ViewsTest, ThemeChangeWithoutHooksCallsNothing) {
    fake().clear_calls();
    apply_theme_palette();
    EXPECT_TRUE(fake().calls().empty());
}

TEST_F(ViewsTest, HooksGetThePaletteOfTheirWindowsTheme) {
    LabelProps p{"a"};
    // The pair holds the light colour first and the dark one second: red for light, blue for dark.
    p.color = ThemeColor::pair({1, 0, 0, 1}, {0, 0, 1, 1});
    void* label = create("vyr.label", p);
    // The theme is asked of the view's own element while the hooks run, so changing the answer and
    // applying again is enough to switch the colour.
    fake().answer("vyr_xaml_element_is_dark", 1);
    apply_theme_palette();
    EXPECT_EQ(fake().last("vyr_xaml_label_set_color").u(1), 0xFF0000FFu);
    fake().answer("vyr_xaml_element_is_dark", 0);
    apply_theme_palette();
    EXPECT_EQ(fake().last("vyr_xaml_label_set_color").u(1), 0xFFFF0000u);
    // A literal colour stops the re-styling.
    update(label, "vyr.label", patches::Label{patches::LabelColor{ThemeColor::literal({0, 1, 0, 1})}});
    EXPECT_FALSE(has_theme_hook(label, 1));
}

// An even radius needs just the light corner call. Once a mask picks single corners, the container
// goes through the surface call instead.
TEST_F(ViewsTest, PlainContainerSurfaceRule) {
    ContainerStyle style;
    style.corner_radius = 8;
    void* round = create("vyr.container", style);
    EXPECT_EQ(fake().last("vyr_xaml_container_set_corner").h(0), round);
    EXPECT_EQ(fake().count("vyr_xaml_container_set_surface"), 0u);
    style.corner_mask = 3;
    void* masked = create("vyr.container", style);
    EXPECT_EQ(fake().last("vyr_xaml_container_set_surface").h(0), masked);
}

// A fresh view has nothing to clear, so a fully transparent shadow makes no call at creation. On
// an update the view may still carry an older border or shadow, so colour 0 is sent to remove it.
TEST_F(ViewsTest, RemovedBorderAndClearShadowOnlyClearOnReapplication) {
    ContainerStyle style;
    style.border_color = ThemeColor::literal({0, 0, 0, 1});
    style.border_width = 2;
    style.shadow_color = ThemeColor::literal({0, 0, 0, 0});
    void* view = create("vyr.container", style);
    EXPECT_EQ(fake().count("vyr_xaml_container_set_shadow"), 0u);
    style.border_color.reset();
    update(view, "vyr.container", patches::Container{style});
    EXPECT_EQ(fake().last("vyr_xaml_container_set_border").u(1), 0u);
    EXPECT_EQ(fake().last("vyr_xaml_container_set_shadow").u(1), 0u);
    // A card is never restyled.
    ContainerStyle card;
    // A container with a surface kind keeps the look it was created with, so the whole style patch
    // is ignored.
    card.surface_kind = 0;
    void* c = create("vyr.container", card);
    fake().clear_calls();
    update(c, "vyr.container", patches::Container{style});
    EXPECT_TRUE(fake().calls().empty());
}

TEST(Styling, EllipsizeCandidates) {
    // One unit per kept character; the ellipsis takes no room.
    auto chars = [](const std::string& t) {
        double n = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the two
        // bytes of an accented letter measure 1.
        for (unsigned char c : t) n += (c & 0xC0) != 0x80;
        // The loop above counted each ellipsis as one character; this takes it off again, so that
        // the widths below are simply the number of kept letters.
        for (std::size_t at = t.find("\u2026"); at != std::string::npos; at = t.find("\u2026", at + 1)) n -= 1;
        return n;
    };
    // The second argument picks the side that is cut: 2 the middle, 1 the start, 0 the end. The
    // third is the room available, so 4 keeps two letters at either end.
    EXPECT_EQ(ellipsize_text("abcdef", 2, 4, chars), "ab\u2026ef");
    EXPECT_EQ(ellipsize_text("abcdef", 1, 2, chars), "\u2026ef");
    EXPECT_EQ(ellipsize_text("abcdef", 0, 4, chars), "abcd\u2026");
    // With an odd number of letters the extra one goes to the front: 5 keeps "abc" and "ef".
    EXPECT_EQ(ellipsize_text("abcdef", 2, 5, chars), "abc\u2026ef");
    EXPECT_EQ(ellipsize_text("abc", 2, 3, chars), "abc");
    // Not even one letter fits, and the answer is the bare ellipsis rather than an empty string.
    EXPECT_EQ(ellipsize_text("a", 2, 0.5, chars), "\u2026");
    // Cuts fall between characters and not between bytes, so the accented letter is dropped whole.
    EXPECT_EQ(ellipsize_text("h\u00e9llo", 1, 3, chars), "\u2026llo");
}

// Run ranges are byte offsets. The text has four bytes, with the accented letter at bytes 1 and 2,
// so an end of 2 would split it into invalid UTF-8. The run is dropped and the whole text is added
// as one plain run.
TEST_F(ViewsTest, RunCuttingACharacterIsSkipped) {
    LabelProps p{"a\u00e9b"};
    LabelRun bad;
    bad.start = 0;
    bad.end = 2;  // inside the two bytes of é
    p.runs = {bad};
    create("vyr.label", p);
    auto runs = fake().calls("vyr_xaml_label_runs_add");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].s(1), "a\u00e9b");
    EXPECT_EQ(runs[0].i(2), 0);
}

// A free tint selects native style 3 and a text colour that fits it: on mid grey the text is
// opaque black.
TEST_F(ViewsTest, ButtonTintPicksTheTextColour) {
    void* button = create("vyr.button", ButtonProps{"b", false, ThemeColor::literal({0.5, 0.5, 0.5, 1})});
    auto call = fake().last("vyr_xaml_button_set_style", button);
    EXPECT_EQ(call.u(1), 3u);
    EXPECT_EQ(call.u(3), 0xFF000000u);
    create("vyr.button", ButtonProps{"b", false, std::uint8_t{5}});
    EXPECT_EQ(fake().last("vyr_xaml_button_set_style").u(1), 2u);
}

TEST_F(ViewsTest, ButtonStyleCodesChooseTheirNativeStyle) {
    // Three codes have a native style of their own; every other code is the standard button.
    const std::pair<std::uint8_t, std::uint64_t> cases[] = {{0, 0}, {1, 0}, {4, 1}, {5, 2}, {6, 0}, {8, 4}, {255, 0}};
    // A code outside the known ones, such as 255, must not reach the native layer as it is; it is
    // sent as 0.
    for (const auto& [code, native] : cases) {
        void* button = create("vyr.button", ButtonProps{"b", false, code});
        const auto call = fake().last("vyr_xaml_button_set_style", button);
        EXPECT_EQ(call.u(1), native) << int(code);
        EXPECT_EQ(call.u(2), 0u) << "no tint for a code";
    }
}

// The first four columns go in and the last four are the fonts expected for a label and a text
// area of the same kind. An own size of 99 marks the rows where it must be ignored in favour of
// the kind's size.
TEST_F(ViewsTest, TextStyleKindsGiveLabelsAndTextAreasTheirFonts) {
    struct Case {
        std::uint8_t kind;
        std::optional<std::uint8_t> weight;
        double scale, own_size;
        double label_size;
        std::int64_t label_weight;
        double area_size;
        std::int64_t area_weight;
    };
    // In the row for kind 4, 14 times 2 gives 28 for the label, while the text area stays at 14.
    // For kind 12, 17 times 0.5 gives 8.5. A given weight changes the label only; the text area is
    // not handed one.
    const Case cases[] = {
        {0, std::nullopt, 1, 99, 28, 600, 28, 600},
        {2, std::nullopt, 1, 99, 18, 400, 18, 400},
        {4, std::nullopt, 2, 99, 28, 600, 14, 600},  // the scale is the label's alone
        {10, std::nullopt, 1, 99, 11, 400, 11, 400},
        {11, std::nullopt, 1, 17, 17, 400, 17, 400},  // the style's own size
        {12, std::nullopt, 0.5, 17, 8.5, 400, 17, 400},
        {200, std::nullopt, 1, 0.25, 1, 400, 1, 400},   // never below 1
        {6, std::uint8_t{0}, 1, 99, 14, 200, 14, 400},  // ultra light; text areas keep the kind's weight
        {6, std::uint8_t{1}, 1, 99, 14, 100, 14, 400},  // thin
        {1, std::uint8_t{3}, 1, 99, 20, 400, 20, 600},
        {6, std::uint8_t{8}, 1, 99, 14, 900, 14, 400},
        {0, std::uint8_t{9}, 1, 99, 28, 600, 28, 600},  // no such weight: the kind's
    };
    for (const Case& c : cases) {
        LabelProps label{"a"};
        label.style.kind = c.kind;
        label.style.weight = c.weight;
        label.style.scale = c.scale;
        label.style.size = c.own_size;
        label.style.italic = 1;
        label.style.tabular = 1;
        void* view = create("vyr.label", label);
        const auto font = fake().last("vyr_xaml_label_set_text_style", view);
        EXPECT_DOUBLE_EQ(font.f(1), c.label_size) << int(c.kind);
        EXPECT_EQ(font.i(2), c.label_weight) << int(c.kind);
        EXPECT_EQ(font.i(3), 1);
        EXPECT_EQ(font.i(4), 1);

        TextAreaProps area;
        area.style_kind = c.kind;
        area.size = c.own_size;
        void* field = create("vyr.text_area", area);
        const auto area_font = fake().last("vyr_textarea_xaml_set_font", field);
        EXPECT_DOUBLE_EQ(area_font.f(1), c.area_size) << int(c.kind);
        EXPECT_EQ(area_font.i(2), c.area_weight) << int(c.kind);
        // Text areas take no italic from the style kind, although the label above was given it.
        EXPECT_EQ(area_font.i(3), 0);
    }
}

// The space is escaped in the path but kept in the family name after the # sign. Without a path
// there is no URI at all.
TEST(Styling, FontSourceUriPointsAtTheFileWhereItLies) {
    EXPECT_EQ(font_source_uri("/usr/share/fonts/My Font.ttf", "My Font"),
              "file:///usr/share/fonts/My%20Font.ttf#My Font");
    EXPECT_EQ(font_source_uri("", "X"), std::nullopt);
}

// ---- geometry ----

TEST_F(ViewsTest, FrameIsRoundedHalvesAwayFromZero) {
    void* view = create("vyr.container", std::any{});
    // 10.5, 100.5 and 50.5 go up to 11, 101 and 51, while 20.49 goes down to 20. The native call
    // takes whole numbers, so the rounding happens before it.
    backend.set_frame(native_view(view), {10.5, 20.49, 100.5, 50.5}, std::nullopt);
    auto g = fake().last("vyr_xaml_set_geometry");
    EXPECT_EQ((std::vector<std::int64_t>{g.i(1), g.i(2), g.i(3), g.i(4)}),
              (std::vector<std::int64_t>{11, 20, 101, 51}));
    // Converting NaN or a number beyond 32 bits straight to an integer is undefined in C++. NaN is
    // therefore sent as 0, and the huge values are held at the limits.
    backend.set_frame(native_view(view), {std::nan(""), -1e300, 1e300, 0}, std::nullopt);
    g = fake().last("vyr_xaml_set_geometry");
    EXPECT_EQ(g.i(1), 0);
    EXPECT_EQ(g.i(2), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(g.i(3), std::numeric_limits<std::int32_t>::max());
}

// The counts match 60 steps a second, rounded up, plus the starting sample: 17 ms is just over one
// step, so two steps and three samples. Zero duration still gives two, so a start and an end
// exist.
TEST(Geometry, AnimationSampleCounts) {
    for (auto [duration, samples] :
         std::initializer_list<std::pair<std::uint32_t, std::size_t>>{{0, 2}, {17, 3}, {1000, 61}}) {
        vyr::core::AnimationSpec spec;
        spec.duration_ms = duration;
        spec.repeat = 0xFFFFFFFFu;
        auto anim = anim_spec_to_c(spec);
        ASSERT_TRUE(anim);
        EXPECT_EQ(anim->anim.sample_count, static_cast<std::int32_t>(samples)) << duration;
        EXPECT_EQ(anim->anim.repeat, 0xFFFFFFFFu);
        EXPECT_DOUBLE_EQ(anim->samples.front(), 0.0);
        EXPECT_DOUBLE_EQ(anim->samples.back(), 1.0);
    }
    // The given curve is followed: an ease that reaches 0.8 halfway.
    vyr::core::AnimationSpec eased;
    eased.duration_ms = 1000;
    eased.curve = {0.0, 0.8, 1.0};
    // 61 samples have indexes 0 to 60, so index 30 is exactly halfway, where the given curve has
    // 0.8.
    EXPECT_DOUBLE_EQ(anim_spec_to_c(eased)->samples[30], 0.8);
    EXPECT_EQ(anim_spec_to_c(std::nullopt), nullptr);
}

// The native order differs from the tree's: 1, 2, 3, 4 arrives as 2, 1, 4, 3. In right-to-left the
// values 2 and 4 trade places, because they belong to the leading and trailing sides; 1 and 3
// stay.
TEST_F(ViewsTest, HitSlopSwapsInRightToLeft) {
    void* view = create("vyr.container", std::any{});
    backend.set_hit_slop(native_view(view), 7, {1, 2, 3, 4});
    auto c = fake().last("vyr_xaml_set_hit_slop");
    EXPECT_EQ((std::vector<double>{c.f(1), c.f(2), c.f(3), c.f(4)}), (std::vector<double>{2, 1, 4, 3}));
    vyr::core::rtl_flag_set(true);
    backend.set_hit_slop(native_view(view), 7, {1, 2, 3, 4});
    // Put back before the checks, so that the flag does not leak into later tests.
    vyr::core::rtl_flag_set(false);
    c = fake().last("vyr_xaml_set_hit_slop");
    EXPECT_EQ((std::vector<double>{c.f(1), c.f(2), c.f(3), c.f(4)}), (std::vector<double>{4, 1, 2, 3}));
}

// The position in the table is the tree's gesture kind and the value is the native one. Kind 9 is
// the exception that depends on the view: 6 normally, 5 when the second argument is true, as for a
// canvas.
TEST_F(ViewsTest, GestureMapAndOneRecogniserPerKind) {
    const std::int32_t expected[10] = {0, 1, 8, 9, 10, 2, 3, 4, 7, 6};
    for (std::uint8_t k = 0; k < 10; ++k) EXPECT_EQ(native_gesture_kind(k, false), expected[k]);
    EXPECT_EQ(native_gesture_kind(9, true), 5);
    void* canvas = create("vyr.canvas", std::any{}, 40);
    backend.add_gesture(native_view(canvas), 40, 9);
    // Asking again for the same kind on the same view must not enable a second native recogniser,
    // which would report one gesture twice.
    backend.add_gesture(native_view(canvas), 40, 9);
    ASSERT_EQ(fake().count("vyr_xaml_enable_gesture"), 1u);
    EXPECT_EQ(fake().last("vyr_xaml_enable_gesture").i(2), 5);
}

TEST_F(ViewsTest, ManipulationAxesBecomeTheNativeDragMode) {
    void* view = create("vyr.container", std::any{});
    // The tree's axes: 0 horizontal, 1 vertical, 2 free; the native modes: 1 horizontal, 2 vertical, 0 free.
    const std::pair<std::uint8_t, std::int32_t> cases[] = {{0, 1}, {1, 2}, {2, 0}, {7, 2}};
    for (auto [axes, mode] : cases) {
        backend.set_manipulation_axes(native_view(view), 7, axes);
        EXPECT_EQ(fake().last("vyr_xaml_set_drag_mode").i(1), mode) << int(axes);
    }
}

// The ellipsized text depends on the width, and measuring candidates at each frame would be
// costly. A stored width 0.2 away from the new one is close enough to skip the work, and 0.3 is
// not.
TEST_F(ViewsTest, LabelIsReellipsizedOnlyWhenItsWidthMovesEnough) {
    LabelProps p{"abcdef", false};
    p.lines.ellipsis = 2;
    void* label = create("vyr.label", p);
    backend.set_frame(native_view(label), {0, 0, 100, 20}, std::nullopt);
    ASSERT_EQ(fake().count("vyr_xaml_label_set_text_ellipsized"), 1u);
    // The stored width is changed by hand while the frame stays at 100, which gives an exact
    // difference without any rounding of the frame.
    toolkit_state().label_ellipsis.borrow()->at(label).width = 100.2;
    backend.set_frame(native_view(label), {0, 0, 100, 20}, std::nullopt);
    EXPECT_EQ(fake().count("vyr_xaml_label_set_text_ellipsized"), 1u);
    toolkit_state().label_ellipsis.borrow()->at(label).width = 100.3;
    backend.set_frame(native_view(label), {0, 0, 100, 20}, std::nullopt);
    EXPECT_EQ(fake().count("vyr_xaml_label_set_text_ellipsized"), 2u);
}

// A scroll view registers an inner host in content_hosts, and children must be added to that host
// and not to the outer view, or they would not scroll.
TEST_F(ViewsTest, ChildrenGoIntoTheContentHost) {
    void* scroll = create("vyr.scroll", ScrollProps{});
    void* content = fake().last("vyr_xaml_scroll_new").result_handle();
    void* child = create("vyr.label", LabelProps{"a"});
    ASSERT_NE(toolkit_state().content_hosts.borrow()->count(scroll), 0u);
    void* host = toolkit_state().content_hosts.borrow()->at(scroll);
    (void)content;
    backend.insert_child(native_view(scroll), native_view(child), 0);
    EXPECT_EQ(fake().last("vyr_xaml_add_child").h(0), host);
    // The extent is made whole like a frame: 10.5 becomes 11 and NaN becomes 0.
    backend.set_scroll_extent(native_view(scroll), 10.5, std::nan(""));
    EXPECT_EQ(fake().last("vyr_xaml_scroll_size_content").i(1), 11);
    EXPECT_EQ(fake().last("vyr_xaml_scroll_size_content").i(2), 0);
}

TEST_F(ViewsTest, ScrollZoomReachesTheNativeViewAndComesBackAsAnEvent) {
    ScrollProps zooming;
    zooming.zoom = true;
    zooming.min_zoom = 0.5;
    zooming.max_zoom = 4;
    void* scroll = create("vyr.scroll", zooming, 12);
    const auto configured = fake().last("vyr_xaml_scroll_configure");
    EXPECT_DOUBLE_EQ(configured.f(5), 0.5);
    EXPECT_DOUBLE_EQ(configured.f(6), 4.0);
    ScrollProps fixed = zooming;
    fixed.zoom = false;  // the limits alone enable nothing: a maximum of 0 keeps the native zoom off
    create("vyr.scroll", fixed, 13);
    EXPECT_DOUBLE_EQ(fake().last("vyr_xaml_scroll_configure").f(6), 0.0);

    update(scroll, "vyr.scroll", patches::Scroll{2.5, true});
    const auto zoomed = fake().last("vyr_xaml_scroll_zoom");
    EXPECT_EQ(zoomed.h(0), scroll);
    EXPECT_DOUBLE_EQ(zoomed.f(1), 2.5);
    EXPECT_EQ(zoomed.i(2), 1);

    // Plays the native callback that was registered on creation. Code 2 marks a zoom report, with
    // the factor in the next argument, and the event carries key 12 although a second scroll view
    // was created later.
    ASSERT_TRUE(fake().fire<VyrScrollFn>("vyr_xaml_scroll_configure", scroll, 0, std::int32_t{2}, 2.5, 0.0));
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.back(), (std::pair<NativeViewKey, NativeEvent>{12, ev::ZoomChanged{2.5}}));
}

TEST_F(ViewsTest, StackedNavigationShowsTheTopPage) {
    void* nav = create("vyr.nav", NavProps{0}, 50);
    void* a = create("vyr.nav_page", std::any{}, 51);
    void* b = create("vyr.nav_page", std::any{}, 52);
    backend.insert_child(native_view(nav), native_view(a), 0);
    backend.insert_child(native_view(nav), native_view(b), 1);
    // Inserting the second page hides the first and shows the back button, since there is now a
    // page to return to. Removing the second page undoes both.
    EXPECT_EQ(fake().last("vyr_xaml_set_visible", a).i(1), 0);
    EXPECT_EQ(fake().last("vyr_xaml_set_visible", b).i(1), 1);
    EXPECT_EQ(fake().last("vyr_xaml_nav_set_back_visible").i(1), 1);
    // The page keys are kept from bottom to top, so the last one belongs to the visible page.
    EXPECT_EQ(toolkit_state().nav_views.borrow()->at(50).page_keys, (std::vector<NativeViewKey>{51, 52}));
    backend.remove_child(native_view(nav), native_view(b));
    EXPECT_EQ(fake().last("vyr_xaml_set_visible", a).i(1), 1);
    EXPECT_EQ(fake().last("vyr_xaml_nav_set_back_visible").i(1), 0);
}

TEST_F(ViewsTest, BadgeKindsAndListsSettled) {
    using Badge = vyr::core::TaskbarBadge;
    backend.set_taskbar_badge(Badge{Badge::None{}});
    backend.set_taskbar_badge(Badge{std::uint32_t{4}});
    backend.set_taskbar_badge(Badge{Badge::Dot{}});
    backend.set_taskbar_badge(Badge{std::string("new")});
    // Four badges were set but three calls are expected: none sends 0, a number sends 1 with its
    // value, a dot sends 2, and a text has no native form here and sends nothing.
    auto badges = fake().calls("vyr_xaml_set_app_badge");
    ASSERT_EQ(badges.size(), 3u);
    EXPECT_EQ((std::vector<std::int64_t>{badges[0].i(0), badges[1].i(0), badges[1].i(1), badges[2].i(0)}),
              (std::vector<std::int64_t>{0, 1, 4, 2}));
    // Without a list there is nothing to wait for. One list that reports having been scrolled is
    // enough to make the answer false.
    EXPECT_TRUE(backend.lists_settled());
    create("vyr.list", ListProps{});
    fake().answer("vyr_winui_list_was_scrolled", 1);
    EXPECT_FALSE(backend.lists_settled());
}

// ---- destruction ----

TEST_F(ViewsTest, DestroyingAnUnknownViewOnlyDestroysIt) {
    // Made by the native call directly, so the backend's tables know nothing of it. Destroying it
    // must not clean up on behalf of a view that was never registered.
    void* view = vyr_xaml_container_new();
    fake().clear_calls();
    backend.destroy_native_view(native_view(view));
    EXPECT_EQ(fake().names(), std::vector<std::string>{"vyr_xaml_destroy"});
}

TEST_F(ViewsTest, DragRegionIsUnmarkedBeforeTheDestroy) {
    void* view = create("vyr.container", std::any{});
    backend.set_window_drag_region(native_view(view), true);
    std::size_t from = fake().names().size();
    backend.destroy_native_view(native_view(view));
    // The order is the point: the unmarking call takes the handle, so it has to come before the
    // handle is destroyed.
    EXPECT_EQ(names_since(from), (std::vector<std::string>{"vyr_xaml_set_drag_region", "vyr_xaml_destroy"}));
    EXPECT_EQ(fake().last("vyr_xaml_set_drag_region").i(1), 0);
}

TEST_F(ViewsTest, ChildWindowsOfTheViewAreFreedInOrder) {
    void* view = create("vyr.container", std::any{});
    void* other = create("vyr.container", std::any{});
    // The windows of the two views alternate, so removing entries while walking the list must not
    // skip one. The second view's windows stay, in their old order.
    backend.windows = {
        WindowEntry{reinterpret_cast<void*>(0x10), view, 1}, WindowEntry{reinterpret_cast<void*>(0x20), other, 2},
        WindowEntry{reinterpret_cast<void*>(0x30), view, 3}, WindowEntry{reinterpret_cast<void*>(0x40), other, 4}};
    backend.destroy_native_view(native_view(view));
    auto frees = fake().calls("vyr_xaml_window_free");
    ASSERT_EQ(frees.size(), 2u);
    ASSERT_EQ(backend.windows.size(), 2u);
    EXPECT_EQ(backend.windows[0].token, 2u);
    EXPECT_EQ(backend.windows[1].token, 4u);
}

// Creates views that between them fill the toolkit's tables, destroys them, and expects the tables
// to be empty. A new table keyed by a view or its key belongs in this list, together with a view
// that fills it.
TEST_F(ViewsTest, DestroyedViewLeavesNoEntryInAnyTable) {
    auto& s = toolkit_state();
    // A label with a link token, selection text, runs, colour hook and ellipsis.
    LabelProps p{"abc", false};
    p.selectable = true;
    p.lines.ellipsis = 1;
    p.color = ThemeColor::slot(vyr::spec::PaletteSlot::link);
    void* label = create("vyr.label", p, 60);
    void* field = create("vyr.text_field", TextFieldProps{"x"}, 61);
    update(field, "vyr.text_field", patches::TextField{patches::FieldText{"y"}});
    void* nav = create("vyr.nav", NavProps{0}, 62);
    void* page = create("vyr.nav_page", std::any{}, 63);
    backend.insert_child(native_view(nav), native_view(page), 1);
    void* area = create("vyr.text_area", TextAreaProps{});
    void* inspector = create("vyr.inspector", InspectorProps{}, 64);
    void* cover = create("vyr.cover", CoverProps{false, false, true}, 65);
    update(cover, "vyr.cover",
           patches::Cover{patches::CoverShow{ThemeColor::slot(vyr::spec::PaletteSlot::background)}});
    void* canvas = create("vyr.canvas", std::any{}, 66);
    backend.add_gesture(native_view(canvas), 66, 0);
    ContainerStyle style;
    style.background = ThemeColor::slot(vyr::spec::PaletteSlot::card_background);
    void* box = create("vyr.container", style);
    backend.set_window_drag_region(native_view(box), true);

    // The page is destroyed before its navigation view, so the view still exists when the page is
    // taken out of its records.
    for (void* v : {label, field, page, nav, area, inspector, cover, canvas, box})
        backend.destroy_native_view(native_view(v));

    EXPECT_TRUE(s.view_keys.borrow()->empty());
    EXPECT_TRUE(s.label_keys.borrow()->empty());
    EXPECT_TRUE(s.selectable_label_texts.borrow()->empty());
    EXPECT_TRUE(s.label_ellipsis.borrow()->empty());
    EXPECT_TRUE(s.label_alignments.borrow()->empty());
    EXPECT_TRUE(s.theme_hooks.borrow()->empty());
    EXPECT_TRUE(s.container_styles.borrow()->empty());
    EXPECT_TRUE(s.callback_tokens.borrow()->empty());
    EXPECT_TRUE(s.text_echoes.borrow()->empty());
    EXPECT_TRUE(s.nav_containers.borrow()->empty());
    EXPECT_TRUE(s.nav_views.borrow()->empty());
    EXPECT_TRUE(s.nav_by_key.borrow()->empty());
    EXPECT_TRUE(s.nav_pages.borrow()->empty());
    EXPECT_FALSE(s.pending_sidebar_nav.borrow()->has_value());
    EXPECT_TRUE(s.content_hosts.borrow()->empty());
    EXPECT_TRUE(s.gestures.borrow()->empty());
    EXPECT_TRUE(s.canvas_views.borrow()->empty());
    EXPECT_TRUE(s.presented_covers.borrow()->empty());
    EXPECT_TRUE(s.sheet_covers.borrow()->empty());
    EXPECT_TRUE(s.cover_keys.borrow()->empty());
    EXPECT_TRUE(s.inspectors.borrow()->empty());
    EXPECT_TRUE(s.inspector_panes.borrow()->empty());
    EXPECT_TRUE(s.text_area_metrics.borrow()->empty());
    EXPECT_TRUE(s.drag_regions.borrow()->empty());
    EXPECT_TRUE(fake().faults().empty());
}

TEST_F(ViewsTest, ViewAtAReusedAddressInheritsNothing) {
    // The fake never reuses handles, so a stale entry is planted under one the factory will answer.
    LabelProps p{"abc"};
    p.selectable = true;
    void* label = create("vyr.label", p, 70);
    // Takes slot 1 with a hook that fails the test when it runs. If destroying the label left it
    // behind, the palette change at the end would call it with a dead handle.
    set_theme_hook(label, 1,
                   std::make_shared<const std::function<void(void*, const ThemePalette&)>>(
                       [](void*, const ThemePalette&) { ADD_FAILURE() << "a dead view's hook ran"; }));
    backend.destroy_native_view(native_view(label));
    // Whatever reuses the address starts clean.
    EXPECT_FALSE(has_theme_hook(label, 1));
    EXPECT_FALSE(label_selection_text(70).has_value());
    apply_theme_palette();
}

// The root is recognised by comparing it with main_root. Its destruction also takes down the main
// window, and the pointer is cleared so that nothing later uses the dead root.
TEST_F(ViewsTest, DestroyingTheMainRootTearsTheMainWindowDown) {
    void* root = vyr_xaml_container_new();
    backend.main_root = root;
    backend.destroy_native_view(native_view(root));
    EXPECT_EQ(backend.main_root, nullptr);
    EXPECT_EQ(fake().count("vyr_xaml_destroy_main_window"), 1u);
}

}  // namespace
}  // namespace vyr::winui
