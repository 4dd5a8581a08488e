#pragma once
// The double panel: a top window above a bottom window of fixed height, separated by three lines; the
// bottom window reaches 3 pixels below the panel's edge. Does not scroll.
#include "controls/CBlackDlg.h"

class CBlackDoublePanel : public CBlackDlg {
    Q_OBJECT
public:
    enum : int { kResourceId = 332 };
    explicit CBlackDoublePanel(QWidget* parent);

    // Takes the two windows in (a switch panel on top creates its pages), shows both and keeps the
    // bottom height.
    void CreatePanels(QWidget* top, int topResourceId, QWidget* bottom, int bottomResourceId, int bottomHeight);
    int bottomHeight() const { return m_bottomHeight; }
    QWidget* topWindow() const { return m_top; }
    QWidget* bottomWindow() const { return m_bottom; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void Arrange();
    QWidget* m_top = nullptr;
    QWidget* m_bottom = nullptr;
    int m_bottomHeight = 100;
};
