#pragma once
// The picture pane of the left panel: the loaded picture fitted into the pane (also when it is smaller)
// with the two-pass bilinear resampler, centred on RGB(16,16,16), with a coloured frame while the
// pointer is over it or the left button is held on it. Files dropped on it are ignored.
#include <QBasicTimer>
#include <QImage>
#include <QWidget>
#include <cstdint>

class CPreviewWnd : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewWnd(QWidget* parent = nullptr);

    // The fitting area is the client size less one pixel in each direction, measured once here.
    void MeasureArea();
    QSize fittingArea() const { return m_area; }

    // Fits a packed 24-bit picture; no picture (or a zero size) clears the pane.
    void ShowPicture(const uint8_t* rgb, int width, int height);
    const QImage& shown() const { return m_shown; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    QImage m_shown;
    QSize m_area;
    bool m_hovered = false;
    bool m_pressed = false;
    QBasicTimer m_hoverCheck;  // the pointer can leave without a leave event (a pop-up took it)
};
