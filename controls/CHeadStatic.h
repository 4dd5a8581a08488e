#pragma once
// A coloured section heading: the band colour (RGB(86,152,233) unless set) behind its white, bold,
// centred text. Mouse clicks change nothing.
#include <QLabel>
#include <QRgb>

class CHeadStatic : public QLabel {
    Q_OBJECT
public:
    explicit CHeadStatic(const QString& text = QString(), QWidget* parent = nullptr);
    // Replaces a static control of a dialog by a heading with the same id, text and rectangle.
    static CHeadStatic* Attach(QLabel* label);

    void SetBandColour(QRgb colour);
    QRgb bandColour() const { return m_band; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QRgb m_band = qRgb(86, 152, 233);
};
