// Value controls: which programmatic changes come back through the callbacks,
// buttons and their looks, check boxes, switches, sliders, progress and dividers.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>

#include "control_support.hpp"

using namespace element_test;
using namespace control_test;

namespace {

// Records a time picker's callback in the shared report list, with the seconds as the value, phase
// 0 and no text. Two o'clock therefore reads {15, 7200, 0, {}} for token 15, in the same form as
// the other controls' reports.
void on_time_seconds(uint64_t token, int64_t seconds) { reports().push_back({token, double(seconds), 0, {}}); }

// Creates the list first and fills it afterwards, since the constructor takes only the token and
// the callback. The callback is already attached when the items arrive, so a case built on this
// also checks that filling the list reports nothing. Labels are separated by newlines, and the
// caller destroys the handle.
void* navlist_with(const char* labels, uint64_t token) {
    void* list = vyr_xaml_navlist_new(token, &on_index);
    vyr_xaml_navlist_set_items(list, labels, "");
    return list;
}

// As with the list, the items are set after on_index is attached, so filling the view is covered
// by the check that creation is silent. The other callbacks stay null, which leaves on_index as
// the one route for a report.
void* nav_with(const char* labels, uint64_t token) {
    void* nav = vyr_xaml_nav_new(token, &on_index, nullptr, nullptr, nullptr, 0, 0, 0, 0, "", nullptr);
    vyr_xaml_nav_set_items(nav, labels, "", nullptr, nullptr, nullptr, nullptr, nullptr, "");
    return nav;
}

// The expected fill is looked up in the theme's own resources rather than written as a number, so
// the tests hold whatever accent the theme has. The lookup result is dereferenced directly, so the
// resource name must be one the theme knows.
QRgb accent(bool dark) {
    return vyr::xaml::color_from_packed(*vyr::xaml::theme_resource_color("AccentFillColorDefaultBrush", dark)).rgb();
}

}  // namespace

