#pragma once
// Vector icons (their text format, outlines and elements), image elements and
// the icon font. UI thread only.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>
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
// A new handle on an icon of the outline, its longer side size pixels, tinted
// when has_tint is set, else in the theme's text colour; null for no icon.
void* vector_icon_element(const char* text, uint32_t tint, int has_tint, double size);
QWidget* path_icon_widget(const char* text, uint32_t tint, int has_tint, double size);
// The icon's outline scaled so its longer side is size pixels, with its scaled
// design box; none when the text builds no icon.
struct ScaledOutline {
    QPainterPath outline;
    QSizeF box;
};
std::optional<ScaledOutline> scaled_icon_outline(const char* text, double size);

// Vector-icon text as controls receive it, its line feeds and tabs written as
// U+001F and U+001E, in the text format above.
std::string vector_icon_text_from_wire(std::string_view wire);
// The icon as an opaque mask of size x size pixels (the shorter side centred),
// to be tinted like a packaged image; null when the text builds no icon.
QImage vector_icon_mask(std::string_view wire, int size);

// ---------------------------------------------------------------- images

// A packaged image (a file under the image roots) shown in one colour: the
// colour, or the theme's text colour for kind 2. Null for an empty name or kind 0.
QWidget* packaged_image_widget(const std::string& name, int32_t mode, uint32_t color, int32_t kind);
// Whether a file path lies inside one of the image roots.
bool inside_image_roots(const std::string& path);

// ---------------------------------------------------------------- icon font

// A small element showing the glyph, the vector icon, or the packaged image;
// null when all three are empty (the icon builder of toolbars and buttons).
QWidget* icon_builder(std::string_view glyph, std::string_view image_name, std::string_view vector_text);

}  // namespace vyr::xaml
