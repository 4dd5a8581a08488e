#pragma once
// The splash window: a borderless pop-up with the program's picture at its natural size, centred on the
// screen; it closes itself 1.5 s after it was shown. At most one exists at a time.
#include <QPixmap>
#include <QWidget>

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    enum : int { kLifetimeMs = 1500 };

    // Shows the splash unless one is already showing; returns it (owned by itself: it deletes itself
    // when its time is up).
    static CSplashWnd* ShowSplash();
    static CSplashWnd* Current();

    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    CSplashWnd();
    QPixmap m_picture;
};
