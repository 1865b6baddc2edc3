// Labels: creation, runs and their styles, highlights and links, colours and the
// secondary style with the theme, lines, and the selection report.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "element_support.hpp"
#include "elements/controls.hpp"

using namespace element_test;
using vyr::xaml::font_px;
using vyr::xaml::label_of;
using vyr::xaml::LabelWidget;

namespace {

// Builds labels through the C functions, then looks up the LabelWidget behind the handle to check
// its state, its line layout, its painted pixels and what it reports back. Styled text is filled
// in order: clearing the runs starts a fill and gives it a token, then each added run is appended,
// so run and highlight starts are offsets into the joined text. The callbacks are plain functions
// without captures and write to the shared reported record, which a test resets before using it.
// The link callback and the app theme outlive a single label, so the tests that change them set
// them back at the end.
void* placed_label(const Scene& scene, const char* text, int wrap, int x, int y, int width, int height) {
    void* label = vyr_xaml_label_new(text, wrap);
    vyr_xaml_add_child(scene.root, label);
    vyr_xaml_set_geometry(label, x, y, width, height);
    return label;
}

// The returned text belongs to the caller, so it is copied and then freed. A null becomes a
// visible marker, because building a std::string from null is undefined; a test can thus tell null
// from empty.
std::string label_text(void* handle) {
    char* text = vyr_xaml_label_text(handle);
    std::string copy = text != nullptr ? text : "<null>";
    std::free(text);
    return copy;
}

// The token and url hold the latest call only, while ranges keeps each call in order, so a
// repeated report shows up as an extra entry.
struct Reported {
    uint64_t token = 0;
    std::string url;
    std::vector<std::pair<int, int>> ranges;
};
Reported reported;

void on_link(uint64_t token, const char* url) {
    reported.token = token;
    // Copies the characters, so the record does not depend on how long the passed pointer stays
    // valid.
    reported.url = url;
}
void on_range(uint64_t token, int32_t start, int32_t end) {
    reported.token = token;
    reported.ranges.emplace_back(start, end);
}

// The format of the run that starts at start.
QTextCharFormat run_format(LabelWidget* label, int start) {
    // Matches the exact start only; an offset in the middle of a run is not found.
    for (const auto& run : label->runs())
        if (run.start == start) return run.format;
    // ADD_FAILURE works in a function that returns a value, where the ASSERT macros do not
    // compile. The test goes on with an empty format.
    ADD_FAILURE() << "no run at " << start;
    return {};
}

// The most common colour among the widget's pixels that differ from its top
// right corner, which the text does not reach.
QRgb ink_colour(QWidget* widget) {
    const QImage image = pixels(widget);
    const QRgb background = image.pixel(image.width() - 1, 0);
    // Blended pixels at the edges of letters spread over many colours, so the highest count
    // belongs to the solid inside of the text. On a tie the smaller colour value wins, as the map
    // is ordered and the comparison strict.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) ++counts[image.pixel(x, y)];
    // If no pixel differs, the background itself is returned.
    QRgb best = background;
    int most = 0;
    for (auto [colour, count] : counts)
        if (count > most) best = colour, most = count;
    return best;
}

}  // namespace

TEST(ControlLabel, CreationWrapModeIsKeptWhateverTheLinesSay) {
    Scene scene = open_scene();
    struct Case {
        int wrap;
        bool wraps;
        int max_lines;
        bool trimming;
    };
    // Without wrapping a label starts as one trimmed line; with wrapping it starts with max_lines
    // 0, which sets no limit.
    for (const Case& c : {Case{0, false, 1, true}, Case{1, true, 0, false}}) {
        void* handle = placed_label(scene, "one two three", c.wrap, 0, 0, 100, 20);
        LabelWidget* label = label_of(handle);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->wrap, c.wraps);
        EXPECT_EQ(label->max_lines, c.max_lines);
        EXPECT_EQ(label->trimming, c.trimming);
        // A plain label takes no pointer input.
        EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(vyr_xaml_label_wraps(handle), c.wrap);
        // Passes the opposite of the creation flag, so the current mode and the stored flag differ
        // when the flag is read back.
        vyr_xaml_label_set_lines(handle, 1 - c.wrap, 0, 0, 0);
        EXPECT_EQ(vyr_xaml_label_wraps(handle), c.wrap) << "the creation flag, not the current mode";
        vyr_xaml_destroy(handle);
        // Once destroyed, the handle counts as unknown and the answer is 1 even for the label that
        // was created with wrap 0.
        EXPECT_EQ(vyr_xaml_label_wraps(handle), 1) << "an unknown label counts as wrapping";
    }
}

