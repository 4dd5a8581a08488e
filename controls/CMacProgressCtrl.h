#pragma once
// The dark progress bar: the standard progress control's range and position, drawn as a raised,
// rounded bar in shades of its base colour (RGB(0,0,255) unless set) over the face colour.
#include <QProgressBar>
#include <QRgb>

class CMacProgressCtrl : public QProgressBar {
    Q_OBJECT
public:
    explicit CMacProgressCtrl(QWidget* parent = nullptr);
    void SetBaseColour(QRgb colour);
    QRgb baseColour() const { return m_base; }
    // Width of the filled part for the current range, position and width.
    int fillWidth() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRgb m_base = qRgb(0, 0, 255);
};
