// The small icon beside a label of a toolbar item, button or navigation item:
// a glyph of the icon font, a vector icon, or a packaged monochrome image.

#include <QLabel>

#include <charconv>

#include "elements/controls.hpp"
#include "elements/icons.hpp"

namespace vyr::xaml {

QWidget* icon_builder(std::string_view glyph, std::string_view image_name, std::string_view vector_text) {
    uint32_t code = 0;
    if (!glyph.empty()) {
        auto [end, error] = std::from_chars(glyph.data(), glyph.data() + glyph.size(), code, 16);
        if (error != std::errc()) code = 0;
    }
    if ((code & 0xFFFF) != 0) {
        QString family, text;
        auto* label = new QLabel;
        label->setObjectName("vyr_glyph_icon");
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (icon_font_glyph(static_cast<uint16_t>(code), &family, &text)) {
            QFont font(family);
            font.setPixelSize(16);
            label->setFont(font);
        } else {
            text = QString(QChar(static_cast<char16_t>(code & 0xFFFF)));
        }
        label->setText(text);
        return label;
    }
    if (!vector_text.empty()) {
        if (QWidget* icon = path_icon_widget(vector_icon_text_from_wire(vector_text).c_str(), 0, 0, 16)) return icon;
    }
    if (!image_name.empty()) {
        if (QWidget* image = packaged_image_widget(std::string(image_name), 0, 0, 2)) {
            image->resize(16, 16);
            return image;
        }
    }
    return nullptr;
}

}  // namespace vyr::xaml
