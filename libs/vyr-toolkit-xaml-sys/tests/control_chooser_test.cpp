// Colour picker, search field, combo box, date and time pickers, disclosure:
// their reports, programmatic changes and looks.

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include "control_support.hpp"

namespace vyr::xaml {
// Declared by hand, so its parameters must match the library's definition or the test does not
// link.
QString colorpicker_hex_text(const QColor& colour, bool alpha_shown);
}

using namespace element_test;
using namespace control_test;

namespace {

// The defaulted equality compares doubles exactly. That works for the components checked here,
// which are all 0 or 1.
struct Colour {
    double r, g, b, a;
    bool operator==(const Colour&) const = default;
};
// The controls take plain function pointers, which cannot capture, so reports gather in globals.
// Each test that uses one clears it first.
std::vector<Colour> colours;
void on_colour(uint64_t, double r, double g, double b, double a) { colours.push_back({r, g, b, a}); }

struct Day {
    int y, m, d;
    bool operator==(const Day&) const = default;
};
std::vector<Day> days;
void on_date(uint64_t, int32_t y, int32_t m, int32_t d) { days.push_back({y, m, d}); }
std::vector<int64_t> times;
void on_time(uint64_t, int64_t seconds) { times.push_back(seconds); }

// The click has to return while the dialog is still open, so the picker must not block in a modal
// loop of its own. The result is null when no dialog was created; the caller asserts on that.
QColorDialog* open_dialog(void* picker) {
    auto* button = as<QPushButton>(picker);
    QTest::mouseClick(button, Qt::LeftButton);
    return button->findChild<QColorDialog*>();
}

}  // namespace

TEST(ControlChooser, ColourPickerReportsTheUsersChoiceOnly) {
    Scene scene = open_scene();
    colours.clear();
    void* picker = placed(scene, vyr_colorpicker_xaml_new(1, 1, 0, 1, 0, "Tint", 1, &on_colour), 0, 0, 120, 30);
    auto* button = as<QPushButton>(picker);
    EXPECT_EQ(button->toolTip(), "Tint");
    // Yellow gets black text, blue white: the swatch shows both.
    EXPECT_EQ(pixel(button, 3, 15), qRgb(255, 255, 0));
    vyr_colorpicker_xaml_set_color(picker, 1, 1, 0, 1);
    vyr_colorpicker_xaml_set_color(picker, 0, 0, 1, 0.5);
    EXPECT_TRUE(colours.empty()) << "programmatic colours are not reported";
    const QImage swatch = pixels(button);
    bool white_text = false;
    // Scans the middle row of the 30-pixel button. qGray gives 255 * 5 / 32 = 39 for pure blue and
    // 255 for white, so a value over 200 comes from light text and not from the swatch.
    for (int x = 0; x < swatch.width(); ++x) white_text = white_text || qGray(swatch.pixel(x, 15)) > 200;
    EXPECT_TRUE(white_text);

    // An alpha of 0.5 is 127.5 of 255, rounded to 128, which is 80 in hex.
    EXPECT_EQ(button->text(), "#0000ff80") << "a programmatic half-transparent colour shows its alpha";

    QColorDialog* dialog = open_dialog(picker);
    ASSERT_NE(dialog, nullptr);
    // rgb() leaves out the alpha, so the half-transparent blue compares equal to the opaque one.
    EXPECT_EQ(dialog->currentColor().rgb(), qRgb(0, 0, 255)) << "the dialog opens on the current colour";
    // Changing the dialog's colour stands for the user's choice. It is reported at once, without
    // the dialog being accepted.
    dialog->setCurrentColor(QColor(255, 0, 0));
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0], (Colour{1, 0, 0, 1}));
    EXPECT_EQ(button->text(), "#ff0000");
    // This is the second report, which is why the count below is 2 after the silent green.
    dialog->setCurrentColor(QColor(0, 0, 255, 128));
    EXPECT_EQ(button->text(), "#0000ff") << "without alpha, a user's colour shows six digits";
    vyr_colorpicker_xaml_set_color(picker, 0, 1, 0, 1);
    EXPECT_EQ(dialog->currentColor().rgb(), qRgb(0, 255, 0));
    EXPECT_EQ(colours.size(), 2u) << "a programmatic colour reaches the dialog silently";
}

TEST(ControlChooser, HexTextShowsAlphaOnlyWhenAskedAndNotOpaque) {
    struct Case {
        QColor colour;
        bool alpha;
        const char* text;
    };
    // Alpha digits need both the flag and a colour that is not opaque: the second case lacks the
    // flag, the fourth is opaque, and only the third ends in 80.
    for (const Case& c : {Case{QColor(255, 128, 0), false, "#ff8000"}, Case{QColor(255, 128, 0, 128), false, "#ff8000"},
                          Case{QColor(255, 128, 0, 128), true, "#ff800080"}, Case{QColor(1, 2, 3), true, "#010203"}})
        EXPECT_EQ(vyr::xaml::colorpicker_hex_text(c.colour, c.alpha), c.text);
}

