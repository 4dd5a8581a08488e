#pragma once
// The dark flat scroll bar: the standard scroll bar's range, page, position, keyboard, wheel and
// notifications (valueChanged, actionTriggered, sliderMoved), painted flat in the dark colours with its
// own hit testing: arrow clicks step a line, page-area clicks a page, both repeating while held, and
// the thumb tracks the mouse.
#include <QBasicTimer>
#include <QScrollBar>

#include "controls/paint/ScrollMaths.h"

class CBlackScrollBar : public QScrollBar {
    Q_OBJECT
public:
    enum class Part { None, ArrowBack, ArrowForward, PageBack, PageForward, Thumb };

    explicit CBlackScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    // Creates the bar over a placeholder rectangle of the parent.
    static CBlackScrollBar* CreateOver(Qt::Orientation orientation, const QRect& rect, QWidget* parent);

    ScrollMaths::BarLayout layout() const;
    Part PartAt(const QPoint& pos) const;
    Part hoveredPart() const { return m_hovered; }
    Part pressedPart() const { return m_pressed; }
    QRect PartRect(Part part) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    int Along(const QPoint& pos) const { return orientation() == Qt::Horizontal ? pos.x() : pos.y(); }
    int Length() const { return orientation() == Qt::Horizontal ? width() : height(); }
    int Thickness() const { return orientation() == Qt::Horizontal ? height() : width(); }
    void ActOnPressedPart();

    Part m_hovered = Part::None;
    Part m_pressed = Part::None;
    int m_grab = 0;
    QPoint m_lastPos;
    QBasicTimer m_repeat;
};