// Each control's rule for programmatic changes: the setter with the value the
// control already has never reports; with another value, some controls report
// it as the user's change would, others stay silent.
TEST(ControlValues, ProgrammaticChangesAreReportedByEachControlsOwnRule) {
    Scene scene = open_scene();
    // The control is given as a function that makes it, not as a finished handle, so it is created
    // inside its own turn of the loop, after the reports were cleared. Anything it reports while
    // being created is then seen.
    struct Case {
        const char* control;
        std::function<void*()> make;
        std::function<void(void*)> set_same, set_other;
        std::vector<Report> other_reports;  // after set_other
    };
    // Each case has a token of its own, so a report names the control it came from. Some rows show
    // more than the plain rule. Refilling a menu picker that stands at index 2 with only two items
    // moves it to the last one, index 1, and reports that; emptying it reports nothing. The time
    // picker takes 3630 as equal to 3600, so thirty seconds within the same minute are no change,
    // while 7200 is one.
    const Case cases[] = {
        {"menu picker",
         [] { return vyr_picker_xaml_new(0, "a\nb\nc", 1, 1, &on_index); },
         [](void* h) { vyr_picker_xaml_set_selected(h, 1); },
         [](void* h) { vyr_picker_xaml_set_selected(h, 2); },
         {{1, 2, 0, {}}}},
        {"segmented picker",
         [] { return vyr_picker_xaml_new(1, "a\nb\nc", 1, 2, &on_index); },
         [](void* h) { vyr_picker_xaml_set_selected(h, 1); },
         [](void* h) { vyr_picker_xaml_set_selected(h, 0); },
         {{2, 0, 0, {}}}},
        {"inline picker",
         [] { return vyr_picker_xaml_new(2, "a\nb\nc", 1, 3, &on_index); },
         [](void* h) { vyr_picker_xaml_set_selected(h, 1); },
         [](void* h) { vyr_picker_xaml_set_selected(h, 2); },
         {{3, 2, 0, {}}}},
        {"menu picker refill",
         [] { return vyr_picker_xaml_new(0, "a\nb\nc", 2, 4, &on_index); },
         [](void* h) { vyr_picker_xaml_set_items(h, "x\ny\nz"); },
         [](void* h) { vyr_picker_xaml_set_items(h, "x\ny"); },
         {{4, 1, 0, {}}}},
        // clang-format off
        {"menu picker emptied", [] { return vyr_picker_xaml_new(0, "a\nb", 1, 5, &on_index); },
         [](void* h) { vyr_picker_xaml_set_items(h, "p\nq"); }, [](void* h) { vyr_picker_xaml_set_items(h, ""); }, {}},
        {"toggle switch", [] { return vyr_xaml_toggle_new(1, 6, &on_state); },
         [](void* h) { vyr_xaml_toggle_set_on(h, 1); }, [](void* h) { vyr_xaml_toggle_set_on(h, 0); },
         // clang-format on
         {{6, 0, 0, {}}}},
        {"check box",
         [] { return vyr_xaml_checkbox_new(0, 7, &on_state); },
         [](void* h) { vyr_xaml_toggle_set_on(h, 0); },
         [](void* h) { vyr_xaml_toggle_set_on(h, 1); },
         {{7, 1, 0, {}}}},
        // clang-format off
        {"slider", [] { return vyr_xaml_slider_new(5, 0, 10, 1, 8, &on_slider); },
         [](void* h) { vyr_xaml_slider_set_value(h, 5); }, [](void* h) { vyr_xaml_slider_set_value(h, 7); }, {}},
        {"text field", [] { return vyr_xaml_text_field_new("one", "", 9, &on_text); },
         [](void* h) { vyr_xaml_text_field_set_text(h, "one"); }, [](void* h) { vyr_xaml_text_field_set_text(h, "two"); },
         // clang-format on
         {{9, 0, 0, "two"}}},
        {"text area",
         [] { return vyr_textarea_xaml_new("", "a\nb", 10, &on_text); },
         [](void* h) { vyr_textarea_xaml_set_text(h, "a\nb"); },
         [](void* h) { vyr_textarea_xaml_set_text(h, "a\nc"); },
         {{10, 0, 0, "a\nc"}}},
        {"search field",
         [] { return vyr_search_xaml_new("", "q", 11, &on_text); },
         [](void* h) { vyr_search_xaml_set_text(h, "q"); },
         [](void* h) { vyr_search_xaml_set_text(h, "r"); },
         {{11, 0, 0, "r"}}},
        // clang-format off
        {"combo box", [] { return vyr_combo_xaml_new("a\nb", "a", "", 12, &on_text); },
         [](void* h) { vyr_combo_xaml_set_text(h, "a"); }, [](void* h) { vyr_combo_xaml_set_text(h, "b"); }, {}},
        {"disclosure", [] { return vyr_xaml_disclosure_new("D", 1, 13, &on_state); },
         [](void* h) { vyr_xaml_disclosure_expand(h, 1); }, [](void* h) { vyr_xaml_disclosure_expand(h, 0); }, {}},
        {"colour picker", [] { return vyr_colorpicker_xaml_new(1, 0, 0, 1, 0, "", 14, nullptr); },
         [](void* h) { vyr_colorpicker_xaml_set_color(h, 1, 0, 0, 1); },
         [](void* h) { vyr_colorpicker_xaml_set_color(h, 0, 1, 0, 1); }, {}},
        {"time picker", [] { return vyr_datetime_xaml_time_new(3600, 15, &on_time_seconds); },
         [](void* h) { vyr_datetime_xaml_time_set(h, 3630); }, [](void* h) { vyr_datetime_xaml_time_set(h, 7200); },
         // clang-format on
         {{15, 7200, 0, {}}}},
        {"navigation list",
         [] { return navlist_with("a\nb", 16); },
         [](void* h) { vyr_xaml_navlist_set_selected(h, -1); },
         [](void* h) { vyr_xaml_navlist_set_selected(h, 1); },
         {{16, 1, 0, {}}}},
        // clang-format off
        {"navigation view", [] { return nav_with("a\nb", 17); }, [](void* h) { vyr_xaml_nav_set_tab(h, -1); },
         [](void* h) { vyr_xaml_nav_set_tab(h, 1); }, {}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The list is shared by all cases, so whatever the former control reported, up to its
        // destruction, has to go before this one is made.
        reports().clear();
        void* handle = placed(scene, c.make(), 0, 0, 200, 40);
        EXPECT_TRUE(reports().empty()) << "creation reports nothing";
        c.set_same(handle);
        // Runs before set_other on the same handle, so a setter that reported without comparing
        // values would be caught here, and not be mixed up with the real change.
        EXPECT_TRUE(reports().empty()) << "the same value reports nothing";
        c.set_other(handle);
        // Compares the whole list, so a change reported twice fails just as a missing one or a
        // wrong token does.
        EXPECT_EQ(reports(), c.other_reports);
        // All cases are placed on the same spot of one scene, so each control goes before the next
        // arrives.
        vyr_xaml_destroy(handle);
    }
}

TEST(ControlValues, ButtonsClickAndShowTheirContent) {
    Scene scene = open_scene();
    reports().clear();
    void* handle = placed(scene, vyr_xaml_button_new("Save", 11, &on_click), 0, 0, 100, 32);
    auto* button = as<QPushButton>(handle);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    // The mouse and the space bar must each give exactly one report, alike in token and text, so
    // the receiver cannot tell how the button was pressed.
    EXPECT_EQ(reports(), (std::vector<Report>{{11, 0, 0, "click"}, {11, 0, 0, "click"}}));

    // The glyph is hexadecimal text. "10000" is 0x10000, which is not zero as a whole but has 0 in
    // its low 16 bits, so it counts as no icon just as "0" does. The last case has a real glyph
    // but does not ask for the icon alone, so the label stays.
    struct Case {
        const char* glyph;
        int icon_only;
        bool shows_icon_only;
    };
    // A glyph whose low 16 bits are 0 is no icon: the label shows and there is no tooltip.
    for (const Case& c :
         {Case{"E710", 1, true}, Case{"0", 1, false}, Case{"10000", 1, false}, Case{"E710", 0, false}}) {
        SCOPED_TRACE(c.glyph);
        vyr_xaml_button_set_content(handle, "Add", c.glyph, "", "", c.icon_only);
        EXPECT_EQ(button->toolTip(), c.shows_icon_only ? "Add" : "");
        // The accessible name is the label in all four cases, also where the text itself is not
        // drawn.
        EXPECT_EQ(button->accessibleName(), "Add");
        const int label_width = QFontMetrics(button->font()).horizontalAdvance("Add");
        // The width tells which form is shown. The default margins are 12 on the left and 12 on
        // the right, so a button that shows its label needs at least the label's width plus 24,
        // and one with the icon alone stays below that.
        EXPECT_EQ(button->sizeHint().width() < label_width + 24, c.shows_icon_only);
    }
    // Plain and icon-only: padding 3 (with the border, 4); any other style the default padding.
    vyr_xaml_button_set_content(handle, "Add", "E710", "", "", 1);
    vyr_xaml_button_set_style(handle, 5, 0, 0);
    EXPECT_EQ(button->contentsMargins(), QMargins(4, 4, 4, 4));
    vyr_xaml_button_set_style(handle, 0, 0, 0);
    EXPECT_EQ(button->contentsMargins(), QMargins(12, 6, 12, 7));
    // A title shows the text again; the former tooltip stays.
    vyr_xaml_button_set_title(handle, "Title");
    EXPECT_EQ(button->text(), "Title");
    EXPECT_EQ(button->toolTip(), "Add");

    // An explicit accessible name (the handle's flag, set with the name) survives new content.
    static_cast<vyr::xaml::NativeHandle*>(handle)->named = true;
    // The flag alone would keep the name "Add" and the name alone would be overwritten by the next
    // content, so the test sets both by hand.
    button->setAccessibleName("Explicit");
    vyr_xaml_button_set_content(handle, "Other", "", "", "", 0);
    EXPECT_EQ(button->accessibleName(), "Explicit");
}

TEST(ControlValues, ButtonStylesAndProminenceComeBackInAnyOrder) {
    // The override and the application theme outlast a single test. Both are set here so that the
    // colours below do not depend on which test ran before.
    vyr::xaml::theme_override() = 0;
    Scene scene = open_scene();
    vyr_xaml_set_app_theme(1);
    void* handle = placed(scene, vyr_xaml_button_new("B", 0, nullptr), 0, 0, 60, 30);
    QWidget* button = widget(handle);
    // A point left of the label and above it: the default margins are 12 at the side and 6 at the
    // top, so (8, 4) shows the button's fill and no text.
    const QPoint inside(8, 4);
    // Taken at (100, 100), outside the 60 by 30 button, as the page's own colour for the later
    // comparison with a plain button.
    const QRgb page = pixel(scene.content, 100, 100);
    // Colours are packed as alpha, red, green, blue, so 0xFF0000FF is opaque blue. With style 3
    // the first colour is the fill.
    vyr_xaml_button_set_style(handle, 3, 0xFF0000FF, 0xFFFFFFFF);
    EXPECT_EQ(pixel(button, inside.x(), inside.y()), qRgb(0, 0, 255));
    // Prominence lies over the style without replacing it. The accent covers the blue while it is
    // on, and the blue comes back below without the style being set again.
    vyr_xaml_button_set_prominent(handle, 1);
    EXPECT_EQ(pixel(button, inside.x(), inside.y()), accent(false));
    vyr_xaml_button_set_prominent(handle, 0);
    EXPECT_EQ(pixel(button, inside.x(), inside.y()), qRgb(0, 0, 255));
    // A style set while prominent keeps the prominence.
    vyr_xaml_button_set_prominent(handle, 1);
    vyr_xaml_button_set_style(handle, 5, 0, 0);
    EXPECT_EQ(pixel(button, inside.x(), inside.y()), accent(false));
    vyr_xaml_button_set_prominent(handle, 0);
    // Read from the page and not from the button, because a plain button has no fill of its own to
    // compare. The button sits at (0, 0), so the same point falls on it in both.
    EXPECT_EQ(pixel(scene.content, inside.x(), inside.y()), page) << "plain: the page shows through";
    // Style 2 has the accent fill by itself. Prominence was switched off above, so the colour can
    // only come from the style.
    vyr_xaml_button_set_style(handle, 2, 0, 0);
    EXPECT_EQ(pixel(button, inside.x(), inside.y()), accent(false));
    // The accent follows the theme.
    vyr_xaml_set_app_theme(2);
    // Neither style nor content is set after the theme change, so the button has to take up the
    // new accent by itself. Theme 2 goes with the dark accent, theme 1 above with the light one.
    EXPECT_EQ(pixel(button, inside.x(), inside.y()), accent(true));
    // Puts the application theme back to 0, so that later tests do not inherit the dark one.
    vyr_xaml_set_app_theme(0);
}

TEST(ControlValues, ChecksSwitchesAndSlidersReportTheUsersChanges) {
    Scene scene = open_scene();
    reports().clear();
    // The box starts on and the switch starts off, so one click on each shows both directions: the
    // box reports 0 and the switch reports 1.
    void* check = placed(scene, vyr_xaml_checkbox_new(1, 1, &on_state), 0, 0, 30, 30);
    void* toggle = placed(scene, vyr_xaml_toggle_new(0, 2, &on_state), 40, 0, 40, 20);
    // Aims at the left end, halfway down the 30 high widget, where the box itself is drawn.
    QTest::mouseClick(as<QCheckBox>(check), Qt::LeftButton, {}, QPoint(8, 15));
    QTest::mouseClick(as<QAbstractButton>(toggle), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(reports(), (std::vector<Report>{{1, 0, 0, {}}, {2, 1, 0, {}}}));
    // This test sets no theme, so it asks the widget whether it shows dark and compares with that
    // accent. The point (6, 10) is near the left end of the 40 by 20 switch.
    EXPECT_EQ(pixel(widget(toggle), 6, 10), accent(vyr::xaml::shows_dark(widget(toggle)))) << "an on switch is filled";

    // A press on the track moves the handle there and a drag carries it on: each
    // change is reported with phase 0, the let-go once with phase 1, the value as it
    // then stands.
    void* handle = placed(scene, vyr_xaml_slider_new(2, 0, 10, 0.5, 3, &on_slider), 0, 50, 200, 30);
    // QSlider counts in whole numbers, so its position is the number of steps from the minimum.
    // From 0 to 10 in steps of 0.5 gives 10 / 0.5 = 20 positions, and the value 2 stands at 2 /
    // 0.5 = 4.
    auto* slider = as<QSlider>(handle);
    EXPECT_EQ(slider->maximum(), 20) << "twenty steps of 0.5";
    EXPECT_EQ(slider->value(), 4);
    struct Gesture {
        const char* name;
        std::vector<int> path;  // pressed at the first x, moved through the rest, let go at the last
        // A range and not one value, because the exact result depends on the width of the handle
        // and the margins of the track. A press at 150 of 200 is about 7.5 on a scale to 10, so
        // 6.5 to 8.5 is accepted.
        double low, high;       // where the value ends
    };
    // The gestures run on the same slider, each from where the former one left it, so their order
    // matters. The first click brings the handle to about x 150, where the drag then starts; the
    // drag ends at 60 of 200, about 3, and the last click at 190 gives about 9.5.
    for (const Gesture& g :
         {Gesture{"click on the track", {150}, 6.5, 8.5}, Gesture{"drag from there", {150, 120, 90, 60}, 2, 4},
          Gesture{"click back on the track", {190}, 9, 10}}) {
        SCOPED_TRACE(g.name);
        reports().clear();
        const int y = slider->height() / 2;
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(g.path.front(), y));
        for (std::size_t i = 1; i < g.path.size(); ++i) QTest::mouseMove(slider, QPoint(g.path[i], y));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(g.path.back(), y));
        // Stops the test when there are fewer than two reports, because the check on the last but
        // one below would otherwise index before the start of the list.
        ASSERT_GE(reports().size(), 2u);
        const Report let_go = reports().back();
        EXPECT_EQ(let_go.phase, 1);
        EXPECT_EQ(let_go.value, reports()[reports().size() - 2].value) << "the let-go carries the last value";
        EXPECT_GE(let_go.value, g.low);
        EXPECT_LE(let_go.value, g.high);
        // Leaves out the last report, which is the let-go. No earlier report may have phase 1, or
        // a receiver that acts on the let-go would act in the middle of a drag.
        for (std::size_t i = 0; i + 1 < reports().size(); ++i) EXPECT_EQ(reports()[i].phase, 0) << i;
        // Only a click has a known number of reports. A drag gives one for each value it passes,
        // which depends on the moves.
        if (g.path.size() == 1) {
            EXPECT_EQ(reports().size(), 2u) << "one change, one let-go";
        }
    }
    // Setting the value from the program is silent, but the list still holds the last gesture, so
    // it is cleared before the key press.
    vyr_xaml_slider_set_value(handle, 3);
    reports().clear();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    // The value 3 is position 6, and one key step leads to position 7, which is 3.5. A key press
    // counts as a whole gesture: the change comes with phase 0 and is followed by the let-go with
    // phase 1.
    EXPECT_EQ(reports(), (std::vector<Report>{{3, 3.5, 0, {}}, {3, 3.5, 1, {}}}));

    // No usable step: the default step of 1.
    for (double step : {0.0, -2.0}) {
        // Zero cannot divide the range and a negative step would give a negative count; with the
        // step 1 the range from 0 to 10 has 10 positions. The slider is never placed in the scene,
        // as only its maximum is read, so it is destroyed right here.
        void* other = vyr_xaml_slider_new(0, 0, 10, step, 4, &on_slider);
        EXPECT_EQ(as<QSlider>(other)->maximum(), 10) << step;
        vyr_xaml_destroy(other);
    }
}

