// Measurement for the backend's layout: a text's width in a label's font, a
// label's creation wrap flag, an element's desired size, text baselines and
// font-only text metrics.

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLayout>

#include <cmath>
#include <limits>
#include <tuple>

#include "elements/controls.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// Set while vyr_xaml_piece_measure forces a layout. That layout may measure again, and the flag
// keeps the inner measurement from forcing another one.
bool forced_layout_running = false;

// Negative or NaN means no limit and becomes infinity; 0 stays a real limit of 0.
double extent(double given) { return given < 0 || std::isnan(given) ? qInf() : given; }

// A Measurable widget answers for itself; others go through Qt's size hints.
QSizeF widget_desired_size(QWidget* widget, QSizeF available) {
    if (const auto* measurable = dynamic_cast<const Measurable*>(widget)) return measurable->desired_size(available);
    QSize hint = widget->sizeHint();
    // Without a layout QWidget's hint is invalid (-1 by -1). Raising the minimum hint to at least
    // 0 by 0 keeps negative sizes out of the result.
    if (!hint.isValid()) hint = widget->minimumSizeHint().expandedTo(QSize(0, 0));
    QSizeF desired(hint);
    // The height follows the narrower of the two widths: with 120 available and 200 desired it is
    // the height for 120, while the returned width remains 200.
    if (widget->hasHeightForWidth() && std::isfinite(available.width()))
        desired.setHeight(widget->heightForWidth(static_cast<int>(std::min(available.width(), desired.width()))));
    return desired;
}

// Fonts are the same for consecutive measurements of a run of labels: the font
// and the ink height of "H" are kept for the last one.
struct FontKey {
    QString family;
    double size = 0;
    int weight = 0;
    bool italic = false;
    bool operator==(const FontKey&) const = default;
};

struct MeasuringFont {
    FontKey key;
    QFont font;
    // Empty until the first measurement, which is how measuring_font tells an unused slot from a
    // match.
    std::optional<QFontMetricsF> metrics;
    double cap_height = 0;
};

// Returns a reference to a single shared slot. The next call with another key overwrites it, so
// read what you need before measuring with a different font.
const MeasuringFont& measuring_font(const FontKey& key) {
    static MeasuringFont last;
    if (last.metrics && last.key == key) return last;
    QFont font = QApplication::font();
    // An empty family keeps the application font's own family.
    if (!key.family.isEmpty()) font.setFamilies(QStringList{font_family_from(key.family)});
    set_text_style(font, key.size, key.weight, key.italic);
    last.key = key;
    last.font = font;
    last.metrics.emplace(font);
    last.cap_height = last.metrics->tightBoundingRect(QStringLiteral("H")).height();
    return last;
}

}  // namespace

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" double vyr_xaml_measure_ellipsis(void* label, const char* text) {
    return entry_guard([&]() -> double {
        LabelWidget* widget = label_of(label);
        if (widget == nullptr) return 0.0;
        QString probe = qtext(text);
        // The text is measured as one line, so a break counts as the width of a space.
        probe.replace(QChar('\n'), QChar(' '));
        return QFontMetricsF(widget->effective_font()).horizontalAdvance(probe);
    });
}

extern "C" void vyr_xaml_piece_measure(void* element, double available_width, double available_height,
                                       double* out_width, double* out_height) {
    // Zeroed first, so an unknown element still gives a defined 0 by 0. Either pointer may be
    // null.
    if (out_width != nullptr) *out_width = 0;
    if (out_height != nullptr) *out_height = 0;
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        const QSizeF available(extent(available_width), extent(available_height));
        // Polishing applies the style and its font before the size is asked for; without it the
        // first answer could come from the unstyled widget.
        widget->ensurePolished();
        QSizeF desired = widget_desired_size(widget, available);
        if ((desired.width() <= 0 || desired.height() <= 0) && !forced_layout_running) {
            // A widget that has not laid out its children yet answers nothing: lay it
            // out once, never again from a measurement inside that pass.
            forced_layout_running = true;
            // The exception is swallowed here so that the flag is always lowered again; left
            // raised, it would disable the forced layout for good.
            try {
                if (QLayout* layout = widget->layout()) layout->activate();
                // Delivers this widget's pending layout requests now instead of waiting for the
                // event loop.
                QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
            } catch (...) {}
            forced_layout_running = false;
            desired = widget_desired_size(widget, available);
        }
        // The minimum size is a floor for each side separately: a desired 30 by 12 with a minimum
        // of 44 by 0 gives 44 by 12.
        const QSize minimum = widget->minimumSize();
        if (out_width != nullptr) *out_width = std::max(desired.width(), double(minimum.width()));
        if (out_height != nullptr) *out_height = std::max(desired.height(), double(minimum.height()));
    });
}

// Gives the distance from the element's top to its text baseline, or -1 when it has none. Labels
// answer for themselves; controls are estimated from font size and margins.
extern "C" double vyr_xaml_baseline(void* element, double height) {
    return entry_guard_or(-1.0, [&]() -> double {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return -1.0;
        if (const auto* label = dynamic_cast<LabelWidget*>(widget)) return label->baseline();
        if (!is_control(widget)) return -1.0;
        const double size = font_px(widget->font());
        if (!(size > 0)) return -1.0;
        // Contents margins stand for padding and border together.
        const QMargins margins = widget->contentsMargins();
        const double top = margins.top();
        const double inner = height - top - margins.bottom();
        const double line = 1.33 * size;
        // The line is centred if it fits, else it starts at the top margin. Size 10, height 40 and
        // margins of 5 leave 30 inside; the line is 13.3, so it starts at 13.35 and the baseline
        // is 21.95.
        return (inner > line ? top + (inner - line) / 2 : top) + 0.86 * size;
    });
}

// Returns 0 on success and 1 on failure. The record is built locally and copied out last, so a
// failure leaves the caller's record untouched.
extern "C" int32_t vyr_xaml_measure_text(const char* text, double size, int32_t weight, int32_t italic,
                                         const char* family, VyrTextMetrics* out) {
    return entry_guard_or(int32_t{1}, [&]() -> int32_t {
        // Written as a negated comparison so that a NaN size is refused too.
        if (!(size > 0) || !std::isfinite(size) || out == nullptr) return 1;
        if (ensure_application() == nullptr) return 1;
        const MeasuringFont& font = measuring_font(FontKey{qtext(family), size, weight, italic != 0});
        const QFontMetricsF& metrics = *font.metrics;
        const QString shown = qtext(text);
        const QRectF ink = shown.isEmpty() ? QRectF() : metrics.boundingRect(shown);
        VyrTextMetrics result{};
        result.width = metrics.horizontalAdvance(shown);
        // Height, baseline and cap height come from the font alone, so an empty text still reports
        // them, with a width of 0.
        result.height = metrics.height();
        result.baseline = metrics.ascent();
        result.cap_height = font.cap_height;
        // Ink bounds are relative to the baseline in Qt; the record's to the top.
        result.ink_x = ink.x();
        // Ink starting 9 above the baseline has y = -9; with an ascent of 12 that becomes 3 from
        // the top. A null rectangle stays at 0 instead of taking the ascent.
        result.ink_y = ink.isNull() ? 0 : ink.y() + metrics.ascent();
        result.ink_width = ink.width();
        result.ink_height = ink.height();
        *out = result;
        return 0;
    });
}
