// Labels: plain text or styled runs with links and background highlights,
// wrapping or one line with an ellipsis, line height and letter spacing, the
// secondary style and text selection. Also the font and theme helpers every
// control shares.

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>

#include <cmath>
#include <limits>
#include <map>

#include "elements/accessibility.hpp"
#include "elements/controls.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

constexpr double kDipsPerInch = 96.0;
constexpr double kUnbounded = 1e7;  // a line width Qt's fixed-point layout still holds

// Falls back to 96 when there is no screen, so that the pixel and point conversions still have a
// divisor.
double screen_dpi() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->logicalDotsPerInchY();
    return kDipsPerInch;
}

// One callback serves the links of all labels; which link was clicked is told by the token and URL
// passed to it. It is null until vyr_xaml_label_link_callback sets it.
VyrLinkFn& link_callback() {
    static VyrLinkFn callback = nullptr;
    return callback;
}

// Carries the token from vyr_xaml_label_runs_clear to the vyr_xaml_label_runs_add calls that
// follow. It is shared by all labels, so one label's runs must be added before another label is
// cleared.
uint64_t& current_link_token() {
    static uint64_t token = 0;
    return token;
}

std::map<void*, bool>& label_wrap_flags() {
    static std::map<void*, bool> flags;
    return flags;
}

void forget_label(void* handle) { label_wrap_flags().erase(handle); }

// Assistive technology reads a label as static text named by its text, unless
// the application named it.
class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    QString text(QAccessible::Text kind) const override {
        // Only the name is replaced, and only while the application has set none; other kinds of
        // text go to the base class.
        if (kind != QAccessible::Name || !widget()->accessibleName().isEmpty()) return QAccessibleWidget::text(kind);
        return static_cast<const LabelWidget*>(widget())->text();
    }
};

// Elements with automation facts keep the interface the accessibility layer gives them.
QAccessibleInterface* label_factory(const QString&, QObject* object) {
    auto* label = dynamic_cast<LabelWidget*>(object);
    // Returning null makes Qt go on to the other installed factories.
    if (label == nullptr || AccessibilityFacts::find(label) != nullptr) return nullptr;
    return new LabelAccessible(label);
}

// Called for each new label; the static initialiser makes the installation happen once.
void install_label_accessibility() {
    static const bool installed = (QAccessible::installFactory(&label_factory), true);
    (void)installed;
}

const bool label_hook_registered = (add_forget_hook(&forget_label), true);

Qt::Alignment label_alignment(int code) {
    switch (code) {
        case VYR_ALIGN_CENTRE: return Qt::AlignHCenter;
        case VYR_ALIGN_RIGHT: return Qt::AlignRight;
        case VYR_ALIGN_JUSTIFY: return Qt::AlignJustify;
        default: return Qt::AlignLeft;
    }
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

std::vector<QString> split_lines(const char* text) {
    // Empty lines are dropped, so "A\n\nB" gives two entries and an empty text gives none. The
    // pickers rely on this for their indices.
    std::vector<QString> items;
    for (const QString& line : qtext(text).split(QChar('\n')))
        if (!line.isEmpty()) items.push_back(line);
    return items;
}

// Stores the size in points, converted through the screen's DPI: 16 px at 96 DPI is 12 pt. A zero,
// negative or non-finite size leaves the font's size as it was.
void set_font_px(QFont& font, double px) {
    if (std::isfinite(px) && px > 0) font.setPointSizeF(px * 72.0 / screen_dpi());
}

void set_text_style(QFont& font, double px, int weight, bool italic) {
    set_font_px(font, px);
    // Qt accepts weights from 1 to 1000. Anything below 1 becomes the normal weight 400, and 1200
    // is cut to 1000.
    font.setWeight(static_cast<QFont::Weight>(weight < 1 ? 400 : std::min(weight, 1000)));
    font.setItalic(italic);
}

// The inverse of set_font_px: 12 pt at 96 DPI gives 16. A font sized in points reports a pixel
// size of -1, hence the test.
double font_px(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() * screen_dpi() / 72.0;
}

QString font_family_from(const QString& text) {
    static std::map<QString, QString> loaded;
    if (!text.startsWith("file://")) return text;
    if (auto it = loaded.find(text); it != loaded.end()) return it->second;
    const QUrl url(text);
    QString family = url.fragment(QUrl::FullyDecoded);
    const int id = QFontDatabase::addApplicationFont(url.toLocalFile());
    // Without a fragment the first family in the file is used. If the load failed too, the family
    // stays empty.
    if (family.isEmpty() && id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) family = families.front();
    }
    loaded[text] = family;
    return family;
}

// Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
bool shows_dark(const QWidget* widget) { return widget->palette().color(QPalette::Window).lightness() < 128; }

// The key is looked up for the light or dark theme the widget currently shows; a key without a
// colour falls back to the palette's text colour.
QColor theme_color(const QWidget* widget, const char* key) {
    const std::optional<uint32_t> packed = theme_resource_color(key, shows_dark(widget));
    return packed ? color_from_packed(*packed) : widget->palette().color(QPalette::WindowText);
}

// ---------------------------------------------------------------- the label widget

LabelWidget::LabelWidget(const QString& text, bool wrap_text) : wrap(wrap_text), text_(text) {
    // A limit of 0 means any number of lines. A label that does not wrap gets one line and trims
    // it with an ellipsis.
    max_lines = wrap ? 0 : 1;
    trimming = !wrap;
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// For changes that can alter the size: the parent layout is told as well. Setters that affect only
// painting call update() alone.
void LabelWidget::changed() {
    updateGeometry();
    update();
}

// clear_runs also empties the text, so the new text has to be assigned after it.
void LabelWidget::set_plain(const QString& text) {
    clear_runs();
    text_ = text;
    changed();
}

void LabelWidget::clear_runs() {
    // The layout cache compares this counter instead of the runs, links and highlights themselves,
    // so each change to those lists must raise it.
    ++runs_generation_;
    text_.clear();
    runs_.clear();
    links_.clear();
    highlights_.clear();
    // This is an index into links_, which has just been emptied; a release that follows must not
    // use it.
    pressed_link_ = -1;
    // The text is already empty here, so this collapses the selection and reports it if it
    // changed.
    if (anchor_ != 0 || cursor_ != 0) select(0, 0);
    changed();
}

// Appends text and records its styling as offsets into the whole text: adding "world" after "Hello
// " stores start 6 and length 5. A run with a URL becomes a link, and its highlight is then not
// stored.
void LabelWidget::add_run(const QString& text, const QTextCharFormat& format, const QString& url, uint64_t link_token,
                          std::optional<QColor> highlight) {
    const int start = static_cast<int>(text_.size());
    const int length = static_cast<int>(text.size());
    ++runs_generation_;
    text_ += text;
    runs_.push_back(QTextLayout::FormatRange{start, length, format});
    if (!url.isEmpty()) links_.push_back(Link{start, length, url, link_token});
    else if (highlight) highlights_.push_back(Highlight{start, length, *highlight});
    changed();
}

void LabelWidget::select(int anchor, int cursor) {
    const int size = static_cast<int>(text_.size());
    // Both ends are clamped to the text, so callers may pass any position. The anchor may lie
    // after the cursor, as when dragging backwards; selection() puts them in order, turning 7 and
    // 3 into 3 and 7.
    anchor_ = std::clamp(anchor, 0, size);
    cursor_ = std::clamp(cursor, 0, size);
    update();
    notify_selection();
}

std::pair<int, int> LabelWidget::selection() const { return {std::min(anchor_, cursor_), std::max(anchor_, cursor_)}; }

void LabelWidget::notify_selection() {
    if (!selection_report_) return;
    const std::pair<int, int> now = selection();
    if (now == last_reported_) return;
    // Stored before the call, so that if the callback selects the same range again it is not
    // reported a second time.
    last_reported_ = now;
    selection_report_(now.first, now.second);
}

QFont LabelWidget::effective_font() const {
    QFont f = font();
    // Spacing is held in thousandths of the font size: 50 at 16 px adds 0.8 px after each
    // character.
    if (character_spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, character_spacing / 1000.0 * font_px(f));
    if (small_caps) f.setCapitalization(QFont::SmallCaps);
    return f;
}

double LabelWidget::line_height() const {
    if (line_height_factor > 0) return font_px(font()) * line_height_factor;
    return QFontMetricsF(effective_font()).height();
}

// Builds the layout used for measuring, hit testing and painting alike, and returns the size it
// takes up. Whatever it reads must also be in layout_inputs, or a change to it would leave a stale
// layout in the cache.
LabelWidget::Laid LabelWidget::lay_out(QTextLayout& layout, double width) const {
    QString shown = text_;
    // QTextLayout breaks lines at the separator character, not at a newline. One character
    // replaces one, so the offsets of runs, links and selection still fit.
    shown.replace(QChar('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(effective_font());
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(label_alignment(alignment));
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);

    // Where ranges overlap, the later format wins. Link styling goes first so a run's own colour
    // can override it, and the selection goes last so it shows over everything else.
    QList<QTextLayout::FormatRange> formats;
    const QColor link_color = theme_color(this, "HyperlinkForeground");
    for (const Link& link : links_) {
        QTextCharFormat format;
        format.setForeground(link_color);
        format.setFontUnderline(true);
        formats.append({link.start, link.length, format});
    }
    for (const QTextLayout::FormatRange& run : runs_) formats.append(run);
    for (const Highlight& highlight : highlights_) {
        QTextCharFormat format;
        format.setBackground(highlight.color);
        formats.append({highlight.start, highlight.length, format});
    }
    if (auto [start, end] = selection(); end > start) {
        QTextCharFormat format;
        format.setBackground(palette().color(QPalette::Highlight));
        format.setForeground(palette().color(QPalette::HighlightedText));
        formats.append({start, end - start, format});
    }
    layout.setFormats(formats);

    const bool bounded = std::isfinite(width) && width >= 0;
    const double line_width = bounded ? width : kUnbounded;
    const int limit = max_lines > 0 ? max_lines : std::numeric_limits<int>::max();
    const double fixed_height = line_height_factor > 0 ? font_px(font()) * line_height_factor : 0;
    Laid laid;
    double y = 0, widest = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before the next
        // createLine call.
        line.setLineWidth(line_width);
        // Getting one line more than the limit proves that text is left over. With a limit of 2,
        // the third line sets truncated and stops the loop, but stays in the layout; paintEvent
        // leaves it out.
        if (lines == limit) {
            laid.truncated = true;
            break;
        }
        const double height = fixed_height > 0 ? fixed_height : line.height();
        // Centres the line within a fixed height: a 20 px line in a 24 px slot moves down by 2 px.
        line.setPosition(QPointF(0, y + (height - line.height()) / 2));
        y += height;
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    // Text wider than the label counts as truncated only without wrapping. The reported width
    // never exceeds the one offered.
    if (bounded && widest > width) {
        laid.truncated = laid.truncated || !wrap;
        widest = width;
    }
    laid.size = QSizeF(std::ceil(widest), std::ceil(y));
    return laid;
}

// Gathers what the layout depends on, as the key of the cache. The link and selection colours are
// filled in only when they are in use, so a change of theme does not rebuild the layout of a label
// that has neither.
LabelWidget::LayoutInputs LabelWidget::layout_inputs(double width) const {
    LayoutInputs in;
    in.width = width;
    in.text = text_;
    in.runs = runs_generation_;
    in.font = effective_font();
    in.wrap = wrap;
    in.max_lines = max_lines;
    in.alignment = alignment;
    in.line_height_factor = line_height_factor;
    in.direction = layoutDirection();
    in.selection = selection();
    if (!links_.empty()) in.link = theme_color(this, "HyperlinkForeground");
    if (in.selection.second > in.selection.first) {
        in.highlight = palette().color(QPalette::Highlight);
        in.highlighted_text = palette().color(QPalette::HighlightedText);
    }
    return in;
}

// Keeps a single layout and rebuilds it when an input differs. The returned reference is to that
// shared layout, so a later call with another width changes it under the caller.
const QTextLayout& LabelWidget::cached_layout(double width, Laid& laid) const {
    LayoutInputs in = layout_inputs(width);
    if (cached_inputs_ != in) {
        cached_layout_.clearLayout();
        cached_laid_ = lay_out(cached_layout_, width);
        cached_inputs_ = std::move(in);
    }
    laid = cached_laid_;
    return cached_layout_;
}

QSizeF LabelWidget::desired_size(QSizeF available) const {
    Laid laid;
    cached_layout(available.width(), laid);
    return laid.size;
}

// Measured with unlimited width, so even a wrapping label asks for the width of its longest line;
// heightForWidth gives the height once the width is known.
QSize LabelWidget::sizeHint() const { return desired_size(QSizeF(qInf(), qInf())).toSize(); }

int LabelWidget::heightForWidth(int width) const {
    return static_cast<int>(desired_size(QSizeF(width, qInf())).height());
}

double LabelWidget::baseline() const {
    Laid laid;
    // Before the label has a width, the unbounded layout stands in, so a baseline is available
    // early.
    const QTextLayout& layout = cached_layout(width() > 0 ? width() : qInf(), laid);
    if (layout.lineCount() == 0) return 0;
    const QTextLine first = layout.lineAt(0);
    return first.y() + first.ascent();
}

int LabelWidget::position_at(QPointF point) const {
    Laid laid;
    const QTextLayout& layout = cached_layout(width(), laid);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // A point above the text falls on the first line and one below it on the last. The result
        // is the nearest gap between characters; -1 is returned only when there are no lines.
        if (point.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
    }
    return -1;
}

QColor LabelWidget::text_color() const {
    // An explicit colour beats the secondary style, which beats the palette.
    if (color) return *color;
    if (secondary) return theme_color(this, "TextFillColorSecondaryBrush");
    return palette().color(QPalette::WindowText);
}

const LabelWidget::Link* LabelWidget::link_at(int position) const {
    for (const Link& link : links_)
        if (position >= link.start && position < link.start + link.length) return &link;
    return nullptr;
}

void LabelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The pen colours the text that has no foreground of its own. That is why the text colour is
    // not among the layout inputs and changing it needs just a repaint.
    painter.setPen(text_color());
    painter.setFont(effective_font());
    Laid laid;
    const QTextLayout& layout = cached_layout(width(), laid);
    int shown = layout.lineCount();
    // Leaves out the extra line that lay_out created to detect leftover text.
    if (laid.truncated && max_lines > 0) shown = std::min(shown, max_lines);
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        if (i == shown - 1 && laid.truncated && trimming) {
            // The last shown line ends in an ellipsis; its runs' styles give way to it.
            QString rest = text_.mid(line.textStart());
            // The remainder is drawn as one line, so its newlines become spaces. It runs to the
            // end of the whole text, so what follows this line counts towards the width and can
            // bring on the ellipsis.
            rest.replace(QChar('\n'), QChar(' '));
            const QString elided = QFontMetricsF(effective_font()).elidedText(rest, Qt::ElideRight, width());
            painter.drawText(QRectF(0, line.y(), width(), line.height()), label_alignment(alignment) | Qt::AlignVCenter,
                             elided);
        } else {
            line.draw(&painter, QPointF(0, 0));
        }
    }
}

void LabelWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int position = position_at(event->position());
    pressed_link_ = -1;
    // Remembered as an index rather than a pointer, because the links can be replaced before the
    // button is released.
    if (const Link* link = link_at(position)) pressed_link_ = static_cast<int>(link - links_.data());
    if (selectable && position >= 0) {
        dragging_ = true;
        // An empty selection at the pressed position drops the old one and sets the anchor for
        // dragging.
        select(position, position);
    }
    event->accept();
}

void LabelWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    if (const int position = position_at(event->position()); position >= 0) select(anchor_, position);
}

void LabelWidget::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    const int pressed = pressed_link_;
    pressed_link_ = -1;
    // The bounds are checked again because runs may have been cleared or added since the press.
    if (event->button() != Qt::LeftButton || pressed < 0 || pressed >= static_cast<int>(links_.size())) return;
    const Link* link = link_at(position_at(event->position()));
    // A click counts only when pressed and released on the same link. Releasing beside it gives
    // null, which differs from the address of any link.
    if (link != &links_[static_cast<std::size_t>(pressed)] || link_callback() == nullptr) return;
    const Link copy = *link;  // the callback may change the label
    // The UTF-8 bytes live until this handler returns, so the callback must copy the URL if it
    // wants to keep it.
    const QByteArray url = copy.url.toUtf8();
    link_callback()(copy.token, url.constData());
}