TEST(ControlValues, ProgressBarsRingsAndDividers) {
    Scene scene = open_scene();
    void* bar = placed(scene, vyr_xaml_progress_new(1, 500), 0, 0, 100, 6);
    ASSERT_NE(as<QProgressBar>(bar), nullptr);
    // The bar counts in thousandths, so 500 is half of it. Going to 501 below shows that a single
    // thousandth is not rounded away.
    EXPECT_EQ(as<QProgressBar>(bar)->maximum(), 1000);
    EXPECT_EQ(as<QProgressBar>(bar)->value(), 500);
    vyr_xaml_progress_set_value(bar, 501);
    EXPECT_EQ(as<QProgressBar>(bar)->value(), 501);
    void* ring = placed(scene, vyr_xaml_progress_new(0, 0), 0, 20, 32, 32);
    void* other_ring = placed(scene, vyr_progress_ring_xaml_new(1, 0), 40, 20, 64, 64);
    struct Case {
        void* handle;
        int kind;
    };
    // Rings from both constructors count as kind 1. A bar, a container that is no progress control
    // at all, and a null handle give 0, so a caller may ask about any of them.
    for (const Case& c :
         {Case{bar, 0}, Case{ring, 1}, Case{other_ring, 1}, Case{vyr_xaml_container_new(), 0}, Case{nullptr, 0}})
        EXPECT_EQ(vyr_xaml_progress_kind(c.handle), c.kind);
    // The ring made by the general progress constructor turns from the start, while the other one
    // was created with 0 as its second argument and stands still until it is set active.
    EXPECT_TRUE(vyr::xaml::progress_ring_active(widget(ring)));
    EXPECT_FALSE(vyr::xaml::progress_ring_active(widget(other_ring)));
    vyr_progress_ring_xaml_set_active(other_ring, 1);
    EXPECT_TRUE(vyr::xaml::progress_ring_active(widget(other_ring)));
    // Setters of other kinds leave a ring alone.
    vyr_xaml_progress_set_value(ring, 100);
    vyr_xaml_toggle_set_on(ring, 1);
    // Each ring's smallest side, and the side it asks for.
    struct RingCase {
        const char* name;
        void* handle;
        int minimum;
        double measured;
    };
    // Only the first ring has different numbers: it can shrink to 20 but asks for 32. The two
    // others ask for exactly their smallest side.
    for (const RingCase& c : {RingCase{"the progress piece's ring", vyr_xaml_progress_new(0, 0), 20, 32},
                              RingCase{"the small ring", vyr_progress_ring_xaml_new(0, 1), 32, 32},
                              RingCase{"the large ring", vyr_progress_ring_xaml_new(1, 1), 48, 48}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(widget(c.handle)->minimumSize(), QSize(c.minimum, c.minimum));
        // Both start at 0, so a measure call that wrote nothing would fail the comparisons.
        double width = 0, height = 0;
        vyr_xaml_piece_measure(c.handle, -1, -1, &width, &height);
        EXPECT_EQ(width, c.measured);
        EXPECT_EQ(height, c.measured);
        vyr_xaml_destroy(c.handle);
    }
    // It was placed in an area of 64 by 64 above, yet its widget has to stay at 48.
    EXPECT_EQ(widget(other_ring)->size(), QSize(48, 48)) << "the large ring keeps its side where it is given more";

    void* line = placed(scene, vyr_xaml_divider_new(0), 0, 100, 100, 9);
    // The divider is 9 high, so row 4 is its middle and row 0 lies clear of the line.
    EXPECT_NE(pixel(widget(line), 50, 4), pixel(widget(line), 50, 0)) << "a horizontal line across the middle";
    // The divider's widget is taller than the line it draws. With this attribute, clicks on that
    // area reach what lies beneath.
    EXPECT_TRUE(widget(line)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(ControlValues, SymbolGlyphsDrawFromTheIconFont) {
    // The scene itself is not used further. Opening it makes sure that an application object
    // exists, which Qt's font classes need.
    ASSERT_NE(open_scene().window, nullptr);
    // The first four codes have a counterpart in the icon font. 0xE999 lies in the same private
    // range but has none, and 0x0041 is the ordinary letter A, so both must be refused and not
    // drawn as some other symbol.
    struct Case {
        uint16_t glyph;
        bool mapped;
        char16_t material;
    };
    for (const Case& c : {Case{0xE710, true, 0xE145}, Case{0xE74D, true, 0xE872}, Case{0xE8FD, true, 0xE241},
                          Case{0xE700, true, 0xE5D2}, Case{0xE999, false, 0}, Case{0x0041, false, 0}}) {
        QString family, text;
        EXPECT_EQ(vyr::xaml::icon_font_glyph(c.glyph, &family, &text), c.mapped) << std::hex << c.glyph;
        if (c.mapped) {
            EXPECT_EQ(family, "Material Icons");
            EXPECT_EQ(text, QString(QChar(c.material)));
            // The mapping could name a code that the font does not contain and still pass the two
            // checks above, so the font itself is asked as well.
            EXPECT_TRUE(QFontMetrics(QFont(family)).inFont(text[0])) << "the font has the glyph";
        }
    }
}

// Focus through the native interface reaches every control kind that takes it.
TEST(ControlValues, EveryControlKindReportsItsFocus) {
    Scene scene = open_scene();
    // One day serves as every date argument; which day it is does not matter for the focus.
    const VyrCivilDate day{2024, 5, 1};
    struct Case {
        const char* kind;
        void* handle;
    };
    // All controls are created up front with null callbacks, so the reports seen below can only
    // come from the focus callback. Each is placed in the scene only when its turn comes.
    const Case cases[] = {
        {"button", vyr_xaml_button_new("B", 0, nullptr)},
        {"check box", vyr_xaml_checkbox_new(0, 0, nullptr)},
        {"switch", vyr_xaml_toggle_new(0, 0, nullptr)},
        {"slider", vyr_xaml_slider_new(0, 0, 1, 0.1, 0, nullptr)},
        {"menu picker", vyr_picker_xaml_new(0, "a\nb", 0, 0, nullptr)},
        {"text field", vyr_xaml_text_field_new("", "", 0, nullptr)},
        {"text area", vyr_textarea_xaml_new("", "", 0, nullptr)},
        {"search", vyr_search_xaml_new("", "", 0, nullptr)},
        {"combo box", vyr_combo_xaml_new("a", "", "", 0, nullptr)},
        {"date", vyr_datetime_xaml_date_new(0, day, 0, day, 0, day, 0, nullptr)},
        {"calendar", vyr_datetime_xaml_date_new(1, day, 0, day, 0, day, 0, nullptr)},
        {"time", vyr_datetime_xaml_time_new(0, 0, nullptr)},
        {"colour", vyr_colorpicker_xaml_new(0, 0, 0, 1, 0, "", 0, nullptr)},
        {"disclosure", vyr_xaml_disclosure_new("D", 0, 0, nullptr)},
    };
    int token = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        placed(scene, c.handle, 0, 0, 200, 60);
        reports().clear();
        // The token is raised before use, so the first control gets 101. With a number of its own
        // for each control, a late report from the former one cannot be taken for this one's.
        vyr_xaml_enable_focus(c.handle, static_cast<uint64_t>(++token), &on_state);
        widget(c.handle)->setFocus(Qt::TabFocusReason);
        // Lets pending events run, so that the focus change has been delivered before the reports
        // are read.
        QCoreApplication::processEvents();
        // The control before it reports its loss first.
        ASSERT_FALSE(reports().empty());
        // The value 1 means the focus was gained. Only the last report is compared, as a loss from
        // elsewhere may stand before it.
        EXPECT_EQ(reports().back(), (Report{static_cast<uint64_t>(token), 1, 0, {}}));
        // Taken out of its parent first and then destroyed, so the root does not keep a child that
        // no longer exists.
        vyr_xaml_remove_child(scene.root, c.handle);
        vyr_xaml_destroy(c.handle);
    }
}

TEST(ControlValues, ApplicationImagesAreMonochromeIconsFromTheImagesFolder) {
    Scene scene = open_scene();
    AppImage image;
    ASSERT_TRUE(image.saved);
    const QString name = image.name;

    const QImage mask = vyr::xaml::app_image_mask(name, 16);
    ASSERT_EQ(mask.size(), QSize(16, 16)) << "found without its extension, scaled";
    const QImage red = vyr::xaml::tinted(mask, Qt::red);
    // The test image is opaque on the left and clear on the right, so (2, 8) takes the tint and
    // (13, 8) stays fully transparent.
    EXPECT_EQ(red.pixel(2, 8), qRgb(255, 0, 0)) << "drawn in the given colour";
    EXPECT_EQ(qAlpha(red.pixel(13, 8)), 0) << "transparent stays transparent";
    // The first name is that of an existing image with "../" before it, so it is refused for
    // leaving the folder and not for being unknown. An absolute path, an empty name and an unknown
    // one give a null image too.
    for (const QString& bad : {QString("../") + name, QString("/etc/passwd"), QString(), QString("missing")})
        EXPECT_TRUE(vyr::xaml::app_image_mask(bad, 16).isNull()) << bad.toStdString();

    // A vector geometry is the icon even without an image of its name, and wins over one.
    void* drawn = placed(scene, vyr_xaml_button_new("", 0, nullptr), 0, 40, 100, 32);
    // The path runs through all four corners of the 24 by 24 area, so the icon is a full square
    // and covers the middle of the button, where the pixel is read later.
    const char* square = "V 24 24\x1fP #FF000000 0 none 0\x1eM 0 0 L 24 0 L 24 24 L 0 24 Z";
    vyr_xaml_button_set_content(drawn, "Add", "", "", square, 1);
    EXPECT_EQ(as<QPushButton>(drawn)->toolTip(), "Add") << "icon only: the label becomes the tooltip";
    const int vector_width = as<QPushButton>(drawn)->sizeHint().width();
    vyr_xaml_button_set_content(drawn, "Add", "", name.toUtf8().constData(), square, 1);
    // The width with the geometry alone was noted before. It must not change when the image's name
    // is given too, since the geometry is still what is drawn.
    EXPECT_EQ(as<QPushButton>(drawn)->sizeHint().width(), vector_width);
    // Grabs the button anew at each call, so it shows the content set last.
    auto centre = [&] {
        const QImage shown = as<QPushButton>(drawn)->grab().toImage();
        return shown.pixel(shown.width() / 2, shown.height() / 2);
    };
    const QRgb with_square = centre();
    vyr_xaml_button_set_content(drawn, "", "", "", "", 0);
    EXPECT_NE(centre(), with_square) << "the square is drawn where the empty button shows its background";

    // An icon-only button with the image is narrower than one with its label.
    void* handle = placed(scene, vyr_xaml_button_new("", 0, nullptr), 0, 0, 100, 32);
    vyr_xaml_button_set_content(handle, "A long label", "", name.toUtf8().constData(), "", 1);
    const int icon_only = as<QPushButton>(handle)->sizeHint().width();
    vyr_xaml_button_set_content(handle, "A long label", "", name.toUtf8().constData(), "", 0);
    EXPECT_LT(icon_only, as<QPushButton>(handle)->sizeHint().width());
    // The icon-only content before had made the label a tooltip. Setting content that shows the
    // label removes it again, unlike vyr_xaml_button_set_title, which leaves the tooltip.
    EXPECT_EQ(as<QPushButton>(handle)->toolTip(), "");
}
