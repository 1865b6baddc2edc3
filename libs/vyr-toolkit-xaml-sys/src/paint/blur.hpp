#pragma once
// The shadow of a premultiplied layer: its alpha blurred (a Gaussian of standard
// deviation sigma, by three box passes whose cost does not grow with sigma) and
// tinted with the colour.

#include <QColor>
#include <QImage>

namespace vyr::xaml {

QImage shadow_of(const QImage& layer, double sigma, QColor colour);

}  // namespace vyr::xaml