void LabelWidget::keyPressEvent(QKeyEvent* event) {
    if (!selectable) return QWidget::keyPressEvent(event);
    if (event->matches(QKeySequence::Copy)) {
        const auto [start, end] = selection();
        // Copies from the stored text, so line breaks reach the clipboard as newlines rather than
        // as the layout's separators. An empty selection leaves the clipboard alone.
        if (end > start) QGuiApplication::clipboard()->setText(text_.mid(start, end - start));
    } else if (event->matches(QKeySequence::SelectAll)) {
        select(0, static_cast<int>(text_.size()));
    } else {
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

// Gives null for elements that are not labels, so the setters below ignore such handles.
LabelWidget* label_of(void* handle) { return dynamic_cast<LabelWidget*>(handle_widget(handle)); }

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void* vyr_xaml_label_new(const char* text, int32_t wrap) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        install_label_accessibility();
        auto* label = new LabelWidget(qtext(text), wrap != 0);
        adopt_element(label);
        void* handle = make_native_handle(label);
        label_wrap_flags()[handle] = wrap != 0;
        // A label starts out without taking part in hit testing; adding a link or making it
        // selectable calls ensure_hit_testable.
        vyr_xaml_set_not_hit_testable(handle);
        return handle;
    });
}

extern "C" void vyr_xaml_label_link_callback(VyrLinkFn callback) { link_callback() = callback; }

