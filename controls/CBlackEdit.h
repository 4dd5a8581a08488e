#pragma once
// The dark edit box: black text on RGB(203,208,218) inside a one-pixel border. An edit created
// read-only keeps that in its own flag: it then refuses typing, editing keys, mouse presses and cursor
// changes, so only the program changes its text.
#include <QLineEdit>

class CBlackEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CBlackEdit(QWidget* parent = nullptr);
    // Takes over a standard edit: text, geometry (one pixel lower), and a read-only state moved into
    // the control's own flag.
    void AdoptFrom(const QLineEdit& original);

    bool isLocked() const { return m_locked; }
    void SetLocked(bool locked);

protected:
    bool event(QEvent* event) override;

private:
    bool m_locked = false;
};

// The field colours of the dark edits, applied to any text widget (the multi-line logs use it).
void ApplyBlackFieldLook(QWidget* widget);