TEST(ControlLabel, OneLineLabelsEndInAnEllipsisWhenTooNarrow) {
    Scene scene = open_scene();
    void* handle = placed_label(scene, "a rather long line of text for a label", 0, 0, 0, 60, 20);
    // Each lay_out call fills this layout anew for the given width, and the returned record tells
    // the size and whether text was cut.
    QTextLayout layout;
    LabelWidget* label = label_of(handle);
    EXPECT_TRUE(label->lay_out(layout, 60).truncated);
    // The ellipsis counts towards the width, so the cut line still fits into 60.
    EXPECT_LE(label->lay_out(layout, 60).size.width(), 60);
    EXPECT_FALSE(label->lay_out(layout, 1000).truncated);
    // Wrapping instead: more lines, nothing cut.
    vyr_xaml_label_set_lines(handle, 1, 0, 0, 0);
    const LabelWidget::Laid wrapped = label->lay_out(layout, 60);
    EXPECT_FALSE(wrapped.truncated);
    // The lines are those of the lay_out call just above, at width 60.
    EXPECT_GT(layout.lineCount(), 2);
    // A limit of three lines cuts the rest.
    vyr_xaml_label_set_lines(handle, 1, 3, 0, 0);
    EXPECT_TRUE(label->lay_out(layout, 60).truncated);
    EXPECT_EQ(label->max_lines, 3);
    // Setting a line limit turns trimming on, although a wrapping label starts without it.
    EXPECT_TRUE(label->trimming);
}

TEST(ControlLabel, RunFlagsAndRelativeSizes) {
    Scene scene = open_scene();
    void* handle = placed_label(scene, "", 1, 0, 0, 200, 40);
    // The runs' sizes are relative, so the label's own size is fixed first; the assertion below
    // makes sure it took effect.
    vyr_xaml_label_set_text_style(handle, 14, 400, 0, 0);
    LabelWidget* label = label_of(handle);
    ASSERT_NEAR(font_px(label->font()), 14, 1e-6);
    struct Case {
        int flags;
        int size_milli;
        bool bold, italic, mono, strike, underline, small_caps;
        double size_px;  // 0: the label's own size
    };
    // The flags are bits that add up: 0x48 is 0x40 and 0x08, and as the second row shows 0x08
    // alone to be strike-through, 0x40 is the underline. Sizes are thousandths of the label's
    // size, so 1500 of 14 px is 21 px. The values 1000, 0 and -5 all leave the size alone.
    const Case cases[] = {
        {0x48, 1000, false, false, false, true, true, false, 0},
        {0x08, 0, false, false, false, true, false, false, 0},
        {0x03, -5, true, true, false, false, false, false, 0},
        {0x84, 1500, false, false, true, false, false, true, 21},
        {0x200, 1000, false, false, false, false, false, false, 0},  // unknown bits are ignored
    };
    vyr_xaml_label_runs_clear(handle, 0);
    int start = 0;
    for (const Case& c : cases) {
        vyr_xaml_label_runs_add(handle, "run", c.flags, 0, 0, c.size_milli, "");
        // Each run has three characters, so the runs start at 0, 3, 6, 9 and 12, and earlier runs
        // stay in place while later ones are added.
        const QTextCharFormat format = run_format(label, start);
        SCOPED_TRACE(c.flags);
        // Comparing two booleans also catches a style that is on without its flag.
        EXPECT_EQ(format.fontWeight() == QFont::Bold, c.bold);
        EXPECT_EQ(format.fontItalic(), c.italic);
        EXPECT_EQ(format.fontFamilies().toStringList().contains("monospace"), c.mono);
        EXPECT_EQ(format.fontStrikeOut(), c.strike);
        EXPECT_EQ(format.fontUnderline(), c.underline);
        EXPECT_EQ(format.fontCapitalization() == QFont::SmallCaps, c.small_caps);
        if (c.size_px > 0) {
            // The format stores points, so the value goes through a font to be compared in pixels.
            QFont sized;
            sized.setPointSizeF(format.fontPointSize());
            EXPECT_NEAR(font_px(sized), c.size_px, 1e-6);
        } else {
            // A run at the normal size carries no size of its own and takes the label's.
            EXPECT_FALSE(format.hasProperty(QTextFormat::FontPointSize));
        }
        start += 3;
    }
    EXPECT_EQ(label_text(handle), "runrunrunrunrun");
}

