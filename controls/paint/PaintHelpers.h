#pragma once
// Small drawing helpers the dark controls share.
#include <QPainter>
#include <QRect>
#include <QRgb>

namespace PaintHelpers {

// Fills a rectangle with a vertical gradient from `top` to `bottom`.
void FillVerticalGradient(QPainter& p, const QRect& r, QRgb top, QRgb bottom);
// A one-pixel outline on the rectangle's edge pixels.
void Outline(QPainter& p, const QRect& r, QRgb colour);

}  // namespace PaintHelpers
