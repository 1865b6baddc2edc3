#pragma once
// Internal interface of the native controls: the label widget, font sizes in
// device-independent pixels, the measuring interface and small text helpers,
// shared by the control sources and their tests. UI thread only.

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "elements/elements.hpp"

namespace vyr::xaml {

// ---------------------------------------------------------------- text helpers

inline QString qtext(const char* utf8) { return utf8 != nullptr ? QString::fromUtf8(utf8) : QString(); }

// A heap copy the caller releases with free(); null only when out of memory.
inline char* malloc_text(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    char* copy = static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes.size()) + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    copy[bytes.size()] = '\0';
    return copy;
}

// Calls a text callback with the text as UTF-8, valid for the call.
inline void send_text(VyrTextFn callback, uint64_t token, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    callback(token, bytes.constData());
}

// Splits an LF-separated list, skipping empty lines.
std::vector<QString> split_lines(const char* text);

// ---------------------------------------------------------------- fonts

// Font sizes cross the interface in device-independent pixels (96 per inch).
void set_font_px(QFont& font, double px);
double font_px(const QFont& font);
// Size in device-independent pixels, weight (400 below 1) and slant, as the
// text-style setters give them.
void set_text_style(QFont& font, double px, int weight, bool italic);
// A family text as the backend sends it: a plain family name, or
// "file:///path#Family" for a font file beside the program, loaded once.
QString font_family_from(const QString& text);
// The theme's colour for a resource key in the theme the widget shows.
QColor theme_color(const QWidget* widget, const char* key);
bool shows_dark(const QWidget* widget);

// The icon font's family and text for a symbol-font code point; false when the
// table has no such glyph or the font is not installed.
bool icon_font_glyph(uint16_t glyph, QString* family, QString* text);

// An application image (the image roots' <name>, or <name> with an image
// extension) scaled to size by size, kept as a mask: shown monochrome in the
// colour it is drawn with. Null when there is no such image.
QImage app_image_mask(const QString& name, int size);
// The mask in the colour.
QImage tinted(const QImage& mask, const QColor& colour);

// ---------------------------------------------------------------- measurement

// A widget whose desired size is not its size hint. Available extents may be
// infinite.
class Measurable {
public:
    virtual ~Measurable() = default;
    virtual QSizeF desired_size(QSizeF available) const = 0;
};

// ---------------------------------------------------------------- read back by the element queries

// The prominence vyr_xaml_button_set_prominent gave a button; none for a button
// it was never given to and for any other widget.
std::optional<bool> button_prominence(QWidget* widget);

// A picker shown as a row of segments or a column of radio buttons: the text of
// the first chosen option (none when no option is chosen) and whether every
// option is enabled (none without options). None for any other handle.
struct PickerFacts {
    std::optional<QString> value;
    std::optional<bool> enabled;
};
std::optional<PickerFacts> picker_facts(void* handle);

// ---------------------------------------------------------------- progress rings

// The progress piece's ring (at least 20 on a side), the small ring (at least
// 32) and the large one (48).
enum class RingSize { Progress, Small, Large };
QWidget* make_progress_ring(RingSize size, bool active);
bool progress_is_ring(QWidget* widget);
bool progress_ring_active(QWidget* widget);
// False when the widget is no ring.
bool set_progress_ring_active(QWidget* widget, bool active);

// ---------------------------------------------------------------- labels

// A text block: plain text or styled runs with links and highlights, wrapping
// or one line with a trailing ellipsis, optionally selectable. Offsets are
// UTF-16 units of the whole shown text, links included.
class LabelWidget : public QWidget, public Measurable {
public:
    struct Link {
        int start = 0, length = 0;
        QString url;
        uint64_t token = 0;
    };
    struct Highlight {
        int start = 0, length = 0;
        QColor color;
    };

    explicit LabelWidget(const QString& text, bool wrap);

    // Content
    void set_plain(const QString& text);
    void clear_runs();
    void add_run(const QString& text, const QTextCharFormat& format, const QString& url, uint64_t link_token,
                 std::optional<QColor> highlight);
    const QString& text() const { return text_; }
    const std::vector<QTextLayout::FormatRange>& runs() const { return runs_; }
    const std::vector<Link>& links() const { return links_; }
    const std::vector<Highlight>& highlights() const { return highlights_; }

    // Lines
    bool wrap = false;
    int max_lines = 1;  // 0: no limit
    bool trimming = true;
    double line_height_factor = 0;  // 0: the font's own line height
    int character_spacing = 0;      // thousandths of an em
    int alignment = 0;              // 0 left, 1 centre, 2 right, 3 justify
    // Looks
    std::optional<QColor> color;
    bool secondary = false;
    bool small_caps = false, old_style_figures = false, tabular_figures = false;
    // Selection
    bool selectable = false;
    using SelectionReport = std::function<void(int start, int end)>;
    void report_selection(SelectionReport report) {
        selection_report_ = std::move(report);
        last_reported_ = {-1, -1};
    }
    void select(int anchor, int cursor);
    std::pair<int, int> selection() const;

    // The font with letter spacing and typography applied.
    QFont effective_font() const;
    double line_height() const;
    // Layout for a width (infinite: unbounded); lines beyond the limit are not made.
    struct Laid {
        QSizeF size;
        bool truncated = false;
    };
    Laid lay_out(QTextLayout& layout, double width) const;
    QSizeF desired_size(QSizeF available) const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return wrap; }
    int heightForWidth(int width) const override;
    // Distance from the top to the first line's baseline.
    double baseline() const;
    // The character under a point of the widget, or -1.
    int position_at(QPointF point) const;
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void notify_selection();
    QColor text_color() const;
    const Link* link_at(int position) const;

    QString text_;
    std::vector<QTextLayout::FormatRange> runs_;
    std::vector<Link> links_;
    std::vector<Highlight> highlights_;
    int anchor_ = 0, cursor_ = 0;
    bool dragging_ = false;
    int pressed_link_ = -1;
    std::pair<int, int> last_reported_{-1, -1};
    SelectionReport selection_report_;

    // The last layout, reused while everything it was made from is the same:
    // shaping text is the dearest part of painting and measuring a label.
    struct LayoutInputs {
        double width = 0;
        QString text;
        uint64_t runs = 0;  // runs_generation_ when laid out
        QFont font;
        bool wrap = false;
        int max_lines = 0, alignment = 0;
        double line_height_factor = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        std::pair<int, int> selection;
        QColor link, highlight, highlighted_text;
        bool operator==(const LayoutInputs&) const = default;
    };
    LayoutInputs layout_inputs(double width) const;
    const QTextLayout& cached_layout(double width, Laid& laid) const;
    uint64_t runs_generation_ = 0;
    mutable std::optional<LayoutInputs> cached_inputs_;
    mutable QTextLayout cached_layout_;
    mutable Laid cached_laid_;
};

LabelWidget* label_of(void* handle);

}  // namespace vyr::xaml
