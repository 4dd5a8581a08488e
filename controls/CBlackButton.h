#pragma once
// The dark push button, check box and radio button. Behaves as the standard buttons (clicked signal,
// check state, keyboard) and paints itself in the dark look: gradients and frames by state, red
// variant, emphasis and blinking, bottom-bar colours, an optional icon from an icon strip.
#include <QAbstractButton>
#include <QBasicTimer>
#include <QPixmap>

class CBlackButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Push, Check, Radio };
    // The dialog-key code of a button, as the dialog manager asks for it.
    enum class DialogCode { PushButton, DefPushButton, RadioButton };

    CBlackButton(Kind kind, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    DialogCode dialogCode() const;

    bool isDefault() const { return m_default; }
    void SetDefault(bool isDefault);
    bool isBottomBar() const { return m_bottomBar; }
    void SetBottomBar(bool bottomBar);

    // Variant 0 standard (grey), 1 red; emphasis draws the focused look at all times; blink toggles
    // the emphasis every 500 ms.
    void SetColourVariant(int variant, bool emphasis, bool blink);
    int colourVariant() const { return m_variant; }
    bool emphasis() const { return m_emphasis; }
    bool isBlinking() const { return m_blink.isActive(); }

    // An icon strip of `width`-pixel icons with a transparent colour; index -1 draws none.
    void SetIconList(const QPixmap& strip, int width, QRgb transparent);
    void SetIconIndex(int index);

    // Check state as the standard button messages set it: checked (1) or indeterminate (2) show the
    // mark, any other value clears it.
    void SetCheck(int state);
    int GetCheck() const { return isChecked() ? 1 : 0; }

    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void nextCheckState() override;
    void checkStateSet() override;

private:
    void SetHovered(bool hovered);
    void UncheckGroupSiblings();
    void PaintPush(QPainter& p);
    void PaintBox(QPainter& p);
    QPixmap CurrentIcon() const;

    Kind m_kind;
    bool m_default = false;
    bool m_bottomBar = false;
    int m_variant = 0;
    bool m_emphasis = false;
    bool m_hovered = false;
    QBasicTimer m_blink;
    QPixmap m_iconStrip;
    int m_iconWidth = 0;
    int m_iconIndex = -1;
};
