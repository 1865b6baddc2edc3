// The small icon beside a label of a toolbar item, button or navigation item:
// a glyph of the icon font, a vector icon's outline, or a packaged monochrome
// image, drawn in one colour.

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <charconv>

#include "elements/controls.hpp"
#include "elements/icons.hpp"

namespace vyr::xaml {

namespace {

// Draws the icon whenever Qt asks for it, so a theme change or the disabled
// state shows without rebuilding it.
class ItemIconEngine final : public QIconEngine {
public:
    ItemIconEngine(ItemIcon icon, std::optional<QColor> tint, QPalette::ColorRole role)
        : icon_(std::move(icon)), tint_(tint), role_(role) {}

    // The palette is read on each call, which is how a theme change reaches an icon that already
    // exists. A tint wins in every mode, so a tinted icon keeps its colour when disabled; without
    // one, every mode but Disabled takes the Active group.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QApplication::palette();
        const QColor colour =
            tint_ ? *tint_ : palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, role_);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        icon_.paint(*painter, QRectF(rect), colour);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap picture(size);
        // A new pixmap's contents are undefined, so it must be cleared before an icon that covers
        // only part of it is drawn.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return picture;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // Qt clones the engine when a shared QIcon detaches, and the caller owns the result.
    QIconEngine* clone() const override { return new ItemIconEngine(icon_, tint_, role_); }

private:
    ItemIcon icon_;
    std::optional<QColor> tint_;
    QPalette::ColorRole role_;
};

}  // namespace

ItemIcon ItemIcon::glyph(uint16_t code, double side) {
    ItemIcon icon;
    // A code point the icon font lacks would show as a replacement box: no icon instead.
    if (code == 0 || !icon_font_glyph(code, &icon.family_, &icon.text_)) return {};
    icon.kind_ = Kind::Glyph;
    icon.box_ = QSizeF(side, side);
    return icon;
}

ItemIcon ItemIcon::outline(ScaledOutline outline) {
    ItemIcon icon;
    if (outline.outline.isEmpty()) return icon;
    icon.kind_ = Kind::Outline;
    // The design box, not the path's bounds, is kept, so margins in the design still count when
    // the icon is centred.
    icon.box_ = outline.box;
    icon.path_ = std::move(outline.outline);
    return icon;
}

ItemIcon ItemIcon::mask(QImage image) {
    ItemIcon icon;
    if (image.isNull()) return icon;
    icon.kind_ = Kind::Mask;
    icon.box_ = image.size();
    icon.mask_ = std::move(image);
    return icon;
}

QSizeF ItemIcon::size() const { return box_; }

// Only centres, never scales: a 16 by 16 icon in a 24 by 20 box at the origin starts at (4, 2). An
// icon larger than the box gets a negative offset and spills over evenly.
void ItemIcon::paint(QPainter& painter, const QRectF& box, const QColor& colour) const {
    const QSizeF own = size();
    const QPointF at(box.left() + (box.width() - own.width()) / 2, box.top() + (box.height() - own.height()) / 2);
    switch (kind_) {
        case Kind::None: return;
        case Kind::Glyph: {
            QFont font(family_);
            // Qt rejects a pixel size of zero, which a side below 1 would truncate to.
            font.setPixelSize(std::max(1, static_cast<int>(box_.height())));
            painter.save();
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QRectF(at, own), Qt::AlignCenter, text_);
            painter.restore();
            return;
        }
        case Kind::Outline:
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(at);
            painter.fillPath(path_, colour);
            painter.restore();
            return;
        // Only the image's alpha counts; its own colours are replaced by the colour.
        case Kind::Mask: painter.drawImage(at, tinted(mask_, colour)); return;
    }
}

QIcon ItemIcon::qicon(std::optional<QColor> tint, QPalette::ColorRole role) const {
    // The engine holds a copy of this icon and belongs to the QIcon, so the result may outlive the
    // ItemIcon.
    return empty() ? QIcon() : QIcon(new ItemIconEngine(*this, tint, role));
}

QIcon magnifier_icon() {
    constexpr uint16_t kSearchGlyph = 0xE721;
    return ItemIcon::glyph(kSearchGlyph, 16).qicon(std::nullopt, QPalette::Text);
}

ItemIcon icon_builder(std::string_view glyph, std::string_view image_name, std::string_view vector_text, double size) {
    uint32_t code = 0;
    if (!glyph.empty()) {
        // Parsing stops at the first character that is no hex digit, so "E721" gives 0xE721 but
        // "0xE721" gives 0. Text without leading digits, or a value over 32 bits, also ends as 0
        // and leaves the choice to the next sources.
        auto [end, error] = std::from_chars(glyph.data(), glyph.data() + glyph.size(), code, 16);
        if (error != std::errc()) code = 0;
    }
    // 0x1E721 is cut to 0xE721, while 0x10000 counts as no glyph. This returns even when the font
    // lacks the glyph, so the vector text and image are not tried then.
    if ((code & 0xFFFF) != 0) return ItemIcon::glyph(static_cast<uint16_t>(code & 0xFFFF), size);
    if (!vector_text.empty()) {
        if (auto outline = scaled_icon_outline(vector_icon_text_from_wire(vector_text).c_str(), size))
            return ItemIcon::outline(std::move(*outline));
    }
    if (!image_name.empty()) {
        // The fraction is dropped, so 15.9 gives 15, and at least one pixel remains because
        // scaling to zero would give a null image.
        const int side = std::max(1, static_cast<int>(size));
        if (QImage image =
                app_image_mask(QString::fromUtf8(image_name.data(), static_cast<qsizetype>(image_name.size())), side);
            !image.isNull())
            return ItemIcon::mask(std::move(image));
    }
    return {};
}

}  // namespace vyr::xaml
