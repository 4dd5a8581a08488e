#pragma once
// Double-buffered drawing context: everything is painted into an off-screen pixmap of the target
// rectangle and copied to the target in one go when the context goes out of scope. A scale factor
// other than 1.0 stretches the copy with smooth filtering; a printing target is drawn into directly.
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <optional>

class CMemDC2 {
public:
    CMemDC2(QPainter& target, const QRect& rect, qreal scale = 1.0);
    ~CMemDC2();
    CMemDC2(const CMemDC2&) = delete;
    CMemDC2& operator=(const CMemDC2&) = delete;

    // The painter to draw with, in the target's coordinates.
    QPainter& painter() { return m_direct ? m_target : *m_buffer; }
    bool isBuffered() const { return !m_direct; }

private:
    QPainter& m_target;
    QRect m_rect;
    qreal m_scale;
    bool m_direct;
    QPixmap m_pixmap;
    std::optional<QPainter> m_buffer;
};