extern "C" void vyr_xaml_label_runs_clear(void* label, uint64_t link_token) {
    entry_guard([&] {
        current_link_token() = link_token;
        if (LabelWidget* widget = label_of(label)) widget->clear_runs();
    });
}

extern "C" void vyr_xaml_label_runs_add(void* label, const char* text, int32_t flags, uint32_t color,
                                        uint32_t background, int32_t size_milli, const char* url) {
    entry_guard([&] {
        LabelWidget* widget = label_of(label);
        if (widget == nullptr) return;
        QTextCharFormat format;
        if (flags & 0x1) format.setFontWeight(QFont::Bold);
        if (flags & 0x2) format.setFontItalic(true);
        if (flags & 0x4) format.setFontFamilies(QStringList{"Consolas", "Courier New", "monospace"});
        if (flags & 0x10) format.setForeground(color_from_packed(color));
        if (flags & 0x80) format.setFontCapitalization(QFont::SmallCaps);
        if (flags & 0x8) format.setFontStrikeOut(true);
        if (flags & 0x40) format.setFontUnderline(true);
        // Size in thousandths of the label's font: 1500 on a 16 px label gives 24 px, or 18 pt at
        // 96 DPI. Both 0 and 1000 keep the label's size. The result is a fixed point size, so
        // later changes to the label's font do not rescale the run.
        if (size_milli > 0 && size_milli != 1000) {
            // A scratch font, used just to turn pixels into points with set_font_px.
            QFont sized;
            set_font_px(sized, font_px(widget->font()) * size_milli / 1000.0);
            format.setFontPointSize(sized.pointSizeF());
        }
        const QString link = qtext(url);
        if (!link.isEmpty()) ensure_hit_testable(label);
        std::optional<QColor> highlight;
        if (flags & 0x20) highlight = color_from_packed(background);
        widget->add_run(qtext(text), format, link, current_link_token(), highlight);
    });
}

extern "C" void vyr_xaml_label_set_text(void* label, const char* text) {
    entry_guard([&] {
        if (LabelWidget* widget = label_of(label)) widget->set_plain(qtext(text));
    });
}

extern "C" void vyr_xaml_label_set_text_ellipsized(void* label, const char* shown, const char* full) {
    entry_guard([&] {
        LabelWidget* widget = label_of(label);
        if (widget == nullptr) return;
        widget->set_plain(qtext(shown));
        // With a name set, LabelAccessible stops using the visible text, so assistive technology
        // gets the full text instead of the shortened one.
        widget->setAccessibleName(qtext(full));
    });
}

extern "C" char* vyr_xaml_label_text(void* label) {
    return entry_guard([&]() -> char* {
        LabelWidget* widget = label_of(label);
        return malloc_text(widget != nullptr ? widget->text() : QString());
    });
}

extern "C" void vyr_xaml_label_set_alignment(void* element, int32_t code) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (auto* label = dynamic_cast<LabelWidget*>(widget)) {
            // The range test relies on the alignment codes being consecutive from left to
            // justified; anything outside becomes left.
            label->alignment = code >= VYR_ALIGN_LEFT && code <= VYR_ALIGN_JUSTIFY ? code : VYR_ALIGN_LEFT;
            // Alignment does not change the size, so a repaint is enough; it is one of the layout
            // inputs, so the lines are laid out again.
            label->update();
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            // A one-line field has no justified form.
            const Qt::Alignment horizontal = code == VYR_ALIGN_CENTRE  ? Qt::AlignHCenter
                                             : code == VYR_ALIGN_RIGHT ? Qt::AlignRight
                                                                       : Qt::AlignLeft;
            field->setAlignment(horizontal | Qt::AlignVCenter);
        }
    });
}

extern "C" void vyr_xaml_label_set_direction(void* label, int32_t right_to_left, int32_t code) {
    entry_guard([&] {
        LabelWidget* widget = label_of(label);
        if (widget == nullptr) return;
        widget->setLayoutDirection(right_to_left != 0 ? Qt::RightToLeft : Qt::LeftToRight);
        vyr_xaml_label_set_alignment(label, code);
    });
}

