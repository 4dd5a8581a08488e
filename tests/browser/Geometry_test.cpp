// The grid's and the panel's layout numbers.
#include "browser/BrowserLayout.h"
#include "browser/grid/GridGeometry.h"

#include <gtest/gtest.h>

using namespace GridGeometry;

TEST(BrowserGeometry, ColumnsCellsAndThumbnailBox)
{
    struct Case {
        int width, columns, cell, row, boxW, boxH;
    };
    const Case cases[] = {
        {1270, 8, 157, 117, 147, 97},  // 1260 / 150 = 8.4
        {1600, 8, 198, 148, 188, 128}, // still 8
        {460, 3, 150, 112, 140, 92},
        {100, 1, 90, 67, 80, 47},      // narrower than a cell: one column
    };
    for (const Case& c : cases) {
        const Cells cells = CellsFor(c.width);
        EXPECT_EQ(cells.columns, c.columns) << c.width;
        EXPECT_EQ(cells.cellWidth, c.cell) << c.width;
        EXPECT_EQ(cells.rowHeight, c.row) << c.width;
        EXPECT_EQ(cells.thumbBox, QSize(c.boxW, c.boxH)) << c.width;
    }
}

TEST(BrowserGeometry, ScrollRangeAndPaging)
{
    const Cells cells = CellsFor(460); // 3 columns, rows of 112
    EXPECT_EQ(MinimumOffset(300, 10, cells, false), 300 - 4 * 112);
    EXPECT_EQ(MinimumOffset(300, 10, cells, true), 300 - 4 * 112 - 16);
    EXPECT_EQ(MinimumOffset(300, 2, cells, false), 300 - 112); // shorter than the window: positive
    const int row = PageRow(460, 3);
    EXPECT_EQ(row, 112);
    EXPECT_EQ(PageDown(0, row, 2), -224);
    EXPECT_EQ(PageDown(-50, row, 0), -112);  // at least one row
    EXPECT_EQ(PageUp(-300, row, 2), 0);      // -300 / 112 = -2 (truncated), + 2 rows
    EXPECT_EQ(GoEnd(-148, row), -260);       // one row past the end, springs back
    EXPECT_EQ(GoHome(row), 112);
    EXPECT_EQ(PageRow(12, 8), 2);            // never below 2
}

TEST(BrowserGeometry, HitTestingCellsAndTabs)
{
    const Cells cells = CellsFor(460);
    EXPECT_EQ(ItemAt({10, 10}, cells, 0, 7, 460), 0);
    EXPECT_EQ(ItemAt({160, 120}, cells, 0, 7, 460), 4);
    EXPECT_EQ(ItemAt({160, 120}, cells, -112, 7, 460), -1);  // row 2, col 1 = item 7: past the end
    EXPECT_EQ(ItemAt({455, 10}, cells, 0, 7, 460), -1);                 // on the scroll strip
    EXPECT_EQ(CellRect(4, cells, -10), QRect(150, 102, 150, 112));
    EXPECT_EQ(TabRect(2, 300), QRect(161, 284, 79, 16));
    EXPECT_EQ(TabAt({170, 290}, 3, 300), 2);
    EXPECT_EQ(TabAt({170, 290}, 2, 300), -1);
    EXPECT_EQ(TabAt({80, 290}, 3, 300), -1);  // the gap between two tabs
    EXPECT_EQ(FitDown({400, 100}, {100, 100}), QSize(100, 25));
    EXPECT_EQ(FitDown({4000, 1}, {100, 100}), QSize(100, 1));
    EXPECT_EQ(FitDown({50, 40}, {100, 100}), QSize(50, 40));
}

TEST(BrowserGeometry, PanelLayout)
{
    const QSize close(20, 18);
    // A 90-pixel panel: 74-pixel controls.
    auto parts = BrowserLayout::Compute({800, 90}, 150, close);
    EXPECT_EQ(parts.tree, QRect(0, 26, 150, 74));
    EXPECT_EQ(parts.grid, QRect(150, 26, 650, 74));
    // A placeholder wider than half the panel: no tree, the grid fills the panel.
    parts = BrowserLayout::Compute({280, 400}, 150, close);
    EXPECT_EQ(parts.tree.width(), 0);
    EXPECT_EQ(parts.grid, QRect(0, 26, 280, 374));
    // The close box keeps its size, at least 440 pixels in.
    EXPECT_EQ(parts.closeBox, QPoint(440, 0));
    EXPECT_EQ(BrowserLayout::Compute({1000, 400}, 150, close).closeBox, QPoint(976, 0));
    // Below 100 pixels wide the panel counts as 100.
    EXPECT_EQ(BrowserLayout::Compute({60, 400}, 20, close).grid, QRect(20, 26, 80, 374));
}
