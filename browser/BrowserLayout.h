#pragma once
// Where the browser panel puts its parts: a 26-pixel strip on top, the folder tree on the left at its
// placeholder's width (none when that is more than half the panel), the grid beside it, the close box
// at the top right.
#include <QRect>
#include <QSize>

namespace BrowserLayout {

inline constexpr int kTopStrip = 26;

struct Parts {
    QRect tree;
    QRect grid;
    QPoint closeBox;
};

Parts Compute(QSize panel, int treePlaceholderWidth, QSize closeBox);

}  // namespace BrowserLayout
