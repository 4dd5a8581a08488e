#pragma once
// The dark drop-down list: field RGB(203,208,218) with a frame that darkens while hovered or dropped,
// a drop button that lights up, and a 10 ms hover check that repaints on every change of state.
#include <QBasicTimer>
#include <QComboBox>

class CBlackComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CBlackComboBox(QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isDropped() const { return m_dropped; }
    int dropButtonWidth() const { return m_dropWidth; }
    QRect dropButtonRect() const;

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    void SetHovered(bool hovered);
    bool m_hovered = false;
    bool m_dropped = false;
    int m_dropWidth = 17;
    QBasicTimer m_hoverCheck;
};