TEST(ControlLabel, HighlightsCountEveryCharacterBeforeThemAndGoWithTheRuns) {
    Scene scene = open_scene();
    // The first run plain, then linked: the highlight starts after both.
    for (const char* url : {"", "https://example.org/"}) {
        SCOPED_TRACE(url);
        void* handle = placed_label(scene, "", 1, 0, 0, 200, 40);
        LabelWidget* label = label_of(handle);
        vyr_xaml_label_runs_clear(handle, 1);
        vyr_xaml_label_runs_add(handle, "ab", 0, 0, 0, 1000, url);
        vyr_xaml_label_runs_add(handle, "cde", 0, 0, 0, 1000, "");
        // The highlight colour has alpha in its top byte, then red, green and blue: 0xFFFFFF00 is
        // opaque yellow.
        vyr_xaml_label_runs_add(handle, "xyz", 0x20, 0, 0xFFFFFF00, 1000, "");
        ASSERT_EQ(label->highlights().size(), 1u);
        // Two characters of the first run and three of the second come before it, so it starts at
        // 5.
        EXPECT_EQ(label->highlights()[0].start, 5);
        EXPECT_EQ(label->highlights()[0].length, 3);
        EXPECT_EQ(label->highlights()[0].color, QColor(255, 255, 0));
        vyr_xaml_label_runs_clear(handle, 2);
        EXPECT_TRUE(label->highlights().empty());
        // Only the second round, where the first run has a url, gives this check a link to drop.
        EXPECT_TRUE(label->links().empty());
        // Adds a fresh highlight, because the clearing above left none for the plain text to
        // remove.
        vyr_xaml_label_runs_add(handle, "q", 0x20, 0, 0xFF00FF00, 1000, "");
        vyr_xaml_label_set_text(handle, "plain");
        EXPECT_TRUE(label->highlights().empty()) << "replacing the text drops the highlights too";
    }
    // A linked run gets no highlight.
    void* handle = placed_label(scene, "", 1, 0, 0, 200, 40);
    vyr_xaml_label_runs_add(handle, "link", 0x20, 0, 0xFFFFFF00, 1000, "https://example.org/");
    EXPECT_TRUE(label_of(handle)->highlights().empty());
}

TEST(ControlLabel, HighlightIsPaintedBehindItsRun) {
    Scene scene = open_scene();
    void* handle = placed_label(scene, "", 0, 0, 0, 200, 30);
    // The size sets how wide the runs of spaces are and so where the green begins.
    vyr_xaml_label_set_text_style(handle, 20, 400, 0, 0);
    vyr_xaml_label_runs_clear(handle, 0);
    // Spaces leave no ink, so a pixel in the middle row shows either the background or the
    // highlight. The first five are not highlighted, which is why the pixel at x = 2 must not be
    // green.
    vyr_xaml_label_runs_add(handle, "     ", 0, 0, 0, 1000, "");
    vyr_xaml_label_runs_add(handle, "     ", 0x20, 0, 0xFF00FF00, 1000, "");
    QWidget* label = label_of(handle);
    const QImage image = pixels(label);
    const int middle = image.height() / 2;
    EXPECT_NE(image.pixel(2, middle), qRgb(0, 255, 0));
    bool green = false;
    for (int x = 0; x < image.width(); ++x) green = green || image.pixel(x, middle) == qRgb(0, 255, 0);
    EXPECT_TRUE(green);
}