TEST(ControlChooser, SearchAndComboBoxTexts) {
    Scene scene = open_scene();
    reports().clear();
    void* search = placed(scene, vyr_search_xaml_new("Find", "", 1, &on_text), 0, 0, 200, 30);
    EXPECT_EQ(as<QLineEdit>(search)->placeholderText(), "Find");
    // The field is already empty, so this reports nothing. Unlike the colour picker, the search
    // field does report a programmatic change, as the next call shows.
    vyr_search_xaml_set_text(search, "");
    vyr_search_xaml_set_text(search, "abc");
    EXPECT_EQ(reports(), (std::vector<Report>{{1, 0, 0, "abc"}}));

    reports().clear();
    // The empty lines, between the items and at the end, must not become entries: two items
    // remain.
    void* combo = placed(scene, vyr_combo_xaml_new("Red\n\nBlue\n", "", "Colour", 2, &on_text), 0, 40, 200, 30);
    auto* box = as<QComboBox>(combo);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->lineEdit()->placeholderText(), "Colour");
    box->setFocus();
    QTest::keyClicks(box->lineEdit(), "Gre");
    vyr_combo_xaml_set_items(combo, "Green\nGrey");
    EXPECT_EQ(box->currentText(), "Gre") << "a new list keeps what was typed";
    EXPECT_EQ(box->count(), 2);
    // Typing alone reports nothing; Return commits the text as the first report.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // Index 1 of the new list is "Grey". This pick and the two set calls after it together give
    // one report, since an unchanged text is not reported again.
    emit box->activated(1);
    vyr_combo_xaml_set_text(combo, "Grey");
    vyr_combo_xaml_set_text(combo, "Grey");
    EXPECT_EQ(reports(), (std::vector<Report>{{2, 0, 0, "Gre"}, {2, 0, 0, "Grey"}}));
}

TEST(ControlChooser, TheSearchFieldDrawsItsMagnifierWithoutAnIconTheme) {
    Scene scene = open_scene();
    // No desktop icon theme to draw from, as on a machine without one.
    const QString theme = QIcon::themeName(), fallback = QIcon::fallbackThemeName();
    const QStringList paths = QIcon::themeSearchPaths();
    // These settings belong to the whole process, hence the values saved above and put back at the
    // end. The fallback theme is emptied too, or an icon could still come from there.
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QString());
    QIcon::setFallbackThemeName(QString());
    // Placeholder and text are both empty, so no letters can add pixels in the text colour to the
    // count below.
    void* search = placed(scene, vyr_search_xaml_new("", "", 1, nullptr), 0, 0, 200, 30);
    QTest::qWait(0);
    {
        PictureOnFailure picture(widget(search), "search field");
        auto* field = as<QLineEdit>(search);
        ASSERT_EQ(field->actions().size(), 1);
        EXPECT_FALSE(field->actions().front()->icon().isNull());
        // The glyph in the field's text colour (its smoothed edges near it), at its
        // trailing end only.
        const QImage shown = pixels(field);
        const QColor ink = field->palette().color(QPalette::Text);
        auto inked = [&](QRgb at) {
            return std::abs(qRed(at) - ink.red()) < 48 && std::abs(qGreen(at) - ink.green()) < 48 &&
                   std::abs(qBlue(at) - ink.blue()) < 48;
        };
        int trailing = 0, elsewhere = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (inked(shown.pixel(x, y))) ++(x >= shown.width() - 30 ? trailing : elsewhere);
        EXPECT_GE(trailing, 12) << "the magnifier's ring and handle";
        EXPECT_EQ(elsewhere, 0);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(fallback);
    QIcon::setThemeName(theme);
}

TEST(ControlChooser, DatesReportChangesAndStayInRange) {
    Scene scene = open_scene();
    days.clear();
    const VyrCivilDate first{2024, 3, 10}, low{2024, 1, 1}, high{2024, 12, 31};
    // The same steps run for the drop-down field (0) and the inline calendar (1), which must
    // behave alike.
    for (int inline_calendar : {0, 1}) {
        SCOPED_TRACE(inline_calendar);
        days.clear();
        void* picker = vyr_datetime_xaml_date_new(inline_calendar, first, 1, low, 1, high, 1, &on_date);
        placed(scene, picker, 0, 0, 300, 240);
        vyr_datetime_xaml_date_set(picker, first);
        EXPECT_TRUE(days.empty()) << "the shown date reports nothing";
        vyr_datetime_xaml_date_set(picker, VyrCivilDate{2024, 3, 31});
        EXPECT_EQ(days, (std::vector<Day>{{2024, 3, 31}}));
        // 2024 is a leap year, but February still ends on the 29th. The invalid date is ignored,
        // so the count stays at 1.
        vyr_datetime_xaml_date_set(picker, VyrCivilDate{2024, 2, 30});  // no such day
        EXPECT_EQ(days.size(), 1u);
        vyr_datetime_xaml_date_set(picker, VyrCivilDate{2030, 1, 1});  // past the maximum
        QDate shown =
            inline_calendar != 0 ? as<QCalendarWidget>(picker)->selectedDate() : as<QDateEdit>(picker)->date();
        // Either clamping to the maximum or refusing the date passes; only a date beyond the range
        // fails.
        EXPECT_LE(shown, QDate(2024, 12, 31));
        // Removed before the next round, which places its own picker at the same spot.
        vyr_xaml_destroy(picker);
    }
}

