#pragma once
// The thumbnail grid's arithmetic: columns, cells and thumbnail box from the width, the scroll range,
// keyboard paging, the tab bar's tabs. Free functions so the rules can be checked without a window.
#include <QRect>
#include <QSize>

namespace GridGeometry {

inline constexpr int kCellDivisor = 150;  // cell-width divisor: the default cell size
inline constexpr int kStrip = 10;         // scroll strip at the right edge
inline constexpr int kTabBar = 16;        // tab bar height (its band starts 17 px above the bottom)
inline constexpr int kWheelStep = 40;     // pixels per wheel notch

struct Cells {
    int columns = 1;
    int cellWidth = 0;
    int rowHeight = 0;
    QSize thumbBox{100, 100};
};
// Usable width W = width − 10; columns = W ÷ 150 clamped to 1..8; cell width W ÷ columns; row height
// cell × 0.75; thumbnail box (cell − 10) × (row − 20).
Cells CellsFor(int clientWidth);

// Client height − rows × row height (− 16 with the tab bar); negative when the content is taller.
int MinimumOffset(int clientHeight, int itemCount, const Cells& cells, bool tabBar);
int Rows(int itemCount, int columns);

// Keyboard paging. row = max(2, (width − 10) ÷ columns × 0.75); visibleRows = client height ÷ row.
int PageRow(int clientWidth, int columns);
int PageDown(int offset, int row, int visibleRows);
int PageUp(int offset, int row, int visibleRows);
int GoEnd(int minimum, int row);
int GoHome(int row);

// The cell of item `index` at scroll offset `offset`.
QRect CellRect(int index, const Cells& cells, int offset);
// Item index under a point, or −1 (outside the cells or past the last item).
int ItemAt(const QPoint& p, const Cells& cells, int offset, int itemCount, int clientWidth);

// Tab i of the tab bar: x from 80 i + 1 to 80 i + 79, the bottom 16 pixels of the client.
QRect TabRect(int index, int clientHeight);
int TabAt(const QPoint& p, int tabCount, int clientHeight);

// A w × h picture scaled down (never up) to fit a box, aspect kept, at least 1 × 1.
QSize FitDown(QSize picture, QSize box);

}  // namespace GridGeometry
