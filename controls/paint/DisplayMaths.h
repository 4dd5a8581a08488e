#pragma once
// Numbers of the small display windows: progress bar fill and shades, image pane fitting, heading.
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <array>

namespace DisplayMaths {

// Width of the progress bar's filled part: trunc((pos - lower) x width / (upper - lower)) in single
// precision, equal limits counting as a span of 1; limited to 0 .. width.
int ProgressFillWidth(int position, int lower, int upper, int width);
// Shades of a base colour, each step adding or subtracting 51 per component (limited to 0 .. 255):
// index 0..2 lighter (+153, +102, +51... as light 3, 2, 1), 3 base, 4..5 darker.
struct ProgressShades {
    QRgb light1, light2, light3;  // +51, +102, +153
    QRgb base;
    QRgb dark1, dark2;            // -51, -102
};
ProgressShades ShadesOf(QRgb base);

// Size a w x h picture is fitted to in an a x b area: never enlarged, width first, then height.
QSize FitSize(int areaWidth, int areaHeight, int width, int height);
// Top-left corner that centres a picture in a window (integer division).
QPoint CentredOrigin(QSize window, QSize picture);

}  // namespace DisplayMaths
