#pragma once
// The image pane: shows one picture centred on a dark ground, fitted into the placeholder's area
// (never enlarged). Pictures come as packed 24-bit buffers (top row first, 3 bytes a pixel) or QImage.
#include <QImage>
#include <QSize>
#include <QWidget>

class CImgWnd : public QWidget {
    Q_OBJECT
public:
    enum : int { kControlId = 123456 };
    explicit CImgWnd(QWidget* parent = nullptr);
    // Creates the pane over a placeholder of the parent: its rectangle becomes the fitting area and the
    // picture starts as a black picture of that size.
    static CImgWnd* CreateOver(QWidget* placeholder, QWidget* parent);
    static CImgWnd* CreateOver(const QRect& rect, QWidget* parent);

    // Takes a packed 24-bit picture and fits it; an empty buffer leaves the pane black.
    void ShowPixels(const unsigned char* buffer, int width, int height);
    void ShowImage(const QImage& image);

    const QImage& picture() const { return m_picture; }
    QSize fittingArea() const { return m_area; }
    QPoint pictureOrigin() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void Fit();
    QImage m_picture;
    QSize m_area;
};
