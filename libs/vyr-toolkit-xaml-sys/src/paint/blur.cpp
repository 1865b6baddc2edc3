#include "paint/blur.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vyr::xaml {

namespace {

// Past this the alpha is blurred at a smaller scale: a Gaussian that wide has no
// detail the scaling loses.
constexpr double kMaxSigmaPixels = 6;

// One running-sum box pass of radius r along rows (or columns) of an alpha mask.
void box_pass(QImage& mask, int radius, bool rows) {
    const int w = mask.width(), h = mask.height();
    const int lines = rows ? h : w, length = rows ? w : h;
    const int window = 2 * radius + 1;
    std::vector<int> line(static_cast<std::size_t>(length));
    const qsizetype stride = mask.bytesPerLine();
    uchar* bits = mask.bits();
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar& { return rows ? bits[l * stride + i] : bits[i * stride + l]; };
        for (int i = 0; i < length; ++i) line[i] = at(i);
        int sum = 0;
        for (int i = 0; i < std::min(radius, length); ++i) sum += line[i];
        for (int i = 0; i < length; ++i) {
            if (i + radius < length) sum += line[i + radius];
            if (i - radius - 1 >= 0) sum -= line[i - radius - 1];
            at(i) = static_cast<uchar>((sum + window / 2) / window);
        }
    }
}

}  // namespace

QImage shadow_of(const QImage& layer, double sigma, QColor colour) {
    QImage mask = layer.convertToFormat(QImage::Format_Alpha8);
    if (sigma > 0.3) {
        const double scale = std::min(1.0, kMaxSigmaPixels / sigma);
        const QSize full = mask.size();
        if (scale < 1.0) {
            mask = mask.scaled(std::max(1, int(full.width() * scale)), std::max(1, int(full.height() * scale)),
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        // Three boxes of width w have the variance of a Gaussian: 3 (w^2 - 1) / 12.
        const double s = sigma * scale;
        const int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4.0 * s * s + 1.0) - 1.0) * 0.5)));
        for (int pass = 0; pass < 3; ++pass) {
            box_pass(mask, radius, true);
            box_pass(mask, radius, false);
        }
        if (scale < 1.0) mask = mask.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    QPainter painter(&shadow);
    painter.drawImage(0, 0, mask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shadow.rect(), colour);
    return shadow;
}

}  // namespace vyr::xaml