TEST(ControlLabel, LinksReportTheirUrlWithTheTokenOfTheirFill) {
    Scene scene = open_scene();
    reported = {};
    vyr_xaml_label_link_callback(&on_link);
    void* handle = placed_label(scene, "", 0, 0, 0, 200, 30);
    // The token given here must come back with each link of this fill. The other label's later
    // fill with 99 must not replace it, even though a run is still added to this label afterwards.
    vyr_xaml_label_runs_clear(handle, 77);
    vyr_xaml_label_runs_add(handle, "WWWWWWWW", 0, 0, 0, 1000, "https://example.org/a");
    void* other = placed_label(scene, "", 0, 0, 40, 100, 20);
    vyr_xaml_label_runs_clear(other, 99);  // a later fill of another label
    vyr_xaml_label_runs_add(handle, "plain", 0, 0, 0, 1000, "");
    LabelWidget* label = label_of(handle);
    EXPECT_FALSE(label->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a link makes the label hit-testable";
    // At x = 5 the click falls on the linked run, which starts at the left edge; 15 is half the
    // label's height.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 15));
    EXPECT_EQ(reported.token, 77u);
    EXPECT_EQ(reported.url, "https://example.org/a");
    // A click on the plain text is no link click; without a callback nothing happens.
    reported = {};
    QTextLayout layout;
    // The text starts at 0, so its laid-out width less 2 lies within the last letter of the plain
    // run.
    const int plain_x = static_cast<int>(label->lay_out(layout, 200).size.width()) - 2;
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(plain_x, 15));
    EXPECT_TRUE(reported.url.empty());
    vyr_xaml_label_link_callback(nullptr);
    // The same point reported a link above, so silence here comes from the missing callback alone.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 15));
    EXPECT_TRUE(reported.url.empty());
}

TEST(ControlLabel, ColourSecondaryStyleAndTheme) {
    vyr::xaml::theme_override() = 0;
    Scene scene = open_scene();
    vyr_xaml_set_app_theme(1);
    // Full blocks paint their whole cell, which gives ink_colour a large solid area to count.
    void* handle = placed_label(scene, "\u2588\u2588", 0, 0, 0, 120, 40);
    vyr_xaml_label_set_text_style(handle, 30, 400, 0, 0);
    QWidget* label = label_of(handle);
    // Kept as the reference for the default text colour, for both the cleared colour and the
    // secondary style.
    const QRgb primary_light = ink_colour(label);
    vyr_xaml_label_set_color(handle, 0xFFFF0000);
    EXPECT_EQ(ink_colour(label), qRgb(255, 0, 0));
    // Alpha 0 clears the colour.
    vyr_xaml_label_set_color(handle, 0x00FF0000);
    EXPECT_EQ(ink_colour(label), primary_light);
    // The secondary style is lighter than the primary text on a light page, and
    // follows the theme; a set colour wins over it.
    vyr_xaml_label_set_secondary(handle);
    const QRgb secondary_light = ink_colour(label);
    EXPECT_GT(qGray(secondary_light), qGray(primary_light));
    vyr_xaml_set_app_theme(2);
    const QRgb secondary_dark = ink_colour(label);
    // Theme 2 is the dark one: the same label, with nothing set anew, must now paint light text.
    EXPECT_GT(qGray(secondary_dark), 128);
    // The secondary style is still on, so the blue shows which of the two wins.
    vyr_xaml_label_set_color(handle, 0xFF0000FF);
    EXPECT_EQ(ink_colour(label), qRgb(0, 0, 255));
    // The theme belongs to the app and not to the label, so it would carry over into later tests.
    vyr_xaml_set_app_theme(0);
}

