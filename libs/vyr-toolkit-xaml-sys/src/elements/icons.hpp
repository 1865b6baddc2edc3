#pragma once
// Vector icons (their text format, outlines and elements), image elements and
// the icon font. UI thread only.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPainterPath>
#include <QString>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::xaml {

// ---------------------------------------------------------------- vector-icon text

struct VectorPath {
    std::string data;
    uint32_t fill = 0;  // 0xAARRGGBB, 0 none
    bool even_odd = false;
    uint32_t stroke = 0;
    double stroke_width = 0;
    std::string cap;
    std::string join;
};

struct VectorIcon {
    double width = 0;
    double height = 0;
    std::vector<VectorPath> paths;
};

VectorIcon parse_vector_icon(const char* text);
// The path's outline; none when its data is invalid.
std::optional<QPainterPath> vector_path_geometry(const VectorPath& path);
// One outline covering everything the icon paints; empty when nothing paints.
QPainterPath vector_icon_outline(const VectorIcon& icon);

// A widget drawing the icon into its rectangle: mode 0 keeps the aspect inside,
// 1 covers, 2 stretches; kind 0 own colours, 2 the theme's text colour, any
// other tinted with the colour. Null when the text builds no icon.
QWidget* icon_element_new(const char* text, int32_t mode, uint32_t color, int32_t kind);
// The widget's design size, when it is a vector icon element.
std::optional<QSizeF> icon_design_size(QWidget* widget);
// The icon's outline scaled so its longer side is size pixels, with its scaled
// design box; none when the text builds no icon. The icons of buttons,
// navigation and toolbar items draw it in one colour (ItemIcon).
struct ScaledOutline {
    QPainterPath outline;
    QSizeF box;
};
std::optional<ScaledOutline> scaled_icon_outline(const char* text, double size);

// Vector-icon text as controls receive it, its line feeds and tabs written as
// U+001F and U+001E, in the text format above.
std::string vector_icon_text_from_wire(std::string_view wire);

// ---------------------------------------------------------------- images

// A packaged image (a file under the image roots) shown in one colour: the
// colour, or the theme's text colour for kind 2. Null for an empty name or kind 0.
QWidget* packaged_image_widget(const std::string& name, int32_t mode, uint32_t color, int32_t kind);
// Icons and pictures the program names, read on the UI thread as they are asked for.
inline constexpr std::uint64_t kPackagedImageLimit = 16u << 20;
// The bytes of a picture file that lies inside the image roots (links
// resolved), at most `limit` of them; none for anything else.
std::optional<std::vector<uint8_t>> read_image_file(const std::string& path, std::uint64_t limit);

// What a picture from a web address may take: its body's size, the time without
// a byte arriving and the time in all. Read when a fetch starts; tests shorten them.
struct WebPictureLimits {
    std::uint64_t max_bytes = 32u << 20;
    int idle_ms = 20'000;
    int total_ms = 60'000;
};
WebPictureLimits& web_picture_limits();
// Whether the image element still waits for a picture from a web address.
bool image_fetching(void* handle);

// ---------------------------------------------------------------- item icons

// The small icon beside the label of a toolbar item, button or navigation item,
// drawn in one colour: a glyph of the icon font, a vector icon's outline, or a
// packaged image used as a mask.
class ItemIcon {
public:
    ItemIcon() = default;
    // Empty for a code point the icon font's table lacks.
    static ItemIcon glyph(uint16_t code, double side);
    static ItemIcon outline(ScaledOutline outline);
    static ItemIcon mask(QImage image);

    bool empty() const { return kind_ == Kind::None; }
    // The box the icon is drawn in.
    QSizeF size() const;
    // Draws the icon centred in the box, in the colour.
    void paint(QPainter& painter, const QRectF& box, const QColor& colour) const;
    // The icon as Qt's icons are shown: drawn when shown, in the tint, else in
    // the application palette's text colour of the icon's mode (so it follows
    // the theme and greys out when disabled). Null for an empty icon.
    QIcon qicon(std::optional<QColor> tint = std::nullopt, QPalette::ColorRole role = QPalette::WindowText) const;

private:
    enum class Kind { None, Glyph, Outline, Mask };
    Kind kind_ = Kind::None;
    QSizeF box_;
    QString family_;  // the icon font
    QString text_;
    QPainterPath path_;
    QImage mask_;
};

// The magnifier of search boxes, a glyph of the icon font (so it shows without
// a desktop icon theme), in the text colour.
QIcon magnifier_icon();

// The icon of an item: the glyph (hexadecimal code point) when its low 16 bits
// are not zero (none when the icon font lacks it), else the vector-icon text
// (its line breaks and tabs written as U+001F and U+001E) when it builds an
// icon, else the packaged image of the name; empty when none gives one. Its
// longer side is size pixels.
ItemIcon icon_builder(std::string_view glyph, std::string_view image_name, std::string_view vector_text,
                      double size = 16);

}  // namespace vyr::xaml
