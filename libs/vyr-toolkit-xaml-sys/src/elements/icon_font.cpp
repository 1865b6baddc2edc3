// Icons of the controls. The icon font: glyph code points of the desktop toolkit's symbol font, as the
// framework names symbolic icons, drawn from Material Icons (Debian's
// fonts-material-design-icons-iconfont). Menus, toolbars and buttons share it.
// Application images (found in the image roots), shown monochrome.

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>

#include "elements/controls.hpp"
#include "elements/icons.hpp"
#include "paint/paint_replay.hpp"
#include "vyr/platform/assets.hpp"

namespace vyr::xaml {

namespace {

constexpr const char* kIconFamily = "Material Icons";

// Symbol-font code point, Material Icons code point, sorted by the first: one
// for every glyph of the backend's symbolic-icon table.
constexpr std::array<std::pair<uint16_t, uint16_t>, 54> kGlyphs{{
    {0xE700, 0xE5D2},  // navigation menu
    {0xE706, 0xE430},  // brightness
    {0xE708, 0xE51C},  // dark mode
    {0xE70D, 0xE5CF},  // chevron down
    {0xE70E, 0xE5CE},  // chevron up
    {0xE70F, 0xE3C9},  // edit
    {0xE710, 0xE145},  // add
    {0xE711, 0xE5CD},  // cancel
    {0xE712, 0xE5D3},  // more
    {0xE713, 0xE8B8},  // settings
    {0xE715, 0xE158},  // mail
    {0xE71A, 0xE047},  // stop
    {0xE71C, 0xE152},  // filter
    {0xE71F, 0xE900},  // zoom out
    {0xE721, 0xE8B6},  // search
    {0xE722, 0xE412},  // camera
    {0xE72A, 0xE5C8},  // forward
    {0xE72B, 0xE5C4},  // back
    {0xE72C, 0xE5D5},  // refresh
    {0xE72D, 0xE80D},  // share
    {0xE734, 0xE838},  // favourite
    {0xE738, 0xE15B},  // remove
    {0xE739, 0xE835},  // check box
    {0xE73E, 0xE5CA},  // check mark
    {0xE749, 0xE8AD},  // print
    {0xE74D, 0xE872},  // delete
    {0xE74E, 0xE161},  // save
    {0xE768, 0xE037},  // play
    {0xE769, 0xE034},  // pause
    {0xE77F, 0xE14F},  // paste
    {0xE793, 0xE518},  // light mode
    {0xE7A6, 0xE15A},  // redo
    {0xE7A7, 0xE166},  // undo
    {0xE7BA, 0xE002},  // warning
    {0xE7C3, 0xE873},  // page
    {0xE7C4, 0xE8F0},  // task view
    {0xE80F, 0xE88A},  // home
    {0xE81C, 0xE889},  // history
    {0xE81D, 0xE55F},  // location
    {0xE8A3, 0xE8FF},  // zoom in
    {0xE8A4, 0xE866},  // bookmark
    {0xE8A5, 0xE873},  // document
    {0xE8A7, 0xE89E},  // open in new window
    {0xE8B7, 0xE2C7},  // folder
    {0xE8C6, 0xE14E},  // cut
    {0xE8C8, 0xE14D},  // copy
    {0xE8CB, 0xE164},  // sort
    {0xE8E5, 0xE2C8},  // open file
    {0xE8F1, 0xE02F},  // library
    {0xE8FD, 0xE241},  // bulleted list
    {0xE91F, 0xE40A},  // colour palette
    {0xE93B, 0xE897},  // lock
    {0xE943, 0xE86F},  // code
    {0xE946, 0xE88E},  // info
}};

static_assert(std::is_sorted(kGlyphs.begin(), kGlyphs.end()));

bool family_present() {
    static const bool present = QFontDatabase::families().contains(QString::fromLatin1(kIconFamily));
    return present;
}

}  // namespace

bool icon_font_glyph(uint16_t glyph, QString* family, QString* text) {
    const auto it = std::lower_bound(kGlyphs.begin(), kGlyphs.end(), std::pair<uint16_t, uint16_t>{glyph, 0});
    if (it == kGlyphs.end() || it->first != glyph || !family_present()) return false;
    if (family != nullptr) *family = QString::fromLatin1(kIconFamily);
    if (text != nullptr) *text = QString(QChar(static_cast<char16_t>(it->second)));
    return true;
}

QImage app_image_mask(const QString& name, int size) {
    // Names stay inside the image roots.
    if (name.isEmpty() || name.contains(QChar('/')) || name.contains(QChar('\\')) || name.startsWith(QChar('.')))
        return {};
    // The image lookup the backend used to name the file: every image root, and
    // for a name without extension the image extensions in their order.
    const auto path = vyr::platform::image_asset_path(name.toStdString());
    if (!path) return {};
    const QImage image = decode_image_file(*path, kPackagedImageLimit);
    if (image.isNull()) return {};
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage tinted(const QImage& mask, const QColor& colour) {
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(colour);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    return out;
}

}  // namespace vyr::xaml