extern "C" void vyr_xaml_label_set_color(void* label, uint32_t color) {
    entry_guard([&] {
        LabelWidget* widget = label_of(label);
        if (widget == nullptr) return;
        // A colour whose top byte is zero removes the override: 0xFF112233 sets a colour, while
        // 0x00112233 returns to the secondary or palette colour.
        if (color > 0x00FFFFFFu) widget->color = color_from_packed(color);
        else widget->color.reset();
        widget->update();
    });
}

extern "C" void vyr_xaml_label_set_typography(void* label, int32_t small_caps, int32_t old_style_figures) {
    entry_guard([&] {
        LabelWidget* widget = label_of(label);
        if (widget == nullptr) return;
        widget->small_caps = small_caps != 0;
        widget->old_style_figures = old_style_figures != 0;
        widget->changed();
    });
}

extern "C" void vyr_xaml_label_set_text_style(void* label, double size, int32_t weight, int32_t italic,
                                              int32_t tabular_figures) {
    entry_guard([&] {
        LabelWidget* widget = label_of(label);
        if (widget == nullptr) return;
        // Starting from the current font keeps the family and other settings that this call does
        // not mention.
        QFont font = widget->font();
        set_text_style(font, size, weight, italic != 0);
        widget->setFont(font);
        widget->tabular_figures = tabular_figures != 0;
        widget->changed();
    });
}

extern "C" void vyr_xaml_label_set_font_name(void* label, const char* family) {
    entry_guard([&] {
        LabelWidget* widget = label_of(label);
        if (widget == nullptr) return;
        QFont font = widget->font();
        font.setFamilies(QStringList{font_family_from(qtext(family))});
        widget->setFont(font);
        widget->changed();
    });
}

extern "C" void vyr_xaml_label_set_lines(void* label, int32_t wrap, int32_t max_lines, double letter_spacing,
                                         double line_height) {
    entry_guard([&] {
        LabelWidget* widget = label_of(label);
        if (widget == nullptr) return;
        widget->wrap = wrap != 0;
        // Without wrapping the limit is 1 whatever was asked for. With wrapping a negative limit
        // becomes 0, unlimited.
        widget->max_lines = wrap != 0 ? std::max(max_lines, 0) : 1;
        // Wrapped text gets an ellipsis only when it has a line limit: wrap with 3 lines trims,
        // wrap with 0 does not.
        widget->trimming = wrap == 0 || max_lines >= 1;
        // Converts from fractions of the font size to whole thousandths, as effective_font
        // expects: 0.05 becomes 50.
        widget->character_spacing =
            std::isfinite(letter_spacing) ? static_cast<int>(std::lround(letter_spacing * 1000.0)) : 0;
        // Zero stands for the font's natural line height, and invalid factors are mapped to it.
        widget->line_height_factor = std::isfinite(line_height) && line_height > 0 ? line_height : 0;
        widget->changed();
    });
}

extern "C" void vyr_xaml_label_set_secondary(void* label) {
    entry_guard([&] {
        if (LabelWidget* widget = label_of(label)) {
            // An explicit colour still takes precedence, as text_color tests it first.
            widget->secondary = true;
            widget->update();
        }
    });
}

extern "C" void vyr_xaml_label_set_selectable(void* label, int32_t selectable) {
    entry_guard([&] {
        LabelWidget* widget = label_of(label);
        if (widget == nullptr) return;
        widget->selectable = selectable != 0;
        widget->setCursor(selectable != 0 ? Qt::IBeamCursor : Qt::ArrowCursor);
        // A click gives focus, so the selection can be copied.
        widget->setFocusPolicy(selectable != 0 ? Qt::ClickFocus : Qt::NoFocus);
        // Dragging needs mouse events, so hit testing is turned on here. Switching selection off
        // clears the selected range, which is reported if it changed.
        if (selectable != 0) ensure_hit_testable(label);
        else widget->select(0, 0);
    });
}

extern "C" void vyr_xaml_label_report_selection(void* label, uint64_t token, VyrRangeFn callback) {
    entry_guard([&] {
        LabelWidget* widget = label_of(label);
        // A null callback is ignored and leaves an earlier report in place.
        if (widget == nullptr || callback == nullptr) return;
        widget->report_selection([token, callback](int start, int end) { callback(token, start, end); });
    });
}

extern "C" int32_t vyr_xaml_label_wraps(void* label) {
    // An unknown handle counts as wrapping, and the same value is the guard's fallback.
    return entry_guard_or(int32_t{1}, [&]() -> int32_t {
        auto it = label_wrap_flags().find(label);
        return it == label_wrap_flags().end() || it->second ? 1 : 0;
    });
}
