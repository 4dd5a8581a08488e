#pragma once
// The switch panel: hosts child pages (at most 50; page 0 is the one shown) and scrolls the current
// page when the panel is shorter than the page's content: a 7-pixel strip on the right with a thumb,
// and an 11-pixel strip at the bottom whose press jumps between the top and the end.
#include "controls/CBlackDlg.h"

#include <array>
#include <vector>

class CBlackSwitchPanel : public CBlackDlg {
    Q_OBJECT
public:
    enum : int { kResourceId = 332, kMaxPages = 50, kStripWidth = 7, kBottomStrip = 11 };

    explicit CBlackSwitchPanel(QWidget* parent);

    // Registers a page before Create; pages beyond 50 are refused (returns false).
    bool AddPage(QWidget* page, int resourceId);
    // Takes the pages in as hidden children, measures each page's content height (the largest bottom
    // edge of its child windows + 15) and shows page 0 at offset 0.
    void Create();

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    QWidget* page(int index) const;
    int contentHeight(int index) const;
    int currentPage() const { return m_current; }
    int offset() const { return m_offset; }
    int panelHeight() const { return m_panelHeight; }
    bool scrollActive() const { return m_scrollActive; }
    void SetScrollAllowed(bool allowed) { m_scrollAllowed = allowed; }
    int bottomStripHeight() const { return m_bottomStrip; }
    bool isDragging() const { return m_dragging; }
    bool isHovered() const { return m_hovered; }
    bool isBottomHovered() const { return m_bottomHovered; }
    bool isBottomPressed() const { return m_bottomPressed; }
    int thumbTop() const { return m_thumbTop; }
    int thumbBottom() const { return m_thumbBottom; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    struct Page {
        QWidget* window;
        int resourceId;
    };
    void UpdateThumbExtent();
    void MoveCurrentPage();
    void RepaintStrips();

    std::vector<Page> m_pages;
    std::array<int, kMaxPages> m_contentHeights;
    int m_current = 0;
    int m_panelHeight = 0;
    int m_offset = 0;
    bool m_scrollActive = false;
    bool m_scrollAllowed = true;
    int m_bottomStrip = 0;
    bool m_dragging = false;
    int m_dragAnchor = 0;
    int m_thumbTop = 0;
    int m_thumbBottom = 0;
    bool m_hovered = false;
    bool m_bottomHovered = false;
    bool m_bottomPressed = false;
    bool m_leaveTracking = false;
};
