#pragma once
// The folder tree on the left of the image browser: a flat list of 16-pixel rows (the root places,
// with the chain of folders to the current folder expanded below them). A click sends the thumbnail
// grid to the row's folder; the star at the right end of the selected row adds it to the favourites.
#include "browser/listing/FolderListing.h"
#include "browser/tree/TreeRows.h"
#include "controls/paint/ScrollMaths.h"

#include <QBasicTimer>
#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

class CMultipleSelectorBrowser;

class CMultipleSelBrowserPath : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRow = 16;

    explicit CMultipleSelBrowserPath(QWidget* parent = nullptr);

    void SetGrid(CMultipleSelectorBrowser* grid) { m_grid = grid; }
    void SetRootPlaces(std::function<std::vector<FolderListing::RootPlace>()> places);
    // Rebuilds the rows for a folder, scrolls to the top and repaints. A path that is not a folder opens
    // the file-system root.
    void OpenOn(const QString& path);
    void ScrollWheel(int delta);

    const std::vector<TreeRow>& Rows() const { return m_rows; }
    int SelectedRow() const { return m_selected; }
    bool Expanded() const { return m_expanded; }
    int Offset() const { return m_offset; }
    int MinimumOffset() const;
    int RowAt(const QPoint& p) const;
    // Clicks a row as the mouse does (tests and keyboard use).
    void ClickRow(int row);
    // The star area of the selected row.
    QRect StarRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void leaveEvent(QEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    void Rebuild(const QString& path);
    bool StripShown() const;
    QRect StripRect() const;

    CMultipleSelectorBrowser* m_grid = nullptr;
    std::function<std::vector<FolderListing::RootPlace>()> m_rootPlaces;
    std::vector<TreeRow> m_rows;
    int m_selected = -1;
    int m_hot = -1;
    bool m_starHover = false;
    bool m_expanded = true;
    int m_offset = 0;
    ScrollMaths::WheelAccumulator m_wheel; // small wheel steps add up
    int m_pressedRow = -1;
    QPoint m_pressPos;
    int m_pressOffset = 0;
    bool m_buttonDown = false;
    bool m_drag = false;
    bool m_stripDrag = false;
    bool m_stripHover = false;
    int m_stripGrab = 0;
    QBasicTimer m_timer;
    QImage m_icons[4];
    QImage m_star, m_starEmpty;
};
