/*
 * Turns the client width into columns, cell size and thumbnail box, then derives from them the
 * scroll range, paging targets, item cells, hit tests and thumbnail fitting. A cell's top is the
 * offset plus its row times the row height, so a lower offset shows later rows.
 */
#include "browser/grid/GridGeometry.h"

#include <algorithm>

namespace GridGeometry {

Cells CellsFor(int clientWidth)
{
    Cells c;
    // Example width 620: W is 610, giving 4 columns, cells 152 wide, rows 114 high and a 142 × 94
    // box. At width 5, W is 1 and the row height is 0, which ItemAt rejects.
    const int w = std::max(1, clientWidth - kStrip);
    c.columns = std::clamp(w / kCellDivisor, 1, 8);
    c.cellWidth = w / c.columns;
    c.rowHeight = int(c.cellWidth * 0.75);
    c.thumbBox = QSize(std::max(1, c.cellWidth - 10), std::max(1, int(c.cellWidth * 0.75) - 20));
    return c;
}

int Rows(int itemCount, int columns)
{
    return columns > 0 ? (itemCount + columns - 1) / columns : 0;
}

int MinimumOffset(int clientHeight, int itemCount, const Cells& cells, bool tabBar)
{
    // Example: 600 high, with 30 items in 4 columns, gives 8 rows of 114, so 600 − 912 = −312, or
    // −328 with the tab bar.
    return clientHeight - Rows(itemCount, cells.columns) * cells.rowHeight - (tabBar ? kTabBar : 0);
}

int PageRow(int clientWidth, int columns)
{
    return std::max(2, int((clientWidth - kStrip) / std::max(1, columns) * 0.75));
}

int PageDown(int offset, int row, int visibleRows)
{
    // Snaps to whole rows: with offset −300 and row 114, −300 ÷ 114 truncates to −2, and minus 5
    // visible rows is −7 rows, which is −798.
    return row * (offset / row - std::max(1, visibleRows));
}

int PageUp(int offset, int row, int visibleRows)
{
    return row * (offset / row + std::max(1, visibleRows));
}

// Both targets lie one row outside the range: below the minimum, or above zero.
int GoEnd(int minimum, int row) { return minimum - row; }
int GoHome(int row) { return row; }

QRect CellRect(int index, const Cells& cells, int offset)
{
    const int col = index % cells.columns, row = index / cells.columns;
    return QRect(col * cells.cellWidth, offset + row * cells.rowHeight, cells.cellWidth, cells.rowHeight);
}

int ItemAt(const QPoint& p, const Cells& cells, int offset, int itemCount, int clientWidth)
{
    if (cells.cellWidth <= 0 || cells.rowHeight <= 0 || p.x() < 0 || p.x() >= clientWidth - kStrip)
        return -1;
    const int y = p.y() - offset;
    // This check is needed because division truncates toward zero, so y −50 would otherwise fall
    // in row 0.
    if (y < 0)
        return -1;
    const int col = p.x() / cells.cellWidth;
    // Catches the pixels left over when W does not divide evenly: 4 × 152 = 608 of 610, so x 608
    // and x 609 give −1.
    if (col >= cells.columns)
        return -1;
    const int index = (y / cells.rowHeight) * cells.columns + col;
    return index < itemCount ? index : -1;
}

QRect TabRect(int index, int clientHeight)
{
    return QRect(80 * index + 1, clientHeight - kTabBar, 79, kTabBar);
}

int TabAt(const QPoint& p, int tabCount, int clientHeight)
{
    if (p.y() < clientHeight - kTabBar || p.y() >= clientHeight)
        return -1;
    for (int i = 0; i < tabCount; ++i)
        if (TabRect(i, clientHeight).contains(p))
            return i;
    return -1;
}

QSize FitDown(QSize picture, QSize box)
{
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    // Example 3000 × 1000 into 150 × 100: the factor is max(20, 10) = 20, giving 150 × 50. A 3000
    // × 10 strip gives 150 × 0, which is raised to 1.
    const double f = std::max(double(picture.width()) / box.width(), double(picture.height()) / box.height());
    return QSize(std::max(1, int(picture.width() / f)), std::max(1, int(picture.height() / f)));
}

}  // namespace GridGeometry