TEST(ControlLabel, LinesSpacingAndLineHeight) {
    Scene scene = open_scene();
    void* handle = placed_label(scene, "text", 1, 0, 0, 100, 40);
    LabelWidget* label = label_of(handle);
    vyr_xaml_label_set_text_style(handle, 16, 400, 0, 0);
    struct Case {
        double letter_spacing;
        int spacing;
    };
    // The spacing is stored in thousandths, so 0.05 becomes 50 and -0.1 becomes -100. Values that
    // are not finite count as 0.
    for (const Case& c : {Case{0.05, 50}, Case{std::nan(""), 0}, Case{double(INFINITY), 0}, Case{-0.1, -100}}) {
        vyr_xaml_label_set_lines(handle, 1, 0, c.letter_spacing, 0);
        EXPECT_EQ(label->character_spacing, c.spacing) << c.letter_spacing;
    }
    // The line height is kept as a factor of the font size: 1.5 times 16 is 24. After the size
    // changes to 20 it gives 30 without being set again.
    vyr_xaml_label_set_lines(handle, 1, 0, 0, 1.5);
    EXPECT_NEAR(label->line_height(), 24, 1e-6);
    vyr_xaml_label_set_text_style(handle, 20, 400, 0, 0);
    EXPECT_NEAR(label->line_height(), 30, 1e-6);
    // A factor of 0 goes back to the font's own height.
    vyr_xaml_label_set_lines(handle, 1, 0, 0, 0);
    EXPECT_NEAR(label->line_height(), QFontMetricsF(label->effective_font()).height(), 1e-6);
    // Letter spacing widens the text.
    const double plain = vyr_xaml_measure_ellipsis(handle, "spacing");
    vyr_xaml_label_set_lines(handle, 1, 0, 0.1, 0);
    EXPECT_GT(vyr_xaml_measure_ellipsis(handle, "spacing"), plain + 5);
}

TEST(ControlLabel, SelectionReportsCharacterRangesOnceEach) {
    Scene scene = open_scene();
    reported = {};
    void* handle = placed_label(scene, "", 0, 0, 0, 300, 30);
    vyr_xaml_label_runs_clear(handle, 0);
    vyr_xaml_label_runs_add(handle, "ab", 0, 0, 0, 1000, "https://example.org/");
    vyr_xaml_label_runs_add(handle, "cdef", 0x1, 0, 0, 1000, "");
    // The selection report has its own token, 5, separate from the 0 given with the runs.
    vyr_xaml_label_report_selection(handle, 5, &on_range);
    vyr_xaml_label_set_selectable(handle, 1);
    LabelWidget* label = label_of(handle);
    EXPECT_FALSE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    label->select(2, 4);
    // Selecting the same range again must not report a second time.
    label->select(2, 4);
    // Given backwards, the range is reported with its smaller end first, as (1, 5).
    label->select(5, 1);
    const std::vector<std::pair<int, int>> expected{{2, 4}, {1, 5}};
    EXPECT_EQ(reported.ranges, expected);
    EXPECT_EQ(reported.token, 5u);

    // Dragging over the text selects whole characters of the text, links included.
    reported.ranges.clear();
    QTextLayout layout;
    // Laid out at the label's own width of 300, so that the positions read from this layout match
    // those in the widget.
    label->lay_out(layout, 300);
    const QTextLine line = layout.lineAt(0);
    // Offset 6 is the end of the text; two pixels more put the pointer just past it.
    const int x_end = static_cast<int>(line.cursorToX(6)) + 2;
    // The drag starts on the linked run, so pressing on a link must still be able to begin a
    // selection.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(0, 15));
    QTest::mouseMove(label, QPoint(x_end, 15));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(x_end, 15));
    ASSERT_FALSE(reported.ranges.empty());
    // Only the last range is compared, since a drag may report ranges on its way.
    EXPECT_EQ(reported.ranges.back(), std::make_pair(0, 6));

    // The selection copies; select-all takes the whole text.
    EXPECT_TRUE(label->hasFocus()) << "a click gives a selectable label focus";
    // The end is excluded, so 1 to 4 is bcd, which spans the border between the link and the bold
    // run.
    label->select(1, 4);
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "bcd");
    QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(label->selection(), std::make_pair(0, 6));
}

