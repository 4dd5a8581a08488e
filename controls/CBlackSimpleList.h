#pragma once
// The dark one-column list (the batch dialog's input and output files): 16-pixel rows with a status
// marker, selection by click, drag scrolling with spring-back and a thin scroll strip. A chosen row is
// reported to the owner with code 8 and the row index (ownerNotify), and packed the way the
// horizontal-scroll message carried it: code in the low 16 bits, index in the high 16 bits.
#include "controls/paint/ScrollMaths.h"

#include <QBasicTimer>
#include <QString>
#include <QWidget>
#include <vector>

class CBlackSimpleList : public QWidget {
    Q_OBJECT
public:
    enum : int { kCodeChosen = 8 };
    enum Status : int { kDarkBox = 100, kDimmed = 101, kRedBox = 102, kRedBoxStruck = 103 };
    static constexpr int kStripWidth = 12;

    explicit CBlackSimpleList(QWidget* parent = nullptr);

    void AddItem(const QString& key, const QString& display, int value, int status);
    void Clear();
    void Select(int index);
    int SelectedIndex() const { return m_selected; }
    QString SelectedKey() const;
    int Count() const { return static_cast<int>(m_items.size()); }
    int ItemValue(int index) const;
    int ItemStatus(int index) const;

    int offset() const { return m_offset; }
    int minimumOffset() const;
    int hotIndex() const { return m_hot; }
    bool stripVisible() const;
    bool isDragging() const { return m_dragRows || m_dragThumb; }
    QRect stripRect() const;
    QRect thumbRect() const;
    // The row under a point of the client area (-1 none).
    int RowAt(const QPoint& pos) const;

signals:
    void ownerNotify(int code, int index);
    void horizontalScroll(quint32 wparam, CBlackSimpleList* list);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    struct Entry {
        QString display;
        QString key;
        int value;
        int status;
    };
    void SetOffset(int offset);
    void StartSpringBack();

    std::vector<Entry> m_items;
    int m_selected = -1;
    int m_hot = -1;
    int m_offset = 0;
    ScrollMaths::WheelAccumulator m_wheel; // small wheel steps add up
    int m_pressRow = -1;
    QPoint m_pressPos;
    int m_pressOffset = 0;
    int m_thumbGrab = 0;
    bool m_pressed = false;
    bool m_dragRows = false;
    bool m_dragThumb = false;
    bool m_stripHovered = false;
    QBasicTimer m_spring;
};