TEST(ControlChooser, TimesChangeAtMinutePrecision) {
    Scene scene = open_scene();
    times.clear();
    void* picker = placed(scene, vyr_datetime_xaml_time_new(9 * 3600 + 30 * 60, 1, &on_time), 0, 0, 120, 30);
    // 9:30:59 differs from the shown time only in its seconds. They are dropped, so nothing
    // changes and nothing is reported.
    vyr_datetime_xaml_time_set(picker, 9 * 3600 + 30 * 60 + 59);
    EXPECT_TRUE(times.empty());
    EXPECT_EQ(as<QTimeEdit>(picker)->time(), QTime(9, 30));
    vyr_datetime_xaml_time_set(picker, 9 * 3600 + 31 * 60);
    EXPECT_EQ(times, (std::vector<int64_t>{9 * 3600 + 31 * 60}));
    EXPECT_EQ(as<QTimeEdit>(picker)->time(), QTime(9, 31));
    // The day wraps: minus one minute is 23:59.
    vyr_datetime_xaml_time_set(picker, -60);
    // -60 + 86400 = 86340 seconds, which is 23 hours and 59 minutes.
    EXPECT_EQ(as<QTimeEdit>(picker)->time(), QTime(23, 59));
}

TEST(ControlChooser, DisclosureOpensByHandOnlyWithAReport) {
    Scene scene = open_scene();
    reports().clear();
    void* handle = placed(scene, vyr_xaml_disclosure_new("Details", 0, 5, &on_state), 0, 0, 300, 200);
    void* content = vyr_xaml_container_new();
    vyr_xaml_add_child(handle, content);
    QWidget* disclosure = widget(handle);
    EXPECT_EQ(widget(content)->parentWidget(), disclosure);
    EXPECT_FALSE(widget(content)->isVisible()) << "closed: the content is hidden";
    vyr_xaml_disclosure_expand(handle, 1);
    EXPECT_TRUE(widget(content)->isVisible());
    EXPECT_TRUE(reports().empty());
    // Both clicks land in the 48-pixel header. The disclosure was opened by the call above, so the
    // first click closes it (state 0) and the second opens it again (state 1).
    QTest::mouseClick(disclosure, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(disclosure, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(reports(), (std::vector<Report>{{5, 0, 0, {}}, {5, 1, 0, {}}}));
    // Measured by its header, not its content.
    double w = 0, h = 0;
    vyr_xaml_disclosure_measure(handle, -1, &w, &h);
    // The content is open at this point, yet the height is still that of the header alone.
    EXPECT_EQ(h, 48);
    // A width of 50 caps the result, while -1 above and below leaves the title its natural width.
    vyr_xaml_disclosure_measure(handle, 50, &w, &h);
    EXPECT_EQ(w, 50);
    vyr_xaml_disclosure_set_title(handle, "A much longer title than before");
    double wider = 0;
    vyr_xaml_disclosure_measure(handle, -1, &wider, &h);
    EXPECT_GT(wider, 100);
    vyr_xaml_remove_child(handle, content);
    // Removing detaches the content without destroying it, so its handle can still be used here.
    EXPECT_EQ(widget(content)->parentWidget(), nullptr);
}

TEST(ControlChooser, DividersUseTheFixedGreyUnderAForcedTheme) {
    vyr::xaml::theme_override() = 0;
    Scene scene = open_scene();
    vyr_xaml_set_app_theme(2);
    void* line = placed(scene, vyr_xaml_divider_new(1), 10, 0, 9, 40);
    // Column 4 is the middle of the 9-pixel-wide divider, where the line runs; column 0 shows the
    // page beside it.
    const QRgb forced = pixel(widget(line), 4, 20);
    const QRgb page = pixel(widget(line), 0, 20);
    QColor grey = vyr::xaml::color_from_packed(0x33808080u);
    const double a = grey.alphaF();
    const QColor behind(page);
    // The alpha 0x33 is 51 / 255 = 0.2. Over a white page the red would be 128 * 0.2 + 255 * 0.8 =
    // 229.6; the tolerance of 2 allows for rounding.
    EXPECT_NEAR(qRed(forced), 128 * a + behind.red() * (1 - a), 2);
    // The theme applies to the whole application, so it is set back for the tests that follow.
    vyr_xaml_set_app_theme(0);
}