TEST(ControlLabel, TextReadsBackAndOtherHandlesAreLeftAlone) {
    Scene scene = open_scene();
    void* handle = placed_label(scene, "first", 0, 0, 0, 100, 20);
    EXPECT_EQ(label_text(handle), "first");
    // The label shows and returns the shortened text, while the full one becomes its accessible
    // name.
    vyr_xaml_label_set_text_ellipsized(handle, "fi\u2026", "first line");
    EXPECT_EQ(label_text(handle), "fi\u2026");
    EXPECT_EQ(label_of(handle)->accessibleName(), "first line");
    // Assistive technology and element queries read a label's text.
    void* plain = placed_label(scene, "Read me", 0, 0, 30, 100, 20);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(label_of(plain));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::StaticText);
    EXPECT_EQ(reader->text(QAccessible::Name), "Read me");
    vyr_xaml_label_set_text(plain, "Changed");
    // The reader was fetched before the change, so it must look the text up at each call rather
    // than keep a copy.
    EXPECT_EQ(reader->text(QAccessible::Name), "Changed");
    VyrAccessibilityFacts facts{};
    vyr_xaml_query_texts(plain, &facts);
    ASSERT_NE(facts.value_text, nullptr);
    EXPECT_STREQ(facts.value_text, "Changed");
    for (char* text : {facts.name, facts.status, facts.automation_id, facts.value_text}) std::free(text);
    // A container is no label: an empty, freeable text, and setters do nothing.
    void* box = vyr_xaml_container_new();
    // An empty result and not the null marker of label_text shows that a real string came back.
    EXPECT_EQ(label_text(box), "");
    vyr_xaml_label_set_text(box, "x");
    vyr_xaml_label_runs_add(box, "x", 0x20, 0, 0, 1000, "u");
    EXPECT_EQ(label_text(nullptr), "");
    // Alignment also reaches a single-line text box, where justify is left.
    auto* edit = new QLineEdit;
    void* field = vyr::xaml::make_native_handle(edit);
    for (auto [code, alignment] : {std::pair{1, Qt::AlignHCenter}, {2, Qt::AlignRight}, {3, Qt::AlignLeft}}) {
        vyr_xaml_label_set_alignment(field, code);
        // The mask removes the vertical part, which a QLineEdit's alignment also holds.
        EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, alignment);
        vyr_xaml_label_set_alignment(handle, code);
        EXPECT_EQ(label_of(handle)->alignment, code);
    }
    // The label still has code 3 from the loop, so a 0 here shows that an unknown code resets the
    // alignment rather than being ignored.
    vyr_xaml_label_set_alignment(handle, 9);
    EXPECT_EQ(label_of(handle)->alignment, 0);
    // Direction and alignment together. Codes are absolute sides: the backend
    // resolves leading and trailing for the direction before it calls.
    vyr_xaml_label_set_text(handle, "abc");
    QTextLayout layout;
    // Both rounds run right to left. Code 0 must still put the short text on the left, so its left
    // edge stays in the first half of the 100 px line, while code 2 moves it past 50.
    for (auto [code, right] : {std::pair{2, true}, {0, false}}) {
        vyr_xaml_label_set_direction(handle, 1, code);
        EXPECT_EQ(label_of(handle)->layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(label_of(handle)->alignment, code);
        label_of(handle)->lay_out(layout, 100);
        EXPECT_EQ(layout.lineAt(0).naturalTextRect().left() > 50, right) << code;
    }
    vyr_xaml_label_set_direction(handle, 0, 1);
    EXPECT_EQ(label_of(handle)->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(label_of(handle)->alignment, 1);
    // The handle goes before the widget it stands for. Destroying it does not delete the
    // QLineEdit, which the test made and deletes itself.
    vyr_xaml_destroy(field);
    delete edit;
}
